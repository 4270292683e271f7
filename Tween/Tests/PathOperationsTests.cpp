/*
 * Checks the static path operations MeasurePath, PathPoint and PlaceOnPath on nodes given as
 * points and as transforms. Expected values come from simple geometry, from the curve helpers
 * MakeControlPoints and CurvePoint, or from one operation held against another: a placed target
 * must stand where PathPoint says. The error log is state shared by the steps of a test; several
 * tests end by expecting it empty, and the one for bad input expects one entry per call and clears
 * it before the next. The last test makes the calls through the class description, by name and
 * argument types.
 */
#include "Tween/Tests/PathTestSupport.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Testing/CallByName.h"

#include <cmath>
#include <functional>
#include <limits>

using managed::Ref;
using managed::Value;
using Tween::Tweener;
using Tween::Tests::LoggedErrors;
using Tween::Tests::PathFakeNode;
using Tween::Tests::PathSceneTest;
using VelmoEngine::Vector3;
using PointNodes = Tweener::Vector3Array;

namespace {

::testing::AssertionResult PlacedNear(const Vector3& actual, const Vector3& expected)
{
    // The engine's equality allows a small difference, which curve arithmetic needs; the failure
    // message prints both vectors to show how far off the point is.
    if (Vector3::op_Equality(actual, expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Exact, component by component, for answers that must be the very same numbers: a repeated
// calculation, a zero result, a target that has not moved. A NaN component makes it false, even
// against itself.
bool SameVector(const Vector3& a, const Vector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The curve's length from many more samples than MeasurePath takes.
float DenseCurveLength(const Ref<PointNodes>& nodes)
{
    // The curve runs on the padded control points, not on the bare nodes.
    Ref<PointNodes> control = Tweener::MakeControlPoints(nodes);
    constexpr int kSamples = 20000;
    // Summed in double, because 20000 small additions to a float total would pile up rounding and
    // could blur the 0.1 percent comparison.
    double length = 0.0;
    Vector3 previous = Tweener::CurvePoint(control, 0.0f);
    for (int i = 1; i <= kSamples; ++i)
    {
        // The cast keeps the division in floating point; in integers each fraction but the last
        // would be 0. The last sample is exactly 1, the end of the path.
        const Vector3 current = Tweener::CurvePoint(control, static_cast<float>(i) / kSamples);
        length += Vector3::Distance(previous, current);
        previous = current;
    }
    return static_cast<float>(length);
}

} // namespace

TEST_F(PathSceneTest, StraightPathsMeasureTheirLength)
{
    struct Case
    {
        const char* what;
        std::vector<Vector3> nodes;
        float length;
    };
    // The diagonal differs by (3, 4, 0), so its length is 5. The three nodes in a row check that
    // the sections add up: 3 + 3 = 6.
    const Case cases[] = {
        {"two nodes 10 apart", {{0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}}, 10.0f},
        {"two nodes on a diagonal", {{1.0f, 2.0f, 3.0f}, {4.0f, 6.0f, 3.0f}}, 5.0f},
        {"evenly spaced nodes on a line", {{0.0f, 0.0f, 0.0f}, {0.0f, 3.0f, 0.0f}, {0.0f, 6.0f, 0.0f}}, 6.0f},
    };
    for (const Case& c : cases)
    {
        Ref<PointNodes> points = PointNodes::Create(std::span<const Vector3>(c.nodes));
        EXPECT_NEAR(Tweener::MeasurePath(points), c.length, 1e-4f) << c.what;

        // Pointers to the nodes are kept while more are added, so AddNode must not move those it
        // has already handed out.
        std::vector<PathFakeNode*> scene;
        for (const Vector3& p : c.nodes)
            scene.push_back(&AddNode(p));
        Ref<Tweener::TransformArray> transforms = Tweener::TransformArray::Create(static_cast<int32_t>(scene.size()));
        for (size_t i = 0; i < scene.size(); ++i)
            (*transforms)[static_cast<int32_t>(i)] = scene[i]->transform;
        // Compared exactly: transforms at the same positions must feed the same numbers into the
        // same arithmetic.
        EXPECT_EQ(Tweener::MeasurePath(transforms), Tweener::MeasurePath(points)) << c.what;
    }
    EXPECT_TRUE(LoggedErrors().empty());
}

// Straight samples cut the bends: a little short of the curve, never longer.
TEST_F(PathSceneTest, BentPathMeasuresJustUnderItsCurve)
{
    Ref<PointNodes> nodes = PointNodes::Create({{0.0f, 0.0f, 0.0f}, {4.0f, 3.0f, 0.0f}, {8.0f, -2.0f, 1.0f},
                                                {9.0f, 5.0f, 2.0f}});
    const float measured = Tweener::MeasurePath(nodes);
    const float dense = DenseCurveLength(nodes);
    // A chord is no longer than the arc it spans, so coarser sampling falls short; the next line
    // holds the shortfall under 0.1 percent.
    EXPECT_LE(measured, dense);
    EXPECT_GT(measured, dense * 0.999f);
    // The curve is longer than the polyline through its nodes.
    EXPECT_GT(measured, 5.0f + std::sqrt(41.0f) + std::sqrt(51.0f));
}

TEST_F(PathSceneTest, PathPointRunsFromTheFirstNodeToTheLast)
{
    const Vector3 a(0.0f, 0.0f, 0.0f), b(2.0f, 4.0f, 0.0f), c(6.0f, 4.0f, -2.0f);
    Ref<PointNodes> points = PointNodes::Create({a, b, c});
    Ref<Tweener::TransformArray> transforms = TransformsOf({&AddNode(a), &AddNode(b), &AddNode(c)});
    // Three nodes make two sections, so 0.5 * 2 = 1 falls on the join, which is b itself. Negative
    // zero counts as 0 and not as a negative fraction.
    const struct
    {
        float fraction;
        Vector3 expected;
    } cases[] = {{0.0f, a}, {0.5f, b}, {1.0f, c}, {-0.0f, a}};
    for (const auto& k : cases)
    {
        EXPECT_TRUE(PlacedNear(Tweener::PathPoint(points, k.fraction), k.expected)) << k.fraction;
        EXPECT_TRUE(PlacedNear(Tweener::PathPoint(transforms, k.fraction), k.expected)) << k.fraction;
    }
    // Past 1 the last section goes on.
    EXPECT_TRUE(
        SameVector(Tweener::PathPoint(points, 1.25f), Tweener::CurvePoint(Tweener::MakeControlPoints(points), 1.25f)));
    EXPECT_TRUE(LoggedErrors().empty());
}

TEST_F(PathSceneTest, TransformNodesAreReadAtEachCall)
{
    PathFakeNode& start = AddNode({0.0f, 0.0f, 0.0f});
    PathFakeNode& end = AddNode({10.0f, 0.0f, 0.0f});
    Ref<Tweener::TransformArray> nodes = TransformsOf({&start, &end});
    EXPECT_TRUE(PlacedNear(Tweener::PathPoint(nodes, 1.0f), {10.0f, 0.0f, 0.0f}));
    EXPECT_NEAR(Tweener::MeasurePath(nodes), 10.0f, 1e-4f);

    // Moved between calls on the same array: a stored position or length would still answer with
    // the old end at 10 units, where 4 is expected.
    end.position = {0.0f, 0.0f, 4.0f};
    EXPECT_TRUE(PlacedNear(Tweener::PathPoint(nodes, 1.0f), {0.0f, 0.0f, 4.0f}));
    EXPECT_NEAR(Tweener::MeasurePath(nodes), 4.0f, 1e-4f);

    PathFakeNode& mover = AddNode({-1.0f, -1.0f, -1.0f});
    Tweener::PlaceOnPath(mover.transform, nodes, 0.5f);
    EXPECT_TRUE(PlacedNear(mover.position, {0.0f, 0.0f, 2.0f}));
}

// Every target form and node form moves the target's transform to the path point.
TEST_F(PathSceneTest, PlaceOnPathMovesEachKindOfTarget)
{
    const Vector3 a(1.0f, 0.0f, 0.0f), b(3.0f, 2.0f, 0.0f), c(3.0f, 6.0f, 1.0f);
    Ref<PointNodes> points = PointNodes::Create({a, b, c});
    Ref<Tweener::TransformArray> transforms = TransformsOf({&AddNode(a), &AddNode(b), &AddNode(c)});
    // The placing forms are held to PathPoint's own answer at the same fraction, so this test
    // shows that the operations agree; other tests check the value of the point.
    const Vector3 expected = Tweener::PathPoint(points, 0.3f);
    using Place = void (*)(PathFakeNode&, const Ref<PointNodes>&, const Ref<Tweener::TransformArray>&);
    // The lambdas capture nothing, since only such lambdas turn into a plain function pointer. The
    // node arrays are therefore passed in, and each lambda uses the one for its overload.
    const struct
    {
        const char* what;
        Place place;
    } cases[] = {
        {"game object, points",
         [](PathFakeNode& n, const Ref<PointNodes>& p, const Ref<Tweener::TransformArray>&) {
             Tweener::PlaceOnPath(n.gameObject, p, 0.3f);
         }},
        {"game object, transforms",
         [](PathFakeNode& n, const Ref<PointNodes>&, const Ref<Tweener::TransformArray>& t) {
             Tweener::PlaceOnPath(n.gameObject, t, 0.3f);
         }},
        {"transform, points",
         [](PathFakeNode& n, const Ref<PointNodes>& p, const Ref<Tweener::TransformArray>&) {
             Tweener::PlaceOnPath(n.transform, p, 0.3f);
         }},
        {"transform, transforms",
         [](PathFakeNode& n, const Ref<PointNodes>&, const Ref<Tweener::TransformArray>& t) {
             Tweener::PlaceOnPath(n.transform, t, 0.3f);
         }},
    };
    for (const auto& k : cases)
    {
        // A new target for each form, off the path, so a call that did nothing would fail and no
        // form can pass on another's move.
        PathFakeNode& target = AddNode({-5.0f, -5.0f, -5.0f});
        k.place(target, points, transforms);
        EXPECT_TRUE(PlacedNear(target.position, expected)) << k.what;
    }
    EXPECT_TRUE(LoggedErrors().empty());
}

// Bad input: one error naming the operation, a neutral answer, and the target left where it was.
TEST_F(PathSceneTest, BadPathInputIsLoggedAndChangesNothing)
{
    PathFakeNode& a = AddNode({0.0f, 0.0f, 0.0f});
    PathFakeNode& gone = AddNode({9.0f, 0.0f, 0.0f});
    Destroy(*gone.transform);
    Ref<PointNodes> good = PointNodes::Create({{0.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}});
    Ref<PointNodes> single = PointNodes::Create({{1.0f, 1.0f, 1.0f}});
    Ref<Tweener::TransformArray> withNull = TransformsOf({&a, nullptr});
    Ref<Tweener::TransformArray> withDestroyed = TransformsOf({&a, &gone});
    // NaN fails every ordered comparison, so a check for a fraction below 0 would not catch it by
    // itself.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Finite, but times the two sections of three nodes it is not.
    const float huge = std::numeric_limits<float>::max();
    // Two nodes would not do: with one section the largest float stays finite, while times 2 it
    // becomes infinite.
    Ref<PointNodes> threeNodes = PointNodes::Create({{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.0f}});

    struct Case
    {
        const char* what;
        std::function<float()> measure;           // empty: no measuring form
        std::function<Vector3()> point;           // empty: no point form
        std::function<void(PathFakeNode&)> place;  // empty: no placing form
        const char* errorStart;
    };
    // A null array counts as 0 nodes. The last case pairs a null target with nodes that are bad as
    // well, and the error has to name the target, so the target is checked first. A nullptr in a
    // column leaves that function empty, and its form is skipped.
    const Case cases[] = {
        {"null points", [] { return Tweener::MeasurePath(Ref<PointNodes>()); },
         [] { return Tweener::PathPoint(Ref<PointNodes>(), 0.5f); },
         [](PathFakeNode& t) { Tweener::PlaceOnPath(t.transform, Ref<PointNodes>(), 0.5f); },
         "a path needs at least 2 nodes, got 0"},
        {"null transforms", [] { return Tweener::MeasurePath(Ref<Tweener::TransformArray>()); },
         [] { return Tweener::PathPoint(Ref<Tweener::TransformArray>(), 0.5f); },
         [](PathFakeNode& t) { Tweener::PlaceOnPath(t.gameObject, Ref<Tweener::TransformArray>(), 0.5f); },
         "a path needs at least 2 nodes, got 0"},
        {"one node", [&] { return Tweener::MeasurePath(single); }, [&] { return Tweener::PathPoint(single, 0.0f); },
         [&](PathFakeNode& t) { Tweener::PlaceOnPath(t.gameObject, single, 0.0f); },
         "a path needs at least 2 nodes, got 1"},
        {"null node transform", [&] { return Tweener::MeasurePath(withNull); },
         [&] { return Tweener::PathPoint(withNull, 0.5f); },
         [&](PathFakeNode& t) { Tweener::PlaceOnPath(t.transform, withNull, 0.5f); }, "node 1 is null or destroyed"},
        {"destroyed node transform", [&] { return Tweener::MeasurePath(withDestroyed); },
         [&] { return Tweener::PathPoint(withDestroyed, 0.5f); },
         [&](PathFakeNode& t) { Tweener::PlaceOnPath(t.gameObject, withDestroyed, 0.5f); },
         "node 1 is null or destroyed"},
        {"negative fraction", nullptr, [&] { return Tweener::PathPoint(good, -0.25f); },
         [&](PathFakeNode& t) { Tweener::PlaceOnPath(t.transform, good, -0.25f); },
         "the fraction must be a finite number of 0 or more"},
        {"NaN fraction", nullptr, [&] { return Tweener::PathPoint(good, nan); },
         [&](PathFakeNode& t) { Tweener::PlaceOnPath(t.gameObject, good, nan); },
         "the fraction must be a finite number of 0 or more"},
        {"infinite fraction", nullptr, [&] { return Tweener::PathPoint(good, inf); },
         [&](PathFakeNode& t) { Tweener::PlaceOnPath(t.transform, good, inf); },
         "the fraction must be a finite number of 0 or more"},
        {"fraction beyond any section", nullptr, [&] { return Tweener::PathPoint(threeNodes, huge); },
         [&](PathFakeNode& t) { Tweener::PlaceOnPath(t.transform, threeNodes, huge); },
         "the fraction must be a finite number of 0 or more"},
        {"null game object", nullptr, nullptr,
         [&](PathFakeNode&) { Tweener::PlaceOnPath(Ref<VelmoEngine::GameObject>(), good, 0.5f); },
         "the target game object is null or destroyed"},
        {"null transform", nullptr, nullptr,
         [&](PathFakeNode&) { Tweener::PlaceOnPath(Ref<VelmoEngine::Transform>(), withNull, 0.5f); },
         "the target transform is null or destroyed"},
    };
    // A failed count returns from the lambda before the clear, so the next form of that case sees
    // the old entries too. Searching with rfind from position 0 matches only at the start of the
    // message, so the operation's name must come first and the rest after the expected text may
    // vary.
    const auto expectOneError = [](const char* what, const char* form, const std::string& op, const char* text) {
        ASSERT_EQ(LoggedErrors().size(), 1u) << what << ", " << form;
        EXPECT_EQ(LoggedErrors()[0].rfind(op + ": " + text, 0), 0u) << LoggedErrors()[0];
        LoggedErrors().clear();
    };
    for (const Case& c : cases)
    {
        LoggedErrors().clear();
        if (c.measure)
        {
            // The neutral answers are exact: 0 for a length here and the zero vector for a point
            // below.
            EXPECT_EQ(c.measure(), 0.0f) << c.what;
            expectOneError(c.what, "measure", "Tweener.MeasurePath", c.errorStart);
        }
        if (c.point)
        {
            EXPECT_TRUE(SameVector(c.point(), Vector3::get_zero())) << c.what;
            expectOneError(c.what, "point", "Tweener.PathPoint", c.errorStart);
        }
        // The two null-target cases ignore this node, so for them the position check holds by
        // itself and the logged error is the real test.
        PathFakeNode& target = AddNode({7.0f, 7.0f, 7.0f});
        c.place(target);
        EXPECT_TRUE(SameVector(target.position, Vector3(7.0f, 7.0f, 7.0f))) << c.what;
        expectOneError(c.what, "place", "Tweener.PlaceOnPath", c.errorStart);
    }
}

// Scripts reach every overload by name and argument types.
TEST_F(PathSceneTest, PathOperationsAreDeclaredForScripts)
{
    const managed::Class* klass = managed::ClassOf<Tweener>();
    PathFakeNode& a = AddNode({0.0f, 0.0f, 0.0f});
    PathFakeNode& b = AddNode({0.0f, 8.0f, 0.0f});
    Ref<PointNodes> points = PointNodes::Create({a.position, b.position});
    Ref<Tweener::TransformArray> transforms = TransformsOf({&a, &b});

    // Two node forms here and two target forms below give the four combinations that PlaceOnPath
    // accepts in these tests.
    for (const Value& nodes : {Value::FromObject(points), Value::FromObject(transforms)})
    {
        const Value measureArgs[] = {nodes};
        const Value measured = managed::testing::CallOn(klass, Value(), "MeasurePath", measureArgs);
        // Stops the test before float32 is read from a value of another kind.
        ASSERT_EQ(measured.kind, managed::ValueKind::Float);
        EXPECT_NEAR(measured.float32, 8.0f, 1e-4f);

        const Value pointArgs[] = {nodes, Value::Float(0.25f)};
        // A quarter of the 8 units gives y = 2. The returned vector is compared as raw bytes, so a
        // difference in the last bit counts.
        EXPECT_EQ(managed::testing::CallForBytes(klass, Value(), "PathPoint", pointArgs),
                  managed::testing::BytesOf(Vector3(0.0f, 2.0f, 0.0f)));

        for (bool byGameObject : {true, false})
        {
            PathFakeNode& target = AddNode({3.0f, 3.0f, 3.0f});
            const Value placeArgs[] = {byGameObject ? Value::FromObject(target.gameObject)
                                                    : Value::FromObject(target.transform),
                                       nodes, Value::Float(0.75f)};
            // The lookup goes by argument types, so an undeclared overload shows up as null, and
            // the assert stops the test before the call through it.
            const managed::Method* place = managed::testing::FindDeclared(klass, "PlaceOnPath", placeArgs);
            ASSERT_NE(place, nullptr);
            EXPECT_TRUE(place->IsStatic());
            Value result;
            EXPECT_TRUE(place->Invoke(Value(), placeArgs, &result, nullptr));
            // Three quarters of 8 is 6; the target began at (3, 3, 3), off the path.
            EXPECT_TRUE(PlacedNear(target.position, {0.0f, 6.0f, 0.0f}));
        }
    }
    EXPECT_TRUE(LoggedErrors().empty());
}
