#!/bin/sh
# A graph's axes and legend through qor graph-template build and qor graph
# describe: a template of a category, a response, a series and a group axis
# (label and tick value runs, a tick list, a range, a grid and a reference
# line) and a placed legend (title and entry-label runs), described over a
# CSV; the file is well-formed XML (xmllint) and carries what the template
# says.
set -eu
qor="$1"
cases="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$qor" graph-template build "$cases/axes.gts" --store "$work/s" >/dev/null
"$qor" graph describe axes --store "$work/s" --data "$cases/axes.csv" --out "$work/o" \
  --generic >/dev/null
xmllint --noout "$work/o/axes.xml"

python3 - "$work/o/axes.xml" <<'PY'
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
def check(cond, message):
    if not cond:
        print(message); sys.exit(1)

axes = root.findall(".//GraphAxes/GraphAxis")
check([(a.get("id"), a.get("Role")) for a in axes] ==
      [("Axis0", "Category"), ("Axis1", "Response"), ("Axis2", "Series"), ("Axis3", "Category")],
      "axes %s" % [(a.get("id"), a.get("Role")) for a in axes])
x, y, s, g = axes
# The tick list: each value as "%g" writes it.
ticks = [t.get("value") for t in x.findall("GraphTickList/GraphTickValue")]
check(ticks == ["0", "0.25", "1e-07", "50", "1e+06"], "ticks %s" % ticks)
# A tick count of 0 is written, one below 0 is not.
check(x.get("MajorTickCount") == "0" and x.get("MinorTickCount") is None, "counts %s" % x.attrib)
# The tick value texts: T1 "Low" and T2 "High" are Index 0 and 1.
values = [(v.get("Index"), v.get("TextValue"), v.get("TextColor")) for v in x.findall("TickValues/Value")]
check(values == [("0", "Low", "CXFF 0 0"), ("1", "High", "CXFF 0 0")], "values %s" % values)
check(x.find("AxisValues") is not None, "no AxisValues")
label = x.find("GraphLabel")
check(label.get("TextValue") == "Region" and label.get("TextSize") == "12pt", "label %s" % label.attrib)
check(x.find("LineAppearance").get("LineThickness") == "2px", "line")
# The response axis: a range 5 to 5 writes both bounds; the grid and the
# reference line with its own style and colour.
check(y.get("Minimum") == "5" and y.get("Maximum") == "5", "range %s" % y.attrib)
grid = y.find("Grid")
check(grid.get("LineVisible") == "true" and grid.get("LineStyle") == "Dash2", "grid %s" % grid.attrib)
ref = y.find("AxisReferenceLines/AxisReference")
check(ref.get("DataValue") == "7.5" and ref.get("Position") == "Front", "reference %s" % ref.attrib)
check(ref.find("LineAppearance").get("LineStyle") == "Dash1", "reference line")
ylabel = y.find("GraphLabel")
check(ylabel.get("TextValue") == "Sales^[n]^in<$>" and ylabel.get("TextFont") == "Sans"
      and ylabel.get("FontWeight") == "Bold" and ylabel.get("TextHorizontalAlignment") == "Center",
      "response label %s" % ylabel.attrib)
# The group axis: bracketed groups, their spacing, its own element names.
check(g.get("BracketGroupValues") == "true" and g.get("GroupSpacing") == "10%", "group %s" % g.attrib)
check(g.find("GraphGroupLabel") is not None and g.find("GroupAxisValues") is not None, "group names")
check(s.get("AxisScale") is None and s.find("GraphTickList") is None, "series %s" % s.attrib)

legends = root.findall(".//Legends/Legend")
check(len(legends) == 1, "legends %d" % len(legends))
legend = legends[0]
check(legend.get("Position") == "Northeast" and legend.get("TitlePosition") == "North"
      and legend.get("Border") == "Line" and legend.get("Visible") == "true", "legend %s" % legend.attrib)
check(legend.find("Background").get("FillColor") == "CXFFFFFF", "background")
check(legend.find("LegendTitle").get("TextValue") == "Regions", "title")
labels = [(l.get("Index"), l.get("TextValue"), l.get("TextColor")) for l in legend.findall("EntryLabels/GraphLabel")]
check(labels == [("0", "North", "CX 0FF 0"), ("1", "South", "CX 0FF 0")], "entry labels %s" % labels)
check(legend.find("GraphLabels").get("TextColor") == "CX 0FF 0", "common label attributes")
PY
echo ok
