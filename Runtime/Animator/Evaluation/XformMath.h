#pragma once
// Four-lane arithmetic of the animation runtime on float4 and xform.
// Normalisations and quotients use a reciprocal (square root) estimate
// refined by two Newton-Raphson steps, the intermediate estimates clamped to
// the largest float, so a zero divisor gives an infinite factor, never a trap.
#include <cfloat>
#include <cmath>
#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif
#include "Runtime/Animation/Constant/BlobMath.h"

namespace tavrin::animation::xmath
{

using math::float4;
using math::xform;

constexpr float kEstimateLimit = 3.4028235e38f;
constexpr float kPi = 3.14159265358979323846f;

inline float4 Add(const float4& a, const float4& b) { return float4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline float4 Sub(const float4& a, const float4& b) { return float4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline float4 Mul(const float4& a, const float4& b) { return float4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w); }
inline float4 Scale(const float4& a, float k) { return float4(a.x * k, a.y * k, a.z * k, a.w * k); }
inline float4 Neg(const float4& a) { return float4(-a.x, -a.y, -a.z, -a.w); }
// Pairwise sums, as the four-lane form adds.
inline float Dot(const float4& a, const float4& b) { return (a.x * b.x + a.y * b.y) + (a.z * b.z + a.w * b.w); }
// a + k·(b − a) per lane.
inline float4 Lerp(const float4& a, const float4& b, float k) { return Add(a, Scale(Sub(b, a), k)); }

inline float ClampEstimate(float y)
{
    // Comparisons, not fmin/fmax: a NaN stays a NaN.
    return y > kEstimateLimit ? kEstimateLimit : (y < -kEstimateLimit ? -kEstimateLimit : y);
}

inline float RsqrtEstimate(float x)
{
#if defined(__SSE__) || defined(_M_X64)
    return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
#else
    return 1.0f / std::sqrt(x);
#endif
}

inline float RcpEstimate(float x)
{
#if defined(__SSE__) || defined(_M_X64)
    return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x)));
#else
    return 1.0f / x;
#endif
}

// 1/√x.
inline float Rsqrt(float x)
{
    float y = ClampEstimate(RsqrtEstimate(x));
    y = ClampEstimate(y * (3.0f - x * y * y) * 0.5f);
    return y * (3.0f - x * y * y) * 0.5f;
}

// 1/x.
inline float Rcp(float x)
{
    float y = ClampEstimate(RcpEstimate(x));
    y = ClampEstimate(y * (2.0f - x * y));
    return y * (2.0f - x * y);
}

inline float4 Rcp(const float4& a) { return float4(Rcp(a.x), Rcp(a.y), Rcp(a.z), Rcp(a.w)); }
inline float4 Div(const float4& a, const float4& b) { return Mul(a, Rcp(b)); }

inline float4 Normalize(const float4& q) { return Scale(q, Rsqrt(Dot(q, q))); }

// √x as x·(1/√x); exactly 0 for 0, where the estimate is infinite.
inline float Sqrt(float x) { return x == 0.0f ? 0.0f : x * Rsqrt(x); }
// Over all four lanes.
inline float Length(const float4& v) { return Sqrt(Dot(v, v)); }

// a × b over x, y, z; w 0.
inline float4 Cross(const float4& a, const float4& b)
{
    return float4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}

// Below this share of |from|·|to|, from·to + |from|·|to| is rounding noise:
// the vectors are zero or opposite, and an arc between them would turn half
// a turn about an axis made of that noise.
constexpr float kNoArc = 1e-6f;

// The shortest arc turning from onto to, not normalised: (from × to,
// from·to + |from|·|to|); false (arc untouched) when there is none.
inline bool ArcBetween(const float4& from, const float4& to, float4& arc)
{
    const float lengths = Sqrt(Dot(from, from) * Dot(to, to));
    const float w = Dot(from, to) + lengths;
    if (!(w > kNoArc * lengths))
        return false;
    const float4 axis = Cross(from, to);
    arc = float4(axis.x, axis.y, axis.z, w);
    return true;
}

// The same arc as a unit rotation; false also when it is too short to normalise.
inline bool ShortestArc(const float4& from, const float4& to, float4& arc)
{
    float4 f;
    if (!ArcBetween(from, to, f) || !(Dot(f, f) >= FLT_MIN))
        return false;
    arc = Normalize(f);
    return true;
}

// ±1 per lane by the sign bit (−0 gives −1).
inline float4 Signs(const float4& v)
{
    auto sign = [](float x) { return std::signbit(x) ? -1.0f : 1.0f; };
    return float4(sign(v.x), sign(v.y), sign(v.z), sign(v.w));
}

// |v|^k per lane.
inline float4 Power(const float4& v, float k)
{
    return float4(std::pow(std::fabs(v.x), k), std::pow(std::fabs(v.y), k), std::pow(std::fabs(v.z), k),
                  std::pow(std::fabs(v.w), k));
}

// |v|^k per lane with the sign of v.
inline float4 SignedPower(const float4& v, float k)
{
    const float4 p = Power(v, k);
    return float4(std::copysign(p.x, v.x), std::copysign(p.y, v.y), std::copysign(p.z, v.z), std::copysign(p.w, v.w));
}

// |a|^(1−w)·|b|^w per lane, with the sign of the side that weighs more (a's at 0.5).
inline float4 GeometricBlend(const float4& a, const float4& b, float w)
{
    const float4 m = Mul(Power(a, 1.0f - w), Power(b, w));
    const float4& side = w > 0.5f ? b : a;
    return float4(std::copysign(m.x, side.x), std::copysign(m.y, side.y), std::copysign(m.z, side.z),
                  std::copysign(m.w, side.w));
}

// The rotation's vector part scaled by k, renormalised; a rotation with no
// length left to normalise (half a turn scaled to nothing, or below the
// smallest normal float) counts as the identity.
inline float4 ScaleRotation(const float4& q, float k)
{
    const float4 scaled(q.x * k, q.y * k, q.z * k, q.w);
    if (!(Dot(scaled, scaled) >= FLT_MIN))
        return float4(0.0f, 0.0f, 0.0f, 1.0f);
    return Normalize(scaled);
}

inline float4 QuatConj(const float4& q) { return float4(-q.x, -q.y, -q.z, q.w); }

// Hamilton product: b applied first.
inline float4 QuatMul(const float4& a, const float4& b)
{
    return float4(a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y),
                  a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
                  a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x),
                  a.w * b.w - ((a.x * b.x + a.y * b.y) + a.z * b.z));
}

// v turned by q through its rotation matrix (also applied to quaternions not
// of unit length); the w lane is carried along.
inline float4 Rotate(const float4& q, const float4& v)
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, ww = q.w * q.w;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    return float4((2.0f * (ww + xx) - 1.0f) * v.x + 2.0f * (xy - wz) * v.y + 2.0f * (xz + wy) * v.z,
                  2.0f * (xy + wz) * v.x + (2.0f * (ww + yy) - 1.0f) * v.y + 2.0f * (yz - wx) * v.z,
                  2.0f * (xz - wy) * v.x + 2.0f * (yz + wx) * v.y + (2.0f * (ww + zz) - 1.0f) * v.z, v.w);
}

// a ∘ b: b carried into the frame of a, the rotation product normalised.
inline xform Compose(const xform& a, const xform& b)
{
    xform r;
    r.t = Add(a.t, Rotate(a.q, Mul(a.s, b.t)));
    r.q = Normalize(QuatMul(a.q, b.q));
    r.s = Mul(a.s, b.s);
    return r;
}

// g relative to p: p ∘ result = g.
inline xform Relative(const xform& p, const xform& g)
{
    xform r;
    const float4 inv = QuatConj(p.q);
    r.t = Div(Rotate(inv, Sub(g.t, p.t)), p.s);
    r.q = Normalize(QuatMul(inv, g.q));
    r.s = Div(g.s, p.s);
    return r;
}

// a⁻¹: Compose(Inverse(a), a) is the identity.
inline xform Inverse(const xform& a)
{
    xform r;
    r.q = QuatConj(a.q);
    r.s = Rcp(a.s);
    r.t = Mul(Rotate(r.q, Neg(a.t)), r.s);
    return r;
}

} // namespace tavrin::animation::xmath
