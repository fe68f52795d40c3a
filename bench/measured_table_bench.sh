#!/bin/sh
# A 10,000 x 10 CSV through `qor run --dest measured` beside one pdflatex pass
# (longtable, head repeated on every page) over the same data: same letter
# page, one-inch margins, 10 pt text, ten equal columns of the body width.
# Also the peak memory of qor at 2,500 and at 10,000 rows.
# Usage: bench/measured_table_bench.sh build/tools/qor/qor [LAYOUT-OPTION]
# (for instance "--table-layout module": the table classes lay the tables out)
set -eu
qor="${1:-build/tools/qor/qor}"
layout="${2:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import random, sys
random.seed(1)
words = ["alpha", "bravo", "charlie", "delta", "echo", "fox", "golf", "hotel", "india", "juliet"]
for n in (2500, 10000):
    with open(f"{sys.argv[1]}/rows{n}.csv", "w") as f:
        f.write(",".join(f"C{c}" for c in range(10)) + "\n")
        for _ in range(n):
            f.write(",".join(" ".join(random.choice(words) for _ in range(random.randint(1, 6)))
                             for _ in range(10)) + "\n")
with open(f"{sys.argv[1]}/rows10000.tex", "w") as t:
    t.write("\\documentclass[10pt]{article}\n\\usepackage[letterpaper,margin=1in]{geometry}\n"
            "\\usepackage{longtable}\n\\setlength{\\tabcolsep}{2.5pt}\n\\begin{document}\n")
    spec = "|".join(["p{0.6in}"] * 10)
    t.write("\\begin{longtable}{" + spec + "}\n")
    rows = open(f"{sys.argv[1]}/rows10000.csv").read().splitlines()
    t.write(" & ".join(rows[0].split(",")) + " \\\\ \\hline\n\\endhead\n")
    for r in rows[1:]:
        t.write(" & ".join(r.split(",")) + " \\\\\n")
    t.write("\\end{longtable}\n\\end{document}\n")
PY

for n in 2500 10000; do
  /usr/bin/time -f "qor $n rows: %e s, peak %M KB" \
    "$qor" run $layout "$work/rows$n.csv" --dest measured --out "$work/out$n" --generic >/dev/null
  pdfinfo "$work/out$n/rows$n.pdf" | sed -n "s/^Pages: */qor $n rows: pages /p"
done
# pdflatex is the yardstick; it is installed here, not by the set-up script,
# since only this benchmark uses it.
if ! command -v pdflatex >/dev/null && [ "$(id -u)" -eq 0 ]; then
  apt-get install -y -qq texlive-latex-base >/dev/null || true
fi
if command -v pdflatex >/dev/null; then
  (cd "$work" && /usr/bin/time -f "pdflatex 10000 rows: %e s, peak %M KB" \
    pdflatex -interaction=batchmode rows10000.tex >/dev/null || true)
  pdfinfo "$work/rows10000.pdf" 2>/dev/null | sed -n 's/^Pages: */pdflatex 10000 rows: pages /p'
else
  echo "pdflatex not installed (texlive-latex-base): no comparison"
fi
