#pragma once

// Rect: a 2D rectangle by its minimum corner and size, for screen and GUI work. The layout equals the engine's
// Rectf, so engine methods read and write it in place. Arithmetic is in Rect.cpp (double within an expression,
// float at each store or return); inline code here only copies.

#include "ScriptApi/Math/Vector.h"

#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

struct Rect
{
    VELMO_MEMBERS(Rect)
    VELMO_FIELDS(managed::kFieldPublic, x, y, width, height)
    VELMO_CONSTRUCTOR(float, float, float, float)
    VELMO_CONSTRUCTOR(const Rect&)
    VELMO_METHODS(MinMaxRect, get_x, set_x, get_y, set_y, get_width, set_width, get_height, set_height)
    VELMO_PROPERTIES(xMin, yMin, xMax, yMax)
    VELMO_GETTERS(center)
    VELMO_OVERLOADS(Contains, bool(const Vector2&) const, bool(const Vector3&) const)
    VELMO_METHODS(op_Inequality, GetHashCode)
    VELMO_OVERLOADS(Equals, bool(const Rect&) const, bool(const managed::Ref<managed::Object>&) const)
    VELMO_METHODS(ToString)
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float left, float top, float w, float h) : x(left), y(top), width(w), height(h) {}

    // (xmin, ymin, xmax - xmin, ymax - ymin); a maximum below the minimum gives a negative size.
    static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax);

    float get_x() const { return x; }
    void set_x(float value) { x = value; }
    float get_y() const { return y; }
    void set_y(float value) { y = value; }
    float get_width() const { return width; }
    void set_width(float value) { width = value; }
    float get_height() const { return height; }
    void set_height(float value) { height = value; }

    float get_xMin() const { return x; }
    float get_yMin() const { return y; }
    float get_xMax() const;
    float get_yMax() const;
    // Moving a minimum edge keeps the opposite edge where it was; moving a maximum edge changes the size only.
    void set_xMin(float value);
    void set_yMin(float value);
    void set_xMax(float value);
    void set_yMax(float value);
    Vector2 get_center() const;

    // Minimum edges inside, maximum edges outside; a NaN coordinate or a negative size contains nothing. The z of
    // a Vector3 is ignored.
    bool Contains(const Vector2& point) const;
    bool Contains(const Vector3& point) const;

    // Plain float comparison of the four fields (a NaN makes them differ); there is no == on this type.
    static bool op_Inequality(const Rect& a, const Rect& b);

    int32_t GetHashCode() const;
    // Field by field, NaN equal to NaN.
    bool Equals(const Rect& other) const;
    // Object.Equals: false for null and anything but a boxed Rect, else the typed Equals of the box's copy.
    bool Equals(const managed::Ref<managed::Object>& other) const;
    // "(x:0.00, y:0.00, width:0.00, height:0.00)".
    managed::Ref<managed::String> ToString() const;
};

} // namespace VelmoEngine
