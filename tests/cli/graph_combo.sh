#!/bin/sh
# Bar-line and area bar charts from a CSV through qor graph-convert: the
# monthly and regional examples as JSON and loaded again in a new run, a
# table of cases, and bad requests refused with nothing stored.
set -eu
qor="$1"
examples="$2"
cases="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$qor" graph-convert "$examples/combo.req" "$examples/widecol.req" \
  --store "$work/s" --json --generic >"$work/examples.json"
for name in GRAPH GRAPH1; do
  "$qor" graph-template load "$name" --store "$work/s" --json --generic >"$work/$name.json"
done
cd "$cases"
"$qor" graph-convert noplots.req blank_kind2.req blank_kind0.req not_inline.req plots.req \
  sums.req one_plot.req no_sub.req default_legend.req no_legend.req odd_statistic.req \
  share.req \
  --store "$work/c" --json --generic >"$work/cases.json"

python3 - "$work" "$examples/monthly.csv" <<'PY'
import csv, json, sys
work = sys.argv[1]
def check(cond, message):
    if not cond:
        print(message); sys.exit(1)
def attrs(o): return o["attributes"]
def charts(c): return attrs(c["tree"])["1436"]
def roles(c, k=0): return [attrs(r) for r in attrs(attrs(c["tree"])["1437"][k])["1578"]]
def axes(c): return {a["name"]: attrs(a) for a in attrs(c["tree"]).get("1690", [])}
def columns(c): return [col["name"] for col in c["data"]["columns"]]
def rows(c): return [dict(zip(columns(c), r)) for r in c["data"]["rows"]]

combo, widecol = json.load(open(work + "/examples.json"))["conversions"]
root = attrs(combo["tree"])
check([x["class"] for x in charts(combo)] ==
      ["TEMPLATE.BARCHART", "TEMPLATE.PLOT", "TEMPLATE.PLOT"], "bar and two plots")
check(root["616"] == "Chart definition for Proc Combo" and root["1822"] == 1, "root")
check(combo["data"]["description"] == "Orders, revenue and visitors by month", "description")
check(list(axes(combo)) == ["Maxis", "R1axis", "R2axis"], "axes %s" % list(axes(combo)))
r1, r2 = axes(combo)["R1axis"], axes(combo)["R2axis"]
check((r1["1599"], r1["1523"], r1["1686"]) == (0, 10, 1), "first response order values")
check((r2["1599"], r2["1523"], r2["2304"]) == (0, 400, 2), "second response axis")
check(all(attrs(p)["3677"] == 10 for p in charts(combo)[1:]), "plots on the right axis")
check([attrs(l)["102"] for l in root["1692"]] == [0, 1], "bar legend and plot legend")
# Counts per (month, channel) and the per-month plot values, from the CSV.
data = list(csv.DictReader(open(sys.argv[2])))
got = rows(combo)
cells = {}
for d in data:
    k = (int(d["Month"]), d["Channel"])
    cells[k] = cells.get(k, 0) + 1
check({(r["Month"], r["Channel"]): r["__FREQ__"] for r in got} == cells, "bar counts")
seen = set()
for r in got:
    m = r["Month"]
    month = [d for d in data if int(d["Month"]) == m]
    revenue = sum(float(d["Revenue"]) for d in month)
    visitors = sum(float(d["Visitors"]) for d in month)
    if m not in seen:
        check(abs(r["Revenue"] - revenue) < 1e-9, "revenue sum of month %d" % m)
        check(r["Visitors"] == visitors, "visitors of month %d" % m)
    else:
        check(r["Revenue"] == "." and r["Visitors"] == 0, "later subgroup rows %s" % r)
    check(abs(float(r["_MEANPLOT3_"]) - visitors / len(month)) < 1e-9, "mean plot text")
    seen.add(m)

for name, n in (("GRAPH", 3), ("GRAPH1", 1)):
    t = json.load(open(work + "/%s.json" % name))
    t = t.get("tree", t)
    a = attrs(t)
    if name == "GRAPH":
        check([c["class"] for c in a["1436"]] ==
              ["TEMPLATE.BARCHART", "TEMPLATE.PLOT", "TEMPLATE.PLOT"], "loaded charts")
        check([x["name"] for x in a["1690"]] == ["Maxis", "R1axis", "R2axis"], "loaded axes")
        check(a["2078"] == 2 and len(a["1814"]) == 2, "loaded symbols")
    else:
        check([c["class"] for c in a["1436"]] == ["TEMPLATE.AREABAR"], "loaded area bars")
        check([attrs(r)["1124"] for r in attrs(a["1437"][0])["1578"]] == [1, 5, 9, 4],
              "loaded area bar roles")

check(attrs(charts(widecol)[0])["103"] == 12, "area bar kind")
check([x["1124"] for x in roles(widecol)] == [1, 5, 9, 4], "area bar roles")
check(roles(widecol)[1]["1554"] == 2 and roles(widecol)[2]["507"] == "Income", "width and height")
check(len(attrs(widecol["tree"])["1692"]) == 1, "legend of the LEGEND statement")
check([r[0] for r in widecol["data"]["rows"]] == ["North", "North", "South", "South", "East", "West"],
      "a row per record")

cases = dict(zip(["noplots", "blank_kind2", "blank_kind0", "not_inline", "plots", "sums",
                  "one_plot", "no_sub", "default_legend", "no_legend", "odd_statistic", "share"],
                 json.load(open(work + "/cases.json"))["conversions"]))
# (case, chart index, attribute, expected; None: absent)
table = [
    ("noplots", 0, "3677", 10), ("noplots", 0, "2325", 11), ("noplots", 0, "1724", 1),
    ("blank_kind2", 0, "2272", 1), ("blank_kind2", 0, "2080", None),
    ("blank_kind2", 0, "2326", None), ("blank_kind0", 0, "2272", None),
    ("plots", 1, "2291", 10), ("plots", 1, "2032", 1), ("plots", 1, "2039", 1),
    ("plots", 2, "2292", 1), ("plots", 2, "2033", 1), ("plots", 2, "2290", 2),
    ("plots", 2, "2039", 2), ("plots", 2, "2032", None), ("plots", 2, "1694", "NONE    "),
    ("plots", 2, "1716", None), ("plots", 1, "1694", "DEFAULT "),
    ("plots", 3, "103", 1), ("plots", 3, "2095", ord("C")), ("plots", 3, "2094", "CJOIN   "),
    ("sums", 0, "1567", 2), ("sums", 1, "2086", 1),
]
for case, k, key, want in table:
    got = attrs(charts(cases[case])[k]).get(key)
    check(got == want, "%s chart %d attribute %s: %r, not %r" % (case, k, key, got, want))
check("R2axis" in axes(cases["noplots"]), "R2axis without line plots")
check(attrs(cases["noplots"]["tree"])["1741"] == 2, "all patterns with an index past the count")
check(attrs(cases["noplots"]["tree"])["296"] == "Bar chart of Mid", "169 without plots")
check(attrs(cases["blank_kind2"]["tree"])["296"] == "" and
      cases["blank_kind2"]["data"]["description"] == "Combo", "description switch 1")
check(roles(cases["blank_kind2"])[0].get("2453") == 1, "blank midpoint with kind 2")
check("2453" not in roles(cases["blank_kind0"])[0], "blank midpoint with kind 0")
ni = cases["not_inline"]
check(ni["data"]["rows"] == [] and "299" not in ni["calls"], "no rows without inline data")
check(roles(ni)[0]["2001"] == [" ", "A", "B", "C"] and roles(ni)[0]["3378"] == 1,
      "values by the variable's type with the inline flag clear")
pl = cases["plots"]
check(columns(pl)[5:] == ["Percent", "HTML_URL_2", "_PERCENTPLOT2_", "Percent_2", "HTML_URL_3",
                          "_PERCENTPLOT3_", "Percent_3", "HTML_URL_4", "_PERCENTPLOT4_"],
      "plot columns %s" % columns(pl))
check(roles(pl, 1)[1]["507"] == "HTML_URL_2", "a role follows its renamed column")
check(len(pl["data"]["rows"]) == 4, "no row for a count of 0")
first = rows(pl)[0]
check(first["HTML_URL"] == 'href="http://e.com/?a=1&amp;b=&quot;q&quot;"', "escaped href")
check(first["_PERCENTBAR_"] == "20" and first["_PERCENTPLOT2_"] == "40", "percent texts")
check(rows(pl)[1]["Percent"] == "." and rows(pl)[1]["_PERCENTPLOT2_"] == "40",
      "percent plot value on a midpoint's first row only")
sm = rows(cases["sums"])
check([r["Amount_3"] for r in sm] == [30, ".", 35, 40], "sum plot on first rows only")
check([r["Frequency"] for r in sm] == [2, 2, 2, 1], "frequency plot repeats")
check(roles(cases["sums"], 2)[1]["507"] == "__FREQ__", "frequency plot reads __FREQ__")
check(axes(cases["sums"])["R2axis"]["2304"] == 1, "node bit 3: scale 1")
check(axes(cases["one_plot"])["R2axis"]["2304"] == 1, "one plot with bit 3")
ns = cases["no_sub"]
check("1692" not in attrs(ns["tree"]) or attrs(ns["tree"])["1692"] == [], "no subgroup: no legend")
check(roles(ns)[1]["1554"] == 11 and roles(ns)[2]["507"] == "__SUM__", "width 7 and __SUM__")
check("1320" not in attrs(ns["tree"]), "orientation 1")
check([r[0] for r in ns["data"]["rows"]] ==
      ["North", "North", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "   "],
      "row texts: blank, cut at 32, a NUL start blank %s" % ns["data"]["rows"])
dl = cases["default_legend"]
leg = attrs(attrs(dl["tree"])["1692"][0])
check((leg["102"], leg["2120"], leg["2121"], leg["1535"]) == (0, 0, 0, 1), "default legend")
check(attrs(dl["tree"])["1320"] == 2 and roles(dl)[1]["1554"] == 8, "orientation 2, first")
check(attrs(cases["no_legend"]["tree"]).get("1692", []) == [], "no legend without the byte")
odd = cases["odd_statistic"]
check("1554" not in roles(odd)[0], "bar statistic 7 maps to nothing")
check([x["1124"] for x in roles(odd, 1)] == [1] and columns(odd)[-1] == "Amount",
      "plot statistic 9: named by its variable, no response role")
check([attrs(l)["1535"] for l in attrs(odd["tree"])["1692"]] == [1, 0], "plot legend hidden")
sh = axes(cases["share"])
check((sh["Maxis"]["1716"], sh["Maxis"]["2079"]) == (3, 2), "axis lines shared with Maxis")
print("ok")
PY

# Bad requests: the file and line, a non-zero exit and nothing stored.
for bad in bad_mid.req:4 bad_plot.req:5 bad_symbols.req:5 bad_category.req:4; do
  file="${bad%%:*}"
  if "$qor" graph-convert "$file" --store "$work/bad" 2>"$work/err"; then
    echo "$file was accepted"; exit 1
  fi
  grep -q "$bad" "$work/err" || { echo "$file: $(cat "$work/err")"; exit 1; }
  if [ -d "$work/bad" ] && [ -n "$(ls -A "$work/bad")" ]; then echo "$file stored"; exit 1; fi
done
