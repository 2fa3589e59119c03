#!/usr/bin/env bash
# Builds the linux-release preset and runs every benchmark program in it.
# Arguments go to each program, e.g. --benchmark_filter=Resample or
# --benchmark_repetitions=5.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

jobs="${QB_BENCH_JOBS:-4}"
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j "$jobs"

status=0
for program in build/linux-release/bench/*_bench; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program" --benchmark_counters_tabular=true "$@" || status=1
done
exit "$status"
