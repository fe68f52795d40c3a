#!/usr/bin/env bash
# Runs one libFuzzer target from its seed corpus for a bounded time:
#   run_fuzz.sh TARGET SECONDS SEEDS [WORKERS [CORPUS]]
# New inputs go to CORPUS (default: a scratch folder removed afterwards),
# never into the seed folder. With WORKERS above 1, that many processes fuzz
# in parallel. The last line of the output gives the edges covered ("cov:").
set -euo pipefail
target=$1 seconds=$2 seeds=$3 workers=${4:-1} corpus=${5:-}
scratch=""
if [ -z "$corpus" ]; then
  scratch=$(mktemp -d)
  corpus=$scratch
  trap 'rm -rf "$scratch"' EXIT
fi
mkdir -p "$corpus"
# Leaks inside outside libraries' own caches are not ours to report.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
options=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=8192
         -print_final_stats=1)
if [ "$workers" -gt 1 ]; then
  options+=(-fork="$workers" -ignore_crashes=0)
fi
# An input that fails is written to FUZZ_ARTIFACTS (default: the working
# folder) as crash-..., leak-... or timeout-...
"$target" "${options[@]}" -artifact_prefix="${FUZZ_ARTIFACTS:-./}" "$corpus" "$seeds"
