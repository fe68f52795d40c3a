#!/bin/sh
# A generated 100,000 x 10 CSV (fixed seed: specials, UTF-8, decimals,
# integers) through `qor run --dest spreadsheet` beside a libxlsxwriter
# program (constant-memory mode) writing the same cells: the median of three
# runs of each, the peak memory of qor at 10,000 and at 100,000 rows, and
# 1,000 sampled rows read back equal from both workbooks.
# Usage: bench/spreadsheet_bench.sh build/tools/qor/qor build/bench/xlsx_writer
set -eu
qor="${1:-build/tools/qor/qor}"
writer="${2:-build/bench/xlsx_writer}"
py=/usr/bin/python3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$qor" compile examples/xlsx.tpl --store "$work/store" >/dev/null

. "$(dirname "$0")/bench_rows.sh"
rows_csv "$work/rows10000.csv" 10000 38
rows_csv "$work/rows100000.csv" 100000 38

run_timed qor10k "$qor" run "$work/rows10000.csv" --dest spreadsheet --store "$work/store" \
  --out "$work/q10"
run_timed qor100k "$qor" run "$work/rows100000.csv" --dest spreadsheet --store "$work/store" \
  --out "$work/q100"
run_timed xlsxwriter100k "$writer" "$work/rows100000.csv" "$work/w100.xlsx"
"$py" - "$work/q100/rows100000.xlsx" "$work/w100.xlsx" <<'PY'
import random, sys, openpyxl
random.seed(1)
a = openpyxl.load_workbook(sys.argv[1], read_only=True)["Print"]
b = openpyxl.load_workbook(sys.argv[2], read_only=True)["Print"]
ra = [r for r in a.iter_rows(values_only=True)]
rb = [r for r in b.iter_rows(values_only=True)]
# qor's sheet starts with the header row after its title line(s).
start = next(i for i, r in enumerate(ra) if r and r[0] == "C0")
ra = ra[start:start + len(rb)]
strip = lambda r: tuple(v for v in r if v is not None)
for i in random.sample(range(1, len(rb)), 1000):
    assert strip(ra[i]) == strip(rb[i]), (i, ra[i], rb[i])
print("1,000 sampled rows equal")
PY
