// Polygon2D: the default square, path edits and their refusals, and the
// stream form of m_Paths.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Core/Math/Polygon2D.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"

namespace polygon2dtests
{
// Has to match the text logged by SetPath, since the tests recognise a refusal by searching the
// log for it.
const char* const kOutOfBounds = "Failed setting path. Index is out of bounds.";

// Copies the path into a std::vector so that whole paths can be compared with ==, order included.
// The index must be valid, so callers assert the path count first.
std::vector<Vector2f> Points(const Polygon2D& polygon, int path)
{
    const Polygon2D::Path& p = polygon.GetPath(path);
    return std::vector<Vector2f>(p.begin(), p.end());
}

const std::vector<Vector2f> kSquare = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
const std::vector<Vector2f> kTriangle = {{0, 0}, {1, 0}, {0, 1}};

TEST(Polygon2DTest, NewAndResetHoldTheDefaultSquare)
{
    Polygon2D polygon;
    ASSERT_EQ(polygon.GetPathCount(), 1);
    EXPECT_EQ(Points(polygon, 0), kSquare);
    // Changes both the number of paths and the points of path 0, so Reset has to undo each of
    // them.
    polygon.SetPathCount(3);
    polygon.SetPath(0, kTriangle.data(), kTriangle.size());
    polygon.Reset();
    ASSERT_EQ(polygon.GetPathCount(), 1);
    EXPECT_EQ(Points(polygon, 0), kSquare);
}

struct SetPathCase
{
    const char* name;
    int pathsBefore; // paths of the default polygon kept (0: cleared)
    int index;
    bool accepted;
    int pathsAfter;
};

class Polygon2DSetPathTest : public ::testing::TestWithParam<SetPathCase>
{
};

TEST_P(Polygon2DSetPathTest, SetsOrRefuses)
{
    const SetPathCase& c = GetParam();
    Polygon2D polygon;
    // The default polygon has one path, so 1 keeps the square, 0 removes it and 3 adds two empty
    // paths behind it.
    polygon.SetPathCount(c.pathsBefore);
    LogCapture log;
    polygon.SetPath(c.index, kTriangle.data(), kTriangle.size());
    EXPECT_EQ(log.Contains(kOutOfBounds), !c.accepted);
    // Stops here on a wrong count, because the lines below would otherwise ask for a path that may
    // not exist.
    ASSERT_EQ(polygon.GetPathCount(), c.pathsAfter);
    // A refused call must leave the square in path 0 as it was. With no paths left there is
    // nothing to compare.
    if (c.accepted)
        EXPECT_EQ(Points(polygon, c.index), kTriangle);
    else if (c.pathsAfter > 0)
        EXPECT_EQ(Points(polygon, 0), kSquare);
}

// An index equal to the path count is accepted only for index 0 of an empty polygon, which creates
// the path; index 1 of one path is refused. The names become part of the test names, where
// GoogleTest allows no spaces or minus signs, hence "PathMinus1".
INSTANTIATE_TEST_SUITE_P(Cases, Polygon2DSetPathTest,
                         ::testing::Values(SetPathCase{"Path0OfEmptyCreatesIt", 0, 0, true, 1},
                                           SetPathCase{"Path0Replaced", 1, 0, true, 1},
                                           SetPathCase{"Path1OfOnePath", 1, 1, false, 1},
                                           SetPathCase{"PathMinus1", 1, -1, false, 1},
                                           SetPathCase{"Path1OfEmpty", 0, 1, false, 0},
                                           SetPathCase{"LastOfThree", 3, 2, true, 3}),
                         [](const ::testing::TestParamInfo<SetPathCase>& info) { return info.param.name; });

TEST(Polygon2DTest, PathCountGrowsWithEmptyPathsAndShrinksToNone)
{
    Polygon2D polygon;
    polygon.SetPathCount(3);
    ASSERT_EQ(polygon.GetPathCount(), 3);
    EXPECT_EQ(Points(polygon, 0), kSquare);
    EXPECT_TRUE(polygon.GetPath(1).empty());
    EXPECT_TRUE(polygon.GetPath(2).empty());
    polygon.SetPathCount(0);
    EXPECT_EQ(polygon.GetPathCount(), 0);
    EXPECT_EQ(polygon.GetTotalPointCount(), 0u);
}

TEST(Polygon2DTest, NegativePathCountIsRefused)
{
    Polygon2D polygon;
    LogCapture log;
    polygon.SetPathCount(-1);
    // The refusal logs exactly one message and does not clamp to 0, which would have dropped the
    // default square.
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(polygon.GetPathCount(), 1);
}

TEST(Polygon2DTest, PathsStreamAsCountsAndPairs)
{
    Polygon2D polygon;
    polygon.SetPathCount(2);
    polygon.SetPath(1, kTriangle.data(), kTriangle.size());
    dynamic_array<UInt8> bytes = WriteToBytes(polygon);
    // path count, then per path its point count and the (x, y) pairs
    ASSERT_EQ(bytes.size(), 4u + (4u + 4 * 8u) + (4u + 3 * 8u));
    // The total is 4 + 36 + 28 = 68 bytes. The count at offset 4 belongs to path 0, the square
    // with its 4 points.
    SInt32 counts[2];
    std::memcpy(&counts[0], bytes.data(), 4);
    std::memcpy(&counts[1], bytes.data() + 4, 4);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[1], 4);

    Polygon2D read;
    // Removes the default square first, so the square found after reading must have come from the
    // stream.
    read.SetPathCount(0);
    EXPECT_EQ(ReadFromBytes(bytes, read), bytes.size());
    ASSERT_EQ(read.GetPathCount(), 2);
    EXPECT_EQ(Points(read, 0), kSquare);
    EXPECT_EQ(Points(read, 1), kTriangle);
}
} // namespace polygon2dtests
