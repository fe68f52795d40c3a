#!/bin/sh
# qor run --dest script under TABLEPAGES=1: the listing's collecting table
# keeps its rows to its end and renders them itself (813, in the trace);
# without the option the host plays it as before (no 813). Through the test
# tagset (fields.lua) of a CSV of 120 rows with texts of 1 to 40 words, a
# title and a footnote, both runs write every body cell once, in the same
# order and as the CSV has them (blanks where lines wrap kept), the title
# and the footnote, and every table start is followed by the head row once.
# Under TABLEPAGES the cells measure their text and the table is cut into
# pages: in the trace every page's table holds the head row and the body
# rows the body file shows on that page, no page is taller than the page's
# body, none holds a lone row, and a page of the same furniture as the
# others ends where its next row would not fit.
set -eu
qor="$1"
root="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf 'DEFINE SCRIPT tagsets.fields;\n  IMPORT_FILENAME = "%s";\nEND;\n' \
  "$root/tests/data/script/fields.lua" >"$work/fields.tpl"
"$qor" compile "$work/fields.tpl" --store "$work/store" >/dev/null
python3 - "$work/long.csv" <<'PY'
import random, sys
random.seed(7)
words = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"]
with open(sys.argv[1], "w", encoding="utf-8") as out:
    out.write("id,name,note\n")
    for i in range(1, 121):
        note = " ".join(random.choice(words) for _ in range(random.randint(1, 40)))
        out.write(f"{i},name {i} & <{i % 7}>,{note}\n")
PY
for mode in plain pages; do
  set --
  [ "$mode" = pages ] && set -- --system-option TABLEPAGES=1
  "$qor" run "$work/long.csv" --dest script --tagset tagsets.fields --store "$work/store" \
    --out "$work/$mode" --trace "$work/$mode.trace" --title "Notes & names" \
    --footnote "End of the listing" "$@" >/dev/null 2>"$work/$mode.err" ||
    { cat "$work/$mode.err"; exit 1; }
  ! grep -q '^ERROR' "$work/$mode.err" || { cat "$work/$mode.err"; exit 1; }
done
[ "$(grep -c 'SCRIPT.TABLE 813' "$work/plain.trace")" = 0 ] || { echo "813 without TABLEPAGES"; exit 1; }
grep -q '^ *SCRIPT.TABLE 813 ' "$work/pages.trace" || { echo "no 813 under TABLEPAGES"; exit 1; }
python3 - "$work/long.csv" "$work/plain/index.html" "$work/pages/index.html" <<'PY'
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8", newline="")))
head, body = rows[0], rows[1:]
want = [field for record in body for field in record]
cells = {}
for path in sys.argv[2:]:
    lines = [l.rstrip("\n").split("\t", 1) for l in open(path, encoding="utf-8")]
    lines = [(k, t) for k, t in lines if k != "place"]
    starts = [i for i, (k, t) in enumerate(lines) if k == "table" and t == "start"]
    finishes = [i for i, (k, t) in enumerate(lines) if k == "table" and t == "finish"]
    assert len(starts) >= 1 and len(starts) == len(finishes), (path, starts, finishes)
    for s in starts:
        assert [t for _, t in lines[s + 1:s + 1 + len(head)]] == head, (path, lines[s:s + 4])
    assert sum(1 for k, _ in lines if k == "header") == len(head) * len(starts), path
    assert [t for k, t in lines if k == "title"] == ["Notes & names"], path
    assert "End of the listing" in [t for k, t in lines if k == "footnote"], path
    got = [t for k, t in lines if k in ("data", "number")]
    got = [str(int(float(t))) if i % 3 == 0 else t for i, t in enumerate(got)]
    assert got == want, (path, len(got), len(want))
    cells[path] = got
print("pages ok")
PY
# The pages: the trace's collected renderings that hold a head row are the
# listing table's pages, in order; their body rows match the body file's.
python3 - "$work/pages.trace" "$work/pages/index.html" <<'PY'
import re, sys
renders, current = [], None
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    call = line.strip()
    if call.startswith("SCRIPT.TABLE 813 "):
        current = {"head": [], "body": []}
        renders.append(current)
    elif current is not None and call.startswith("SCRIPT.TABLE 5119 "):
        height = int(re.search(r"\{5225:(-?\d+)\}", call).group(1))
        current["body" if "{3164:" in call else "head"].append(height)
pages = [r for r in renders if r["head"]]
lines = [l.rstrip("\n").split("\t", 1) for l in open(sys.argv[2], encoding="utf-8")]
per_page, places, rows = [], [], 0
for kind, text in lines:
    if kind == "place":
        places.append([float(v) for v in text.split()])
    elif kind == "table" and text == "start":
        rows = 0
    elif kind in ("data", "number"):
        rows += 1
    elif kind == "table" and text == "finish":
        per_page.append(rows // 3)
assert len(pages) >= 3, len(pages)
assert [len(p["body"]) for p in pages] == per_page, ([len(p["body"]) for p in pages], per_page)
assert all(h > 0 for p in pages for h in p["head"] + p["body"]), pages
# The page body: 792 high, 18 margins at 72 units an inch.
totals = [sum(p["head"]) + sum(p["body"]) for p in pages]
assert max(totals) <= 792 - 36, totals
assert all(len(p["body"]) >= 2 for p in pages), per_page
# Each page's table start says where the table stands and how tall it is
# there: its head and body rows, below the top margin, above the bottom.
assert len(places) == len(pages), places
for (x, y, width, height), total in zip(places, totals):
    assert height == total and width > 0 and y >= 18 and y + height <= 792 - 18, (places, totals)
assert places[0][1] > places[1][1], places  # the title's bands push the first page down
# The middle pages share their furniture (no title, no procedure title):
# each ends where its next row would not fit.
middle = list(range(2, len(pages) - 1))
room = max(totals[i] for i in middle)
for i in middle:
    following = pages[i + 1]["body"][0]
    assert totals[i] + following > room or len(pages[i + 1]["body"]) == 2, (i, totals, following)
print("pages cut", per_page)
PY

# Bad input under TABLEPAGES: a word wider than the page, a row taller than
# a page, a CSV of one row and of none. The word's column stands alone at
# the page width, so the table is cut into panels that each show their own
# columns (every cell written once, on its panel); the tall row goes on a
# page of its own without the head row (580-1047); the runs end.
python3 - "$work/bad.csv" <<'PY'
import sys
with open(sys.argv[1], "w", encoding="utf-8") as out:
    out.write("id,name,note\n")
    out.write("1,%s,short\n" % ("x" * 3000))
    out.write("2,b,%s\n" % " ".join(["word"] * 4000))
    out.write("3,c,d\n4,e,f\n")
PY
printf 'id,name,note\n1,a,b\n' >"$work/one.csv"
printf 'id,name,note\n' >"$work/none.csv"
for name in bad one none; do
  timeout 120 "$qor" run "$work/$name.csv" --dest script --tagset tagsets.fields \
    --store "$work/store" --out "$work/$name" --system-option TABLEPAGES=1 >/dev/null \
    2>"$work/$name.err" || { cat "$work/$name.err"; exit 1; }
done
grep -q '580-1047' "$work/bad.err" || { echo "the tall row kept its head"; exit 1; }
python3 - "$work/bad.csv" "$work/bad/index.html" "$work/one/index.html" <<'PY'
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8", newline="")))
lines = [l.rstrip("\n").split("\t", 1) for l in open(sys.argv[2], encoding="utf-8")]
got = sorted(t for k, t in lines if k in ("data", "number"))
want = sorted(v for r in rows[1:] for v in r)
assert got == want, (len(got), len(want))
starts = sum(1 for k, t in lines if k == "table" and t == "start")
assert starts >= 6 and starts % 3 == 0, starts  # three panels a page
# Every panel of a page shows one column's head (not on the tall row's page).
heads = [t for k, t in lines if k == "header"]
assert sorted(set(heads)) == ["id", "name", "note"] and len(heads) % 3 == 0, heads
one = [t for k, t in (l.rstrip("\n").split("\t", 1) for l in open(sys.argv[3], encoding="utf-8"))
       if k in ("data", "number")]
assert one == ["1", "a", "b"], one
print("bad input ok")
PY

# The spreadsheet destination under TABLEPAGES: the example workbook
# tagset's table cut into pages; the spreadsheet reader finds every body
# row once (its id a number, its texts as the CSV has them) and the head
# row on every page.
(cd "$root" && "$qor" compile examples/xlsx.tpl --store "$work/xstore" --generic >/dev/null)
"$qor" run "$work/long.csv" --dest spreadsheet --store "$work/xstore" --out "$work/sheet" \
  --title "Notes & names" --system-option TABLEPAGES=1 --generic >/dev/null 2>"$work/sheet.err" ||
  { cat "$work/sheet.err"; exit 1; }
/usr/bin/python3 - "$work/long.csv" "$work/sheet/long.xlsx" <<'PY'
import csv, sys
import openpyxl
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8", newline="")))[1:]
book = openpyxl.load_workbook(sys.argv[2])
cells = [r for sheet in book.worksheets for r in sheet.iter_rows(values_only=True)]
body = [r for r in cells if isinstance(r[0], (int, float))]
assert [(int(r[0]), r[1], r[2]) for r in body] == [(int(a), b, c) for a, b, c in rows], len(body)
heads = sum(1 for r in cells if r[:3] == ("id", "name", "note"))
assert heads >= 2, heads
print("sheet pages ok", heads)
PY
