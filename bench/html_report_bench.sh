#!/bin/sh
# The HTML report of a generated CSV of 100,000 rows of 10 columns (fixed
# seed: texts, two-decimal numbers, UTF-8, characters to escape), written
# three ways in the same run, median of 3 each: `qor run` with
# tagsets.html, a hand-written C++ program writing the same table, and a
# Jinja2 template. Run from the tree after a build: bench/html_report_bench.sh [BUILD]
set -eu
build="${1:-build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 - "$work/data.csv" <<'PY'
import csv, random, sys
random.seed(20261217)
words = ["alpha", "Straße", "<b>", "A & B", "naïve", "\"quoted\"", "comma, here", "plain", "Ünïcödé"]
with open(sys.argv[1], "w", newline="", encoding="utf-8") as f:
    w = csv.writer(f)
    w.writerow([f"c{i}" for i in range(10)])
    for r in range(100000):
        w.writerow([random.choice(words) + str(r % 97) if i % 2 == 0 else f"{random.uniform(-1e5, 1e5):.2f}"
                    for i in range(10)])
PY
"$build/tools/qor/qor" compile examples/html.tpl --store "$work/store" >/dev/null
cat >"$work/report.j2" <<'J2'
<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Report</title>
<style>
td.num {text-align: right}
</style>
</head>
<body>
<table class="table" id="IDX">
<thead>
<tr>{% for h in header %}<th scope="col">{{ h }}</th>{% endfor %}</tr>
</thead>
<tbody>
{% for row in rows %}<tr>{% for cell in row %}{% if numeric[loop.index0] %}<td class="num">{% else %}<td>{% endif %}{{ cell }}</td>{% endfor %}</tr>
{% endfor %}</tbody>
</table>
</body>
</html>
J2
cat >"$work/jinja.py" <<'PY'
import csv, sys
from jinja2 import Environment, FileSystemLoader, select_autoescape
env = Environment(loader=FileSystemLoader(sys.argv[1]), autoescape=select_autoescape(default=True))
with open(sys.argv[2], newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
header, rows = rows[0], rows[1:]
def num(s):
    try:
        float(s); return True
    except ValueError:
        return s == ""
numeric = [all(num(r[c]) for r in rows) for c in range(len(header))]
with open(sys.argv[3], "w", encoding="utf-8") as out:
    out.write(env.get_template("report.j2").render(header=header, rows=rows, numeric=numeric))
PY
median() { sort -n | sed -n 2p; }
time_of() {
  for i in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc
  done | median
}
qor_time=$(time_of "$build/tools/qor/qor" run "$work/data.csv" --tagset tagsets.html \
  --store "$work/store" --out "$work/qor")
cpp_time=$(time_of "$build/bench/html_table_writer" "$work/data.csv" "$work/cpp.html")
jinja_time=$(time_of python3 "$work/jinja.py" "$work" "$work/data.csv" "$work/jinja.html")
echo "qor run (tagsets.html): $qor_time s"
echo "hand-written C++:       $cpp_time s"
echo "Jinja2:                 $jinja_time s"
echo "qor / C++:   $(echo "scale=2; $qor_time / $cpp_time" | bc)"
echo "Jinja2 / qor: $(echo "scale=2; $jinja_time / $qor_time" | bc)"
