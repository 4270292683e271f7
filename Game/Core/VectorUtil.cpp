/*
 * Builds both helpers from the engine's vector and quaternion operations, without state of their
 * own.
 */
#include "Game/Core/VectorUtil.h"

namespace Game {

using VelmoEngine::Vector3;

float VectorUtil::SignedAngle(const Vector3& from, const Vector3& axis, const Vector3& to)
{
    // Angle is unsigned, so the side supplies the sign: axis (0,1,0) and from (0,0,1) cross to
    // (1,0,0), making to (1,0,0) give 90 and (-1,0,0) give -90.
    const float angle = Vector3::Angle(to, from);
    const float side = Vector3::Dot(to, Vector3::Cross(axis, from));
    return side > 0.0f ? angle : -angle;
}

Vector3 VectorUtil::RotateAroundPivot(const Vector3& point, const Vector3& pivot,
                                      const VelmoEngine::Quaternion& rotation)
{
    return Vector3::op_Addition(VelmoEngine::Quaternion::op_Multiply(rotation, Vector3::op_Subtraction(point, pivot)),
                                pivot);
}

} // namespace Game
