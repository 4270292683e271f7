#pragma once
// dfMarkupStyle: the text style that markup hands down by value, with the parsers that read attribute values into
// it (sizes, colours, keywords; unreadable values fall back, nothing throws) and the named colours that text
// renderers read colour tags with. dfMarkupBorders: four sides of spacing (margins, padding).

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Math/Color.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfEngineFont.h"
#include "ScriptApi/Rendering/Text.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfRichTextLabel;

enum class dfMarkupTextAlign : int32_t { Left = 0, Right = 1, Center = 2, Justify = 3 };
enum class dfMarkupVerticalAlign : int32_t { Baseline = 0, Top = 1, Middle = 2, Bottom = 3 };
enum class dfMarkupTextDecoration : int32_t { None = 0, Underline = 1, Overline = 2, LineThrough = 3 };

struct dfMarkupBorders
{
    VELMO_MEMBERS(dfMarkupBorders)
    VELMO_FIELDS(managed::kFieldPublic, left, top, right, bottom)
    VELMO_CONSTRUCTOR(int32_t, int32_t, int32_t, int32_t)
    VELMO_GETTERS(Horizontal, Vertical)
    VELMO_OVERLOADS(Parse, dfMarkupBorders(managed::Ref<managed::String>))
    VELMO_METHODS(ToString)

    dfMarkupBorders() = default;
    // Note the order: left, right, top, bottom (the fields are left, top, right, bottom).
    dfMarkupBorders(int32_t left, int32_t right, int32_t top, int32_t bottom)
        : left(left), top(top), right(right), bottom(bottom) {}

    int32_t get_Horizontal() const { return left + right; }
    int32_t get_Vertical() const { return top + bottom; }
    // CSS shorthand: one, two, three or four sizes (whitespace runs collapse to one blank); any other count: 0.
    static dfMarkupBorders Parse(std::u16string_view value);
    static dfMarkupBorders Parse(managed::Ref<managed::String> value);
    // top, right, left, bottom.
    managed::Ref<managed::String> ToString() const;

    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct dfMarkupStyle
{
    VELMO_MEMBERS(dfMarkupStyle)
    // Host is a plain pointer and the engine's font style has no script class: both stay C++ only.
    VELMO_FIELDS(managed::kFieldPublic, Atlas, Font, FontSize, TextDecoration, Align, VerticalAlign, Color,
                 BackgroundColor, Opacity, PreserveWhitespace, Preformatted)
    VELMO_PROPERTIES(LineHeight)
    VELMO_OVERLOADS(ParseSize, int32_t(managed::Ref<managed::String>, int32_t))
    VELMO_OVERLOADS(ParseTextDecoration, dfMarkupTextDecoration(managed::Ref<managed::String>))
    VELMO_OVERLOADS(ParseVerticalAlign, dfMarkupVerticalAlign(managed::Ref<managed::String>))
    VELMO_OVERLOADS(ParseTextAlign, dfMarkupTextAlign(managed::Ref<managed::String>))
    VELMO_OVERLOADS(ParseColor, VelmoEngine::Color(managed::Ref<managed::String>, VelmoEngine::Color))
    VELMO_METHODS(ColorFromRgb)

    using ColorNameTable = std::vector<std::pair<std::u16string, VelmoEngine::Color>>;

    dfMarkupStyle() = default;  // all zero: the label's root style starts from it
    dfMarkupStyle(managed::Ref<dfEngineFont> font, int32_t fontSize, VelmoEngine::FontStyle fontStyle);

    // 0 stored: the font size; else the larger of the two.
    int32_t get_LineHeight() const { return lineHeight == 0 ? FontSize : (lineHeight > FontSize ? lineHeight : FontSize); }
    void set_LineHeight(int32_t value) { lineHeight = value; }

    // "50%" of the base (truncated), "12px" or "12"; anything else: the base.
    static int32_t ParseSize(std::u16string_view value, int32_t baseValue);
    static int32_t ParseSize(managed::Ref<managed::String> value, int32_t baseValue);
    // Whole value, case-sensitive; anything else: the enumeration's 0.
    static dfMarkupTextDecoration ParseTextDecoration(std::u16string_view value);
    static dfMarkupVerticalAlign ParseVerticalAlign(std::u16string_view value);
    static dfMarkupTextAlign ParseTextAlign(std::u16string_view value);
    static dfMarkupTextDecoration ParseTextDecoration(managed::Ref<managed::String> value)
    {
        return ParseTextDecoration(View(value));
    }
    static dfMarkupVerticalAlign ParseVerticalAlign(managed::Ref<managed::String> value)
    {
        return ParseVerticalAlign(View(value));
    }
    static dfMarkupTextAlign ParseTextAlign(managed::Ref<managed::String> value) { return ParseTextAlign(View(value)); }
    // Bold and italic accumulate; only "normal" clears them.
    static VelmoEngine::FontStyle ParseFontStyle(std::u16string_view value, VelmoEngine::FontStyle current);
    static VelmoEngine::FontStyle ParseFontStyle(managed::Ref<managed::String> value, VelmoEngine::FontStyle current)
    {
        return ParseFontStyle(View(value), current);
    }
    // A null value reads as the empty text.
    static std::u16string_view View(const managed::Ref<managed::String>& value)
    {
        return value ? std::u16string_view(value->GetChars()) : std::u16string_view();
    }

    // '#' and hexadecimal digits (blanks around allowed; bits above the low 24 ignored, alpha 1; unreadable: red);
    // else a colour name in any letter case; else defaultColor. A null value gives defaultColor.
    static VelmoEngine::Color ParseColor(managed::Ref<managed::String> value, VelmoEngine::Color defaultColor);
    static VelmoEngine::Color ParseColor(std::u16string_view value, VelmoEngine::Color defaultColor);
    // Red bits 16-23, green 8-15, blue 0-7, alpha 255.
    static VelmoEngine::Color32 ColorFromRgb(int32_t rgb);
    // The named colours, lower-case keys in fill order; built on first use, never changed.
    static const ColorNameTable& ColorNames();
    // The colour named exactly by the lower-cased text; false when none is.
    static bool FindColorName(std::u16string_view lowerCaseName, VelmoEngine::Color& color);

    dfRichTextLabel* Host = nullptr;  // the label outlives the layouts it makes
    managed::Ref<dfAtlas> Atlas;
    managed::Ref<dfEngineFont> Font;
    int32_t FontSize = 0;
    VelmoEngine::FontStyle FontStyle = VelmoEngine::FontStyle::Normal;
    dfMarkupTextDecoration TextDecoration = dfMarkupTextDecoration::None;
    dfMarkupTextAlign Align = dfMarkupTextAlign::Left;
    dfMarkupVerticalAlign VerticalAlign = dfMarkupVerticalAlign::Baseline;
    VelmoEngine::Color Color{0, 0, 0, 0};
    VelmoEngine::Color BackgroundColor{0, 0, 0, 0};
    float Opacity = 0.0f;
    bool PreserveWhitespace = false;
    bool Preformatted = false;
    int32_t lineHeight = 0;
};

} // namespace GuiKit
