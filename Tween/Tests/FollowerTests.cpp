// The transform followers on a fake transform: goals by key and by transform, the smoothing time, the local
// flag, the rigid-body hand-over, facing while moving, the axis limit, and bad input.

#include "Tween/Tests/FollowTestSupport.h"

#include "Tween/TweenNames.h"

#include "ScriptApi/Math/Mathf.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Exception.h"

#include <functional>

namespace Tween::Tests {
namespace {

using managed::Hashtable;
using managed::Ref;
using VelmoEngine::Mathf;
using VelmoEngine::Quaternion;
using VelmoEngine::Vector3;

// Works out the expected value with the engine's own smoothing function, starting at rest, so
// results that never pass through a rotation can be compared exactly. A step matches only if it
// also starts with zero velocity and uses the same smoothing time.
float Smoothed(float start, float goal, float time)
{
    float velocity = 0.0f;
    return Mathf::SmoothDamp(start, goal, velocity, time);
}

// Takes the shorter way round, so the result can leave the range 0 to 360: going from 0 toward 315
// runs down toward -45. Callers fold it back before comparing.
float SmoothedAngle(float start, float goal, float time)
{
    float velocity = 0.0f;
    return Mathf::SmoothDampAngle(start, goal, velocity, time);
}

// The step functions are static and take the game object as an argument, so these tests never host
// a tween component. The helpers only build the tables and boxed values that the steps read.
class FollowerTest : public FollowSceneTest
{
protected:
    static Ref<managed::Object> Key(const char* key) { return Ref<managed::Object>(managed::String::FromUtf8(key)); }

    static Ref<Hashtable> Table(std::initializer_list<std::pair<const char*, Ref<managed::Object>>> entries)
    {
        Ref<Hashtable> table = managed::New<Hashtable>();
        for (const auto& [key, value] : entries)
            table->Set(Key(key), value);
        return table;
    }

    static Ref<managed::Object> V(Vector3 v) { return managed::BoxRecord(v); }
    static Ref<managed::Object> F(float f) { return managed::Box(f); }
    static Ref<managed::Object> B(bool b) { return managed::Box(b); }
    static Ref<managed::Object> S(const char* s) { return Ref<managed::Object>(managed::String::FromUtf8(s)); }
};

// Runs the same kinds of goal through ScaleStep and MoveStep, one step each, and checks that each
// changes its own property and leaves the other alone.
TEST_F(FollowerTest, ScaleAndPositionGoalsByKey)
{
    using Follow = void (*)(Ref<VelmoEngine::GameObject>, Ref<Hashtable>);
    struct Case
    {
        const char* name;
        bool scale;
        // Builds the table when the case runs, so each step gets a fresh one.
        std::function<Ref<Hashtable>()> table;
        Vector3 goal;  // from the start (1, 2, 3); the smoothing time is 0.05 unless duration says otherwise
        float time;
    };
    // An axis without a key keeps its current value, so the y key alone with 6 gives the goal (1,
    // 6, 3). A key holding 0 is still a goal: x = -2 and z = 0 give (-2, 2, 0).
    const Vector3 start(1.0f, 2.0f, 3.0f);
    const Case cases[] = {
        {"no goal", true, [] { return Table({}); }, start, 0.05f},
        {"no goal", false, [] { return Table({}); }, start, 0.05f},
        {"vector goal", true, [] { return Table({{Params::kSize, V(Vector3(4, 4, 4))}}); }, Vector3(4, 4, 4), 0.05f},
        {"vector goal", false, [] { return Table({{Params::kPlace, V(Vector3(0, 8, -3))}}); }, Vector3(0, 8, -3),
         0.05f},
        {"axis keys", true, [] { return Table({{Params::kAxisY, F(6.0f)}}); }, Vector3(1, 6, 3), 0.05f},
        {"axis keys", false, [] { return Table({{Params::kAxisX, F(-2.0f)}, {Params::kAxisZ, F(0.0f)}}); },
         Vector3(-2, 2, 0), 0.05f},
        // The axis keys are not read once the goal key is there, even a goal of no usable type.
        {"unusable goal", true, [] { return Table({{Params::kSize, S("big")}, {Params::kAxisX, F(9.0f)}}); }, start,
         0.05f},
        {"unusable goal", false, [] { return Table({{Params::kPlace, F(1.0f)}, {Params::kAxisX, F(9.0f)}}); }, start,
         0.05f},
        {"duration", true,
         [] { return Table({{Params::kSize, V(Vector3(3, 3, 3))}, {Params::kDuration, F(2.0f)}}); },
         Vector3(3, 3, 3), 2.0f * 0.05f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.scale ? " (scale)" : " (position)"));
        // A new object for each case, so that no step begins from the result of the one before.
        FollowFakeObject& o = AddObject(start);
        o.scale = start;
        // Both functions also have a short form, so the cast is needed to choose the overload that
        // takes a table.
        const Follow follow = c.scale ? static_cast<Follow>(&Tweener::ScaleStep)
                                      : static_cast<Follow>(&Tweener::MoveStep);
        follow(o.gameObject, c.table());
        const Vector3 moved = c.scale ? o.scale : o.position;
        ExpectVector(moved, Vector3(Smoothed(start.x, c.goal.x, c.time), Smoothed(start.y, c.goal.y, c.time),
                                    Smoothed(start.z, c.goal.z, c.time)));
        // Position and scale began with the same value, so the one not followed must still equal
        // start.
        ExpectVector(c.scale ? o.position : o.scale, start);
    }
}

TEST_F(FollowerTest, TransformGoalsAndTheShortForms)
{
    FollowFakeObject& goal = AddObject(Vector3(10.0f, 0.0f, 0.0f));
    goal.scale = Vector3(5.0f, 5.0f, 5.0f);
    FollowFakeObject& o = AddObject();

    // A local follow still goes toward the goal transform's world position.
    Tweener::MoveStep(o.gameObject, Table({{Params::kPlace, Ref<managed::Object>(goal.transform)},
                                                 {Params::kInLocal, B(true)}}));
    EXPECT_EQ(o.position.x, Smoothed(0.0f, 10.0f, 0.05f));
    // The y axis shows that the goal's scale is read and not its position: the scale there is 5,
    // the position 0.
    Tweener::ScaleStep(o.gameObject, Table({{Params::kSize, Ref<managed::Object>(goal.transform)}}));
    EXPECT_EQ(o.scale.y, Smoothed(1.0f, 5.0f, 0.05f));

    // The last argument of the short forms is the duration, which scales the smoothing time as the
    // table key does: 3 gives 3 × 0.05 = 0.15.
    FollowFakeObject& p = AddObject();
    Tweener::MoveStep(p.gameObject, Vector3(0.0f, 0.0f, 4.0f), 3.0f);
    EXPECT_EQ(p.position.z, Smoothed(0.0f, 4.0f, 3.0f * 0.05f));
    Tweener::ScaleStep(p.gameObject, Vector3(2.0f, 1.0f, 1.0f), 1.0f);
    EXPECT_EQ(p.scale.x, Smoothed(1.0f, 2.0f, 0.05f));
}

TEST_F(FollowerTest, RotationTurnsTheShortWayAndTowardZeroWithoutAGoal)
{
    FollowFakeObject& o = AddObject();
    SetEuler(o, Vector3(0.0f, 350.0f, 0.0f));
    Tweener::RotateStep(o.gameObject, Vector3(0.0f, 10.0f, 0.0f), 1.0f);
    const float y = EulerOf(o).y;
    // Through 360, not back through 180.
    EXPECT_TRUE(y > 350.0f || y < 10.0f) << y;
    // The expected angle heads for 370 and may pass 360, while the one read back lies within 0 to
    // 360, so both are folded before comparing. The tolerance covers the trip through the
    // quaternion.
    EXPECT_NEAR(std::fmod(y + 360.0f, 360.0f), std::fmod(SmoothedAngle(350.0f, 10.0f, 0.05f) + 360.0f, 360.0f),
                1e-3f);

    FollowFakeObject& q = AddObject();
    SetEuler(q, Vector3(0.0f, 0.0f, 40.0f));
    // Unlike moving and scaling, which stay put without a goal, rotating with an empty table heads
    // for zero angles.
    Tweener::RotateStep(q.gameObject, Table({}));
    EXPECT_NEAR(EulerOf(q).z, SmoothedAngle(40.0f, 0.0f, 0.05f), 1e-3f);
    EXPECT_LT(EulerOf(q).z, 40.0f);
}

TEST_F(FollowerTest, ARigidBodyGetsTheMoveAndTheTransformStays)
{
    FollowFakeObject& o = AddObject(Vector3(1.0f, 1.0f, 1.0f));
    // Has to be set before the step, since the fake component lookup finds the body only when this
    // flag is true.
    o.hasRigidbody = true;
    const Quaternion before = o.rotation;
    Tweener::RotateStep(o.gameObject, Vector3(0.0f, 90.0f, 0.0f), 1.0f);
    EXPECT_EQ(o.rotation.y, before.y);
    EXPECT_EQ(o.rotation.w, before.w);
    // Asserted, not just expected, because the next line reads the optional's value.
    ASSERT_TRUE(o.movedRotation.has_value());
    EXPECT_GT(o.movedRotation->y, 0.0f);

    // Only x differs between start and goal, so it is the only axis expected to move.
    Tweener::MoveStep(o.gameObject, Vector3(5.0f, 1.0f, 1.0f), 1.0f);
    ExpectVector(o.position, Vector3(1.0f, 1.0f, 1.0f));
    ASSERT_TRUE(o.movedPosition.has_value());
    EXPECT_EQ(o.movedPosition->x, Smoothed(1.0f, 5.0f, 0.05f));
}

TEST_F(FollowerTest, MovingWithFaceAlongFacesTheNewPointFromWhereItStands)
{
    FollowFakeObject& o = AddObject();
    // Kept in a variable because the step writes the point it moves to back into this same table,
    // where the test then looks it up.
    Ref<Hashtable> table = Table({{Params::kPlace, V(Vector3(10.0f, 0.0f, 0.0f))}, {Params::kFaceAlong, B(true)}});
    Tweener::MoveStep(o.gameObject, table);
    const Vector3 result(Smoothed(0.0f, 10.0f, 0.05f), 0.0f, 0.0f);
    // The object now stands exactly on the watched point. Had the facing been worked out from
    // here, LookAt would have found no direction and given a zero turn, so the 90° goal checked
    // below shows that the old position was used.
    ExpectVector(o.position, result);
    const std::optional<Vector3> watched = managed::Unbox<Vector3>(table->Get(Key(Params::kWatchPoint)));
    ASSERT_TRUE(watched.has_value());
    ExpectVector(*watched, result);
    // Seen from the origin the point lies along +x: a turn toward 90° about y, smoothed, no duration given.
    EXPECT_NEAR(EulerOf(o).y, SmoothedAngle(0.0f, 90.0f, 0.05f), 1e-3f);
}

// Each case adds one setting to the same scene and checks the angles about x and y after a single
// step.
TEST_F(FollowerTest, FacingSmoothingTimeAndAxisLimit)
{
    struct Case
    {
        const char* name;
        std::function<void(Ref<Hashtable>&)> add;
        float time;
        bool onlyY;
    };
    // A duration counts for facing with a factor of 0.15, so 2 gives 2 × 0.15 × 0.05 = 0.015. A
    // turn time is used without that factor and wins over the duration: 2 × 0.05 = 0.1. An axis
    // that is unknown or null sets no limit, so both x and y turn.
    const Case cases[] = {
        {"default", [](Ref<Hashtable>&) {}, 0.05f, false},
        {"a tween's duration", [](Ref<Hashtable>& t) { t->Set(Key(Params::kDuration), F(2.0f)); },
         2.0f * 0.15f * 0.05f, false},
        {"turn time first",
         [](Ref<Hashtable>& t) {
             t->Set(Key(Params::kDuration), F(2.0f));
             t->Set(Key(Params::kTurnTime), F(2.0f));
         },
         0.1f, false},
        {"about y only", [](Ref<Hashtable>& t) { t->Set(Key(Params::kOnlyAxis), S(Params::kAxisY)); }, 0.05f, true},
        {"an unknown axis", [](Ref<Hashtable>& t) { t->Set(Key(Params::kOnlyAxis), S("w")); }, 0.05f, false},
        {"an empty axis", [](Ref<Hashtable>& t) { t->Set(Key(Params::kOnlyAxis), nullptr); }, 0.05f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FollowFakeObject& o = AddObject();
        FollowFakeObject& seen = AddObject(Vector3(10.0f, 10.0f, 0.0f));
        // Up and along +x: the full goal is (-45, 90, 0), i.e. 315 about x.
        Ref<Hashtable> table = Table({{Params::kWatchPoint, Ref<managed::Object>(seen.transform)}});
        c.add(table);
        Tweener::FaceStep(o.gameObject, table);
        const Vector3 angles = EulerOf(o);
        EXPECT_NEAR(angles.y, SmoothedAngle(0.0f, 90.0f, c.time), 2e-3f);
        // With the limit to y, x should stay at 0 but may read as just under 360, so it is shifted
        // into -180 to 180 first. Without the limit, the smoothed angle is negative, heading for
        // -45, and adding 360 brings it into the range of the angle read back.
        const float x = std::fmod(angles.x + 360.0f, 360.0f);
        if (c.onlyY)
            EXPECT_NEAR(std::fmod(x + 180.0f, 360.0f) - 180.0f, 0.0f, 2e-3f);
        else
            EXPECT_NEAR(x, 360.0f + SmoothedAngle(0.0f, 315.0f, c.time), 2e-3f);
    }
}

TEST_F(FollowerTest, FacingWithoutAWatchPointLogsAndLeavesTheObject)
{
    FollowFakeObject& o = AddObject();
    SetEuler(o, Vector3(0.0f, 30.0f, 0.0f));
    // A copy, so that the rotation can be compared exactly: the step must not write to it at all,
    // not even a value that is nearly the same.
    const Quaternion before = o.rotation;
    Tweener::FaceStep(o.gameObject, Table({{Params::kDuration, F(1.0f)}}));
    ASSERT_EQ(LoggedErrors().size(), 1u);
    // Looks only for the name of the step, so the rest of the message may change freely.
    EXPECT_NE(LoggedErrors()[0].find("Tweener.FaceStep"), std::string::npos);
    EXPECT_EQ(o.rotation.y, before.y);
    EXPECT_EQ(o.rotation.w, before.w);
}

TEST_F(FollowerTest, BadInput)
{
    FollowFakeObject& o = AddObject();
    // Null target or table: an error each, nothing done.
    Tweener::MoveStep(nullptr, Table({}));
    Tweener::ScaleStep(o.gameObject, nullptr);
    Tweener::RotateStep(nullptr, Vector3(), 1.0f);
    Tweener::FaceStep(o.gameObject, nullptr);
    // The errors add up over the test, so this count covers the four calls above, one each.
    EXPECT_EQ(LoggedErrors().size(), 4u);
    ExpectVector(o.scale, Vector3(1.0f, 1.0f, 1.0f));

    // A value of another type than its key's is raised to the caller.
    EXPECT_THROW(Tweener::ScaleStep(o.gameObject, Table({{Params::kDuration, managed::Box(int32_t{2})}})),
                 managed::ThrownException);
    EXPECT_THROW(Tweener::MoveStep(o.gameObject, Table({{Params::kInLocal, S("yes")}})),
                 managed::ThrownException);
    // The watch point is a usable vector, so it is the axis value, a number instead of text, that
    // raises the exception.
    EXPECT_THROW(Tweener::FaceStep(o.gameObject, Table({{Params::kWatchPoint, V(Vector3(1, 0, 0))},
                                                           {Params::kOnlyAxis, F(1.0f)}})),
                 managed::ThrownException);
    // A key present with a null value is not the same as a missing key, which would turn the
    // object toward zero.
    EXPECT_THROW(Tweener::RotateStep(o.gameObject, Table({{Params::kOrientation, nullptr}})),
                 managed::ThrownException);
}

TEST_F(FollowerTest, TheFollowersAndRecoilStepsAreDeclaredForScripts)
{
    const managed::Class* klass = managed::ClassOf<Tweener>();
    // Scripts find these methods by name and argument count, which the compiler does not check, so
    // renaming one or changing its parameters shows up here. Two arguments are the object and the
    // table; three are the object, the goal and the duration.
    for (const char* name : {"RotateStep", "ScaleStep", "MoveStep", "FaceStep"})
    {
        // The table form and the short form.
        EXPECT_NE(klass->FindMethod(name, 2, managed::kMethodStaticOnly), nullptr) << name;
        EXPECT_NE(klass->FindMethod(name, 3, managed::kMethodStaticOnly), nullptr) << name;
    }
    // The recoil steps work on a tween component, so they must be found as instance methods
    // without arguments.
    EXPECT_NE(klass->FindMethod("StepRecoilRotation", 0, managed::kMethodInstanceOnly), nullptr);
    EXPECT_NE(klass->FindMethod("StepRecoilScale", 0, managed::kMethodInstanceOnly), nullptr);
}

TEST_F(FollowerTest, ADestroyedWatchedTransformIsNotLookedAt)
{
    FollowFakeObject& o = AddObject();
    FollowFakeObject& seen = AddObject(Vector3(10.0f, 0.0f, 0.0f));
    // The table will hold a reference that is not null but whose transform is destroyed. The key
    // is present, so this is not the missing watch point that logs an error: the step leaves the
    // angle at 20 and logs nothing.
    DestroyTwin(*seen.transform);
    SetEuler(o, Vector3(0.0f, 20.0f, 0.0f));
    Tweener::FaceStep(o.gameObject, Table({{Params::kWatchPoint, Ref<managed::Object>(seen.transform)}}));
    EXPECT_NEAR(EulerOf(o).y, 20.0f, 1e-3f);
    EXPECT_TRUE(LoggedErrors().empty());
}

} // namespace
} // namespace Tween::Tests
