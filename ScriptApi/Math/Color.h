#pragma once

// Color (four float channels) and Color32 (four bytes): the colour values of scripts. Their layouts equal the
// engine's ColorRGBAf and ColorRGBA32, so engine methods read and write them in place. Channels are not clamped.
// Arithmetic is in Color.cpp (double within an expression, float at each store); inline code here only copies.

#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

struct Vector4;

struct Color
{
    VELMO_MEMBERS(Color)
    VELMO_FIELDS(managed::kFieldPublic, r, g, b, a)
    VELMO_CONSTRUCTOR(float, float, float, float)
    VELMO_CONSTRUCTOR(float, float, float)
    VELMO_GETTERS(red, green, blue, white, black, yellow, cyan, magenta, gray, clear)
    VELMO_METHODS(Lerp, op_Addition, op_Multiply, op_Inequality)
    VELMO_OVERLOADS(op_Implicit, Vector4(const Color&), Color(const Vector4&))
    VELMO_METHODS(GetHashCode)
    VELMO_OVERLOADS(Equals, bool(const Color&) const, bool(const managed::Ref<managed::Object>&) const)
    VELMO_METHODS(ToString)
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    constexpr Color() = default;
    constexpr Color(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    // Opaque: alpha exactly 1.
    constexpr Color(float red, float green, float blue) : r(red), g(green), b(blue), a(1.0f) {}

    static constexpr Color get_red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color get_green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color get_blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color get_white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color get_black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    // The floats nearest 235/255 and 4/255.
    static constexpr Color get_yellow() { return {1.0f, 0.921568632f, 0.0156862754f, 1.0f}; }
    static constexpr Color get_cyan() { return {0.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color get_magenta() { return {1.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color get_gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
    static constexpr Color get_clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

    // t clamped to 0..1 (NaN passes through); alpha is interpolated too.
    static Color Lerp(const Color& a, const Color& b, float t);
    static Color op_Addition(const Color& a, const Color& b);
    static Color op_Multiply(const Color& c, float f);
    // Vector4's: the squared distance of the two as four-vectors is at least 9.99999944e-11; false for NaN.
    static bool op_Inequality(const Color& a, const Color& b);
    static Vector4 op_Implicit(const Color& c);
    static Color op_Implicit(const Vector4& v);

    // Vector4's hash of (r, g, b, a).
    int32_t GetHashCode() const;
    // Channel by channel in order, NaN equal to NaN.
    bool Equals(const Color& other) const;
    // Object.Equals: false for null and anything but a boxed Color, else the typed Equals of the box's copy.
    bool Equals(const managed::Ref<managed::Object>& other) const;
    // "RGBA(r, g, b, a)", three decimals each.
    managed::Ref<managed::String> ToString() const;
};

struct Color32
{
    VELMO_MEMBERS(Color32)
    VELMO_FIELDS(managed::kFieldPublic, r, g, b, a)
    VELMO_CONSTRUCTOR(uint8_t, uint8_t, uint8_t, uint8_t)
    VELMO_OVERLOADS(op_Implicit, Color32(const Color&), Color(const Color32&))
    VELMO_METHODS(ToString)
    uint8_t r = 0, g = 0, b = 0, a = 0;

    constexpr Color32() = default;
    constexpr Color32(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) : r(red), g(green), b(blue), a(alpha) {}

    // Each channel clamped to 0..1, times 255 and truncated: 0.5 gives 127, NaN 0.
    static Color32 op_Implicit(const Color& c);
    // Each byte / 255.
    static Color op_Implicit(const Color32& c);

    // "RGBA(r, g, b, a)" with the bytes as integers.
    managed::Ref<managed::String> ToString() const;
};

} // namespace VelmoEngine
