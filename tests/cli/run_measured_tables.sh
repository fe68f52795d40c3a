#!/bin/sh
# Measured tables of any size: a CSV of 14 columns, wrapping texts and 120
# rows becomes pages and panels whose text pdftotext reads back. Every body
# cell's text appears exactly once, every page shows the head row of each
# column it shows, the titles and footnotes, and consecutive page numbers;
# the same with --panels across and with --rows-per-page 5. Ragged rows and
# texts with control bytes, 0x03 and lone "{\" lose nothing; ragged
# records are refused. Numbers align on their decimal point. A second
# argument is a layout option every run takes ("--table-layout grid": the
# page writer lays the tables out as a grid instead of the destination's
# table classes). The table classes fill later pages.
set -eu
qor="$1"
layout="${2:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work/wide.csv" <<'PY'
import sys
words = ["alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel"]
with open(sys.argv[1], "w") as f:
    f.write(",".join(f"Head{c:02d}" for c in range(14)) + "\n")
    for r in range(120):
        cells = []
        for c in range(14):
            if c == 0:
                cells.append(str(r * 7 + 0.25))
            elif c % 4 == 1:
                n = 3 + (r + c) % 6
                cells.append(" ".join(f"{words[(r + k) % 8]}{r}x{c}" for k in range(n)))
            else:
                cells.append(f"r{r}c{c}")
        f.write(",".join(cells) + "\n")
PY

check() {
  # $1 PDF, $2 the CSV, $3 "across": every page shows every panel;
  # "filled": pages before the last are mostly filled
  pdftotext -layout "$1" "$work/text"
  python3 - "$work/text" "$2" "${3:-}" <<'PY'
import csv, re, sys
pages = open(sys.argv[1]).read().split("\f")
pages = [p for p in pages if p.strip()]
rows = list(csv.reader(open(sys.argv[2])))
head, body = rows[0], rows[1:]
words = re.findall(r"[a-z]+\d+x\d+|r\d+c\d+|\d+\.\d\d|Head\d\d", "\n".join(pages))
from collections import Counter
count = Counter(words)
for r in body:
    for cell in r:
        for w in re.findall(r"[a-z]+\d+x\d+|r\d+c\d+|\d+\.\d\d", cell):
            # Every word of every cell once (its own row and column token).
            if re.fullmatch(r"[a-z]+\d+x\d+|r\d+c\d+", w):
                assert count[w] == 1, (w, count[w])
            else:
                assert count[w] >= 1, w
for n, p in enumerate(pages, 1):
    assert "Wide Table" in p, ("title missing on page", n)
    assert "Source: generated" in p, ("footnote missing on page", n)
    assert re.search(r"\b%d\b" % n, p.strip().splitlines()[0]), ("page number", n, p[:200])
    shown = set(int(m) for m in re.findall(r"r\d+c(\d+)", p))
    shown |= set(int(m) for m in re.findall(r"[a-z]+\d+x(\d+)", p))
    for c in shown:
        assert f"Head{c:02d}" in p, ("head missing", n, c)
    if sys.argv[3] == "across":
        # The panels of a row stacked: each page shows the first and the
        # last column of the rows it holds, heads included.
        assert "Head00" in p and "Head13" in p, ("not across", n)
        assert 1 in shown and 13 in shown, ("a panel missing", n)
if sys.argv[3] == "filled":
    # Later pages are used, not a part of them: few pages before the last
    # hold less than half the lines of the fullest.
    lines = [len([l for l in p.splitlines() if l.strip()]) for p in pages[:-1]]
    short = [n for n, k in enumerate(lines, 1) if 2 * k < max(lines)]
    assert 6 * len(short) <= len(lines), ("pages mostly empty", short, lines)
print(len(pages))
PY
}

"$qor" run $layout "$work/wide.csv" --dest measured --out "$work/a" --generic \
  --title "Wide Table" --footnote "Source: generated" >/dev/null
fill=filled
[ "$layout" = "--table-layout grid" ] && fill=
pages="$(check "$work/a/wide.pdf" "$work/wide.csv" $fill)"
[ "$pages" -gt 2 ] || { echo "expected several pages, got $pages"; exit 1; }

"$qor" run $layout "$work/wide.csv" --dest measured --out "$work/b" --generic --panels across \
  --title "Wide Table" --footnote "Source: generated" >/dev/null
pages_across="$(check "$work/b/wide.pdf" "$work/wide.csv" across)"
[ "$pages_across" -gt 2 ] || { echo "across: expected several pages, got $pages_across"; exit 1; }

"$qor" run $layout "$work/wide.csv" --dest measured --out "$work/c" --generic --rows-per-page 5 \
  --title "Wide Table" --footnote "Source: generated" >/dev/null
pages5="$(check "$work/c/wide.pdf" "$work/wide.csv")"
# A page shows at most five rows of any column: 24 pages at least.
[ "$pages5" -ge 24 ] || { echo "5 rows a page: expected 24 pages at least, got $pages5"; exit 1; }
python3 - "$work/text" <<'PY'
import re, sys
for n, p in enumerate(open(sys.argv[1]).read().split("\f"), 1):
    for c in range(1, 14):
        rows = set(re.findall(r"r(\d+)c%d\b" % c, p)) | set(re.findall(r"[a-z]+(\d+)x%d\b" % c, p))
        assert len(rows) <= 5, ("more than 5 rows of a column", n, c, sorted(rows))
PY

# Numbers of a column stand on their decimal point.
printf 'item,amount\na,7.00\nb,12.50\nc,3.25\nd,1000.12\n' >"$work/dec.csv"
"$qor" run $layout "$work/dec.csv" --dest measured --out "$work/dec" --generic >/dev/null
pdftotext -bbox "$work/dec/dec.pdf" "$work/dec.html"
python3 - "$work/dec.html" <<'PY'
import re, sys
found = {w: (float(a), float(b)) for a, b, w in
         re.findall(r'xMin="([0-9.]+)"[^>]*xMax="([0-9.]+)"[^>]*>([0-9.]+)</word>', open(sys.argv[1]).read())}
points = [found[w][1] for w in ("7.00", "12.50", "3.25", "1000.12")]
assert max(points) - min(points) < 0.2, (points, found)
PY

# Bad option values.
if "$qor" run $layout "$work/wide.csv" --dest measured --out "$work/d" --rows-per-page 0 2>/dev/null; then
  echo "--rows-per-page 0 accepted"; exit 1
fi
if "$qor" run $layout "$work/wide.csv" --dest measured --out "$work/d" --panels down 2>/dev/null; then
  echo "--panels down accepted"; exit 1
fi
if "$qor" run "$work/wide.csv" --dest measured --out "$work/d" --table-layout sideways 2>/dev/null; then
  echo "--table-layout sideways accepted"; exit 1
fi

# Awkward texts: each cell still shows its text once.
printf 'a,b,c\nplain{\\ lone,ctl\001byte,mark\003here\n{\\super 2} up,{\\line}after,{\\sub low}\n' \
  >"$work/bad.csv"
"$qor" run $layout "$work/bad.csv" --dest measured --out "$work/e" --generic >/dev/null
# The mark byte 0x03 is dropped, or shown as the replacement character
# where the text went through the document's conversion.
pdftotext -layout "$work/e/bad.pdf" - | sed 's/\xef\xbf\xbd//g' >"$work/bad.txt"
for w in "plain{\\" "lone" "ctl" "byte" "markhere" "up" "after" "low"; do
  [ "$(grep -oF -- "$w" "$work/bad.txt" | wc -l)" -eq 1 ] || { echo "not once: $w"; cat "$work/bad.txt"; exit 1; }
done
# A ragged record is refused with its line, not drawn short.
printf 'a,b\n1,2\nragged\n' >"$work/ragged.csv"
if "$qor" run $layout "$work/ragged.csv" --dest measured --out "$work/g" 2>"$work/ragged.err" >/dev/null; then
  echo "ragged CSV accepted"; exit 1
fi
grep -q "line 3" "$work/ragged.err" || { cat "$work/ragged.err"; exit 1; }
# An empty file is refused with its message.
: >"$work/empty.csv"
if "$qor" run $layout "$work/empty.csv" --dest measured --out "$work/f" --generic >/dev/null 2>"$work/empty.err"; then
  echo "empty CSV accepted"; exit 1
fi
grep -q "no header row" "$work/empty.err" || { cat "$work/empty.err"; exit 1; }
# A head row alone is a table of one row.
printf 'first,second\n' >"$work/head.csv"
"$qor" run $layout "$work/head.csv" --dest measured --out "$work/h" --generic >/dev/null
pdftotext -layout "$work/h/head.pdf" - | grep -q "first *second" || { echo "head row lost"; exit 1; }
echo ok
