/*
 * Keeps a box as two vectors, serializes them centre first, and works out the corners on demand so
 * that there is no second copy to keep in step.
 */
#pragma once
// Axis-aligned box as a centre and an extent (half size).
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Transfer/TransferHelpers.h"

class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() {}
    AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    static const char* GetTypeString() { return "AABB"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center", 0x200000);
        transfer.Transfer(m_Extent, "m_Extent", 0x200000);
    }

    // A centre of 5 and an extent of 2 on one axis give 3 here and 7 from GetMax; the order holds
    // only while the extent is not negative.
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }
    void SetCenterAndExtent(const Vector3f& center, const Vector3f& extent) { m_Center = center; m_Extent = extent; }
    bool operator==(const AABB& b) const { return m_Center == b.m_Center && m_Extent == b.m_Extent; }
    bool operator!=(const AABB& b) const { return !(*this == b); }
};
VELMO_TRANSFER_AS_BLOCK(AABB);
