#!/usr/bin/env bash
# Installs what is missing, runs the project checks, then two builds: the
# optimised one with g++ (libraries, programs, benchmarks; it runs the main
# program and each benchmark once, briefly) and the AddressSanitizer +
# UndefinedBehaviorSanitizer one with clang, which builds and runs every test;
# ends with a short fuzz run. Each phase prints how long it took.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$VELMO_ROOT/Tools/setup.sh"

started=$SECONDS
phase_started=$SECONDS
phase_done() {
  echo "== $1: $((SECONDS - phase_started)) s (total $((SECONDS - started)) s)"
  phase_started=$SECONDS
}

# The three builds take tens of gigabytes: say how much room there is, so a
# full disk shows as such and not as a compiler's crash.
echo "== disk: $(df -Ph "$VELMO_ROOT" | awk 'NR == 2 {print $4 " free of " $2}')"

# Every project check (Tools/check-*): include directions, merge markers.
for check in "$VELMO_ROOT"/Tools/check-*; do
  echo "== $(basename "$check")"
  bash "$check"
done

# The optimised build compiles no test: the sanitizer build runs them all, and
# compiling them twice was most of the run's time.
echo "== build: configure and build (libraries, programs, benchmarks)"
configure_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_BUILD_TESTS=OFF
cmake --build "$VELMO_ROOT/build" -j "$JOBS"
phase_done "build: build"
echo "== build: main program (headless, then with --window under xvfb-run)"
"$VELMO_ROOT/build/Classes/velmo" >/dev/null
if command -v xvfb-run >/dev/null; then
  xvfb-run -a "$VELMO_ROOT/build/Classes/velmo" --window --frames 120 >/dev/null
fi
echo "== build: texture demo, levels 2 and 3 (pixels checked)"
for level in 2 3; do
  "$VELMO_ROOT/build/Tools/TexDemo/velmo-texdemo" --level "$level" --check \
    --out "$VELMO_ROOT/build/Tools/TexDemo/level$level" >/dev/null
done
echo "== build: shader tool, levels 2 and 3 (a GLSL and a fixed-function shader, pixels checked)"
shaders="$VELMO_ROOT/Content/Shaders"
for level in 2 3; do
  "$VELMO_ROOT/build/Tools/ShaderTool/velmo-shader" draw "$shaders/Demo-Color.shader" --level "$level" \
    --png "$VELMO_ROOT/build/Tools/ShaderTool/color$level.png" --set _Color=0,1,0,1 --check 64,64=0,255,0,255 >/dev/null
  "$VELMO_ROOT/build/Tools/ShaderTool/velmo-shader" draw "$shaders/Demo-TextureBlend.shader" --level "$level" \
    --png "$VELMO_ROOT/build/Tools/ShaderTool/blend$level.png" --clear 0,0,255,255 --set _Color=1,0,0,0.5 \
    --set _SrcBlend=5 --set _DstBlend=10 --check 64,64=128,0,128,191 >/dev/null
done
echo "== build: mesh demo, levels 2 and 3 (pixels and draw calls checked)"
for level in 2 3; do
  "$VELMO_ROOT/build/Tools/MeshDemo/velmo-meshdemo" --level "$level" --check \
    --png "$VELMO_ROOT/build/Tools/MeshDemo/level$level.png" >/dev/null
done
echo "== build: each benchmark once, briefly (Tools/bench.sh --smoke)"
bench_log="$VELMO_ROOT/build/bench-smoke.log"
if ! bash "$VELMO_ROOT/Tools/bench.sh" --smoke --no-build >"$bench_log" 2>&1; then
  tail -n 40 "$bench_log"
  exit 1
fi
phase_done "build: main program and benchmarks"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# clang compiles the unoptimised sanitizer build in about half g++'s time, and
# its UBSan reports more (null + offset, invalid enumeration loads).
# Precompiled headers stay on: cold, they are faster.
echo "== build-asan: configure and build with clang (every test)"
# CMake keeps the compiler a folder was first configured with (and a changed
# one drops the other options), so a folder configured with g++ starts over.
asan_cache="$VELMO_ROOT/build-asan/CMakeCache.txt"
if [ -f "$asan_cache" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' "$asan_cache"; then
  rm -rf "$asan_cache" "$VELMO_ROOT/build-asan/CMakeFiles"
fi
CC=clang CXX=clang++ configure_build build-asan \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_SANITIZE=ON -DVELMO_BUILD_BENCH=OFF
cmake --build "$VELMO_ROOT/build-asan" -j "$JOBS" --target velmo-tests
phase_done "build-asan: build"
echo "== build-asan: tests"
# The software rasterizer draws on the caller's thread: its worker threads hold
# a loaded driver's thread-local data, which the leak checker's stop-the-world
# at a test's exit can trip over on a busy machine.
(cd "$VELMO_ROOT/build-asan" && LP_NUM_THREADS="${LP_NUM_THREADS:-0}" ctest --output-on-failure -j "$JOBS")
phase_done "build-asan: tests"

# A short fuzz run of the serialized-file reader (clang, libFuzzer).
if [ -f "$VELMO_ROOT/Runtime/Serialize/Fuzz/SerializedFileFuzzer.cpp" ] && [ -f "$VELMO_ROOT/Tools/fuzz.sh" ]; then
  # Shorter than fuzz.sh's own defaults: keeps a two-core run well inside its budget.
  FUZZ_SECONDS="${FUZZ_SECONDS:-40}" FUZZ_WEB_SECONDS="${FUZZ_WEB_SECONDS:-15}" \
    FUZZ_SMALL_SECONDS="${FUZZ_SMALL_SECONDS:-5}" bash "$VELMO_ROOT/Tools/fuzz.sh"
  phase_done "fuzz build and run"
fi
