#!/bin/sh
# Captions and side blocks of a script document whose tables lay their rows
# out (TABLEPAGES), through the test tagset (fields.lua) and the events of
# captions.events: a caption before (kind 19) and after (kind 10), side
# blocks T and B, then the captioned table, inside a layout (2747 ... 2748).
# In layout mode the caption before is held and laid out by its table's
# renderer (813 inside the table's 813), written before the table; the
# after-caption is held too when AFTERCAPTIONS is on, else written at its
# own end; the side blocks reach the table (5156) only when SIDEBLOCKS is
# on, and its renderer lays out the top one (813 at the table's x). Outside
# a layout every table is written at its own end. The body keeps every
# text once, the captions first.
set -eu
qor="$1"
data="$2"  # tests/data/script
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
run() {
  name="$1"
  shift
  "$qor" events "$data/fields.lua" --script "$work/$name.events" --out "$work/$name" --doc script \
    --generic --system-option TABLEPAGES=1 --trace "$work/$name.trace" "$@" >/dev/null
  grep -v '^place' "$work/$name/body.html" >"$work/$name.body"
}
cp "$data/captions.events" "$work/held.events"
cp "$data/captions.events" "$work/after.events"
cp "$data/captions.events" "$work/sides.events"
grep -v '^call 274[78]$' "$data/captions.events" >"$work/plain.events"
run held
run after --system-option AFTERCAPTIONS=1
run sides --system-option AFTERCAPTIONS=1 --system-option SIDEBLOCKS=1
run plain --system-option AFTERCAPTIONS=1 --system-option SIDEBLOCKS=1
printf 'proc_title\tFigures in dollars\nbyline\tSales by region\ntable\tstart\ndata\tNorth\ntable\tfinish\n' \
  >"$work/want.body"
# Outside a layout each is written at its own end, as it came.
printf 'byline\tSales by region\nproc_title\tFigures in dollars\ntable\tstart\ndata\tNorth\ntable\tfinish\n' \
  >"$work/plain.want.body"
for name in held after sides plain; do
  want="$work/want.body"
  [ "$name" = plain ] && want="$work/plain.want.body"
  cmp "$want" "$work/$name.body" || { diff "$want" "$work/$name.body"; exit 1; }
done
# The top-level table ends and the renderings nested in the captioned
# table's, in order.
shape() {
  grep -E '^SCRIPT.TABLE 825|^ *SCRIPT.TABLE 813 ' "$1" | sed 's/ {3034:0}//; s/ {3198:\([0-9]*\)}.*/ x=\1/'
}
cat >"$work/held.want" <<'W'
SCRIPT.TABLE 825
  SCRIPT.TABLE 813
SCRIPT.TABLE 825
  SCRIPT.TABLE 813
    SCRIPT.TABLE 813 x=0
W
cat >"$work/after.want" <<'W'
SCRIPT.TABLE 825
  SCRIPT.TABLE 813
    SCRIPT.TABLE 813 x=0
    SCRIPT.TABLE 813 x=0
W
cat >"$work/sides.want" <<'W'
SCRIPT.TABLE 825
  SCRIPT.TABLE 813
    SCRIPT.TABLE 813 x=0
    SCRIPT.TABLE 813 x=0
    SCRIPT.TABLE 813 x=34
W
for name in held after sides; do
  shape "$work/$name.trace" >"$work/$name.got"
  cmp "$work/$name.want" "$work/$name.got" || { echo "$name:"; diff "$work/$name.want" "$work/$name.got"; exit 1; }
done
# Outside a layout nothing is held: the two captions, the two side blocks
# and the table each end at the top level.
[ "$(grep -c '^SCRIPT.TABLE 825' "$work/plain.trace")" = 5 ] || { shape "$work/plain.trace"; exit 1; }
# The side blocks reach the table, by side, only when SIDEBLOCKS is on;
# its renderer then clears both.
for name in held after; do
  ! grep -q '5156 {0:[0-3]} {1446:@' "$work/$name.trace" || { echo "$name: side block handed"; exit 1; }
done
grep -q '^SCRIPT.TABLE 5156 {0:0} {1446:@SCRIPT.TABLE} {2479:pointer} {576:1}$' "$work/sides.trace"
grep -q '^SCRIPT.TABLE 5156 {0:1} {1446:@SCRIPT.TABLE} {2479:pointer} {576:2}$' "$work/sides.trace"
grep -q '^ *SCRIPT.TABLE 5156 {0:0} {1446:null} {2479:null}$' "$work/sides.trace"
grep -q '^ *SCRIPT.TABLE 5156 {0:1} {1446:null} {2479:null}$' "$work/sides.trace"
echo "captions ok"
