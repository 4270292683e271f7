/*
 * Turns attribute text from markup into typed style values: sizes, decorations, alignments, font
 * styles and colours. The parsers keep no state and work on string views; the managed-string
 * overloads here test for null and then forward to them. Unreadable text ends in a fallback,
 * either the caller's value or a fixed one, so callers need no error path. Colours go through
 * ColorFromRgb when written as numbers and through FindColorName when written as names, over a
 * table that the first lookup builds and that stays for the rest of the run.
 */
#include "GuiKit/Markup/dfMarkupStyle.h"

#include <string>

#include "GuiKit/KitTexts.h"
#include "Platform/Managed/Parse.h"
#include "ScriptApi/Math/Mathf.h"

namespace GuiKit {

using VelmoEngine::Color32;
using Rgba = VelmoEngine::Color;

// Fields not listed take the header's defaults. Opacity has to be raised from its default 0
// because ApplyTextStyleAttributes copies it into the alpha of a parsed colour, which would
// otherwise come out fully transparent.
dfMarkupStyle::dfMarkupStyle(managed::Ref<dfEngineFont> font, int32_t fontSize, VelmoEngine::FontStyle fontStyle)
    : Font(std::move(font)), FontSize(fontSize), FontStyle(fontStyle), Color(Rgba::get_white()), Opacity(1.0f)
{
}

int32_t dfMarkupStyle::ParseSize(std::u16string_view value, int32_t baseValue)
{
    // A lone percent sign is too short for this branch and ends up as the base. "150%" of 15 is 15
    // * 1.5 = 22.5, returned as 22.
    if (value.size() > 1 && value.back() == KitTexts::kPercentSign)
    {
        std::u16string_view number = value;
        // Strips every trailing sign, so "50%%" reads as 50.
        while (!number.empty() && number.back() == KitTexts::kPercentSign)
            number.remove_suffix(1);
        int32_t percent = 0;
        if (managed::TryParseInt32(number, percent))
        {
            // Both as floats first, the product in double, truncated; saturated so no base and percent overflow.
            const double fraction = static_cast<double>(static_cast<float>(percent)) / 100.0;
            return VelmoEngine::detail::SaturatingToInt32(static_cast<double>(static_cast<float>(baseValue)) * fraction);
        }
    }
    // A percentage whose number did not parse also arrives here, with its sign still on; it fails
    // again and yields the base.
    std::u16string_view number = value;
    if (number.ends_with(KitTexts::kPixelSuffix))
        number.remove_suffix(KitTexts::kPixelSuffix.size());
    int32_t size = 0;
    return managed::TryParseInt32(number, size) ? size : baseValue;
}

int32_t dfMarkupStyle::ParseSize(managed::Ref<managed::String> value, int32_t baseValue)
{
    return value ? ParseSize(std::u16string_view(value->GetChars()), baseValue) : baseValue;
}

dfMarkupTextDecoration dfMarkupStyle::ParseTextDecoration(std::u16string_view value)
{
    if (value == KitTexts::kKeywordUnderline)
        return dfMarkupTextDecoration::Underline;
    if (value == KitTexts::kKeywordOverline)
        return dfMarkupTextDecoration::Overline;
    if (value == KitTexts::kKeywordLineThrough)
        return dfMarkupTextDecoration::LineThrough;
    // An unknown value replaces an inherited decoration instead of keeping it, so this is also how
    // markup turns a decoration off.
    return dfMarkupTextDecoration::None;
}

dfMarkupVerticalAlign dfMarkupStyle::ParseVerticalAlign(std::u16string_view value)
{
    if (value == KitTexts::kKeywordTop)
        return dfMarkupVerticalAlign::Top;
    // Two keywords share one result. Baseline needs no test because it is the fallback.
    if (value == KitTexts::kKeywordMiddle || value == KitTexts::kKeywordCenter)
        return dfMarkupVerticalAlign::Middle;
    if (value == KitTexts::kKeywordBottom)
        return dfMarkupVerticalAlign::Bottom;
    return dfMarkupVerticalAlign::Baseline;
}

dfMarkupTextAlign dfMarkupStyle::ParseTextAlign(std::u16string_view value)
{
    if (value == KitTexts::kKeywordRight)
        return dfMarkupTextAlign::Right;
    if (value == KitTexts::kKeywordCenter)
        return dfMarkupTextAlign::Center;
    if (value == KitTexts::kKeywordJustify)
        return dfMarkupTextAlign::Justify;
    // Left has no test of its own; a misspelt value therefore also resets an inherited alignment
    // to Left.
    return dfMarkupTextAlign::Left;
}

VelmoEngine::FontStyle dfMarkupStyle::ParseFontStyle(std::u16string_view value, VelmoEngine::FontStyle current)
{
    if (value == KitTexts::kKeywordNormal)
        return VelmoEngine::FontStyle::Normal;
    if (value == KitTexts::kKeywordBold)
    {
        // Bold joins what is already set: Normal becomes Bold, Italic becomes BoldAndItalic. A
        // current style that is already bold matches neither test and reaches the final return
        // unchanged.
        if (current == VelmoEngine::FontStyle::Normal)
            return VelmoEngine::FontStyle::Bold;
        if (current == VelmoEngine::FontStyle::Italic)
            return VelmoEngine::FontStyle::BoldAndItalic;
    }
    else if (value == KitTexts::kKeywordItalic)
    {
        if (current == VelmoEngine::FontStyle::Normal)
            return VelmoEngine::FontStyle::Italic;
        if (current == VelmoEngine::FontStyle::Bold)
            return VelmoEngine::FontStyle::BoldAndItalic;
    }
    // Unknown keywords end here too and keep the inherited style, unlike the alignment and
    // decoration parsers, which fall back to a fixed value.
    return current;
}

VelmoEngine::Color32 dfMarkupStyle::ColorFromRgb(int32_t rgb)
{
    // Unsigned, so the shifts bring in zeros, and the narrowing to eight bits drops whatever lies
    // above each channel. For 0xFFA500 the shifts give 0xFF = 255, 0xFFA5 cut to 0xA5 = 165, and
    // 0.
    const uint32_t bits = static_cast<uint32_t>(rgb);
    return Color32(static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits), 255);
}

const dfMarkupStyle::ColorNameTable& dfMarkupStyle::ColorNames()
{
    // The table is allocated once and not freed, so references to it stay valid even during
    // shutdown.
    static const ColorNameTable* table = [] {
        // The engine's own colours where it has one (its green, gray and yellow differ from the web's).
        const Rgba colors[] = {
            Color32::op_Implicit(ColorFromRgb(0x00FFFF)), Rgba::get_black(), Rgba::get_blue(), Rgba::get_cyan(),
            Color32::op_Implicit(ColorFromRgb(0xFF00FF)), Rgba::get_gray(), Rgba::get_green(),
            Color32::op_Implicit(ColorFromRgb(0x00FF00)), Rgba::get_magenta(),
            Color32::op_Implicit(ColorFromRgb(0x800000)), Color32::op_Implicit(ColorFromRgb(0x000080)),
            Color32::op_Implicit(ColorFromRgb(0x808000)), Color32::op_Implicit(ColorFromRgb(0xFFA500)),
            Color32::op_Implicit(ColorFromRgb(0x800080)), Rgba::get_red(),
            Color32::op_Implicit(ColorFromRgb(0xC0C0C0)), Color32::op_Implicit(ColorFromRgb(0x008080)),
            Rgba::get_white(), Rgba::get_yellow()};
        // Compares the lengths only. Colours and keys are paired by index, so a new entry must go
        // at the same position in both arrays; a mismatch in order would still compile.
        static_assert(std::size(colors) == std::size(KitTexts::kColorNameKeys));
        auto* names = new ColorNameTable;
        for (size_t i = 0; i < std::size(colors); ++i)
        {
            const std::string_view key = KitTexts::kColorNameKeys[i];
            names->emplace_back(std::u16string(key.begin(), key.end()), colors[i]);
        }
        return names;
    }();
    return *table;
}

bool dfMarkupStyle::FindColorName(std::u16string_view lowerCaseName, VelmoEngine::Color& color)
{
    // Linear search in table order; on a miss the caller's color is left untouched.
    for (const auto& [name, value] : ColorNames())
        if (name == lowerCaseName)
        {
            color = value;
            return true;
        }
    return false;
}

VelmoEngine::Color dfMarkupStyle::ParseColor(std::u16string_view value, VelmoEngine::Color defaultColor)
{
    // The prefix decides the path: bad digits after it give red and are not tried as a name. The
    // digits are read as one number with no short form, so "#F00" is 0x000F00: red 0, green 15,
    // blue 0.
    if (!value.empty() && value.front() == KitTexts::kHexColorPrefix)
    {
        int32_t rgb = 0;
        if (!managed::TryParseHexInt32(value.substr(1), rgb))
            return Rgba::get_red();
        return Color32::op_Implicit(ColorFromRgb(rgb));
    }
    // Copied because a view cannot be written to, and lower-cased because the table is compared
    // exactly.
    std::u16string lower(value);
    for (char16_t& c : lower)
        c = managed::String::ToLowerChar(c);
    VelmoEngine::Color named;
    return FindColorName(lower, named) ? named : defaultColor;
}

VelmoEngine::Color dfMarkupStyle::ParseColor(managed::Ref<managed::String> value, VelmoEngine::Color defaultColor)
{
    return value ? ParseColor(std::u16string_view(value->GetChars()), defaultColor) : defaultColor;
}

} // namespace GuiKit
