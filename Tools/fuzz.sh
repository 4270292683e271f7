#!/usr/bin/env bash
# Fuzzes the serialized-file reader: builds the libFuzzer target with clang,
# writes a seed corpus with the content builder, runs the fuzzer for
# FUZZ_SECONDS (default 60) and fails when it finds a crash, a leak or a hang.
# Then runs each smaller parser's fuzzer (texture decoders, image blits, the
# shader fog patcher, the user defaults' reader) for FUZZ_SMALL_SECONDS
# (default 10) from an empty corpus.
# Inputs that fail are kept in build-fuzz/fuzz-artifacts/.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$VELMO_ROOT/Tools/setup.sh"

BUILD_DIR="$VELMO_ROOT/build-fuzz"
FUZZ_SECONDS="${FUZZ_SECONDS:-60}"

# No precompiled headers: clang names the header by absolute path where ccache
# cannot make it relative, so another clone would miss the cache on every file.
CC=clang CXX=clang++ configure_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMO_FUZZ=ON -DVELMO_BUILD_TESTS=OFF -DVELMO_BUILD_BENCH=OFF -DVELMO_PCH=OFF
# The seeds come from the normal build's content builder when there is one
# (the same bytes), so the clang build compiles only what the fuzzer needs.
CONTENT_BUILDER="$VELMO_ROOT/build/Tools/ContentBuilder/velmo-content"
FUZZ_SMALL_SECONDS="${FUZZ_SMALL_SECONDS:-10}"
# name:folder of each smaller fuzzer, under the build folder.
SMALL_FUZZERS=(PVRTCDecoderFuzzer:Runtime/GfxDevice/Image ETC2DecoderFuzzer:Runtime/GfxDevice/Image
               ImageBlitFuzzer:Runtime/GfxDevice/Image GlslFogPatchFuzzer:Runtime/GfxDevice
               UserDefaultsFuzzer:Platform/Apple)
FUZZ_TARGETS=(SerializedFileFuzzer)
for entry in "${SMALL_FUZZERS[@]}"; do FUZZ_TARGETS+=("${entry%%:*}"); done
if [ ! -x "$CONTENT_BUILDER" ]; then
  CONTENT_BUILDER="$BUILD_DIR/Tools/ContentBuilder/velmo-content"
  FUZZ_TARGETS+=(velmo-content)
fi
cmake --build "$BUILD_DIR" -j "$JOBS" --target "${FUZZ_TARGETS[@]}"

FUZZER="$BUILD_DIR/Runtime/Serialize/SerializedFileFuzzer"
SEEDS="$BUILD_DIR/fuzz-seeds"
CORPUS="$BUILD_DIR/fuzz-corpus"
ARTIFACTS="$BUILD_DIR/fuzz-artifacts"
rm -rf "$SEEDS"
mkdir -p "$SEEDS" "$CORPUS" "$ARTIFACTS"
"$CONTENT_BUILDER" seeds "$SEEDS"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
echo "== fuzzing the serialized-file reader for $FUZZ_SECONDS s"
# New inputs go to the first folder; the seeds are only read.
if ! "$FUZZER" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
     -print_final_stats=1 -artifact_prefix="$ARTIFACTS/" "$CORPUS" "$SEEDS"; then
  echo "fuzz.sh: the fuzzer failed; failing inputs:" >&2
  ls -l "$ARTIFACTS" >&2
  exit 1
fi
echo "fuzz.sh: no crash in $FUZZ_SECONDS s"

for entry in "${SMALL_FUZZERS[@]}"; do
  name="${entry%%:*}"
  corpus="$BUILD_DIR/fuzz-corpus-$name"
  mkdir -p "$corpus"
  echo "== fuzzing $name for $FUZZ_SMALL_SECONDS s"
  if ! "$BUILD_DIR/${entry#*:}/$name" -max_total_time="$FUZZ_SMALL_SECONDS" -timeout=10 -rss_limit_mb=2048 \
       -max_len=65536 -print_final_stats=1 -artifact_prefix="$ARTIFACTS/$name-" "$corpus"; then
    echo "fuzz.sh: $name failed; failing inputs:" >&2
    ls -l "$ARTIFACTS" >&2
    exit 1
  fi
done
echo "fuzz.sh: no crash in the smaller fuzzers"
