#!/bin/sh
# Radar charts, wind roses and calendar charts from a CSV through qor
# graph-convert: the wind rose example as JSON and loaded again in a new
# run, values recomputed from the CSV, a table of converter cases and bad
# requests refused with nothing stored.
set -eu
qor="$1"
examples="$2"
cases="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$qor" graph-convert "$examples/wind.req" --store "$work/w" --json --generic >"$work/wind.json"
"$qor" graph-template load GRAPH --store "$work/w" --json --generic >"$work/wind_tree.json"
cd "$cases"
"$qor" graph-convert plain.req grouped.req keep_blank.req calendar.req calendar_only.req \
  spokes.req empty.req legends.req no_default.req --store "$work/c" --json --generic \
  >"$work/cases.json"

# Star types and text modes: one request per code.
for code in 0 1 2 3 4 5 9; do
  for mode in 0 1 2 3; do
    printf 'converter = rosette\ndata = %s/points.csv\n[chart]\nchart = Kind\nstar_type_code = %s\ntext_mode_code = %s\nstar_legend_veto = 1\n' \
      "$cases" "$code" "$mode" >"$work/type_${code}_$mode.req"
  done
done
printf 'converter = rosette\ndata = %s/points.csv\n[chart]\nchart = Kind\ntext_mode_code = 1\nstar_legend_code = 4\n' \
  "$cases" >"$work/type_legend.req"
"$qor" graph-convert "$work"/type_*.req --store "$work/t" --json --generic >"$work/types.json"

# A thousand and one spokes: spoke 1000 is named "000" like spoke 0.
python3 -c "
print('Spoke')
for i in range(1001): print(i)" >"$work/spokes.csv"
printf 'converter = rosette\ndata = spokes.csv\n[chart]\nchart = Spoke\n' >"$work/many.req"
"$qor" graph-convert "$work/many.req" --store "$work/m" --json --generic >"$work/many.json"

python3 - "$work" "$examples" <<'PY'
import csv, json, sys
from collections import defaultdict
work, examples = sys.argv[1], sys.argv[2]
def check(cond, message):
    if not cond:
        print(message); sys.exit(1)
def attrs(o): return o["attributes"]
def chart(tree): return attrs(attrs(tree)["1436"][0])
def roles(tree): return [attrs(r) for r in attrs(attrs(tree)["1437"][0])["1578"]]
def axes(tree): return [a["name"] for a in attrs(tree).get("1690", [])]
def legends(tree): return [attrs(l) for l in attrs(tree).get("1692", [])]

# The wind rose: hours summed per site and direction, a star per site.
wind = json.load(open(work + "/wind.json"))["conversions"][0]
c = chart(wind["tree"])
check((c["3912"], c["3913"], c["3914"], c["3004"], c["3005"], c["3015"]) == (2, 2, 100, 5, 2, 2),
      "wind chart %s" % c)
check(axes(wind["tree"]) == ["%03d" % i for i in range(8)], "wind spokes %s" % axes(wind["tree"]))
check(len(legends(wind["tree"])) == 1 and "1772" not in legends(wind["tree"])[0],
      "a wind rose's legend has no position codes")
r = roles(wind["tree"])
check(r[0]["2001"] == ["N  ", "NE ", "E  ", "SE ", "S  ", "SW ", "W  ", "NW "], "directions")
check(r[1]["1124"] == 3 and [t.strip() for t in r[1]["2001"]] == ["Harbour", "Hill"], "sites")
check(r[2]["1124"] == 9 and r[2]["507"] == "Hours" and r[2]["1554"] == 2, "response %s" % r[2])
check(wind["calls"] == ["338x4", "298", "435", "422", "329x16", "299", "428"], wind["calls"])
hours = defaultdict(int); links = {}
for rec in csv.DictReader(open(examples + "/winds.csv")):
    hours[(rec["Site"], rec["Direction"])] += int(rec["Hours"])
    links.setdefault((rec["Site"], rec["Direction"]), rec["Link"])
expect = [[d, s, hours[(s, d)], links[(s, d)]] for s in sorted({k[0] for k in hours})
          for d in sorted({k[1] for k in hours})]
check(wind["data"]["rows"] == expect, "wind rows %s" % wind["data"]["rows"])
# Loaded in a new run: the radar chart, its spokes, legend and annotate entries.
tree = json.load(open(work + "/wind_tree.json"))
check(attrs(tree)["1436"][0]["class"] == "TEMPLATE.RADAR" and chart(tree)["3912"] == 2, "loaded")
check(axes(tree) == axes(wind["tree"]) and len(legends(tree)) == 1, "loaded axes and legend")
notes = chart(tree)["2922"]
check([n["FUNCTION"] for n in notes] == ["label", "label", "draw", "arrow"], "notes %s" % notes)
check(notes[0]["TEXT"] == "Prevailing winds" and notes[0]["SIZE"] == 1.5 and
      notes[0]["XSYS"] == "3" and notes[3]["ANGLE"] == 150, "note values %s" % notes)

cases = json.load(open(work + "/cases.json"))["conversions"]
plain, score, kind, blank, both, calendar, spokes, empty, hidden, no_default = cases
# Plain: counted categories ascending with the blank kept (no class list),
# the legend label as position codes, a blank given description.
check(plain["data"]["rows"] == [["", 1], ["a", 2], ["b", 2], ["c", 2]], plain["data"]["rows"])
check(attrs(plain["tree"]).get("296") == [] or attrs(plain["tree"]).get("296") == "",
      "blank description %s" % attrs(plain["tree"]).get("296"))
lg = legends(plain["tree"])[0]
check(lg["1773"] == 4 + len("Kinds") and lg["1535"] == 1, "position codes %s" % lg)
check(chart(plain["tree"])["3026"] == 2 and "3231" not in chart(plain["tree"]), "text mode")
check(roles(plain["tree"])[0]["1554"] == 2 and roles(plain["tree"])[1]["507"] == "__FREQ__",
      "statistic on the category role without a frequency variable")
# Grouped with frequency and response: sums weighted, Sum on the response
# role, the column named after the response; a legend reference: no codes.
check([x["507"] for x in roles(kind["tree"])] == ["Kind", "Region", "Amount"], "grouped roles")
check(roles(kind["tree"])[2]["1554"] == 2 and "1554" not in roles(kind["tree"])[0], "Sum role")
check("1772" not in legends(kind["tree"])[0], "a first legend reference takes no codes")
sums = defaultdict(float)
for rec in csv.DictReader(open("points.csv")):
    if rec["Region"]:
        sums[(rec["Region"], rec["Kind"].strip())] += float(rec["Amount"]) * float(rec["Weight"])
rows = {(row[1], row[0]): row[2] for row in kind["data"]["rows"]}
check(all(rows.get(k) == v for k, v in sums.items() if k[1]), "sums %s %s" % (rows, dict(sums)))
check(("East", "") not in rows, "a blank category is no spoke row under a class list")
check(chart(kind["tree"])["3005"] == 2 and chart(kind["tree"])["3023"] == 2, "stars and cells")
check(score["template"] != kind["template"], "one graph per chart variable")
# Down and across with blanks kept: every category of every cell.
check(("", 2021, "East", 1) in [tuple(x) for x in blank["data"]["rows"]], "blank kept")
check([x["1124"] for x in roles(blank["tree"])] == [1, 24, 25, 9], "across and down roles")
check(chart(blank["tree"])["3023"] == 4, "cells of both levels")
# Wind rose with the calendar flag; calendar alone.
cb = chart(both["tree"]); resp = roles(both["tree"])[1]
check(cb["3912"] == 2 and resp["2482"] == 5 and resp["2453"] == 1, "wind rose and calendar")
check(chart(calendar["tree"])["3912"] == 4 and roles(calendar["tree"])[1]["2000"] == 3,
      "calendar levels as 2000")
# A spoke whose AXIS statement is missing: "000" then "002".
check(axes(spokes["tree"]) == ["000", "002", "003"], "spokes %s" % axes(spokes["tree"]))
check([a["attributes"]["1716"] for a in attrs(spokes["tree"])["1690"]] == [2, 4, 1], "spoke styles")
# No class value: 298 and 299, no row.
check(empty["calls"] == ["338x3", "298", "435", "422", "299", "428"], empty["calls"])
# Legends: hidden by the no-legend flag (the star legend code then unset),
# none without the default-legend byte.
check([l["1535"] for l in legends(hidden["tree"])] == [0, 0], "hidden legends")
check("3231" not in chart(hidden["tree"]) and chart(hidden["tree"])["3026"] == 0, "no legend code")
check(legends(no_default["tree"]) == [], "no default legend")

types = {}
for conv, name in zip(json.load(open(work + "/types.json"))["conversions"],
                      sorted(__import__("glob").glob(work + "/type_*.req"))):
    types[name.rsplit("/", 1)[1][5:-4]] = chart(conv["tree"])
for code, star in [(0, 4), (1, 3), (2, 1), (3, 5), (4, 2), (5, 5), (9, 5)]:
    for mode, text in [(0, 0), (1, 1), (2, 2), (3, 0)]:
        t = types["%d_%d" % (code, mode)]
        check((t["3004"], t["3026"]) == (star, text), "code %d mode %d: %s" % (code, mode, t))
check(types["legend"]["3231"] == 4 and types["legend"]["3026"] == 3, "a legend code forces 3")

many = json.load(open(work + "/many.json"))["conversions"][0]
names = axes(many["tree"])
check(len(names) == 1001 and names[0] == "000" and names[1000] == "000" and names[999] == "999",
      "spoke 1000 %s" % names[998:])
PY

# Bad requests: file and line, exit non-zero, nothing stored.
for bad in bad_key bad_column bad_colours bad_text bad_both; do
  if "$qor" graph-convert "$bad.req" --store "$work/bad" 2>"$work/err"; then
    echo "$bad.req was accepted"; exit 1
  fi
  grep -q "$bad.req:[0-9]" "$work/err" || { cat "$work/err"; exit 1; }
  if [ -e "$work/bad" ] && [ -n "$(ls -A "$work/bad")" ]; then
    echo "$bad.req stored something"; exit 1
  fi
done
