#!/usr/bin/env bash
# Builds and runs the benchmarks; each prints its ratios at the end.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$VELMO_ROOT/Tools/setup.sh"
configure_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$VELMO_ROOT/build" -j "$JOBS"
for b in "$VELMO_ROOT"/build/Bench/*Bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
