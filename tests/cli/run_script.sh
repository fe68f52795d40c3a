#!/bin/sh
# qor run --dest script: a Lua tagset writes OUT/index.html (the
# extension is the stored template's OUTPUT_TYPE, html when it names none).
# Through the test tagset (tests/data/script/fields.lua) every header and
# data cell of a CSV file with quotes, commas, "<&", UTF-8 and numbers
# reaches the tagset as its field, titles and footnotes too, and --by gives
# one table per group. The example report (examples/report.lua) passes
# xmllint and html-validate, and headless Chromium shows each table with its
# rows and cells. A missing tagset or data file fails the run.
set -eu
qor="$1"
root="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$root"
printf 'DEFINE SCRIPT tagsets.fields;\n  IMPORT_FILENAME = "%s";\nEND;\n' \
  "$root/tests/data/script/fields.lua" >"$work/fields.tpl"
"$qor" compile "$work/fields.tpl" --store "$work/store" >/dev/null
"$qor" compile examples/report.tpl --store "$work/store" >/dev/null

emoji=$(printf '\360\237\230\200')
cat >"$work/data.csv" <<EOF
region,name,note,price,count
East,"a & b < c","say ""hi"", twice",0.10,1
East,Stra$(printf '\303\237')e,plain,2.50,-3
West,$emoji emoji,"<&>",1200.5,42
West,"comma, inside",x,7,0
EOF
"$qor" run "$work/data.csv" --dest script --tagset tagsets.fields --store "$work/store" \
  --out "$work/out" --by region --title "Sales & <Returns>" --footnote "In \"dollars\"" \
  --generic >"$work/stdout" 2>"$work/stderr"
[ "$(cat "$work/stdout")" = "$work/out/index.html" ] || { echo "printed: $(cat "$work/stdout")"; exit 1; }
python3 - "$work/data.csv" "$work/out/index.html" <<'PY'
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8", newline="")))
head, body = rows[0], rows[1:]
lines = [l.rstrip("\n").split("\t", 1) for l in open(sys.argv[2], encoding="utf-8")]
kinds = [k for k, _ in lines]
assert kinds.count("table") == 4, kinds  # two groups, a start and a finish each
assert ["title", "Sales & <Returns>"] in lines, lines
assert ["footnote", 'In "dollars"'] in lines, lines
groups = {}
for r in body:
    groups.setdefault(r[0], []).append(r[1:])
tables, current = [], None
for kind, text in lines:
    if kind == "table" and text == "start":
        current = {"header": [], "cells": []}
        tables.append(current)
    elif kind == "header" and current is not None:
        current["header"].append(text)
    elif kind in ("data", "number") and current is not None:
        current["cells"].append((kind, text))
assert len(tables) == len(groups), (len(tables), groups)
for table, (region, records) in zip(tables, groups.items()):
    assert table["header"] == head[1:], (table["header"], head)
    want = [field for record in records for field in record]
    got = table["cells"]
    assert len(got) == len(want), (got, want)
    for (kind, text), field in zip(got, want):
        if kind == "number":
            assert float(text) == float(field), (text, field)
        else:
            assert text == field, (text, field)
print("fields ok")
PY

# The example report: valid HTML, a table per region with its rows.
"$qor" run examples/sales.csv --dest script --tagset tagsets.report --store "$work/store" \
  --out "$work/report" --by region --title "Quarterly Sales & Returns" \
  --footnote "Figures in dollars <USD>" --generic >/dev/null 2>&1
page="$work/report/index.html"
lint="$(xmllint --html --noout "$page" 2>&1)" || { echo "xmllint: $lint"; exit 1; }
[ -z "$lint" ] || { echo "xmllint printed: $lint"; exit 1; }
if [ -x "$root/.tools/node_modules/.bin/html-validate" ]; then
  "$root/.tools/node_modules/.bin/html-validate" "$page"
fi
timeout 120 chromium --headless --no-sandbox --disable-gpu --dump-dom "file://$page" \
  >"$work/report.dom" 2>"$work/chromium.log" || { cat "$work/chromium.log"; exit 1; }
python3 - "$work/report.dom" examples/sales.csv <<'PY'
import csv, sys
from html.parser import HTMLParser

class Tables(HTMLParser):
    def __init__(self):
        super().__init__()
        self.tables, self.cell = [], None
    def handle_starttag(self, tag, attrs):
        if tag == "table":
            self.tables.append([])
        elif tag == "tr":
            self.tables[-1].append([])
        elif tag in ("td", "th"):
            self.cell = ""
    def handle_endtag(self, tag):
        if tag in ("td", "th"):
            self.tables[-1][-1].append(self.cell.strip())
            self.cell = None
    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data

p = Tables()
p.feed(open(sys.argv[1], encoding="utf-8").read())
rows = list(csv.reader(open(sys.argv[2], encoding="utf-8", newline="")))
head, body = rows[0], rows[1:]
regions = []
for r in body:
    if r[0] not in regions:
        regions.append(r[0])
assert len(p.tables) == len(regions), p.tables
for table, region in zip(p.tables, regions):
    records = [r[1:] for r in body if r[0] == region]
    assert table[0] == head[1:], table[0]
    assert len(table) == 1 + len(records), table
    for shown, record in zip(table[1:], records):
        assert shown[0] == record[0], (shown, record)
        assert float(shown[1]) == float(record[1]), (shown, record)
print("report ok")
PY

# Failures: a tagset that fails at its load or in an event names itself,
# the event and the cause, and the run exits 1.
printf 'return {settings = {[5083] = true}, events = {table = function(e) error("boom") end}}\n' \
  >"$work/bad.lua"
printf 'return {events = {\n' >"$work/syntax.lua"
for t in bad syntax; do
  printf 'DEFINE SCRIPT tagsets.%s;\n  IMPORT_FILENAME = "%s";\nEND;\n' "$t" "$work/$t.lua" \
    >"$work/$t.tpl"
  "$qor" compile "$work/$t.tpl" --store "$work/store" >/dev/null
  if "$qor" run "$work/data.csv" --dest script --tagset "tagsets.$t" --store "$work/store" \
      --out "$work/$t" >"$work/$t.txt" 2>&1; then
    echo "the failing tagset $t succeeded"; exit 1
  fi
done
grep -qF 'The Lua tagset tagsets.bad failed in table (start): tagsets.bad:1: boom' "$work/bad.txt" ||
  { cat "$work/bad.txt"; exit 1; }
grep -qF 'The Lua tagset tagsets.syntax failed in load' "$work/syntax.txt" ||
  { cat "$work/syntax.txt"; exit 1; }

# Failures: an unknown tagset, a missing data file, no tagset named.
for bad in "--tagset tagsets.nosuch" ; do
  if "$qor" run "$work/data.csv" --dest script $bad --store "$work/store" --out "$work/bad" \
      >"$work/bad.txt" 2>&1; then
    echo "succeeded: $bad"; exit 1
  fi
done
grep -q 'tagsets.nosuch' "$work/bad.txt" || { cat "$work/bad.txt"; exit 1; }
if "$qor" run "$work/none.csv" --dest script --tagset tagsets.fields --store "$work/store" \
    --out "$work/bad" >"$work/bad.txt" 2>&1; then
  echo "a missing data file succeeded"; exit 1
fi
set +e
"$qor" run "$work/data.csv" --dest script --store "$work/store" --out "$work/bad" >/dev/null 2>&1
[ $? -eq 2 ] || { echo "no tagset: not a usage error"; exit 1; }
set -e
echo ok
