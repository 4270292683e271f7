#pragma once
// The bmfont command: renders a bitmap font with FreeType from a TrueType or OpenType file into one texture page
// and writes the page (OUT.png) and the font's stored fields (OUT.json), in the form a content description gives a
// script's object field (an sBMFont value), so a description can take it with {"jsonFile": "OUT.json"}:
//   velmo-content bmfont TTF SIZE CHARS OUT
// SIZE is the pixel size the face is set to (1 to kBMFontMaxSize); CHARS the characters, UTF-8, each at most once
// (a repeat is ignored), within the 16 bits a glyph's code holds. A character the face has no glyph for is left
// out with a warning.
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Core/Containers/EngineString.h"

constexpr int kBMFontMaxSize = 512;
constexpr int kBMFontMaxPage = 4096;

struct BMFontKerning
{
    int32_t previousChar = 0;
    int32_t amount = 0;
};

// One character's picture on the page (x right, y down from the top row) and its placement.
struct BMFontGlyph
{
    int32_t index = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t offsetX = 0;  // pen to the picture's left edge
    int32_t offsetY = 0;  // line top to the picture's top edge
    int32_t advance = 0;
    int32_t channel = 15;  // every channel holds the picture
    std::vector<BMFontKerning> kerning;  // pairs in which this glyph comes second
};

struct BMFontPage
{
    int32_t size = 0;        // line height: ascender to descender
    int32_t baseOffset = 0;  // line top to the baseline
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    std::vector<BMFontGlyph> glyphs;  // in the order of CHARS
    std::vector<uint8_t> coverage;    // textureWidth x textureHeight, top row first
    std::vector<EngineString> warnings;
};

// Renders the characters of utf8Chars from the font at fontPath. False with the problems in errors (nothing else
// is filled then).
bool RenderBMFont(const EngineString& fontPath, int size, const std::string& utf8Chars, BMFontPage& page,
                  std::vector<EngineString>& errors);

// The page as RGBA (white, the coverage as alpha) to outBase + ".png", the fields to outBase + ".json".
bool WriteBMFont(const BMFontPage& page, const EngineString& outBase, std::vector<EngineString>& errors);

// The JSON text of the fields (what WriteBMFont writes).
std::string BMFontFieldsJson(const BMFontPage& page);

// The command on its arguments (TTF SIZE CHARS OUT): 0 done, 1 failed (each problem printed on standard error),
// 2 wrong arguments.
int RunBMFontCommand(const std::vector<EngineString>& arguments);
