// The move tweens on a fake transform: destinations and offsets from the table, the pace, the end of the default
// curve, translation along the axes of preparation time, movement of others adding up, facing the destination and
// the rigid-body hand-over (also of the path move).

#include "Tween/Tests/FollowTestSupport.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"

#include "Platform/Managed/Box.h"

#include <functional>

namespace Tween::Tests {
namespace {

using managed::Hashtable;
using managed::Ref;
using VelmoEngine::Quaternion;
using VelmoEngine::Vector3;

class MoveTweenTest : public FollowTweenTest
{
protected:
    // A motion table of the variant; Linear unless easing is given later.
    static Ref<Hashtable> Motion(const char* variant,
                                 std::initializer_list<std::pair<const char*, Ref<managed::Object>>> entries,
                                 bool linear = true)
    {
        Ref<Hashtable> table = managed::New<Hashtable>();
        table->Set(K(Params::kKind), K(Kinds::kMotion));
        table->Set(K(Params::kVariant), K(variant));
        if (linear)
            table->Set(K(Params::kEasing), managed::Box(Tweener::EaseType::Linear));
        for (const auto& [key, value] : entries)
            table->Set(K(key), value);
        return table;
    }

    // The test's own component prepared on the object with the table (no launch).
    void Prepared(FollowFakeObject& o, Ref<Hashtable> table, bool by)
    {
        Host(o);
        tween->arguments = table;
        tween->easeFunction = &Tweener::Linear;
        if (by)
            tween->PrepareMoveBy();
        else
            tween->PrepareMoveTo();
    }

    void StepAt(float progress, bool by)
    {
        tween->fraction = progress;
        if (by)
            tween->StepMoveBy();
        else
            tween->StepMoveTo();
    }
};

TEST_F(MoveTweenTest, DestinationsAndOffsetsFromTheTable)
{
    FollowFakeObject& goal = AddObject(Vector3(7.0f, 8.0f, 9.0f));
    struct Case
    {
        const char* name;
        bool by;
        std::function<Ref<Hashtable>()> table;
        Vector3 destination;  // from the start (1, 2, 3)
    };
    const Case cases[] = {
        {"only axisy", false, [] { return Motion(Kinds::kToward, {{Params::kAxisY, F(5.0f)}}); },
         Vector3(1.0f, 5.0f, 3.0f)},
        {"place point", false, [] { return Motion(Kinds::kToward, {{Params::kPlace, V(Vector3(-4, 0, 6))}}); },
         Vector3(-4.0f, 0.0f, 6.0f)},
        {"place transform", false,
         [&] { return Motion(Kinds::kToward, {{Params::kPlace, Ref<managed::Object>(goal.transform)}}); },
         Vector3(7.0f, 8.0f, 9.0f)},
        // With place given, the axis keys are not read, even when place holds neither a point nor a transform.
        {"unusable place", false,
         [] { return Motion(Kinds::kToward, {{Params::kPlace, F(3.0f)}, {Params::kAxisX, F(9.0f)}}); },
         Vector3(1.0f, 2.0f, 3.0f)},
        {"no destination", false, [] { return Motion(Kinds::kToward, {}); }, Vector3(1.0f, 2.0f, 3.0f)},
        {"extent", true, [] { return Motion(Kinds::kRelative, {{Params::kExtent, V(Vector3(1, -1, 2))}}); },
         Vector3(2.0f, 1.0f, 5.0f)},
        {"axis offsets", true,
         [] { return Motion(Kinds::kPlus, {{Params::kAxisX, F(2.0f)}, {Params::kAxisZ, F(-3.0f)}}); },
         Vector3(3.0f, 2.0f, 0.0f)},
        {"extent before axes", true,
         [] { return Motion(Kinds::kRelative, {{Params::kExtent, V(Vector3(0, 0, 1))}, {Params::kAxisX, F(9.0f)}}); },
         Vector3(1.0f, 2.0f, 4.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FollowFakeObject& o = AddObject(Vector3(1.0f, 2.0f, 3.0f));
        SetEuler(o, Vector3(0.0f, 30.0f, 0.0f));
        Prepared(o, c.table(), c.by);
        const Tweener::Vector3Array& work = *tween->vectorValues;
        ASSERT_EQ(work.GetLength(), c.by ? 6 : 3);
        ExpectVector(work[0], Vector3(1.0f, 2.0f, 3.0f));
        ExpectVector(work[1], c.destination);
        if (c.by)
        {
            ExpectVector(work[3], work[0]);
            ExpectVector(work[4], EulerOf(o));
        }
        // Preparing moves nothing, and without facealong no point to watch is written.
        ExpectVector(o.position, Vector3(1.0f, 2.0f, 3.0f));
        EXPECT_FALSE(tween->arguments->ContainsKey(K(Params::kWatchPoint)));
    }
}

TEST_F(MoveTweenTest, PaceAndFacingTheDestination)
{
    struct Case
    {
        bool by;
        Ref<Hashtable> table;
        float duration;
        bool watches;
    };
    const Case cases[] = {
        {false, Motion(Kinds::kToward, {{Params::kPlace, V(Vector3(6, 8, 0))}, {Params::kPace, F(4.0f)}}), 2.5f, false},
        {true, Motion(Kinds::kRelative, {{Params::kExtent, V(Vector3(0, 0, -3))}, {Params::kPace, F(2.0f)}}), 1.5f,
         false},
        {false, Motion(Kinds::kToward, {{Params::kPlace, V(Vector3(6, 8, 0))}, {Params::kFaceAlong, B(true)}}), 7.0f,
         true},
        {true, Motion(Kinds::kRelative, {{Params::kExtent, V(Vector3(0, 0, -3))}, {Params::kFaceAlong, B(true)}}),
         7.0f, true},
        {true, Motion(Kinds::kRelative, {{Params::kExtent, V(Vector3(0, 0, -3))}, {Params::kFaceAlong, B(false)}}),
         7.0f, false},
    };
    for (const Case& c : cases)
    {
        FollowFakeObject& o = AddObject();
        tween->tweenDuration = 7.0f;
        Prepared(o, c.table, c.by);
        EXPECT_FLOAT_EQ(tween->tweenDuration, c.duration);
        ASSERT_EQ(c.table->ContainsKey(K(Params::kWatchPoint)), c.watches);
        if (c.watches)
            ExpectVector(Table::Read<Vector3>(c.table, Params::kWatchPoint), (*tween->vectorValues)[1]);
    }
}

// The default curve reaches 1023/1024 of the way at fraction 1: MoveTo snaps onto its destination, MoveBy has
// only its translations and stops a unit short of 1024.
TEST_F(MoveTweenTest, TheDefaultCurveEndsAUnitShortOf1024OnlyForMoveBy)
{
    struct Case
    {
        const char* variant;
        const char* key;
        float end;
    };
    for (Case c : {Case{Kinds::kToward, Params::kPlace, 1024.0f}, Case{Kinds::kRelative, Params::kExtent, 1023.0f}})
    {
        SCOPED_TRACE(c.variant);
        FollowFakeObject& o = AddObject();
        Ref<Tweener> t = Started(o, Motion(c.variant, {{c.key, V(Vector3(1024, 0, 0))}}, false));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->easeKind, Tweener::EaseType::ExpoOut);
        const int frames = RunToEnd(*t);
        // One second of 1/60 s frames, the completion after the last step.
        EXPECT_GE(frames, 60);
        EXPECT_LE(frames, 62);
        EXPECT_EQ(t->fraction, 1.0f);
        EXPECT_EQ(o.position.x, c.end);
        EXPECT_EQ(o.position.y, 0.0f);
        EXPECT_EQ(o.position.z, 0.0f);
        EXPECT_FALSE(Tweener::tweenList->Contains(t->arguments));
    }
}

TEST_F(MoveTweenTest, StepsFollowTheCurveAndTheFirstStepStaysAtTheStart)
{
    FollowFakeObject& o = AddObject(Vector3(0.0f, 1.0f, 0.0f));
    Prepared(o, Motion(Kinds::kToward, {{Params::kPlace, V(Vector3(10, 1, -20))}}), false);
    StepAt(0.0f, false);
    ExpectVector(o.position, Vector3(0.0f, 1.0f, 0.0f));
    StepAt(0.25f, false);
    ExpectVector(o.position, Vector3(2.5f, 1.0f, -5.0f));
    ExpectVector((*tween->vectorValues)[2], o.position);
    ExpectVector(tween->positionAfter, o.position);
    // A curve that falls short at 1 still ends on the destination.
    tween->easeFunction = &Tweener::ExpoOut;
    StepAt(1.0f, false);
    ExpectVector(o.position, Vector3(10.0f, 1.0f, -20.0f));
}

TEST_F(MoveTweenTest, MoveByTranslatesAlongTheObjectsOwnAxes)
{
    FollowFakeObject& o = AddObject();
    SetEuler(o, Vector3(0.0f, 90.0f, 0.0f));
    Ref<Tweener> t = Started(o, Motion(Kinds::kRelative, {{Params::kExtent, V(Vector3(0, 0, 1))}}));
    ASSERT_TRUE(t);
    RunToEnd(*t);
    // Its forward axis is the world's +x.
    ExpectNear(o.position, Vector3(1.0f, 0.0f, 0.0f), 1e-5f);

    // In world space the same offset is along the world's z.
    FollowFakeObject& w = AddObject();
    SetEuler(w, Vector3(0.0f, 90.0f, 0.0f));
    Host(w);
    tween->arguments = Motion(Kinds::kRelative, {{Params::kExtent, V(Vector3(0, 0, 1))}});
    tween->easeFunction = &Tweener::Linear;
    tween->translateSpace = VelmoEngine::Space::World;
    tween->PrepareMoveBy();
    StepAt(1.0f, true);
    ExpectNear(w.position, Vector3(0.0f, 0.0f, 1.0f), 1e-6f);
}

TEST_F(MoveTweenTest, MoveByAddsUpWithOtherMovement)
{
    FollowFakeObject& o = AddObject(Vector3(5.0f, 0.0f, 0.0f));
    Prepared(o, Motion(Kinds::kRelative, {{Params::kExtent, V(Vector3(4, 0, 0))}}), true);
    for (float progress : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
    {
        StepAt(progress, true);
        // Another script moves it up a unit each frame.
        o.position.y += 1.0f;
    }
    ExpectNear(o.position, Vector3(9.0f, 5.0f, 0.0f), 1e-6f);
    ExpectVector((*tween->vectorValues)[3], (*tween->vectorValues)[2]);
}

// With facealong the object turns toward the destination while it moves, and the translation keeps the axes of
// preparation time: the path does not bend with the turn.
TEST_F(MoveTweenTest, MoveByKeepsItsAxesWhileTheFacingTurnsTheObject)
{
    FollowFakeObject& o = AddObject();
    Ref<Tweener> t = Started(o, Motion(Kinds::kRelative, {{Params::kAxisX, F(10.0f)}, {Params::kFaceAlong, B(true)}}));
    ASSERT_TRUE(t);
    ExpectVector(Table::Read<Vector3>(t->arguments, Params::kWatchPoint), Vector3(10.0f, 0.0f, 0.0f));
    float yaw = 0.0f;
    while (!WasDestroyed(*t))
    {
        t->Update();
        // Along the x axis throughout, never bent by the turn.
        EXPECT_NEAR(o.position.z, 0.0f, 1e-5f);
        EXPECT_NEAR(o.position.y, 0.0f, 1e-5f);
        t->LateUpdate();
        yaw = EulerOf(o).y;
    }
    ExpectNear(o.position, Vector3(10.0f, 0.0f, 0.0f), 1e-4f);
    // Turned from +z to face +x.
    EXPECT_NEAR(yaw, 90.0f, 1.0f);
}

// A turned object moving by an offset along its own axes faces where it goes, not start + offset in world terms.
TEST_F(MoveTweenTest, MoveByFacesWhereItsTranslationsLead)
{
    struct Case
    {
        VelmoEngine::Space space;
        Vector3 destination;
    };
    for (Case c : {Case{VelmoEngine::Space::Self, {10, 0, 0}}, Case{VelmoEngine::Space::World, {0, 0, 10}}})
    {
        FollowFakeObject& o = AddObject();
        SetEuler(o, Vector3(0.0f, 90.0f, 0.0f));
        Host(o);
        tween->arguments = Motion(Kinds::kRelative, {{Params::kExtent, V(Vector3(0, 0, 10))},
                                                     {Params::kFaceAlong, B(true)}});
        tween->easeFunction = &Tweener::Linear;
        tween->translateSpace = c.space;
        tween->PrepareMoveBy();
        ExpectNear(Table::Read<Vector3>(tween->arguments, Params::kWatchPoint), c.destination, 1e-5f);
        ExpectVector((*tween->vectorValues)[1], Vector3(0.0f, 0.0f, 10.0f));
        tween->running = true;
        tween->kindName = managed::String::FromUtf8(Kinds::kMotion);
        for (float progress : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
        {
            StepAt(progress, true);
            if (progress < 1.0f)
                tween->LateUpdate();
        }
        ExpectNear(o.position, c.destination, 1e-4f);
        // On its own axes it already faces where it goes and keeps its heading; in world space it turns to +z.
        if (c.space == VelmoEngine::Space::Self)
            EXPECT_NEAR(EulerOf(o).y, 90.0f, 1e-2f);
        else
            EXPECT_LT(EulerOf(o).y, 80.0f);
    }
}

// The late facing reads the table as it is each frame: a point to watch added to or taken from a running tween's
// table, or another table put in its place, counts from the next frame.
TEST_F(MoveTweenTest, AWatchPointAddedOrRemovedWhileRunningCountsFromTheNextFrame)
{
    FollowFakeObject& o = AddObject();
    Host(o);
    tween->arguments = Motion(Kinds::kToward, {{Params::kPlace, V(Vector3(0, 0, 10))}});
    tween->easeFunction = &Tweener::Linear;
    tween->PrepareMoveTo();
    tween->running = true;
    tween->kindName = managed::String::FromUtf8(Kinds::kMotion);
    StepAt(0.25f, false);
    tween->LateUpdate();
    EXPECT_NEAR(EulerOf(o).y, 0.0f, 1e-3f);
    tween->arguments->Set(K(Params::kWatchPoint), V(Vector3(100, 0, 0)));
    tween->LateUpdate();
    const float turned = EulerOf(o).y;
    EXPECT_GT(turned, 1.0f);
    tween->arguments->Remove(K(Params::kWatchPoint));
    tween->LateUpdate();
    EXPECT_EQ(EulerOf(o).y, turned);
    Ref<Hashtable> other = tween->arguments->Clone();
    other->Set(K(Params::kWatchPoint), V(Vector3(100, 0, 0)));
    tween->arguments = other;
    tween->LateUpdate();
    EXPECT_GT(EulerOf(o).y, turned);
}

// The step moves the transform, reads the result, then puts the transform back and hands the result to the body.
TEST_F(MoveTweenTest, ARigidBodyIsMovedInTheFixedUpdateAndTheTransformKept)
{
    struct Case
    {
        const char* name;
        std::function<Ref<Hashtable>()> table;
        Vector3 atHalf;
    };
    const Case cases[] = {
        {"to", [] { return Motion(Kinds::kToward, {{Params::kPlace, V(Vector3(2, 4, 6))}}); }, Vector3(1, 2, 3)},
        {"by", [] { return Motion(Kinds::kRelative, {{Params::kExtent, V(Vector3(2, 4, 6))}}); }, Vector3(1, 2, 3)},
        {"path",
         [] {
             return Motion(Kinds::kToward,
                           {{Params::kWaypoints, Ref<managed::Object>(Tweener::Vector3Array::Create(
                                                     {Vector3(0, 0, 0), Vector3(2, 4, 6)}))}});
         },
         Vector3(1, 2, 3)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FollowFakeObject& o = AddObject();
        o.hasRigidbody = true;
        Ref<Tweener> t = Started(o, c.table());
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->usesPhysics);
        // The frame update leaves a physics tween alone.
        t->Update();
        EXPECT_EQ(t->fraction, 0.0f);
        // Steps at fraction 0 and 1/2.
        FollowDeltaTime() = 0.5f;
        t->FixedUpdate();
        t->FixedUpdate();
        EXPECT_EQ(t->fraction, 1.0f);
        ExpectVector(o.position, Vector3(0.0f, 0.0f, 0.0f));
        ExpectVector(t->positionBefore, Vector3(0.0f, 0.0f, 0.0f));
        ExpectNear(t->positionAfter, c.atHalf, 1e-5f);
        ASSERT_TRUE(o.movedPosition.has_value());
        ExpectVector(*o.movedPosition, t->positionAfter);
        EXPECT_FALSE(o.movedRotation.has_value());
    }
}

} // namespace
} // namespace Tween::Tests
