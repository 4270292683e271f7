/*
 * Checks WeldVertices, which merges positions that compare equal, rewrites the indices in place
 * and fills a remap table from old vertex number to new. Each test builds the arrays, makes the
 * call and compares the results and the returned flag, which is true when positions were merged.
 * The cases run from small fixed inputs, signed zeros and NaN to a random grid with a map-based
 * reference, then memory the array does not own and an index out of range.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>
#include <vector>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Scene/VertexWelding.h"

namespace
{
dynamic_array<Vector3f> Positions(std::initializer_list<Vector3f> items) { return dynamic_array<Vector3f>(items); }
dynamic_array<UInt16> Indices(std::initializer_list<UInt16> items) { return dynamic_array<UInt16>(items); }

template<class T>
std::vector<T> ToVector(const dynamic_array<T>& a) { return std::vector<T>(a.begin(), a.end()); }
} // namespace

TEST(VertexWelding, NoPositions)
{
    dynamic_array<Vector3f> positions;
    dynamic_array<UInt16> indices, remap;
    EXPECT_FALSE(WeldVertices(positions, indices, remap));
    EXPECT_TRUE(positions.empty());
    EXPECT_TRUE(indices.empty());
    EXPECT_TRUE(remap.empty());
}

TEST(VertexWelding, QuadOfSixVerticesWeldsToFour)
{
    // Two triangles with their shared corners duplicated.
    auto positions = Positions({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0),
                                Vector3f(0, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)});
    // Vertex 3 repeats vertex 0 and vertex 4 repeats vertex 2, while vertex 5 is new and takes the
    // next free number, 3. As these indices simply count up, the rewritten ones equal the remap
    // table.
    auto indices = Indices({0, 1, 2, 3, 4, 5});
    dynamic_array<UInt16> remap;
    EXPECT_TRUE(WeldVertices(positions, indices, remap));
    EXPECT_EQ(ToVector(positions), (std::vector<Vector3f>{Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)}));
    EXPECT_EQ(ToVector(indices), (std::vector<UInt16>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(ToVector(remap), (std::vector<UInt16>{0, 1, 2, 0, 2, 3}));
}

TEST(VertexWelding, AllDistinctLeavesEverythingUnchanged)
{
    auto positions = Positions({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(1, 1, 1)});
    auto indices = Indices({4, 3, 2, 2, 1, 0});
    auto before = ToVector(positions);
    dynamic_array<UInt16> remap;
    EXPECT_FALSE(WeldVertices(positions, indices, remap));
    EXPECT_EQ(ToVector(positions), before);
    EXPECT_EQ(ToVector(indices), (std::vector<UInt16>{4, 3, 2, 2, 1, 0}));
    // The table is filled even when the call returns false, with each vertex mapped to itself.
    EXPECT_EQ(ToVector(remap), (std::vector<UInt16>{0, 1, 2, 3, 4}));
}

TEST(VertexWelding, NumbersFollowFirstOccurrence)
{
    auto positions = Positions({Vector3f(5, 5, 5), Vector3f(5, 5, 5), Vector3f(2, 0, 0), Vector3f(5, 5, 5), Vector3f(2, 0, 0), Vector3f(9, 0, 0)});
    // No index points at vertices 0 to 2, yet they are numbered too: (5, 5, 5) gets 0, (2, 0, 0)
    // gets 1 and (9, 0, 0) gets 2. Indices 5, 4, 3 therefore become 2, 1, 0.
    auto indices = Indices({5, 4, 3});
    dynamic_array<UInt16> remap;
    remap.push_back(77); // replaced, not appended to
    EXPECT_TRUE(WeldVertices(positions, indices, remap));
    EXPECT_EQ(ToVector(remap), (std::vector<UInt16>{0, 0, 1, 0, 1, 2}));
    EXPECT_EQ(ToVector(positions), (std::vector<Vector3f>{Vector3f(5, 5, 5), Vector3f(2, 0, 0), Vector3f(9, 0, 0)}));
    EXPECT_EQ(ToVector(indices), (std::vector<UInt16>{2, 1, 0}));
}

TEST(VertexWelding, SignedZerosMergeAndNaNNeverDoes)
{
    // Flipping a sign bit adds 2^31 to the hash sum whatever coordinate it is
    // in (11 and -17 are odd), and the top bit is cleared: signed zeros always
    // share a bucket, and compare equal as floats.
    auto positions = Positions({Vector3f(0.0f, 1, 0.0f), Vector3f(-0.0f, 1, 0.0f), Vector3f(0.0f, 1, -0.0f), Vector3f(-0.0f, 1, -0.0f)});
    auto indices = Indices({0, 1, 2, 3});
    dynamic_array<UInt16> remap;
    EXPECT_TRUE(WeldVertices(positions, indices, remap));
    // An assertion, because the next check reads element 0. That check needs std::signbit, as
    // -0.0f == 0.0f holds.
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_FALSE(std::signbit(positions[0].x)); // the first occurrence is kept
    EXPECT_EQ(ToVector(indices), (std::vector<UInt16>{0, 0, 0, 0}));

    // The first two positions look the same, but NaN is unequal to itself, so all three stay. The
    // remap table still has four entries from the call above and must come back with three.
    positions = Positions({Vector3f(NAN, 0, 0), Vector3f(NAN, 0, 0), Vector3f(0, NAN, 1)});
    indices = Indices({0, 1, 2});
    EXPECT_FALSE(WeldVertices(positions, indices, remap));
    EXPECT_EQ(positions.size(), 3u);
    EXPECT_EQ(ToVector(remap), (std::vector<UInt16>{0, 1, 2}));
}

TEST(VertexWelding, MatchesAReferenceOnAGrid)
{
    // Positions on a coarse grid, so many repeat and many share buckets.
    std::srand(3);
    dynamic_array<Vector3f> positions;
    dynamic_array<UInt16> indices;
    // At most 12 * 12 * 3 = 432 different positions are possible among 3000 vertices, so repeats
    // are certain and the call must return true.
    for (int i = 0; i < 3000; ++i)
        positions.push_back(Vector3f(float(std::rand() % 12), float(std::rand() % 12) * 0.5f, float(std::rand() % 3) - 1.0f));
    for (int i = 0; i < 3000; ++i)
        indices.push_back(UInt16(std::rand() % 3000));

    std::map<std::tuple<float, float, float>, UInt16> numbers;
    std::vector<Vector3f> expectedPositions;
    std::vector<UInt16> expectedRemap;
    // An unseen position gets the count of distinct ones so far as its number, which is
    // first-occurrence order. The grid holds no NaN, which would break the ordering the map needs.
    for (const Vector3f& p : positions)
    {
        auto key = std::make_tuple(p.x, p.y, p.z);
        auto found = numbers.find(key);
        if (found == numbers.end())
        {
            found = numbers.emplace(key, UInt16(expectedPositions.size())).first;
            expectedPositions.push_back(p);
        }
        expectedRemap.push_back(found->second);
    }
    std::vector<UInt16> expectedIndices;
    for (UInt16 k : indices)
        expectedIndices.push_back(expectedRemap[k]);

    dynamic_array<UInt16> remap;
    EXPECT_TRUE(WeldVertices(positions, indices, remap));
    EXPECT_EQ(ToVector(positions), expectedPositions);
    EXPECT_EQ(ToVector(remap), expectedRemap);
    EXPECT_EQ(ToVector(indices), expectedIndices);
}

TEST(VertexWelding, WrappedPositionsAreCopiedOutBeforeCompaction)
{
    // Merging leaves (1, 0, 0), (2, 0, 0). Compacting inside the wrapped array would write (2, 0,
    // 0) over stored[1], which the last check would notice.
    Vector3f stored[3] = {Vector3f(1, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)};
    dynamic_array<Vector3f> positions;
    positions.assign_external(stored, stored + 3);
    auto indices = Indices({0, 1, 2});
    dynamic_array<UInt16> remap;
    EXPECT_TRUE(WeldVertices(positions, indices, remap));
    EXPECT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[1], Vector3f(2, 0, 0));
    EXPECT_EQ(stored[1], Vector3f(1, 0, 0)); // the wrapped memory is untouched
}

TEST(VertexWelding, IndexBeyondThePositionsIsRefused)
{
    auto positions = Positions({Vector3f(0, 0, 0), Vector3f(0, 0, 0)});
    // Index 2 is one past the last vertex. The two positions are equal, so a call that merged
    // before checking the indices would leave one; a size of 2 shows that the refusal comes first.
    auto indices = Indices({0, 1, 2});
    dynamic_array<UInt16> remap;
    std::vector<LogCapture::Entry> entries;
    {
        LogCapture log;
        EXPECT_FALSE(WeldVertices(positions, indices, remap));
        entries = log.Entries();
    }
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const LogCapture::Entry& e) { return e.type == kLogTypeError; }),
              1);
    EXPECT_EQ(positions.size(), 2u);
    EXPECT_EQ(ToVector(indices), (std::vector<UInt16>{0, 1, 2}));
    EXPECT_TRUE(remap.empty());
}
