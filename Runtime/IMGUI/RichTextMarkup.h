#pragma once
// Rich-text markup: the tags b, i, color, size, material and quad found in a
// UTF-16 text, as format changes at the positions where they stand. Markup
// that does not nest is dropped whole (its tags are then plain text).
#include <string>
#include <vector>
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/IMGUI/UTF16String.h"

// The record the font's glyph caching and the layout's format stack read.
typedef FormatChange TextFormatChange;

// Tag and attribute names, in the order they are tried.
enum RichTextTag
{
    kRichTextTagNone = -1,
    kRichTextTagBold = 0,
    kRichTextTagItalic,
    kRichTextTagColor,
    kRichTextTagSize,
    kRichTextTagMaterial,
    kRichTextTagQuad,
    kRichTextTagX,
    kRichTextTagY,
    kRichTextTagWidth,
    kRichTextTagHeight,
    kRichTextTagCount
};

// Fills changes (cleared first) with one record per tag in text order, plus
// a zero-length closing record after every quad; empty when the tags do not
// nest. scale multiplies the sizes of size tags (not those of quads).
void ParseRichTextMarkup(const UTF16String& text, float scale, std::vector<TextFormatChange>& changes);

// The steps, positions in UTF-16 units.
// The tag opening at position ('<', not the last unit): its index, position
// moved to the unit after the name (the '>', '=' or blank); else -1.
int ParseTagName(const UTF16String& text, int& position, bool& closing);
// A name followed by '=' at position: its index, position moved to the '='.
int ParseAttributeName(const UTF16String& text, int& position);
// The value after the '=' at position, each unit narrowed to a byte, up to
// '>', the end or (stopAtBlank) a blank, where position stops; one pair of
// matching quotes around it is removed.
std::string ReadTagValue(const UTF16String& text, int& position, bool stopAtBlank);
// "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" or one of the 22 names; white otherwise.
ColorRGBA32 ParseColorValue(const std::string& value);
// The attributes of a quad tag up to its '>' (or the end).
void ParseQuadAttributes(const UTF16String& text, int& position, TextFormatChange& change);
// True when every closing record matches the innermost open one and none is
// left open; otherwise empties changes and gives false.
bool ValidateTagNesting(std::vector<TextFormatChange>& changes);
