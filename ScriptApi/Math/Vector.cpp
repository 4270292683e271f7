/*
 * Implements the arithmetic, comparison, hashing and text of the two, three and four component
 * vectors, and registers the three types in the managed image. Each result component is computed
 * in double and rounded once through F, so splitting or merging expressions can change the last
 * bits of a result. Lengths, distances, angles and the equality operators build on the dot
 * products and squared lengths, while Equals and GetHashCode go component by component. The
 * operators therefore allow a small tolerance that belongs to them alone.
 */
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Math/FloatBits.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Math/Mathf.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Value.h"

#include <bit>

// Every expression widens its float operands to double; a float local, argument or return value rounds it.

namespace VelmoEngine {

namespace {

using D = double;

// Compared with a length, not a squared length: Normalize turns a vector of this length or shorter
// into zero instead of dividing by a tiny number.
constexpr float kNormalizeEpsilon = 9.99999975e-06f;
// Compared with a squared length, so it stands for a distance of about 1e-5.
constexpr float kSquaredEpsilon = 9.99999944e-11f;
// 180 divided by pi, as a float.
constexpr float kRadiansToDegrees = 57.2957802f;

// The one rounding step of an expression; operands are widened with D before the arithmetic, not
// after it.
float F(D value)
{
    return static_cast<float>(value);
}

// Does not limit t itself; the Lerp methods clamp it first. From 2 to 10 with t 0.25 gives 2 + 8 *
// 0.25 = 4.
float LerpComponent(float from, float to, float t)
{
    return F(D(from) + (D(to) - D(from)) * D(t));
}

using detail::SameFloat;
using detail::FloatHash;
using detail::ShiftLeft;

// Being noreturn lets the default case of each get_Item end without a return value.
[[noreturn]] void RaiseBadIndex(const char* type)
{
    // snprintf cuts the text to this size and always terminates it; the type names passed here fit
    // easily.
    char message[64];
    snprintf(message, sizeof(message), "Invalid %s index!", type);
    managed::Raise(managed::New<managed::IndexOutOfRangeException>(message));
}

// The squared length of the stored (so rounded) difference, against the threshold; NaN answers neither.
bool Near(float squared)
{
    return squared < kSquaredEpsilon;
}

bool Far(float squared)
{
    return squared >= kSquaredEpsilon;
}

// Takes at most four components, the size of the values array, and does not check the count. The
// span covers only the slots filled, so the format must not refer to an index beyond the
// components given.
managed::Ref<managed::String> FormatComponents(const char* format, std::initializer_list<float> components)
{
    managed::Value values[4];
    size_t count = 0;
    for (float c : components)
        values[count++] = managed::Value::Float(c);
    return managed::Format(detail::Str(format).Get(), std::span<const managed::Value>(values, count));
}

} // namespace

// Vector2

float Vector2::get_Item(int32_t index) const
{
    switch (index)
    {
    case 0: return x;
    case 1: return y;
    default: RaiseBadIndex("Vector2");
    }
}

void Vector2::set_Item(int32_t index, float value)
{
    switch (index)
    {
    case 0: x = value; break;
    case 1: y = value; break;
    default: RaiseBadIndex("Vector2");
    }
}

Vector2 Vector2::Lerp(const Vector2& a, const Vector2& b, float t)
{
    // A t outside 0 to 1 yields an end point rather than extrapolating: 1.5 gives b.
    t = Mathf::Clamp01(t);
    return {LerpComponent(a.x, b.x, t), LerpComponent(a.y, b.y, t)};
}

Vector2 Vector2::Scale(const Vector2& a, const Vector2& b)
{
    return {F(D(a.x) * D(b.x)), F(D(a.y) * D(b.y))};
}

// The length is taken once, before either component is overwritten, so both are divided by the
// same number. (3, 4) has length 5 and becomes (0.6, 0.8).
void Vector2::Normalize()
{
    const float m = get_magnitude();
    *this = m > kNormalizeEpsilon ? op_Division(*this, m) : get_zero();
}

Vector2 Vector2::get_normalized() const
{
    // Normalizes a copy, so the receiver keeps its value.
    Vector2 copy = *this;
    copy.Normalize();
    return copy;
}

float Vector2::Dot(const Vector2& a, const Vector2& b)
{
    return F(D(a.x) * D(b.x) + D(a.y) * D(b.y));
}

// The squared length is already rounded to float when the root is taken, so this can differ in the
// last bits from a root taken in double.
float Vector2::get_magnitude() const
{
    return Mathf::Sqrt(get_sqrMagnitude());
}

float Vector2::get_sqrMagnitude() const
{
    return F(D(x) * D(x) + D(y) * D(y));
}

float Vector2::SqrMagnitude(const Vector2& a)
{
    return a.get_sqrMagnitude();
}

float Vector2::Angle(const Vector2& from, const Vector2& to)
{
    // Rounding can push the dot product of two unit vectors slightly past 1, where the arc cosine
    // is NaN; the clamp prevents that. A vector too short to normalize becomes zero, so the dot
    // product is 0 and the angle comes out as about 90 degrees.
    const float d = Mathf::Clamp(Dot(from.get_normalized(), to.get_normalized()), -1.0f, 1.0f);
    return F(D(Mathf::Acos(d)) * D(kRadiansToDegrees));
}

float Vector2::Distance(const Vector2& a, const Vector2& b)
{
    return op_Subtraction(a, b).get_magnitude();
}

Vector2 Vector2::Min(const Vector2& a, const Vector2& b)
{
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)};
}

Vector2 Vector2::Max(const Vector2& a, const Vector2& b)
{
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)};
}

Vector2 Vector2::op_Addition(const Vector2& a, const Vector2& b)
{
    return {F(D(a.x) + D(b.x)), F(D(a.y) + D(b.y))};
}

Vector2 Vector2::op_Subtraction(const Vector2& a, const Vector2& b)
{
    return {F(D(a.x) - D(b.x)), F(D(a.y) - D(b.y))};
}

Vector2 Vector2::op_UnaryNegation(const Vector2& a)
{
    return {-a.x, -a.y};
}

Vector2 Vector2::op_Multiply(const Vector2& a, float d)
{
    return {F(D(a.x) * D(d)), F(D(a.y) * D(d))};
}

Vector2 Vector2::op_Multiply(float d, const Vector2& a)
{
    return op_Multiply(a, d);
}

Vector2 Vector2::op_Division(const Vector2& a, float d)
{
    return {F(D(a.x) / D(d)), F(D(a.y) / D(d))};
}

// Vectors closer than about 1e-5 count as equal: a difference of 1e-6 in x squares to 1e-12, below
// the threshold. This is not transitive, as a chain of small steps can add up to a large one. Two
// vectors sharing an infinite component subtract to NaN, so neither this nor op_Inequality holds
// for them.
bool Vector2::op_Equality(const Vector2& a, const Vector2& b)
{
    return Near(SqrMagnitude(op_Subtraction(a, b)));
}

bool Vector2::op_Inequality(const Vector2& a, const Vector2& b)
{
    return Far(SqrMagnitude(op_Subtraction(a, b)));
}

// Drops z; the overload below puts 0 in its place, so a round trip through Vector2 loses z.
Vector2 Vector2::op_Implicit(const Vector3& v)
{
    return {v.x, v.y};
}

Vector3 Vector2::op_Implicit(const Vector2& v)
{
    return {v.x, v.y, 0.0f};
}

// The shift makes position matter, so that swapping x and y normally changes the hash.
int32_t Vector2::GetHashCode() const
{
    return FloatHash(x) ^ ShiftLeft(FloatHash(y), 2);
}

bool Vector2::Equals(const Vector2& other) const
{
    return SameFloat(x, other.x) && SameFloat(y, other.y);
}

bool Vector2::Equals(const managed::Ref<managed::Object>& other) const
{
    return detail::EqualsBoxed(*this, other);
}

managed::Ref<managed::String> Vector2::ToString() const
{
    return FormatComponents("({0:F1}, {1:F1})", {x, y});
}

// Vector3

float Vector3::get_Item(int32_t index) const
{
    switch (index)
    {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    default: RaiseBadIndex("Vector3");
    }
}

void Vector3::set_Item(int32_t index, float value)
{
    switch (index)
    {
    case 0: x = value; break;
    case 1: y = value; break;
    case 2: z = value; break;
    default: RaiseBadIndex("Vector3");
    }
}

Vector3 Vector3::Lerp(const Vector3& a, const Vector3& b, float t)
{
    t = Mathf::Clamp01(t);
    return {LerpComponent(a.x, b.x, t), LerpComponent(a.y, b.y, t), LerpComponent(a.z, b.z, t)};
}

Vector3 Vector3::Scale(const Vector3& a, const Vector3& b)
{
    return {F(D(a.x) * D(b.x)), F(D(a.y) * D(b.y)), F(D(a.z) * D(b.z))};
}

// The static overload finishes its result before the assignment, so passing the vector itself as s
// squares each component correctly.
void Vector3::Scale(const Vector3& s)
{
    *this = Scale(*this, s);
}

// Order matters: swapping a and b flips the sign. (1, 0, 0) with (0, 1, 0) gives (0, 0, 1).
// Products of two floats are exact in double, so rounding enters only at the subtraction and the
// final store.
Vector3 Vector3::Cross(const Vector3& a, const Vector3& b)
{
    return {F(D(a.y) * D(b.z) - D(a.z) * D(b.y)), F(D(a.z) * D(b.x) - D(a.x) * D(b.z)),
            F(D(a.x) * D(b.y) - D(a.y) * D(b.x))};
}

// Both the in-place Normalize and get_normalized come here, so the threshold for short vectors is
// applied in one place.
Vector3 Vector3::Normalize(const Vector3& v)
{
    const float m = Magnitude(v);
    return m > kNormalizeEpsilon ? op_Division(v, m) : get_zero();
}

void Vector3::Normalize()
{
    *this = Normalize(*this);
}

Vector3 Vector3::get_normalized() const
{
    return Normalize(*this);
}

float Vector3::Dot(const Vector3& a, const Vector3& b)
{
    return F(D(a.x) * D(b.x) + D(a.y) * D(b.y) + D(a.z) * D(b.z));
}

float Vector3::Angle(const Vector3& from, const Vector3& to)
{
    // Clamped for the same reason as in Vector2::Angle. Opposite directions give -1 and so about
    // 180 degrees.
    const float d = Mathf::Clamp(Dot(Normalize(from), Normalize(to)), -1.0f, 1.0f);
    return F(D(Mathf::Acos(d)) * D(kRadiansToDegrees));
}

float Vector3::Distance(const Vector3& a, const Vector3& b)
{
    return Magnitude(op_Subtraction(a, b));
}

float Vector3::Magnitude(const Vector3& v)
{
    return Mathf::Sqrt(SqrMagnitude(v));
}

float Vector3::get_magnitude() const
{
    return Magnitude(*this);
}

float Vector3::SqrMagnitude(const Vector3& v)
{
    return F(D(v.x) * D(v.x) + D(v.y) * D(v.y) + D(v.z) * D(v.z));
}

float Vector3::get_sqrMagnitude() const
{
    return SqrMagnitude(*this);
}

// Chosen per component, so the result may equal neither input: (1, 5, 3) and (4, 2, 3) give (1, 2,
// 3).
Vector3 Vector3::Min(const Vector3& a, const Vector3& b)
{
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
}

Vector3 Vector3::Max(const Vector3& a, const Vector3& b)
{
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
}

Vector3 Vector3::op_Addition(const Vector3& a, const Vector3& b)
{
    return {F(D(a.x) + D(b.x)), F(D(a.y) + D(b.y)), F(D(a.z) + D(b.z))};
}

Vector3 Vector3::op_Subtraction(const Vector3& a, const Vector3& b)
{
    return {F(D(a.x) - D(b.x)), F(D(a.y) - D(b.y)), F(D(a.z) - D(b.z))};
}

Vector3 Vector3::op_UnaryNegation(const Vector3& a)
{
    return {-a.x, -a.y, -a.z};
}

Vector3 Vector3::op_Multiply(const Vector3& a, float d)
{
    return {F(D(a.x) * D(d)), F(D(a.y) * D(d)), F(D(a.z) * D(d))};
}

Vector3 Vector3::op_Multiply(float d, const Vector3& a)
{
    return op_Multiply(a, d);
}

// d is not tested here; Normalize checks the length before calling. A zero d follows IEEE rules:
// infinity for a nonzero component, NaN for a zero one.
Vector3 Vector3::op_Division(const Vector3& a, float d)
{
    return {F(D(a.x) / D(d)), F(D(a.y) / D(d)), F(D(a.z) / D(d))};
}

bool Vector3::op_Equality(const Vector3& a, const Vector3& b)
{
    return Near(SqrMagnitude(op_Subtraction(a, b)));
}

bool Vector3::op_Inequality(const Vector3& a, const Vector3& b)
{
    return Far(SqrMagnitude(op_Subtraction(a, b)));
}

int32_t Vector3::GetHashCode() const
{
    return FloatHash(x) ^ ShiftLeft(FloatHash(y), 2) ^ (FloatHash(z) >> 2);
}

bool Vector3::Equals(const Vector3& other) const
{
    return SameFloat(x, other.x) && SameFloat(y, other.y) && SameFloat(z, other.z);
}

bool Vector3::Equals(const managed::Ref<managed::Object>& other) const
{
    return detail::EqualsBoxed(*this, other);
}

managed::Ref<managed::String> Vector3::ToString() const
{
    return FormatComponents("({0:F1}, {1:F1}, {2:F1})", {x, y, z});
}

// Vector4

Vector4 Vector4::Lerp(const Vector4& a, const Vector4& b, float t)
{
    t = Mathf::Clamp01(t);
    return {LerpComponent(a.x, b.x, t), LerpComponent(a.y, b.y, t), LerpComponent(a.z, b.z, t),
            LerpComponent(a.w, b.w, t)};
}

float Vector4::Dot(const Vector4& a, const Vector4& b)
{
    return F(D(a.x) * D(b.x) + D(a.y) * D(b.y) + D(a.z) * D(b.z) + D(a.w) * D(b.w));
}

// w counts like the other components: (1, 2, 2, 4) gives 1 + 4 + 4 + 16 = 25.
float Vector4::SqrMagnitude(const Vector4& a)
{
    return Dot(a, a);
}

Vector4 Vector4::op_Addition(const Vector4& a, const Vector4& b)
{
    return {F(D(a.x) + D(b.x)), F(D(a.y) + D(b.y)), F(D(a.z) + D(b.z)), F(D(a.w) + D(b.w))};
}

Vector4 Vector4::op_Subtraction(const Vector4& a, const Vector4& b)
{
    return {F(D(a.x) - D(b.x)), F(D(a.y) - D(b.y)), F(D(a.z) - D(b.z)), F(D(a.w) - D(b.w))};
}

// A difference in w alone is enough to make two vectors unequal.
bool Vector4::op_Inequality(const Vector4& a, const Vector4& b)
{
    return Far(SqrMagnitude(op_Subtraction(a, b)));
}

Vector4 Vector4::op_Implicit(const Vector3& v)
{
    return {v.x, v.y, v.z, 0.0f};
}

// Components go in plain order here, whereas Rect passes its width second.
int32_t Vector4::GetHashCode() const
{
    return detail::FourComponentHash(x, y, z, w);
}

bool Vector4::Equals(const Vector4& other) const
{
    return SameFloat(x, other.x) && SameFloat(y, other.y) && SameFloat(z, other.z) &&
           SameFloat(w, other.w);
}

bool Vector4::Equals(const managed::Ref<managed::Object>& other) const
{
    return detail::EqualsBoxed(*this, other);
}

managed::Ref<managed::String> Vector4::ToString() const
{
    return FormatComponents(kFourComponentFormat, {x, y, z, w});
}

// Registers each type under its script name; the member names are listed in the VELMO_ lines of
// Vector.h, beside the declarations they refer to.
void DeclareVectors(managed::Image& image)
{
    using managed::ClassBuilder;
    using managed::kFieldPublic;
    // Record classes: instance members take the record's address (or a box of it) as receiver; record results
    // land in the caller's storage or in a new box.
    using V2 = Vector2;
    using V3 = Vector3;
    using V4 = Vector4;
    ClassBuilder<V2>(image, kNs, "Vector2").Members();
    ClassBuilder<V3>(image, kNs, "Vector3").Members();
    ClassBuilder<V4>(image, kNs, "Vector4").Members();
}

} // namespace VelmoEngine
