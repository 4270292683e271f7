#pragma once

// Matrix4x4: the 4x4 matrix value of scripts, column-major like the engine's (element (r, c) is number r + 4c).
// Managed arithmetic (double within an expression, float at each store); TRS is an engine call (Matrix4x4Calls.h).

#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

struct Vector3;
struct Vector4;
struct Quaternion;

struct Matrix4x4
{
    VELMO_MEMBERS(Matrix4x4)
    VELMO_FIELDS(managed::kFieldPublic, m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23,
        m33)
    VELMO_OVERLOADS(get_Item, float(int32_t) const, float(int32_t, int32_t) const)
    VELMO_METHODS(GetColumn, MultiplyPoint, MultiplyPoint3x4, MultiplyVector)
    VELMO_GETTERS(identity)
    VELMO_METHODS(op_Multiply, TRS, GetHashCode)
    VELMO_OVERLOADS(Equals, bool(const Matrix4x4&) const, bool(const managed::Ref<managed::Object>&) const)
    VELMO_METHODS(ToString)
    // m<row><column>, stored column after column.
    float m00 = 0, m10 = 0, m20 = 0, m30 = 0;
    float m01 = 0, m11 = 0, m21 = 0, m31 = 0;
    float m02 = 0, m12 = 0, m22 = 0, m32 = 0;
    float m03 = 0, m13 = 0, m23 = 0, m33 = 0;

    // Element number index (0..15); IndexOutOfRangeException otherwise.
    float get_Item(int32_t index) const;
    // Only the combined number row + 4 column is tested: (4, 0) is element (0, 1).
    float get_Item(int32_t row, int32_t column) const;
    Vector4 GetColumn(int32_t i) const;
    // Projective: divides by the transformed w without a test (a zero w gives infinities or NaN).
    Vector3 MultiplyPoint(const Vector3& v) const;
    // Row 3 ignored.
    Vector3 MultiplyPoint3x4(const Vector3& v) const;
    // The translation column ignored.
    Vector3 MultiplyVector(const Vector3& v) const;

    static Matrix4x4 get_identity();
    static Matrix4x4 op_Multiply(const Matrix4x4& lhs, const Matrix4x4& rhs);
    static Matrix4x4 TRS(const Vector3& pos, const Quaternion& q, const Vector3& s);

    int32_t GetHashCode() const;
    // Column by column, NaN equal to NaN.
    bool Equals(const Matrix4x4& other) const;
    // Object.Equals: false for null and anything but a boxed Matrix4x4, else the typed Equals of the box's copy.
    bool Equals(const managed::Ref<managed::Object>& other) const;
    // The 16 elements in row order, five decimals, a row per line.
    managed::Ref<managed::String> ToString() const;
};

} // namespace VelmoEngine
