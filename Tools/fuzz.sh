#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for its time; fails
# when one finds a crash, a leak or a hang. The targets are the build's fuzz
# list (build-fuzz/fuzz-targets.txt): each folder declares its own with
# velmo_fuzzer (cmake/Velmo.cmake), its seeds and its time, so this script
# names none of them.
# Times: a target runs for its declared SECONDS, or for its SECONDS_VAR when
# the environment sets it: FUZZ_SECONDS (the serialized-file reader, 60),
# FUZZ_WEB_SECONDS (20), FUZZ_TEXTURE_SECONDS and FUZZ_FONT_SECONDS (the small
# time), FUZZ_CODEC_SECONDS, FUZZ_OCCLUSION_SECONDS, FUZZ_JSON_SECONDS (5 each),
# FUZZ_SOUND_SECONDS (10); every other target for FUZZ_SMALL_SECONDS (10). A
# target that declares RUNS reads that many inputs instead.
# Seeds: the content builder's seed files (`velmo-content seeds`) for those
# that ask, files of the tree copied into the target's seed folder, and what
# the target's seed script writes there with the content builder. New inputs
# go to build-fuzz/fuzz-corpus-NAME; inputs that fail are kept in
# build-fuzz/fuzz-artifacts/.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$VELMO_ROOT/Tools/setup.sh"

BUILD_DIR="$VELMO_ROOT/build-fuzz"
FUZZ_SMALL_SECONDS="${FUZZ_SMALL_SECONDS:-10}"

# No precompiled headers: clang names the header by absolute path where ccache
# cannot make it relative, so another clone would miss the cache on every file.
CC=clang CXX=clang++ configure_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMO_FUZZ=ON -DVELMO_BUILD_TESTS=OFF -DVELMO_BUILD_BENCH=OFF -DVELMO_PCH=OFF
# NAME|BINARY|SECONDS|SECONDS_VAR|RUNS|MAX_LEN|SEED_SCRIPT|SEED...
mapfile -t FUZZ_LIST < <(grep -v '^$' "$BUILD_DIR/fuzz-targets.txt")
FUZZ_TARGETS=()
for line in "${FUZZ_LIST[@]}"; do FUZZ_TARGETS+=("${line%%|*}"); done
# The seeds come from the normal build's content builder when there is one
# (the same bytes), so the clang build compiles only what the fuzzers need.
CONTENT_BUILDER="$VELMO_ROOT/build/Tools/ContentBuilder/velmo-content"
if [ ! -x "$CONTENT_BUILDER" ]; then
  CONTENT_BUILDER="$BUILD_DIR/Tools/ContentBuilder/velmo-content"
  FUZZ_TARGETS+=(velmo-content)
fi
cmake --build "$BUILD_DIR" -j "$JOBS" --target "${FUZZ_TARGETS[@]}"

CONTENT_SEEDS="$BUILD_DIR/fuzz-seeds"
ARTIFACTS="$BUILD_DIR/fuzz-artifacts"
rm -rf "$CONTENT_SEEDS"
mkdir -p "$CONTENT_SEEDS" "$ARTIFACTS"
"$CONTENT_BUILDER" seeds "$CONTENT_SEEDS"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
for line in "${FUZZ_LIST[@]}"; do
  IFS='|' read -r -a field <<<"$line"
  name="${field[0]}" binary="${field[1]}" seconds="${field[2]}" seconds_var="${field[3]:-}" runs="${field[4]:-}"
  max_len="${field[5]:-${MAX_LEN:-65536}}" script="${field[6]:-}"
  if [ "$seconds" = SMALL ]; then seconds="$FUZZ_SMALL_SECONDS"; fi
  if [ -n "$seconds_var" ] && [ -n "${!seconds_var:-}" ]; then seconds="${!seconds_var}"; fi
  limit=(-max_total_time="$seconds") span="$seconds s"
  if [ -n "$runs" ]; then limit=(-runs="$runs") span="$runs inputs"; fi
  # The target's seed folder, made afresh; seed folders are only read.
  seeds="$BUILD_DIR/fuzz-seeds-$name"
  corpus="$BUILD_DIR/fuzz-corpus-$name"
  rm -rf "$seeds"
  mkdir -p "$seeds" "$corpus"
  seed_folders=()
  for entry in "${field[@]:7}"; do
    if [ "$entry" = CONTENT ]; then
      seed_folders+=("$CONTENT_SEEDS")
      continue
    fi
    # A pattern that matches nothing adds nothing.
    for file in $entry; do
      if [ -f "$file" ]; then cp "$file" "$seeds/"; fi
    done
  done
  if [ -n "$script" ]; then bash "$script" "$seeds" "$CONTENT_BUILDER"; fi
  if [ -n "$(ls -A "$seeds")" ]; then seed_folders+=("$seeds"); fi
  echo "== fuzzing $name for $span"
  if ! "$binary" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
       -print_final_stats=1 -artifact_prefix="$ARTIFACTS/$name-" "$corpus" "${seed_folders[@]}"; then
    echo "fuzz.sh: $name failed; failing inputs:" >&2
    ls -l "$ARTIFACTS" >&2
    exit 1
  fi
  echo "fuzz.sh: no crash in $name in $span"
done
