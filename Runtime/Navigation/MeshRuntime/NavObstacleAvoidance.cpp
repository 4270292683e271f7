/*
 * Picks a velocity near the desired one by scoring candidates against nearby circles and wall
 * segments. Callers Reset, add the neighbours, then call SampleVelocity, which has Prepare cache
 * the agent's state and per-neighbour data that ScoreSample reads. Sampling starts around the
 * biased desired velocity and repeats a ring pattern at half the size around each level's best
 * candidate. The lowest penalty wins, weighing deviation from the desired and current velocities,
 * passing side and time to impact.
 */
#include "Runtime/Navigation/MeshRuntime/NavObstacleAvoidance.h"

#include <cfloat>
#include <cmath>
#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"

namespace NavObstacleAvoidanceDetail
{
const float kPi = 3.14159265358979323846f;

inline float Dot2(float ax, float az, float bx, float bz)
{
    return ax * bx + az * bz;
}

inline float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Squared x/z distance from p to the segment a..b.
float SqrDistancePointSegment2D(const Vector3f& p, const Vector3f& a, const Vector3f& b)
{
    const float pp[3] = {p.x, p.y, p.z}, aa[3] = {a.x, a.y, a.z}, bb[3] = {b.x, b.y, b.z};
    float t;
    return pointSegmentDistanceSq2D(pp, aa, bb, &t);
}

int ClampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
} // namespace NavObstacleAvoidanceDetail

AvoidanceParams DefaultAvoidanceParams()
{
    AvoidanceParams p;
    p.velocityBias = 0.7f;
    p.weightDesiredVelocity = 0.2f;
    p.weightCurrentVelocity = 0.1f;
    p.weightSide = 0.8f;
    p.weightTimeOfImpact = 1.0f;
    p.horizonTime = 2.0f;
    p.patternDivisions = 7;
    p.patternRings = 3;
    p.refinementDepth = 3;
    return p;
}

AvoidanceParams AvoidancePreset(int avoidanceType)
{
    // Columns are divisions, rings and depth. Type 1 scores at most 5 * 2 + 1 = 11 candidates in
    // one level, type 4 at most 22 in each of three levels.
    static const UInt8 kPattern[kAvoidancePresetCount][3] = {{7, 3, 3}, {5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    // Out-of-range types take the nearest preset instead of reading outside the table.
    const int type = NavObstacleAvoidanceDetail::ClampInt(avoidanceType, 0, kAvoidancePresetCount - 1);
    AvoidanceParams p = DefaultAvoidanceParams();
    p.patternDivisions = kPattern[type][0];
    p.patternRings = kPattern[type][1];
    p.refinementDepth = kPattern[type][2];
    return p;
}

void AvoidanceSampler::Reset()
{
    m_CircleCount = 0;
    m_SegmentCount = 0;
}

void AvoidanceSampler::AddCircle(const Vector3f& position, float radius, float weight, const Vector3f& velocity,
                                 const Vector3f& desiredVelocity)
{
    // Circles past the capacity are dropped silently, so the order of adding decides which ones
    // count.
    if (m_CircleCount >= kMaxCircles)
        return;
    AvoidanceCircle& c = m_Circles[m_CircleCount++];
    c.position = position;
    c.velocity = velocity;
    c.radius = radius;
    c.weight = weight;
    c.desiredVelocity = desiredVelocity;
    // Placeholders until Prepare derives them from the agent's position and desired velocity.
    c.direction = Vector3f();
    c.sideNormalX = 0.0f;
    c.sideNormalZ = 0.0f;
}

void AvoidanceSampler::AddSegment(const Vector3f& start, const Vector3f& end)
{
    if (m_SegmentCount >= kMaxSegments)
        return;
    AvoidanceSegment& s = m_Segments[m_SegmentCount++];
    s.start = start;
    s.end = end;
    s.touching = 0;
}

void AvoidanceSampler::Prepare(const Vector3f& position, float radius, float maxSpeed, const Vector3f& velocity,
                               const Vector3f& desiredVelocity, const AvoidanceParams& preset)
{
    using namespace NavObstacleAvoidanceDetail;
    for (int i = 0; i < m_CircleCount; ++i)
    {
        AvoidanceCircle& c = m_Circles[i];
        Vector3f dir = c.position - position;
        // A neighbour on the agent's own spot still needs a direction.
        if (SqrMagnitude(dir) < 0.00001f)
            dir.x = 1.0f;
        dir = Normalize(dir);
        c.direction = dir;
        // The sign tells which way the neighbour wants to cross relative to the agent. With the
        // neighbour along +x and wanting to go 1 faster towards -z, a is 1 and the normal points
        // to -z, so passing on that side is penalized.
        const float a = (c.desiredVelocity.x - desiredVelocity.x) * dir.z - (c.desiredVelocity.z - desiredVelocity.z) * dir.x;
        // The small margin sends near ties, such as a head-on meeting, to this branch. Both agents
        // then favour the same hand and so pass on opposite sides.
        if (a < 0.01f)
        {
            c.sideNormalX = -dir.z;
            c.sideNormalZ = dir.x;
        }
        else
        {
            c.sideNormalX = dir.z;
            c.sideNormalZ = -dir.x;
        }
    }
    for (int i = 0; i < m_SegmentCount; ++i)
    {
        AvoidanceSegment& s = m_Segments[i];
        // Squared distance, so touching means closer than 0.01 in x/z. ScoreSample then judges by
        // heading, as an impact time this close to the wall would be unstable.
        s.touching = SqrDistancePointSegment2D(position, s.start, s.end) < 0.0001f ? 1 : 0;
    }
    m_Params = preset;
    m_InvHorizon = 1.0f / preset.horizonTime;
    m_InvMaxSpeed = 1.0f / maxSpeed;
    m_Position = position;
    m_Radius = radius;
    m_Velocity = velocity;
    m_DesiredVelocity = desiredVelocity;
}

int AvoidanceSampler::SampleVelocity(const Vector3f& position, float radius, float maxSpeed, const Vector3f& velocity,
                                     const Vector3f& desiredVelocity, const AvoidanceParams& preset,
                                     Vector3f& newVelocity)
{
    using namespace NavObstacleAvoidanceDetail;
    // With nothing to avoid, the desired velocity passes through unchanged, without a cap at
    // maxSpeed.
    if (m_CircleCount == 0 && m_SegmentCount == 0)
    {
        newVelocity = desiredVelocity;
        return 0;
    }
    // Cleared before the inputs are used, so newVelocity must not refer to the same object as
    // velocity or desiredVelocity.
    newVelocity = Vector3f();
    // Written negated so a NaN speed also stays still.
    if (!(maxSpeed >= 0.00001f))
        return 0;
    Prepare(position, radius, maxSpeed, velocity, desiredVelocity, preset);

    float pattern[kMaxPatternSamples * 2];
    // These limits allow up to 1 + 32 * 4 = 129 samples, which the pattern array has to hold.
    const int nd = ClampInt(preset.patternDivisions, 1, 32);
    const int nr = ClampInt(preset.patternRings, 1, 4);
    int samples = 0;
    // The centre sample rescores the previous level's winner, so refining cannot end on a worse
    // candidate.
    pattern[samples * 2 + 0] = 0.0f;
    pattern[samples * 2 + 1] = 0.0f;
    ++samples;
    const float a0 = std::atan2(desiredVelocity.z, desiredVelocity.x);
    const float da = 2.0f * kPi / (float)nd;
    for (int j = 0; j < nr; ++j)
    {
        // Rings run from the full radius inwards, and odd ones turn by half a step to fill the
        // gaps between their neighbours' samples.
        const float r = (float)(nr - j) / (float)nr;
        const float start = a0 + ((j & 1) ? 0.5f : 0.0f) * da;
        for (int i = 0; i < nd; ++i)
        {
            const float a = start + (float)i * da;
            pattern[samples * 2 + 0] = std::cos(a) * r;
            pattern[samples * 2 + 1] = std::sin(a) * r;
            ++samples;
        }
    }

    // With maxSpeed 2, bias 0.7 and a desired velocity of (2, 0), the centre is 1.4 and the radius
    // 0.6, so the first outer sample is the desired velocity itself.
    float cr = maxSpeed * (1.0f - preset.velocityBias);
    Vector3f centre(desiredVelocity.x * preset.velocityBias, 0.0f, desiredVelocity.z * preset.velocityBias);
    // The slack keeps rounding from rejecting candidates at exactly full speed.
    const float limit = (maxSpeed + 0.001f) * (maxSpeed + 0.001f);
    int scored = 0;
    for (int level = 0; level < preset.refinementDepth; ++level)
    {
        float best = FLT_MAX;
        Vector3f kept;
        for (int i = 0; i < samples; ++i)
        {
            const Vector3f candidate(centre.x + cr * pattern[i * 2 + 0], 0.0f, centre.z + cr * pattern[i * 2 + 1]);
            if (candidate.x * candidate.x + candidate.z * candidate.z > limit)
                continue;
            const float penalty = ScoreSample(candidate);
            ++scored;
            // Strict comparison lets the earlier sample win a tie.
            if (penalty < best)
            {
                best = penalty;
                kept = candidate;
            }
        }
        centre = kept;
        // Halving narrows the search: 0.6, 0.3, then 0.15 at depth 3.
        cr *= 0.5f;
    }
    newVelocity = centre;
    return scored;
}

float AvoidanceSampler::ScoreSample(const Vector3f& candidate) const
{
    using namespace NavObstacleAvoidanceDetail;
    const Vector3f& pos = m_Position;
    const Vector3f& vel = m_Velocity;
    float tmin = m_Params.horizonTime;
    float side = 0.0f;
    for (int i = 0; i < m_CircleCount; ++i)
    {
        const AvoidanceCircle& c = m_Circles[i];
        // Weight sets how much of the avoiding the agent takes on: 1 uses the neighbour's own
        // velocity, 0.5 the midpoint of both, leaving half to the neighbour.
        const float vox = vel.x + c.weight * (c.velocity.x - vel.x);
        const float voz = vel.z + c.weight * (c.velocity.z - vel.z);
        const float vabx = candidate.x - vox, vabz = candidate.z - voz;
        const float front = 0.5f + 0.5f * Dot2(c.direction.x, c.direction.z, vabx, vabz);
        const float normal = 2.0f * Dot2(c.sideNormalX, c.sideNormalZ, vabx, vabz);
        // The smaller term counts, so a candidate is penalized when it both closes in and leans to
        // the unwanted side. Front 1 with normal 0.5 adds 0.5.
        side += Clamp01(front < normal ? front : normal);

        const float a = vabx * vabx + vabz * vabz;
        // Almost no relative motion means no meaningful impact time, and dividing by a would blow
        // up.
        if (a < 0.0001f)
            continue;
        const float sx = c.position.x - pos.x, sz = c.position.z - pos.z;
        const float r = m_Radius + c.radius;
        const float b = Dot2(vabx, vabz, sx, sz);
        const float cc = sx * sx + sz * sz - r * r;
        const float d = b * b - a * cc;
        if (!(d >= 0.0f))
            continue;
        const float rd = std::sqrt(d);
        // First root of the circles' meeting time. A centre 4 ahead, radii summing to 1 and
        // closing speed 2 give a = 4, b = 8, d = 4 and t = 1.5. When overlapping at distance 0.5,
        // moving in at speed 1 turns -0.5 into 0.25, backing out turns -1.5 into 0.75.
        float t = (b - rd) / a;
        // Already overlapping: half the time since the circles met, so backing out weighs less.
        if (t < 0.0f && (b + rd) / a > 0.0f)
            t = -t * 0.5f;
        if (t >= 0.0f && t < tmin)
            tmin = t;
    }
    // Averaging keeps the side penalty within 0..1 however many neighbours there are.
    if (m_CircleCount > 0)
        side /= (float)m_CircleCount;

    float seg = m_Params.horizonTime;
    for (int i = 0; i < m_SegmentCount; ++i)
    {
        const AvoidanceSegment& s = m_Segments[i];
        const float ex = s.end.x - s.start.x, ez = s.end.z - s.start.z;
        if (s.touching)
        {
            // Only heading into the wall's solid side counts; leaving it is free.
            if (ez * candidate.x - ex * candidate.z <= 0.0f)
            {
                // Zero is the lowest time possible, so the remaining segments cannot change the
                // result.
                seg = 0.0f;
                break;
            }
            continue;
        }
        const float d = candidate.z * ex - candidate.x * ez;
        if (std::fabs(d) < 0.000001f)
            continue;
        const float wx = pos.x - s.start.x, wz = pos.z - s.start.z;
        // Solves where the agent's path crosses the wall: t is the time, u the fraction along the
        // segment. From (1, 0) moving (0, 1), a wall from (0, 2) to (4, 2) gives t = 2 and u =
        // 0.25.
        const float t = (ez * wx - ex * wz) / d;
        const float u = (candidate.z * wx - candidate.x * wz) / d;
        if (t >= 0.0f && u >= 0.0f && u <= 1.0f && t < seg)
            seg = t;
    }
    // Doubling makes walls less urgent than circles; with a horizon of 2, a wall more than 1 away
    // in time has no effect.
    if (2.0f * seg < tmin)
        tmin = 2.0f * seg;

    const float dvx = candidate.x - m_DesiredVelocity.x, dvz = candidate.z - m_DesiredVelocity.z;
    const float cvx = candidate.x - vel.x, cvz = candidate.z - vel.z;
    // Dividing by maxSpeed makes the weights independent of agent speed. The 0.1 bounds the impact
    // term: at weight 1 it runs from 10 for immediate contact down to about 0.91 at the full
    // horizon.
    return m_Params.weightDesiredVelocity * std::sqrt(dvx * dvx + dvz * dvz) * m_InvMaxSpeed +
           m_Params.weightCurrentVelocity * std::sqrt(cvx * cvx + cvz * cvz) * m_InvMaxSpeed +
           m_Params.weightSide * side + m_Params.weightTimeOfImpact / (0.1f + tmin * m_InvHorizon);
}
