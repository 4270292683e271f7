/*
 * Implements the arithmetic, comparison, conversion and text of the two colour structs. Comparison
 * and hashing convert to Vector4 first, so colours follow the vector's rules, while Color32 has no
 * arithmetic of its own and meets floats only through its conversions. DeclareColors registers
 * both classes with the script image.
 */
#include "ScriptApi/Math/Color.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Value.h"

// Every expression widens its float operands to double; a float local, argument or return value rounds it.

namespace VelmoEngine {

using D = double;

namespace {

// Leaves t unclamped, because Color::Lerp clamps it once for all four channels.
float LerpChannel(float from, float to, float t)
{
    return static_cast<float>(D(from) + (D(to) - D(from)) * D(t));
}

// Clamped to 0..1, scaled in double and truncated; NaN gives 0.
uint8_t ToByte(float channel)
{
    // Clamping first keeps the product within 0..255, so the cast below fits a byte. NaN passes
    // through the clamp and is caught by the self-comparison, since converting it to an integer
    // would be undefined.
    const D scaled = D(Mathf::Clamp01(channel)) * 255.0;
    return scaled == scaled ? static_cast<uint8_t>(static_cast<uint32_t>(scaled) & 0xffu) : 0;
}

float FromByte(uint8_t channel)
{
    // 255 gives exactly 1 and 127 about 0.498, so 0.5 sent through Color32 and back does not
    // return as 0.5.
    return static_cast<float>(D(channel) / 255.0);
}

managed::Ref<managed::String> FormatChannels(const char* format, const managed::Value (&channels)[4])
{
    return managed::Format(detail::Str(format).Get(), channels);
}

} // namespace

Color Color::Lerp(const Color& a, const Color& b, float t)
{
    t = Mathf::Clamp01(t);
    return {LerpChannel(a.r, b.r, t), LerpChannel(a.g, b.g, t), LerpChannel(a.b, b.b, t), LerpChannel(a.a, b.a, t)};
}

Color Color::op_Addition(const Color& a, const Color& b)
{
    // Sums may leave 0..1: 0.75 + 0.5 stays 1.25 until a conversion to Color32 clamps it.
    return {static_cast<float>(D(a.r) + D(b.r)), static_cast<float>(D(a.g) + D(b.g)),
            static_cast<float>(D(a.b) + D(b.b)), static_cast<float>(D(a.a) + D(b.a))};
}

Color Color::op_Multiply(const Color& c, float f)
{
    return {static_cast<float>(D(c.r) * D(f)), static_cast<float>(D(c.g) * D(f)), static_cast<float>(D(c.b) * D(f)),
            static_cast<float>(D(c.a) * D(f))};
}

bool Color::op_Inequality(const Color& a, const Color& b)
{
    // Looser than Equals: colours 1e-6 apart in one channel have a squared distance of about
    // 1e-12, so this gives false although Equals gives false too.
    return Vector4::op_Inequality(op_Implicit(a), op_Implicit(b));
}

Vector4 Color::op_Implicit(const Color& c)
{
    return {c.r, c.g, c.b, c.a};
}

Color Color::op_Implicit(const Vector4& v)
{
    return {v.x, v.y, v.z, v.w};
}

int32_t Color::GetHashCode() const
{
    return op_Implicit(*this).GetHashCode();
}

bool Color::Equals(const Color& other) const
{
    return op_Implicit(*this).Equals(op_Implicit(other));
}

bool Color::Equals(const managed::Ref<managed::Object>& other) const
{
    return detail::EqualsBoxed(*this, other);
}

managed::Ref<managed::String> Color::ToString() const
{
    using managed::Value;
    return FormatChannels("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})",
                          {Value::Float(r), Value::Float(g), Value::Float(b), Value::Float(a)});
}

Color32 Color32::op_Implicit(const Color& c)
{
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

Color Color32::op_Implicit(const Color32& c)
{
    return {FromByte(c.r), FromByte(c.g), FromByte(c.b), FromByte(c.a)};
}

managed::Ref<managed::String> Color32::ToString() const
{
    using managed::Value;
    return FormatChannels("RGBA({0}, {1}, {2}, {3})",
                          {Value::Int32(r), Value::Int32(g), Value::Int32(b), Value::Int32(a)});
}

void DeclareColors(managed::Image& image)
{
    using managed::ClassBuilder;
    using managed::kFieldPublic;
    using C = Color;
    using C32 = Color32;
    ClassBuilder<C>(image, kNs, "Color").Members();
    ClassBuilder<C32>(image, kNs, "Color32").Members();
}

} // namespace VelmoEngine
