#!/bin/sh
# Annotate files through qor graph-convert (converter = annotate): the
# entries entry 8 makes of each observation, break entries, and bad files
# refused with their file and line.
set -eu
qor="$1"
cases="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$cases"
"$qor" graph-convert notes.req breaks.req styles.req --store "$work/s" --json --generic >"$work/a.json"
# Charts carrying annotate entries as their property sets, loaded again in
# a new run.
"$qor" graph-convert bars_notes.req contour_notes.req plot_notes.req right_notes.req --store "$work/c" --json \
  --generic >"$work/charts.json"
for name in GRAPH GRAPH1 CURVE CURVE1; do
  "$qor" graph-template load "$name" --store "$work/c" --json --generic >"$work/$name.json"
done
python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
notes, breaks, styles = json.load(open(work + "/a.json"))["conversions"]
charts = json.load(open(work + "/charts.json"))["conversions"]
def check(cond, message):
    if not cond:
        print(message); sys.exit(1)
e = notes["tree"]
check([x["FUNCTION"] for x in e] == ["BREAK", "LABEL", "label", "BREAK", "draw", "push", "arrow",
                                      "LABEL", "label"], "entries %s" % [x["FUNCTION"] for x in e])
label, label2, draw, push, arrow, blank, huge = e[1], e[2], e[4], e[5], e[6], e[7], e[8]
table = [
    ("mode 1 gets a break entry with AXIS 0", e[0] == {"FUNCTION": "BREAK", "AXIS": 0} and e[3] == {"FUNCTION": "BREAK", "AXIS": 0}),
    ("XSYS 4 and YSYS 6 as 3 and 5", (label["XSYS"], label["YSYS"]) == ("3", "5")),
    ("XSYS A and YSYS C as 9 and B", (label2["XSYS"], label2["YSYS"]) == ("9", "B")),
    ("ANGLE -30 is 330, 725 is 5", (label["ANGLE"], label2["ANGLE"]) == (330, 5)),
    ("ROTATE -90 is 270, 0 is left out", label["ROTATE"] == 270 and "ROTATE" not in label2),
    ("SIZE 1 kept for a label, not for a line", label["SIZE"] == 1 and "SIZE" not in draw),
    ("XC in place of X", draw["XC"] == "Mar" and "X" not in draw and draw["LINE"] == 2),
    ("HTML quotes made single", label["HTML"] == "title='peak'"),
    ("codes 11 to 15 keep FUNCTION and NFUNCTION only", push == {"FUNCTION": "push", "NFUNCTION": 11}),
    ("code 35: fmod of 200 by 180", arrow["ANGLE"] == 20 and arrow["NFUNCTION"] == 35),
    ("a blank function is LABEL, code 1", (blank["FUNCTION"], blank["NFUNCTION"]) == ("LABEL", 1)),
    ("COLOR with 16 blanks first is left out", "COLOR" not in blank and label["COLOR"] == "red"),
    ("720 is 360", blank["ANGLE"] == 360),
    ("a huge angle ends in range", 0 <= huge["ANGLE"] <= 360),
    ("TEXT without its trailing blanks", label["TEXT"] == "Hello"),
    ("a SYS style through the font aliases", [x["STYLE"] for x in styles["tree"]] == ["Arial Bold", "HWSYS009"]),
    ("a break observation makes the collection", breaks["tree"][0] == {"FUNCTION": "BREAK"} and len(breaks["tree"]) == 2),
]
for name, ok in table:
    check(ok, "case failed: " + name)

sets = lambda c, i=0: c["tree"]["attributes"]["1436"][i]["attributes"].get("2922")
bars, contour, plot1, plot2, right = charts
check(sets(bars) == notes["tree"], "the bar chart holds the notes' entries")
check(sets(contour) == [x for x in notes["tree"] if x["FUNCTION"] != "BREAK"], "contour entries")
check(sets(plot1) == sets(plot2) == breaks["tree"][1:], "each graph's first chart holds its entries")
check([e for e in sets(right) if e["FUNCTION"] == "BREAK"] == [{"FUNCTION": "BREAK", "AXIS": 1}] * 2,
      "entries naming no axis take the right-axis chart's number")
for name, c in zip(["GRAPH", "GRAPH1", "CURVE", "CURVE1"], charts):
    check(json.load(open("%s/%s.json" % (work, name))) == c["tree"], name + " loads differently")
PY
for bad in bad_column bad_function bad_kind bad_long; do
  if "$qor" graph-convert "$bad.req" --store "$work/bad" >"$work/out.txt" 2>&1; then
    echo "$bad.req was accepted"; exit 1
  fi
  test ! -e "$work/bad" || { echo "$bad.req stored something"; exit 1; }
  grep -q "$bad.csv:[1-9]" "$work/out.txt" || { echo "$bad: no file and line"; cat "$work/out.txt"; exit 1; }
done
echo "graph_annotate: ok"
