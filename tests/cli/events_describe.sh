#!/bin/sh
# qor events --describe end to end: the example tagset compiled into a fresh
# store, then described; a missing tagset fails with its name and exit 1.
set -eu
qor="$1"
example="$2"
store="$(mktemp -d)"
trap 'rm -rf "$store"' EXIT
"$qor" compile "$example" --store "$store" --generic >/dev/null
out="$("$qor" events tagsets.html_table --store "$store" --describe --generic)"
for line in 'attr 1338 YYYY-MM-DD' 'attr 2738 HH:MM:SS' 'attr 613 X' \
    'attr 2739 X.XX.XXLXDXXXXXXXX' 'attr 3103 tagsets.html_table' 'attr 3136 TEMPLATE.TAGSET' \
    'attr 6797 -' 'event 0 Contents' 'event 60 rpxtag-object' \
    'event 221 sub_header_stacked_colspec_entry' 'event 331 hidden_space' \
    'map 3c &lt;' 'map 3e &gt;' 'map 26 &amp;' 'map 22 &quot;'; do
  printf '%s\n' "$out" | grep -qxF "$line" || { echo "missing: $line"; printf '%s\n' "$out"; exit 1; }
done
[ "$(printf '%s\n' "$out" | grep -c '^attr ')" -eq 34 ] || { echo "not 34 attributes"; exit 1; }
[ "$(printf '%s\n' "$out" | grep -c '^event ')" -eq 332 ] || { echo "not 332 events"; exit 1; }
if err="$("$qor" events tagsets.nosuch --store "$store" --describe 2>&1)"; then
  echo "a missing tagset succeeded"; exit 1
fi
printf '%s\n' "$err" | grep -q 'ERROR 990-132: The tagset tagsets.nosuch could not be loaded' ||
  { echo "no message naming the tagset: $err"; exit 1; }
echo ok
