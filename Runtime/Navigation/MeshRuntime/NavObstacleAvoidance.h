#pragma once
// Velocity sampling for one agent and one step: candidates in a fixed pattern
// around a biased guess, scored against neighbours (moving circles) and walls
// (segments), refined at half the radius a few times.
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

struct AvoidanceParams
{
    float velocityBias;
    float weightDesiredVelocity;
    float weightCurrentVelocity;
    float weightSide;
    float weightTimeOfImpact;
    float horizonTime;
    UInt8 patternDivisions;
    UInt8 patternRings;
    UInt8 refinementDepth;
};

// What the crowd writes into all presets before the manager tunes 1 to 4.
AvoidanceParams DefaultAvoidanceParams();
enum { kAvoidancePresetCount = 5 };
// (divisions, rings, depth) of preset 0..4; out of range clamps into 0..4.
AvoidanceParams AvoidancePreset(int avoidanceType);

struct AvoidanceCircle
{
    Vector3f position;
    Vector3f velocity;
    float radius;
    float weight; // share of the avoidance this agent takes: 1 alone, 0.5 both, 0 none
    Vector3f desiredVelocity;
    Vector3f direction; // filled by preparation
    float sideNormalX, sideNormalZ;
};

struct AvoidanceSegment
{
    Vector3f start;
    Vector3f end;
    UInt8 touching; // filled by preparation
};

class AvoidanceSampler
{
public:
    enum
    {
        kMaxCircles = 8,
        kMaxSegments = 8,
        kMaxPatternSamples = 1 + 4 * 32,
    };

    AvoidanceSampler() { Reset(); }

    void Reset();
    void AddCircle(const Vector3f& position, float radius, float weight, const Vector3f& velocity,
                   const Vector3f& desiredVelocity);
    void AddSegment(const Vector3f& start, const Vector3f& end);

    // Returns the number of scored candidates.
    int SampleVelocity(const Vector3f& position, float radius, float maxSpeed, const Vector3f& velocity,
                       const Vector3f& desiredVelocity, const AvoidanceParams& preset, Vector3f& newVelocity);

    // The penalty of one candidate, valid after SampleVelocity's preparation.
    float ScoreSample(const Vector3f& candidate) const;

    int GetCircleCount() const { return m_CircleCount; }
    int GetSegmentCount() const { return m_SegmentCount; }
    const AvoidanceCircle& GetCircle(int i) const { return m_Circles[i]; }
    const AvoidanceSegment& GetSegment(int i) const { return m_Segments[i]; }

private:
    void Prepare(const Vector3f& position, float radius, float maxSpeed, const Vector3f& velocity,
                 const Vector3f& desiredVelocity, const AvoidanceParams& preset);

    AvoidanceParams m_Params = {};
    float m_InvHorizon = 0.0f;
    float m_InvMaxSpeed = 0.0f;
    AvoidanceCircle m_Circles[kMaxCircles];
    AvoidanceSegment m_Segments[kMaxSegments];
    int m_CircleCount = 0;
    int m_SegmentCount = 0;
    // The agent of the current sampling.
    Vector3f m_Position;
    float m_Radius = 0.0f;
    Vector3f m_Velocity;
    Vector3f m_DesiredVelocity;
};
