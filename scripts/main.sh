#!/usr/bin/env bash
# Builds everything and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)"
mkdir -p out
./build/tools/qor/qor host
./build/tools/qor/qor info
./build/tools/qor/qor compile examples/html_table.tpl --store out/store
./build/tools/qor/qor source tagsets.html_table --store out/store > out/html_table.tpl
./build/tools/qor/qor compile examples/graph_sales.tpl --store out/store
./build/tools/qor/qor source sales --store out/store > out/graph_sales.tpl
./build/tools/qor/qor compile examples/statgraph.tpl --store out/store
./build/tools/qor/qor source growth --store out/store > out/statgraph.tpl
./build/tools/qor/qor graph-template load growth --store out/store --dump > out/statgraph_tree.txt
./build/tools/qor/qor events tagsets.html_table --store out/store --script examples/html_table.events --out out
./build/tools/qor/qor events tagsets.html_table --store out/store --script examples/html_document.events \
  --out out/document --owner
# Graph procedures: a tile chart and a KPI chart converted, stored and shown.
./build/tools/qor/qor graph-convert examples/graph/tiles.req examples/graph/kpi.req --store out/store
./build/tools/qor/qor graph-convert examples/graph/tiles.req examples/graph/kpi.req --store out/graphs \
  --json > out/graph_convert.json
./build/tools/qor/qor graph-template load GRAPH --store out/graphs --json > out/graph_tiles.json
# Bar and pie charts from a CSV: grouped bars, stacked bars and a pie.
./build/tools/qor/qor graph-convert examples/graph/bars.req examples/graph/stacked.req \
  examples/graph/pie.req --store out/tally --json > out/graph_tally.json
# The grouped bars described as XML over totals per region and product.
./build/tools/qor/qor graph describe GRAPH --store out/tally --data examples/graph/sales_totals.csv \
  --out out --generic > /dev/null
# The description drawn as a picture with its image map: out/GRAPH.PNG and
# out/GRAPH.SVG, one map area per bar.
./build/tools/qor/qor graph-image out/GRAPH.xml --out out/GRAPH --format png --map out/GRAPH.map
./build/tools/qor/qor graph-image out/GRAPH.xml --out out/GRAPH --format svg
# The same graph in an HTML page: out/graph_page/index.html with the PNG
# and a clickable map, then the client form with its description in words.
./build/tools/qor/qor graph run GRAPH --store out/tally --data examples/graph/sales_totals.csv \
  --out out/graph_page --title "Sales by region" --generic
./build/tools/qor/qor graph run GRAPH --store out/tally --data examples/graph/sales_totals.csv \
  --out out/graph_client --device java --accessible --title "Sales by region" --generic
# Plots, a surface and a contour from a CSV.
./build/tools/qor/qor graph-convert examples/graph/scatter.req examples/graph/surface.req \
  examples/graph/contour.req --store out/curve --json > out/graph_curve.json
# A wind rose of wind hours by direction, a star per site, with notes.
./build/tools/qor/qor graph-convert examples/graph/wind.req --store out/rosette \
  --json > out/graph_wind.json
./build/tools/qor/qor graph-template load GRAPH --store out/rosette --json > out/graph_wind_tree.json
# Bar-line and area bar charts from a CSV, loaded again in a new run.
./build/tools/qor/qor graph-convert examples/graph/combo.req examples/graph/widecol.req \
  --store out/combo --json > out/graph_combo.json
./build/tools/qor/qor graph-template load GRAPH --store out/combo --json > out/graph_combo_bars.json
./build/tools/qor/qor graph-template load GRAPH1 --store out/combo --json > out/graph_combo_areas.json
# A tagset report: a body file per region.
./build/tools/qor/qor run examples/sales.csv --tagset tagsets.html_table --store out/store \
  --out out/files --by region --newfile bygroup --title "Quarterly Sales" \
  --footnote "Figures in dollars"
# The HTML report: a table per region with titles, bylines, footnotes and
# a table of contents.
./build/tools/qor/qor compile examples/html.tpl --store out/store
./build/tools/qor/qor run examples/report.csv --tagset tagsets.html --store out/store \
  --out out/report --by region --title "Quarterly Sales & Returns" \
  --footnote "Figures in dollars <USD>"
# A spreadsheet workbook of the same report, written by the Lua tagset
# tagsets.xlsx: out/workbook/report.xlsx.
./build/tools/qor/qor compile examples/xlsx.tpl --store out/store
./build/tools/qor/qor run examples/report.csv --dest spreadsheet --store out/store \
  --out out/workbook --by region --title "Quarterly Sales & Returns" \
  --footnote "Figures in dollars <USD>"
# A measured document: the sales listing as a PDF with its first page as PNG.
./build/tools/qor/qor run examples/sales.csv --dest measured --out out --png \
  --title "Quarterly Sales" --footnote "Figures in dollars" --event-log out/sales.events \
  --image examples/images/logo.png --watermark examples/images/mark.png
./build/tools/qor/qor measure --font Times --size 12 "Quarterly Sales"
./build/tools/qor/qor compile examples/report.tpl --store out/store
./build/tools/qor/qor events tagsets.report --store out/store --script examples/report.events \
  --out out/script --doc script
# The same Lua tagset over the sales CSV: a table per region with its
# byline, titles, footnotes and a contents list (out/script-report/index.html).
./build/tools/qor/qor run examples/sales.csv --dest script --tagset tagsets.report --store out/store \
  --out out/script-report --by region --title "Quarterly Sales" --footnote "Figures in dollars"
