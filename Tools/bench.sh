#!/usr/bin/env bash
# Builds and runs the benchmarks; each prints its ratios at the end.
#   --smoke     each benchmark once, with the fewest iterations (a check that
#               they run, not a measurement); fails on the first that fails
#   --no-build  runs what build/ holds
# Other arguments pass to every benchmark (--benchmark_filter=..., ...).
set -euo pipefail
source "$(dirname "$0")/env.sh"
smoke=0 build=1 args=()
for a in "$@"; do
  case "$a" in
    --smoke) smoke=1 ;;
    --no-build) build=0 ;;
    *) args+=("$a") ;;
  esac
done
if [ "$build" = 1 ]; then
  bash "$VELMO_ROOT/Tools/setup.sh"
  configure_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$VELMO_ROOT/build" -j "$JOBS"
fi
# After a benchmark's own options: a benchmark that sets its own minimum time
# or iterations in code keeps them.
[ "$smoke" = 1 ] && args=(--benchmark_min_time=0.001 --benchmark_repetitions=1 "${args[@]}")
found=0
for b in "$VELMO_ROOT"/build/Bench/*Bench; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  if ! "$b" "${args[@]}"; then
    echo "bench.sh: $(basename "$b") failed" >&2
    exit 1
  fi
done
if [ "$found" = 0 ]; then
  echo "bench.sh: no benchmark in build/Bench (configured with -DVELMO_BUILD_BENCH=OFF?)" >&2
  exit 1
fi
