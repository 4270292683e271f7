#pragma once

// Vector2, Vector3 and Vector4: the vector values of scripts. Their layouts equal the engine's Vector2f, Vector3f
// and Vector4f, so engine methods read and write them in place. Arithmetic is in Vector.cpp: double within an
// expression, float at each store or return; inline code here only copies.

#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

struct Vector3;

struct Vector2
{
    VELMO_MEMBERS(Vector2)
    VELMO_FIELDS(managed::kFieldPublic, x, y)
    VELMO_CONSTRUCTOR(float, float)
    VELMO_PROPERTIES(Item)
    VELMO_METHODS(Lerp, Scale, Normalize)
    VELMO_GETTERS(normalized)
    VELMO_METHODS(Dot)
    VELMO_GETTERS(magnitude, sqrMagnitude)
    VELMO_METHODS(SqrMagnitude, Angle, Distance, Min, Max)
    VELMO_GETTERS(zero, one)
    VELMO_METHODS(op_Addition, op_Subtraction, op_UnaryNegation)
    VELMO_OVERLOADS(op_Multiply, Vector2(const Vector2&, float), Vector2(float, const Vector2&))
    VELMO_METHODS(op_Division, op_Equality, op_Inequality)
    VELMO_OVERLOADS(op_Implicit, Vector2(const Vector3&), Vector3(const Vector2&))
    VELMO_METHODS(GetHashCode)
    VELMO_OVERLOADS(Equals, bool(const Vector2&) const, bool(const managed::Ref<managed::Object>&) const)
    VELMO_OVERLOADS(ToString, managed::Ref<managed::String>() const)
    float x = 0.0f, y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float vx, float vy) : x(vx), y(vy) {}

    // 0 is x, 1 is y; any other index raises IndexOutOfRangeException and writes nothing.
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static Vector2 Lerp(const Vector2& a, const Vector2& b, float t);
    static Vector2 Scale(const Vector2& a, const Vector2& b);
    // Divided by its magnitude when that is above 1e-5, else zero (NaN included).
    void Normalize();
    Vector2 get_normalized() const;
    static float Dot(const Vector2& a, const Vector2& b);
    float get_magnitude() const;
    float get_sqrMagnitude() const;
    static float SqrMagnitude(const Vector2& a);
    static float Angle(const Vector2& from, const Vector2& to);
    static float Distance(const Vector2& a, const Vector2& b);
    static Vector2 Min(const Vector2& a, const Vector2& b);
    static Vector2 Max(const Vector2& a, const Vector2& b);
    static constexpr Vector2 get_zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 get_one() { return {1.0f, 1.0f}; }

    static Vector2 op_Addition(const Vector2& a, const Vector2& b);
    static Vector2 op_Subtraction(const Vector2& a, const Vector2& b);
    static Vector2 op_UnaryNegation(const Vector2& a);
    static Vector2 op_Multiply(const Vector2& a, float d);
    static Vector2 op_Multiply(float d, const Vector2& a);
    static Vector2 op_Division(const Vector2& a, float d);
    // Squared distance below 9.99999944e-11 / at least that; both false for NaN.
    static bool op_Equality(const Vector2& a, const Vector2& b);
    static bool op_Inequality(const Vector2& a, const Vector2& b);
    static Vector2 op_Implicit(const Vector3& v);
    static Vector3 op_Implicit(const Vector2& v);

    int32_t GetHashCode() const;
    // Component by component, NaN equal to NaN.
    bool Equals(const Vector2& other) const;
    // Object.Equals: false for null and anything but a boxed Vector2, else the typed Equals of the box's copy.
    bool Equals(const managed::Ref<managed::Object>& other) const;
    // "(x, y)", one decimal each.
    managed::Ref<managed::String> ToString() const;
};

struct Vector3
{
    VELMO_MEMBERS(Vector3)
    VELMO_FIELDS(managed::kFieldPublic, x, y, z)
    VELMO_CONSTRUCTOR(float, float, float)
    VELMO_CONSTRUCTOR(float, float)
    VELMO_PROPERTIES(Item)
    VELMO_METHODS(Lerp)
    VELMO_OVERLOADS(Scale, Vector3(const Vector3&, const Vector3&), void(const Vector3&))
    VELMO_METHODS(Cross)
    VELMO_OVERLOADS(Normalize, Vector3(const Vector3&), void())
    VELMO_GETTERS(normalized)
    VELMO_METHODS(Dot, Angle, Distance, Magnitude)
    VELMO_GETTERS(magnitude)
    VELMO_METHODS(SqrMagnitude)
    VELMO_GETTERS(sqrMagnitude)
    VELMO_METHODS(Min, Max)
    VELMO_GETTERS(zero, one, forward, back, up, down, left, right)
    VELMO_METHODS(op_Addition, op_Subtraction, op_UnaryNegation)
    VELMO_OVERLOADS(op_Multiply, Vector3(const Vector3&, float), Vector3(float, const Vector3&))
    VELMO_METHODS(op_Division, op_Equality, op_Inequality, GetHashCode)
    VELMO_OVERLOADS(Equals, bool(const Vector3&) const, bool(const managed::Ref<managed::Object>&) const)
    VELMO_OVERLOADS(ToString, managed::Ref<managed::String>() const)
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float vx, float vy, float vz) : x(vx), y(vy), z(vz) {}
    constexpr Vector3(float vx, float vy) : x(vx), y(vy), z(0.0f) {}

    // 0 x, 1 y, 2 z; any other index raises IndexOutOfRangeException and writes nothing.
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static Vector3 Lerp(const Vector3& a, const Vector3& b, float t);
    static Vector3 Scale(const Vector3& a, const Vector3& b);
    void Scale(const Vector3& s);
    static Vector3 Cross(const Vector3& a, const Vector3& b);
    static Vector3 Normalize(const Vector3& v);
    void Normalize();
    Vector3 get_normalized() const;
    static float Dot(const Vector3& a, const Vector3& b);
    static float Angle(const Vector3& from, const Vector3& to);
    static float Distance(const Vector3& a, const Vector3& b);
    static float Magnitude(const Vector3& v);
    float get_magnitude() const;
    static float SqrMagnitude(const Vector3& v);
    float get_sqrMagnitude() const;
    static Vector3 Min(const Vector3& a, const Vector3& b);
    static Vector3 Max(const Vector3& a, const Vector3& b);
    static constexpr Vector3 get_zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 get_one() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 get_forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vector3 get_back() { return {0.0f, 0.0f, -1.0f}; }
    static constexpr Vector3 get_up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 get_down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vector3 get_left() { return {-1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 get_right() { return {1.0f, 0.0f, 0.0f}; }

    static Vector3 op_Addition(const Vector3& a, const Vector3& b);
    static Vector3 op_Subtraction(const Vector3& a, const Vector3& b);
    static Vector3 op_UnaryNegation(const Vector3& a);
    static Vector3 op_Multiply(const Vector3& a, float d);
    static Vector3 op_Multiply(float d, const Vector3& a);
    static Vector3 op_Division(const Vector3& a, float d);
    static bool op_Equality(const Vector3& a, const Vector3& b);
    static bool op_Inequality(const Vector3& a, const Vector3& b);

    int32_t GetHashCode() const;
    bool Equals(const Vector3& other) const;
    // Object.Equals: false for null and anything but a boxed Vector3, else the typed Equals of the box's copy.
    bool Equals(const managed::Ref<managed::Object>& other) const;
    // "(x, y, z)", one decimal each.
    managed::Ref<managed::String> ToString() const;
};

struct Vector4
{
    VELMO_MEMBERS(Vector4)
    VELMO_FIELDS(managed::kFieldPublic, x, y, z, w)
    VELMO_CONSTRUCTOR(float, float, float, float)
    VELMO_METHODS(Lerp, Dot, SqrMagnitude, op_Addition, op_Subtraction, op_Inequality, op_Implicit, GetHashCode)
    VELMO_OVERLOADS(Equals, bool(const Vector4&) const, bool(const managed::Ref<managed::Object>&) const)
    VELMO_OVERLOADS(ToString, managed::Ref<managed::String>() const)
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float vx, float vy, float vz, float vw) : x(vx), y(vy), z(vz), w(vw) {}

    static Vector4 Lerp(const Vector4& a, const Vector4& b, float t);
    static float Dot(const Vector4& a, const Vector4& b);
    static float SqrMagnitude(const Vector4& a);
    static Vector4 op_Addition(const Vector4& a, const Vector4& b);
    static Vector4 op_Subtraction(const Vector4& a, const Vector4& b);
    // No == on this type.
    static bool op_Inequality(const Vector4& a, const Vector4& b);
    static Vector4 op_Implicit(const Vector3& v);

    int32_t GetHashCode() const;
    bool Equals(const Vector4& other) const;
    // Object.Equals: false for null and anything but a boxed Vector4, else the typed Equals of the box's copy.
    bool Equals(const managed::Ref<managed::Object>& other) const;
    // "(x, y, z, w)", one decimal each; Quaternion shares the text (kFourComponentFormat).
    managed::Ref<managed::String> ToString() const;
};

// The format text of four float components, shared with Quaternion.
inline constexpr const char* kFourComponentFormat = "({0:F1}, {1:F1}, {2:F1}, {3:F1})";

} // namespace VelmoEngine
