#!/bin/sh
# Bar, histogram, pie and plot charts through qor graph-template build and
# qor graph describe: a graph with a bar chart (labels, error bars, outline),
# a histogram and a pie (detail pie, exploded and hidden slices) over a
# colour list, patterns, a symbol and background and text settings, and a
# graph with a regression plot and a needle plot on the second response
# axis. The files are well-formed XML (xmllint) and carry what the
# templates say.
set -eu
qor="$1"
cases="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$qor" graph-template build "$cases/charts.gts" --store "$work/s" >/dev/null
for graph in bars plots; do
  "$qor" graph describe "$graph" --store "$work/s" --data "$cases/charts.csv" --out "$work/o" \
    --generic >/dev/null 2>"$work/$graph.err"
  # Nothing goes wrong on the way (a full style value stack, say).
  test ! -s "$work/$graph.err" || { cat "$work/$graph.err"; exit 1; }
done
xmllint --noout "$work/o/bars.xml" "$work/o/plots.xml"

python3 - "$work/o" <<'PY'
import sys
import xml.etree.ElementTree as ET
out = sys.argv[1]
def check(cond, message):
    if not cond:
        print(message); sys.exit(1)

bars = ET.parse(out + "/bars.xml").getroot()
scheme = bars.find("StyleScheme")
check(scheme is not None and scheme.get("id") == "GraphScheme0", "no scheme")
check(bars.find("GraphView").get("StyleSchemeID") == "GraphScheme0", "view names no scheme")
graph_scheme = scheme.find("GraphScheme")
check(graph_scheme.get("ColorBy") == "List", "colour by %s" % graph_scheme.attrib)
# The colour list RED, UNKNOWN, BLUE: two data styles, red and blue.
styles = [(d.get("id"), d.find("DataStyleColorAttributes").get("Color"))
          for d in graph_scheme.findall("DataStyle") if d.get("id").startswith("GraphDataStyle")]
check(styles == [("GraphDataStyle1", "CXFF 0 0"), ("GraphDataStyle2", "CX 0 0FF")],
      "data styles %s" % styles)
items = [(d.get("id"), d.find("DataFillAttributes").attrib)
         for d in graph_scheme.findall("DataStyle") if d.get("id").startswith("GraphDataItem")]
check(items == [("GraphDataItem1", {"FillType": "Pattern", "FillColor": "CXFF 0 0",
                                    "FillPattern": "Solid"}),
                ("GraphDataItem2", {"FillType": "Pattern", "FillPattern": "Empty"})],
      "items %s" % items)
# The symbol's marker and line go with the first item.
first = graph_scheme.find("DataStyle[@id='GraphDataItem1']")
check(first.find("DataMarkerAttributes").attrib == {"MarkerSymbol": "DOT", "MarkerVisible": "true",
                                                    "MarkerColor": "CXFF 0 0"},
      "marker %s" % first.find("DataMarkerAttributes").attrib)
check(first.find("DataLineAttributes").attrib == {"LineStyle": "Dash1", "LineColor": "CXFF 0 0"},
      "line %s" % first.find("DataLineAttributes").attrib)
check(graph_scheme.find("DataStyle[@id='GraphDataItem2']/DataMarkerAttributes") is None,
      "a second item without a symbol has no marker")
for name in ("BackFillScheme", "AxisLineScheme", "GridLineScheme", "ReferenceLineScheme",
             "OutlineScheme", "BorderLineScheme"):
    check(graph_scheme.find(name).attrib == {"FillColor": "CXFFFFFF"}, name)
for name in ("TitleTextScheme", "FootnoteTextScheme", "LabelTextScheme", "ValueTextScheme",
             "DataTextScheme"):
    check(graph_scheme.find(name).attrib == {"FillColor": "CXFFFFFF", "TextColor": "CX 0 0 0",
                                             "TextSize": "10pt"}, name)
for name in ("WallFillScheme", "FloorFillScheme", "LegendFillScheme", "DropShadowScheme"):
    check(graph_scheme.find(name).attrib == {}, name)

charts = list(bars.find(".//Charts"))
check([c.tag for c in charts] == ["Bar", "Histogram", "Pie"], "charts %s" % [c.tag for c in charts])
bar, hist, pie = charts
check(bar.attrib == {"id": "Chart0", "ChartDataID": "ChartData0", "BarWidth": "40%",
                     "BarSpace": "0%", "ErrorBarShape": "T", "ErrorBarConfidenceLimits": "95",
                     "LabelStatistic": "Sum", "LabelPosition": "Outside"}, "bar %s" % bar.attrib)
check([c.tag for c in bar] == ["GraphLabels", "ErrorBarFill", "Outline"], "bar children")
check(bar.find("ErrorBarFill").attrib == {"FillColor": "CX 0FF 0", "FillVisible": "true"},
      "error bars %s" % bar.find("ErrorBarFill").attrib)
check(bar.find("Outline").attrib == {"LineVisible": "true", "LineColor": "CX 0 0 0",
                                     "LineThickness": "2px"}, "outline")
# The histogram: no BarSpace for -1; an empty fill pattern shows its outline.
check(hist.attrib == {"id": "Chart1", "ChartDataID": "ChartData1", "LabelStatistic": "Min",
                      "LabelPosition": "Inside"}, "histogram %s" % hist.attrib)
check([c.tag for c in hist] == ["GraphLabels", "Outline"], "histogram children")
check(pie.attrib == {"id": "Chart2", "ChartDataID": "ChartData2", "StartAngle": "90",
                     "HoleSize": "0.25", "PieSize": "80%"}, "pie %s" % pie.attrib)
check([c.tag for c in pie] == ["GraphLabels", "Detail", "ExplodeValues", "InvisibleValues",
                               "Outline"], "pie children %s" % [c.tag for c in pie])
check(pie.find("Detail").attrib == {"DetailSlice": "Best", "DetailValue": "None",
                                    "DetailPercent": "None", "DetailThreshold": "5",
                                    "DetailRadius": "20"}, "detail")
check([v.get("value") for v in pie.find("ExplodeValues")] == ["North", "South"], "exploded")
check([v.get("value") for v in pie.find("InvisibleValues")] == ["7.5"], "hidden")

plots = ET.parse(out + "/plots.xml").getroot()
fit, sticks = list(plots.find(".//Charts"))
check(fit.tag == "Plot" and sticks.tag == "Plot", "plots")
regression = fit.find("Interpolations/Interpolation")
check(regression.get("kind") == "Regression" and regression.get("ConfidenceLevel") == "90" and
      regression.get("RegressionType") == "Linear" and regression.get("ConfidenceType") == "Mean",
      "regression %s" % regression.attrib)
check(fit.find("LineAppearance").attrib == {"LineVisible": "true", "LineColor": "CXFF 0 0",
                                            "LineStyle": "Solid"}, "fit line")
check(sticks.get("ResponseAxis") == "Axis10", "needles %s" % sticks.attrib)
check(sticks.find("Interpolations/Interpolation").get("Needle") == "true", "needle")
check(sticks.find("Needle") is not None and sticks.find("LineAppearance") is None, "needle line")
axes = {a.get("id"): a for a in plots.iter("GraphAxis")}
check(axes["Axis10"].get("BaseLineValue") == "0", "second axis %s" % axes["Axis10"].attrib)
check(axes["Axis0"].get("BaseLineValue") is None, "first axis %s" % axes["Axis0"].attrib)
PY
echo ok
