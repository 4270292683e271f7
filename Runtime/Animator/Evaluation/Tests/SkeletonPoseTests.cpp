/*
 * These tests check the operations on skeleton poses: making and freeing them, copying and
 * scattering nodes, mapping nodes between skeletons, converting between local and global
 * transforms, and exchanging poses with value arrays. Expected results come from small hand-built
 * skeletons or from a second route to the same answer. The whole-pose global conversion is checked
 * by hand at one node and then serves as the reference for the chain walks, which must agree with
 * it on their path. Destinations are often filled with absurd values first, so that a node written
 * by mistake, or left unwritten, shows in the comparison.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>
#include "Runtime/Animation/Tests/AnimationBlobTestSupport.h"
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animation/AnimatorValueBindings.h"
#include "Runtime/Animator/Evaluation/AvatarStages.h"
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"

namespace skeletonposetest
{
using namespace tavrin::animation;
using tavrin::math::float4;
using tavrin::math::xform;

// Counts live blocks, so a destroy that frees too little (or too much) shows.
class CountingAllocator final : public tavrin::memory::Allocator
{
public:
    // Hands out blocks until failAfter has counted down to 0, then returns null on each call until
    // the test sets it again. A refused call changes neither live nor lastAlignment.
    void* Allocate(size_t size, size_t alignment) override
    {
        if (failAfter == 0)
            return nullptr;
        // The default of -1 moves away from 0 here, so it sets no limit in these tests; a start of
        // 1 grants one block and refuses the second.
        --failAfter;
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up: 20 bytes at alignment 16 become 35 / 16 * 16 = 32.
        void* p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        live.insert(p);
        lastAlignment = alignment;
        return p;
    }
    // A block freed twice fails the expectation because the first call removed it from the set. A
    // null pointer is not in the set either, so code under test has to skip nulls before it calls
    // this.
    void Deallocate(void* p) override
    {
        EXPECT_EQ(1u, live.erase(p)) << "freed a block it did not make";
        std::free(p);
    }
    std::set<void*> live;
    size_t lastAlignment = 0;
    // Number of allocations still granted before refusals begin; negative means no limit.
    int failAfter = -1;
};

xform X(float4 t, float4 q, float4 s)
{
    xform x;
    x.t = t;
    x.q = q;
    x.s = s;
    return x;
}

// Quaternion for a turn about an axis, built from the half angle. The axis must have length 1 or
// the result is not a unit quaternion. A quarter turn about y gives (0, 0.7071, 0, 0.7071).
float4 Turn(float axisX, float axisY, float axisZ, float radians)
{
    const float s = std::sin(radians / 2.0f);
    return float4(axisX * s, axisY * s, axisZ * s, std::cos(radians / 2.0f));
}

// Compares twelve floats in a row starting at t.x, which needs the three float4 members to lie
// back to back with t first. Quaternions are compared lane by lane, so q and -q count as different
// although they turn alike.
void ExpectNear(const xform& e, const xform& a, const char* what, float tolerance = 1e-5f)
{
    const float* ef = &e.t.x;
    const float* af = &a.t.x;
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(ef[i], af[i], tolerance) << what << " lane " << i;
}

// A branching skeleton of five nodes with a filled local pose. Each parent has a lower index than
// its children, and the scales differ between axes so that a lost or swapped scale changes the
// result.
struct Chain
{
    // Declared first because members are initialised in declaration order and the initialisers
    // below allocate from it.
    tavrin::memory::ChainedAllocator allocator{4096};
    // 0 ← 1 ← 2 ← 3, and 4 under 1.
    Skeleton* skeleton = blobtest::MakeSkeleton(allocator, {-1, 0, 1, 2, 1}, {10, 11, 12, 13, 14});
    SkeletonPose* local = blobtest::MakePose(allocator, 5);
    SkeletonPose* global = blobtest::MakePose(allocator, 5);

    Chain()
    {
        local->m_X[0] = X(float4(1, 0, 0, 0), Turn(0, 1, 0, 1.5707964f), float4(2, 2, 2, 1));
        local->m_X[1] = X(float4(0, 0, 1, 0), Turn(1, 0, 0, 0.5f), float4(1, 0.5f, 1, 1));
        local->m_X[2] = X(float4(0, 2, 0, 0), Turn(0, 0, 1, -0.7f), float4(1, 1, 3, 1));
        local->m_X[3] = X(float4(1, 1, 1, 0), Turn(0, 1, 0, 0.2f), float4(1, 1, 1, 1));
        local->m_X[4] = X(float4(-1, 0, 0, 0), Turn(1, 0, 0, 1.0f), float4(1, 2, 1, 1));
    }
    // Overwrites each node with values that no conversion here yields; the rotation is not even of
    // unit length. A node that still holds them was not written.
    void Poison(SkeletonPose& pose)
    {
        for (UInt32 i = 0; i < pose.count; ++i)
            pose.m_X[i] = X(float4(99, 99, 99, 99), float4(9, 9, 9, 9), float4(7, 7, 7, 7));
    }
};

TEST(SkeletonPose, CreateFillsIdentitiesAndDestroyFreesWhatItMade)
{
    tavrin::memory::ChainedAllocator blocks(4096);
    Skeleton* three = blobtest::MakeSkeleton(blocks, {-1, 0, 0}, {1, 2, 3});
    Skeleton* none = blobtest::MakeSkeleton(blocks, {}, {});
    CountingAllocator allocator;

    SkeletonPose* pose = CreateSkeletonPose(*three, allocator);
    ASSERT_NE(nullptr, pose);
    EXPECT_EQ(3u, pose->count);
    // The transforms are allocated last, after the pose record, so this is the alignment of the
    // transform array.
    EXPECT_EQ(16u, allocator.lastAlignment);
    for (UInt32 i = 0; i < 3; ++i)
        EXPECT_TRUE(pose->m_X[i] == xform()) << i;
    SkeletonPose* empty = CreateSkeletonPose(*none, allocator);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0u, empty->count);
    EXPECT_TRUE(empty->m_X.IsNull());
    // Two blocks for the pose of three nodes, record and transforms, and one for the empty pose,
    // which has a record only.
    EXPECT_EQ(3u, allocator.live.size());

    DestroySkeletonPose(pose, allocator);
    DestroySkeletonPose(empty, allocator);
    DestroySkeletonPose(nullptr, allocator);
    EXPECT_TRUE(allocator.live.empty());

    // Transforms that cannot be had leave a pose of no nodes, never a count over nothing.
    allocator.failAfter = 1;
    // The one granted block goes to the record and the request for the transforms is refused. The
    // record must still be destroyed by the caller.
    SkeletonPose* starved = CreateSkeletonPose(*three, allocator);
    ASSERT_NE(nullptr, starved);
    EXPECT_EQ(0u, starved->count);
    DestroySkeletonPose(starved, allocator);
    // Now the record itself is refused, so there is no pose to return and nothing to free.
    allocator.failAfter = 0;
    EXPECT_EQ(nullptr, CreateSkeletonPose(*three, allocator));
    EXPECT_TRUE(allocator.live.empty());
}

TEST(SkeletonPose, CopyTakesTheSmallerCountEitherWay)
{
    tavrin::memory::ChainedAllocator allocator(4096);
    SkeletonPose* three = blobtest::MakePose(allocator, 3);
    SkeletonPose* five = blobtest::MakePose(allocator, 5);
    for (UInt32 i = 0; i < 5; ++i)
        five->m_X[i].t = float4(10.0f + i, 0, 0, 0);
    CopySkeletonPose(*five, *three);
    for (UInt32 i = 0; i < 3; ++i)
        EXPECT_EQ(10.0f + i, three->m_X[i].t.x);
    for (UInt32 i = 0; i < 3; ++i)
        three->m_X[i].t.x = -1.0f;
    // The smaller source replaces nodes 0 to 2 with -1; nodes 3 and 4 keep their 13 and 14.
    CopySkeletonPose(*three, *five);
    const float expected[] = {-1, -1, -1, 13, 14};
    for (UInt32 i = 0; i < 5; ++i)
        EXPECT_EQ(expected[i], five->m_X[i].t.x) << i;
}

TEST(SkeletonPose, ScatterPlacesByIndex)
{
    tavrin::memory::ChainedAllocator allocator(4096);
    SkeletonPose* source = blobtest::MakePose(allocator, 2); // t.x 0 and 1
    SkeletonPose* destination = blobtest::MakePose(allocator, 4);
    for (UInt32 i = 0; i < 4; ++i)
        destination->m_X[i].t.x = 50.0f;
    const SInt32 indices[] = {3, 1};
    // A count of 0 must leave the destination alone even though the index list has entries.
    ScatterSkeletonPose(*source, *destination, 0, indices);
    EXPECT_EQ(50.0f, destination->m_X[3].t.x);
    // Source node i lands at indices[i]: node 0 (t.x 0) goes to 3 and node 1 (t.x 1) goes to 1,
    // while 0 and 2 keep their 50.
    ScatterSkeletonPose(*source, *destination, 2, indices);
    const float expected[] = {50, 1, 50, 0};
    for (UInt32 i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], destination->m_X[i].t.x) << i;
}

TEST(SkeletonPose, NodeMapsAndTheirInverse)
{
    tavrin::memory::ChainedAllocator allocator(4096);
    // Source ids 7, 8, 9, 8: 9 is absent from the destination; 8 twice (the later wins the inverse).
    Skeleton* source = blobtest::MakeSkeleton(allocator, {-1, 0, 0, 0}, {7, 8, 9, 8});
    Skeleton* destination = blobtest::MakeSkeleton(allocator, {-1, 0, 0, 1}, {8, 5, 7, 8});
    SInt32 map[4];
    // Each source node gets the index of the first destination node with the same id, or -1. Id 8
    // stands at destination 0 and 3, so both source nodes with id 8 map to 0.
    MapSkeletonNodes(map, *source, *destination);
    const SInt32 expectedMap[] = {2, 0, -1, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expectedMap[i], map[i]) << i;
    // Filled with 42 so that the -1 entries prove to be written, not left over.
    SInt32 inverse[4] = {42, 42, 42, 42};
    InvertNodeMap(inverse, map, *source, *destination);
    // Destination 0 is claimed by source 1 and then by source 3, which stays. Destination 3 also
    // has id 8, but the map never points at it, so it gets -1.
    const SInt32 expectedInverse[] = {3, -1, 0, -1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expectedInverse[i], inverse[i]) << i;
}

TEST(SkeletonPose, GlobalOfOneNodeCopiesOnlyNodeZero)
{
    Chain c;
    Skeleton* one = blobtest::MakeSkeleton(c.allocator, {-1}, {10});
    c.Poison(*c.global);
    const xform poisoned = c.global->m_X[1];
    // The skeleton has one node while both poses have five: the skeleton's count bounds the work.
    SkeletonPoseComputeGlobal(*one, *c.local, *c.global);
    EXPECT_TRUE(c.global->m_X[0] == c.local->m_X[0]);
    EXPECT_TRUE(c.global->m_X[1] == poisoned);
}

// A root past node 0 keeps its local xform, and a short pose bounds the walk:
// the poses sit inside a poisoned buffer so a read or write outside shows.
TEST(SkeletonPose, GlobalTakesLaterRootsAndStopsAtTheShorterPose)
{
    Chain c;
    Skeleton* twoRoots = blobtest::MakeSkeleton(c.allocator, {-1, 0, -1, 2}, {1, 2, 3, 4});
    const xform poison = X(float4(99, 99, 99, 99), float4(9, 9, 9, 9), float4(7, 7, 7, 7));
    SkeletonPose* global = blobtest::MakePose(c.allocator, 6);
    for (UInt32 i = 0; i < 6; ++i)
        global->m_X[i] = poison;
    // Shifts the pose one slot into the buffer of six, so index -1 and index 4 hold poison. Using
    // node 2's parent index of -1 as a real index would compose with poison.
    global->m_X = global->m_X.Get() + 1;
    global->count = 4;
    SkeletonPose* expected = blobtest::MakePose(c.allocator, 4);
    // A chain covers one root's branch, so two calls are needed: the first fills nodes 0 and 1,
    // the second nodes 2 and 3.
    SkeletonPoseComputeGlobalChain(*twoRoots, *c.local, *expected, 1, 0);
    SkeletonPoseComputeGlobalChain(*twoRoots, *c.local, *expected, 3, 2);
    SkeletonPoseComputeGlobal(*twoRoots, *c.local, *global);
    EXPECT_TRUE(global->m_X[2] == c.local->m_X[2]);
    for (UInt32 i = 0; i < 4; ++i)
        ExpectNear(expected->m_X[i], global->m_X[i], "two roots");

    global->count = 3;
    // The pass above filled node 3, so it is poisoned again to show that a count of 3 stops before
    // it.
    global->m_X[3] = poison;
    SkeletonPoseComputeGlobal(*twoRoots, *c.local, *global);
    EXPECT_TRUE(global->m_X[3] == poison);
    // A local pose without nodes leaves the global one untouched.
    SkeletonPose* empty = blobtest::MakePose(c.allocator, 0);
    global->m_X[0] = poison;
    SkeletonPoseComputeGlobal(*twoRoots, *empty, *global);
    EXPECT_TRUE(global->m_X[0] == poison);
}

// The chains against the whole-pose conversion, node by node.
TEST(SkeletonPose, ChainsTouchExactlyTheirPath)
{
    Chain c;
    SkeletonPose* full = blobtest::MakePose(c.allocator, 5);
    // Node 1 can be traced: its offset (0, 0, 1) scaled by 2 is (0, 0, 2), the quarter turn about
    // y carries that to (2, 0, 0), and adding the parent's (1, 0, 0) gives (3, 0, 0).
    SkeletonPoseComputeGlobal(*c.skeleton, *c.local, *full);
    // The composition by hand for node 1: parent 0 carries (0, 0, 1) scaled by 2 and turned a quarter about y.
    ExpectNear(X(float4(3, 0, 0, 0), full->m_X[1].q, float4(2, 1, 2, 1)), full->m_X[1], "node 1");

    struct Case
    {
        SInt32 node, stop;
        // Nodes the walk must write, with the stop node included.
        std::vector<SInt32> touched;
    };
    const Case cases[] = {
        {3, 3, {3}},          // stop = node: one node
        {3, 0, {0, 1, 2, 3}}, // stop = root: the whole path
        {3, 1, {1, 2, 3}},
        {3, 4, {0, 1, 2, 3}}, // not an ancestor: on to the root
        {0, 0, {0}},
    };
    for (const Case& k : cases)
    {
        // Global: the stop node's parent valid, every other node poisoned.
        c.Poison(*c.global);
        const SInt32 stopParent = c.skeleton->m_Node[k.stop].m_ParentId;
        // The walk reads the stop node's parent from the global pose without computing it, so it
        // has to be valid beforehand. With stop 1, node 0 is filled in here and must come through
        // unchanged.
        if (stopParent != -1)
            c.global->m_X[stopParent] = full->m_X[stopParent];
        // Taken after the parent is filled in, so that node is compared with its valid value and
        // not with poison.
        std::vector<xform> saved(c.global->m_X.Get(), c.global->m_X.Get() + 5);
        SkeletonPoseComputeGlobalChain(*c.skeleton, *c.local, *c.global, k.node, k.stop);
        for (SInt32 i = 0; i < 5; ++i)
        {
            const bool onPath = std::find(k.touched.begin(), k.touched.end(), i) != k.touched.end();
            if (onPath)
                ExpectNear(full->m_X[i], c.global->m_X[i], "global chain");
            else
                EXPECT_TRUE(saved[i] == c.global->m_X[i]) << "global chain " << k.node << "/" << k.stop << " node " << i;
        }

        // Local: back from the full global pose.
        SkeletonPose* local = blobtest::MakePose(c.allocator, 5);
        c.Poison(*local);
        std::vector<xform> savedLocal(local->m_X.Get(), local->m_X.Get() + 5);
        // Each node is taken relative to its parent in the full global pose, which is valid
        // everywhere, so no parent needs preparing. Going to global and back adds rounding from
        // both steps, hence the wider tolerance.
        SkeletonPoseComputeLocalChain(*c.skeleton, *full, *local, k.node, k.stop);
        for (SInt32 i = 0; i < 5; ++i)
        {
            const bool onPath = std::find(k.touched.begin(), k.touched.end(), i) != k.touched.end();
            if (onPath)
                ExpectNear(c.local->m_X[i], local->m_X[i], "local chain", 1e-4f);
            else
                EXPECT_TRUE(savedLocal[i] == local->m_X[i]) << "local chain " << k.node << "/" << k.stop << " node " << i;
        }
    }
}

TEST(SkeletonPose, RotationChainsTouchOnlyRotations)
{
    Chain c;
    SkeletonPose* full = blobtest::MakePose(c.allocator, 5);
    SkeletonPoseComputeGlobal(*c.skeleton, *c.local, *full);
    c.Poison(*c.global);
    // Stops at the root, so no valid parent is needed. Rotations compose without positions or
    // scales, which is why the poisoned t and s do no harm.
    SkeletonPoseComputeGlobalRotationChain(*c.skeleton, *c.local, *c.global, 2, 0);
    for (SInt32 i = 0; i <= 2; ++i)
    {
        const float4& e = full->m_X[i].q;
        const float4& a = c.global->m_X[i].q;
        EXPECT_NEAR(e.x, a.x, 1e-5f);
        EXPECT_NEAR(e.y, a.y, 1e-5f);
        EXPECT_NEAR(e.z, a.z, 1e-5f);
        EXPECT_NEAR(e.w, a.w, 1e-5f);
        // Poison's 99 and 7 must survive, since only q may be written.
        EXPECT_EQ(99.0f, c.global->m_X[i].t.x);
        EXPECT_EQ(7.0f, c.global->m_X[i].s.x);
    }
    SkeletonPose* local = blobtest::MakePose(c.allocator, 5);
    c.Poison(*local);
    SkeletonPoseComputeLocalRotationChain(*c.skeleton, *full, *local, 2, 0);
    for (SInt32 i = 0; i <= 2; ++i)
    {
        EXPECT_NEAR(c.local->m_X[i].q.y, local->m_X[i].q.y, 1e-5f);
        EXPECT_NEAR(c.local->m_X[i].q.w, local->m_X[i].q.w, 1e-5f);
        EXPECT_EQ(99.0f, local->m_X[i].t.x);
    }
}

// Longer than the walk's path buffer: the upper part is finished first.
TEST(SkeletonPose, GlobalChainOfADeepSkeletonMatchesTheWholePose)
{
    tavrin::memory::ChainedAllocator allocator(65536);
    const SInt32 n = 600;
    std::vector<SInt32> parents;
    std::vector<UInt32> ids;
    for (SInt32 i = 0; i < n; ++i)
    {
        parents.push_back(i - 1);
        ids.push_back(UInt32(i));
    }
    Skeleton* skeleton = blobtest::MakeSkeleton(allocator, parents, ids);
    SkeletonPose* local = blobtest::MakePose(allocator, n);
    // Each node steps 1 along x and turns 0.01 radians, so the chain bends along a circle of
    // radius about 100 and the last node has turned 6 radians in all. An error early in the chain
    // therefore carries on to the nodes below.
    for (SInt32 i = 0; i < n; ++i)
        local->m_X[i] = X(float4(1, 0, 0, 0), Turn(0, 0, 1, 0.01f), float4(1, 1, 1, 1));
    SkeletonPose* full = blobtest::MakePose(allocator, n);
    SkeletonPose* chain = blobtest::MakePose(allocator, n);
    SkeletonPoseComputeGlobal(*skeleton, *local, *full);
    SkeletonPoseComputeGlobalChain(*skeleton, *local, *chain, n - 1, 0);
    // Samples the top, the middle and the end. Rounding builds up over 600 compositions, hence the
    // tolerance of 1e-3.
    for (SInt32 i : {0, 1, 300, n - 1})
        ExpectNear(full->m_X[i], chain->m_X[i], "deep chain", 1e-3f);
    // A skeleton without nodes and its empty poses: nothing to do, nothing touched.
    Skeleton* none = blobtest::MakeSkeleton(allocator, {}, {});
    SkeletonPose* empty = blobtest::MakePose(allocator, 0);
    SkeletonPoseComputeGlobal(*none, *empty, *empty);
    EXPECT_TRUE(empty->m_X.IsNull());
}

TEST(SkeletonPose, ZeroParentScaleGivesInfinityNotACrash)
{
    Chain c;
    SkeletonPose* global = blobtest::MakePose(c.allocator, 5);
    global->m_X[0] = X(float4(0, 0, 0, 0), float4(0, 0, 0, 1), float4(0, 1, 1, 1));
    global->m_X[1] = X(float4(2, 1, 0, 0), float4(0, 0, 0, 1), float4(3, 1, 1, 1));
    SkeletonPose* local = blobtest::MakePose(c.allocator, 5);
    // Stop equals node, so only node 1 is computed, against a parent whose x scale is 0: position
    // 2 / 0 and scale 3 / 0 become infinite, while y gives 1 / 1 = 1.
    SkeletonPoseComputeLocalChain(*c.skeleton, *global, *local, 1, 1);
    EXPECT_TRUE(std::isinf(local->m_X[1].t.x));
    EXPECT_TRUE(std::isinf(local->m_X[1].s.x));
    EXPECT_FLOAT_EQ(1.0f, local->m_X[1].t.y);
}

// The generic copies between a pose and the bound values.
TEST(SkeletonPose, ValuesAndPosesCopyThroughTheNodeBindings)
{
    tavrin::memory::ChainedAllocator allocator(4096);
    SkeletonPose* defaults = blobtest::MakePose(allocator, 4); // t.x = node
    for (UInt32 i = 0; i < 4; ++i)
        defaults->m_X[i].s = float4(1, 1, 1, 1);
    float4 positions[] = {float4(7, 0, 0, 0), float4(8, 0, 0, 0)};
    float4 rotations[] = {float4(0, 1, 0, 0)};
    float4 scales[] = {float4(3, 3, 3, 0)};
    // Points at the local arrays above, so writing values back later shows directly in positions,
    // rotations and scales.
    ValueArray values;
    values.positionCount = 2;
    values.positionValues = positions;
    values.rotationCount = 1;
    values.rotationValues = rotations;
    values.scaleCount = 1;
    values.scaleValues = scales;

    // Every binding -1: the default pose, whatever the pose held.
    NodeBinding unbound[4];
    SkeletonPose* pose = blobtest::MakePose(allocator, 4);
    for (UInt32 i = 0; i < 4; ++i)
        pose->m_X[i] = X(float4(-5, -5, -5, 0), float4(1, 0, 0, 0), float4(9, 9, 9, 9));
    ValuesToSkeletonPose(4, *defaults, values, unbound, *pose, nullptr, 0);
    for (UInt32 i = 0; i < 4; ++i)
        EXPECT_TRUE(pose->m_X[i] == defaults->m_X[i]) << i;

    // Node 1 fully bound, node 2 by position only (index 9 lies outside: unbound), node 3 excluded, node 0 before first.
    NodeBinding bindings[4];
    bindings[0].positionIndex = 0;
    bindings[1] = NodeBinding{1, 0, 0};
    bindings[2] = NodeBinding{0, 9, -1};
    bindings[3].positionIndex = 1;
    // One entry per node, where -1 means not excluded. Node 3 has entry 2 and is skipped although
    // its position is bound.
    const SInt32 excluded[] = {-1, -1, -1, 2};
    for (UInt32 i = 0; i < 4; ++i)
        pose->m_X[i].t.x = -5.0f;
    // The last argument is the first node to write, so node 0 is passed over and keeps its -5.
    ValuesToSkeletonPose(4, *defaults, values, bindings, *pose, excluded, 1);
    EXPECT_EQ(-5.0f, pose->m_X[0].t.x);
    EXPECT_TRUE(pose->m_X[1] == X(positions[1], rotations[0], scales[0]));
    EXPECT_TRUE(pose->m_X[2] == X(positions[0], defaults->m_X[2].q, defaults->m_X[2].s));
    EXPECT_EQ(-5.0f, pose->m_X[3].t.x);

    // Back: bound parts only, the later node winning a shared value.
    pose->m_X[0].t = float4(100, 0, 0, 0);
    pose->m_X[1] = X(float4(101, 0, 0, 0), float4(0, 0, 1, 0), float4(2, 2, 2, 0));
    pose->m_X[2].t = float4(102, 0, 0, 0);
    // The count of 3 matters: node 3 is bound to position 1 as well and still holds -5, which
    // would replace node 1's 101.
    SkeletonPoseToValues(3, *pose, bindings, values);
    // Nodes 0 and 2 share position 0: 100 is written first, then 102 over it.
    EXPECT_EQ(102.0f, positions[0].x);
    EXPECT_EQ(101.0f, positions[1].x);
    EXPECT_EQ(1.0f, rotations[0].z);
    EXPECT_EQ(2.0f, scales[0].x);
}

} // namespace skeletonposetest
