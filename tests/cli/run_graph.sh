#!/bin/sh
# qor run --graph with the example HTML tagset: a statistical graph after
# each table. The call log holds an output start and finish per table and
# per graph; the report wraps every output in a div (python's html.parser
# reads it back, html-validate accepts it). With --archive the output folder
# holds one zip archive (python's zipfile) whose entries are the graph
# definition and data files, and index.html is a whole document. Bad
# input: no numeric column to graph, an archive that cannot be written.
set -eu
qor="$1"
examples="$2"
validator="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$qor" compile "$examples/html.tpl" --store "$work/store" >/dev/null
"$qor" run "$examples/report.csv" --tagset tagsets.html --store "$work/store" --out "$work/o" \
  --by region --graph --trace "$work/t" --generic >"$work/o.stdout" 2>&1 ||
  { echo "qor run --graph failed:"; cat "$work/o.stdout"; exit 1; }

python3 - "$examples/report.csv" "$work" <<'PY'
import csv, re, sys
from html.parser import HTMLParser

source, work = sys.argv[1], sys.argv[2]
with open(source, newline="", encoding="utf-8") as f:
    groups = {r[0] for r in list(csv.reader(f))[1:]}

log = open(f"{work}/t", encoding="utf-8").read()
starts = re.findall(r'2535 \{0:61\} \{818:0\} \{296:"([^"]*)"\} \{138:"([^"]*)"\}', log)
finishes = re.findall(r'2535 \{0:61\} \{2442:0\} \{458:1\}', log)
tables = [s for s in starts if s[1] == "Print"]
graphs = [s for s in starts if s[1] == "Graph"]
assert len(tables) == len(groups), starts
assert graphs == [("Graph of units", "Graph")] * len(groups), starts
assert len(finishes) == len(starts), (len(finishes), len(starts))
# Table, graph, table, graph, ...
assert [s[1] for s in starts] == ["Print", "Graph"] * len(groups), starts

class Outputs(HTMLParser):
    def __init__(self):
        super().__init__()
        self.stack, self.outputs = [], []
    def handle_starttag(self, tag, attrs):
        if tag == "div" and dict(attrs).get("class") == "output":
            self.outputs.append([])
            self.stack.append(len(self.outputs) - 1)
        elif tag == "table" and self.stack:
            self.outputs[self.stack[-1]].append("table")
    def handle_endtag(self, tag):
        if tag == "div":
            self.stack.pop()

p = Outputs()
p.feed(open(f"{work}/o/index.html", encoding="utf-8").read())
assert not p.stack, "an output div is left open"
assert p.outputs == [["table"], []] * len(groups), p.outputs
print("--graph: an output event and a div per table and per graph")
PY

# Archive mode: one archive of the graph's definition and data files.
"$qor" run "$examples/report.csv" --tagset tagsets.html --store "$work/store" --out "$work/a" \
  --graph --archive --trace "$work/ta" --generic >"$work/a.stdout" 2>&1 ||
  { echo "qor run --archive failed:"; cat "$work/a.stdout"; exit 1; }
python3 - "$examples/report.csv" "$work" <<'PY'
import csv, glob, re, sys, zipfile
import xml.etree.ElementTree as ET

source, work = sys.argv[1], sys.argv[2]
with open(source, newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
units = [r[rows[0].index("units")] for r in rows[1:]]
archives = glob.glob(f"{work}/a/*.wtz")
assert len(archives) == 1, archives
with zipfile.ZipFile(archives[0]) as z:
    assert z.testzip() is None
    names = sorted(i.filename for i in z.infolist())
    assert len(names) == 2, names
    assert re.fullmatch(r"data_\w+\.xml", names[0]) and re.fullmatch(r"graph_\w+\.xml", names[1]), names
    for i in z.infolist():
        assert i.comment.decode().endswith("(text/xml)"), i.comment
    data = ET.fromstring(z.read(names[0]))
    values = [v.text or "" for v in data.iter("value")]
    assert values == units, (values, units)
log = open(f"{work}/ta", encoding="utf-8").read()
for kind in ("Graph Definition", "Data"):
    assert re.search(r'4748 \{138:"GRAPH"\} \{527:"\w+\.xml"\} \{791:"GRAPH ' + kind +
                     r'"\} \{4759:"text/xml"\} \{164:1\}', log), kind
html = open(f"{work}/a/index.html", encoding="utf-8").read()
assert html.startswith("<!DOCTYPE html>") and html.rstrip().endswith("</html>"), html[-200:]
print("--archive: one archive with the definition and the data as text/xml entries")
PY

# By-groups: a graph per group, each in an archive of its own (GRAPH.wtz,
# GRAPH1.wtz, ...) holding that group's values.
"$qor" run "$examples/report.csv" --tagset tagsets.html --store "$work/store" --out "$work/g" \
  --by region --graph --archive >"$work/g.stdout" 2>&1 ||
  { echo "qor run --by --archive failed:"; cat "$work/g.stdout"; exit 1; }
python3 - "$examples/report.csv" "$work" <<'PY'
import csv, sys, zipfile
import xml.etree.ElementTree as ET

source, work = sys.argv[1], sys.argv[2]
with open(source, newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
groups = {}
for r in rows[1:]:
    groups.setdefault(r[0], []).append(r[rows[0].index("units")])
for n, values in enumerate(groups.values()):
    name = f"{work}/g/GRAPH{n or ''}.wtz"
    with zipfile.ZipFile(name) as z:
        data = ET.fromstring(z.read("data_report.xml"))
        assert [v.text or "" for v in data.iter("value")] == values, (name, values)
print("--by --archive: an archive per graph with its group's values")
PY

printf '{"extends": ["html-validate:recommended"]}\n' >"$work/.htmlvalidate.json"
(cd "$work" && "$validator" o/index.html a/index.html) ||
  { echo "html-validate refused the report"; exit 1; }

# Bad input: nothing numeric to graph; an archive that cannot be written
# (a folder stands where the archive goes); --archive without --graph.
printf 'name,city\nAnn,Oslo\n' >"$work/texts.csv"
if "$qor" run "$work/texts.csv" --tagset tagsets.html --store "$work/store" --out "$work/x" \
  --graph >"$work/x.out" 2>&1; then
  echo "--graph without a numeric column succeeded"; exit 1
fi
grep -q "990-700" "$work/x.out" || { echo "no 990-700:"; cat "$work/x.out"; exit 1; }
mkdir -p "$work/b/GRAPH.wtz"
if "$qor" run "$examples/report.csv" --tagset tagsets.html --store "$work/store" --out "$work/b" \
  --graph --archive >"$work/b.out" 2>&1; then
  echo "an unwritable archive succeeded"; exit 1
fi
grep -q "990-701" "$work/b.out" || { echo "no 990-701:"; cat "$work/b.out"; exit 1; }
tail -n 1 "$work/b/index.html" | grep -qx '</html>' ||
  { echo "the body file was not closed"; cat "$work/b/index.html"; exit 1; }
if "$qor" run "$examples/report.csv" --tagset tagsets.html --store "$work/store" --out "$work/c" \
  --archive >/dev/null 2>&1; then
  echo "--archive without --graph was taken"; exit 1
fi
# A tagset that names no image formats gets no graph, and says so.
"$qor" compile "$examples/html_table.tpl" --store "$work/store" >/dev/null
"$qor" run "$examples/report.csv" --tagset tagsets.html_table --store "$work/store" \
  --out "$work/n" --graph --trace "$work/tn" >"$work/n.out" 2>&1 ||
  { echo "qor run with tagsets.html_table failed:"; cat "$work/n.out"; exit 1; }
grep -q "580-604: The tagset tagsets.html_table names no image formats" "$work/n.out" ||
  { echo "no 580-604:"; cat "$work/n.out"; exit 1; }
if grep -q '{296:"Graph of units"}' "$work/tn"; then echo "a graph without image formats"; exit 1; fi
echo "bad input refused"
