#!/bin/sh
# The example tagset's whole documents: the example script with an owner
# writes a body, a contents file and a frame set equal to their goldens,
# and xmllint accepts each.
set -eu
qor="$1"
examples="$2"
golden="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$qor" compile "$examples/html_table.tpl" --store "$work/store" --generic >/dev/null
"$qor" events tagsets.html_table --store "$work/store" --script "$examples/html_document.events" \
  --out "$work/out" --generic --owner
for name in body contents frame; do
  file="$work/out/$name.html"
  cmp "$file" "$golden/$name.html" || { diff "$golden/$name.html" "$file"; exit 1; }
  lint="$(xmllint --html --noout "$file" 2>&1)" || { echo "xmllint failed on $name: $lint"; exit 1; }
  [ -z "$lint" ] || { echo "xmllint printed for $name: $lint"; exit 1; }
done
[ "$(ls "$work/out" | wc -l)" -eq 4 ] && [ -s "$work/out/graph.png" ] || { echo "unexpected files:"; ls "$work/out"; exit 1; }
