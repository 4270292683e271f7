#pragma once
// Axis-aligned box as its min and max corners. The empty box has
// min = (+inf, +inf, +inf) and max = (-inf, -inf, -inf); a box counts as empty
// when its min is the +inf vector or its max the -inf vector.
#include <limits>
#include "Runtime/Core/Math/AABB.h"

class MinMaxAABB
{
public:
    Vector3f m_Min;
    Vector3f m_Max;

    MinMaxAABB() { Init(); } // empty
    MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    void Init()
    {
        const float inf = std::numeric_limits<float>::infinity();
        m_Min = Vector3f(inf, inf, inf);
        m_Max = Vector3f(-inf, -inf, -inf);
    }
    bool IsEmpty() const
    {
        const float inf = std::numeric_limits<float>::infinity();
        return m_Min == Vector3f(inf, inf, inf) || m_Max == Vector3f(-inf, -inf, -inf);
    }
    // Grows to hold p: a component moves only when p is strictly beyond it.
    void Encapsulate(const Vector3f& p)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (p[i] < m_Min[i])
                m_Min[i] = p[i];
            if (p[i] > m_Max[i])
                m_Max[i] = p[i];
        }
    }
    Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }
    AABB ToAABB() const { return AABB(GetCenter(), GetExtent()); }
};
