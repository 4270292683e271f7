#!/usr/bin/env bash
# The font fuzzer's seeds, written with the content builder over the installed
# Debian fonts (dynamic) and a small static font, as files and as bare font
# streams, each behind a text request (see FontReadFuzzer.cpp).
#   FontReadFuzzerSeeds.sh SEED_FOLDER CONTENT_BUILDER   (Tools/fuzz.sh runs it)
set -euo pipefail
seeds="$1" builder="$2"
# The files embed the installed fonts, so they are made at fuzz time and
# never kept in the repository. Each file sits behind a text request: size
# (two bytes, 1 + value % 512), style, length n, n UTF-16 code units, then the
# count of rich-text changes and 4 bytes each (start, length, flags, size).
mkdir -p "$seeds/descriptions"
write_font_description() { # NAME FONTFILE FAMILY SIZE
  cat > "$seeds/descriptions/$1.json" <<EOF
{"objects": [
  {"class": "Font", "id": 2, "fontFile": "$2", "fields": {"m_Name": "$1", "m_ConvertCase": -2, "m_FontSize": $4,
   "m_FontNames": ["$3"], "m_LineSpacing": 18, "m_Ascent": 14, "m_Texture": 3}},
  {"class": "Texture2D", "id": 3, "size": [256, 256], "format": "Alpha8", "mipmaps": false,
   "fields": {"m_Name": "Font Texture"}}]}
EOF
}
write_font_description liberation /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf "Liberation Sans" 16
write_font_description dejavu-bold /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf "DejaVu Sans" 24
cat > "$seeds/descriptions/static.json" <<'EOF'
{"objects": [{"class": "Font", "id": 2, "fields": {"m_Name": "Static", "m_FontSize": 12, "m_AsciiStartOffset": 32,
  "m_LineSpacing": 14, "m_KerningValues": [[[65, 66], -1.5]], "m_CharacterRects": [
  {"index": 33, "uv": {"x": 0, "y": 0, "width": 0.1, "height": 0.1}, "vert": {"x": 0, "y": 0, "width": 8, "height": -10},
   "width": 8, "flipped": false},
  {"index": 300, "uv": {"x": 0.1, "y": 0, "width": 0.1, "height": 0.1}, "vert": {"x": 1, "y": -1, "width": 6, "height": -9},
   "width": 7, "flipped": true}]}}]}
EOF
for name in liberation dejavu-bold static; do
  "$builder" build "$seeds/descriptions/$name.json" "$seeds/$name.assets" > /dev/null
done
# "Hello" at 16, plain; "Ab" with the euro sign and u-umlaut at 40, bold, its
# second and third characters at size 60 and italic; "ABA" at 12, italic.
{ printf '\x0f\0\0\x05H\0e\0l\0l\0o\0\0'; cat "$seeds/liberation.assets"; } > "$seeds/liberation-hello"
{ printf '\x27\0\x01\x04A\0b\0\xac\x20\xfc\0\x02\x01\0\x0a\x3c\x03\0\x82\0'
  cat "$seeds/dejavu-bold.assets"; } > "$seeds/dejavu-bold-mixed"
{ printf '\x0b\0\x02\x03A\0B\0A\0\0'; cat "$seeds/static.assets"; } > "$seeds/static-kerned"
# The same fonts as bare streams (the fuzzer also reads its input as one
# font's stream): the first object's bytes, where the builder's dump places them.
font_stream() { # FILE
  local offset size
  "$builder" dump "$1" > "$seeds/descriptions/dump.json" 2>/dev/null
  offset=$(sed -n 's/.*"offset": \([0-9]*\).*/\1/p' "$seeds/descriptions/dump.json" | head -n 1)
  size=$(sed -n 's/.*"size": \([0-9]*\).*/\1/p' "$seeds/descriptions/dump.json" | head -n 1)
  dd if="$1" bs=1 skip="$offset" count="$size" status=none
}
{ printf '\x0f\0\0\x05H\0e\0l\0l\0o\0\0'; font_stream "$seeds/liberation.assets"; } > "$seeds/liberation-stream"
{ printf '\x0b\0\0\x03A\0B\0!\0\0'; font_stream "$seeds/static.assets"; } > "$seeds/static-stream"
rm -r "$seeds/descriptions" "$seeds"/*.assets
