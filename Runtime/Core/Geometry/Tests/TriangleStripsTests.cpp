/*
 * Tests the way from triangle lists to strips and back, and the sorter and adjacency table used
 * for strip building. Small lists are compared with exact strips; random meshes make a round trip,
 * in which Stripify's output is expanded again and compared with the input as a multiset of
 * triangles with their winding. The remaining tests fix the conventions the round trip rests on:
 * how odd strip positions are read, that ranks carry over between sorts, and how edges are
 * numbered and links packed.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <tuple>
#include <vector>
#include "Runtime/Core/Geometry/TriangleStrips.h"
#include "Runtime/Core/Geometry/TriangleStripifier.h"

namespace
{
std::vector<SInt32> StripOf(const std::vector<SInt32>& indices, bool* ok = nullptr)
{
    dynamic_array<SInt32> strip;
    strip.push_back(99); // emptied first
    const bool result = Stripify(indices.data(), int(indices.size()), strip);
    if (ok != nullptr)
        *ok = result;
    return std::vector<SInt32>(strip.begin(), strip.end());
}

// A triangle as its rotation starting at the smallest index: same winding, same key.
std::tuple<SInt32, SInt32, SInt32> WindingKey(SInt32 a, SInt32 b, SInt32 c)
{
    // (2, 0, 1) becomes (0, 1, 2), while the reversed triangle (0, 2, 1) keeps its own key. The
    // strict comparisons suit triangles with three different indices, as in the meshes below.
    if (b < a && b < c)
        return {b, c, a};
    if (c < a && c < b)
        return {c, a, b};
    return {a, b, c};
}
} // namespace

TEST(Stripify, ListedListsGiveTheirStrips)
{
    struct Case
    {
        std::vector<SInt32> indices, strip;
    };
    // In the fifth case the two triangles share no edge, so the strips 2, 0, 1 and 5, 3, 4 are
    // joined. The join repeats 1 and 5, and one more 5 brings the second strip to index 6, an even
    // position, which keeps its winding.
    const Case cases[] = {
        {{0, 1, 2}, {2, 0, 1}},
        {{0, 1, 2, 0, 2, 3}, {1, 2, 0, 3}},
        {{0, 1, 2, 2, 1, 3}, {3, 2, 1, 0}},
        {{0, 1, 2, 0, 2, 3, 0, 3, 4}, {1, 2, 0, 3, 4}},
        {{0, 1, 2, 3, 4, 5}, {2, 0, 1, 1, 5, 5, 5, 3, 4}},
        {{0, 1, 2, 7}, {2, 0, 1}}, // the fourth index is ignored
    };
    for (const Case& c : cases)
    {
        bool ok = false;
        EXPECT_EQ(c.strip, StripOf(c.indices, &ok)) << c.indices.size();
        EXPECT_TRUE(ok);
    }
}

TEST(Stripify, RefusesNonManifoldAndEmptyLists)
{
    bool ok = true;
    // The second triangle uses the edge as (1, 0), so direction does not matter when its users are
    // counted.
    EXPECT_TRUE(StripOf({0, 1, 2, 1, 0, 3, 0, 1, 4}, &ok).empty());
    EXPECT_FALSE(ok) << "three triangles on the edge (0, 1)";
    EXPECT_TRUE(StripOf({}, &ok).empty());
    EXPECT_FALSE(ok);
    // One or two indices succeed with an empty strip, whereas the empty list above is refused.
    for (std::vector<SInt32> partial : {std::vector<SInt32>{0}, std::vector<SInt32>{0, 1}})
    {
        EXPECT_TRUE(StripOf(partial, &ok).empty());
        EXPECT_TRUE(ok) << "no whole triangle";
    }
}

TEST(Stripify, RandomMeshesKeepEveryTriangleOnceWithItsWinding)
{
    // The fixed seed lets a failing round be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 40; ++round)
    {
        // A grid of quads, some triangles dropped, some windings flipped (still
        // manifold), rotated and shuffled; a few loose triangles after it.
        const int width = 2 + int(random() % 9), height = 1 + int(random() % 7);
        std::vector<std::array<SInt32, 3>> triangles;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // With width 2 a row has 3 vertices, so the first quad has v = 0, right = 1, up =
                // 3, diagonal = 4 and gives (0, 1, 4) and (0, 4, 3). A grid edge has at most two
                // triangles, and dropping, flipping or rotating them cannot add a third.
                const SInt32 v = SInt32(y * (width + 1) + x), right = v + 1, up = v + width + 1, diagonal = up + 1;
                for (std::array<SInt32, 3> t : {std::array<SInt32, 3>{v, right, diagonal}, std::array<SInt32, 3>{v, diagonal, up}})
                {
                    if (random() % 5 == 0)
                        continue;
                    if (random() % 7 == 0)
                        std::swap(t[1], t[2]);
                    std::rotate(t.begin(), t.begin() + random() % 3, t.end());
                    triangles.push_back(t);
                }
            }
        // The first index past the grid's vertices, so the loose triangles share no edge with the
        // grid or with one another.
        const SInt32 loose = SInt32((width + 1) * (height + 1));
        for (int i = 0; i < int(random() % 3); ++i)
            triangles.push_back({loose + 3 * i, loose + 3 * i + 1, loose + 3 * i + 2});
        std::shuffle(triangles.begin(), triangles.end(), random);
        std::vector<SInt32> indices;
        std::map<std::tuple<SInt32, SInt32, SInt32>, int> expected;
        for (const auto& t : triangles)
        {
            indices.insert(indices.end(), t.begin(), t.end());
            ++expected[WindingKey(t[0], t[1], t[2])];
        }

        bool ok = false;
        const std::vector<SInt32> strip = StripOf(indices, &ok);
        ASSERT_TRUE(ok) << round;
        // The count comes first because it sizes the buffer that the expansion writes into.
        const int count = CountStripTriangles32(strip.data(), int(strip.size()));
        std::vector<SInt32> list(3 * size_t(count));
        StripToTriangles32(strip.data(), int(strip.size()), list.data());
        std::map<std::tuple<SInt32, SInt32, SInt32>, int> got;
        for (size_t i = 0; i < list.size(); i += 3)
            ++got[WindingKey(list[i], list[i + 1], list[i + 2])];
        // Comparing counts by key catches a lost triangle, a doubled one and a reversed one alike.
        EXPECT_EQ(expected, got) << "round " << round;
    }
}

TEST(StripReaders, CountAndExpandWithTheStripParity)
{
    const UInt16 quad[] = {0, 1, 2, 3};
    EXPECT_EQ(2, CountStripTriangles(quad, 4));
    UInt16 list[6] = {};
    // Position 1 holds 1, 2, 3 and is read with its first two indices exchanged, as 2, 1, 3, which
    // gives it the winding of position 0.
    StripToTriangleList(quad, 4, list);
    EXPECT_EQ((std::vector<UInt16>{0, 1, 2, 2, 1, 3}), std::vector<UInt16>(list, list + 6));

    const UInt16 degenerate[] = {0, 1, 1, 2};
    EXPECT_EQ(0, CountStripTriangles(degenerate, 4));
    EXPECT_EQ(0, CountStripTriangles(quad, 2));
    EXPECT_EQ(0, CountStripTriangles(quad, 0));

    // Position 0 is degenerate and skipped; position 1 still reads as odd.
    const UInt16 skipped[] = {0, 0, 1, 2, 3};
    SInt32 wide[6] = {};
    // The expansion below fills exactly six slots for two triangles, so a wrong count has to stop
    // the test here. Position 1 holds 0, 1, 2 and reads as 1, 0, 2; position 2 holds 1, 2, 3 and
    // reads unchanged.
    ASSERT_EQ(2, CountStripTriangles(skipped, 5));
    StripToTriangles16To32(skipped, 5, wide);
    EXPECT_EQ((std::vector<SInt32>{1, 0, 2, 1, 2, 3}), std::vector<SInt32>(wide, wide + 6));

    const SInt32 skipped32[] = {0, 0, 1, 2, 3};
    EXPECT_EQ(2, CountStripTriangles32(skipped32, 5));
    SInt32 wide32[6] = {};
    StripToTriangles32(skipped32, 5, wide32);
    EXPECT_EQ((std::vector<SInt32>{1, 0, 2, 1, 2, 3}), std::vector<SInt32>(wide32, wide32 + 6));
}

TEST(StripReaders, AppendersGrowTheListFromItsEnd)
{
    const UInt16 quad[] = {0, 1, 2, 3};
    const SInt32 quad32[] = {4, 5, 6, 7};
    dynamic_array<SInt32> list;
    list.push_back(-7);
    AppendStripTriangles16(quad, 4, list);
    AppendStripTriangles32(quad32, 4, list);
    EXPECT_EQ((std::vector<SInt32>{-7, 0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}), std::vector<SInt32>(list.begin(), list.end()));
    dynamic_array<UInt16> shorts;
    StripToTriangleList(quad, 4, shorts);
    // The array overload appends: the three-index strip adds 0, 1, 2 behind the six indices
    // already there.
    StripToTriangleList(quad, 3, shorts);
    EXPECT_EQ((std::vector<UInt16>{0, 1, 2, 2, 1, 3, 0, 1, 2}), std::vector<UInt16>(shorts.begin(), shorts.end()));
}

TEST(RadixSorter, SignedKeysSortAscendingAndStable)
{
    RadixSorter sorter;
    const SInt32 keys[] = {-1, 2, -3, 0};
    // Ranks are positions in keys, not key values: -3 stands at 2, -1 at 0, 0 at 3 and 2 at 1. The
    // array belongs to the sorter, so it is fetched again after each sort.
    const UInt32* ranks = sorter.Sort(keys, 4, true).GetRanks();
    EXPECT_EQ((std::vector<UInt32>{2, 0, 3, 1}), std::vector<UInt32>(ranks, ranks + 4));

    RadixSorter unsignedSorter;
    const SInt32 wide[] = {0x100, 5, 0x100, -1, 5};
    ranks = unsignedSorter.Sort(wide, 5, false).GetRanks();
    EXPECT_EQ((std::vector<UInt32>{1, 4, 0, 2, 3}), std::vector<UInt32>(ranks, ranks + 5)) << "-1 is the largest unsigned";

    // Fewer keys than before: the old ranks (some past the new count) are not reused.
    const SInt32 two[] = {9, 3};
    ranks = unsignedSorter.Sort(two, 2, false).GetRanks();
    EXPECT_EQ((std::vector<UInt32>{1, 0}), std::vector<UInt32>(ranks, ranks + 2));
    // The same count again: sorting by a second key keeps the first key's order among equals.
    const SInt32 same[] = {1, 1};
    // Starting from 0, 1 would give {0, 1} here; {1, 0} shows that the sort began with the ranks
    // of the previous call.
    ranks = unsignedSorter.Sort(same, 2, false).GetRanks();
    EXPECT_EQ((std::vector<UInt32>{1, 0}), std::vector<UInt32>(ranks, ranks + 2));
}

TEST(TriangleAdjacency, EdgeQueries)
{
    TriangleAdjacency adjacency;
    const UInt16 indices[] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(adjacency.Build(indices, nullptr, 2));
    // Edge 0 joins vertices 0 and 1 of the triangle, edge 1 joins 0 and 2, and edge 2 joins 1 and
    // 2. FindEdge ignores direction and answers 255 when the pair is not an edge.
    EXPECT_EQ(2, adjacency.FindEdge(0, 2, 1));
    EXPECT_EQ(255, adjacency.FindEdge(0, 0, 3));
    // The triangle runs from 1 to 2, so asking for 2 to 1 fails unless flip turns the question
    // round.
    EXPECT_EQ(2, adjacency.FindDirectedEdge(0, 1, 2, false));
    EXPECT_EQ(255, adjacency.FindDirectedEdge(0, 2, 1, false));
    EXPECT_EQ(2, adjacency.FindDirectedEdge(0, 2, 1, true));
    EXPECT_EQ(0u, adjacency.OppositeVertex(0, 1, 2));
    EXPECT_EQ(0xFFFFFFFFu, adjacency.OppositeVertex(0, 0, 3));
    // Triangle 0's edge 2 (1, 2) meets triangle 1's edge 0 (2, 1).
    EXPECT_EQ(1u | 0u << 30, adjacency.GetTriangle(0).link[2]);
    // A link holds the neighbour's triangle number in its low 30 bits and the neighbour's edge
    // number in the top two.
    EXPECT_EQ(0u | 2u << 30, adjacency.GetTriangle(1).link[0]);
    EXPECT_EQ(kAdjacencyNoLink, adjacency.GetTriangle(0).link[0]);
}
