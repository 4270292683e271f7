/*
 * Runs the same crowd twice, once without worker threads and once with three, and demands that
 * each agent ends with the same bits. Simulate builds a crowd on the shared grid, places agents
 * and obstacles, requests targets, steps the frames and copies the agents' state out before the
 * crowd is destroyed. Goals come from a seeded generator called in agent order, so both runs get
 * the same input and a difference can only arise in the crowd's own work.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Core/Jobs/ScopedJobScheduler.h"
#include "Runtime/Navigation/MeshRuntime/NavCrowd.h"
#include "Runtime/Navigation/MeshRuntime/Tests/NavTestSupport-crowd.h"

namespace navcrowdtest_determinism
{
const int kAgents = 800;
const int kFrames = 100;
const int kSide = 64; // cells of 1 m, 4 x 4 tiles

// The bytes of everything a frame writes into an agent.
struct AgentState
{
    // Where the agent was placed; used to count those that moved, not compared between the runs.
    Vector3f start;
    Vector3f npos, vel, dvel, nvel, disp, actualVelocity;
    float remainingDistance, desiredSpeed;
    uint8_t state, braking;
    int neighbourCount, cornerCount;
    std::vector<NavPolyRef> path;
    Vector3f target;
};

// Comparing bytes is stricter than ==: 0 and -0 count as different, while a NaN equals another
// with the same bits.
bool SameBits(const Vector3f& a, const Vector3f& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A linear generator modulo 2^32. Its low bits repeat after a few steps, so the lowest eight are
// dropped before the callers take a remainder by 64.
uint32_t NextRandom(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

navcrowdtest::CrowdGridDesc Field()
{
    navcrowdtest::CrowdGridDesc desc;
    desc.tilesX = desc.tilesZ = 4;
    desc.cellsX = desc.cellsZ = 16;
    // Walls across the field with gaps, so paths bend and agents meet.
    for (int z = 8; z < 56; ++z)
    {
        // The first wall fills x = 21 for z from 8 to 55; the second runs through the same rows
        // from the other end at x = 42. Both leave eight open rows at either edge of the field.
        desc.blocked.push_back(z * kSide + 21);
        desc.blocked.push_back((kSide - 1 - z) * kSide + 42);
    }
    return desc;
}

// Columns 21 and 42 are refused over their full length, including the open rows. The result is the
// centre of a cell.
Vector3f RandomFreeCell(uint32_t& seed)
{
    for (;;)
    {
        const int x = int(NextRandom(seed) % kSide), z = int(NextRandom(seed) % kSide);
        if (x != 21 && x != 42)
            return Vector3f(x + 0.5f, 0.0f, z + 0.5f);
    }
}

// 800 agents spread over the field walking to seeded destinations for 100
// frames, a second set of destinations for every tenth agent at frame 70, four moving obstacles.
// The iteration budget is raised so every agent has its path within the frames.
std::vector<AgentState> Simulate(const navcrowdtest::CrowdGridMesh& grid, int expectedJobs)
{
    NavCrowd crowd;
    EXPECT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh, 4, 50000));
    uint32_t seed = 12345u;
    std::vector<int> slots(kAgents, -1);
    std::vector<Vector3f> starts;
    for (int i = 0; i < kAgents; ++i)
    {
        // Rows of 28 agents, 2.2 m apart. The last column is at x = 60.4 and the last row at z =
        // 62.6, inside the field of 64 m.
        const Vector3f p(1.0f + (i % 28) * 2.2f, 0.0f, 1.0f + (i / 28) * 2.2f);
        NavCrowdAgentParams params = navcrowdtest::AgentParams(0.3f + 0.05f * (i % 3), 2.0f + 0.5f * (i % 4));
        params.priority = i % 5;
        // The remainder by five runs through all the avoidance presets, 0 to 4.
        params.avoidanceType = uint8_t(i % 5);
        EXPECT_TRUE(crowd.AddAgent(slots[i], p, params)) << i;
        starts.push_back(p);
    }
    int obstacles[4];
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_TRUE(crowd.AddObstacle(obstacles[k]));
        CrowdObstacle* o = crowd.GetObstacle(obstacles[k]);
        o->position = Vector3f(30.0f + 5.0f * k, 0.0f, 10.0f + 10.0f * k);
        o->radius = 1.0f;
        o->height = 2.0f;
    }
    const float* extents = crowd.GetQueryExtents();
    // Each call draws from the one seed, so the order of calls decides who gets which goal. An
    // agent whose goal has no polygon near it keeps the target it had.
    auto retarget = [&](int i) {
        const Vector3f goal = RandomFreeCell(seed);
        NavPolyRef ref = 0;
        float nearest[3];
        crowd.GetNavMeshQuery()->findNearestPoly(&goal.x, extents, crowd.GetAgentFilter(slots[i]), &ref, nearest);
        if (ref != 0)
            crowd.RequestTarget(slots[i], ref, Vector3f(nearest[0], nearest[1], nearest[2]));
    };
    for (int i = 0; i < kAgents; ++i)
        retarget(i);

    // Checked before the first frame: unless the work is split differently in the two runs,
    // comparing them would prove nothing.
    EXPECT_EQ(expectedJobs, CrowdJobCount(kAgents));
    for (int frame = 0; frame < kFrames; ++frame)
    {
        if (frame == 70)
            for (int i = 0; i < kAgents; i += 10)
                retarget(i);
        for (int k = 0; k < 4; ++k)
        {
            CrowdObstacle* o = crowd.GetObstacle(obstacles[k]);
            o->velocity = Vector3f(k % 2 ? 1.0f : -1.0f, 0.0f, 0.5f);
            // The test moves the obstacles itself, before the crowd's update: in 100 frames about
            // 3.3 m along x and 1.7 m along z.
            o->position += o->velocity * (1.0f / 30.0f);
        }
        crowd.Update(1.0f / 30.0f, nullptr);
    }

    std::vector<AgentState> out;
    for (int i = 0; i < kAgents; ++i)
    {
        const NavCrowdAgent& a = *crowd.GetAgent(slots[i]);
        AgentState s;
        s.start = starts[i];
        s.npos = a.npos;
        s.vel = a.vel;
        s.dvel = a.dvel;
        s.nvel = a.nvel;
        s.disp = a.disp;
        s.actualVelocity = a.actualVelocity;
        s.remainingDistance = a.remainingDistance;
        s.desiredSpeed = a.desiredSpeed;
        s.state = uint8_t(a.state);
        s.braking = a.braking;
        s.neighbourCount = a.neighbourCount;
        s.cornerCount = a.cornerCount;
        s.path.assign(a.corridor.GetPath(), a.corridor.GetPath() + a.corridor.GetPathCount());
        s.target = a.corridor.GetTarget();
        out.push_back(s);
    }
    return out;
}
} // namespace navcrowdtest_determinism

TEST(NavCrowdDeterminism, EightHundredAgentsEndBitIdenticalWithAndWithoutWorkers)
{
    using namespace navcrowdtest_determinism;
    const navcrowdtest::CrowdGridMesh grid(Field());
    ASSERT_NE(nullptr, grid.mesh);

    std::vector<AgentState> alone, shared;
    {
        // The braces end this scheduler's life before the next one is made.
        ScopedJobScheduler none(0);
        alone = Simulate(grid, 1);
    }
    {
        ScopedJobScheduler three(3);
        shared = Simulate(grid, 16);
    }
    ASSERT_EQ(alone.size(), shared.size());

    int moved = 0, differing = 0;
    for (size_t i = 0; i < alone.size(); ++i)
    {
        const AgentState& a = alone[i];
        const AgentState& b = shared[i];
        const bool same = SameBits(a.npos, b.npos) && SameBits(a.vel, b.vel) && SameBits(a.dvel, b.dvel) &&
                          SameBits(a.nvel, b.nvel) && SameBits(a.disp, b.disp) &&
                          SameBits(a.actualVelocity, b.actualVelocity) &&
                          SameBits(a.remainingDistance, b.remainingDistance) &&
                          SameBits(a.desiredSpeed, b.desiredSpeed) && a.state == b.state && a.braking == b.braking &&
                          a.neighbourCount == b.neighbourCount && a.cornerCount == b.cornerCount && a.path == b.path &&
                          SameBits(a.target, b.target);
        // The counter rises for each differing agent, but only the first five are printed.
        if (!same && differing++ < 5)
            ADD_FAILURE() << "agent " << i << " differs: (" << a.npos.x << ", " << a.npos.z << ") against ("
                          << b.npos.x << ", " << b.npos.z << ")";
        // A squared distance above 1 means more than one metre from the place of the start.
        if (SqrMagnitude(a.npos - a.start) > 1.0f)
            ++moved;
    }
    EXPECT_EQ(0, differing);
    // The frames did real work: most agents walked more than a metre.
    EXPECT_GT(moved, kAgents / 2);
}
