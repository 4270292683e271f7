/*
 * Tests blend tree evaluation in two layers. The BlendTreeWeights tests call the weight functions
 * directly with thresholds or positions and compare the weight of each child. The BlendTreeTest
 * fixture builds whole trees from node records, feeds them through the Speed and Turn parameters,
 * and checks the leaves, weights and duration that EvaluateBlendTree puts in its output. Nodes
 * refer to their children by index into the tree's node array, with the root at index 0, and
 * leaves are matched to clip entries in order, starting at entry 1.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/Animation/Tests/AnimationBlobTestSupport.h"
#include "Runtime/Animator/Evaluation/BlendTree.h"
#include "Runtime/Animator/Evaluation/Tests/ClipSamplingTestSupport.h"
#include "Runtime/Core/Utilities/CRC32.h"

namespace
{
using namespace tavrin::animation;
using blobtest::CopyRecords;
using blobtest::NewRecords;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// CRC32 of the characters without the terminating zero. Parameter records and node event IDs both
// go through it, so a node finds its parameter by an equal hash.
UInt32 Hash(const char* name)
{
    return CRC32Final(ComputeCRC32(CRC32Init, name, std::strlen(name)));
}

// Starts the weights at -1, a value no case expects, so a child that GetWeights1d leaves unwritten
// shows up as a mismatch.
std::vector<float> Weights1d(const std::vector<float>& thresholds, float x)
{
    std::vector<float> weights(thresholds.size(), -1.0f);
    GetWeights1d(thresholds.data(), UInt32(thresholds.size()), weights.data(), x);
    return weights;
}

void ExpectWeights(const std::vector<float>& actual, const std::vector<float>& expected, const char* name)
{
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << name << ", child " << i;
}

// A value between two thresholds is split by its distance to each: 2.5 between 1 and 3 gives (3 -
// 2.5) / 2 = 0.25 to the lower child and 0.75 to the upper. Equal thresholds form a segment of
// length zero, where such a division has no meaning; the lower child takes the whole weight there.
TEST(BlendTreeWeights, OneParameterSharesBetweenTheTwoThresholdsAroundIt)
{
    struct Case { const char* name; std::vector<float> thresholds; float x; std::vector<float> weights; };
    const Case cases[] = {
        {"between", {0, 1}, 0.25f, {0.75f, 0.25f}},
        {"clamped above", {0, 1}, 2.0f, {0, 1}},
        {"clamped below", {0, 1}, -3.0f, {1, 0}},
        {"on an inner threshold", {0, 1, 2}, 1.0f, {0, 1, 0}},
        {"second segment", {0, 1, 3}, 2.5f, {0, 0.25f, 0.75f}},
        {"one child", {5}, 0.0f, {1}},
        {"equal thresholds: the lower child", {0, 0.5f, 0.5f, 1}, 0.5f, {0, 1, 0, 0}},
        {"equal first thresholds", {0, 0, 1}, 0.0f, {1, 0, 0}},
        {"past equal thresholds", {0, 0.5f, 0.5f, 1}, 0.75f, {0, 0, 0.5f, 0.5f}},
        {"not a number reads the first", {0, 1}, kNaN, {1, 0}},
    };
    for (const Case& c : cases)
        ExpectWeights(Weights1d(c.thresholds, c.x), c.weights, c.name);
}

// The sample is written as a sum of the two directions around it. With a centre child the rest up
// to 1 goes to the centre: (0.25, 0.25) is 0.25 of each direction and leaves 0.5. Past the outer
// children the two parts are scaled down to a sum of 1, so (2, 2) gives 0.5 each and the centre
// nothing.
TEST(BlendTreeWeights, SimpleDirectionalBlendsTheTwoNeighbouringDirectionsAndTheCentre)
{
    struct Case { const char* name; std::vector<Vector2f> positions; Vector2f s; std::vector<float> weights; };
    const std::vector<Vector2f> withCentre = {{0, 0}, {1, 0}, {0, 1}};
    const std::vector<Vector2f> cross = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const Case cases[] = {
        {"between two outer children", withCentre, {0.5f, 0.5f}, {0, 0.5f, 0.5f}},
        {"inside towards the centre", withCentre, {0.25f, 0.25f}, {0.5f, 0.25f, 0.25f}},
        {"beyond the outer children", withCentre, {2, 2}, {0, 0.5f, 0.5f}},
        {"at the centre child", withCentre, {0, 0}, {1, 0, 0}},
        {"origin without a centre child", cross, {0, 0}, {0.25f, 0.25f, 0.25f, 0.25f}},
        // s = 0.5 (1, 0) + 0.25 (0, 1); the rest, 0.25, shared by all four.
        {"four directions", cross, {0.5f, 0.25f}, {0.5625f, 0.3125f, 0.0625f, 0.0625f}},
        {"one child", {{3, 4}}, {-1, 0}, {1}},
        {"two children at the origin", {{0, 0}, {0, 0}, {1, 0}}, {1, 1}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        std::vector<float> weights(c.positions.size(), -1.0f);
        GetWeightsSimpleDirectional(c.positions.data(), UInt32(c.positions.size()), weights.data(), c.s.x, c.s.y);
        ExpectWeights(weights, c.weights, c.name);
    }
}

// Freeform arrays as a builder stores them: pair data from the positions,
// every other child a neighbour.
struct FreeformData
{
    // The pair arrays hold n * n entries, one for each ordered pair of children. The type is
    // passed on to ComputeBlend2dPairData, so it has to match the weight function that reads the
    // arrays later.
    FreeformData(UInt32 type, std::vector<Vector2f> p) : positions(std::move(p))
    {
        const size_t n = positions.size();
        magnitudes.resize(n);
        pairVectors.resize(n * n);
        pairAvgMagInv.resize(n * n);
        ComputeBlend2dPairData(type, positions.data(), UInt32(n), magnitudes.data(), pairVectors.data(),
                               pairAvgMagInv.data());
        // All indices are pushed before the first list takes a pointer, since push_back can move
        // the storage. For three children this stores 1, 2, 0, 2, 0, 1.
        for (UInt32 i = 0; i < n; ++i)
            for (UInt32 j = 0; j < n; ++j)
                if (j != i)
                    neighborIndices.push_back(j);
        lists.resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            lists[i].m_NeighborCount = UInt32(n - 1);
            // Child i's n - 1 neighbours begin at i * (n - 1): with three children, child 1 starts
            // at index 2 and reads 0 and 2.
            lists[i].m_NeighborArray = neighborIndices.data() + i * (n - 1);
        }
    }

    // The result borrows the vectors' storage, so it may be used only while this object lives and
    // its vectors keep their size.
    Blend2dArrays Arrays() const
    {
        Blend2dArrays arrays;
        arrays.count = UInt32(positions.size());
        arrays.positions = positions.data();
        arrays.magnitudes = magnitudes.data();
        arrays.pairVectors = pairVectors.data();
        arrays.pairAvgMagInv = pairAvgMagInv.data();
        arrays.neighbors = lists.data();
        return arrays;
    }

    std::vector<Vector2f> positions;
    std::vector<float> magnitudes;
    std::vector<Vector2f> pairVectors;
    std::vector<float> pairAvgMagInv;
    std::vector<UInt32> neighborIndices;
    std::vector<MotionNeighborList> lists;
};

// A child's weight is the smallest value that its pairs with the neighbours allow, and the weights
// are then divided by their sum. At the centre of the square each child is left with 0.5, the sum
// is 2 and each gets 0.25.
TEST(BlendTreeWeights, FreeformCartesianWeighsByGradientBandsAndSharesAZeroSum)
{
    FreeformData square(kBlendTreeFreeformCartesian2D, {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    struct Case { const char* name; Vector2f s; std::vector<float> weights; };
    const Case cases[] = {
        {"on a child", {1, 1}, {0, 0, 0, 1}},
        {"between two children", {0.5f, 0}, {0.5f, 0.5f, 0, 0}},
        {"centre", {0.5f, 0.5f}, {0.25f, 0.25f, 0.25f, 0.25f}},
        {"outside, nearest child", {-1, -1}, {1, 0, 0, 0}},
    };
    std::vector<Vector2f> offsets(4);
    for (const Case& c : cases)
    {
        std::vector<float> weights(4, -1.0f);
        GetWeightsFreeformCartesian(square.Arrays(), weights.data(), offsets.data(), c.s.x, c.s.y);
        ExpectWeights(weights, c.weights, c.name);
    }

    // Bands so steep that every child's weight is cut to 0: each gets 1 / n.
    FreeformData steep(kBlendTreeFreeformCartesian2D, {{0, 0}, {1, 0}});
    std::fill(steep.pairAvgMagInv.begin(), steep.pairAvgMagInv.end(), 10.0f);
    std::vector<float> weights(2, -1.0f);
    GetWeightsFreeformCartesian(steep.Arrays(), weights.data(), offsets.data(), 0.5f, 0.0f);
    ExpectWeights(weights, {0.5f, 0.5f}, "all zero");
}

// The children of the cross have equal length, and so do both samples, so the angle alone decides
// there. The ring below has a single direction, which leaves only the length.
TEST(BlendTreeWeights, FreeformDirectionalWeighsByAngleAndMagnitudeBands)
{
    FreeformData cross(kBlendTreeFreeformDirectional2D, {{1, 0}, {0, 1}, {-1, 0}, {0, -1}});
    const float d = std::sqrt(0.5f);
    struct Case { const char* name; Vector2f s; std::vector<float> weights; std::vector<SInt32> neighbors; };
    // In both cases a child without weight has neighbour -1. Halfway round, children 0 and 1 limit
    // each other, so each names the other.
    const Case cases[] = {
        {"on a child", {1, 0}, {1, 0, 0, 0}, {1, -1, -1, -1}},
        {"halfway round", {d, d}, {0.5f, 0.5f, 0, 0}, {1, 0, -1, -1}},
    };
    std::vector<Vector2f> offsets(4);
    for (const Case& c : cases)
    {
        std::vector<float> weights(4, -1.0f);
        GetWeightsFreeformDirectional(cross.Arrays(), weights.data(), offsets.data(), c.s.x, c.s.y);
        ExpectWeights(weights, c.weights, c.name);
        // 99 is neither -1 nor an index of the four children, so an entry left unwritten fails the
        // comparison.
        std::vector<SInt32> neighbors(4, 99);
        GetNeighborsFreeformDirectional(cross.Arrays(), neighbors.data(), offsets.data(), c.s.x, c.s.y);
        EXPECT_EQ(neighbors, c.neighbors) << c.name;
    }

    // Two rings of one direction: the magnitude band alone (half way out).
    FreeformData ring(kBlendTreeFreeformDirectional2D, {{1, 0}, {3, 0}});
    std::vector<float> weights(2, -1.0f);
    GetWeightsFreeformDirectional(ring.Arrays(), weights.data(), offsets.data(), 2.0f, 0.0f);
    ExpectWeights(weights, {0.5f, 0.5f}, "radial");
}

// Records come from m_Blocks and stay until the fixture is destroyed, so a test can build as many
// trees as it likes; outputs and workspaces come from m_Heap and have to be destroyed by hand.
// Tests steer a tree by writing m_Floats, which m_Parameters points at.
class BlendTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Values = NewRecords<ValueArrayConstant>(m_Blocks, 1);
        m_Values->m_Count = 2;
        m_Values->m_ValueArray = NewRecords<ValueConstant>(m_Blocks, 2);
        // The last field is the index into m_Floats: Speed reads m_Floats[0] and Turn m_Floats[1].
        m_Values->m_ValueArray[0] = {Hash("Speed"), 0, kAnimatorValueFloat, 0};
        m_Values->m_ValueArray[1] = {Hash("Turn"), 0, kAnimatorValueFloat, 1};
        m_Parameters.floatCount = 2;
        m_Parameters.floatValues = m_Floats;
        m_Memory.values = m_Values;
        m_Memory.parameters = &m_Parameters;

        // Clip entries of lengths 10, 2 and 4; the trees' leaves start at entry 1.
        const float lengths[] = {10.0f, 2.0f, 4.0f};
        m_Clips.clipCount = 3;
        m_Clips.clips = NewRecords<AnimationSetClip>(m_Blocks, 3);
        for (UInt32 i = 0; i < 3; ++i)
        {
            ClipMuscleConstant* constant = CreateClipMuscleConstant(m_Blocks);
            // Starting at 1 instead of 0 makes a length taken from the stop time alone come out
            // wrong: entry 1 runs from 1 to 3 and has length 2.
            constant->m_StartTime = 1.0f;
            constant->m_StopTime = 1.0f + lengths[i];
            m_Clips.clips[i].muscleConstant = constant;
        }
    }

    // The cycle offset and mirror flag differ from zero and false, so a test can see them copied
    // to the output. A negative duration plays the clip in reverse.
    BlendTreeNodeConstant* Leaf(UInt32 clipID, float duration = 1.0f)
    {
        BlendTreeNodeConstant* node = NewRecords<BlendTreeNodeConstant>(m_Blocks, 1);
        node->m_ClipID = clipID;
        node->m_Duration = duration;
        node->m_CycleOffset = 0.125f;
        node->m_Mirror = true;
        return node;
    }

    // Speed is the input of a 1D node and the x of a 2D node, Turn the y. Both data records are
    // created whatever the type, so a 1D node also has a 2D record, left unfilled.
    BlendTreeNodeConstant* Inner(UInt32 type, const std::vector<UInt32>& children)
    {
        BlendTreeNodeConstant* node = NewRecords<BlendTreeNodeConstant>(m_Blocks, 1);
        node->m_BlendType = type;
        node->m_BlendEventID = Hash("Speed");
        node->m_BlendEventYID = Hash("Turn");
        node->m_ClipID = kBlendTreeNoClip;
        node->m_ChildCount = UInt32(children.size());
        node->m_ChildIndices = CopyRecords(m_Blocks, children);
        node->m_Blend1dData = NewRecords<Blend1dDataConstant>(m_Blocks, 1);
        node->m_Blend2dData = NewRecords<Blend2dDataConstant>(m_Blocks, 1);
        return node;
    }

    // The children are indices into the node array later given to Tree, not clip IDs; threshold i
    // belongs to child i.
    BlendTreeNodeConstant* Node1d(const std::vector<UInt32>& children, const std::vector<float>& thresholds)
    {
        BlendTreeNodeConstant* node = Inner(kBlendTree1D, children);
        node->m_Blend1dData->m_ChildThresholdCount = UInt32(thresholds.size());
        node->m_Blend1dData->m_ChildThresholdArray = CopyRecords(m_Blocks, thresholds);
        return node;
    }

    // The freeform arrays are filled for simple directional nodes too, although their weights need
    // only the positions. FreeformData is a local here, so what the node keeps is copied into
    // m_Blocks.
    BlendTreeNodeConstant* Node2d(UInt32 type, const std::vector<UInt32>& children,
                                  const std::vector<Vector2f>& positions)
    {
        BlendTreeNodeConstant* node = Inner(type, children);
        Blend2dDataConstant& data = *node->m_Blend2dData;
        const FreeformData freeform(type, positions);
        const UInt32 n = UInt32(positions.size());
        data.m_ChildPositionCount = n;
        data.m_ChildPositionArray = CopyRecords(m_Blocks, positions);
        data.m_ChildMagnitudeCount = n;
        data.m_ChildMagnitudeArray = CopyRecords(m_Blocks, freeform.magnitudes);
        data.m_ChildPairVectorCount = n * n;
        data.m_ChildPairVectorArray = CopyRecords(m_Blocks, freeform.pairVectors);
        data.m_ChildPairAvgMagInvCount = n * n;
        data.m_ChildPairAvgMagInvArray = CopyRecords(m_Blocks, freeform.pairAvgMagInv);
        data.m_ChildNeighborListCount = n;
        data.m_ChildNeighborListArray = NewRecords<MotionNeighborList>(m_Blocks, n);
        const std::vector<UInt32> indices = freeform.neighborIndices;
        // One copy of all the indices. The lists are pointed into it anew, because the pointers in
        // freeform.lists would dangle after the return.
        UInt32* stored = CopyRecords(m_Blocks, indices);
        for (UInt32 i = 0; i < n; ++i)
        {
            data.m_ChildNeighborListArray[i].m_NeighborCount = n - 1;
            data.m_ChildNeighborListArray[i].m_NeighborArray = stored + i * (n - 1);
        }
        return node;
    }

    // Node 0 is the root. The tree points at the nodes instead of copying them, so a later change
    // to a node is seen through the tree.
    BlendTreeConstant& Tree(const std::vector<BlendTreeNodeConstant*>& nodes)
    {
        BlendTreeConstant* tree = NewRecords<BlendTreeConstant>(m_Blocks, 1);
        tree->m_NodeCount = UInt32(nodes.size());
        tree->m_NodeArray = NewRecords<tavrin::OffsetPtr<BlendTreeNodeConstant>>(m_Blocks, nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
            tree->m_NodeArray[i] = nodes[i];
        return *tree;
    }

    struct Result
    {
        UInt32 written;
        float duration;
        std::vector<BlendTreeLeaf> leaves;
    };

    // With nodes at 0 the workspace gets the tree's own node count; another value lets a test make
    // it too small. The final 1 passed to EvaluateBlendTree is the clip entry of the first leaf,
    // so entry 0, of length 10, must not enter a duration.
    Result Evaluate(const BlendTreeConstant& tree, UInt32 capacity = 4, UInt32 nodes = 0)
    {
        BlendTreeOutput* output = CreateBlendTreeOutput(capacity, m_Heap);
        BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(nodes > 0 ? nodes : tree.m_NodeCount, m_Heap);
        Result result;
        result.written = EvaluateBlendTree(tree, m_Memory, *output, *workspace, &m_Clips, 1);
        result.duration = output->duration;
        // Copies the whole capacity, not only the written leaves, before the output is destroyed,
        // so tests can look at the unused entries too.
        result.leaves.assign(output->leaves, output->leaves + capacity);
        DestroyBlendTreeWorkspace(workspace, m_Heap);
        DestroyBlendTreeOutput(output, m_Heap);
        return result;
    }

    cliptest::SeparateAllocator m_Blocks;
    tavrin::memory::TavrinAllocator m_Heap{kMemAnimation};
    ValueArrayConstant* m_Values = nullptr;
    float m_Floats[2] = {0.0f, 0.0f};
    ValueArray m_Parameters;
    BlendTreeMemory m_Memory;
    AnimationSet m_Clips;
};

TEST_F(BlendTreeTest, AOneParameterTreeListsItsWeightedLeavesAndTheirDuration)
{
    const BlendTreeConstant& tree = Tree({Node1d({1, 2}, {0, 1}), Leaf(100), Leaf(200)});
    m_Floats[0] = 0.25f;
    const Result result = Evaluate(tree);
    ASSERT_EQ(result.written, 2u);
    EXPECT_FLOAT_EQ(result.leaves[0].weight, 0.75f);
    EXPECT_EQ(result.leaves[0].clipID, 100u);
    EXPECT_FLOAT_EQ(result.leaves[1].weight, 0.25f);
    EXPECT_EQ(result.leaves[1].clipID, 200u);
    EXPECT_TRUE(result.leaves[1].mirror);
    EXPECT_FLOAT_EQ(result.leaves[1].cycleOffset, 0.125f);
    EXPECT_FALSE(result.leaves[1].reverse);
    EXPECT_EQ(result.leaves[2].clipID, kBlendTreeNoClip);
    // Entries 1 and 2 (lengths 2 and 4), weighted.
    EXPECT_FLOAT_EQ(result.duration, 0.75f * 2.0f + 0.25f * 4.0f);
}

TEST_F(BlendTreeTest, LeavesWithoutWeightStillCountForTheirClipEntry)
{
    // Leaf 0 (entry 1) gets nothing: leaf 1 still reads entry 2.
    m_Floats[0] = 1.0f;
    const Result result = Evaluate(Tree({Node1d({1, 2}, {0, 1}), Leaf(100), Leaf(200, -0.5f)}));
    ASSERT_EQ(result.written, 1u);
    EXPECT_EQ(result.leaves[0].clipID, 200u);
    EXPECT_TRUE(result.leaves[0].reverse);
    EXPECT_FLOAT_EQ(result.duration, 2.0f); // |4 x -0.5|
}

TEST_F(BlendTreeTest, AnAbsentParameterReadsZero)
{
    // Hides both parameters from the lookup while Speed's float is 0.75. Reading that value would
    // give two leaves, 0.25 and 0.75; zero leaves the first one alone.
    m_Values->m_Count = 0;
    m_Floats[0] = 0.75f;
    const Result result = Evaluate(Tree({Node1d({1, 2}, {0, 1}), Leaf(100), Leaf(200)}));
    ASSERT_EQ(result.written, 1u);
    EXPECT_EQ(result.leaves[0].clipID, 100u);
    EXPECT_FLOAT_EQ(result.leaves[0].weight, 1.0f);
}

TEST_F(BlendTreeTest, NestedTwoParameterNodesMultiplyTheirWeights)
{
    // Root 1D: Speed 0.5 halves between a leaf and a cartesian square.
    const BlendTreeConstant& tree = Tree({Node1d({1, 2}, {0, 1}), Leaf(1),
                                          Node2d(kBlendTreeFreeformCartesian2D, {3, 4, 5, 6},
                                                 {{0, 0}, {1, 0}, {0, 1}, {1, 1}}),
                                          Leaf(2), Leaf(3), Leaf(4), Leaf(5)});
    m_Floats[0] = 0.5f;
    m_Floats[1] = 0.0f; // the square's sample is (Speed, Turn) = (0.5, 0)
    const Result result = Evaluate(tree);
    // Half goes to leaf 1. At (0.5, 0) the square splits the other half evenly between its first
    // two children, 0.5 * 0.5 = 0.25 each; its last two get nothing and are not listed.
    ASSERT_EQ(result.written, 3u);
    // An infinite sample blends the square at its origin child.
    m_Floats[1] = std::numeric_limits<float>::infinity();
    const Result infinite = Evaluate(tree);
    ASSERT_EQ(infinite.written, 2u);
    EXPECT_EQ(infinite.leaves[1].clipID, 2u);
    EXPECT_FLOAT_EQ(infinite.leaves[1].weight, 0.5f);
    // These are the leaves of the first evaluation, at (0.5, 0), not of the infinite one.
    const UInt32 ids[] = {1, 2, 3};
    const float weights[] = {0.5f, 0.25f, 0.25f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(result.leaves[i].clipID, ids[i]);
        EXPECT_NEAR(result.leaves[i].weight, weights[i], 1e-6f);
    }
}

TEST_F(BlendTreeTest, NoWeightedLeafGivesDurationOne)
{
    // Two children at the origin leave a simple directional node without weights.
    const BlendTreeConstant& tree =
        Tree({Node2d(kBlendTreeSimpleDirectional2D, {1, 2}, {{0, 0}, {0, 0}}), Leaf(100), Leaf(200)});
    // Moves the sample off the origin, to (1, 0), while neither child has a direction to blend by.
    m_Floats[0] = 1.0f;
    const Result result = Evaluate(tree);
    EXPECT_EQ(result.written, 0u);
    // Without leaves the weighted sum of lengths would be 0, so the duration falls back to 1; a
    // tree without nodes does the same.
    EXPECT_EQ(result.duration, 1.0f);
    EXPECT_EQ(result.leaves[0].clipID, kBlendTreeNoClip);
    EXPECT_EQ(Evaluate(Tree({})).duration, 1.0f);
}

// Corrupt trees (run under the address sanitizer): nothing is read or
// written outside the records, and the nodes concerned get no weight.
TEST_F(BlendTreeTest, CorruptTreesGiveNoWeightWhereTheyAreWrong)
{
    struct Case
    {
        const char* name;
        void (*corrupt)(BlendTreeConstant&);
        UInt32 written;
        UInt32 workspaceNodes;
    };
    // Speed 0.5 gives both leaves weight, so the counts tell how far a fault reaches. A bad or
    // missing child costs only that child and leaves 1; wrong data of the root itself, or a
    // workspace with 2 places for 3 nodes, leaves 0.
    const Case cases[] = {
        {"intact", [](BlendTreeConstant&) {}, 2, 0},
        {"child index back to the root", [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_ChildIndices[1] = 0; }, 1, 0},
        {"child index past the nodes", [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_ChildIndices[0] = 77; }, 1, 0},
        {"thresholds shorter than the children",
         [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_Blend1dData->m_ChildThresholdCount = 1; }, 0, 0},
        {"no threshold data", [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_Blend1dData.Reset(); }, 0, 0},
        {"child count past the nodes", [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_ChildCount = 1000; }, 0, 0},
        {"unknown blend type", [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_BlendType = 9; }, 0, 0},
        {"workspace smaller than the tree", [](BlendTreeConstant&) {}, 0, 2},
        {"missing node", [](BlendTreeConstant& t) { t.m_NodeArray[2].Reset(); }, 1, 0},
    };
    for (const Case& c : cases)
    {
        // Built anew for each case, as the fault is written into the tree's own records.
        BlendTreeConstant& tree = Tree({Node1d({1, 2}, {0, 1}), Leaf(100), Leaf(200)});
        c.corrupt(tree);
        m_Floats[0] = 0.5f;
        const Result result = Evaluate(tree, 4, c.workspaceNodes);
        EXPECT_EQ(result.written, c.written) << c.name;
        if (c.written == 0)
        {
            EXPECT_EQ(result.duration, 1.0f) << c.name;
        }
    }

    // Freeform data shorter than n * n pairs, or than the children.
    for (int fault = 0; fault < 3; ++fault)
    {
        // Three children need 9 pair vectors, 3 neighbour lists and 3 magnitudes; fault 0 says 8,
        // fault 1 says 2 and fault 2 says 0. Speed is still 0.5 from the loop above, so an intact
        // cartesian node would give its first two children weight.
        BlendTreeNodeConstant* root =
            Node2d(fault == 2 ? kBlendTreeFreeformDirectional2D : kBlendTreeFreeformCartesian2D, {1, 2, 3},
                   {{0, 0}, {1, 0}, {0, 1}});
        Blend2dDataConstant& data = *root->m_Blend2dData;
        if (fault == 0)
            data.m_ChildPairVectorCount = 8;
        else if (fault == 1)
            data.m_ChildNeighborListCount = 2;
        else
            data.m_ChildMagnitudeCount = 0;
        EXPECT_EQ(Evaluate(Tree({root, Leaf(1), Leaf(2), Leaf(3)})).written, 0u) << fault;
    }

    // More weighted leaves than the output holds: the first ones only.
    m_Floats[0] = 0.5f;
    EXPECT_EQ(Evaluate(Tree({Node1d({1, 2}, {0, 1}), Leaf(100), Leaf(200)}), 1).written, 1u);
}

TEST_F(BlendTreeTest, LeafCountsAndTheMostActiveLeaves)
{
    struct Case { const char* name; std::vector<BlendTreeNodeConstant*> nodes; UInt32 leaves, active; };
    // A 1D node has at most two neighbouring children active at once, a 2D node possibly all of
    // them. In the last case the best pair is the 2D node with a leaf beside it, 3 + 1 = 4 of 5
    // leaves.
    const Case cases[] = {
        {"empty", {}, 0, 0},
        {"one leaf", {Leaf(1)}, 1, 1},
        {"1D over three leaves", {Node1d({1, 2, 3}, {0, 1, 2}), Leaf(1), Leaf(2), Leaf(3)}, 3, 2},
        {"2D over three leaves",
         {Node2d(kBlendTreeSimpleDirectional2D, {1, 2, 3}, {{0, 0}, {1, 0}, {0, 1}}), Leaf(1), Leaf(2), Leaf(3)}, 3,
         3},
        {"1D over a leaf, a 2D node of three and a leaf",
         {Node1d({1, 2, 6}, {0, 1, 2}), Leaf(1),
          Node2d(kBlendTreeFreeformCartesian2D, {3, 4, 5}, {{0, 0}, {1, 0}, {0, 1}}), Leaf(2), Leaf(3), Leaf(4),
          Leaf(5)},
         5, 4},
    };
    for (const Case& c : cases)
    {
        const BlendTreeConstant& tree = Tree(c.nodes);
        EXPECT_EQ(CountBlendTreeLeaves(tree), c.leaves) << c.name;
        EXPECT_EQ(MaxActiveBlendTreeLeaves(tree), c.active) << c.name;
    }

    const BlendTreeConstant& tree = Tree({Node1d({1, 2}, {0, 1}), Leaf(7), Leaf(9)});
    // The third entry is past the tree's two leaves and must keep its 5.
    UInt32 ids[3] = {0, 0, 5};
    CollectBlendTreeClipIDs(tree, ids);
    EXPECT_EQ(ids[0], 7u);
    EXPECT_EQ(ids[1], 9u);
    EXPECT_EQ(ids[2], 5u);
}

TEST_F(BlendTreeTest, ASingleClipTreePlaysItsClipWholly)
{
    // This tree comes from m_Heap instead of m_Blocks, so the test has to destroy it itself.
    BlendTreeConstant* tree = CreateSingleClipBlendTree(42, m_Heap);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->m_NodeCount, 1u);
    const BlendTreeNodeConstant& node = *tree->m_NodeArray[0];
    EXPECT_EQ(node.m_ClipID, 42u);
    EXPECT_EQ(node.m_ClipIndex, kBlendTreeNoClip);
    EXPECT_EQ(node.m_BlendEventID, kBlendTreeNoClip);
    EXPECT_EQ(node.m_ChildCount, 0u);
    EXPECT_EQ(node.m_Duration, 1.0f);
    EXPECT_FALSE(node.m_Mirror);
    EXPECT_EQ(MaxActiveBlendTreeLeaves(*tree), 1u);

    const Result result = Evaluate(*tree);
    ASSERT_EQ(result.written, 1u);
    EXPECT_EQ(result.leaves[0].weight, 1.0f);
    EXPECT_EQ(result.duration, 2.0f); // entry 1
    DestroySingleClipBlendTree(tree, m_Heap);
}

} // namespace
