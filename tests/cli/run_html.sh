#!/bin/sh
# qor run with the example HTML tagset, end to end: a CSV with awkward
# fields becomes DIR/index.html. Python's html.parser reads it back (every
# <td> holds its CSV field exactly, one table per by-group, titles,
# footnotes, bylines and the contents' links to the tables); the table view
# writes the same cells and the batch view a <pre> holding every field;
# html-validate accepts all three files under its recommended rules, and
# headless Chromium, started once, finds each table with its rows and cells
# in the DOM of the report.
set -eu
qor="$1"
examples="$2"
validator="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$qor" compile "$examples/html.tpl" --store "$work/store" >/dev/null
for view in print table batch; do
  "$qor" run "$examples/report.csv" --tagset tagsets.html --store "$work/store" \
    --out "$work/$view" --by region --view "$view" --title "Quarterly Sales & Returns" \
    --footnote "Figures in dollars <USD>" >"$work/$view.stdout" 2>&1
  grep -qx "$work/$view/index.html" "$work/$view.stdout" ||
    { echo "no index.html for --view $view:"; cat "$work/$view.stdout"; exit 1; }
  # A successful run says where the body went as a warning, never as an error.
  grep -q "^WARNING 580-511: " "$work/$view.stdout" && ! grep -q "ERROR" "$work/$view.stdout" ||
    { echo "messages of a successful run:"; cat "$work/$view.stdout"; exit 1; }
done

python3 - "$examples/report.csv" "$work" <<'PY'
import csv, sys
from html.parser import HTMLParser

source, work = sys.argv[1], sys.argv[2]
with open(source, newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
header, records = rows[0], rows[1:]
groups = {}
for r in records:
    groups.setdefault(r[0], []).append(r[1:])
expected = list(groups.values())

class Report(HTMLParser):
    def __init__(self):
        super().__init__()
        self.tables, self.cell, self.paragraphs, self.pres = [], None, [], []
        self.text, self.para, self.pre, self.links, self.ids = None, None, None, [], []
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "table":
            self.tables.append({"head": [], "body": [], "section": None})
            self.ids.append(a.get("id"))
        elif tag in ("thead", "tbody"):
            self.tables[-1]["section"] = tag
        elif tag == "tr":
            t = self.tables[-1]
            t["head" if t["section"] == "thead" else "body"].append([])
        elif tag in ("td", "th"):
            self.cell = ""
        elif tag == "p":
            self.para = [a.get("class"), ""]
        elif tag == "pre":
            self.pre = ""
        elif tag == "a" and "href" in a:
            self.links.append(a["href"])
    def handle_endtag(self, tag):
        if tag in ("td", "th"):
            t = self.tables[-1]
            t["head" if t["section"] == "thead" else "body"][-1].append(self.cell)
            self.cell = None
        elif tag == "p":
            self.paragraphs.append(tuple(self.para))
            self.para = None
        elif tag == "pre":
            self.pres.append(self.pre)
            self.pre = None
    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data
        if self.para is not None:
            self.para[1] += data
        if self.pre is not None:
            self.pre += data

def read(view):
    p = Report()
    with open(f"{work}/{view}/index.html", encoding="utf-8") as f:
        p.feed(f.read())
    return p

def cells_match(p, view):
    assert len(p.tables) == len(expected), (view, len(p.tables))
    for table, group in zip(p.tables, expected):
        assert table["head"] == [header[1:]], (view, table["head"])
        assert table["body"] == group, (view, table["body"], group)

print_view = read("print")
cells_match(print_view, "print")
classes = [c for c, _ in print_view.paragraphs]
texts = [t for _, t in print_view.paragraphs]
assert classes.count("systemtitle") == len(expected), classes
assert "Quarterly Sales & Returns" in texts, texts
assert ("systemfooter", "Figures in dollars <USD>") in print_view.paragraphs, texts
for region in groups:
    assert ("byline", f"region={region}") in print_view.paragraphs, (region, texts)
# The contents list links to each table by its id.
assert print_view.links == [f"#{i}" for i in print_view.ids], (print_view.links, print_view.ids)
assert all(print_view.ids), print_view.ids

cells_match(read("table"), "table")

batch = read("batch")
assert not batch.tables, "a batch listing has no table"
listing = "\n".join(batch.pres)
for r in records:
    for field in r[1:]:
        assert field in listing, (field, listing)
print("html.parser: cells, titles, footnotes, bylines and contents as expected")
PY

# html-validate, recommended rules (none turned off).
printf '{"extends": ["html-validate:recommended"]}\n' >"$work/.htmlvalidate.json"
(cd "$work" && "$validator" print/index.html table/index.html batch/index.html) ||
  { echo "html-validate refused the report"; exit 1; }

# Headless Chromium, started once: the DOM it builds of the report.
timeout 120 chromium --headless --no-sandbox --disable-gpu --dump-dom \
  "file://$work/print/index.html" >"$work/dom.html" 2>"$work/chromium.log" ||
  { echo "chromium failed:"; cat "$work/chromium.log"; exit 1; }
python3 - "$examples/report.csv" "$work/dom.html" <<'PY'
import csv, sys
from html.parser import HTMLParser

with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))[1:]
sizes = {}
for r in rows:
    sizes[r[0]] = sizes.get(r[0], 0) + 1

class Dom(HTMLParser):
    def __init__(self):
        super().__init__()
        self.tables = []
    def handle_starttag(self, tag, attrs):
        if tag == "table":
            self.tables.append([0, 0])
        elif tag == "tr" and self.tables:
            self.tables[-1][0] += 1
        elif tag == "td" and self.tables:
            self.tables[-1][1] += 1

dom = Dom()
with open(sys.argv[2], encoding="utf-8") as f:
    dom.feed(f.read())
# Each table: its head row and a row per record; a cell per field but the by-column.
want = [[n + 1, n * 4] for n in sizes.values()]
assert dom.tables == want, (dom.tables, want)
print("chromium: tables, rows and cells as expected")
PY
