#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal
# build, and an AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$VELMO_ROOT/Tools/setup.sh"

run_suite() {
  local dir="$1"; shift
  echo "== $dir: configure and build"
  configure_build "$dir" "$@"
  cmake --build "$VELMO_ROOT/$dir" -j "$JOBS"
  echo "== $dir: tests"
  (cd "$VELMO_ROOT/$dir" && ctest --output-on-failure -j "$JOBS")
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== build: main program"
"$VELMO_ROOT/build/Classes/velmo" >/dev/null
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
run_suite build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_SANITIZE=ON -DVELMO_BUILD_BENCH=OFF

# A short fuzz run of the serialized-file reader (clang, libFuzzer).
if [ -f "$VELMO_ROOT/Runtime/Serialize/Fuzz/SerializedFileFuzzer.cpp" ] && [ -f "$VELMO_ROOT/Tools/fuzz.sh" ]; then
  FUZZ_SECONDS="${FUZZ_SECONDS:-60}" bash "$VELMO_ROOT/Tools/fuzz.sh"
fi
