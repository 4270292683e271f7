#pragma once
// Vector helpers: the signed angle about an axis, rotation about a pivot.

#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Vector.h"

#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

namespace Game {

class VectorUtil final : public managed::Object
{
    VELMO_MEMBERS(VectorUtil)
    VELMO_METHODS(SignedAngle, RotateAroundPivot)

public:
    // The angle from from to to in degrees, positive when to lies on the side of axis × from, else (also on the
    // plane itself) negative.
    static float SignedAngle(const VelmoEngine::Vector3& from, const VelmoEngine::Vector3& axis,
                             const VelmoEngine::Vector3& to);
    // rotation × (point − pivot) + pivot.
    static VelmoEngine::Vector3 RotateAroundPivot(const VelmoEngine::Vector3& point, const VelmoEngine::Vector3& pivot,
                                                  const VelmoEngine::Quaternion& rotation);
};

} // namespace Game
