#!/bin/sh
# Bar and pie charts from a CSV through qor graph-convert: the sales
# examples (grouped bars, stacked bars, a pie) as JSON, their stored trees
# loaded again in a new run, a table of cases, and bad requests refused.
set -eu
qor="$1"
examples="$2"
cases="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$qor" graph-convert "$examples/bars.req" "$examples/stacked.req" "$examples/pie.req" \
  --store "$work/s" --json --generic >"$work/sales.json"
for name in GRAPH GRAPH1 GRAPH2; do
  "$qor" graph-template load "$name" --store "$work/s" --json --generic >"$work/$name.json"
done
cd "$cases"
"$qor" graph-convert hbar3d.req block.req pie3d.req star.req pattern3.req pattern6.req \
  override.req default_freq.req default_sum.req missing_mid.req within.req zero_pie.req \
  links.req plain_links.req percent_pie.req align.req axis_list.req axis_numbers.req pie_sums.req font_alias.req \
  --store "$work/c" --json --generic >"$work/cases.json"

python3 - "$work" "$examples/sales.csv" "$cases/cases.csv" <<'PY'
import csv, json, sys
work = sys.argv[1]
case_rows = list(csv.DictReader(open(sys.argv[3])))
sales = json.load(open(work + "/sales.json"))["conversions"]
cases = json.load(open(work + "/cases.json"))["conversions"]

def attrs(o): return o["attributes"]
def check(cond, message):
    if not cond:
        print(message); sys.exit(1)
def chart(c): return attrs(attrs(c["tree"])["1436"][0])
def roles(c): return [attrs(r) for r in attrs(attrs(c["tree"])["1437"][0])["1578"]]
def axes(c): return {a["name"]: attrs(a) for a in attrs(c["tree"]).get("1690", [])}
def columns(c): return [col["name"] for col in c["data"]["columns"]]

bars, stacked, pie = sales
root = attrs(bars["tree"])
check(attrs(bars["tree"])["1436"][0]["class"] == "TEMPLATE.BARCHART", "bar chart class")
check(chart(bars)["103"] == 2 and root["1822"] == 1, "bar kind and flat flag")
check(root["616"] == "Chart definition for Proc Tally", "root 616")
a = axes(bars)
check(a["Maxis"]["103"] == 1 and a["R1axis"]["103"] == 9 and a["Gaxis"]["103"] == 3, "axes")
check(len(a["R1axis"]["2135"]) == 2, "reference lines on the response axis")
r = roles(bars)
check([x["1124"] for x in r] == [1, 3, 9, 14], "bar roles %s" % r)
check(r[2]["1554"] == 2 and r[3]["507"] == "__FREQ__" and r[3]["138"] == "Frequency", "response")
check(chart(bars)["1724"] == 4 and chart(bars)["2325"] == 2, "pattern kind and sum label")
# A row per non-empty cell with its sum and count, from the CSV itself.
cells = {}
for row in list(csv.DictReader(open(sys.argv[2]))):
    if not row["Region"]: continue
    k = (row["Product"], row["Region"])
    s, n = cells.get(k, (0.0, 0))
    cells[k] = (s + float(row["Sales"]), n + 1)
got = {(x[0], x[1]): (x[2], x[3]) for x in bars["data"]["rows"]}
check(len(got) == len(bars["data"]["rows"]) == len(cells), "one row per cell")
for k, (s, n) in cells.items():
    check(abs(got[k][0] - s) < 1e-9 and got[k][1] == n, "cell %s: %s" % (k, got[k]))
check(bars["data"]["columns"][2]["format"] == ["NUM", 10, 2], "analysis format")

check(chart(stacked)["1724"] == 5 and axes(stacked)["Maxis"]["1530"] == 1, "stacked bars")
check([x["1124"] for x in roles(stacked)] == [1, 4, 14, 27], "subgroup role")
total = sum(x[2] for x in stacked["data"]["rows"])
for x in stacked["data"]["rows"]:
    check(abs(float(x[3]) - x[2] / total * 100) < 1e-9, "percent text %s" % x)
check(stacked["data"]["description"] == "Share of orders by region and quarter", "description")

check(attrs(pie["tree"])["1436"][0]["class"] == "TEMPLATE.PIECHART" and chart(pie)["103"] == 6,
      "pie chart")
check((chart(pie)["2110"], chart(pie)["2111"], chart(pie)["2112"]) == (10, 11, 9), "placements")
check(attrs(pie["tree"])["1741"] == 4 and attrs(pie["tree"])["296"] == "Pie chart of Product",
      "pie patterns and description")
check(columns(pie)[-1] == "_PERCENT_" and columns(pie)[-2] == "HTML_URL", "pie columns")
shares = [float(x[4]) for x in pie["data"]["rows"]]
check(abs(sum(shares) - 100) < 1e-9, "pie percents add up")
check(pie["data"]["rows"][0][3].startswith('href="') and "&amp;" in pie["data"]["rows"][0][3],
      "escaped link attribute")
# Each stored tree loads in a new run with the same objects and values.
for name, c in zip(["GRAPH", "GRAPH1", "GRAPH2"], sales):
    check(json.load(open("%s/%s.json" % (work, name))) == c["tree"], name + " loads differently")

(hbar3d, block, pie3d, star, pattern3, pattern6, override, default_freq, default_sum,
 missing_mid, within, zero_pie, links, plain_links, percent_pie, align, axis_list, axis_numbers,
 pie_sums, font_alias) = cases
root = lambda c: attrs(c["tree"])
table = [
    ("HBAR3D is three-dimensional", root(hbar3d)["1822"] == 0 and root(hbar3d)["1320"] == 2),
    ("VBAR is flat", root(pattern3)["1822"] == 1),
    ("a block chart is three-dimensional", root(block)["1822"] == 0),
    ("block group axis", axes(block)["Gaxis"]["103"] == 2 and axes(block)["Gaxis"]["1983"] == 1),
    ("block Series role", roles(block)[1]["1124"] == 2 and roles(block)[1]["1999"] == 1),
    ("PIE3D compared as a prefix", root(pie3d)["1822"] == 0 and chart(pie3d)["103"] == 6),
    ("star message", star["messages"] == [[209, 135]] and chart(star)["103"] == 6),
    ("star description", root(star)["296"] == "Star chart of Product"),
    ("pattern B index 3 of 5: one record", root(pattern3)["1741"] == 1),
    ("pattern B index 6 of 5: all", root(pattern6)["1741"] == 5),
    ("inside 7 gives SubPercent", chart(pattern3)["2325"] == 13),
    ("outside 7 sets nothing", "2325" not in chart(pattern6) and "2326" not in chart(pattern6)),
    ("override 3 gives Percentage", chart(override)["2325"] == 11),
    ("SYS font not aliased", "4719" not in chart(pattern6)),
    ("SYS font through the alias list", chart(font_alias)["4719"] == "Courier"),
    ("other font with its 8 characters", chart(override)["4719"] == "Arial   "),
    ("description switch 1", root(override)["296"] == "" and override["data"]["description"] == "Tally"),
    ("description switch 0", root(hbar3d)["296"] == "Bar chart of Product"),
    ("default bit 5 of flags 5, frequency", "2326" not in chart(default_freq)),
    ("default bit 5 of flags 5, sum", chart(default_sum)["2326"] == 2),
    ("value label letter rule", (chart(pie3d)["2112"], chart(pie3d)["1622"], chart(pie3d)["2111"]) == (10, 1, 10)),
    ("missing midpoint", roles(missing_mid)[0]["2453"] == 1 and roles(missing_mid)[0]["2001"] == ["Chairs", "", "Desks"]),
    ("listed midpoints give the rows", [x[0] for x in missing_mid["data"]["rows"]] == ["Chairs", "Desks"]),
    ("statistic 3 within groups", [x[3] for x in within["data"]["rows"]][:3] == ["66.66666666666666", "33.33333333333333", "100"]),
    ("within groups bar attribute", chart(within)["1991"] == 1),
    ("pie total 0", [x[3] for x in zero_pie["data"]["rows"]] == [".", ".", "."]),
    ("links +8 with escapes", links["data"]["columns"][2]["width"] == 31 and links["data"]["rows"][0][2] == 'href="a&quot;b&lt;c&gt;&amp;d"'),
    ("a 5-character link gives 12", [x[2] for x in links["data"]["rows"] if x[0] == "abcde"] == ['href="abcde"']),
    ("plain links keep their width", plain_links["data"]["columns"][2]["width"] == 5 and root(plain_links)["1465"] == 1),
    ("axes take the vertical axis's style and thickness",
     [(x["1716"], x["2079"]) for x in axes(align).values()] == [(2, 3)] * 3),
    ("background image and style", (root(align)["2652"], root(align)["3218"], root(align)["2200"], root(align)["1469"]) == ("wall.png", 2, "beige", "Journal")),
    ("second _PERCENT_ made unique", columns(percent_pie)[-2:] == ["_PERCENT_", "_PERCENT__2"] and roles(percent_pie)[-1]["507"] == "_PERCENT__2"),
]
for name, ok in table:
    check(ok, "case failed: " + name)

# The midpoint axis's own value list when the procedure's order mode is 2:
# the same list as the axis's, its count, 3378 = 2 only for a numeric list.
for case, values, kind in [(axis_list, ["Tables", "Chairs", "Desks"], 1),
                           (axis_numbers, [150, 120.5, 80], 2)]:
    category = roles(case)[0]
    check((category["2001"], category["2000"], category["3378"]) == (values, 3, kind),
          "axis order list %s" % category)
    check("1553" not in category, "an ordered midpoint takes no sort")

# Links wrapped as attributes: each is its link's escaped text and 7 more
# characters; the column is the longest of them and 1 more.
escape = lambda t: t.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;").replace(">", "&gt;")
first_link = {}
for row in case_rows:
    first_link.setdefault(row["Link"], row["Link"])
for mid, count, wrapped in links["data"]["rows"]:
    check(len(wrapped) == len(escape(mid)) + 7 and wrapped == 'href="%s"' % escape(mid),
          "wrapped link %r" % wrapped)
check(links["data"]["columns"][2]["width"] == max(len(escape(k)) for k in first_link) + 8,
      "link column width")

# A pie of sums: each slice is its sum's percent of its pie's (region's) sum.
sums = {}
for row in case_rows:
    k = (row["Region"], row["Product"])
    sums[k] = sums.get(k, 0.0) + float(row["Sales"])
check([c["name"] for c in pie_sums["data"]["columns"]] ==
      ["Product", "Region", "Sales", "__FREQ__", "_PERCENT_"], "pie of sums columns")
check(len(pie_sums["data"]["rows"]) == len(sums), "a row per product and region")
for product, region, total, count, percent in pie_sums["data"]["rows"]:
    pie = sum(v for (r, p), v in sums.items() if r == region)
    check(abs(total - sums[(region, product)]) < 1e-9, "sum of %s %s" % (region, product))
    check(abs(float(percent) - total / pie * 100) < 1e-9, "pie percent %s %s" % (region, percent))
check([r["1124"] for r in roles(pie_sums)] == [1, 3, 9, 14, 27] and roles(pie_sums)[2]["1554"] == 2,
      "pie of sums roles: the sum on the Response role")
PY

# Bad requests: a message naming the field, nothing stored, exit non-zero.
for bad in bad_statement bad_column bad_sum; do
  if "$qor" graph-convert "$bad.req" --store "$work/bad" >"$work/out.txt" 2>&1; then
    echo "$bad.req was accepted"; exit 1
  fi
  test ! -e "$work/bad" || { echo "$bad.req stored something"; exit 1; }
done
"$qor" graph-convert bad_statement.req --store "$work/bad" 2>&1 | grep -q "'statement_name'"
"$qor" graph-convert bad_column.req --store "$work/bad" 2>&1 | grep -q "no column 'Colour'"
"$qor" graph-convert bad_sum.req --store "$work/bad" 2>&1 | grep -q "'analysis'"
echo "graph_tally: ok"
