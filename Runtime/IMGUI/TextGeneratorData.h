#pragma once
// The native side of the scripts' text generator: one record per managed
// generator (made by its Init, freed by its Dispose). Populate lays a text
// out inside a box, optionally searching the font size that fills the box,
// moves the result to the box's pivot and flips it so that y grows upwards;
// the scripts copy the three lists out. Main thread only.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/IMGUI/TextLayoutGenerator.h"

class Font;

// One character: its cursor position and advance (the scripts' UICharInfo).
struct TextCharInfo
{
    Vector2f cursorPos;
    float charWidth;
};
static_assert(sizeof(TextCharInfo) == 12, "character records are 12 bytes");

// One line: its first character and its height (the scripts' UILineInfo).
struct TextLineInfo
{
    SInt32 startCharIdx;
    SInt32 height;
};
static_assert(sizeof(TextLineInfo) == 8, "line records are 8 bytes");

// How Populate fits the text into its box.
enum TextFitMode
{
    kTextFitWrap = 0,     // wrap at the box width, cut at its height
    kTextFitOverflow = 1, // no limits; the box becomes the text's size
    kTextFitShrink = 2,   // from the given size down until it fits
    kTextFitGrow = 3,     // from the given size up while it fits
    kTextFitBest = 4,     // grow when the given size fits, else shrink
};

struct TextGeneratorData
{
    enum { kLargestSearchSize = 2048 }; // the dynamic texture's largest side

    dynamic_array<TextVertex> vertices;
    dynamic_array<TextCharInfo> characters;
    dynamic_array<TextLineInfo> lines;
    bool valid = false;
    float rectWidth = 0.0f, rectHeight = 0.0f;
    SInt32 vertexCount = 0;

    // text is UTF-8; fontSize 0 is the font's own; anchor 0..8; extents the
    // box's size, pivot in 0..1 of it. A null font leaves valid false. Fit
    // modes 2..4 need a dynamic font and act as 0 for any other.
    void Populate(const char* text, Font* font, ColorRGBA32 color, int fontSize, int fontStyle, bool richText,
                  int fitMode, int anchor, Vector2f extents, Vector2f pivot);

    // What the scripts see: 0 unless the last Populate succeeded.
    int GetVertexCount() const { return valid ? vertexCount : 0; }
    int GetCharacterCount() const { return valid ? int(characters.size()) : 0; }
    int GetLineCount() const { return valid ? int(lines.size()) : 0; }
};
