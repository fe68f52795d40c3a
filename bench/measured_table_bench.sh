#!/bin/sh
# A 10,000 x 10 CSV through `qor run --dest measured` beside one pdflatex pass
# (longtable, head repeated on every page) over the same data in the same
# run: the same letter page, 0.75-inch margins, 10 pt text, and the columns
# qor chose, read from its event log (each panel's colspecs; one longtable a
# panel, as qor shows every row in every panel, the cell insets as the
# column separation). Also the peak memory of qor at 2,500 and at 10,000
# rows (the rows are released page by page, and so are the texts of the
# records the table has taken; what still grows is the CSV held while the
# columns are sized, before the first page).
# Usage: bench/measured_table_bench.sh build/tools/qor/qor [LAYOUT-OPTION]
# (for instance "--table-layout grid": the page writer's grid)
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
PY

for n in 2500 10000; do
  /usr/bin/time -f "qor $n rows: %e s (%U s processor), peak %M KB" \
    "$qor" run $layout "$work/rows$n.csv" --dest measured --out "$work/out$n" --generic \
    --event-log "$work/rows$n.events" >/dev/null
  pdfinfo "$work/out$n/rows$n.pdf" | sed -n "s/^Pages: */qor $n rows: pages /p"
done

# The pdflatex source: the data table's panels and column widths (twips)
# as qor's event log gives them.
python3 - "$work" <<'PY'
import re, sys
work = sys.argv[1]
panels, current, in_data = [], None, False
for line in open(f"{work}/rows10000.events"):
    if line.startswith("table start 4119=1"):
        in_data = True
    elif in_data and line.startswith("panel_start"):
        current = []
    elif in_data and line.startswith("colspec_entry") and current is not None:
        column = int(re.search(r" 840=(\d+)", line).group(1))
        width = int(re.search(r" 3772=(\d+)", line).group(1))
        current.append((column, width))
    elif in_data and line.startswith("colspecs finish") and current is not None:
        if current and current not in panels:
            panels.append(current)
        current = None
    elif line.startswith("table finish") and in_data and panels:
        break
rows = [r.split(",") for r in open(f"{work}/rows10000.csv").read().splitlines()]
inset = 72 / 1440  # the cell insets qor uses, inches
with open(f"{work}/rows10000.tex", "w") as t:
    t.write("\\documentclass[10pt]{article}\n\\usepackage[letterpaper,margin=0.75in]{geometry}\n"
            "\\usepackage{longtable}\n\\setlength{\\tabcolsep}{%.4fin}\n\\begin{document}\n" % inset)
    for panel in panels:
        spec = "".join("p{%.4fin}" % (w / 1440 - 2 * inset) for _, w in panel)
        t.write("\\begin{longtable}{" + spec + "}\n")
        t.write(" & ".join(rows[0][c - 1] for c, _ in panel) + " \\\\ \\hline\n\\endhead\n")
        for r in rows[1:]:
            t.write(" & ".join(r[c - 1] for c, _ in panel) + " \\\\\n")
        t.write("\\end{longtable}\n\\clearpage\n")
    t.write("\\end{document}\n")
print("columns qor chose (twips), by panel:", [[w for _, w in p] for p in panels])
PY

# pdflatex is the yardstick; it is installed here, not by the set-up script,
# since only this benchmark uses it.
if ! command -v pdflatex >/dev/null && [ "$(id -u)" -eq 0 ]; then
  apt-get install -y -qq texlive-latex-base >/dev/null || true
fi
if command -v pdflatex >/dev/null; then
  (cd "$work" && /usr/bin/time -f "pdflatex 10000 rows: %e s (%U s processor), peak %M KB" \
    pdflatex -interaction=batchmode rows10000.tex >/dev/null || true)
  pdfinfo "$work/rows10000.pdf" 2>/dev/null | sed -n 's/^Pages: */pdflatex 10000 rows: pages /p'
else
  echo "pdflatex not installed (texlive-latex-base): no comparison"
fi
