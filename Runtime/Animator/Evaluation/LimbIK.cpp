#include "Runtime/Animator/Evaluation/LimbIK.h"
#include <cfloat>
#include <cmath>
#include "Runtime/Animator/Evaluation/JointMuscles.h"
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"
#include "Runtime/Animator/Evaluation/XformMath.h"

namespace tavrin::animation
{

// File-local names inside a named namespace: the jumbo build joins this file
// with others, and their helpers must not meet these.
namespace
{
namespace limbmath
{
using math::float4;
using namespace xmath;

// Bones whose angle has a sine below 1e-5 are straight: their bend axis would
// be rounding noise, changing from frame to frame.
constexpr float kStraightSine2 = 1e-10f;

// NaN clamps to lo.
float Clamp(float x, float lo, float hi) { return x > lo ? (x < hi ? x : hi) : lo; }

// The angle at the mid joint of a triangle with sides a, b and the opposite side c.
float JointAngle(float a, float b, float c)
{
    return std::acos(Clamp((a * a + b * b - c * c) * Rcp(2.0f * a * b), -1.0f, 1.0f));
}

} // namespace limbmath
} // namespace

void StretchLimb(UInt32 top, UInt32 mid, UInt32 end, const math::float4& goal, const math::float4& stretch,
                 SkeletonPose& local, SkeletonPose& global)
{
    using namespace limbmath;
    if (top >= global.count || mid >= global.count || end >= global.count || mid >= local.count ||
        end >= local.count)
        return;
    const float4& a = global.m_X[top].t;
    const float4& b = global.m_X[mid].t;
    const float4& c = global.m_X[end].t;
    const float length = Length(Sub(b, a)) + Length(Sub(c, b));
    // A limb of no length has nothing to stretch.
    if (!(length > 0.0f))
        return;
    const float reach = Length(Sub(goal, a)) * Rcp(length);
    if (reach <= 1.0f - stretch.x)
        return;
    float4 factor;
    float* f = &factor.x;
    const float* k = &stretch.x;
    for (int lane = 0; lane < 4; ++lane)
    {
        const float s = Clamp((reach - (1.0f - k[lane])) * Rcp(2.0f * k[lane]), 0.0f, 1.0f);
        f[lane] = 1.0f + k[lane] * (s * s);
    }
    local.m_X[mid].t = Mul(local.m_X[mid].t, factor);
    local.m_X[end].t = Mul(local.m_X[end].t, factor);
}

void SolveLimbIK(const Skeleton& skeleton, UInt32 top, UInt32 mid, UInt32 end, const math::float4& goal, float weight,
                 SkeletonPose& local, SkeletonPose& global)
{
    using namespace limbmath;
    const UInt32 count = skeleton.nodeCount < local.count ? skeleton.nodeCount : local.count;
    if (top >= count || mid >= count || end >= count || top >= global.count || mid >= global.count ||
        end >= global.count)
        return;
    const SInt32 topNode = SInt32(top), midNode = SInt32(mid), endNode = SInt32(end);
    const float4 topRotation = local.m_X[top].q;
    const float4 midRotation = local.m_X[mid].q;

    // Flatten the mid: the twist stays, the side muscle goes, the bend keeps 90 %.
    const float4 m = NodeRotationToMuscles(skeleton, local, mid);
    NodeMusclesToRotation(skeleton, local, float4(m.x, 0.0f, 0.9f * m.z, 0.0f), mid);
    SkeletonPoseComputeGlobalChain(skeleton, local, global, endNode, midNode);

    const float4 t = global.m_X[top].t;
    const float4 upper = Sub(global.m_X[mid].t, t);
    const float4 lower = Sub(global.m_X[end].t, global.m_X[mid].t);
    const float a = Length(upper), b = Length(lower);
    const float4 axis = Cross(upper, lower);
    const float axis2 = Dot(axis, axis);
    // A straight limb has no bend axis and a zero-length bone no angles (its
    // axis is zero too): no bend then.
    if (axis2 >= FLT_MIN && axis2 > kStraightSine2 * (a * a) * (b * b))
    {
        const float c = Length(Sub(global.m_X[end].t, t));
        const float d = Length(Sub(goal, t));
        const float h = (JointAngle(a, b, c) - JointAngle(a, b, d)) * 0.5f;
        const float4 n = Scale(Normalize(axis), std::sin(h));
        float4& q = global.m_X[mid].q;
        q = Normalize(QuatMul(float4(n.x, n.y, n.z, std::cos(h)), q));
    }
    SkeletonPoseComputeLocalChain(skeleton, global, local, midNode, midNode);

    float4 bent = local.m_X[mid].q;
    if (Dot(midRotation, bent) < 0.0f)
        bent = Neg(bent);
    local.m_X[mid].q = Normalize(Lerp(midRotation, bent, weight));
    SkeletonPoseComputeGlobalChain(skeleton, local, global, endNode, midNode);

    // Aim the top so that the end points at the goal (no direction: no aim).
    float4 arc;
    if (ShortestArc(Sub(global.m_X[end].t, t), Sub(goal, t), arc))
        global.m_X[top].q = Normalize(QuatMul(arc, global.m_X[top].q));
    SkeletonPoseComputeLocalChain(skeleton, global, local, topNode, topNode);

    // The top follows the weight more steeply: 1 − (1 − w)⁴.
    const float rest = 1.0f - weight;
    const float e = (rest * rest) * (rest * rest);
    float4 kept = topRotation;
    const float4 aimed = local.m_X[top].q;
    if (Dot(kept, aimed) < 0.0f)
        kept = Neg(kept);
    local.m_X[top].q = Normalize(Lerp(aimed, kept, e));
}

} // namespace tavrin::animation
