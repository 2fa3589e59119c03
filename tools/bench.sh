#!/usr/bin/env bash
# Builds the linux-release preset and runs every benchmark program in it.
# Arguments go to each program, e.g. --benchmark_filter=Resample or
# --benchmark_repetitions=3 --benchmark_report_aggregates_only=true.
#
# Freed memory stays in the process (glibc: no mmap for large blocks, no
# trimming), so that every run works on memory touched before and the time
# per element does not depend on how the machine pays for fresh pages (see
# docs/PERFORMANCE.md). QB_BENCH_FRESH_PAGES=1 runs with glibc's defaults.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

jobs="${QB_BENCH_JOBS:-4}"
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j "$jobs"

if [ "${QB_BENCH_FRESH_PAGES:-0}" != 1 ]; then
  export GLIBC_TUNABLES="glibc.malloc.mmap_max=0:glibc.malloc.trim_threshold=1099511627776"
fi

status=0
for program in build/linux-release/bench/*_bench; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program" --benchmark_counters_tabular=true "$@" || status=1
done
exit "$status"
