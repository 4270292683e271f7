#pragma once
// dfMarkupStyle: the text style that markup hands down by value. Here its colour parsing and the named colours
// that text renderers read colour tags with.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

struct dfMarkupStyle
{
    VELMO_MEMBERS(dfMarkupStyle)
    VELMO_OVERLOADS(ParseColor, VelmoEngine::Color(managed::Ref<managed::String>, VelmoEngine::Color))
    VELMO_METHODS(ColorFromRgb)

    using ColorNameTable = std::vector<std::pair<std::u16string, VelmoEngine::Color>>;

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
};

} // namespace GuiKit
