/*
 * Works out the edges, centre, point tests, comparisons and text of a rectangle held as a minimum
 * corner and a size. The maximum edges are not stored but derived from corner and size on each
 * call, so a setter for an edge has to rewrite the width or height. DeclareRect registers the type
 * in the managed image.
 */
#include "ScriptApi/Math/Rect.h"

#include "ScriptApi/Core/SmallClasses.h"
#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Math/FloatBits.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Value.h"

// Every expression widens its float operands to double; a float local, argument or return value rounds it.

namespace VelmoEngine {

using D = double;


Rect Rect::MinMaxRect(float xmin, float ymin, float xmax, float ymax)
{
    return {xmin, ymin, static_cast<float>(D(xmax) - D(xmin)), static_cast<float>(D(ymax) - D(ymin))};
}

float Rect::get_xMax() const
{
    return static_cast<float>(D(width) + D(x));
}

float Rect::get_yMax() const
{
    return static_cast<float>(D(height) + D(y));
}

// The maximum edge is read before x changes because get_xMax depends on x; in the other order the
// rectangle would shift and keep its width. With x 2 and width 5, setting 4 gives width 7 - 4 = 3.
void Rect::set_xMin(float value)
{
    const float xMax = get_xMax();
    x = value;
    width = static_cast<float>(D(xMax) - D(x));
}

void Rect::set_yMin(float value)
{
    const float yMax = get_yMax();
    y = value;
    height = static_cast<float>(D(yMax) - D(y));
}

// A value below x is accepted and gives a negative width: x 4 and value 1 store -3.
void Rect::set_xMax(float value)
{
    width = static_cast<float>(D(value) - D(x));
}

void Rect::set_yMax(float value)
{
    height = static_cast<float>(D(value) - D(y));
}

Vector2 Rect::get_center() const
{
    return {static_cast<float>(D(x) + D(width) / 2.0), static_cast<float>(D(y) + D(height) / 2.0)};
}

// Both maximum edges are rounded to float first, so the test agrees with what get_xMax and
// get_yMax report. With x 0 and width 10, 0 is inside and 10 is not; a zero width or height
// contains nothing.
bool Rect::Contains(const Vector2& point) const
{
    const float xMax = get_xMax();
    const float yMax = get_yMax();
    return point.x >= x && point.x < xMax && point.y >= y && point.y < yMax;
}

bool Rect::Contains(const Vector3& point) const
{
    return Contains(Vector2(point.x, point.y));
}

bool Rect::op_Inequality(const Rect& a, const Rect& b)
{
    return a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height;
}

int32_t Rect::GetHashCode() const
{
    // h(x) ^ h(width) << 2 ^ h(y) >> 2 ^ h(height) >> 1: the four-component hash in this order.
    return detail::FourComponentHash(x, width, y, height);
}

bool Rect::Equals(const Rect& other) const
{
    using detail::SameFloat;
    return SameFloat(x, other.x) && SameFloat(y, other.y) && SameFloat(width, other.width) &&
           SameFloat(height, other.height);
}

bool Rect::Equals(const managed::Ref<managed::Object>& other) const
{
    return detail::EqualsBoxed(*this, other);
}

managed::Ref<managed::String> Rect::ToString() const
{
    using managed::Value;
    return VelmoString::Format("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})",
                               {Value::Float(x), Value::Float(y), Value::Float(width), Value::Float(height)});
}

void DeclareRect(managed::Image& image)
{
    using managed::kFieldPublic;
    using R = Rect;
    // The accessors of the fields are methods, not properties: a property may not share its field's name.
    managed::ClassBuilder<R>(image, kNs, "Rect").Members();
}

} // namespace VelmoEngine
