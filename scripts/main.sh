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
./build/tools/qor/qor compile examples/report.tpl --store out/store
./build/tools/qor/qor events tagsets.report --store out/store --script examples/report.events \
  --out out/script --doc script
