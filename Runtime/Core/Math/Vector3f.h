#pragma once
// Three-component float vector: points, directions, Euler angles (radians).
#include <cmath>
#include "Runtime/Core/Transfer/TransferHelpers.h"

struct Vector3f
{
    float x, y, z;

    // Directions shorter than this count as zero.
    static constexpr float epsilon = 0.00001f;

    Vector3f() : x(0.0f), y(0.0f), z(0.0f) {}
    Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    static const char* GetTypeString() { return "Vector3f"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }

    // Component 0, 1 or 2.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    Vector3f& operator+=(const Vector3f& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3f& operator-=(const Vector3f& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    Vector3f operator-() const { return Vector3f(-x, -y, -z); }
    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return !(*this == v); }
};
VELMO_TRANSFER_AS_BLOCK(Vector3f);

inline Vector3f operator+(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3f operator-(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3f operator*(const Vector3f& a, float s) { return Vector3f(a.x * s, a.y * s, a.z * s); }
inline Vector3f operator*(float s, const Vector3f& a) { return Vector3f(a.x * s, a.y * s, a.z * s); }
inline Vector3f operator/(const Vector3f& a, float s) { return Vector3f(a.x / s, a.y / s, a.z / s); }

inline float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline Vector3f Scale(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z); }
inline float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
inline float Magnitude(const Vector3f& v) { return std::sqrt(Dot(v, v)); }
inline Vector3f Normalize(const Vector3f& v) { return v / Magnitude(v); }
// Unit vector, or zero for a vector shorter than epsilon.
inline Vector3f NormalizeSafe(const Vector3f& v)
{
    float m = Magnitude(v);
    return m > Vector3f::epsilon ? v / m : Vector3f();
}
inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float maxDistance = 0.00001f)
{
    return SqrMagnitude(a - b) < maxDistance * maxDistance;
}

// u becomes unit length ((1, 0, 0) when it is too short); v becomes the unit
// vector perpendicular to u in the plane of u and v.
void OrthoNormalize(Vector3f* u, Vector3f* v);
// A unit vector perpendicular to n.
Vector3f OrthoNormalVector(const Vector3f& n);
// Unit vector for very long or very short vectors without overflow; a vector
// whose components are all below epsilon gives (0, 1, 0) and inverse length 0.
Vector3f NormalizeRobust(const Vector3f& v, float& outInverseLength);
