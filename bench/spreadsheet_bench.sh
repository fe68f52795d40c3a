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

"$py" - "$work" <<'PY'
import random, sys
random.seed(38)
words = ["alpha", "bravo & co", "<charlie>", "delta \"d\"", "\u00e9cho", "fox\U0001F600", "golf"]
for n in (10000, 100000):
    with open(f"{sys.argv[1]}/rows{n}.csv", "w", encoding="utf-8") as f:
        f.write(",".join(f"C{c}" for c in range(10)) + "\n")
        for i in range(n):
            row = [str(i), f"{random.uniform(0, 1000):.2f}", str(random.randint(-500, 500)),
                   random.choice(words), f"{random.uniform(-1, 1):.4f}", random.choice(words),
                   str(random.randint(0, 10**9)), f"{random.uniform(0, 100):.1f}",
                   random.choice(words) + " " + random.choice(words), ""]
            f.write(",".join('"' + v.replace('"', '""') + '"' if any(c in v for c in ',"')
                             else v for v in row) + "\n")
PY

median() { sort -n | sed -n 2p; }
run_timed() {  # label, command...
  label="$1"; shift
  for i in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$work/t" "$@" >/dev/null 2>"$work/err" ||
      { cat "$work/err"; exit 1; }
    cat "$work/t"
  done >"$work/$label.times"
  echo "$label: $(cut -d' ' -f1 "$work/$label.times" | median) s," \
       "peak $(cut -d' ' -f2 "$work/$label.times" | median) KB"
}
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
