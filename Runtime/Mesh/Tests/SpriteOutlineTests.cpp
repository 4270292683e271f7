// Sprite outlines and meshes over synthetic RGBA images: corners, holes and
// their winding, the cut-off, growth and its clamp, dropped small regions,
// the simplification budget and clipping, meshes covering the opaque area
// with one winding (triangle order is the tessellator's business).
#include <gtest/gtest.h>
#include <algorithm>
#include <set>
#include <utility>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mesh/SpriteMeshGenerator.h"
#include "Runtime/Mesh/SpriteOutline.h"
#include "Runtime/Mesh/Tests/SpriteTestSupport.h"

namespace spriteoutlinetests
{
using namespace spritetest;

// Paths in block pixels: one pixel per unit, origin at the block's corner.
Polygon2D Outline(const std::vector<UInt8>& image, int w, int h, float detail, int cutoff, bool holes,
                  int extrusion = 0)
{
    Polygon2D paths;
    SpriteMeshOutputs out;
    out.paths = &paths;
    // The generator measures from the rectangle's centre plus the given offset, so an offset of
    // minus half the size puts the origin back on the corner: for w = 20 that is 10 - 10 = 0. At
    // one pixel per unit the path coordinates then equal pixel coordinates, and the tests compare
    // them directly.
    GenerateSpriteMeshFromImage(image.data(), w, h, 1.0f, Rectf(0, 0, float(w), float(h)),
                                Vector2f(-w * 0.5f, -h * 0.5f), detail, cutoff, holes, extrusion, 1, out);
    return paths;
}

std::set<std::pair<float, float>> PointSet(const Polygon2D::Path& path)
{
    // A set makes the comparison independent of the vertex a path starts at and of its direction.
    // It also merges repeated vertices and compares floats exactly, so winding needs a check of
    // its own.
    std::set<std::pair<float, float>> s;
    for (const Vector2f& p : path)
        s.insert({p.x, p.y});
    return s;
}

TEST(SpriteOutline, OpaqueBlockGivesItsFourCorners)
{
    struct Case
    {
        int w, h;
        float detail;
    };
    // Unequal widths and heights would show swapped axes. The details cover both ends of the
    // range, a middle value and -1, which asks for automatic detail; a rectangle has nothing to
    // simplify, so all four must give the same corners.
    for (Case c : {Case{8, 8, 0.25f}, Case{20, 7, 1.0f}, Case{5, 30, 0.0f}, Case{16, 16, -1.0f}})
    {
        Polygon2D paths = Outline(MakeImage(c.w, c.h, Opaque()), c.w, c.h, c.detail, 0, true);
        ASSERT_EQ(paths.GetPathCount(), 1) << c.w << "x" << c.h;
        std::set<std::pair<float, float>> expected = {
            {0.0f, 0.0f}, {float(c.w), 0.0f}, {float(c.w), float(c.h)}, {0.0f, float(c.h)}};
        EXPECT_EQ(PointSet(paths.GetPath(0)), expected) << c.w << "x" << c.h;
        // PointSet has lost the order of the vertices, so the sign of the area is what shows that
        // the path runs counter-clockwise.
        EXPECT_GT(SignedArea(paths.GetPath(0)), 0.0);
    }
}

TEST(SpriteOutline, HolesWindClockwiseAndAreDroppedWhenNotAskedFor)
{
    std::vector<UInt8> image = MakeImage(32, 32, SquareHole(8, 24));
    Polygon2D both = Outline(image, 32, 32, 0.5f, 0, true);
    // Path 0 is the outer outline and path 1 the hole; the checks below rely on that order.
    ASSERT_EQ(both.GetPathCount(), 2);
    EXPECT_GT(SignedArea(both.GetPath(0)), 0.0); // outer, counter-clockwise (y up)
    EXPECT_LT(SignedArea(both.GetPath(1)), 0.0); // hole, clockwise
    // The outer path adds 1 and the clockwise hole takes 1 away, so a point in the hole sums to 0,
    // while a point in the solid border keeps 1.
    EXPECT_EQ(Winding(both, 16.0, 16.0), 0);
    EXPECT_EQ(Winding(both, 2.0, 2.0), 1);

    Polygon2D outerOnly = Outline(image, 32, 32, 0.5f, 0, false);
    ASSERT_EQ(outerOnly.GetPathCount(), 1);
    EXPECT_GT(SignedArea(outerOnly.GetPath(0)), 0.0);
    // With holes off the outline is filled: the same centre point that summed to 0 above now
    // counts as inside.
    EXPECT_EQ(Winding(outerOnly, 16.0, 16.0), 1);
}

TEST(SpriteOutline, AutomaticDetailDropsHolesUnderAQuarterOfTheBlock)
{
    // The growth by one pixel shrinks the holes before tracing.
    struct Case
    {
        int lo, hi, paths;
    };
    // The block has 1024 pixels, so the limit is 256. The hole 8..24 is 16 wide and would be
    // exactly a quarter, but growth leaves 14 x 14 = 196 and it goes. The hole 4..28 shrinks from
    // 24 to 22 wide, 484 pixels, and stays as the second path.
    for (Case c : {Case{8, 24, 1}, Case{4, 28, 2}})
    {
        Polygon2D paths = Outline(MakeImage(32, 32, SquareHole(c.lo, c.hi)), 32, 32, -1.0f, 0, true);
        EXPECT_EQ(paths.GetPathCount(), c.paths) << c.lo << ".." << c.hi;
    }
    // A fixed detail keeps the small hole.
    EXPECT_EQ(Outline(MakeImage(32, 32, SquareHole(8, 24)), 32, 32, 0.3f, 0, true).GetPathCount(), 2);
}

TEST(SpriteOutline, AlphaEqualToTheCutoffIsTransparent)
{
    struct Case
    {
        UInt8 alpha;
        int cutoff;
        int paths;
    };
    // A pixel counts as opaque when its alpha is strictly greater than the cutoff: 201 against 200
    // gives a path, 200 against 200 does not. It follows that a cutoff of 255 leaves no pixel
    // opaque, even at full alpha.
    for (Case c : {Case{200, 200, 0}, Case{201, 200, 1}, Case{0, 0, 0}, Case{1, 0, 1}, Case{255, 255, 0}})
    {
        std::vector<UInt8> image = MakeImage(10, 10, [&](int, int) { return c.alpha; });
        EXPECT_EQ(Outline(image, 10, 10, 0.5f, c.cutoff, true).GetPathCount(), c.paths)
            << int(c.alpha) << " against " << c.cutoff;
    }
}

TEST(SpriteOutline, OnePixelGrowsToItsFourEdgeNeighbours)
{
    std::vector<UInt8> image = MakeImage(5, 5, [](int x, int y) { return UInt8(x == 2 && y == 2 ? 255 : 0); });
    SpriteCornerGrid grid = BuildSpriteCornerGrid(image.data(), 5, 5, 0, 1);
    // The grid stores pixel corners, not pixels, so it is one larger than the image both ways.
    // Pixel (x, y) owns the corners x..x + 1 by y..y + 1.
    ASSERT_EQ(grid.GetWidth(), 6);
    ASSERT_EQ(grid.GetHeight(), 6);
    // Row 1 of corners: the lower neighbour's corners only.
    EXPECT_FALSE(grid.Get(1, 1));
    // Growing pixel (2, 2) by one adds pixel (2, 1), whose corners are (2, 1) to (3, 2). Corners
    // (1, 1) and (4, 1) would belong to diagonal neighbours, which one step of growth does not
    // reach.
    EXPECT_TRUE(grid.Get(2, 1));
    EXPECT_TRUE(grid.Get(3, 1));
    EXPECT_FALSE(grid.Get(4, 1));
    // The middle rows span the left to the right neighbour.
    for (int x = 1; x <= 4; ++x)
        EXPECT_TRUE(grid.Get(x, 2) && grid.Get(x, 3)) << x;
    // The left neighbour is pixel 1 and the right one pixel 3, so the set corners run from 1 to 4
    // and columns 0 and 5 stay clear.
    EXPECT_FALSE(grid.Get(0, 2));
    EXPECT_FALSE(grid.Get(5, 3));
    // Outside the grid reads false and writes nothing.
    EXPECT_FALSE(grid.Get(-1, 0));
    // Column 6 is one past the last corner column, 5, so this write has to be ignored rather than
    // land elsewhere in the grid.
    grid.Set(6, 0);
    EXPECT_FALSE(grid.Get(6, 0));
    // Without growth only the pixel's own corners.
    SpriteCornerGrid plain = BuildSpriteCornerGrid(image.data(), 5, 5, 0, 0);
    EXPECT_TRUE(plain.Get(2, 2) && plain.Get(3, 3) && plain.Get(2, 3) && plain.Get(3, 2));
    // This corner was set above through the lower neighbour, so it tells the two growth settings
    // apart.
    EXPECT_FALSE(plain.Get(2, 1));
}

TEST(SpriteOutline, RegionsUnderFourCornerUnitsAreDropped)
{
    struct Case
    {
        int size; // opaque square at the block's centre
        size_t outlines;
    };
    // The squares enclose 1, 4 and 9 corner units. The limit is exclusive, so the 2 x 2 square
    // with exactly 4 is kept.
    for (Case c : {Case{1, 0}, Case{2, 1}, Case{3, 1}})
    {
        std::vector<UInt8> image = MakeImage(8, 8, [&](int x, int y) {
            return UInt8(x >= 3 && x < 3 + c.size && y >= 3 && y < 3 + c.size ? 255 : 0);
        });
        SpriteOutlineSet set;
        // Calls the outline step directly, because the set it fills shows the number of outlines
        // without going through the mapping to paths.
        BuildSpriteOutlines(image.data(), 8, 8, 0.5f, 0, true, 0, 1.0f, 1, set);
        EXPECT_EQ(set.outlines.size(), c.outlines) << c.size;
    }
}

TEST(SpriteOutline, ExtrusionAboveThirtyTwoOrNegativeIsThirtyTwo)
{
    std::vector<UInt8> image =
        MakeImage(100, 100, [](int x, int y) { return UInt8(x == 50 && y == 50 ? 255 : 0); });
    // The outline for exactly 32 is the reference that the out-of-range values are compared with.
    // The single pixel sits far enough from the border for 32 steps to fit inside the 100 x 100
    // block.
    Polygon2D at32 = Outline(image, 100, 100, 0.5f, 0, true, 32);
    ASSERT_EQ(at32.GetPathCount(), 1);
    // Negative values must not read as 0: -1 gives the full 32 pixels, just as 33 and 1000 do.
    for (int extrusion : {33, 1000, -1, -50})
    {
        Polygon2D paths = Outline(image, 100, 100, 0.5f, 0, true, extrusion);
        ASSERT_EQ(paths.GetPathCount(), 1) << extrusion;
        EXPECT_EQ(PointSet(paths.GetPath(0)), PointSet(at32.GetPath(0))) << extrusion;
    }
    // The diamond reaches 32 pixels out on every side (plus the one-unit push, clipped to the block).
    float minX = 1e9f, maxX = -1e9f;
    // Take the horizontal extent of the path, which has no fixed starting vertex.
    for (const Vector2f& p : at32.GetPath(0))
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    // Pixel 50 covers 50..51. Growth by 32 reaches 50 - 32 = 18 on the left and 51 + 32 = 83 on
    // the right, and the push can add up to one unit more, giving 17 and 84.
    EXPECT_GE(minX, 17.0f);
    EXPECT_LE(minX, 18.0f);
    EXPECT_GE(maxX, 83.0f);
    EXPECT_LE(maxX, 84.0f);
    Polygon2D small = Outline(image, 100, 100, 0.5f, 0, true, 4);
    // Shows that values within the range do take effect and are not all read as 32. The absolute
    // values keep the comparison independent of winding.
    EXPECT_LT(std::fabs(SignedArea(small.GetPath(0))), std::fabs(SignedArea(at32.GetPath(0))));
}

TEST(SpriteOutline, LowerDetailKeepsFewerVerticesAroundTheOpaquePixels)
{
    std::vector<UInt8> image = MakeImage(64, 64, Disc(32, 32, 24));
    Polygon2D coarse = Outline(image, 64, 64, 0.0f, 0, true);
    Polygon2D fine = Outline(image, 64, 64, 1.0f, 0, true);
    ASSERT_EQ(coarse.GetPathCount(), 1);
    ASSERT_EQ(fine.GetPathCount(), 1);
    // Even at detail 0 the outline is not reduced below four vertices.
    EXPECT_GE(coarse.GetPath(0).size(), 4u);
    EXPECT_LT(coarse.GetPath(0).size(), fine.GetPath(0).size());
    EXPECT_GT(fine.GetPath(0).size(), 8u);
    // Simplification only grows the outer outline: the disc stays inside.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (Disc(32, 32, 24)(x, y))
            {
                // Sampling at pixel centres keeps the points off edges that run along the pixel
                // grid. A winding of exactly 1 shows that the pixel is inside and that the outline
                // does not wrap around it twice.
                EXPECT_EQ(Winding(coarse, x + 0.5, y + 0.5), 1) << x << "," << y;
                EXPECT_EQ(Winding(fine, x + 0.5, y + 0.5), 1) << x << "," << y;
            }
}

SpriteOutline MakeTestOutline(std::initializer_list<std::pair<float, float>> points, SInt32 kind)
{
    SpriteOutlinePoints p;
    for (auto q : points)
    {
        SpriteOutlinePoint s;
        s.x = q.first;
        s.y = q.second;
        p.push_back(s);
    }
    // The points and the reference start as equal copies. The bounds 1..9 are deliberately tighter
    // than the 0..10 shapes some tests pass in, so that clipping becomes visible; a test that
    // doesn't want this widens them.
    SpriteOutline o;
    o.kind = kind;
    o.width = o.height = 10;
    o.minX = o.minY = 1.0f;
    o.maxX = o.maxY = 9.0f;
    o.reference = p;
    o.points = p;
    return o;
}

TEST(SpriteOutline, SimplificationBudgetAndClipping)
{
    // Two dents: detail 1 (t = 0) still removes one vertex; t = 1 goes down to 4.
    struct Case
    {
        float t;
        size_t left;
    };
    // Here t is one minus the detail and is clamped to 0..1, so -3 behaves like 0 and 7 like 1. Of
    // the six points, t = 0 leaves 5, and 0.5 is already enough to reach the floor of 4.
    for (Case c : {Case{0.0f, 5}, Case{-3.0f, 5}, Case{0.5f, 4}, Case{1.0f, 4}, Case{7.0f, 4}})
    {
        SpriteOutline dented = MakeTestOutline({{0, 0}, {5, 2}, {10, 0}, {10, 10}, {5, 8}, {0, 10}},
                                               kSpriteOutlineOuter);
        // Widened to the shape's own extent so that its corners are not outside the bounds.
        dented.minX = dented.minY = 0.0f;
        dented.maxX = dented.maxY = 10.0f;
        SimplifySpriteOutline(dented, c.t, 1);
        EXPECT_EQ(dented.points.size(), c.left) << c.t;
    }
    // Neighbours whose normals are at right angles are never pushed: a regular octagon keeps its vertices.
    SpriteOutline octagon = MakeTestOutline(
        {{3, 1}, {7, 1}, {9, 3}, {9, 7}, {7, 9}, {3, 9}, {1, 7}, {1, 3}}, kSpriteOutlineOuter);
    // The edges on either side of (7, 1)-(9, 3) run along x and along y, and the other edges of
    // the octagon have perpendicular neighbours too. No vertex can go, even at t = 1, the
    // strongest setting.
    SimplifySpriteOutline(octagon, 1.0f, 1);
    EXPECT_EQ(octagon.points.size(), 8u);

    // Four points are not simplified, but an outer outline is clipped to its bounds.
    SpriteOutline square = MakeTestOutline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, kSpriteOutlineOuter);
    // The square is already at the floor of four points, so only the clip acts: 0 becomes 1 and 10
    // becomes 9.
    SimplifySpriteOutline(square, 1.0f, 1);
    ASSERT_EQ(square.points.size(), 4u);
    for (const SpriteOutlinePoint& p : square.points)
    {
        EXPECT_TRUE(p.x == 1.0f || p.x == 9.0f);
        EXPECT_TRUE(p.y == 1.0f || p.y == 9.0f);
    }
    // A hole is never clipped.
    SpriteOutline hole = MakeTestOutline({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, kSpriteOutlineHole);
    // Same bounds and coordinates as the square, but wound clockwise and marked as a hole, so 0
    // and 10 must survive.
    SimplifySpriteOutline(hole, 1.0f, 1);
    EXPECT_EQ(hole.points[0].x, 0.0f);
    EXPECT_EQ(hole.points[2].x, 10.0f);

    // Chord splitting keeps the budget's points in their reference order.
    SpriteOutline split = MakeTestOutline(
        {{3, 1}, {7, 1}, {9, 3}, {9, 7}, {7, 9}, {3, 9}, {1, 7}, {1, 3}}, kSpriteOutlineOuter);
    // The last argument selects the method: 0 splits chords, where 1 above pushes edges. The same
    // octagon that kept eight vertices there comes down to four here.
    SimplifySpriteOutline(split, 0.5f, 0);
    EXPECT_EQ(split.points.size(), 4u);
    // A positive area shows that the kept points still run counter-clockwise like the reference;
    // reversed, they would give a negative one.
    EXPECT_GT(SignedArea([&] {
                  Polygon2D::Path p;
                  for (const SpriteOutlinePoint& q : split.points)
                      p.push_back(Vector2f(q.x, q.y));
                  return p;
              }()),
              0.0);
}

TEST(SpriteOutline, AutomaticToleranceIsClamped)
{
    SpriteOutlineSet set;
    set.outlines.push_back(MakeTestOutline({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, kSpriteOutlineOuter));
    // The tolerance is 1 minus the product of the last two arguments over the point count less
    // two. Here 0.000406901 * 1e7 / 2 is about 2035, far below 0 once subtracted, so the result is
    // clamped to 0; the negative value overshoots to the other end and gives 1.
    EXPECT_EQ(AutomaticSpriteOutlineTolerance(set, 0.000406901f, 1e7f), 0.0f);
    EXPECT_EQ(AutomaticSpriteOutlineTolerance(set, 0.000406901f, -1e7f), 1.0f);
    EXPECT_NEAR(AutomaticSpriteOutlineTolerance(set, 0.5f, 1.0f), 0.75f, 1e-6f); // 1 - 0.5 / (4 - 2)
    // Computed in single precision (double would give 0.944932759).
    SpriteOutlineSet five;
    five.outlines.push_back(MakeTestOutline({{0, 0}, {4, 0}, {4, 4}, {2, 5}, {0, 4}}, kSpriteOutlineOuter));
    // 0.000406901 * 406 / (5 - 2) is about 0.0550673. The comparison is exact on purpose: moving
    // part of the arithmetic to double changes the last digits and fails here.
    EXPECT_EQ(AutomaticSpriteOutlineTolerance(five, 0.000406901f, 406.0f), 0.944932699f);
    SpriteOutlineSet empty;
    // With no outlines the result is 0, not the 1 that subtracting nothing would leave.
    EXPECT_EQ(AutomaticSpriteOutlineTolerance(empty, 0.5f, 0.0f), 0.0f);
}

TEST(SpriteOutline, CollinearPointsAreRemoved)
{
    SpriteOutlinePoints p;
    for (auto q : {std::pair<float, float>{0, 0}, {2, 0}, {4, 0}, {4, 4}, {2, 4}, {0, 4}, {0, 2}})
    {
        SpriteOutlinePoint s;
        s.x = q.first;
        s.y = q.second;
        p.push_back(s);
    }
    // (2, 0), (2, 4) and (0, 2) lie on straight edges. The last is the final point of the list,
    // between (0, 4) and the first point, so the list has to be treated as closed to find it.
    RemoveCollinearPoints(p);
    ASSERT_EQ(p.size(), 4u);
    Polygon2D::Path path;
    for (const SpriteOutlinePoint& q : p)
        path.push_back(Vector2f(q.x, q.y));
    Polygon2D poly;
    poly.SetPath(0, path);
    // The area of the 4 x 4 square shows that the four points left are its corners, still in
    // counter-clockwise order.
    EXPECT_DOUBLE_EQ(SignedArea(poly.GetPath(0)), 16.0);
}

// Owns the buffers that SpriteMeshOutputs merely points to, so it must outlive the generator call
// that fills them.
struct MeshResult
{
    Polygon2D paths;
    dynamic_array<SpriteVertex> vertices;
    dynamic_array<UInt16> indices;
    Rectf pixelRect;
};

MeshResult Mesh(const std::vector<UInt8>& image, int w, int h, float detail, bool holes)
{
    MeshResult r;
    SpriteMeshOutputs out;
    out.paths = &r.paths;
    out.vertices = &r.vertices;
    out.indices = &r.indices;
    out.pixelRect = &r.pixelRect;
    // The same offset and scale as in Outline, so vertices come out in block pixels and can be
    // tested against pixel centres.
    GenerateSpriteMeshFromImage(image.data(), w, h, 1.0f, Rectf(0, 0, float(w), float(h)),
                                Vector2f(-w * 0.5f, -h * 0.5f), detail, 0, holes, 0, 1, out);
    return r;
}

TEST(SpriteMesh, TrianglesCoverTheOutlinesWithOneWinding)
{
    struct Case
    {
        const char* name;
        // The alpha function is kept with the case because it is used twice: to build the image,
        // and later to decide which pixels the mesh must cover.
        std::function<UInt8(int, int)> alpha;
        int w, h;
    };
    for (const Case& c : {Case{"square", Opaque(), 12, 9}, Case{"hole", SquareHole(4, 28), 32, 32},
                          Case{"disc", Disc(20, 20, 15), 40, 40},
                          Case{"two discs", [](int x, int y) { return UInt8(Disc(10, 10, 7)(x, y) | Disc(40, 12, 8)(x, y)); },
                               52, 24}})
    {
        std::vector<UInt8> image = MakeImage(c.w, c.h, c.alpha);
        MeshResult r = Mesh(image, c.w, c.h, 0.6f, true);
        ASSERT_FALSE(r.indices.empty()) << c.name;
        ASSERT_EQ(r.indices.size() % 3, 0u) << c.name;
        // Holes have negative area, so the sum over all paths is the net area the triangles should
        // fill.
        double pathArea = 0.0;
        for (const Polygon2D::Path& p : r.paths.m_Paths)
            pathArea += SignedArea(p);
        double meshArea = 0.0;
        for (size_t i = 0; i < r.indices.size(); i += 3)
        {
            ASSERT_LT(r.indices[i + 2], r.vertices.size());
            const Vector3f& a = r.vertices[r.indices[i]].position;
            const Vector3f& b = r.vertices[r.indices[i + 1]].position;
            const Vector3f& d = r.vertices[r.indices[i + 2]].position;
            double area = TriangleArea(Vector2f(a.x, a.y), Vector2f(b.x, b.y), Vector2f(d.x, d.y));
            // Reversed from the tessellator's counter-clockwise triangles.
            EXPECT_LE(area, 0.0) << c.name << " triangle " << i / 3;
            // Clockwise triangles have negative area, so subtracting builds a positive total: (0,
            // 0), (0, 1), (1, 0) has area -0.5 and adds 0.5.
            meshArea -= area;
            EXPECT_EQ(a.z, 0.0f);
        }
        for (const SpriteVertex& v : r.vertices)
            EXPECT_EQ(v.uv, Vector2f(0.0f, 0.0f));
        // Gaps would leave the total short of the path area, and overlapping triangles or a filled
        // hole would push it over. The tolerance is relative, so it suits small and large shapes
        // alike.
        EXPECT_NEAR(meshArea, pathArea, 1e-3 * pathArea) << c.name;
        // Every opaque pixel centre lies in a triangle.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
            {
                // Transparent pixels are not checked, since a simplified outline may take in some
                // of them.
                if (!c.alpha(x, y))
                    continue;
                bool covered = false;
                for (size_t i = 0; i < r.indices.size() && !covered; i += 3)
                {
                    const Vector3f& a = r.vertices[r.indices[i]].position;
                    const Vector3f& b = r.vertices[r.indices[i + 1]].position;
                    const Vector3f& d = r.vertices[r.indices[i + 2]].position;
                    covered = InTriangle(Vector2f(a.x, a.y), Vector2f(b.x, b.y), Vector2f(d.x, d.y), x + 0.5, y + 0.5);
                }
                EXPECT_TRUE(covered) << c.name << " pixel " << x << "," << y;
            }
        EXPECT_GE(r.pixelRect.width, 1.0f);
        EXPECT_LE(r.pixelRect.x + r.pixelRect.width, float(c.w));
    }
}

TEST(SpriteMesh, NoOpaquePixelsLeavesTheMeshAndEmptiesThePaths)
{
    // The outputs start with recognisable contents, so that an untouched buffer can be told from
    // one that was cleared or rewritten.
    MeshResult r;
    SpriteVertex keep;
    keep.position = Vector3f(1, 2, 3);
    r.vertices.push_back(keep);
    r.indices.push_back(7);
    r.paths.SetPathCount(3);
    SpriteMeshOutputs out;
    out.paths = &r.paths;
    out.vertices = &r.vertices;
    out.indices = &r.indices;
    out.pixelRect = &r.pixelRect;
    std::vector<UInt8> clear = MakeImage(10, 6, [](int, int) { return UInt8(0); });
    GenerateSpriteMeshFromImage(clear.data(), 10, 6, 1.0f, Rectf(0, 0, 10, 6), Vector2f(0, 0), 0.5f, 0, true, 0, 1,
                                out);
    EXPECT_EQ(r.paths.GetPathCount(), 0);
    ASSERT_EQ(r.vertices.size(), 1u);
    EXPECT_EQ(r.vertices[0].position, Vector3f(1, 2, 3));
    EXPECT_EQ(r.indices.size(), 1u);
    // The pixel rectangle is still written when nothing is opaque, and it covers the whole block.
    EXPECT_EQ(r.pixelRect, Rectf(0, 0, 10, 6));
}

TEST(SpriteMesh, RectanglesPastOrBeforeTheTexture)
{
    std::vector<UInt8> image = MakeImage(8, 8, Opaque());
    struct Case
    {
        Rectf rect;
        int paths;
        Rectf pixelRect;
    };
    // Starting at or past the width or height: no pixel, no outline (and no read outside the image).
    // A negative start is clamped to the texture's edge.
    for (const Case& c : {Case{Rectf(8, 0, 4, 4), 0, Rectf(0, 0, 0, 4)}, Case{Rectf(0, 8, 4, 4), 0, Rectf(0, 0, 4, 0)},
                          Case{Rectf(20, 30, 4, 4), 0, Rectf(0, 0, 0, 0)},
                          Case{Rectf(-4, -4, 12, 12), 1, Rectf(0, 0, 8, 8)},
                          Case{Rectf(2, 2, 100, 100), 1, Rectf(0, 0, 6, 6)}})
    {
        Polygon2D paths;
        // A value no case expects, so a rectangle left unwritten fails the comparison.
        Rectf pixelRect(-1, -1, -1, -1);
        SpriteMeshOutputs out;
        out.paths = &paths;
        out.pixelRect = &pixelRect;
        GenerateSpriteMeshFromImage(image.data(), 8, 8, 1.0f, c.rect, Vector2f(0, 0), 0.5f, 0, true, 0, 1, out);
        EXPECT_EQ(paths.GetPathCount(), c.paths) << c.rect.x << "," << c.rect.y;
        // The result is relative to the clipped block, so its corner is 0, 0. A 100-wide rectangle
        // starting at 2 in the 8-wide texture leaves 8 - 2 = 6, while one starting at 8 leaves 0.
        EXPECT_EQ(pixelRect, c.pixelRect) << c.rect.x << "," << c.rect.y;
    }
}

TEST(SpriteMesh, MappingToSpriteUnits)
{
    std::vector<UInt8> image = MakeImage(16, 16, Opaque());
    Polygon2D paths;
    SpriteMeshMapping mapping;
    SpriteMeshOutputs out;
    out.paths = &paths;
    out.mapping = &mapping;
    // An 8 x 4 sprite at (4, 6) with its origin 2 pixels right of its centre, 4 pixels per unit.
    GenerateSpriteMeshFromImage(image.data(), 16, 16, 4.0f, Rectf(4, 6, 8, 4), Vector2f(2, 0), 0.5f, 0, true, 0, 1,
                                out);
    EXPECT_EQ(mapping.scaleX, 4.0f);
    EXPECT_EQ(mapping.scaleY, 4.0f);
    // Half the sprite's width, plus the offset, plus the rectangle's left edge: the origin is
    // texture pixel 10. In y it is 2 + 0 + 6 = 8.
    EXPECT_EQ(mapping.originX, 4.0f + 2.0f + 4.0f);
    EXPECT_EQ(mapping.originY, 2.0f + 6.0f);
    ASSERT_EQ(paths.GetPathCount(), 1);
    // The sprite covers texture pixels 4..12 by 6..10. Subtracting the origin (10, 8) and dividing
    // by 4 gives -1.5..0.5 by -0.5..0.5.
    std::set<std::pair<float, float>> expected = {{-1.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-1.5f, 0.5f}};
    EXPECT_EQ(PointSet(paths.GetPath(0)), expected);

    // Pixels per unit at or below 0 read as 100, with an error.
    for (float ppu : {0.0f, -2.0f})
    {
        // Constructed anew for each value, so the count below is the number of errors from one
        // call.
        LogCapture log;
        GenerateSpriteMeshFromImage(image.data(), 16, 16, ppu, Rectf(4, 6, 8, 4), Vector2f(2, 0), 0.5f, 0, true, 0,
                                    1, out);
        EXPECT_EQ(mapping.scaleX, 100.0f);
        EXPECT_EQ(log.Count(), 1u);
    }
}
} // namespace spriteoutlinetests
