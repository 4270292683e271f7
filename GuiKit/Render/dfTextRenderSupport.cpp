/*
 * Shared state and colour arithmetic for text rendering. The tag names and the colour stack are
 * made on first use and never deleted, so views and references to them stay valid during static
 * destruction.
 */
#include "GuiKit/Render/dfTextRenderSupport.h"

#include "GuiKit/KitTexts.h"
#include "ScriptApi/Math/Mathf.h"

#include <string>

namespace GuiKit::textrender {

std::u16string_view ColorTag()
{
    static const std::u16string* name =
        new std::u16string(KitTexts::kColorTagName.begin(), KitTexts::kColorTagName.end());
    return *name;
}

std::u16string_view SpriteTag()
{
    static const std::u16string* name =
        new std::u16string(KitTexts::kSpriteTagName.begin(), KitTexts::kSpriteTagName.end());
    return *name;
}

std::vector<VelmoEngine::Color32>& ColorStack()
{
    static auto* stack = new std::vector<VelmoEngine::Color32>;
    return *stack;
}

VelmoEngine::Color32 MultiplyColors(VelmoEngine::Color32 a, VelmoEngine::Color32 b)
{
    // Multiplied as float colours, since a product of two bytes would not fit a channel.
    const VelmoEngine::Color x = VelmoEngine::Color32::op_Implicit(a);
    const VelmoEngine::Color y = VelmoEngine::Color32::op_Implicit(b);
    return VelmoEngine::Color32::op_Implicit(VelmoEngine::Color(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a));
}

VelmoEngine::Color32 LerpColor(VelmoEngine::Color32 a, VelmoEngine::Color32 b, float t)
{
    auto channel = [t](uint8_t from, uint8_t to) {
        // The byte difference is an int, so falling channels work: 200 to 100 at 0.5 gives 150. t
        // is not clamped: 0 to 255 at 2 gives 510, which wraps to 254.
        return static_cast<uint8_t>(
            VelmoEngine::detail::SaturatingToInt32(from + (to - from) * static_cast<double>(t)) & 0xff);
    };
    return VelmoEngine::Color32(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a));
}

} // namespace GuiKit::textrender
