#!/bin/sh
# `qor inline` through the real script document and element manager: the
# elements of the example texts with their span levels, the events a
# rendering fires, the escape character taken from --escape only, and a
# text that is not UTF-8 refused with the encoding message.
set -eu
qor="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Each element's line without its sizes.
shape() { sed 's/ h=-\{0,1\}[0-9]* w=-\{0,1\}[0-9]*$//'; }

"$qor" inline --escape '^' 'Area (km^{super 2}) ^{unicode 03B1} ^{style [color=red]warning}' |
  shape >"$work/got"
cat >"$work/want" <<'WANT'
text "Area"
blanks 1
text "(km"
super 30000
  text "2"
text ")"
blanks 1
function "unicode 03B1"
blanks 1
style
  text "warning"
WANT
sed 's/^style .*/style/' "$work/got" | cmp -s - "$work/want" ||
  { diff "$work/want" "$work/got"; exit 1; }

"$qor" inline --escape '^' --render 'a b^2nc' >"$work/render"
grep -v ' h=-\{0,1\}[0-9]* w=-\{0,1\}[0-9]*$' "$work/render" >"$work/events" || true
cat >"$work/want" <<'WANT'
data start
breakline start 818=1 287="a b" 4895=0 6747=0
breakline finish
breakline start 818=1 287="" 4895=0 6747=0
breakline finish
text_run start 818=1 287="c" 4895=0
text_run finish
WANT
cmp -s "$work/events" "$work/want" || { diff "$work/want" "$work/events"; exit 1; }

# Rows: options, a text, and its elements (sizes dropped) joined by ";".
while IFS='|' read -r opts text want; do
  [ -n "$text" ] || continue
  # shellcheck disable=SC2086
  got="$("$qor" inline $opts "$text" | shape | tr '\n' ';')"
  [ "$got" = "$want" ] || { echo "qor inline $opts '$text': got '$got', want '$want'"; exit 1; }
done <<'ROWS'
--escape ^|^q|text "q";
--escape ^|^{}|
--escape ^|^{superb}|function "superb";
--escape ^|^{super^{unicode 00B2}}|super 30000;  function "unicode 00B2";
--escape ^|^3qb|text "3qb";
--escape ^|^R/RTF'abc'|dest "RTF";  raw;    text "abc" raw asis;
--escape ^|x^3_y|text "x";nbsp 3 nonbreaking;text "y";
--escape ^|^{newline 999}|function "newline 999" linebreak repeat=255;
--escape ^|^{NEWLINE3}|function "newline3" linebreak repeat=3;
--escape ^ --no-measure|^{nbspace 4}|function "nbspace 4" nonbreaking;
--escape ^|^{raw x}|raw;  text "x" raw;
--escape ^| a b |blanks 1 hidden;text "a";blanks 1;text "b";blanks 1 hidden;
--escape ^ --keep-blanks| a |blanks 1;text "a";blanks 1;
--escape ^| |blanks 1;
--escape ^ --nbsp|a  b|text "a";nbsp 2 nonbreaking;text "b";
--percent|a%5nb|text "a";break linebreak repeat=1;text "b";
--percent|%%|text "%";
--percent|a%2zb|text "a";text "WARNING: ";text "b";
--percent|a%xb|text "a";text "xb";
--legacy|a%wb|text "a%wb";
--legacy --percent|a%wb|text "a";blanks 1;text "b";
|^{super 2}|text "^{super";blanks 1;text "2}";
|(*ESC*){super 2}|super 30000;  text "2";
--escape ^|^{style [color=red]w}|style 45="#FF0000";  text "w";
--escape ^|x^S={background=blue}y^S={}z|text "x";style 46="#0000FF";  text "y";text "z";
--escape ^|^{style [nosuchthing=]w}|style;  text "w";
ROWS

# Two texts are separated by an empty line.
[ "$("$qor" inline a b | shape)" = "$(printf 'text "a"\n\ntext "b"')" ] ||
  { echo "two texts"; exit 1; }

# A text that is not UTF-8 is refused with the encoding message.
if "$qor" inline "$(printf 'a\377b')" >"$work/out" 2>"$work/err"; then
  echo "a bad sequence was taken"; exit 1
fi
grep -q 'varoder' "$work/err" || { cat "$work/err"; exit 1; }
grep -q '0x80122455\|80122455' "$work/err" || { cat "$work/err"; exit 1; }

# Image files a style element names are registered with the host once per
# document, through a real script document whose output object asks for
# image file records: the post-image before the pre-image; an SVG image the
# tagset writes inline is not; a style name the document does not know is
# dropped; an absolute path is refused with a message and fails the write.
cat >"$work/t.lua" <<'LUA'
local T = {}
T.settings = {output_type = "html", [6798] = SVG_MODE}
T.events = {}
T.events.doc = {start = function(e) qor.putl("<html><body>") end,
                finish = function(e) qor.putl("</body></html>") end}
T.events.text_run = function(e) qor.put(e.VALUE) end
return T
LUA
cat >"$work/t.events" <<'EVENTS'
style hdr 4='pics/pre.png' 5='pics/post.svg'
set image_records=yes
event doc start
call write_text 153='a ^{style hdr b} c ^{style hdr d}'
call write_text 153='^{style nosuch[preimage=''other.png''] e}'
event doc finish
EVENTS
records() {
  sed "s/SVG_MODE/$1/" "$work/t.lua" >"$work/mode.lua"
  "$qor" events "$work/mode.lua" --script "$work/t.events" --out "$work/img" --doc script \
    --owner --escape '^'
}
post='4 record 32000000 10000000 00000000 00000000 0e000000 00000000 12000000 70696373 2f706f73 742e7376 67007376 67000000 0000'
pre='4 record 31000000 0f000000 00000000 00000000 0d000000 00000000 11000000 70696373 2f707265 2e706e67 00706e67 00000000 00'
other='5 record 2e000000 0c000000 00000000 00000000 0a000000 00000000 0e000000 6f746865 722e706e 6700706e 67000000 0000'
[ "$(records '"file"')" = "$(printf '%s\n' "$post" "$pre" "$other")" ] ||
  { echo "image records: $(records '"file"')"; exit 1; }
[ "$(records '"inline"')" = "$(printf '%s\n' "$pre" "$other")" ] ||
  { echo "image records, SVG inline: $(records '"inline"')"; exit 1; }
printf '%s\n' "style hdr 5='/etc/x.png'" 'set image_records=yes' 'event doc start' \
  "call write_text 153='^{style hdr b}'" >"$work/bad.events"
if "$qor" events "$work/mode.lua" --script "$work/bad.events" --out "$work/bad" --doc script \
  --owner --escape '^' >"$work/out.txt" 2>"$work/err"; then
  echo "an absolute image path was taken"; exit 1
fi
grep -q '990-1124: The image file /etc/x.png' "$work/err" || { cat "$work/err"; exit 1; }
[ ! -s "$work/out.txt" ] || { echo "a record was posted: $(cat "$work/out.txt")"; exit 1; }
