#!/bin/sh
# Plots, three-dimensional plots and contours from a CSV through qor
# graph-convert: the examples as JSON and their stored trees loaded again
# in a new run, values recomputed from the CSV, a table of cases and bad
# requests refused.
set -eu
qor="$1"
examples="$2"
cases="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$qor" graph-convert "$examples/scatter.req" "$examples/surface.req" "$examples/contour.req" \
  --store "$work/s" --json --generic >"$work/examples.json"
for name in CURVE GRAPH GRAPH1; do
  "$qor" graph-template load "$name" --store "$work/s" --json --generic >"$work/$name.json"
done
"$qor" records GRAPH1 --store "$work/s" >"$work/contour.records"
cd "$cases"
"$qor" graph-convert named.req overlay_one.req right.req groups.req lines.req bubble.req \
  boxes.req letters.req grouped_hilo.req segments.req handle.req order.req axis_order.req \
  kinds.req kind0.req kind3.req styles.req style3.req \
  --store "$work/c" --json --generic >"$work/cases.json"

python3 - "$work" "$examples" <<'PY'
import csv, json, sys
work, examples = sys.argv[1], sys.argv[2]
ex = json.load(open(work + "/examples.json"))["conversions"]
cases = json.load(open(work + "/cases.json"))["conversions"]
measures = list(csv.DictReader(open(examples + "/measures.csv")))
grid = list(csv.DictReader(open(examples + "/grid.csv")))

def check(cond, message):
    if not cond:
        print(message); sys.exit(1)
def attrs(o): return o["attributes"]
def root(c): return attrs(c["tree"])
def charts(c): return root(c)["1436"]
def chart(c, i=0): return attrs(charts(c)[i])
def roles(c, i=0): return [attrs(r) for r in attrs(root(c)["1437"][i])["1578"]]
def axes(c): return {a["name"]: attrs(a) for a in root(c).get("1690", [])}
def columns(c): return [col["name"] for col in c["data"]["columns"]]
def number(v): return float(v)

scatter, surface, contour = ex
# The overlay: a JOIN plot and an STD2MJ box plot over one day column.
check([x["class"] for x in charts(scatter)] == ["TEMPLATE.PLOT", "TEMPLATE.BOX"], "scatter classes")
check([x["name"] for x in charts(scatter)] == ["Chart0", "Chart1"], "chart names")
check((chart(scatter)["2095"], chart(scatter)["2094"]) == (74, "JOIN    "), "JOIN interpolation")
check([s["name"] for s in root(scatter)["1814"]] == ["symbol1.", "symbol2."], "symbols")
box = chart(scatter, 1)
check((box["2290"], box["2292"], box["2033"]) == (2, 1, 1), "STD2MJ %s" % box)
check(columns(scatter) == ["Day", "Temperature", "HTML_URL", "Humidity"], "shared day column")
check(roles(scatter, 1)[0]["507"] == "Day" and roles(scatter, 1)[0]["1848"] == 1, "reused column")
check(scatter["calls"][-3:] == ["329x%d" % len(measures), "299", "428"], "rows and 299")
check(set(axes(scatter)) == {"H1axis", "V1axis"} and axes(scatter)["V1axis"]["103"] == 9, "axes")
for row, rec in zip(scatter["data"]["rows"], measures):
    check(row[0] == number(rec["Day"]) and row[1] == number(rec["Temperature"]) and
          row[3] == number(rec["Humidity"]), "row %s" % row)
    link = rec["Link"].replace("&", "&amp;")
    check(row[2] == 'href="%s"' % link, "wrapped link %s" % row[2])
check(scatter["data"]["columns"][1]["format"] == ["NUM", 6, 1], "temperature format")

check(charts(surface)[0]["class"] == "TEMPLATE.SURFACE" and chart(surface)["103"] == 4, "surface")
check(set(axes(surface)) == {"Xaxis", "Yaxis", "Zaxis"}, "surface axes")
z = axes(surface)["Zaxis"]
check((z["1686"], z["1599"], z["1523"]) == (1, 0, 100), "z range %s" % z)
check((root(surface)["2448"], root(surface)["2449"]) == (30, 45), "tilt and rotation")
check(root(surface)["296"] == "Surface plot of Depth by East and North", "surface description")

check(charts(contour)[0]["class"] == "TEMPLATE.CONTOUR" and chart(contour)["103"] == 3, "contour")
check(chart(contour)["380"] == 5 and chart(contour)["2253"] == 4, "style and levels")
check(set(axes(contour)) == {"Haxis", "Vaxis"}, "contour axes")
check([(r["138"], r["1124"]) for r in roles(contour)] == [("East", 1), ("North", 2), ("Depth", 9)],
      "contour roles")
check([c["type"] for c in contour["data"]["columns"]] == [5, 5, 5], "three numeric columns")
check(axes(contour)["Vaxis"]["1987"].strip() == "gray", "the given axis's colour goes across")
for row, rec in zip(contour["data"]["rows"], grid):
    check(row == [number(rec["East"]), number(rec["North"]), number(rec["Depth"])], "grid %s" % row)
check("*d 4 [40 60 80 95]" in open(work + "/contour.records").read(), "stored levels")
for name, c in zip(["CURVE", "GRAPH", "GRAPH1"], ex):
    check(json.load(open("%s/%s.json" % (work, name))) == c["tree"], name + " loads differently")

(named, overlay_one, right1, right2, groups, lines, bubble, boxes, letters, grouped_hilo, seg1,
 seg2, seg3, handle, order, axis_order, kinds, kind0, kind3, styles, style3) = cases
symbols = lambda c: [attrs(s) for s in root(c)["1814"]]
by_day = lambda rows: [r for r in rows]
table = [
    ("a name upper-cased", named["template"] == "PRESSURE #BY SITE"),
    ("a blank name makes CURVE", overlay_one["template"].startswith("CURVE")),
    ("overlay with one request", len(charts(overlay_one)) == 1),
    ("a given blank description", overlay_one["data"]["description"] == "Curve" and root(overlay_one)["296"] == ""),
    ("Legend0 and Legend1000", [(l["name"], attrs(l)["102"]) for l in root(right1)["1692"]] == [("Legend0", 0), ("Legend1000", 0)]),
    ("right axis phase", (chart(right1, 1)["3677"], chart(right1, 1)["2795"]) == (10, 1) and axes(right1)["V2axis"]["103"] == 9),
    ("the right-axis clamp", [r["507"] for r in roles(right2, 0)] == ["Day", "Temperature"] and roles(right2, 1)[1]["507"] == "Pressure"),
    ("5 and more groups with 3 symbols", root(groups)["2078"] == 3 and chart(groups)["2544"] == 10),
    ("group values into the symbols", [s["287"] for s in symbols(groups)] == ["1", "2", "3"] and [s["5058"] for s in symbols(groups)] == [1, 2, 3]),
    ("grouped HighLow", charts(groups)[0]["class"] == "TEMPLATE.HIGHLOW" and chart(groups)["1724"] == 5),
    ("a discrete x with the role kind flag", roles(groups)[0]["1553"] == 4 and roles(groups)[2]["1124"] == 4),
    ("line types 0 and 47 set no 1716", "1716" not in chart(lines, 0) and "1716" not in chart(lines, 1)),
    ("no marker gives NONE", chart(lines, 1)["1694"] == "NONE    " and chart(lines, 0)["1694"] == "DEFAULT "),
    ("placement 3 sets no 2366", chart(lines, 1)["1622"] == 1 and "2366" not in chart(lines, 1)),
    ("a symbol beyond the table: a plain plot", chart(lines, 2)["103"] == 1 and "2095" not in chart(lines, 2) and root(lines)["2078"] == 2),
    ("a NaN bubble size is set", chart(bubble)["2393"] == "." and chart(bubble)["2095"] == 66 and chart(bubble)["1694"] == "DOT     "),
    ("bubble role Size", roles(bubble)[2]["1124"] == 7 and root(bubble)["296"].startswith("Bubble plot")),
    ("BOX25, BOX5, BOXT", [chart(boxes, i)["2291"] for i in range(3)] == [25, 5, -1]),
    ("BOXT bar width and T", (chart(boxes, 2)["2032"], chart(boxes, 2)["2077"], chart(boxes, 2)["2039"]) == (1, 3, 1)),
    ("STD1PBT", (chart(boxes, 3)["2290"], chart(boxes, 3)["2293"], chart(boxes, 3)["2032"]) == (1, 1, 2)),
    ("H with C", (chart(letters, 0)["380"], chart(letters, 0)["2040"], chart(letters, 0)["2041"]) == (2, 2, 2)),
    ("K keeps the HighLow kind", chart(letters, 1)["103"] == 8 and chart(letters, 1)["2095"] == 75 and chart(letters, 1)["2094"] == "KLINE   "),
    ("C keeps the HighLow kind", chart(letters, 3)["103"] == 8 and chart(letters, 3)["2095"] == 67),
    ("point label attributes", (chart(letters, 2)["2366"], chart(letters, 2)["2364"], chart(letters, 2)["2365"], chart(letters, 2)["2367"]) == (3, "green", "Courier", 3)),
    ("grouped H sets 2041 = 2", chart(grouped_hilo)["2041"] == 2),
    ("grouped texts and the smallest double", [s["287"] for s in symbols(grouped_hilo)] == ["Harbour", "Hill", "Valley"] and symbols(grouped_hilo)[0]["5058"] == 2.2250738585072014e-308),
    ("three segments", [len(s["data"]["rows"]) for s in (seg1, seg2, seg3)] == [9, 12, 9] and [s["data"]["rows"][0][0] for s in (seg1, seg2, seg3)] == [1, 4, 8]),
    ("rows through the rows handle", len(handle["data"]["rows"]) == len(measures) and root(handle)["1465"] == 1 and handle["data"]["rows"][0][3].startswith('href="')),
    ("order values make the x list", roles(order)[0]["2001"] == ["Valley", "Hill", "Harbour"] and roles(order)[0]["3378"] == 1),
    ("a discrete axis's own list", roles(axis_order)[0]["2001"] == ["Valley", "Hill", "Harbour"] and roles(axis_order)[0]["2000"] == 3),
    ("plot kind 2: scatter with extras", charts(kinds)[0]["class"] == "TEMPLATE.SCATTER3D" and [r["1124"] for r in roles(kinds)] == [1, 2, 9, 8, 7]),
    ("a shape variable equal to x", roles(kinds)[3]["1848"] == 1 and roles(kinds)[3]["507"] == "East"),
    ("a size column of its own name", columns(kinds)[-1] != "Depth" and roles(kinds)[4]["507"] == columns(kinds)[-1]),
    ("a given blank terrain description", kinds["data"]["description"] == "Terrain" and root(kinds)["296"] == ""),
    ("a missing Z range", axes(kinds)["Zaxis"].get("1686") != 1 and axes(kinds)["Zaxis"]["1599"] == "."),
    ("plot kinds 0 and 3", [len(k["data"]["columns"]) for k in (kind0, kind3)] == [3, 3] and root(kind0)["296"].startswith("Scatter plot")),
    ("contour style bits 4 and 5 give 2", chart(styles)["380"] == 2),
    ("contour style C7 over B0", chart(style3)["380"] == 3 and root(style3)["676"] == 0),
    ("two legends: the first attached", [l["name"] for l in root(styles)["1692"]] == ["Legend"]),
    ("a given blank contour description", root(styles)["296"] == "" and styles["data"]["description"] == "Isoline"),
    ("style colours and numbers", (chart(styles)["2254"], chart(styles)["2256"]) == (2, 3)),
]
for name, ok in table:
    check(ok, "case failed: " + name)
PY

# Bad requests: the file and line, nothing stored, exit non-zero.
for bad in bad_request bad_column bad_character bad_contour; do
  if "$qor" graph-convert "$bad.req" --store "$work/bad" >"$work/out.txt" 2>&1; then
    echo "$bad.req was accepted"; exit 1
  fi
  test ! -e "$work/bad" || { echo "$bad.req stored something"; exit 1; }
  grep -q "$bad.req:[1-9]" "$work/out.txt" ||
    { echo "$bad.req: no file and line"; cat "$work/out.txt"; exit 1; }
done
echo "graph_curve: ok"
