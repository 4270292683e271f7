/*
 * Checks the sampler that picks an agent's velocity by scoring candidates against nearby circles
 * and wall segments, where a lower score is better. Neighbours go in first, then SampleVelocity
 * takes the agent's state, searches ring patterns level by level and returns how many candidates
 * it scored. ScoreSample takes nothing but a candidate, so it relies on the agent and parameters
 * of the preceding SampleVelocity call; several tests make that call just to set them. Expected
 * scores come from ImpactPenalty, which matches when ImpactOnly has switched the other weights
 * off.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Navigation/MeshRuntime/NavObstacleAvoidance.h"

namespace
{
// Only the time of impact weighs: penalty = 1 / (0.1 + tmin / horizon).
AvoidanceParams ImpactOnly()
{
    // Starting from the defaults keeps the horizon, which ImpactPenalty takes to be 2 s.
    AvoidanceParams p = DefaultAvoidanceParams();
    p.weightDesiredVelocity = 0.0f;
    p.weightCurrentVelocity = 0.0f;
    p.weightSide = 0.0f;
    p.weightTimeOfImpact = 1.0f;
    return p;
}

float ImpactPenalty(float tmin, float horizon = 2.0f)
{
    // The penalty falls as the impact gets later: tmin 0 gives 10, and tmin 2, which stands for no
    // hit within the horizon, gives 1 / 1.1 = 0.909. The 0.1 keeps an immediate impact finite.
    return 1.0f / (0.1f + tmin / horizon);
}
} // namespace

TEST(AvoidanceSampler, ALoneAgentGetsExactlyItsDesiredVelocity)
{
    const Vector3f desired[] = {Vector3f(1.5f, 0.25f, -2.0f), Vector3f(0, 0, 0), Vector3f(40.0f, 0, 0)};
    for (const Vector3f& d : desired)
    {
        AvoidanceSampler sampler;
        // The nines show up if the sampler leaves its output unwritten.
        Vector3f out(9, 9, 9);
        EXPECT_EQ(0, sampler.SampleVelocity(Vector3f(3, 0, 4), 0.5f, Magnitude(d), Vector3f(1, 0, 0), d,
                                            DefaultAvoidanceParams(), out));
        // Exact equality, y included, and a count of 0: with no neighbours the desired velocity is
        // passed through instead of being approximated by a candidate.
        EXPECT_EQ(d, out);
    }
}

TEST(AvoidanceSampler, NoSpeedWithNeighboursStandsStill)
{
    // NaN compares false with everything, so a plain "speed < limit" check would let it through to
    // the search.
    const float speeds[] = {0.0f, 0.000009f, -1.0f, std::nanf("")};
    for (float speed : speeds)
    {
        AvoidanceSampler sampler;
        sampler.AddCircle(Vector3f(1, 0, 0), 0.5f, 0.5f, Vector3f(), Vector3f());
        Vector3f out(9, 9, 9);
        EXPECT_EQ(0, sampler.SampleVelocity(Vector3f(), 0.5f, speed, Vector3f(1, 0, 0), Vector3f(1, 0, 0),
                                            DefaultAvoidanceParams(), out))
            << speed;
        EXPECT_EQ(Vector3f(), out) << speed;
    }
}

TEST(AvoidanceSampler, ANeighbourOnTheAgentsSpotGetsADirection)
{
    // The second spot is 1 mm above the agent: the offset is not zero, yet it has no length on the
    // ground plane.
    const Vector3f spots[] = {Vector3f(2, 1, 3), Vector3f(2, 1.001f, 3)};
    for (const Vector3f& spot : spots)
    {
        AvoidanceSampler sampler;
        sampler.AddCircle(spot, 0.5f, 0.5f, Vector3f(), Vector3f());
        Vector3f out;
        EXPECT_GT(sampler.SampleVelocity(Vector3f(2, 1, 3), 0.5f, 1.0f, Vector3f(), Vector3f(0, 0, 1),
                                         DefaultAvoidanceParams(), out),
                  0);
        const Vector3f dir = sampler.GetCircle(0).direction;
        // The offset is shifted by one along x before normalising: (1, 0, 0) for the same spot and
        // about (1, 0.001, 0) for the raised one. A zero offset has no direction of its own.
        EXPECT_TRUE(CompareApproximately(Normalize(spot - Vector3f(2, 1, 3) + Vector3f(1, 0, 0)), dir, 1e-5f));
        EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.z));
        EXPECT_LE(Magnitude(out), 1.001f);
    }
}

TEST(AvoidanceSampler, HeadingIntoATouchedWallHasNoTimeLeft)
{
    AvoidanceSampler sampler;
    // The agent stands on the wall; its open side is toward −z.
    sampler.AddSegment(Vector3f(-1, 0, 0), Vector3f(1, 0, 0));
    Vector3f out;
    // Wanting to slide along it, it steps off to the open side.
    ASSERT_GT(sampler.SampleVelocity(Vector3f(), 0.5f, 1.0f, Vector3f(1, 0, 0), Vector3f(1, 0, 0), ImpactOnly(), out), 0);
    ASSERT_TRUE(sampler.GetSegment(0).touching);
    EXPECT_LT(out.z, 0.0f);
    struct Case
    {
        Vector3f candidate;
        float tmin;
    };
    // At a touched wall a candidate either has no time left or is free. Moving exactly along it
    // counts as moving into it, while the slightest speed toward -z, even 0.001, scores as no hit.
    const Case cases[] = {
        {Vector3f(0, 0, 1), 0.0f}, {Vector3f(0.7f, 0, 0.2f), 0.0f}, {Vector3f(1, 0, 0), 0.0f},
        {Vector3f(-1, 0, 0), 0.0f}, {Vector3f(0.3f, 0, -0.5f), 2.0f}, {Vector3f(0, 0, -0.001f), 2.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ImpactPenalty(c.tmin), sampler.ScoreSample(c.candidate)) << c.candidate.x << "," << c.candidate.z;
    EXPECT_FLOAT_EQ(10.0f, ImpactPenalty(0.0f));
}

TEST(AvoidanceSampler, AWallAheadIsHitAtTwiceItsTime)
{
    AvoidanceSampler sampler;
    sampler.AddSegment(Vector3f(-1, 0, 1), Vector3f(1, 0, 1));
    Vector3f out;
    sampler.SampleVelocity(Vector3f(), 0.5f, 3.0f, Vector3f(), Vector3f(0, 0, 2), ImpactOnly(), out);
    // The wall is 1 m away and the radius 0.5, so this takes the timed path, not the touching one
    // above.
    ASSERT_FALSE(sampler.GetSegment(0).touching);
    struct Case
    {
        Vector3f candidate;
        float tmin;
    };
    // The time is that of the agent's centre reaching the wall line, with no radius taken off: 1 m
    // at 2 m/s is 0.5 s, doubled to 1.0.
    const Case cases[] = {
        {Vector3f(0, 0, 2), 1.0f},    // reaches it in 0.5 s
        {Vector3f(0.5f, 0, 4), 0.5f}, // in 0.25 s
        {Vector3f(0, 0, -1), 2.0f},   // away from it
        {Vector3f(3, 0, 1), 2.0f},    // past its end
        {Vector3f(1, 0, 0), 2.0f},    // parallel
        {Vector3f(0, 0, 1), 2.0f},    // 1 s away: twice that is past the horizon
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ImpactPenalty(c.tmin), sampler.ScoreSample(c.candidate)) << c.candidate.x << "," << c.candidate.z;
}

TEST(AvoidanceSampler, TheWeightSaysHowMuchOfTheNeighboursMotionIsTrusted)
{
    // A neighbour 2 m ahead, standing; both of radius 0.5.
    struct Case
    {
        float weight;
        Vector3f velocity, candidate;
        float tmin;
    };
    // The gap is 2 - 0.5 - 0.5 = 1 m. The closing speed is the candidate less (1 - weight) times
    // the agent's current velocity: for weight 0.5 and candidate 1.5 that is 1.5 - 0.5 = 1 m/s, so
    // contact comes after 1 s.
    const Case cases[] = {
        {1.0f, Vector3f(0, 0, 1), Vector3f(0, 0, 1), 1.0f},   // aimed at it: touches after 1 s
        {1.0f, Vector3f(0, 0, 1), Vector3f(1, 0, 0), 2.0f},   // aside: misses
        {0.0f, Vector3f(0, 0, 1), Vector3f(0, 0, 1), 2.0f},   // keeping the velocity never collides
        {0.0f, Vector3f(0, 0, 1), Vector3f(0, 0, 2), 1.0f},   // one m/s faster than assumed for it
        {0.5f, Vector3f(0, 0, 1), Vector3f(0, 0, 1), 2.0f},   // closing at 0.5: 2 s, past the horizon
        {0.5f, Vector3f(0, 0, 1), Vector3f(0, 0, 1.5f), 1.0f},
    };
    for (const Case& c : cases)
    {
        AvoidanceSampler sampler;
        sampler.AddCircle(Vector3f(0, 0, 2), 0.5f, c.weight, Vector3f(), Vector3f());
        Vector3f out;
        sampler.SampleVelocity(Vector3f(), 0.5f, 2.0f, c.velocity, Vector3f(0, 0, 1), ImpactOnly(), out);
        EXPECT_FLOAT_EQ(ImpactPenalty(c.tmin), sampler.ScoreSample(c.candidate)) << "weight " << c.weight;
    }
}

TEST(AvoidanceSampler, OverlappingCirclesCountHalfTheTimeToPart)
{
    AvoidanceSampler sampler;
    sampler.AddCircle(Vector3f(0, 0, 0.5f), 0.5f, 1.0f, Vector3f(), Vector3f());
    Vector3f out;
    sampler.SampleVelocity(Vector3f(), 0.5f, 2.0f, Vector3f(), Vector3f(0, 0, 1), ImpactOnly(), out);
    // Half the time since the paths met: 0.5 s ago moving on, 1.5 s ago moving back, so
    // backing out weighs less.
    EXPECT_FLOAT_EQ(ImpactPenalty(0.25f), sampler.ScoreSample(Vector3f(0, 0, 1)));
    EXPECT_FLOAT_EQ(ImpactPenalty(0.75f), sampler.ScoreSample(Vector3f(0, 0, -1)));
}

TEST(AvoidanceSampler, AStandingNeighbourAheadIsPassedAside)
{
    AvoidanceSampler sampler;
    sampler.AddCircle(Vector3f(0, 0, 1.5f), 0.5f, 1.0f, Vector3f(), Vector3f());
    Vector3f out;
    sampler.SampleVelocity(Vector3f(), 0.5f, 1.0f, Vector3f(0, 0, 1), Vector3f(0, 0, 1), DefaultAvoidanceParams(), out);
    EXPECT_LE(Magnitude(out), 1.001f);
    // The velocity must turn sideways; merely slowing down behind the neighbour would not pass.
    EXPECT_GT(std::fabs(out.x), 0.2f);
    EXPECT_EQ(0.0f, out.y);
    // Straight on scores worse than what was chosen.
    EXPECT_LT(sampler.ScoreSample(out), sampler.ScoreSample(Vector3f(0, 0, 1)));
}

TEST(AvoidanceSampler, PresetsScoreTheirPatternPerLevel)
{
    struct Case
    {
        int type;
        int divisions, rings, depth, perLevel;
    };
    // A level scores divisions x rings points plus the centre: 7 x 3 + 1 = 22. Types -1, 5 and 255
    // get the same pattern as type 4.
    const Case cases[] = {{0, 7, 3, 3, 22}, {1, 5, 2, 1, 11}, {2, 5, 2, 2, 11}, {3, 7, 2, 3, 15},
                          {4, 7, 3, 3, 22}, {-1, 7, 3, 3, 22}, {5, 7, 3, 3, 22}, {255, 7, 3, 3, 22}};
    for (const Case& c : cases)
    {
        const AvoidanceParams p = AvoidancePreset(c.type);
        EXPECT_EQ(c.divisions, p.patternDivisions) << c.type;
        EXPECT_EQ(c.rings, p.patternRings) << c.type;
        EXPECT_EQ(c.depth, p.refinementDepth) << c.type;
        // A far neighbour; the first level's candidates all lie within the speed.
        AvoidanceSampler sampler;
        // The neighbour is too far to be hit within the horizon, but without one the sampler would
        // return before scoring anything.
        sampler.AddCircle(Vector3f(50, 0, 50), 0.5f, 0.5f, Vector3f(), Vector3f());
        Vector3f out;
        const int scored = sampler.SampleVelocity(Vector3f(), 0.5f, 1.0f, Vector3f(), Vector3f(1, 0, 0), p, out);
        EXPECT_GE(scored, c.perLevel) << c.type;
        // Later levels centre on the best candidate so far and may reach past the speed, where
        // points go uncounted, so the total has an upper bound and no exact value.
        EXPECT_LE(scored, c.perLevel * c.depth) << c.type;
    }
}

TEST(AvoidanceSampler, PatternSizesAreClamped)
{
    struct Case
    {
        UInt8 divisions, rings;
        int perLevel;
    };
    // Divisions are held to 1..32 and rings to 1..4: zeros give 1 x 1 + 1 = 2, 255 for both gives
    // 32 x 4 + 1 = 129, and 3 with 9 gives 3 x 4 + 1 = 13.
    const Case cases[] = {{0, 0, 2}, {1, 1, 2}, {32, 4, 129}, {255, 255, 129}, {3, 9, 13}};
    for (const Case& c : cases)
    {
        AvoidanceParams p = DefaultAvoidanceParams();
        p.patternDivisions = c.divisions;
        p.patternRings = c.rings;
        // With a single level the returned count is exactly one pattern.
        p.refinementDepth = 1;
        AvoidanceSampler sampler;
        sampler.AddCircle(Vector3f(50, 0, 50), 0.5f, 0.5f, Vector3f(), Vector3f());
        Vector3f out;
        EXPECT_EQ(c.perLevel, sampler.SampleVelocity(Vector3f(), 0.5f, 1.0f, Vector3f(), Vector3f(1, 0, 0), p, out))
            << int(c.divisions) << "/" << int(c.rings);
    }
}

TEST(AvoidanceSampler, CandidatesBeyondTheSpeedAreSkipped)
{
    // Desired twice the speed: the first level lies wholly outside, so the search restarts
    // at zero with half the radius.
    AvoidanceParams p = AvoidancePreset(2);
    AvoidanceSampler sampler;
    sampler.AddCircle(Vector3f(50, 0, 50), 0.5f, 0.5f, Vector3f(), Vector3f());
    Vector3f out(9, 9, 9);
    p.refinementDepth = 1;
    // The pattern starts around 0.7 of the desired velocity, here 1.4 against a speed of 1. With
    // no level left to recover, the answer is to stand still.
    EXPECT_EQ(0, sampler.SampleVelocity(Vector3f(), 0.5f, 1.0f, Vector3f(), Vector3f(2, 0, 0), p, out));
    EXPECT_EQ(Vector3f(), out);
    p.refinementDepth = 2;
    // The 11 are the second level alone, 5 x 2 + 1, as the first scored none.
    EXPECT_EQ(11, sampler.SampleVelocity(Vector3f(), 0.5f, 1.0f, Vector3f(), Vector3f(2, 0, 0), p, out));
    EXPECT_GT(out.x, 0.0f);
    EXPECT_LE(Magnitude(out), 0.151f);
}

TEST(AvoidanceSampler, AtMostEightCirclesAndEightSegments)
{
    AvoidanceSampler sampler;
    for (int i = 0; i < 12; ++i)
    {
        sampler.AddCircle(Vector3f((float)i, 0, 5), 0.5f, 0.5f, Vector3f(), Vector3f());
        sampler.AddSegment(Vector3f((float)i, 0, 9), Vector3f((float)i + 1, 0, 9));
    }
    EXPECT_EQ(8, sampler.GetCircleCount());
    EXPECT_EQ(8, sampler.GetSegmentCount());
    // Index 7 still holds the eighth circle, so the four added later were dropped and replaced
    // nothing.
    EXPECT_EQ(7.0f, sampler.GetCircle(7).position.x);
    sampler.Reset();
    EXPECT_EQ(0, sampler.GetCircleCount());
    EXPECT_EQ(0, sampler.GetSegmentCount());
}

TEST(AvoidanceSampler, TiesKeepTheFirstCandidate)
{
    // Nothing in reach and only the time of impact weighing: every candidate ties, so the
    // pattern's centre sample wins at each level and the biased guess is the answer.
    AvoidanceSampler sampler;
    sampler.AddCircle(Vector3f(50, 0, 50), 0.5f, 0.5f, Vector3f(), Vector3f());
    Vector3f out;
    sampler.SampleVelocity(Vector3f(), 0.5f, 2.0f, Vector3f(), Vector3f(1, 0, -1), ImpactOnly(), out);
    // A candidate has to score strictly lower to replace the best. If equal scores won, the answer
    // would drift to the rim of the pattern.
    EXPECT_EQ(Vector3f(0.7f, 0, -0.7f), out);
}
