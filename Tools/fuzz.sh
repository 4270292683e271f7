#!/usr/bin/env bash
# Fuzzes the serialized-file reader: builds the libFuzzer target with clang,
# writes a seed corpus with the content builder, runs the fuzzer for
# FUZZ_SECONDS (default 60) and fails when it finds a crash, a leak or a hang.
# Then the same reader with the texture module's classes (its readers and the
# pixels they keep) for FUZZ_TEXTURE_SECONDS (default: FUZZ_SMALL_SECONDS),
# from the same seeds.
# Then the web-file reader for FUZZ_WEB_SECONDS (default 20), seeded with the
# content builder's web files (LZMA and raw) and the xz-made test fixtures.
# Then runs each smaller parser's fuzzer (texture decoders, image blits, the
# shader fog patcher, the user defaults' reader, the procedural kit's package
# reader) for FUZZ_SMALL_SECONDS
# (default 10) from an empty corpus, the PNG/JPEG decoders for
# FUZZ_CODEC_SECONDS (default 5) from the seed files in their Fuzz/Seeds folder,
# and the shader language's parse for FUZZ_SMALL_SECONDS from the parser's test
# shaders and the content's shaders.
# Then the mesh reader and the mesh decompression for FUZZ_SMALL_SECONDS from
# the content builder's seeds, the animation readers (clips, avatars, override
# controllers, the Animation component; files and bare streams) the same way,
# and the scene settings reader (with the
# occlusion build over what it read) the same way.
# Then the navigation tile-set loader for FUZZ_SMALL_SECONDS, self-seeded from
# the tile writer.
# Then the occlusion data reader for FUZZ_OCCLUSION_SECONDS (default 5) from a
# few small blobs written here.
# Then the JSON reader for FUZZ_JSON_SECONDS (default 5) from its seed
# documents (Platform/Plugins/Fuzz/Seeds) and the content's atlas documents,
# and the atlas document reading over it for as long, from its own seeds
# (Game/Sprites/Fuzz/Seeds: a demo document and edge cases) and the same documents.
# Then the font reader with text caching for FUZZ_FONT_SECONDS (default:
# FUZZ_SMALL_SECONDS) from fonts the content builder writes here over the
# installed Debian fonts (dynamic) and a small static font, as files and as
# bare font streams, each behind a text request (size, style, text, rich-text
# changes; see Runtime/Fonts/Fuzz/FontReadFuzzer.cpp).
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
FUZZ_TEXTURE_SECONDS="${FUZZ_TEXTURE_SECONDS:-$FUZZ_SMALL_SECONDS}"
# name:folder of each smaller fuzzer, under the build folder.
SMALL_FUZZERS=(PVRTCDecoderFuzzer:Runtime/GfxDevice/Image ETC2DecoderFuzzer:Runtime/GfxDevice/Image
               ImageBlitFuzzer:Runtime/GfxDevice/Image GlslFogPatchFuzzer:Runtime/GfxDevice
               UserDefaultsFuzzer:Platform/Apple ProceduralPackageFuzzer:Platform/Procedural)
FUZZ_WEB_SECONDS="${FUZZ_WEB_SECONDS:-20}"
FUZZ_CODEC_SECONDS="${FUZZ_CODEC_SECONDS:-5}"
FUZZ_OCCLUSION_SECONDS="${FUZZ_OCCLUSION_SECONDS:-5}"
FUZZ_FONT_SECONDS="${FUZZ_FONT_SECONDS:-$FUZZ_SMALL_SECONDS}"
FUZZ_JSON_SECONDS="${FUZZ_JSON_SECONDS:-5}"
FUZZ_TARGETS=(SerializedFileFuzzer TextureFileFuzzer WebFileFuzzer ImageCodecFuzzer ShaderParseFuzzer MeshReadFuzzer
              OcclusionDataFuzzer SceneSettingsReadFuzzer FontReadFuzzer JsonReaderFuzzer AtlasDocumentFuzzer
              AnimationReadFuzzer NavMeshTileSetFuzzer)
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

# run_fuzzer LABEL BINARY SECONDS NAME CORPUS [SEEDS...]: one fuzzer's run (new
# inputs go to CORPUS, seed folders are only read); a crash, leak or hang lists
# the failing inputs (kept as ARTIFACTS/NAME*) and fails the script.
run_fuzzer() {
  local label="$1" binary="$2" seconds="$3" name="$4"
  shift 4
  echo "== fuzzing $label for $seconds s"
  if ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="${MAX_LEN:-65536}" \
       -print_final_stats=1 -artifact_prefix="$ARTIFACTS/$name" "$@"; then
    echo "fuzz.sh: $label failed; failing inputs:" >&2
    ls -l "$ARTIFACTS" >&2
    exit 1
  fi
}
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
run_fuzzer "the serialized-file reader" "$FUZZER" "$FUZZ_SECONDS" "" "$CORPUS" "$SEEDS"
echo "fuzz.sh: no crash in $FUZZ_SECONDS s"

TEXTURE_CORPUS="$BUILD_DIR/fuzz-corpus-TextureFileFuzzer"
mkdir -p "$TEXTURE_CORPUS"
run_fuzzer "the serialized-file reader with the texture classes" "$BUILD_DIR/Runtime/Textures/TextureFileFuzzer" \
  "$FUZZ_TEXTURE_SECONDS" TextureFileFuzzer- "$TEXTURE_CORPUS" "$SEEDS"
echo "fuzz.sh: no crash in the texture readers in $FUZZ_TEXTURE_SECONDS s"

WEB_SEEDS="$BUILD_DIR/fuzz-seeds-web"
WEB_CORPUS="$BUILD_DIR/fuzz-corpus-web"
rm -rf "$WEB_SEEDS"
mkdir -p "$WEB_SEEDS" "$WEB_CORPUS"
printf 'Hello from the content builder\n' > "$WEB_SEEDS/hello.txt"
head -c 6000 "$VELMO_ROOT/Runtime/Player/Web/FileStream.h" > "$WEB_SEEDS/text.txt"
for kind in "" --raw; do
  "$CONTENT_BUILDER" webfile $kind "$WEB_SEEDS/builder$kind.web" hello.txt="$WEB_SEEDS/hello.txt" \
    text.txt="$WEB_SEEDS/text.txt" empty=/dev/null
done
rm "$WEB_SEEDS/hello.txt" "$WEB_SEEDS/text.txt"
cp "$VELMO_ROOT"/Runtime/Player/Web/Tests/Fixtures/*.web "$WEB_SEEDS/"
run_fuzzer "the web-file reader" "$BUILD_DIR/Runtime/Player/Web/WebFileFuzzer" "$FUZZ_WEB_SECONDS" WebFileFuzzer- \
  "$WEB_CORPUS" "$WEB_SEEDS"
echo "fuzz.sh: no crash in the web-file reader in $FUZZ_WEB_SECONDS s"

for entry in "${SMALL_FUZZERS[@]}"; do
  name="${entry%%:*}"
  corpus="$BUILD_DIR/fuzz-corpus-$name"
  mkdir -p "$corpus"
  run_fuzzer "$name" "$BUILD_DIR/${entry#*:}/$name" "$FUZZ_SMALL_SECONDS" "$name-" "$corpus"
done
echo "fuzz.sh: no crash in the smaller fuzzers"

# The codecs need real files to get past the headers: a few small PNGs and
# JPEGs (grey, palette, transparency, 16-bit, interlaced, progressive).
CODEC_CORPUS="$BUILD_DIR/fuzz-corpus-ImageCodecFuzzer"
mkdir -p "$CODEC_CORPUS"
run_fuzzer ImageCodecFuzzer "$BUILD_DIR/Runtime/GfxDevice/Image/ImageCodecFuzzer" "$FUZZ_CODEC_SECONDS" \
  ImageCodecFuzzer- "$CODEC_CORPUS" "$VELMO_ROOT/Runtime/GfxDevice/Image/Fuzz/Seeds/ImageCodecFuzzer"
echo "fuzz.sh: no crash in the image codecs in $FUZZ_CODEC_SECONDS s"

SHADER_SEEDS="$BUILD_DIR/fuzz-seeds-shaders"
SHADER_CORPUS="$BUILD_DIR/fuzz-corpus-ShaderParseFuzzer"
rm -rf "$SHADER_SEEDS"
mkdir -p "$SHADER_SEEDS" "$SHADER_CORPUS"
cp "$VELMO_ROOT"/Runtime/Shaders/Tests/Fixtures/Parser/*.shader "$SHADER_SEEDS/"
if compgen -G "$VELMO_ROOT/Content/Shaders/*.shader" > /dev/null; then
  cp "$VELMO_ROOT"/Content/Shaders/*.shader "$SHADER_SEEDS/"
fi
run_fuzzer ShaderParseFuzzer "$BUILD_DIR/Runtime/Shaders/ShaderParseFuzzer" "$FUZZ_SMALL_SECONDS" \
  ShaderParseFuzzer- "$SHADER_CORPUS" "$SHADER_SEEDS"
echo "fuzz.sh: no crash in the shader parse in $FUZZ_SMALL_SECONDS s"

MESH_CORPUS="$BUILD_DIR/fuzz-corpus-MeshReadFuzzer"
mkdir -p "$MESH_CORPUS"
run_fuzzer MeshReadFuzzer "$BUILD_DIR/Runtime/Mesh/MeshReadFuzzer" "$FUZZ_SMALL_SECONDS" MeshReadFuzzer- \
  "$MESH_CORPUS" "$SEEDS"
echo "fuzz.sh: no crash in the mesh reader in $FUZZ_SMALL_SECONDS s"

ANIMATION_CORPUS="$BUILD_DIR/fuzz-corpus-AnimationReadFuzzer"
mkdir -p "$ANIMATION_CORPUS"
run_fuzzer AnimationReadFuzzer "$BUILD_DIR/Runtime/Animation/AnimationReadFuzzer" "$FUZZ_SMALL_SECONDS" \
  AnimationReadFuzzer- "$ANIMATION_CORPUS" "$SEEDS"
echo "fuzz.sh: no crash in the animation readers in $FUZZ_SMALL_SECONDS s"

SCENE_SETTINGS_CORPUS="$BUILD_DIR/fuzz-corpus-SceneSettingsReadFuzzer"
mkdir -p "$SCENE_SETTINGS_CORPUS"
run_fuzzer SceneSettingsReadFuzzer "$BUILD_DIR/Runtime/Camera/SceneSettingsReadFuzzer" "$FUZZ_SMALL_SECONDS" \
  SceneSettingsReadFuzzer- "$SCENE_SETTINGS_CORPUS" "$SEEDS"
echo "fuzz.sh: no crash in the scene settings reader in $FUZZ_SMALL_SECONDS s"

# Self-seeded: inputs with an odd first byte patch a writer-made tile set.
NAV_CORPUS="$BUILD_DIR/fuzz-corpus-NavMeshTileSetFuzzer"
mkdir -p "$NAV_CORPUS"
run_fuzzer NavMeshTileSetFuzzer "$BUILD_DIR/Runtime/Navigation/MeshRuntime/NavMeshTileSetFuzzer" \
  "$FUZZ_SMALL_SECONDS" NavMeshTileSetFuzzer- "$NAV_CORPUS"
echo "fuzz.sh: no crash in the navigation tile-set loader in $FUZZ_SMALL_SECONDS s"

# Seeds: empty data, one object and two gates, and another version.
OCCLUSION_SEEDS="$BUILD_DIR/fuzz-seeds-occlusion"
OCCLUSION_CORPUS="$BUILD_DIR/fuzz-corpus-OcclusionDataFuzzer"
rm -rf "$OCCLUSION_SEEDS"
mkdir -p "$OCCLUSION_SEEDS" "$OCCLUSION_CORPUS"
printf 'VOCC\x01\0\0\0\0\0\0\0\0\0\0\0' > "$OCCLUSION_SEEDS/empty.vocc"
printf 'VOCC\x01\0\0\0\x01\0\0\0\x02\0\0\0\x07\0\0\0\0\0\x80\xbf\0\0\x80\xbf\0\0\x20\xc1\0\0\x80\x3f\0\0\x80\x3f\0\0\0\0\x08\0\0\0\x09\0\0\0' \
  > "$OCCLUSION_SEEDS/one-object.vocc"
printf 'VOCC\x02\0\0\0\x01\0\0\0\0\0\0\0' > "$OCCLUSION_SEEDS/outdated.vocc"
run_fuzzer OcclusionDataFuzzer "$BUILD_DIR/Platform/Occlusion/OcclusionDataFuzzer" "$FUZZ_OCCLUSION_SECONDS" \
  OcclusionDataFuzzer- "$OCCLUSION_CORPUS" "$OCCLUSION_SEEDS"
echo "fuzz.sh: no crash in the occlusion data reader in $FUZZ_OCCLUSION_SECONDS s"

JSON_SEEDS="$BUILD_DIR/fuzz-seeds-json"
JSON_CORPUS="$BUILD_DIR/fuzz-corpus-JsonReaderFuzzer"
rm -rf "$JSON_SEEDS"
mkdir -p "$JSON_SEEDS" "$JSON_CORPUS"
cp "$VELMO_ROOT"/Platform/Plugins/Fuzz/Seeds/JsonReaderFuzzer/*.json "$JSON_SEEDS/"
if compgen -G "$VELMO_ROOT/Content/Textures/*.json" > /dev/null; then
  cp "$VELMO_ROOT"/Content/Textures/*.json "$JSON_SEEDS/"
fi
run_fuzzer JsonReaderFuzzer "$BUILD_DIR/Platform/Plugins/JsonReaderFuzzer" "$FUZZ_JSON_SECONDS" JsonReaderFuzzer- \
  "$JSON_CORPUS" "$JSON_SEEDS"
echo "fuzz.sh: no crash in the JSON reader in $FUZZ_JSON_SECONDS s"
ATLAS_SEEDS="$BUILD_DIR/fuzz-seeds-atlas"
ATLAS_CORPUS="$BUILD_DIR/fuzz-corpus-AtlasDocumentFuzzer"
rm -rf "$ATLAS_SEEDS"
mkdir -p "$ATLAS_SEEDS" "$ATLAS_CORPUS"
cp "$VELMO_ROOT"/Game/Sprites/Fuzz/Seeds/AtlasDocumentFuzzer/*.json "$ATLAS_SEEDS/"
if compgen -G "$VELMO_ROOT/Content/Textures/*.json" > /dev/null; then
  cp "$VELMO_ROOT"/Content/Textures/*.json "$ATLAS_SEEDS/"
fi
run_fuzzer AtlasDocumentFuzzer "$BUILD_DIR/Game/Sprites/AtlasDocumentFuzzer" "$FUZZ_JSON_SECONDS" AtlasDocumentFuzzer- \
  "$ATLAS_CORPUS" "$ATLAS_SEEDS"
echo "fuzz.sh: no crash in the atlas document reading in $FUZZ_JSON_SECONDS s"

# Font seeds: the files embed the installed fonts, so they are made here and
# never kept in the repository. Each file sits behind a text request: size
# (two bytes, 1 + value % 512), style, length n, n UTF-16 code units, then the
# count of rich-text changes and 4 bytes each (start, length, flags, size).
FONT_SEEDS="$BUILD_DIR/fuzz-seeds-fonts"
FONT_CORPUS="$BUILD_DIR/fuzz-corpus-FontReadFuzzer"
rm -rf "$FONT_SEEDS"
mkdir -p "$FONT_SEEDS/descriptions" "$FONT_CORPUS"
write_font_description() { # NAME FONTFILE FAMILY SIZE
  cat > "$FONT_SEEDS/descriptions/$1.json" <<EOF
{"objects": [
  {"class": "Font", "id": 2, "fontFile": "$2", "fields": {"m_Name": "$1", "m_ConvertCase": -2, "m_FontSize": $4,
   "m_FontNames": ["$3"], "m_LineSpacing": 18, "m_Ascent": 14, "m_Texture": 3}},
  {"class": "Texture2D", "id": 3, "size": [256, 256], "format": "Alpha8", "mipmaps": false,
   "fields": {"m_Name": "Font Texture"}}]}
EOF
}
write_font_description liberation /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf "Liberation Sans" 16
write_font_description dejavu-bold /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf "DejaVu Sans" 24
cat > "$FONT_SEEDS/descriptions/static.json" <<'EOF'
{"objects": [{"class": "Font", "id": 2, "fields": {"m_Name": "Static", "m_FontSize": 12, "m_AsciiStartOffset": 32,
  "m_LineSpacing": 14, "m_KerningValues": [[[65, 66], -1.5]], "m_CharacterRects": [
  {"index": 33, "uv": {"x": 0, "y": 0, "width": 0.1, "height": 0.1}, "vert": {"x": 0, "y": 0, "width": 8, "height": -10},
   "width": 8, "flipped": false},
  {"index": 300, "uv": {"x": 0.1, "y": 0, "width": 0.1, "height": 0.1}, "vert": {"x": 1, "y": -1, "width": 6, "height": -9},
   "width": 7, "flipped": true}]}}]}
EOF
for name in liberation dejavu-bold static; do
  "$CONTENT_BUILDER" build "$FONT_SEEDS/descriptions/$name.json" "$FONT_SEEDS/$name.assets" > /dev/null
done
# "Hello" at 16, plain; "Ab" with the euro sign and u-umlaut at 40, bold, its
# its second and third characters at size 60 and italic; "ABA" at 12, italic.
{ printf '\x0f\0\0\x05H\0e\0l\0l\0o\0\0'; cat "$FONT_SEEDS/liberation.assets"; } > "$FONT_SEEDS/liberation-hello"
{ printf '\x27\0\x01\x04A\0b\0\xac\x20\xfc\0\x02\x01\0\x0a\x3c\x03\0\x82\0'
  cat "$FONT_SEEDS/dejavu-bold.assets"; } > "$FONT_SEEDS/dejavu-bold-mixed"
{ printf '\x0b\0\x02\x03A\0B\0A\0\0'; cat "$FONT_SEEDS/static.assets"; } > "$FONT_SEEDS/static-kerned"
# The same fonts as bare streams (the fuzzer also reads its input as one
# font's stream): the first object's bytes, where the builder's dump places them.
font_stream() { # FILE
  local offset size
  "$CONTENT_BUILDER" dump "$1" > "$FONT_SEEDS/descriptions/dump.json" 2>/dev/null
  offset=$(sed -n 's/.*"offset": \([0-9]*\).*/\1/p' "$FONT_SEEDS/descriptions/dump.json" | head -n 1)
  size=$(sed -n 's/.*"size": \([0-9]*\).*/\1/p' "$FONT_SEEDS/descriptions/dump.json" | head -n 1)
  dd if="$1" bs=1 skip="$offset" count="$size" status=none
}
{ printf '\x0f\0\0\x05H\0e\0l\0l\0o\0\0'; font_stream "$FONT_SEEDS/liberation.assets"; } > "$FONT_SEEDS/liberation-stream"
{ printf '\x0b\0\0\x03A\0B\0!\0\0'; font_stream "$FONT_SEEDS/static.assets"; } > "$FONT_SEEDS/static-stream"
rm -r "$FONT_SEEDS/descriptions" "$FONT_SEEDS"/*.assets
# The seeds are whole font files: a larger input limit than the others'.
MAX_LEN=1048576 run_fuzzer FontReadFuzzer "$BUILD_DIR/Runtime/Fonts/FontReadFuzzer" "$FUZZ_FONT_SECONDS" \
  FontReadFuzzer- "$FONT_CORPUS" "$FONT_SEEDS"
echo "fuzz.sh: no crash in the font reader in $FUZZ_FONT_SECONDS s"

# The sound kit's sounds from bytes (every type, sample and stream) for
# FUZZ_SOUND_SECONDS (default 10), from the seeds in its Fuzz/Seeds folder
# (small WAV, AIFF, Ogg, MP3 and module files behind their two pick bytes).
FUZZ_SOUND_SECONDS="${FUZZ_SOUND_SECONDS:-10}"
cmake --build "$BUILD_DIR" -j "$JOBS" --target SoundKitSoundFuzzer
SOUND_CORPUS="$BUILD_DIR/fuzz-corpus-SoundKitSoundFuzzer"
mkdir -p "$SOUND_CORPUS"
run_fuzzer SoundKitSoundFuzzer "$BUILD_DIR/Platform/SoundKit/SoundKitSoundFuzzer" "$FUZZ_SOUND_SECONDS" \
  SoundKitSoundFuzzer- "$SOUND_CORPUS" "$VELMO_ROOT/Platform/SoundKit/Fuzz/Seeds/SoundKitSoundFuzzer"
echo "fuzz.sh: no crash in the sound kit's sounds in $FUZZ_SOUND_SECONDS s"
