#!/bin/sh
# `qor inline --width` through the real script document, its easel (FreeType
# metrics) and element manager: the lines of a paragraph are the greedy fill
# of its elements' widths, each within the width, the height the lines
# times the line height and the width the widest line; a word wider than the
# width is cut at the longest prefix that fits, a bracketed one before its
# bracket; relayouts equal fresh layouts; --width-chars 10 is the width of
# ten "0"; --render shows the lines as wrapped "breakline" events.
set -eu
qor="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

para='The quick brown fox jumps over the lazy dog and keeps on running far beyond the hills'
# The elements unlaid, to know their widths.
"$qor" inline "$para" >"$work/plain"
"$qor" inline --width 400 "$para" >"$work/w400"
"$qor" inline --width 150 --width 1200 --width 150 "$para" >"$work/relayout"
"$qor" inline --width 150 "$para" >"$work/w150"
"$qor" inline --width 1200 "$para" >"$work/w1200"
"$qor" inline --width 60 'abcdefgh(ijklmn)' >"$work/bracket"
"$qor" inline --width 100 'Incomprehensibilities' >"$work/long"
"$qor" inline --width-chars 10 'Incomprehensibilities' >"$work/chars"
"$qor" inline --width 60 --no-split 'Incomprehensibilities and more' >"$work/nosplit"
"$qor" inline --escape '^' --width 400 --render "$para" >"$work/render"
"$qor" inline 0 >"$work/zero"

python3 - "$work" <<'PY'
import re, sys
work = sys.argv[1]

def read(name):
    """Each layout of the file: (height, width, elements); the elements
    as (kind, text, flags, h, w)."""
    layouts, elements = [], None
    for line in open(f"{work}/{name}"):
        line = line.rstrip("\n")
        m = re.match(r"layout (-?\d+) (-?\d+)$", line)
        if m:
            elements = []
            layouts.append((int(m[1]), int(m[2]), elements))
            continue
        m = re.match(r'(\w+)(?: "(.*?)")?((?: [a-z=0-9]+)*) h=(-?\d+) w=(-?\d+)$', line)
        if m is None:
            continue
        if elements is None:
            elements = []
            layouts.append((None, None, elements))
        elements.append((m[1], m[2], m[3].split(), int(m[4]), int(m[5])))
    return layouts

def fail(message):
    print(message)
    sys.exit(1)

def lines_of(elements):
    """The laid-out lines: (visible texts, width) between wrap breaks."""
    lines, texts, width, height = [], [], 0, 0
    for kind, text, flags, h, w in elements:
        if kind == "wrap":
            lines.append((texts, width))
            texts, width = [], 0
            continue
        if "hidden" in flags:
            continue
        texts.append(text if kind == "text" else " ")
        width += w
    lines.append((texts, width))
    return lines

plain = read("plain")[0][2]
line_height = plain[0][3]
# The greedy fill of the unlaid widths: words and the blanks between them.
def greedy(elements, limit):
    lines, width, pending_blank = [], 0, 0
    for kind, text, flags, h, w in elements:
        if kind == "blanks":
            pending_blank = w
            continue
        if width and width + pending_blank + w > limit:
            lines.append(width)
            width = w
        else:
            width += (pending_blank if width else 0) + w
        pending_blank = 0
    lines.append(width)
    return lines

for name, limit in (("w400", 400), ("w150", 150), ("w1200", 1200)):
    (height, width, elements), = read(name)
    laid = lines_of(elements)
    want = greedy(plain, limit)
    got = [w for _, w in laid]
    if got != want:
        fail(f"{name}: lines {got}, greedy fill {want}")
    if any(w > limit for w in got):
        fail(f"{name}: a line wider than {limit}: {got}")
    if height != len(got) * line_height or width != max(got):
        fail(f"{name}: layout {height} {width}, lines {got} of {line_height}")
    if len(got) < 2 and limit < 1000:
        fail(f"{name}: no wrapping at {limit}")

# Narrow, wide, narrow: each equals the fresh layout at its width.
relayout = read("relayout")
if [relayout[0], relayout[2]] != [read("w150")[0]] * 2 or relayout[1] != read("w1200")[0]:
    fail("relayouts differ from fresh layouts")

# Before the bracket.
(_, _, elements), = read("bracket")
texts = [t for k, t, *_ in elements if k == "text"]
if texts[0] != "abcdefgh" or texts[1] != "(ijklmn)" or elements[1][0] != "wrap":
    fail(f"bracket: {texts}")

# A word wider than the width: the longest prefix that fits, then the rest.
def check_cut(name, limit):
    (height, width, elements), = read(name)
    pieces = [(t, w) for k, t, _, _, w in elements if k == "text"]
    if "".join(t for t, _ in pieces) != "Incomprehensibilities":
        fail(f"{name}: pieces {pieces}")
    if any(w > limit for _, w in pieces) or len(pieces) < 2:
        fail(f"{name}: pieces {pieces} at {limit}")
    return pieces

check_cut("long", 100)
zero = read("zero")[0][2][0][4]
check_cut("chars", 10 * zero)

# Without splitting the long word stands whole on its own line.
(height, width, elements), = read("nosplit")
texts = [t for k, t, *_ in elements if k == "text"]
if texts[0] != "Incomprehensibilities" or elements[1][0] != "blanks":
    fail(f"nosplit: {texts}")

# Rendering: one wrapped breakline per wrap break, carrying the line's text.
events = [l.rstrip("\n") for l in open(f"{work}/render") if " start " in l or " one " in l]
breaks = [e for e in events if e.startswith("breakline start")]
(_, _, elements), = read("w400")
wraps = sum(1 for k, *_ in elements if k == "wrap")
if len(breaks) != wraps or not all(e.endswith("6747=1") for e in breaks):
    fail(f"render: {breaks}")
PY

# --width-chars 10 lays out exactly as --width of ten widths of "0".
zero="$(sed -n 's/^text "0" h=[0-9]* w=\([0-9]*\)$/\1/p' "$work/zero")"
[ -n "$zero" ] || { echo "no width of a zero"; exit 1; }
ten=$((zero * 10))
"$qor" inline --width "$ten" 'Incomprehensibilities' >"$work/ten"
cmp -s "$work/ten" "$work/chars" || { diff "$work/ten" "$work/chars"; exit 1; }

# The cut is the longest prefix that fits: the first piece and one more
# character measured alone are wider than the width.
first="$(sed -n 's/^text "\(.*\)" h=[0-9]* w=[0-9]*$/\1/p' "$work/long" | head -1)"
next="$(printf '%s' 'Incomprehensibilities' | cut -c1-$(( ${#first} + 1 )))"
wider="$("$qor" inline "$next" | sed -n 's/^text ".*" h=[0-9]* w=\([0-9]*\)$/\1/p')"
[ "$wider" -gt 100 ] || { echo "the cut '$first' is not the longest prefix ($next is $wider)"; exit 1; }
