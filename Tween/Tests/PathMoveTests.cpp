// The path move on a fake transform: the control points (from the object or not, closed paths, transform nodes),
// the pace over the padded points, the clamped curve parameter, the point watched ahead, and bad paths.

#include "Tween/Tests/FollowTestSupport.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenMessages.h"
#include "Tween/TweenNames.h"

#include "Platform/Managed/Exception.h"

#include <vector>

namespace Tween::Tests {
namespace {

using managed::Hashtable;
using managed::Ref;
using VelmoEngine::Vector3;

// Tests drive the move in two ways. Prepared and StepAt call the preparation and the step by hand
// on the fixture's own tween, so a test picks a progress without time passing; Started and
// RunToEnd take a move through its launch and its frames.
class PathMoveTest : public FollowTweenTest
{
protected:
    static Ref<managed::Object> Points(std::initializer_list<Vector3> points)
    {
        return Ref<managed::Object>(Tweener::Vector3Array::Create(points));
    }

    // A path move's table; Linear unless told otherwise.
    using Entries = std::vector<std::pair<const char*, Ref<managed::Object>>>;
    // The given entries go in first, so the kind, variant and waypoints set afterwards win over
    // entries with the same keys.
    static Ref<Hashtable> PathTable(Ref<managed::Object> waypoints, const Entries& entries = {})
    {
        Ref<Hashtable> table = MakeTable({});
        for (const auto& [key, value] : entries)
            table->Set(K(key), value);
        table->Set(K(Params::kKind), K(Kinds::kMotion));
        table->Set(K(Params::kVariant), K(Kinds::kToward));
        table->Set(K(Params::kWaypoints), waypoints);
        if (!table->ContainsKey(K(Params::kEasing)))
            table->Set(K(Params::kEasing), managed::Box(Tweener::EaseType::Linear));
        return table;
    }

    // The test's own component prepared on the object (no launch).
    void Prepared(FollowFakeObject& o, Ref<Hashtable> table)
    {
        Host(o);
        tween->arguments = table;
        tween->easeFunction = &Tweener::Linear;
        tween->PreparePathMove();
    }

    // Puts the progress in directly and applies a single step, so no frame time enters into the
    // result.
    void StepAt(float progress)
    {
        tween->fraction = progress;
        tween->StepPathMove();
    }

    // A count mismatch ends this helper before the loop, which could otherwise index past the
    // array; the calling test still goes on.
    static void ExpectPoints(const Tweener::Vector3Array& actual, const std::vector<Vector3>& expected)
    {
        ASSERT_EQ(actual.GetLength(), static_cast<int32_t>(expected.size()));
        int32_t i = 0;
        for (const Vector3& point : expected)
        {
            SCOPED_TRACE(i);
            ExpectVector(actual[i++], point);
        }
    }

    static std::vector<Vector3> Listed(const Tweener::Vector3Array& points)
    {
        return std::vector<Vector3>(points.AsSpan().begin(), points.AsSpan().end());
    }
};

// Each end gets one extra point, mirrored through the end: from (0, 0, 5) towards (0, 0, 0) the
// leading one is (0, 0, 5) + (0, 0, 5) = (0, 0, 10), and after (10, 0, 0) comes (20, 0, 0). A
// closed path takes its neighbours across the join instead: the last point but one, (10, 0, 10),
// in front and the second, (10, 0, 0), behind.
TEST_F(PathMoveTest, ControlPointsStartAtTheObjectUnlessItStandsOnThePathOrIsToldNot)
{
    struct Case
    {
        const char* name;
        Vector3 object;
        Ref<Hashtable> table;
        std::vector<Vector3> control;
    };
    // Four cases share this array, so a preparation that wrote into it would throw off the cases
    // after it.
    const Ref<managed::Object> straight = Points({{0, 0, 0}, {10, 0, 0}});
    const Case cases[] = {
        {"from the object", {0, 0, 5}, PathTable(straight),
         {{0, 0, 10}, {0, 0, 5}, {0, 0, 0}, {10, 0, 0}, {20, 0, 0}}},
        {"fromcurrent true", {0, 0, 5}, PathTable(straight, {{Params::kFromCurrent, B(true)}}),
         {{0, 0, 10}, {0, 0, 5}, {0, 0, 0}, {10, 0, 0}, {20, 0, 0}}},
        {"fromcurrent false", {0, 0, 5}, PathTable(straight, {{Params::kFromCurrent, B(false)}}),
         {{-10, 0, 0}, {0, 0, 0}, {10, 0, 0}, {20, 0, 0}}},
        // Within the engine's equality of points, the object stands on the first point.
        {"on the first point", {0, 0, 1e-6f}, PathTable(straight),
         {{-10, 0, 0}, {0, 0, 0}, {10, 0, 0}, {20, 0, 0}}},
        // Back to its start: the points across the join.
        {"closed", {0, 0, 0}, PathTable(Points({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 0}})),
         {{10, 0, 10}, {0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 0}, {10, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FollowFakeObject& o = AddObject(c.object);
        Prepared(o, c.table);
        ASSERT_TRUE(tween->vectorValues);
        ExpectPoints(*tween->vectorValues, c.control);
        // The spline keeps a copy of its own.
        ASSERT_TRUE(tween->spline);
        // Two separate arrays, so a change to one leaves the other alone; for the copy only the
        // count is compared, not the values.
        EXPECT_NE(tween->spline->points.Get(), tween->vectorValues.Get());
        EXPECT_EQ(Listed(*tween->spline->points).size(), c.control.size());
        ExpectVector(o.position, c.object);
        EXPECT_FALSE(c.table->ContainsKey(K(Params::kWatchPoint)));
    }
}

TEST_F(PathMoveTest, TransformNodesGiveTheirWorldPositionsAtPreparation)
{
    FollowFakeObject& a = AddObject(Vector3(0.0f, 0.0f, 0.0f));
    FollowFakeObject& b = AddObject(Vector3(0.0f, 4.0f, 0.0f));
    Ref<Tweener::TransformArray> nodes = Tweener::TransformArray::Create(2);
    (*nodes)[0] = a.transform;
    (*nodes)[1] = b.transform;
    FollowFakeObject& o = AddObject();
    Prepared(o, PathTable(Ref<managed::Object>(nodes)));
    // Moved after the preparation: the control points below still hold (0, 4, 0) and its mirrored
    // (0, 8, 0), and the final step lands on the old place too, so the nodes are not read again.
    b.position = Vector3(9.0f, 9.0f, 9.0f);
    ExpectPoints(*tween->vectorValues, {{0, -4, 0}, {0, 0, 0}, {0, 4, 0}, {0, 8, 0}});
    StepAt(1.0f);
    ExpectVector(o.position, Vector3(0.0f, 4.0f, 0.0f));
}

// The pace runs over the control points padded once more: a straight 10-unit path measures 30 there.
TEST_F(PathMoveTest, AStraightTenUnitPathAtPaceTenTakesThreeSeconds)
{
    FollowFakeObject& o = AddObject();
    Ref<Tweener> t = Started(o, PathTable(Points({{0, 0, 0}, {10, 0, 0}}), {{Params::kPace, F(10.0f)}}));
    ASSERT_TRUE(t);
    // The object stands on the first waypoint, so the control points are at x = -10, 0, 10 and 20.
    // That is 30 units, and 30 / 10 gives 3 s, where the 10 units travelled would give 1 s.
    EXPECT_NEAR(t->tweenDuration, 3.0f, 1e-4f);
    const int frames = RunToEnd(*t);
    // 180 frames of 1/60 s, give or take the float sum, then the completion.
    EXPECT_GE(frames, 180);
    EXPECT_LE(frames, 182);
    ExpectNear(o.position, Vector3(10.0f, 0.0f, 0.0f), 1e-5f);
    EXPECT_TRUE(LoggedErrors().empty());
}

TEST_F(PathMoveTest, TheCurveParameterIsClampedToThePathsEnds)
{
    struct Case
    {
        Tweener::EasingFunction ease;
        float progress;
        Vector3 expected;
    };
    const Case cases[] = {
        {&Tweener::Linear, 0.0f, {0, 0, 0}},      {&Tweener::Linear, 0.5f, {5, 0, 0}},
        {&Tweener::Linear, 1.0f, {10, 0, 0}},
        // Back out overshoots 1 late in the tween, back in undershoots 0 early.
        {&Tweener::BackOut, 0.7f, {10, 0, 0}},    {&Tweener::BackIn, 0.2f, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        FollowFakeObject& o = AddObject();
        Prepared(o, PathTable(Points({{0, 0, 0}, {10, 0, 0}})));
        // Replaces the Linear that Prepared has set, before the step reads it.
        tween->easeFunction = c.ease;
        const float t = (tween.Get()->*c.ease)(0.0f, 1.0f, c.progress);
        // Makes sure that a Back easing really leaves 0..1 at this progress; otherwise the case
        // could pass without putting the clamp to the test.
        ASSERT_TRUE(c.ease == &Tweener::Linear || t < 0.0f || t > 1.0f) << t;
        StepAt(c.progress);
        ExpectNear(o.position, c.expected, 1e-5f);
        ExpectVector(tween->positionAfter, o.position);
        EXPECT_TRUE(LoggedErrors().empty());
    }
}

TEST_F(PathMoveTest, FacealongWatchesAPointAheadOnTheCurve)
{
    struct Case
    {
        const char* name;
        Entries entries;
        float progress;
        float aheadX;  // along the straight path (0, 0, 0) .. (10, 0, 0); -1: nothing watched
    };
    // The lead is added to the progress: 0.5 with the default gives 0.55, so x = 5.5, and 0.5 +
    // 0.25 gives 7.5. From 0.98 the sum would pass 1 and stops there, at x = 10. The control
    // points are evenly spaced 10 units apart, so x is ten times the curve parameter.
    const Case cases[] = {
        {"default lead", {{Params::kFaceAlong, B(true)}}, 0.5f, 5.5f},
        {"given lead", {{Params::kFaceAlong, B(true)}, {Params::kLeadFraction, F(0.25f)}}, 0.5f, 7.5f},
        // The lead is capped at the end before easing.
        {"capped", {{Params::kFaceAlong, B(true)}}, 0.98f, 10.0f},
        {"facealong false", {{Params::kFaceAlong, B(false)}}, 0.5f, -1.0f},
        {"no facealong", {}, 0.5f, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FollowFakeObject& o = AddObject();
        Ref<Hashtable> table = PathTable(Points({{0, 0, 0}, {10, 0, 0}}), c.entries);
        Prepared(o, table);
        StepAt(c.progress);
        // One check for both outcomes: the key must be there exactly when the case names a point,
        // and the read below relies on it.
        ASSERT_EQ(table->ContainsKey(K(Params::kWatchPoint)), c.aheadX >= 0.0f);
        if (c.aheadX >= 0.0f)
            ExpectNear(Table::Read<Vector3>(table, Params::kWatchPoint), Vector3(c.aheadX, 0.0f, 0.0f), 1e-5f);
    }
}

TEST_F(PathMoveTest, AMovingObjectFacesAlongItsPath)
{
    FollowFakeObject& o = AddObject();
    // The path turns at (10, 0, 0) from +x to -z, so an object still facing along the first leg at
    // the end would fail the yaw check.
    Ref<Tweener> t = Started(o, PathTable(Points({{0, 0, 0}, {10, 0, 0}, {10, 0, -10}}), {{Params::kFaceAlong, B(true)}}));
    ASSERT_TRUE(t);
    RunToEnd(*t);
    ExpectNear(o.position, Vector3(10.0f, 0.0f, -10.0f), 1e-4f);
    // Heading down -z at the end (a yaw of 180 degrees), the smoothed facing a little behind the curve's turn.
    EXPECT_NEAR(EulerOf(o).y, 180.0f, 5.0f);
}

TEST_F(PathMoveTest, PathsOfFewerThanTwoPointsOrWithAMissingNodeAreRefused)
{
    FollowFakeObject& gone = AddObject();
    // The array below still holds a reference to this transform after its destruction, a different
    // case from the empty slot in withNull.
    DestroyTwin(*gone.transform);
    FollowFakeObject& node = AddObject(Vector3(1.0f, 0.0f, 0.0f));
    Ref<Tweener::TransformArray> withGone = Tweener::TransformArray::Create(2);
    (*withGone)[0] = node.transform;
    (*withGone)[1] = gone.transform;
    // Slot 0 is left unfilled, so here the missing node is a null and comes first, not second.
    Ref<Tweener::TransformArray> withNull = Tweener::TransformArray::Create(2);
    (*withNull)[1] = node.transform;
    struct Case
    {
        const char* name;
        Ref<managed::Object> waypoints;
        const char* error;
    };
    const Case cases[] = {
        {"one point", Points({{5, 0, 0}}), Messages::kPathMoveTooFewPoints},
        {"no points", Points({}), Messages::kPathMoveTooFewPoints},
        {"no transforms", Ref<managed::Object>(Tweener::TransformArray::Create(0)), Messages::kPathMoveTooFewPoints},
        {"null", nullptr, Messages::kPathMoveTooFewPoints},
        {"destroyed node", Ref<managed::Object>(withGone), Messages::kPathMoveMissingNode},
        {"null node", Ref<managed::Object>(withNull), Messages::kPathMoveMissingNode},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoggedErrors().clear();
        FollowFakeObject& o = AddObject(Vector3(2.0f, 2.0f, 2.0f));
        Ref<Hashtable> table = PathTable(c.waypoints);
        Ref<Tweener> t = Started(o, table);
        // A refused move still hands back its tweener. The refusal shows in one logged error, the
        // destroyed component, the table gone from the tween list and no step left to apply.
        ASSERT_TRUE(t);
        ASSERT_EQ(LoggedErrors().size(), 1u);
        EXPECT_EQ(LoggedErrors()[0], c.error);
        EXPECT_TRUE(WasDestroyed(*t));
        EXPECT_FALSE(Tweener::tweenList->Contains(table));
        EXPECT_TRUE(t->applyStep == nullptr);
        t->Update();
        ExpectVector(o.position, Vector3(2.0f, 2.0f, 2.0f));
    }
}

TEST_F(PathMoveTest, WaypointsOfAnotherTypeRaise)
{
    FollowFakeObject& o = AddObject();
    Prepared(o, PathTable(Points({{0, 0, 0}, {1, 0, 0}})));
    // A boxed float is neither kind of array. Null or short waypoints are logged and refused,
    // while a wrong type throws out of the preparation.
    tween->arguments = PathTable(F(3.0f));
    EXPECT_THROW(tween->PreparePathMove(), managed::ThrownException);
}

} // namespace
} // namespace Tween::Tests
