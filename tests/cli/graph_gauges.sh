#!/bin/sh
# A wind rose and a dial gauge, a horizontal plot with annotate data in two
# groups, and a polygon list that a BREAK ends, built by qor graph-template
# build and described by qor graph describe: the files are well-formed XML
# (xmllint) and each element carries what its template and observations say.
set -eu
qor="$1"
cases="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$qor" graph-template build "$cases/gauges.gts" --store "$work/s" >/dev/null
for graph in gauges notes shapes; do
  "$qor" graph describe "$graph" --store "$work/s" --data "$cases/gauges.csv" --out "$work/o" \
    --generic >/dev/null 2>"$work/$graph.err"
  test ! -s "$work/$graph.err" || { cat "$work/$graph.err"; exit 1; }
done
xmllint --noout "$work/o/gauges.xml" "$work/o/notes.xml" "$work/o/shapes.xml"

python3 - "$work/o/gauges.xml" "$work/o/notes.xml" "$work/o/shapes.xml" <<'PY'
import sys
import xml.etree.ElementTree as ET
def check(cond, message):
    if not cond:
        print(message); sys.exit(1)
def children(e):
    return [(c.tag, dict(c.attrib)) for c in e]

charts = ET.parse(sys.argv[1]).getroot().find(".//Charts")
check([k.tag for k in charts] == ["Radar", "KPI"], "charts: %s" % [k.tag for k in charts])
radar, kpi = list(charts)
check(radar.get("id") == "Chart0" and kpi.get("id") is None, "chart ids")
wanted = {"StarType": "Radial", "SpokeScale": "Category", "StartAngle": "90",
          "CellSpacing": "2.5", "CircularGraphType": "WindRose", "SectorType": "chord",
          "SectorWidth": "20", "TextMode": "Share", "StarLegend": "Clock0"}
check(all(radar.get(k) == v for k, v in wanted.items()), "radar: %s" % radar.attrib)
tiles = radar.find("TileFills")
check([t.get("TileIndex") for t in tiles] == ["0", "1", "2"], "tile indexes")
check([children(t) for t in tiles] == [[("DataFill", {"FillColor": "CXFF 0 0"})], [],
                                       [("DataFill", {"FillColor": "CX 0 0FF"})]],
      "tile fills: %s" % [children(t) for t in tiles])
circles = radar.find("ReferenceCircles")
check([c.get("CircleRadius") for c in circles] == ["10", "20"], "circle radii")
# The colour count is 1: the second circle has no line colour.
check([children(c) for c in circles] == [
    [("CircleLine", {"LineVisible": "false", "LineColor": "CXFF 0 0"})],
    [("CircleLine", {"LineVisible": "true", "LineStyle": "Dash1", "LineThickness": "3px"})]],
      "circles: %s" % [children(c) for c in circles])
wanted = {"KPIType": "dial", "TargetValue": "75", "ActualValue": "42.5",
          "orientation": "Vertical", "RenderType": "enhanced",
          "BoundaryInHigherSegment": "true", "ActualLabel": "Sales", "format": "DOLLAR8."}
check(all(kpi.get(k) == v for k, v in wanted.items()), "kpi: %s" % kpi.attrib)
check([v.text for v in kpi.find("RangeValues")] == [t.ljust(32) for t in ["0", "50", "100"]],
      "range values")
check([v.text for v in kpi.find("ActiveColors")] == ["NULL", "CX 0 0FF"], "active colours")
check([v.text for v in kpi.find("RangeColors")] == ["CXFF 0 0", "CX 0FF 0"], "range colours")
texts = children(kpi)[3:]
check(texts == [
    ("ValueText", {"TextVisible": "true", "TextColor": "CXFF 0 0", "TextSize": "12pt",
                   "TextFont": "Arial"}),
    ("actualLabelText", {"TextVisible": "true", "TextAlign": "Left"}),
    ("RangeText", {"TextVisible": "false"}),
    ("TargetText", {"TextVisible": "true", "TextColor": "CX 0 0FF"})], "texts: %s" % texts)

root = ET.parse(sys.argv[2]).getroot()
check(root.find(".//ChartArea").get("Orientation") == "Horizontal", "orientation")
check([dict(a.attrib) for a in root.find(".//AnnotationAssociations")] == [
    {"AnnoID": "Anno0", "ChartID": "Chart0"}, {"AnnoID": "Anno1", "ChartID": "Chart0"}],
      "associations")
groups = root.find(".//Annotations")
check([g.get("id") for g in groups] == ["Anno0", "Anno1"], "groups")
elements = [children(g) for g in groups]
# The plot is horizontal: the observations' X is written as "Y" and Y as "X".
check(elements == [
    [("AnnotationElement", {"Position": "<", "Ysys": "2", "X": "10", "Y": "1.5",
                            "Text": "North&<peak>", "AnnotationElement": "Label"}),
     ("AnnotationElement", {"LineStyle": "1", "Color": "CXFF 0 0", "X": "20", "Y": "2",
                            "AnnotationElement": "Draw"})],
    [("AnnotationElement", {"Y": "3", "Text": "South", "AnnotationElement": "Label"}),
     ("AnnotationElement", {"AnnotationElement": "Push"})]], "elements: %s" % elements)

# The polygon list holds its points and is finished inside its group.
groups = ET.parse(sys.argv[3]).getroot().find(".//Annotations")
check([g.get("id") for g in groups] == ["Anno0", "Anno1"], "shape groups")
polygons = groups[0].find("Polygons")
check(len(groups[0]) == 1 and polygons is not None, "group 0: %s" % children(groups[0]))
check(dict(polygons.attrib) == {"When": "A", "X": "0", "LineStyle": "2", "Pattern": "SOLID",
                                "FillColor": "CXFF 0 0", "LineColor": "CX 0 0FF"},
      "polygons: %s" % polygons.attrib)
check(children(polygons) == [
    ("AnnotationElement", {"X": "0", "AnnotationElement": "Vertex"}),
    ("AnnotationElement", {"X": "1", "AnnotationElement": "Vertex"}),
    ("AnnotationElement", {"X": "2", "AnnotationElement": "Vertex"})],
      "points: %s" % children(polygons))
check(children(groups[1]) == [("AnnotationElement", {"Text": "Done",
                                                     "AnnotationElement": "Label"})],
      "group 1: %s" % children(groups[1]))
PY
echo ok
