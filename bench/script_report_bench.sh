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

python3 - "$work" <<'PY'
import random, sys
random.seed(40)
words = ["alpha", "bravo & co", "<charlie>", "delta \"d\"", "\u00e9cho", "fox\U0001F600", "golf"]
with open(f"{sys.argv[1]}/rows.csv", "w", encoding="utf-8") as f:
    f.write(",".join(f"C{c}" for c in range(10)) + "\n")
    for i in range(100000):
        row = [str(i), f"{random.uniform(0, 1000):.2f}", str(random.randint(-500, 500)),
               random.choice(words), f"{random.uniform(-1, 1):.4f}", random.choice(words),
               str(random.randint(0, 10**9)), f"{random.uniform(0, 100):.1f}",
               random.choice(words) + " " + random.choice(words), "x"]
        f.write(",".join('"' + v.replace('"', '""') + '"' if any(c in v for c in ',"')
                         else v for v in row) + "\n")
PY

median() { sort -n | sed -n 2p; }
run_timed() {  # label, command...
  label="$1"; shift
  for i in 1 2 3; do
    /usr/bin/time -f "%e" -o "$work/t" "$@" >/dev/null 2>"$work/err" ||
      { cat "$work/err"; exit 1; }
    cat "$work/t"
  done >"$work/$label.times"
  cut -d' ' -f1 "$work/$label.times" | median >"$work/$label.median"
  echo "$label: $(cat "$work/$label.median") s"
}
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
