// Collider2D and the box, circle and edge colliders: the convex-piece test
// (and Box2D aborting on what it refuses), shapes in the frame of the body
// they sit on, consistency, materials, sensors, rebuilds on transform and
// enable changes, and transfer round trips.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/Physics2D/Contacts2D.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"

namespace collider2dtests
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// EulerToQuaternion is given radians here, so the factor is pi / 180: 90 degrees becomes about
// 1.5708.
Quaternionf RotationZ(float degrees)
{
    return EulerToQuaternion(Vector3f(0.0f, 0.0f, degrees * 0.017453292f));
}

// The polygon's vertices in its body's frame, sorted.
std::vector<Vector2f> BodyVertices(const b2Fixture* fixture)
{
    // The cast is unchecked, so the fixture must hold a polygon; a circle or edge fixture must not
    // be passed in.
    const auto* shape = static_cast<const b2PolygonShape*>(fixture->GetShape());
    std::vector<Vector2f> out;
    for (int i = 0; i < shape->m_count; ++i)
        out.emplace_back(shape->m_vertices[i].x, shape->m_vertices[i].y);
    // Sorting on thousandths keeps rounding noise from changing the order: x values 1.4999999 and
    // 1.5 both give 1500, and y then decides. Comparing the raw floats could swap two corners that
    // share an x.
    auto key = [](const Vector2f& v) { return std::make_pair(std::lround(v.x * 1000), std::lround(v.y * 1000)); };
    std::sort(out.begin(), out.end(), [&](const Vector2f& a, const Vector2f& b) { return key(a) < key(b); });
    return out;
}

// The polygon's vertices in world space, sorted (order is Box2D's business).
std::vector<Vector2f> WorldVertices(const b2Fixture* fixture)
{
    const auto* shape = static_cast<const b2PolygonShape*>(fixture->GetShape());
    std::vector<Vector2f> out;
    for (int i = 0; i < shape->m_count; ++i)
    {
        // Shape vertices are stored in the body's frame; GetWorldPoint adds the body's rotation
        // and position.
        b2Vec2 p = fixture->GetBody()->GetWorldPoint(shape->m_vertices[i]);
        out.emplace_back(p.x, p.y);
    }
    auto key = [](const Vector2f& v) { return std::make_pair(std::lround(v.x * 1000), std::lround(v.y * 1000)); };
    std::sort(out.begin(), out.end(), [&](const Vector2f& a, const Vector2f& b) { return key(a) < key(b); });
    return out;
}

// Compares by index, so the expected list must be written in the helpers' order, by x and then by
// y. ASSERT_EQ returns from this helper alone: a size mismatch skips the loop, but the calling
// test runs on.
void ExpectNear(const std::vector<Vector2f>& actual, const std::vector<Vector2f>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-4f) << "vertex " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-4f) << "vertex " << i;
    }
}

// ---------------------------------------------------------------------------
// The convex-piece test

struct ConvexCase
{
    // Used as the test's name suffix, so it must be unique in the suite and made of letters,
    // digits or underscores.
    const char* name;
    std::vector<Vector2f> points;
    bool valid;
    int hullCount; // when valid
};

class ConvexPieceTest : public ::testing::TestWithParam<ConvexCase>
{
};

// Runs one point set through the check and, when it is accepted, examines the hull that comes
// back. For a refused set the hull and count are not looked at, so the cases put 0 there.
TEST_P(ConvexPieceTest, AcceptsExactlyWhatBox2DCanSet)
{
    const ConvexCase& c = GetParam();
    // Eight slots match Box2D's default limit on polygon vertices; the Octagon case fills them
    // completely.
    Vector2f hull[8];
    int count = -1;
    EXPECT_EQ(IsValidConvexPolygon2D(c.points.data(), static_cast<int>(c.points.size()), hull, &count), c.valid);
    if (!c.valid)
        return;
    ASSERT_EQ(count, c.hullCount);
    // Counter-clockwise, as b2PolygonShape keeps it.
    for (int i = 0; i < count; ++i)
    {
        // The cross product of two successive edges is positive for a left turn. On the unit
        // square, (1, 0) and (0, 1) give 1. Zero fails too, so a collinear point left in the hull
        // is caught. The modulo wraps the last edges round to the first point.
        Vector2f e1 = hull[(i + 1) % count] - hull[i], e2 = hull[(i + 2) % count] - hull[(i + 1) % count];
        EXPECT_GT(e1.x * e2.y - e1.y * e2.x, 0.0f);
    }
}

// Copies path 0 of a generated polygon into the vector a ConvexCase holds. It is called with 8 and
// 9 to stand on both sides of the vertex limit.
std::vector<Vector2f> RegularPoints(int n)
{
    Polygon2D polygon;
    MakeRegularPolygon2D(n, 1.0f, 1.0f, 0.0f, 0.0f, polygon);
    return std::vector<Vector2f>(polygon.GetPath(0).begin(), polygon.GetPath(0).end());
}

// In Rule2Welded, (0.04, 0) merges into (0, 0) and (1, 0.04) into (1, 0), leaving two points.
// Points exactly 0.05 apart stay, so the weld distance itself is excluded. The sliver's area is
// 0.5 * 1 * 1e-7 = 5e-8, below float epsilon of about 1.19e-7. In the overflow case 1e20 * 1e20
// exceeds the float maximum of about 3.4e38, so the area is no longer finite.
INSTANTIATE_TEST_SUITE_P(
    Rules, ConvexPieceTest,
    ::testing::Values(
        ConvexCase{"UnitSquare", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, 4},
        ConvexCase{"ClockwiseAndInnerPointDropped", {{0, 0}, {0, 1}, {0.5f, 0.5f}, {1, 1}, {1, 0}}, true, 4},
        ConvexCase{"CollinearMiddleSkipped", {{0, 0}, {1, 0}, {2, 0}, {1, 1}}, true, 3},
        ConvexCase{"Octagon", RegularPoints(8), true, 8},
        // 1: the count
        ConvexCase{"Rule1TwoPoints", {{0, 0}, {1, 0}}, false, 0},
        ConvexCase{"Rule1NinePoints", RegularPoints(9), false, 0},
        // 2: points within 0.05 of a kept one weld; fewer than 3 remain
        ConvexCase{"Rule2Welded", {{0, 0}, {0.04f, 0}, {1, 0}, {1, 0.04f}}, false, 0},
        ConvexCase{"Rule2WeldBoundaryKept", {{0, 0}, {0.05f, 0}, {0, 0.05f}}, true, 3},
        // 3: the hull has fewer than 3 points
        ConvexCase{"Rule3Collinear", {{0, 0}, {1, 0}, {2, 0}}, false, 0},
        // 5: the area
        ConvexCase{"Rule5Sliver", {{0, 0}, {1, 0}, {0.5f, 1e-7f}}, false, 0},
        ConvexCase{"Rule5AreaOverflows", {{0, 0}, {1e20f, 0}, {0, 1e20f}}, false, 0},
        ConvexCase{"NonFinitePoint", {{0, 0}, {1, 0}, {kNaN, 1}}, false, 0}),
    [](const ::testing::TestParamInfo<ConvexCase>& info) { return info.param.name; });

// Rule 4 cannot fail behind the weld (kept points are 0.05 apart), so the
// hull stage is shown on its own.
TEST(ConvexPieceHullTest, Rule4ShortEdgeFails)
{
    // The last two points are 1e-7 apart, less than float epsilon, while the edges of the second
    // triangle are at least 1 long.
    const Vector2f shortEdge[3] = {{0, 0}, {1, 0}, {1, 1e-7f}};
    const Vector2f fine[3] = {{0, 0}, {1, 0}, {1, 1}};
    EXPECT_FALSE(IsValidPolygonHull2D(shortEdge, 3));
    EXPECT_TRUE(IsValidPolygonHull2D(fine, 3));
}

// Box2D's asserts are live: the sets the module refuses would abort it.
TEST(ConvexPieceDeathTest, Box2DAbortsOnRefusedSets)
{
    // In this style the death test's child process runs the test binary afresh instead of
    // continuing from a bare fork, which matters once the process has other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // One collinear set and one sliver of area 5e-8. Each must have exactly three points, because
    // the vertex array and the calls below are fixed at 3.
    const std::vector<std::vector<Vector2f>> refused = {{{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {1, 0}, {0.5f, 1e-7f}}};
    for (const std::vector<Vector2f>& points : refused)
    {
        ASSERT_FALSE(IsValidConvexPolygon2D(points.data(), static_cast<int>(points.size())));
        b2Vec2 vertices[3];
        for (int i = 0; i < 3; ++i)
            vertices[i].Set(points[i].x, points[i].y);
        // The statement runs in a child process, so the abort does not end this test. The pattern
        // is matched against the child's error output, which needs a build where assert is
        // compiled in.
        EXPECT_DEATH(
            {
                b2PolygonShape shape;
                shape.Set(vertices, 3);
            },
            "Assertion");
        // The module's own setter must return false instead of asserting, and leave the new shape
        // with its initial count of 0.
        b2PolygonShape untouched;
        EXPECT_FALSE(SetValidPolygonShape(untouched, points.data(), 3));
        EXPECT_EQ(untouched.m_count, 0);
    }
}

// ---------------------------------------------------------------------------
// Colliders in the world

class Collider2DTest : public physics2dtest::Physics2DTest
{
};

TEST_F(Collider2DTest, BoxWithoutRigidbodyLiesInWorldSpaceOnTheSharedBody)
{
    // The object is placed and turned before the collider is added, so the fixture is first built
    // from the final transform.
    GameObject& go = MakeGameObject("Box", Vector3f(2, 3, 0), RotationZ(90));
    BoxCollider2D& box = AddComponent<BoxCollider2D>(go);
    box.SetSize(Vector2f(2, 1));
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    b2Fixture* fixture = box.GetFixtures()[0];
    EXPECT_EQ(fixture->GetBody(), GetPhysics2DStaticBody());
    EXPECT_EQ(box.GetAttachedRigidbody(), nullptr);
    // The user data is read back as Collider2D*, the base type, not as BoxCollider2D*. Code that
    // takes a collider from a fixture must use the same type, since a pointer that went through an
    // integer gets no base class adjustment.
    EXPECT_EQ(reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer), &box);
    // Box2D gives polygons a thin skin, by default twice its linear slop of 0.005.
    EXPECT_FLOAT_EQ(fixture->GetShape()->m_radius, 0.01f);
    // 2 x 1 turned by 90 degrees: 1 wide, 2 high around (2, 3).
    ExpectNear(WorldVertices(fixture), {{1.5f, 2}, {1.5f, 4}, {2.5f, 2}, {2.5f, 4}});
    // These are Box2D's default bits: category 1 passes mask 0xFFFF, so they forbid no pair.
    // Layers are kept apart through m_LayerCollisionMatrix instead.
    b2Filter filter = fixture->GetFilterData();
    EXPECT_EQ(filter.categoryBits, 1);
    EXPECT_EQ(filter.maskBits, 0xFFFF);
    EXPECT_EQ(filter.groupIndex, 0);
}

TEST_F(Collider2DTest, MovingTheTransformRebuildsUnlessTheModuleWrites)
{
    GameObject& go = MakeGameObject("Box");
    BoxCollider2D& box = AddComponent<BoxCollider2D>(go);
    // The collider already exists, so the new vertices must come from a rebuild: a unit box at x =
    // 5 spans 4.5 to 5.5.
    TransformOf(go).SetPosition(Vector3f(5, 0, 0));
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    ExpectNear(WorldVertices(box.GetFixtures()[0]), {{4.5f, -0.5f}, {4.5f, 0.5f}, {5.5f, -0.5f}, {5.5f, 0.5f}});

    // With the messages off, the transform goes to 0 while the fixture stays at 5. The check comes
    // after they are switched on again, so it also shows that the missed move is not replayed.
    GetPhysics2DManager()->SetColliderTransformMessages(false);
    TransformOf(go).SetPosition(Vector3f(0, 0, 0));
    GetPhysics2DManager()->SetColliderTransformMessages(true);
    ExpectNear(WorldVertices(box.GetFixtures()[0]), {{4.5f, -0.5f}, {4.5f, 0.5f}, {5.5f, -0.5f}, {5.5f, 0.5f}});
}

TEST_F(Collider2DTest, FixturesExistOnlyWhileEnabledAndActive)
{
    GameObject& go = MakeGameObject("Circle");
    CircleCollider2D& circle = AddComponent<CircleCollider2D>(go);
    ASSERT_EQ(circle.GetFixtures().size(), 1u);
    // The list head being this fixture, and the list being empty after disabling, relies on no
    // other collider sitting on the shared body.
    EXPECT_EQ(GetPhysics2DStaticBody()->GetFixtureList(), circle.GetFixtures()[0]);

    circle.SetEnabled(false);
    EXPECT_TRUE(circle.GetFixtures().empty());
    EXPECT_EQ(GetPhysics2DStaticBody()->GetFixtureList(), nullptr);
    circle.SetEnabled(true);
    EXPECT_EQ(circle.GetFixtures().size(), 1u);

    // The component itself stays enabled here; the inactive GameObject is enough to remove the
    // fixture. OverlapPoint must then answer false even at the circle's centre, as there is no
    // shape left to test.
    go.Deactivate(0);
    EXPECT_TRUE(circle.GetFixtures().empty());
    EXPECT_FALSE(circle.OverlapPoint(Vector2f(0, 0)));
    go.Activate();
    EXPECT_EQ(circle.GetFixtures().size(), 1u);
}

struct OverlapCase
{
    Vector2f point;
    bool inside;
};

TEST_F(Collider2DTest, OverlapPointTestsEveryFixture)
{
    GameObject& go = MakeGameObject("Box", Vector3f(10, 0, 0));
    BoxCollider2D& box = AddComponent<BoxCollider2D>(go);
    // The box spans 9.5 to 10.5 in x and -0.5 to 0.5 in y, so (10.45, 0.45) is just inside and
    // 10.6 is outside. The query point is in world space: (0, 0), the box's local centre, misses.
    // NaN and infinite points count as outside.
    const OverlapCase cases[] = {{{10, 0}, true},       {{10.45f, 0.45f}, true}, {{10.6f, 0}, false},
                                 {{0, 0}, false},       {{kNaN, 0}, false},      {{kInf, kInf}, false}};
    for (const OverlapCase& c : cases)
        EXPECT_EQ(box.OverlapPoint(c.point), c.inside) << c.point.x << ", " << c.point.y;
}

// The two flags choose which materials are set, and the two numbers are what the fixture must then
// report.
struct MaterialCase
{
    const char* name;
    bool own;
    bool asDefault;
    float friction;
    float restitution;
};

TEST_F(Collider2DTest, FrictionAndRestitutionFromOwnDefaultOrBuiltIn)
{
    PhysicsMaterial2D* own = CreateObjectFromCode<PhysicsMaterial2D>();
    own->SetFriction(0.9f);
    own->SetBounciness(0.5f);
    PhysicsMaterial2D* fallback = CreateObjectFromCode<PhysicsMaterial2D>();
    fallback->SetFriction(0.1f);
    fallback->SetBounciness(0.25f);
    // The collider's own material wins over the default from the settings, and without either the
    // fixture gets friction 0.4 and restitution 0. The two materials differ in both values, so a
    // mix-up between them shows.
    const MaterialCase cases[] = {{"none", false, false, 0.4f, 0.0f},
                                  {"default", false, true, 0.1f, 0.25f},
                                  {"own over default", true, true, 0.9f, 0.5f}};
    for (const MaterialCase& c : cases)
    {
        // Instance ID 0 stands for no material. The default is set before the collider is added,
        // so the first fixture already sees it.
        GetPhysics2DSettings().m_DefaultMaterial = NamedPPtr<"PPtr<PhysicsMaterial2D>">(c.asDefault ? fallback->GetInstanceID() : 0);
        GameObject& go = MakeGameObject(c.name);
        BoxCollider2D& box = AddComponent<BoxCollider2D>(go);
        box.SetMaterial(c.own ? own : nullptr);
        ASSERT_EQ(box.GetFixtures().size(), 1u) << c.name;
        const b2Fixture* fixture = box.GetFixtures()[0];
        EXPECT_FLOAT_EQ(fixture->GetFriction(), c.friction) << c.name;
        EXPECT_FLOAT_EQ(fixture->GetRestitution(), c.restitution) << c.name;
        EXPECT_FLOAT_EQ(fixture->GetDensity(), 1.0f) << c.name;
        // The restitution threshold comes from the tunables, whichever material applies.
        EXPECT_FLOAT_EQ(fixture->GetRestitutionThreshold(), GetPhysics2DTunables().velocityThreshold) << c.name;
    }
    // The settings outlive this test, so the default is cleared before the material it points to
    // is destroyed.
    GetPhysics2DSettings().m_DefaultMaterial = NamedPPtr<"PPtr<PhysicsMaterial2D>">();
    DestroyObjectChecked(own);
    DestroyObjectChecked(fallback);
}

TEST_F(Collider2DTest, TriggerFixturesAreSensors)
{
    GameObject& go = MakeGameObject("Trigger");
    CircleCollider2D& circle = AddComponent<CircleCollider2D>(go);
    EXPECT_FALSE(circle.GetFixtures()[0]->IsSensor());
    circle.SetIsTrigger(true);
    // The fixture is fetched again after the change instead of being held across it, because a
    // setter may replace fixtures and leave an old pointer dangling.
    ASSERT_EQ(circle.GetFixtures().size(), 1u);
    EXPECT_TRUE(circle.GetFixtures()[0]->IsSensor());
}

// Box corners that fail the convex test make no fixture.
TEST_F(Collider2DTest, BoxTooSmallForBox2DHasNoFixture)
{
    GameObject& go = MakeGameObject("Tiny");
    BoxCollider2D& box = AddComponent<BoxCollider2D>(go);
    // The size is raised to 0.0001, but four corners that close together lie well within the 0.05
    // weld distance. Fewer than three points remain, so the collider ends up valid but without a
    // shape.
    box.SetSize(Vector2f(0, 0));
    EXPECT_EQ(box.GetSize(), Vector2f(0.0001f, 0.0001f));
    EXPECT_TRUE(box.GetFixtures().empty());
}

struct BoxConsistencyCase
{
    Vector2f size, center;
    Vector2f fixedSize, fixedCenter;
};

// A finite size that is too small is repaired per component: (-3, 2) becomes (0.0001, 2). A NaN or
// infinity in either component replaces the whole vector by its default, so (NaN, 2) becomes (1,
// 1) and a centre of (infinity, 0) becomes (0, 0).
TEST(BoxCollider2DConsistencyTest, SizeAndCenterAreRepaired)
{
    const BoxConsistencyCase cases[] = {
        {{0, 0}, {1, 2}, {0.0001f, 0.0001f}, {1, 2}},
        {{-3, 2}, {0, 0}, {0.0001f, 2}, {0, 0}},
        {{kNaN, 2}, {kInf, 0}, {1, 1}, {0, 0}},
        {{2, kInf}, {0, kNaN}, {1, 1}, {0, 0}},
    };
    physics2dtest::EnsurePhysics2DRuntime();
    for (const BoxConsistencyCase& c : cases)
    {
        BoxCollider2D* box = CreateObjectFromCode<BoxCollider2D>();
        // The fields are written directly, so the bad values are still there when CheckConsistency
        // runs.
        box->m_Size = c.size;
        box->m_Center = c.center;
        box->CheckConsistency();
        EXPECT_EQ(box->m_Size, c.fixedSize);
        EXPECT_EQ(box->m_Center, c.fixedCenter);
        DestroyObjectChecked(box);
    }
}

struct CircleCase
{
    const char* name;
    float radius;
    Vector3f scale;
    float expected;
};

TEST_F(Collider2DTest, CircleRadiusFollowsTheLargerScaleAndItsBounds)
{
    // The radius is multiplied by the larger absolute scale: 0.5 * max(2, 3) = 1.5, the sign of -3
    // being ignored. The result is held between 0.0001 and 1000000, so 1 * 1e7 is cut to the upper
    // bound, and a NaN radius ends at the lower one.
    const CircleCase cases[] = {{"scaled (2, -3)", 0.5f, {2, -3, 1}, 1.5f},
                                {"zero radius", 0.0f, {1, 1, 1}, 0.0001f},
                                {"huge scale", 1.0f, {1e7f, 1, 1}, 1000000.0f},
                                {"NaN radius", kNaN, {1, 1, 1}, 0.0001f}};
    for (const CircleCase& c : cases)
    {
        GameObject& go = MakeGameObject(c.name, Vector3f(1, 1, 0));
        TransformOf(go).SetLocalScale(c.scale);
        CircleCollider2D& circle = AddComponent<CircleCollider2D>(go);
        // The centre is scaled and then moved by the position (1, 1). With scale (2, -3), x is 1 +
        // 1 * 2 = 3, and y stays 1 because the centre's y is 0. The x tolerance below grows with
        // the scale, as floats near 1e7 are a whole unit apart.
        circle.SetCenter(Vector2f(1, 0));
        circle.SetRadius(c.radius);
        ASSERT_EQ(circle.GetFixtures().size(), 1u) << c.name;
        const auto* shape = static_cast<const b2CircleShape*>(circle.GetFixtures()[0]->GetShape());
        EXPECT_FLOAT_EQ(shape->m_radius, c.expected) << c.name;
        // The centre goes through the full transform on the shared body.
        EXPECT_NEAR(shape->m_p.x, 1 + c.scale.x, 1e-3f * std::max(1.0f, c.scale.x)) << c.name;
        EXPECT_NEAR(shape->m_p.y, 1.0f, 1e-4f) << c.name;
    }
}

// The kept list holds the points that survive welding, in their original order; fixture i runs
// from kept point i to kept point i + 1.
struct EdgeCase
{
    const char* name;
    std::vector<Vector2f> points;
    std::vector<Vector2f> kept; // empty: no fixture
};

class EdgeCollider2DTest : public physics2dtest::Physics2DTest, public ::testing::WithParamInterface<EdgeCase>
{
};

TEST_P(EdgeCollider2DTest, SegmentsAreTwoSidedFixturesBetweenWeldedPoints)
{
    const EdgeCase& c = GetParam();
    GameObject& go = MakeGameObject("Edge");
    EdgeCollider2D& edge = AddComponent<EdgeCollider2D>(go);
    // SetPoints refuses fewer than two points and otherwise accepts the list, even if no fixture
    // can be made of it: three coincident points or a NaN still return true.
    EXPECT_EQ(edge.SetPoints(c.points.data(), static_cast<int>(c.points.size())), c.points.size() >= 2);
    if (c.kept.empty())
    {
        EXPECT_TRUE(edge.GetFixtures().empty());
        return;
    }
    // A chain of n points makes n - 1 segments, so four points give three fixtures.
    ASSERT_EQ(edge.GetFixtures().size(), c.kept.size() - 1);
    for (size_t i = 0; i + 1 < c.kept.size(); ++i)
    {
        const b2Fixture* fixture = edge.GetFixtures()[i];
        ASSERT_EQ(fixture->GetType(), b2Shape::e_edge);
        const auto* shape = static_cast<const b2EdgeShape*>(fixture->GetShape());
        // A one-sided Box2D edge collides from one side and needs neighbouring vertices; these
        // segments must collide from both.
        EXPECT_FALSE(shape->m_oneSided);
        // Exact comparison works because the object has no offset, turn or scale, so the points
        // must arrive unchanged.
        EXPECT_EQ(Vector2f(shape->m_vertex1.x, shape->m_vertex1.y), c.kept[i]);
        EXPECT_EQ(Vector2f(shape->m_vertex2.x, shape->m_vertex2.y), c.kept[i + 1]);
    }
}

// In MiddlePointWelded the second point is 0.005 from the first and is dropped, so one segment
// spans the gap from (0, 0) to (1, 0). AllCoincide shrinks to a single point and makes no segment.
// A single NaN drops the whole edge, not just its neighbours. OnePointRefused leaves the default
// line and its fixture in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeCollider2DTest,
    ::testing::Values(EdgeCase{"Default", {{-0.5f, 0}, {0.5f, 0}}, {{-0.5f, 0}, {0.5f, 0}}},
                      EdgeCase{"MiddlePointWelded", {{0, 0}, {0.005f, 0}, {1, 0}}, {{0, 0}, {1, 0}}},
                      EdgeCase{"Polyline", {{0, 0}, {1, 0}, {1, 1}, {2, 1}}, {{0, 0}, {1, 0}, {1, 1}, {2, 1}}},
                      EdgeCase{"AllCoincide", {{1, 1}, {1, 1}, {1, 1}}, {}},
                      EdgeCase{"NonFinite", {{0, 0}, {kNaN, 0}, {1, 0}}, {}},
                      EdgeCase{"OnePointRefused", {{0, 0}}, {{-0.5f, 0}, {0.5f, 0}}}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

// The objects are created without a GameObject, so these are the values creation alone gives them.
// The other tests lean on them, for example on the 1 x 1 box centred on its object.
TEST_F(Collider2DTest, ResetValues)
{
    BoxCollider2D* box = CreateObjectFromCode<BoxCollider2D>();
    CircleCollider2D* circle = CreateObjectFromCode<CircleCollider2D>();
    EdgeCollider2D* edge = CreateObjectFromCode<EdgeCollider2D>();
    EXPECT_EQ(box->m_Size, Vector2f(1, 1));
    EXPECT_EQ(box->m_Center, Vector2f(0, 0));
    EXPECT_FLOAT_EQ(circle->m_Radius, 0.5f);
    EXPECT_EQ(circle->m_Center, Vector2f(0, 0));
    EXPECT_EQ(std::vector<Vector2f>(edge->m_Points.begin(), edge->m_Points.end()),
              (std::vector<Vector2f>{{-0.5f, 0}, {0.5f, 0}}));
    EXPECT_FALSE(box->GetIsTrigger());
    EXPECT_EQ(box->GetMaterial(), nullptr);
    DestroyObjectChecked(box);
    DestroyObjectChecked(circle);
    DestroyObjectChecked(edge);
}

// The smart resets fit the renderer's or mesh's local bounds; without
// bounds box and circle take their Reset values and the edge keeps its line.
struct FitCase
{
    // Labels the failure messages and names the GameObject; it may contain spaces because it is
    // not used as a test name.
    const char* name;
    bool bounds;
    Vector3f center, extent;
    Vector2f boxSize, boxCenter;
    float radius;
    Vector2f circleCenter;
    std::vector<Vector2f> edge;
};

// Kept outside the test because the bounds callback is a plain function pointer: a lambda that
// captured the current case could not be converted to one.
AABB s_FitBounds;

TEST_F(Collider2DTest, SmartResetsFitTheBounds)
{
    const Vector2f line[2] = {{0, 0}, {4, 0}};
    // Extent is half the size. For the first case, extent (3, 0.5) gives size (6, 1) and radius
    // max(3, 0.5) = 3, and the edge runs at the centre's height from 1 - 3 = -2 to 1 + 3 = 4. The
    // flat bounds are 0.00002 wide: the box is raised to 0.0001, and the edge, too short to use,
    // takes its default line instead of keeping the old one.
    const FitCase cases[] = {
        {"bounds", true, {1, 2, 0}, {3, 0.5f, 1}, {6, 1}, {1, 2}, 3.0f, {1, 2}, {{-2, 2}, {4, 2}}},
        {"flat bounds", true, {1, 2, 0}, {0.00001f, 0.75f, 0}, {0.0001f, 1.5f}, {1, 2}, 0.75f, {1, 2}, {{-0.5f, 0}, {0.5f, 0}}},
        {"no bounds", false, {}, {}, {1, 1}, {0, 0}, 0.5f, {0, 0}, {line[0], line[1]}},
    };
    for (const FitCase& c : cases)
    {
        s_FitBounds = AABB(c.center, c.extent);
        // The explicit type on the null branch gives the conditional a common type, to which the
        // lambda converts. A null function means that no bounds can be found.
        SetRendererOrMeshBoundsFunction(c.bounds ? [](GameObject&, AABB& out) {
            out = s_FitBounds;
            return true;
        } : RendererOrMeshBoundsFunction(nullptr));
        GameObject& go = MakeGameObject(c.name);
        BoxCollider2D& box = AddComponent<BoxCollider2D>(go);
        CircleCollider2D& circle = AddComponent<CircleCollider2D>(go);
        EdgeCollider2D& edge = AddComponent<EdgeCollider2D>(go);
        // Values unlike any expected result, so a reset that left a field alone would be noticed.
        box.m_Size = Vector2f(7, 7);
        circle.m_Radius = 7;
        edge.SetPoints(line, 2);
        box.ContextualReset();
        circle.ContextualReset();
        edge.ContextualReset();
        EXPECT_EQ(box.m_Size, c.boxSize) << c.name;
        EXPECT_EQ(box.m_Center, c.boxCenter) << c.name;
        EXPECT_FLOAT_EQ(circle.m_Radius, c.radius) << c.name;
        EXPECT_EQ(circle.m_Center, c.circleCenter) << c.name;
        EXPECT_EQ(std::vector<Vector2f>(edge.m_Points.begin(), edge.m_Points.end()), c.edge) << c.name;
    }
    // The callback is global, so it is removed for the tests that follow.
    SetRendererOrMeshBoundsFunction(nullptr);
}

// ---------------------------------------------------------------------------
// Colliders on rigid bodies

TEST_F(Collider2DTest, BoxOnARotatedChildLiesInTheRigidbodyFrame)
{
    // The body's position and its 30 degree turn must not show up in the expected vertices, which
    // are relative to the body.
    GameObject& parent = MakeGameObject("Body", Vector3f(1, 1, 0), RotationZ(30));
    TransformOf(parent).SetLocalScale(Vector3f(2, 2, 1));
    Rigidbody2D& body = AddComponent<Rigidbody2D>(parent);
    GameObject& child = MakeGameObject("Child", Vector3f(0, 0, 0), Quaternionf::identity(), &TransformOf(parent));
    TransformOf(child).SetLocalPosition(Vector3f(1, 0, 0));
    TransformOf(child).SetLocalRotation(RotationZ(90));
    BoxCollider2D& box = AddComponent<BoxCollider2D>(child);
    box.SetSize(Vector2f(2, 1));
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    // The child has no Rigidbody2D of its own, so its fixture goes to the parent's body and not to
    // the shared static one.
    EXPECT_EQ(box.GetFixtures()[0]->GetBody(), body.GetBody());
    EXPECT_EQ(box.GetAttachedRigidbody(), &body);
    // The body frame has no scale: the child (world scale 1, its parent's
    // 2 undone by re-parenting) sits at 2 along the body's x, the 2 x 1 box
    // turned upright.
    ExpectNear(BodyVertices(box.GetFixtures()[0]), {{1.5f, -1}, {1.5f, 1}, {2.5f, -1}, {2.5f, 1}});

    // The parent's scale of 2 puts the child at (0, 2) in the body's frame. The upright box, 1
    // wide and 2 high, then covers -0.5 to 0.5 in x and 1 to 3 in y.
    TransformOf(child).SetLocalPosition(Vector3f(0, 1, 0));
    ExpectNear(BodyVertices(box.GetFixtures()[0]), {{-0.5f, 1}, {-0.5f, 3}, {0.5f, 1}, {0.5f, 3}});
}

TEST_F(Collider2DTest, OwnRigidbodyTakesTheShapeScaledOnly)
{
    // The position and the 45 degree turn belong to the body and are left out of the shape. The
    // scale has no place in a Box2D body, so it goes into the vertices: 0.5 * 3 = 1.5 in x.
    GameObject& go = MakeGameObject("Body", Vector3f(4, 0, 0), RotationZ(45));
    TransformOf(go).SetLocalScale(Vector3f(3, 1, 1));
    Rigidbody2D& body = AddComponent<Rigidbody2D>(go);
    BoxCollider2D& box = AddComponent<BoxCollider2D>(go);
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    EXPECT_EQ(box.GetAttachedRigidbody(), &body);
    ExpectNear(BodyVertices(box.GetFixtures()[0]), {{-1.5f, -0.5f}, {-1.5f, 0.5f}, {1.5f, -0.5f}, {1.5f, 0.5f}});
}

TEST_F(Collider2DTest, ReparentingMovesTheFixturesToTheNewBody)
{
    GameObject& owner = MakeGameObject("Body", Vector3f(5, 0, 0));
    Rigidbody2D& body = AddComponent<Rigidbody2D>(owner);
    GameObject& go = MakeGameObject("Circle", Vector3f(6, 0, 0));
    CircleCollider2D& circle = AddComponent<CircleCollider2D>(go);
    EXPECT_EQ(circle.GetAttachedRigidbody(), nullptr);

    // The circle keeps its world position when it gets a parent: x = 6 on a body at 5 gives a
    // local centre of 1.
    TransformOf(go).SetParent(&TransformOf(owner));
    ASSERT_EQ(circle.GetFixtures().size(), 1u);
    EXPECT_EQ(circle.GetAttachedRigidbody(), &body);
    const auto* shape = static_cast<const b2CircleShape*>(circle.GetFixtures()[0]->GetShape());
    EXPECT_NEAR(shape->m_p.x, 1.0f, 1e-5f);

    // Removing the parent has to move the fixture back to the shared body without any further
    // call.
    TransformOf(go).SetParent(nullptr);
    EXPECT_EQ(circle.GetAttachedRigidbody(), nullptr);
    EXPECT_EQ(circle.GetFixtures()[0]->GetBody(), GetPhysics2DStaticBody());
}

// A trigger's fixtures leave the body's mass rule: the centre moves back.
TEST_F(Collider2DTest, TriggerFixturesDoNotCountForMass)
{
    GameObject& go = MakeGameObject("Body");
    Rigidbody2D& body = AddComponent<Rigidbody2D>(go);
    BoxCollider2D& box = AddComponent<BoxCollider2D>(go);
    box.SetCenter(Vector2f(3, 0));
    // As the body's only solid fixture, the box pulls the centre of mass to its own centre. Once
    // it is a trigger, the centre returns to the origin, while the mass stays the one the
    // Rigidbody2D states.
    EXPECT_NEAR(body.GetBody()->GetLocalCenter().x, 3.0f, 1e-5f);
    box.SetIsTrigger(true);
    EXPECT_NEAR(body.GetBody()->GetLocalCenter().x, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(body.GetBody()->GetMass(), body.GetMass());
}

// A layer the matrix now forbids ends the contact at the next step.
TEST_F(Collider2DTest, ChangingTheLayerRefiltersTheFixtures)
{
    GameObject& ground = MakeGameObject("Ground");
    BoxCollider2D& floor = AddComponent<BoxCollider2D>(ground);
    floor.SetSize(Vector2f(10, 1));
    // The floor's top is at 0.5 and the falling box's bottom at 0.99 - 0.5 = 0.49, so the two
    // overlap by 0.01 and touch from the start.
    GameObject& faller = MakeGameObject("Faller", Vector3f(0, 0.99f, 0));
    AddComponent<Rigidbody2D>(faller);
    AddComponent<BoxCollider2D>(faller);
    // The world's contact list also holds pairs whose bounding boxes merely overlap, so IsTouching
    // has to be asked as well.
    auto touching = [] {
        int count = 0;
        for (b2Contact* c = GetPhysics2DWorld()->GetContactList(); c != nullptr; c = c->GetNext())
            count += c->IsTouching() ? 1 : 0;
        return count;
    };
    RunFixedSteps(2);
    ASSERT_EQ(touching(), 1);

    Physics2DSettings& settings = GetPhysics2DSettings();
    // The matrix has one row of bits per layer, and a pair appears in both rows: bit 8 of row 0
    // and bit 0 of row 8. Both are cleared to keep it symmetric. This is done before SetLayer, so
    // that refiltering finds the new rule.
    settings.m_LayerCollisionMatrix[0] &= ~(1u << 8);
    settings.m_LayerCollisionMatrix[8] &= ~1u;
    ground.SetLayer(8);
    RunFixedSteps(1);
    EXPECT_EQ(touching(), 0);
    // The settings are shared with other tests, so both rows get their full bits back.
    settings.m_LayerCollisionMatrix[0] = 0xFFFFFFFFu;
    settings.m_LayerCollisionMatrix[8] = 0xFFFFFFFFu;
}

// Box2D would abort on fixture changes inside its step: they are refused.
TEST_F(Collider2DTest, FixtureChangesInsideTheStepAreRefused)
{
    GameObject& ground = MakeGameObject("Ground");
    BoxCollider2D& floor = AddComponent<BoxCollider2D>(ground);
    GameObject& faller = MakeGameObject("Faller", Vector3f(0, 0.99f, 0));
    AddComponent<Rigidbody2D>(faller);
    AddComponent<BoxCollider2D>(faller);
    // Replaces the module's contact listener to get a call from inside the step, while the Box2D
    // world is locked.
    struct Meddler : b2ContactListener
    {
        BoxCollider2D* floor = nullptr;
        void BeginContact(b2Contact*) override { floor->SetSize(Vector2f(5, 5)); }
    } meddler;
    meddler.floor = &floor;
    // The unchanged pointer at the end shows that the old fixture was left in place and not
    // destroyed and rebuilt.
    b2Fixture* before = floor.GetFixtures()[0];
    GetPhysics2DWorld()->SetContactListener(&meddler);
    LogCapture log;
    RunFixedSteps(1);
    // Box2D keeps a bare pointer to its listener, and the meddler lives on this stack, so the
    // module's listener must be back before the test returns.
    GetPhysics2DWorld()->SetContactListener(&GetCollisionListener2D());
    EXPECT_TRUE(log.Contains("Cannot change 2D collider fixtures while the 2D world is stepping."));
    // One contact begins, so one refusal is logged, and nothing else may be reported.
    EXPECT_EQ(log.Count(), 1u);
    ASSERT_EQ(floor.GetFixtures().size(), 1u);
    EXPECT_EQ(floor.GetFixtures()[0], before);
}

// ---------------------------------------------------------------------------
// Transfer

template<class T>
T* RoundTrip(T& source)
{
    // Writes the source to bytes and reads them into a newly created object, so a field left out
    // of Transfer shows up as a default in the copy. The caller owns the copy and has to destroy
    // it.
    dynamic_array<UInt8> bytes = WriteObjectToBytes(source);
    T* copy = CreateObjectFromCode<T>();
    ReadObjectFromBytes(*copy, bytes);
    return copy;
}

TEST_F(Collider2DTest, TransferRoundTrips)
{
    PhysicsMaterial2D* material = CreateObjectFromCode<PhysicsMaterial2D>();

    BoxCollider2D* box = CreateObjectFromCode<BoxCollider2D>();
    // The reference travels as an instance ID, so the copy must name the same material object and
    // not a duplicate of it.
    box->m_Material = NamedPPtr<"PPtr<PhysicsMaterial2D>">(material->GetInstanceID());
    box->m_IsTrigger = true;
    // The values differ from the defaults (size 1 x 1, centre 0), otherwise a field that was never
    // read would go unnoticed.
    box->m_Size = Vector2f(2, 3);
    box->m_Center = Vector2f(-1, 4);
    BoxCollider2D* boxCopy = RoundTrip(*box);
    EXPECT_EQ(boxCopy->m_Material.GetInstanceID(), material->GetInstanceID());
    EXPECT_TRUE(boxCopy->m_IsTrigger);
    EXPECT_EQ(boxCopy->m_Size, Vector2f(2, 3));
    EXPECT_EQ(boxCopy->m_Center, Vector2f(-1, 4));

    CircleCollider2D* circle = CreateObjectFromCode<CircleCollider2D>();
    circle->m_Radius = 7;
    circle->m_Center = Vector2f(1, 2);
    CircleCollider2D* circleCopy = RoundTrip(*circle);
    EXPECT_FLOAT_EQ(circleCopy->m_Radius, 7);
    EXPECT_EQ(circleCopy->m_Center, Vector2f(1, 2));
    EXPECT_FALSE(circleCopy->m_IsTrigger);

    EdgeCollider2D* edge = CreateObjectFromCode<EdgeCollider2D>();
    const Vector2f points[3] = {{0, 0}, {1, 2}, {3, 4}};
    edge->SetPoints(points, 3);
    EdgeCollider2D* edgeCopy = RoundTrip(*edge);
    EXPECT_EQ(std::vector<Vector2f>(edgeCopy->m_Points.begin(), edgeCopy->m_Points.end()),
              std::vector<Vector2f>(points, points + 3));

    PolygonCollider2D* polygon = CreateObjectFromCode<PolygonCollider2D>();
    // Two paths test the nested arrays. Path 1 gets known points while path 0 keeps what it had,
    // and both are compared with the source, so neither the split between paths nor the point
    // order may change.
    polygon->SetPathCount(2);
    polygon->SetPath(1, points, 3);
    PolygonCollider2D* polygonCopy = RoundTrip(*polygon);
    ASSERT_EQ(polygonCopy->m_Poly.GetPathCount(), 2);
    for (int path = 0; path < 2; ++path)
    {
        const Polygon2D::Path& a = polygon->m_Poly.GetPath(path);
        const Polygon2D::Path& b = polygonCopy->m_Poly.GetPath(path);
        EXPECT_EQ(std::vector<Vector2f>(a.begin(), a.end()), std::vector<Vector2f>(b.begin(), b.end()));
    }

    for (Object* object : std::vector<Object*>{box, boxCopy, circle, circleCopy, edge, edgeCopy, polygon, polygonCopy, material})
        DestroyObjectChecked(object);
}
// A dotted path into the type tree and the type name expected there. For arrays, "Array.data"
// leads to the element, so the doubled "Array.data" of the polygon reaches a point within a path.
struct FieldCase
{
    const char* path;
    const char* type;
};

// The stored field names and types every file of these classes uses.
TEST_F(Collider2DTest, TypeTreesNameTheStoredFields)
{
    BoxCollider2D* box = CreateObjectFromCode<BoxCollider2D>();
    CircleCollider2D* circle = CreateObjectFromCode<CircleCollider2D>();
    EdgeCollider2D* edge = CreateObjectFromCode<EdgeCollider2D>();
    PolygonCollider2D* polygon = CreateObjectFromCode<PolygonCollider2D>();
    const struct
    {
        Object* object;
        const char* className;
        std::vector<FieldCase> fields;
    } classes[] = {
        {box, "BoxCollider2D", {{"m_Enabled", "UInt8"}, {"m_Material", "PPtr<PhysicsMaterial2D>"}, {"m_IsTrigger", "bool"},
                                {"m_Size", "Vector2f"}, {"m_Size.x", "float"}, {"m_Center", "Vector2f"}}},
        {circle, "CircleCollider2D", {{"m_Radius", "float"}, {"m_Center.y", "float"}}},
        {edge, "EdgeCollider2D", {{"m_Points", "vector"}, {"m_Points.Array.data", "Vector2f"}}},
        {polygon, "PolygonCollider2D",
         {{"m_Poly", "Polygon2D"}, {"m_Poly.m_Paths", "vector"}, {"m_Poly.m_Paths.Array.data", "vector"},
          {"m_Poly.m_Paths.Array.data.Array.data", "Vector2f"}}},
    };
    for (const auto& c : classes)
    {
        TypeTree tree;
        TypeTreeBuilder builder(tree, 0);
        c.object->TransferTypeTree(builder);
        // The root node carries the class name as its type; the fields are looked up below it.
        EXPECT_EQ(tree.m_Type, c.className);
        for (const FieldCase& field : c.fields)
        {
            const TypeTree* node = TypeTree::FindByPath(tree, field.path);
            // FindByPath gives null for a missing field, so the test stops here before the node is
            // used.
            ASSERT_NE(node, nullptr) << c.className << " " << field.path;
            EXPECT_EQ(node->m_Type, field.type) << c.className << " " << field.path;
        }
        DestroyObjectChecked(c.object);
    }
}
} // namespace collider2dtests
