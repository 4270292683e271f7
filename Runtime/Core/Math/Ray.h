#pragma once
// A ray: origin and direction (normalised by whoever needs a unit one).
#include "Runtime/Core/Math/Vector3f.h"

class Ray
{
public:
    Ray() = default;
    Ray(const Vector3f& origin, const Vector3f& direction) : m_Origin(origin), m_Direction(direction) {}

    const Vector3f& GetOrigin() const { return m_Origin; }
    const Vector3f& GetDirection() const { return m_Direction; }
    Vector3f GetPoint(float t) const { return m_Origin + m_Direction * t; }

private:
    Vector3f m_Origin = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Direction = Vector3f(0.0f, 0.0f, 1.0f);
};
