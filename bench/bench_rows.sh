# Shared by the shell benchmarks (sourced): rows_csv FILE COUNT SEED writes
# a CSV of ten columns (C0 to C9: a row number, decimals, integers, texts
# with specials and UTF-8, the last column empty), and run_timed LABEL
# COMMAND... runs the command three times and prints the median time and
# peak memory, keeping the median time in $work/LABEL.median.
rows_csv() {  # file, rows, seed
  /usr/bin/python3 - "$1" "$2" "$3" <<'PY'
import random, sys
random.seed(int(sys.argv[3]))
words = ["alpha", "bravo & co", "<charlie>", "delta \"d\"", "\u00e9cho", "fox\U0001F600", "golf"]
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write(",".join(f"C{c}" for c in range(10)) + "\n")
    for i in range(int(sys.argv[2])):
        row = [str(i), f"{random.uniform(0, 1000):.2f}", str(random.randint(-500, 500)),
               random.choice(words), f"{random.uniform(-1, 1):.4f}", random.choice(words),
               str(random.randint(0, 10**9)), f"{random.uniform(0, 100):.1f}",
               random.choice(words) + " " + random.choice(words), ""]
        f.write(",".join('"' + v.replace('"', '""') + '"' if any(c in v for c in ',"')
                         else v for v in row) + "\n")
PY
}

median() { sort -n | sed -n 2p; }

run_timed() {  # label, command...
  label="$1"; shift
  for i in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$work/t" "$@" >/dev/null 2>"$work/err" ||
      { cat "$work/err"; exit 1; }
    cat "$work/t"
  done >"$work/$label.times"
  cut -d' ' -f1 "$work/$label.times" | median >"$work/$label.median"
  echo "$label: $(cat "$work/$label.median") s," \
       "peak $(cut -d' ' -f2 "$work/$label.times" | median) KB"
}
