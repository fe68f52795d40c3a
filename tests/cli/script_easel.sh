#!/bin/sh
# Script documents that measure: the test tagset (easel.lua) sees the page
# of the easel after the document start, the style's fonts and colours as
# theme elements, text measured in fonts resolved from family lists (as
# wide as `qor measure` says, at 300 dots an inch), and text as events. The
# body and the answers of the `ask` lines are golden.
set -eu
qor="$1"
data="$2"  # tests/data/script
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$qor" events "$data/easel.lua" --script "$data/easel.events" --out "$work/out" --doc script \
  --generic >"$work/ask.txt"
body="$work/out/body.txt"
cmp "$body" "$data/easel.body.txt" || { diff "$data/easel.body.txt" "$body"; exit 1; }
cmp "$work/ask.txt" "$data/easel.ask.txt" || { diff "$data/easel.ask.txt" "$work/ask.txt"; exit 1; }

# The page at 300 dots an inch: a letter page less quarter-inch insets.
grep -qx 'viewport available=3300 bottom=75 height=3150 left=75 limit=3150 right=75 top=75 used=0 width=2400 x=0 y=0' "$body" ||
  { echo "viewport after the start: $(grep viewport "$body")"; exit 1; }
# The captured event's text is answered, not written.
! grep -qF '[x]' "$body" || { echo "the captured text reached the body"; exit 1; }

# Widths agree with the measured destination's: twips x 300 / 1440, within 1.
check() {  # family in the tagset, bold or -, qor measure's options
  family="$1"; weight="$2"; shift 2
  twips=$("$qor" measure "$@" --size 10 'Hello world' | cut -f1)
  line=$(grep -F "measure $family $weight " "$body" | head -1)
  [ -n "$line" ] || { echo "no measure of $family $weight"; exit 1; }
  width=$(printf '%s\n' "$line" | awk '{print $(NF-4)}')
  awk -v t="$twips" -v w="$width" 'BEGIN { d = t * 300 / 1440 - w; if (d < -1 || d > 1) exit 1 }' ||
    { echo "$family $weight: $width units against $twips twips"; exit 1; }
}
check Helvetica - --font Helvetica
check Arial - --font Helvetica
check "'Courier New', Helvetica" - --font Helvetica
check Helvetica bold --font Helvetica --bold
check "Times Roman" - --font Times
check courier - --font Courier
echo ok
