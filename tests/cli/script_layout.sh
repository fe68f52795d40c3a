#!/bin/sh
# Layout requests and pictures on a script document: the test tagset
# (layout.lua, 300 dots an inch on letter paper) writes a line per layout
# event with the arguments it carries; lengths of every unit come in easel
# units against the top frame; an image's size (6040) and a picture (809)
# of a 200 x 120 GIF in output units; text blocks. The body and the
# answers are golden.
# A picture whose file is missing fires nothing and names the file.
set -eu
qor="$1"
data="$2"  # tests/data/script
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$data"
"$qor" events layout.lua --script layout.events --out "$work/out" --doc script --generic \
  --trace "$work/tables.trace" >"$work/ask.txt"
cmp "$work/out/body.txt" layout.body.txt || { diff layout.body.txt "$work/out/body.txt"; exit 1; }
cmp "$work/ask.txt" layout.ask.txt || { diff layout.ask.txt "$work/ask.txt"; exit 1; }

# The page header region of the issue: half the height, an inch, three, a
# quarter of the height, a tenth of the width, the title role.
grep -qx 'layout_page_header_region start 5079=1575 5080=300 3078=3 1050=240 1051=787 TEXT=title' \
  "$work/out/body.txt" || { echo "page header region: $(head -1 "$work/out/body.txt")"; exit 1; }

# The paragraph of the text block: a one-cell table of kind 8 whose cell
# has the element "Paragraph" and the text; the empty block wrote none.
# A heading the same with kind 38 and the element "Heading".
for call in 'SCRIPT.TABLE 823 ' 'SCRIPT.TABLE 835' 'SCRIPT.TABLE 847' 'SCRIPT.TABLE 837' \
    'SCRIPT.TABLE 825'; do
  [ "$(grep -c "^$call" "$work/tables.trace")" = 2 ] || { echo "not twice: $call"; cat "$work/tables.trace"; exit 1; }
done
for call in 'SCRIPT.TABLE 846 {380:"Paragraph"} {153:"A paragraph of text."}' \
    'SCRIPT.TABLE 846 {380:"Heading"}'; do
  [ "$(grep -c "^$call" "$work/tables.trace")" = 1 ] || { echo "not once: $call"; cat "$work/tables.trace"; exit 1; }
done
grep -q '^SCRIPT.TABLE 823 .*{4119:8}$' "$work/tables.trace" || { echo "no kind 8"; exit 1; }
grep -q '^SCRIPT.TABLE 823 .*{4119:38}$' "$work/tables.trace" || { echo "no kind 38"; exit 1; }

# An HTML document posts image file records (with --owner standing for the
# output object that asks for them): the name (2023, else the path), the
# type and the description, each ended by a zero byte after the head.
sed 's/output_type = "txt"/output_type = "html"/' layout.lua >"$work/html.lua"
printf '%s\n' "call doc_start" "set image_records=yes" \
  "call image 0='picture.gif' 103='GIF' 2982='A picture'" \
  "call image 0='picture.svg?x' 2023='named.svg'" "call doc_end" >"$work/records.events"
"$qor" events "$work/html.lua" --script "$work/records.events" --out "$work/records" --doc script \
  --generic --owner >"$work/records.txt"
cat >"$work/records.want" <<'EOF'
3 record 3a000000 0e000000 00000000 00000000 0c000000 00000000 10000000 70696374 7572652e 67696600 67696600 41207069 63747572 65000000 0000
4 record 2f000000 0c000000 00000000 00000000 0a000000 00000000 0e000000 6e616d65 642e7376 67007376 67000000 000000
EOF
cmp "$work/records.txt" "$work/records.want" || { diff "$work/records.want" "$work/records.txt"; exit 1; }

printf '%s\n' "call doc_start" "call image 0='missing.gif' 103='GIF'" "call doc_end" >"$work/missing.events"
if "$qor" events layout.lua --script "$work/missing.events" --out "$work/m" --doc script \
    --generic >"$work/m.txt" 2>&1; then
  echo "a missing picture succeeded"; exit 1
fi
grep -qF 'The image missing.gif cannot be measured' "$work/m.txt" || { cat "$work/m.txt"; exit 1; }
! grep -q '^image' "$work/m/body.txt" || { echo "a missing picture fired image"; exit 1; }
echo ok
