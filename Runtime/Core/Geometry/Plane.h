#pragma once
// A plane as its normal and distance: a point p lies on the kept (inner) side
// when Dot(normal, p) + distance >= 0. Plane arrays are packed (four floats each).
#include "Runtime/Core/Math/Vector3f.h"

struct Plane
{
    Vector3f normal;
    float distance = 0.0f;

    Plane() : normal(0.0f, 0.0f, 0.0f) {}
    Plane(float x, float y, float z, float d) : normal(x, y, z), distance(d) {}
    Plane(const Vector3f& n, float d) : normal(n), distance(d) {}
    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};
static_assert(sizeof(Plane) == 16, "planes are four packed floats");

// Centre and radius.
struct Sphere
{
    Vector3f center;
    float radius = 0.0f;

    Sphere() : center(0.0f, 0.0f, 0.0f) {}
    Sphere(const Vector3f& c, float r) : center(c), radius(r) {}
};
static_assert(sizeof(Sphere) == 16, "spheres are four packed floats");
