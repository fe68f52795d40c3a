#!/bin/sh
# A generated 100,000 x 10 CSV (fixed seed: specials, UTF-8, decimals,
# integers) through `qor run --dest script` with the example Lua report
# tagset (examples/report.lua) beside `qor run --dest markup` with the
# compiled HTML tagset (tagsets.html), in the same run: the median of three
# runs of each and their ratio (the script destination should stay within
# 2 times the markup one). Both reports are checked to hold every row.
# Usage: bench/script_report_bench.sh build/tools/qor/qor
set -eu
qor="${1:-build/tools/qor/qor}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$qor" compile examples/report.tpl examples/html.tpl --store "$work/store" >/dev/null

. "$(dirname "$0")/bench_rows.sh"
rows_csv "$work/rows.csv" 100000 40

run_timed script "$qor" run "$work/rows.csv" --dest script --tagset tagsets.report \
  --store "$work/store" --out "$work/script"
run_timed markup "$qor" run "$work/rows.csv" --dest markup --tagset tagsets.html \
  --store "$work/store" --out "$work/markup"
for f in "$work/script/index.html" "$work/markup/index.html"; do
  rows=$(grep -o '<tr' "$f" | wc -l)
  [ "$rows" -ge 100001 ] || { echo "$f: $rows rows"; exit 1; }
done
awk -v s="$(cat "$work/script.median")" -v m="$(cat "$work/markup.median")" \
  'BEGIN { r = s / m; printf "script / markup: %.2f (within 2: %s)\n", r, r <= 2 ? "yes" : "no" }'
