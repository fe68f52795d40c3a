#!/bin/sh
# Graph descriptions through qor graph describe: a bar chart and a plot
# converted from the examples' requests, described over CSVs of ours; the
# files are well-formed XML (xmllint), their variables, roles and values
# read back against the CSV, their goldens under --generic; batches of 1
# and 1,000 rows write the same file; bad input gives messages naming the
# graph and the column.
set -eu
qor="$1"
examples="$2"
cases="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$qor" graph-convert "$examples/bars.req" --store "$work/bars" >/dev/null
"$qor" graph-convert "$examples/scatter.req" --store "$work/plot" >/dev/null
"$qor" graph describe GRAPH --store "$work/bars" --data "$cases/bars.csv" --out "$work/b" \
  --generic >"$work/bars.out"
"$qor" graph describe CURVE --store "$work/plot" --data "$cases/plot.csv" --out "$work/p" \
  --generic >"$work/plot.out"
cmp "$work/bars.out" "$work/b/GRAPH.xml"
diff "$cases/bars.xml" "$work/b/GRAPH.xml"
diff "$cases/plot.xml" "$work/p/CURVE.xml"
xmllint --noout "$work/b/GRAPH.xml" "$work/p/CURVE.xml"

# Many rows: batches of 1, 7 and 1,000 rows give one file.
python3 - "$work/many.csv" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write("Region,Product,Sales,__FREQ__\n")
    for i in range(2345):
        f.write("R%d,P%d,%d.%02d,%d\n" % (i % 7, i % 5, i, i % 100, 1 + i % 3))
PY
for batch in 1 7 1000; do
  "$qor" graph describe GRAPH --store "$work/bars" --data "$work/many.csv" --out "$work/m$batch" \
    --batch "$batch" --generic >/dev/null
done
cmp "$work/m1/GRAPH.xml" "$work/m1000/GRAPH.xml"
cmp "$work/m7/GRAPH.xml" "$work/m1000/GRAPH.xml"
xmllint --noout "$work/m1000/GRAPH.xml"

python3 - "$work" "$cases" <<'PY'
import csv, sys
import xml.etree.ElementTree as ET
work, cases = sys.argv[1], sys.argv[2]
def check(cond, message):
    if not cond:
        print(message); sys.exit(1)

def read(xml_file, csv_file, variables, roles):
    root = ET.parse(xml_file).getroot()
    check(root.tag == "GraphRADIdedud", "root %s" % root.tag)
    got = [(v.get("id"), v.get("name"), v.get("kind")) for v in root.iter("Variable")]
    check(got == variables, "variables %s" % got)
    got = [(r.get("kind"), r.get("VariableID")) for r in root.iter("Role")]
    check(got == roles, "roles %s" % got)
    rows = list(csv.DictReader(open(csv_file, encoding="utf-8")))
    observations = list(root.iter("DataModelValues"))
    check(len(observations) == len(rows), "%d observations, %d rows" % (len(observations), len(rows)))
    names = [name for (_, name, _) in variables]
    kinds = [kind for (_, _, kind) in variables]
    for row, obs in zip(rows, observations):
        values = list(obs.iter("DataModelValue"))
        check(len(values) == len(names), "values %d" % len(values))
        for name, kind, value in zip(names, kinds, values):
            field = row[name]
            if field == "":
                check(value.get("missing") == "." and value.get("value") is None,
                      "%s missing in %s" % (name, row))
            elif kind == "Numeric":
                check(float(value.get("value")) == float(field), "%s %s" % (name, value.get("value")))
            else:
                check(value.get("value") == field, "%s %r %r" % (name, value.get("value"), field))
    return root

bars = read(work + "/b/GRAPH.xml", cases + "/bars.csv",
            [("Product1", "Product", "String"), ("Region3", "Region", "String"),
             ("Sales9", "Sales", "Numeric"), ("__FREQ__14", "__FREQ__", "Numeric")],
            [("Category", "Product1"), ("Group", "Region3"), ("Response", "Sales9"),
             ("Frequency", "__FREQ__14")])
graph = next(bars.iter("Graph"))
check(graph.get("graphid").startswith("Graph_") and graph.get("Width") == "640px",
      "graph %s" % graph.attrib)
plot = read(work + "/p/CURVE.xml", cases + "/plot.csv",
            [("Day1", "Day", "Numeric"), ("Temperature9", "Temperature", "Numeric"),
             ("HTML_URL13", "HTML_URL", "String"), ("Humidity9", "Humidity", "Numeric")],
            [("Category", "Day1"), ("Response", "Temperature9"), ("URL", "HTML_URL13"),
             ("Category", "Day1"), ("Response", "Humidity9")])
check(next(plot.iter("Graph")).get("DrillDownMode") == "URL", "a plot with links drills down")
many = read(work + "/m1000/GRAPH.xml", work + "/many.csv",
            [("Product1", "Product", "String"), ("Region3", "Region", "String"),
             ("Sales9", "Sales", "Numeric"), ("__FREQ__14", "__FREQ__", "Numeric")],
            [("Category", "Product1"), ("Group", "Region3"), ("Response", "Sales9"),
             ("Frequency", "__FREQ__14")])
PY

# A key performance indicator (a graph of kind 13) is written whole when the
# view is set up: the body without graph data, the same for any rows.
"$qor" graph-convert "$examples/kpi.req" --store "$work/kpi" >/dev/null
printf 'SCORE_2\n72.5\n' >"$work/kpi1.csv"
printf 'SCORE_2\n72.5\n10.5\n99.5\n' >"$work/kpi3.csv"
"$qor" graph describe GRAPH --store "$work/kpi" --data "$work/kpi1.csv" --out "$work/k1" \
  --generic >"$work/kpi.out"
"$qor" graph describe GRAPH --store "$work/kpi" --data "$work/kpi3.csv" --out "$work/k3" \
  --generic >/dev/null
cmp "$work/kpi.out" "$work/k1/GRAPH.xml"
cmp "$work/k1/GRAPH.xml" "$work/k3/GRAPH.xml"
xmllint --noout "$work/k1/GRAPH.xml"
python3 - "$work/k1/GRAPH.xml" <<'PY'
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
def check(cond, message):
    if not cond:
        print(message); sys.exit(1)
check(root.tag == "GraphRADIdedud", "root %s" % root.tag)
check([c.tag for c in root] == ["StyleScheme", "GraphView"], "children %s" % [c.tag for c in root])
check(root.find("GraphData") is None and root.find(".//DataModelValues") is None,
      "a KPI has no graph data")
graph = root.find("GraphView/GraphSection/GraphBody/Graph")
check(graph is not None and graph.get("graphid").startswith("Graph_"), "graph")
roles = [(r.get("kind"), r.get("VariableID")) for r in graph.iter("Role")]
check(roles == [("Category", "SCORE_21")], "roles %s" % roles)
PY

# Bad input: the message names the graph and the column; nothing crashes.
expect_fail() {
  name="$1"; shift
  if "$qor" "$@" >"$work/fail.out" 2>"$work/fail.err"; then
    echo "$name: accepted"; exit 1
  fi
  for word in $EXPECT; do
    grep -q -- "$word" "$work/fail.err" || { echo "$name: no $word in"; cat "$work/fail.err"; exit 1; }
  done
}
printf 'Region,Product,Sales\nEast,Chairs,1.00\n' >"$work/lacking.csv"
EXPECT="990-1100 GRAPH __FREQ__" expect_fail lacking graph describe GRAPH --store "$work/bars" \
  --data "$work/lacking.csv" --out "$work/l"
test ! -e "$work/l/GRAPH.xml"
: >"$work/empty.csv"
EXPECT="990-223" expect_fail empty graph describe GRAPH --store "$work/bars" \
  --data "$work/empty.csv" --out "$work/e"
EXPECT="990-44 NOSUCH" expect_fail unknown graph describe NOSUCH --store "$work/bars" \
  --data "$cases/bars.csv" --out "$work/u"
EXPECT="usage" expect_fail batch graph describe GRAPH --store "$work/bars" \
  --data "$cases/bars.csv" --out "$work/u" --batch 1001

printf 'Region,Product,Sales,__FREQ__,A&B\nEast,Chairs,1.00,1,x\n' >"$work/names.csv"
EXPECT="990-1104 A&B" expect_fail names graph describe GRAPH --store "$work/bars" \
  --data "$work/names.csv" --out "$work/n"

# A header without rows: a description without observations.
printf 'Region,Product,Sales,__FREQ__\n' >"$work/header.csv"
"$qor" graph describe GRAPH --store "$work/bars" --data "$work/header.csv" --out "$work/h" \
  --generic >/dev/null
xmllint --noout "$work/h/GRAPH.xml"
test "$(grep -c '<DataModelValues' "$work/h/GRAPH.xml" || true)" = 0

# A role naming no column is left out with its message; a chart without
# chart data of its own is described alone.
"$qor" graph-template build "$cases/odd.gts" --store "$work/odd" >/dev/null
"$qor" graph describe odd --store "$work/odd" --data "$cases/bars.csv" --out "$work/o" \
  --generic >/dev/null 2>"$work/odd.err"
grep -q "990-1101.*Nothing.*odd" "$work/odd.err"
xmllint --noout "$work/o/odd.xml"
test "$(grep -c '<Variable ' "$work/o/odd.xml")" = 1
echo ok
