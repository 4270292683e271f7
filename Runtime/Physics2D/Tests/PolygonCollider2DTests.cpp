// The polygon collider and its convex decomposition: every piece convex,
// at most 8 vertices, the pieces' areas summing to the area the odd winding
// rule encloses (piece counts are the tessellator's business); degenerate,
// far and non-finite paths; the regular polygon and the smart reset.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/Physics2D/ConvexDecomposition.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"

namespace polygoncollider2dtests
{
// Builds polygons as plain point lists, hands them to the decomposition or to a live collider, and
// judges the result by geometry: CheckPieces tests the form of the pieces and returns their total
// area, Inside probes single points. The first tests call the free functions directly and need no
// scene. The later ones put a PolygonCollider2D on a game object and read its pieces back from the
// Box2D fixtures through FixturePieces. Winding matters throughout: pieces must run
// counter-clockwise, while generated regular polygons run clockwise, hence the negated areas in
// the expectations.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
typedef std::vector<Vector2f> Path;

// Shoelace sum, positive for counter-clockwise paths. The unit square gives 0.5 * (0 + 1 + 1 + 0)
// = 1, the same square reversed gives -1, and an empty path gives 0. The products are taken in
// double so that large terms that nearly cancel do not swallow a small area.
float SignedArea(const std::vector<Vector2f>& p)
{
    double sum = 0.0;
    for (size_t i = 0; i < p.size(); ++i)
    {
        const Vector2f& a = p[i];
        const Vector2f& b = p[(i + 1) % p.size()];
        sum += double(a.x) * b.y - double(a.y) * b.x;
    }
    return static_cast<float>(0.5 * sum);
}

// The fixtures' polygons in body space.
std::vector<Path> FixturePieces(const Collider2D& collider)
{
    std::vector<Path> pieces;
    for (const b2Fixture* fixture : collider.GetFixtures())
    {
        // The cast is unchecked: it relies on the collider's fixtures holding polygon shapes.
        const auto* shape = static_cast<const b2PolygonShape*>(fixture->GetShape());
        Path piece;
        for (int i = 0; i < shape->m_count; ++i)
            piece.emplace_back(shape->m_vertices[i].x, shape->m_vertices[i].y);
        pieces.push_back(piece);
    }
    return pieces;
}

// Requires a counter-clockwise polygon: the point must lie on the left of, or on, each edge line.
// Points on the border count as inside, so the probe points in the cases have to lie clearly off
// the pieces.
bool Inside(const Path& convex, const Vector2f& p)
{
    for (size_t i = 0; i < convex.size(); ++i)
    {
        Vector2f e = convex[(i + 1) % convex.size()] - convex[i], d = p - convex[i];
        // The cross product is the edge length times the distance from the edge line, so this
        // tolerance absorbs rounding but is not a plain distance.
        if (e.x * d.y - e.y * d.x < -1e-5f)
            return false;
    }
    return true;
}

// Convex, counter-clockwise, 3..8 vertices each; the total area.
float CheckPieces(const std::vector<Path>& pieces)
{
    float total = 0.0f;
    for (const Path& piece : pieces)
    {
        EXPECT_GE(piece.size(), 3u);
        EXPECT_LE(piece.size(), 8u);
        for (size_t i = 0; i < piece.size(); ++i)
        {
            // Two consecutive edges, with indices wrapping past the end. A cross product of 0
            // passes, so collinear vertices are accepted and just right turns fail.
            Vector2f e1 = piece[(i + 1) % piece.size()] - piece[i];
            Vector2f e2 = piece[(i + 2) % piece.size()] - piece[(i + 1) % piece.size()];
            EXPECT_GE(e1.x * e2.y - e1.y * e2.x, 0.0f) << "reflex vertex";
        }
        float area = SignedArea(piece);
        EXPECT_GT(area, 0.0f);
        total += area;
    }
    return total;
}

// The path count is set first so that the slots exist before SetPath fills them by index.
Polygon2D MakePolygon(const std::vector<Path>& paths)
{
    Polygon2D polygon;
    polygon.SetPathCount(static_cast<int>(paths.size()));
    for (size_t i = 0; i < paths.size(); ++i)
        polygon.SetPath(static_cast<int>(i), paths[i].data(), paths[i].size());
    return polygon;
}

// Takes its points from MakeRegularPolygon2D, so they run clockwise and SignedArea of the result
// is negative.
Path Circle(int n, float r, float cx = 0, float cy = 0)
{
    Polygon2D polygon;
    MakeRegularPolygon2D(n, r, r, cx, cy, polygon);
    return Path(polygon.GetPath(0).begin(), polygon.GetPath(0).end());
}

const Path kUnitSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const Path kOuter = {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}};
// Wound against kOuter. The hole takes 4 from the outer 16 and leaves 12; the HoleSameOrientation
// case expects the same 12, since the odd rule ignores direction.
const Path kHoleClockwise = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
const Path kStar = {{0, 3}, {0.7f, 1}, {3, 1}, {1.2f, -0.4f}, {2, -3}, {0, -1.4f}, {-2, -3}, {-1.2f, -0.4f}, {-3, 1}, {-0.7f, 1}};

struct DecompositionCase
{
    const char* name;
    std::vector<Path> paths;
    float area;                   // enclosed under the odd rule
    std::vector<Vector2f> outside; // points no piece may cover
};

class DecompositionTest : public ::testing::TestWithParam<DecompositionCase>
{
};

TEST_P(DecompositionTest, PiecesAreConvexAndCoverTheOddWindingArea)
{
    const DecompositionCase& c = GetParam();
    dynamic_array<dynamic_array<Vector2f>> pieces;
    // The default-constructed matrix acts as the identity, so areas and probe points can be stated
    // in the path's own coordinates.
    DecomposePolygon2D(MakePolygon(c.paths), Matrix4x4f(), pieces);
    std::vector<Path> asPaths;
    for (const dynamic_array<Vector2f>& piece : pieces)
        asPaths.emplace_back(piece.begin(), piece.end());
    // The tolerance is relative with a floor: 0.0012 for an area of 12, but still 0.0001 when
    // nothing survives and the area is 0.
    EXPECT_NEAR(CheckPieces(asPaths), c.area, 1e-4f * std::max(1.0f, c.area));
    // The area alone could hide a gap made up for by an equal overlap or spill, so points in holes
    // and notches are probed as well.
    for (const Vector2f& p : c.outside)
        for (const Path& piece : asPaths)
            EXPECT_FALSE(Inside(piece, p)) << p.x << ", " << p.y;
}

// Some areas are literals because the signed area would mislead. The bow tie crosses itself at (1,
// 1); its two triangles have area 1 each but opposite winding, so SignedArea gives 0 where the odd
// rule encloses 2. In OverlapCancels two unit squares share a strip of 0.5, which is covered twice
// and drops out: 0.5 + 0.5 = 1. The last cases pair a good square with a bad path to show that the
// bad one does not spoil the good one.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DecompositionTest,
    ::testing::Values(
        DecompositionCase{"Pentagon", {Circle(5, 1)}, -SignedArea(Circle(5, 1)), {}},
        DecompositionCase{"SquareWithHole", {kOuter, kHoleClockwise}, 12.0f, {{0, 0}, {0.9f, 0.9f}, {-0.5f, 0.3f}}},
        DecompositionCase{"HoleSameOrientation", {kOuter, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}}, 12.0f, {{0, 0}}},
        DecompositionCase{"LShape", {{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}}, 3.0f, {{1.5f, 1.5f}}},
        DecompositionCase{"ThirtyTwoGon", {Circle(32, 3)}, -SignedArea(Circle(32, 3)), {}},
        DecompositionCase{"Star", {kStar}, std::fabs(SignedArea(kStar)), {{2, 2}, {-2, 2}, {0, -2.5f}}},
        DecompositionCase{"BowTieCrossesItself", {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}}, 2.0f, {{1, 0.2f}, {1, 1.8f}}},
        DecompositionCase{"OverlapCancels", {kUnitSquare, {{0.5f, 0}, {1.5f, 0}, {1.5f, 1}, {0.5f, 1}}}, 1.0f, {{0.75f, 0.5f}}},
        DecompositionCase{"TwoPointPathIgnored", {kUnitSquare, {{5, 5}, {6, 6}}}, 1.0f, {}},
        DecompositionCase{"SliverDroppedRestKept", {kUnitSquare, {{3, 0}, {4, 0}, {3.5f, 1e-7f}}}, 1.0f, {}},
        DecompositionCase{"NonFinitePathContributesNothing", {kUnitSquare, {{3, 0}, {4, 0}, {kNaN, 1}}}, 1.0f, {}},
        DecompositionCase{"FarPathContributesNothing", {kUnitSquare, {{2e6f, 0}, {2e6f + 1, 0}, {2e6f, 1}}}, 1.0f, {}},
        DecompositionCase{"NothingSurvives", {{{0, 0}, {1, 0}, {2, 0}}}, 0.0f, {}}),
    [](const ::testing::TestParamInfo<DecompositionCase>& info) { return info.param.name; });

TEST(TransformPath2DTest, WeldsFarAndNonFinite)
{
    Matrix4x4f identity;
    const Vector2f welded[4] = {{0, 0}, {0.004f, 0}, {1, 0}, {1, 1}};
    Vector2f out[4];
    EXPECT_EQ(TransformPath2D(welded, 4, identity, out), 3);
    EXPECT_EQ(out[1], Vector2f(1, 0));
    const Vector2f far[3] = {{0, 0}, {1e6f + 1, 0}, {0, 1}};
    // One coordinate just past 1e6 rejects the whole path, not merely that point, and the count
    // returned is 0.
    EXPECT_EQ(TransformPath2D(far, 3, identity, out), 0);
    Matrix4x4f scaled;
    scaled.SetScale(Vector3f(2, 2, 1));
    // These two points are closer than the 0.004 pair merged above, so a weld done before the
    // scaling would have returned 2.
    const Vector2f near[3] = {{0, 0}, {0.003f, 0}, {1, 0}};
    // Welding happens after the transform: 0.006 apart is kept.
    EXPECT_EQ(TransformPath2D(near, 3, scaled, out), 3);
}

TEST(MakeRegularPolygon2DTest, StartsStraightUpAndRunsClockwise)
{
    Polygon2D polygon;
    MakeRegularPolygon2D(4, 2, 1, 10, 20, polygon);
    ASSERT_EQ(polygon.GetPathCount(), 1);
    // Radii 2 and 1 around (10, 20): the first point is the centre plus the vertical radius, (10,
    // 21), and the next lies to the right at (12, 20).
    const Path expected = {{10, 21}, {12, 20}, {10, 19}, {8, 20}};
    const Polygon2D::Path& path = polygon.GetPath(0);
    ASSERT_EQ(path.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(path[i].x, expected[i].x, 1e-5f);
        EXPECT_NEAR(path[i].y, expected[i].y, 1e-5f);
    }
    EXPECT_LT(SignedArea(Path(path.begin(), path.end())), 0.0f);
}

class PolygonCollider2DTest : public physics2dtest::Physics2DTest
{
};

TEST_F(PolygonCollider2DTest, DefaultPentagonIsCoveredByItsPieces)
{
    GameObject& go = MakeGameObject("Polygon", Vector3f(3, -1, 0));
    PolygonCollider2D& polygon = AddComponent<PolygonCollider2D>(go);
    ASSERT_EQ(polygon.m_Poly.GetPathCount(), 1);
    ASSERT_EQ(polygon.m_Poly.GetPath(0).size(), 5u);
    EXPECT_NEAR(polygon.m_Poly.GetPath(0)[0].y, 1.0f, 1e-6f);
    ASSERT_FALSE(polygon.GetFixtures().empty());
    std::vector<Path> pieces = FixturePieces(polygon);
    const Path outline = Circle(5, 1);
    EXPECT_NEAR(CheckPieces(pieces), -SignedArea(outline), 1e-4f);
    // On the shared body the pieces are in world space.
    for (const b2Fixture* fixture : polygon.GetFixtures())
    {
        // The object has no rigid body, so its fixtures go on the static body.
        EXPECT_EQ(fixture->GetBody(), GetPhysics2DStaticBody());
        EXPECT_FLOAT_EQ(fixture->GetShape()->m_radius, 0.01f);
    }
    for (const Path& piece : pieces)
        for (const Vector2f& v : piece)
            EXPECT_LT(SqrMagnitude(v - Vector2f(3, -1)), 1.0001f);
    EXPECT_TRUE(polygon.OverlapPoint(Vector2f(3, -1)));
    // The origin lies inside the outline in local coordinates, so a collider that forgot the
    // object's position would report a hit here.
    EXPECT_FALSE(polygon.OverlapPoint(Vector2f(0, 0)));
}

// The first path decides whether there is any shape: a valid square in path 1 does not help once
// path 0 has two points. The fixtures are checked right after each setter, with no step between,
// so the setters must rebuild them at once.
TEST_F(PolygonCollider2DTest, FirstPathOfTwoPointsMeansNoFixtures)
{
    GameObject& go = MakeGameObject("Polygon");
    PolygonCollider2D& polygon = AddComponent<PolygonCollider2D>(go);
    const Vector2f twoPoints[2] = {{0, 0}, {1, 1}};
    polygon.SetPathCount(2);
    polygon.SetPath(1, kUnitSquare.data(), kUnitSquare.size());
    EXPECT_FALSE(polygon.GetFixtures().empty());
    polygon.SetPath(0, twoPoints, 2);
    EXPECT_TRUE(polygon.GetFixtures().empty());
    polygon.SetPathCount(0);
    EXPECT_TRUE(polygon.GetFixtures().empty());
}

TEST_F(PolygonCollider2DTest, ScaledTransformScalesThePieces)
{
    GameObject& go = MakeGameObject("Polygon");
    TransformOf(go).SetLocalScale(Vector3f(2, 3, 1));
    PolygonCollider2D& polygon = AddComponent<PolygonCollider2D>(go);
    polygon.SetPath(0, kUnitSquare.data(), kUnitSquare.size());
    // The unit square scaled by 2 and 3 has area 2 * 3 = 6.
    EXPECT_NEAR(CheckPieces(FixturePieces(polygon)), 6.0f, 1e-4f);
}

// Lives outside the test so that the bounds callback, a lambda without captures, can read the
// current case.
AABB s_Bounds;

TEST_F(PolygonCollider2DTest, SmartResetTakesSpriteThenBoundsThenTheUnitPentagon)
{
    GameObject& go = MakeGameObject("Polygon");
    PolygonCollider2D& polygon = AddComponent<PolygonCollider2D>(go);
    // A four-point path, so that the five points after the reset prove the path was replaced.
    polygon.SetPath(0, kUnitSquare.data(), kUnitSquare.size());
    polygon.ContextualReset();
    ASSERT_EQ(polygon.m_Poly.GetPathCount(), 1);
    EXPECT_EQ(polygon.m_Poly.GetPath(0).size(), 5u);
    EXPECT_NEAR(polygon.m_Poly.GetPath(0)[0].y, 1.0f, 1e-6f);

    // Bounds: a pentagon of the larger extent around their centre (1 when
    // the extents give nothing).
    SetRendererOrMeshBoundsFunction([](GameObject&, AABB& out) {
        out = s_Bounds;
        return true;
    });
    // The larger extent is the radius and the top vertex is the centre plus it: centre (1, 2) with
    // extents (0.5, 3) gives (1, 5). Zero extents fall back to radius 1 and give (1, 3).
    const struct
    {
        AABB bounds;
        Vector2f top;
    } fits[] = {{AABB(Vector3f(1, 2, 0), Vector3f(0.5f, 3, 0)), {1, 5}}, {AABB(Vector3f(1, 2, 0), Vector3f(0, 0, 0)), {1, 3}}};
    for (const auto& fit : fits)
    {
        s_Bounds = fit.bounds;
        polygon.ContextualReset();
        ASSERT_EQ(polygon.m_Poly.GetPath(0).size(), 5u);
        EXPECT_NEAR(polygon.m_Poly.GetPath(0)[0].x, fit.top.x, 1e-5f);
        EXPECT_NEAR(polygon.m_Poly.GetPath(0)[0].y, fit.top.y, 1e-5f);
    }

    // A sprite outline, when one is installed, wins.
    SetCollider2DSpriteOutlineFunction([](GameObject&, Polygon2D& out) {
        // Leaves a four-point path, which can be told from the pentagon that the bounds callback,
        // still installed, would produce.
        out.Reset();
        return true;
    });
    polygon.ContextualReset();
    // Both callbacks are set through free functions rather than on the collider, so they are taken
    // out again before the test ends.
    SetCollider2DSpriteOutlineFunction(nullptr);
    SetRendererOrMeshBoundsFunction(nullptr);
    EXPECT_EQ(polygon.m_Poly.GetPath(0).size(), 4u);
}
} // namespace polygoncollider2dtests
