/*
 * Holds the arithmetic behind each tweened type: how a configured value combines with the current
 * one, and how two values blend at a given time. The functions keep no state and work on their
 * arguments alone. Scalars and vectors go component by component through LerpFloat, both colour
 * types share the tweentypes helpers, and rotations use quaternion multiplication and Euler
 * angles.
 */
#include "GuiKit/Markup/Tweens/dfTweenTypes.h"

#include "ScriptApi/Math/Mathf.h"

namespace GuiKit {

namespace tweentypes {

using VelmoEngine::Color;
using VelmoEngine::Color32;

Color Add(const Color& a, const Color& b) { return Color(a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a); }

Color LerpColor(const Color& start, const Color& end, float time)
{
    using Base = dfTweenComponent<Color>;
    return Color(Base::LerpFloat(start.r, end.r, time), Base::LerpFloat(start.g, end.g, time),
                 Base::LerpFloat(start.b, end.b, time), Base::LerpFloat(start.a, end.a, time));
}

} // namespace tweentypes

using VelmoEngine::Color;
using VelmoEngine::Color32;
using VelmoEngine::Quaternion;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
using VelmoEngine::Vector4;

float dfTweenFloat::Offset(float value, float current) { return value + current; }
float dfTweenFloat::Lerp(float start, float end, float time) { return LerpFloat(start, end, time); }

Vector2 dfTweenVector2::Offset(Vector2 value, Vector2 current) { return {value.x + current.x, value.y + current.y}; }
Vector2 dfTweenVector2::Lerp(Vector2 start, Vector2 end, float time)
{
    return {LerpFloat(start.x, end.x, time), LerpFloat(start.y, end.y, time)};
}

Vector3 dfTweenVector3::Offset(Vector3 value, Vector3 current)
{
    return {value.x + current.x, value.y + current.y, value.z + current.z};
}
Vector3 dfTweenVector3::Lerp(Vector3 start, Vector3 end, float time)
{
    return {LerpFloat(start.x, end.x, time), LerpFloat(start.y, end.y, time), LerpFloat(start.z, end.z, time)};
}

Vector4 dfTweenVector4::Offset(Vector4 value, Vector4 current)
{
    return {value.x + current.x, value.y + current.y, value.z + current.z, value.w + current.w};
}
Vector4 dfTweenVector4::Lerp(Vector4 start, Vector4 end, float time)
{
    return {LerpFloat(start.x, end.x, time), LerpFloat(start.y, end.y, time), LerpFloat(start.z, end.z, time),
            LerpFloat(start.w, end.w, time)};
}

Color dfTweenColor::Offset(Color value, Color current) { return tweentypes::Add(value, current); }
Color dfTweenColor::Lerp(Color start, Color end, float time) { return tweentypes::LerpColor(start, end, time); }

Color32 dfTweenColor32::Offset(Color32 value, Color32 current)
{
    // Summed as float channels because bytes would wrap: 200 + 100 would give 44, whereas here it
    // is about 1.18 and saturates to 255.
    return Color32::op_Implicit(tweentypes::Add(Color32::op_Implicit(value), Color32::op_Implicit(current)));
}
Color32 dfTweenColor32::Lerp(Color32 start, Color32 end, float time)
{
    return Color32::op_Implicit(
        tweentypes::LerpColor(Color32::op_Implicit(start), Color32::op_Implicit(end), time));
}

Quaternion dfTweenRotation::Offset(Quaternion value, Quaternion current)
{
    // Order matters, as quaternion products do not commute: the product turns by current first,
    // then by value.
    return Quaternion::op_Multiply(value, current);
}

Quaternion dfTweenRotation::Lerp(Quaternion start, Quaternion end, float time)
{
    // Each axis is blended on its own, so the path can differ from the direct arc between the two
    // rotations.
    const Vector3 from = start.get_eulerAngles();
    const Vector3 to = end.get_eulerAngles();
    return Quaternion::Euler(
        Vector3(LerpAngle(from.x, to.x, time), LerpAngle(from.y, to.y, time), LerpAngle(from.z, to.z, time)));
}

float dfTweenRotation::LerpAngle(float a, float b, float time)
{
    // Repeat brings the difference into 0..360, and anything past 180 becomes the shorter turn
    // backwards. From 350 to 10, -340 becomes 20, so half way gives 360; from 10 to 350, 340
    // becomes -20, so half way gives 0. The result is not wrapped back.
    float delta = VelmoEngine::Mathf::Repeat(b - a, 360.0f);
    if (delta > 180.0f)
        delta -= 360.0f;
    return a + delta * time;
}

} // namespace GuiKit
