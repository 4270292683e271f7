/*
 * Implements the blend step of each concrete animated value. dfAnimatedValue::get_Value calls
 * these with an eased fraction; a read at or past the duration returns the end value without
 * coming here.
 */
#include "GuiKit/Markup/Tweens/dfAnimatedValue.h"

namespace GuiKit {

// Every blend goes through the engine's clamped Lerp, so an overshooting curve stops at the two ends.

float dfAnimatedFloat::Lerp(float start, float end, float time) { return VelmoEngine::Mathf::Lerp(start, end, time); }

// Blends as float and then rounds to the nearest integer. From 0 to 10 at 0.26 the blend is 2.6,
// which gives 3.
int32_t dfAnimatedInt::Lerp(int32_t start, int32_t end, float time)
{
    return VelmoEngine::Mathf::RoundToInt(
        VelmoEngine::Mathf::Lerp(static_cast<float>(start), static_cast<float>(end), time));
}

VelmoEngine::Vector2 dfAnimatedVector2::Lerp(VelmoEngine::Vector2 start, VelmoEngine::Vector2 end, float time)
{
    return VelmoEngine::Vector2::Lerp(start, end, time);
}

VelmoEngine::Vector3 dfAnimatedVector3::Lerp(VelmoEngine::Vector3 start, VelmoEngine::Vector3 end, float time)
{
    return VelmoEngine::Vector3::Lerp(start, end, time);
}

VelmoEngine::Vector4 dfAnimatedVector4::Lerp(VelmoEngine::Vector4 start, VelmoEngine::Vector4 end, float time)
{
    return VelmoEngine::Vector4::Lerp(start, end, time);
}

// The result is for a fraction already eased by the caller, so the curve shapes the turning speed
// here too.
VelmoEngine::Quaternion dfAnimatedQuaternion::Lerp(VelmoEngine::Quaternion start, VelmoEngine::Quaternion end,
                                                   float time)
{
    return VelmoEngine::Quaternion::Lerp(start, end, time);
}

VelmoEngine::Color dfAnimatedColor::Lerp(VelmoEngine::Color start, VelmoEngine::Color end, float time)
{
    return VelmoEngine::Color::Lerp(start, end, time);
}

// Through Color and back by the saturating conversions: truncated, never rounded up.
VelmoEngine::Color32 dfAnimatedColor32::Lerp(VelmoEngine::Color32 start, VelmoEngine::Color32 end, float time)
{
    using VelmoEngine::Color;
    using VelmoEngine::Color32;
    // Each byte becomes a fraction, is blended and is converted back: from 0 to 255 at 0.5 the
    // blend is 0.5, or 127.5 in bytes, which is stored as 127.
    return Color32::op_Implicit(Color::Lerp(Color32::op_Implicit(start), Color32::op_Implicit(end), time));
}

} // namespace GuiKit
