#!/bin/sh
# qor graph-convert end to end: the tile and KPI examples as JSON (tree,
# data, calls), a tile graph whose data stays outside, names counted over
# the requests of one step, the stored tree loaded in a new run, AXIS and
# LEGEND statements, and bad requests refused with their file and line.
set -eu
qor="$1"
examples="$2"
data="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$qor" graph-convert "$examples/tiles.req" "$examples/kpi.req" "$data/local.req" \
  "$data/kpi_cases.req" --store "$work/s" --json --generic >"$work/all.json"
"$qor" graph-template load GRAPH --store "$work/s" --json --generic >"$work/loaded.json"
"$qor" records GRAPH --store "$work/s" >"$work/records.txt"

python3 - "$work/all.json" "$work/loaded.json" "$examples/tiles.csv" <<'PY'
import csv, json, sys
runs = json.load(open(sys.argv[1]))["conversions"]
loaded = json.load(open(sys.argv[2]))
rows = list(csv.reader(open(sys.argv[3])))[1:]

def attrs(o): return o["attributes"]
def fail(message):
    print(message); sys.exit(1)
def check(cond, message):
    if not cond: fail(message)

check([c["template"] for c in runs] == ["GRAPH", "GRAPH1", "Local", "GRAPH2"],
      "template names: %s" % [c["template"] for c in runs])
tiles, kpi, local, cases = runs
root = tiles["tree"]
check(root["class"] == "TEMPLATE.GRAPH" and attrs(root)["444"] == 1, "root 444")
check(attrs(root)["616"] == "Chart definition for Proc Mosaic", "root 616")
check(attrs(root)["2152"] == 30 and attrs(root)["2511"] == 6, "text height unit 7")
check(attrs(root)["278"] == 614, "6.4 inches")
chart = attrs(root)["1436"][0]
check(chart["class"] == "TEMPLATE.TILE" and chart["name"] == "Chart0", "tile chart")
check(attrs(chart)["103"] == 14 and attrs(chart)["4898"] == 3, "tile kind and count")
check(attrs(chart)["5327"] == 1 and attrs(chart)["4821"] == 2, "tile limits and layout")
roles = attrs(attrs(root)["1437"][0])["1578"]
check([attrs(r)["1124"] for r in roles] == [1, 1, 6, 7], "roles %s" % roles)
check([attrs(r)["507"] for r in roles] == ["Region", "Product", "Ramp", "Sales"], "role columns")
legend = attrs(root)["1692"][0]
check(legend["name"] == "Legend" and attrs(legend)["1535"] == 1, "legend")
d = tiles["data"]
check([c["name"] for c in d["columns"]] == ["Region", "Product", "Ramp", "Sales"], "columns")
check(d["columns"][3]["format"] == ["NUM", 10, 2] and d["columns"][3]["label"] == "Sales in units",
      "size column format and label")
check(d["columns"][0]["label"] == "Sales region" and d["columns"][0]["type"] == 20, "label")
want = [[r[0], r[1], float(r[3]), float(r[2])] for r in rows]
check(d["rows"] == want, "rows %s" % d["rows"])
check(tiles["calls"] == ["338x4", "346", "298", "435", "422", "329x5", "299", "428"],
      "tile calls %s" % tiles["calls"])
# The stored tree, loaded in a new run, holds the same objects and values.
check(loaded == root, "loaded tree differs")

kroot = kpi["tree"]
kchart = attrs(kroot)["1436"][0]
check(kchart["class"] == "TEMPLATE.KPI" and attrs(kroot)["103"] == 13, "kpi kind")
check(attrs(kroot)["616"] == "Chart definition for Proc METER", "kpi label")
check(len(kpi["data"]["columns"]) == 1 and kpi["data"]["columns"][0]["label"] == "TEXT", "kpi column")
check(kpi["calls"] == ["338", "298", "435", "422", "428"], "kpi calls %s" % kpi["calls"])
check(attrs(kchart)["4861"] == 1.5 and attrs(kchart)["4864"] == 2 and attrs(kchart)["4997"] == 1,
      "kpi values")
check(attrs(kchart)["2764"] == 4 and attrs(kchart)["4816"] == 3, "kpi lists")

lroot = local["tree"]
ldata = attrs(attrs(lroot)["1437"][0])
check(ldata.get("1818") == "local", "1818 local")
check("329" not in "".join(local["calls"]) and "299" not in local["calls"], "local calls %s" % local["calls"])
check(attrs(lroot)["278"] == 800, "pixels replace inches")
check(attrs(lroot)["1752"] == "Albany AMT", "HWSYS takes the long font name")
lchart = attrs(lroot)["1436"][0]
check(attrs(lchart)["5327"] == 0 and attrs(lchart)["5329"] == 0 and attrs(lchart)["4821"] == 0,
      "limits not given, layout 7")
check(attrs(attrs(lroot)["1692"][0])["1535"] == 0, "legend switched off")

cchart = attrs(cases["tree"])["1436"][0]
a = attrs(cchart)
check("4861" not in a and "4864" not in a, "a value of 0 sets nothing")
check(a["4862"] == "." and a["4865"] == 4, "a missing value is set, blank unit gives 4")
check(a["4997"] == 0 and "5010" not in a and "2764" not in a, "alignment C, count 0")
PY
grep -q '"Blue' "$work/records.txt" || { echo "ramp colours not in the records"; exit 1; }
grep -q '"Red' "$work/records.txt" || { echo "ramp colours not in the records"; exit 1; }

# The stored tree as the graph template dump shows it.
"$qor" graph-template load GRAPH --store "$work/s" --dump >"$work/dump.txt"
grep -q "TEMPLATE.TILE Chart0" "$work/dump.txt" || { echo "no tile chart in the dump"; exit 1; }
grep -q "  103 3 14" "$work/dump.txt" || { echo "no chart kind 14 in the dump"; exit 1; }

# --data replaces the request's data file.
"$qor" graph-convert "$examples/tiles.req" --data "$data/two.csv" --store "$work/d" >"$work/two.txt"
grep -q "mosaic GRAPH: 1 chart, 4 columns, 2 rows" "$work/two.txt" || { cat "$work/two.txt"; exit 1; }

# AXIS and LEGEND statements: each section's object, nothing stored.
"$qor" graph-convert "$data/statements.req" "$data/legends.req" --store "$work/t" --json \
  >"$work/statements.json"
[ ! -e "$work/t" ] || [ -z "$(ls -A "$work/t")" ] || { echo "statements stored something"; exit 1; }
python3 - "$work/statements.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["conversions"]
def fail(m): print(m); sys.exit(1)
def check(c, m):
    if not c: fail(m)
names = [c["template"] for c in runs]
check(names == ["descending", "offsets", "first", "alone", "codes", "off", "outlined"], names)
a = {c["template"]: c for c in runs}
desc = a["descending"]["tree"]["attributes"]
check(desc["209"] == 1 and desc["2627"] == 1 and desc["1530"] == 1, "descending axis")
check(desc["5594"] == [0, 5, 10], "ticks %s" % desc.get("5594"))
lines = desc["2135"]
check([l["name"] for l in lines] == ["REFLINE0", "REFLINE1", "REFLINE2"], "reference lines")
check([l["attributes"].get("380") for l in lines] == [3, 3, 5], "line styles")
check([l["attributes"].get("627") for l in lines] == ["red" + " " * 13, "navy", "red" + " " * 13],
      "line colours %s" % [l["attributes"].get("627") for l in lines])
check(a["offsets"]["messages"] == [[203, 63]] and "2957" not in a["offsets"]["tree"]["attributes"],
      "offsets 60 + 40")
f = a["first"]["tree"]["attributes"]
check(f["2957"] == 10 and f["2958"] == 10 and a["first"]["tree"]["attributes"]["209"] == 3, "first offset 10")
check(a["alone"]["messages"] == [[203, 63]], "first offset 60 counts twice")
check(desc["1599"] == "." and a["offsets"]["tree"]["attributes"]["2121"] == 1, "missing bounds, 2121")
codes = a["codes"]["tree"]["attributes"]
check(codes["1748"] == 2 and codes["1749"] == 0, "position codes X R Y T")
off = a["off"]["tree"]["attributes"]
check(off["1535"] == 0 and off["1748"] == 127 and off["1729"] == 127, "legend off")
out = a["outlined"]["tree"]["attributes"]
check(out["1445"] == 8 and "2714" not in out, "outlined without names")
PY

# Bad requests: a message with file and line, a non-zero exit, nothing stored.
for bad in bad_converter:1 bad_section:2 bad_key:4 bad_kind:3 bad_long:3 bad_column:4; do
  file="${bad%%:*}"; line="${bad##*:}"
  if "$qor" graph-convert "$data/$file.req" --store "$work/bad" 2>"$work/err"; then
    echo "$file was accepted"; exit 1
  fi
  grep -q "$file.req:$line:" "$work/err" || { echo "$file: no file and line"; cat "$work/err"; exit 1; }
  [ ! -e "$work/bad" ] || [ -z "$(ls -A "$work/bad")" ] || { echo "$file stored something"; exit 1; }
done

# A name the store refuses: its message; the other requests go on.
if "$qor" graph-convert "$data/refused.req" "$examples/kpi.req" --store "$work/r" >"$work/out" \
  2>"$work/err"; then
  echo "a refused name exited 0"; exit 1
fi
grep -q "ERROR 990-" "$work/err" || { echo "no store message"; cat "$work/err"; exit 1; }
grep -q "meter GRAPH:" "$work/out" || { echo "the next request did not run"; cat "$work/out"; exit 1; }
echo ok
