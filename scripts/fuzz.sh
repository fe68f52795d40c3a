#!/usr/bin/env bash
# Builds the fuzz configuration (clang, libFuzzer, the code under test
# instrumented) and runs every fuzz target longer than the test command does:
#   scripts/fuzz.sh [SECONDS [WORKERS [TARGET...]]]
# SECONDS per target (default 300), WORKERS parallel processes per target
# (default 1). Targets: compile, store, expr, colour, csv (default: all five).
# Each target's corpus grows in build-fuzz/corpus/<target> (kept between
# runs; the seeds in tests/data/fuzz/<target> are read, never written); an
# input that fails is saved in build-fuzz/artifacts/. The edges covered are
# the "cov:" figure of each target's last line.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
workers=${2:-1}
shift $(($# > 2 ? 2 : $#))
targets=("$@")
((${#targets[@]})) || targets=(compile store expr colour csv)
scripts/setup.sh
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOR_FUZZ=ON \
  -DQOR_BENCH=OFF >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target fuzz
mkdir -p build-fuzz/artifacts
status=0
for t in "${targets[@]}"; do
  echo "== $t: $seconds s on $workers worker(s)"
  log=build-fuzz/artifacts/$t.log
  if FUZZ_ARTIFACTS=build-fuzz/artifacts/ tests/fuzz/run_fuzz.sh "build-fuzz/tests/${t}_fuzz" \
      "$seconds" "tests/data/fuzz/$t" "$workers" "build-fuzz/corpus/$t" >"$log" 2>&1; then
    grep -E "cov: [0-9]+" "$log" | tail -1
  else
    echo "$t: FAILED (see $log)"
    status=1
  fi
done
exit $status
