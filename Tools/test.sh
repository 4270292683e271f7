#!/usr/bin/env bash
# Installs what is missing, runs the project checks, then builds and runs
# every test twice: a normal build, and an AddressSanitizer +
# UndefinedBehaviorSanitizer build; ends with a short fuzz run. Each phase
# prints how long it took.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$VELMO_ROOT/Tools/setup.sh"

started=$SECONDS
phase_started=$SECONDS
phase_done() {
  echo "== $1: $((SECONDS - phase_started)) s (total $((SECONDS - started)) s)"
  phase_started=$SECONDS
}

# Every project check (Tools/check-*): include directions, merge markers.
for check in "$VELMO_ROOT"/Tools/check-*; do
  echo "== $(basename "$check")"
  bash "$check"
done

# run_suite DIR TARGET [cmake options...]: TARGET "all" builds everything.
run_suite() {
  local dir="$1" target="$2"; shift 2
  echo "== $dir: configure and build"
  configure_build "$dir" "$@"
  cmake --build "$VELMO_ROOT/$dir" -j "$JOBS" --target "$target"
  phase_done "$dir: build"
  echo "== $dir: tests"
  (cd "$VELMO_ROOT/$dir" && ctest --output-on-failure -j "$JOBS")
  phase_done "$dir: tests"
}

run_suite build all -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== build: main program (headless, then with --window under xvfb-run)"
"$VELMO_ROOT/build/Classes/velmo" >/dev/null
if command -v xvfb-run >/dev/null; then
  xvfb-run -a "$VELMO_ROOT/build/Classes/velmo" --window --frames 120 >/dev/null
fi
# The sanitizer build compiles only what its tests need (the normal build has
# built the programs and benchmarks).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
run_suite build-asan velmo-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_SANITIZE=ON -DVELMO_BUILD_BENCH=OFF

# A short fuzz run of the serialized-file reader (clang, libFuzzer).
if [ -f "$VELMO_ROOT/Runtime/Serialize/Fuzz/SerializedFileFuzzer.cpp" ] && [ -f "$VELMO_ROOT/Tools/fuzz.sh" ]; then
  # Shorter than fuzz.sh's own defaults: keeps a two-core run well inside its budget.
  FUZZ_SECONDS="${FUZZ_SECONDS:-40}" FUZZ_WEB_SECONDS="${FUZZ_WEB_SECONDS:-15}" \
    FUZZ_SMALL_SECONDS="${FUZZ_SMALL_SECONDS:-5}" bash "$VELMO_ROOT/Tools/fuzz.sh"
  phase_done "fuzz build and run"
fi
