#!/bin/sh
# Whole documents through the trace tagset: each script of
# tests/data/events/trace runs with qor events --generic (and the flags its
# "# flags:" line gives, in the environment its "# env:" line adds); the files it wrote, its printed answers and its
# messages must equal the script's golden. QOR_UPDATE_GOLDENS=1 rewrites
# the goldens instead.
set -eu
qor="$1"
data="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$qor" compile "$data/trace.tpl" --store "$work/store" --generic >/dev/null
# Messages name the script as it was given: run from its folder.
cd "$data/trace"
failed=0
for script in "$data"/trace/*.events; do
  name="$(basename "$script" .events)"
  flags="$(sed -n 's/^# flags: //p' "$script")"
  environment="$(sed -n 's/^# env: //p' "$script")"
  out="$work/out/$name"
  # shellcheck disable=SC2086
  env $environment "$qor" events tagsets.trace --store "$work/store" --script "$name.events" --out "$out" --generic \
    $flags >"$work/stdout" 2>"$work/stderr" || echo "exit $?" >>"$work/stderr"
  {
    for file in "$out"/*; do
      [ -e "$file" ] || continue
      echo "== $(basename "$file") =="
      # Images are checked by their own test; here only their names count.
      case "$file" in
      *.png | *.svgz) echo "(image)" ;;
      *) cat "$file" ;;
      esac
    done
    if [ -s "$work/stdout" ]; then echo "== answers =="; cat "$work/stdout"; fi
    if [ -s "$work/stderr" ]; then echo "== messages =="; cat "$work/stderr"; fi
  } >"$work/$name.trace"
  golden="$data/trace/$name.golden"
  if [ "${QOR_UPDATE_GOLDENS:-}" = 1 ]; then
    cp "$work/$name.trace" "$golden"
  elif ! cmp -s "$work/$name.trace" "$golden"; then
    echo "$name differs from its golden:"
    diff "$golden" "$work/$name.trace" || true
    failed=1
  fi
done
exit "$failed"
