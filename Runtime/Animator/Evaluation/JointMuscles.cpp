#include "Runtime/Animator/Evaluation/JointMuscles.h"
#include <cfloat>
#include <cmath>
#include "Runtime/Animator/Evaluation/XformMath.h"

namespace tavrin::animation
{

// File-local names inside a named namespace: the jumbo build joins this file
// with others, and their helpers must not meet these.
namespace
{
namespace musclemath
{
using math::float4;
using namespace xmath;

constexpr float kHalfPi = 1.5707964f;
// The half angle's bounds: the upper one lies above π/2, so the tangent
// saturates (near 3847) instead of changing sign.
constexpr float kHalfAngleMin = -1.5707954f;
constexpr float kHalfAngleMax = 1.5707973f;
// A half turn has w exactly 0: its half-angle vector divides by this instead.
constexpr float kZeroW = 1e-6f;
constexpr float kGimbalLock = 0.499999f;

// Null for a node past the skeleton or one whose axes index leaves the axes array.
const Axes* FindAxes(const Skeleton& skeleton, UInt32 node)
{
    if (node >= skeleton.nodeCount)
        return nullptr;
    const SInt32 id = skeleton.m_Node[node].m_AxesId;
    return id >= 0 && UInt32(id) < skeleton.axesCount ? &skeleton.m_AxesArray[id] : nullptr;
}

float4 HalfAngleVector(const float4& u)
{
    const float k = Rcp(u.w == 0.0f ? kZeroW : u.w);
    return float4(u.x * k, u.y * k, u.z * k, 0.0f);
}

float AngleToMuscle(float angle, float mn, float mx)
{
    if (angle < 0.0f)
        return mn < 0.0f ? -angle * Rcp(mn) : (mn > 0.0f ? angle : 0.0f);
    return mx > 0.0f ? angle * Rcp(mx) : (mx < 0.0f ? angle : 0.0f);
}

float MuscleToAngle(float muscle, float mn, float mx)
{
    if (muscle < 0.0f)
        return mn < 0.0f ? -muscle * mn : (mn > 0.0f ? muscle : 0.0f);
    return mx > 0.0f ? muscle * mx : (mx < 0.0f ? muscle : 0.0f);
}

float4 AnglesToMuscles(const float4& angles, const Limit& limit)
{
    return float4(AngleToMuscle(angles.x, limit.m_Min.x, limit.m_Max.x),
                  AngleToMuscle(angles.y, limit.m_Min.y, limit.m_Max.y),
                  AngleToMuscle(angles.z, limit.m_Min.z, limit.m_Max.z), 0.0f);
}

// tan(angle / 2) by a rational approximation; the half angle is first rounded
// to the float grid of π/2 and clamped so that the tangent stays finite.
float HalfAngleTangent(float angle)
{
    const float rounded = (std::fabs(angle) * 0.5f + kHalfPi) - kHalfPi;
    float h = std::copysign(rounded, angle);
    h = h < kHalfAngleMin ? kHalfAngleMin : (h > kHalfAngleMax ? kHalfAngleMax : h);
    const float h2 = h * h;
    const float h3 = h2 * h;
    const float h4 = h2 * h2;
    return (h - 0.0957823f * h3) * Rcp(1.0f - 0.4291162f * h2 + 0.009709937f * h4);
}

float4 HalfTurn(float x, float y, float z, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return float4(x * s, y * s, z * s, std::cos(angle * 0.5f));
}

float4 EulerAngles(const float4& r)
{
    const float s = r.x * r.z - r.y * r.w;
    if (s >= kGimbalLock)
        return float4(std::atan2(r.w * r.x - r.z * r.y, -r.z * r.x - r.w * r.y), -kHalfPi, 0.0f, 0.0f);
    if (s <= -kGimbalLock)
        return float4(std::atan2(r.x * r.y - r.z * r.w, r.y * r.y + r.w * r.w - 0.5f), kHalfPi, 0.0f, 0.0f);
    return float4(std::atan2(r.w * r.x + r.z * r.y, r.z * r.z + r.w * r.w - 0.5f),
                  float(-std::asin(2.0 * double(s))),
                  std::atan2(r.x * r.y + r.z * r.w, r.x * r.x + r.w * r.w - 0.5f), 0.0f);
}

// Below the smallest normal float a quaternion has no direction to normalise.
bool HasLength(const float4& v) { return Dot(v, v) >= FLT_MIN; }

} // namespace musclemath
} // namespace

math::float4 NodeRotationToMuscles(const Skeleton& skeleton, const SkeletonPose& pose, UInt32 node)
{
    using namespace musclemath;
    if (node >= pose.count)
        return float4(0, 0, 0, 0);
    const float4& q = pose.m_X[node].q;
    const Axes* axes = FindAxes(skeleton, node);
    if (axes == nullptr)
        return HalfAngleVector(q);

    const float4 product = QuatMul(QuatMul(QuatConj(axes->m_PreQ), q), axes->m_PostQ);
    // A rotation without length has no joint rotation: zero muscles, not NaN.
    if (!HasLength(product))
        return float4(0, 0, 0, 0);
    const float4 r = Normalize(product);
    if (axes->m_Type == 3)
        return AnglesToMuscles(EulerAngles(r), axes->m_Limit);

    const float4 t = HalfAngleVector(r);
    float4 v = t;
    if (axes->m_Type == 1 || axes->m_Type == 2)
    {
        const float k = Rcp(1.0f + t.x * t.x);
        v = axes->m_Type == 1 ? float4(t.x, (t.y - t.x * t.z) * k, (t.z + t.x * t.y) * k, 0.0f)
                              : float4(t.x, (t.y + t.x * t.z) * k, (t.z - t.x * t.y) * k, 0.0f);
    }
    const float4 sgn = Signs(axes->m_Sgn);
    const float4 angles(2.0f * std::atan(sgn.x * v.x), 2.0f * std::atan(sgn.y * v.y), 2.0f * std::atan(sgn.z * v.z),
                        0.0f);
    return AnglesToMuscles(angles, axes->m_Limit);
}

void NodeMusclesToRotation(const Skeleton& skeleton, SkeletonPose& pose, const math::float4& muscles, UInt32 node)
{
    using namespace musclemath;
    if (node >= pose.count)
        return;
    float4& q = pose.m_X[node].q;
    const Axes* axes = FindAxes(skeleton, node);
    if (axes == nullptr)
    {
        q = Normalize(float4(muscles.x, muscles.y, muscles.z, 1.0f));
        return;
    }

    float4 r;
    if (axes->m_Type == 3)
    {
        r = QuatMul(QuatMul(HalfTurn(0, 0, 1, muscles.z), HalfTurn(0, 1, 0, muscles.y)), HalfTurn(1, 0, 0, muscles.x));
    }
    else
    {
        const Limit& limit = axes->m_Limit;
        const float4 sgn = Signs(axes->m_Sgn);
        const float4 t(sgn.x * HalfAngleTangent(MuscleToAngle(muscles.x, limit.m_Min.x, limit.m_Max.x)),
                       sgn.y * HalfAngleTangent(MuscleToAngle(muscles.y, limit.m_Min.y, limit.m_Max.y)),
                       sgn.z * HalfAngleTangent(MuscleToAngle(muscles.z, limit.m_Min.z, limit.m_Max.z)), 0.0f);
        if (axes->m_Type == 1)
            r = float4(t.x, t.y + t.x * t.z, t.z - t.x * t.y, 1.0f);
        else if (axes->m_Type == 2)
            r = float4(t.x, t.y - t.x * t.z, t.z + t.x * t.y, 1.0f);
        else
            r = float4(t.x, t.y, t.z, 1.0f);
        r = Normalize(r);
    }
    q = Normalize(QuatMul(QuatMul(axes->m_PreQ, r), QuatConj(axes->m_PostQ)));
}

math::float4 NodeRestRotation(const Skeleton& skeleton, UInt32 node)
{
    using namespace musclemath;
    const Axes* axes = FindAxes(skeleton, node);
    if (axes == nullptr)
        return float4(0, 0, 0, 1);
    return Normalize(QuatMul(axes->m_PreQ, QuatConj(axes->m_PostQ)));
}

void AimNodeAxis(const Skeleton& skeleton, const math::float4& target, math::float4& rotation, UInt32 node)
{
    using namespace musclemath;
    const Axes* axes = FindAxes(skeleton, node);
    if (axes == nullptr)
        return;
    const float4 kX(1, 0, 0, 0);
    const float4 a = Rotate(QuatMul(rotation, axes->m_PostQ), kX);
    const float4 b = Rotate(QuatMul(target, axes->m_PostQ), kX);
    // Opposite (or zero) bone axes have no shortest arc: the rotation stays.
    float4 arc;
    if (ShortestArc(a, b, arc))
        rotation = Normalize(QuatMul(arc, rotation));
}

} // namespace tavrin::animation
