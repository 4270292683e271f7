// The face tween on a fake transform: the end angles the short way round, one axis only, the up direction, the
// pace, a watched transform read once, no end snap, a missing point; and the late-frame facing by kind.

#include "Tween/Tests/FollowTestSupport.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenMessages.h"
#include "Tween/TweenNames.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"

#include <cmath>
#include <optional>

namespace Tween::Tests {
namespace {

using managed::Hashtable;
using managed::Ref;
using VelmoEngine::Quaternion;
using VelmoEngine::Vector3;

class FaceTweenTest : public FollowTweenTest
{
protected:
    static Ref<Hashtable> Facing(std::initializer_list<std::pair<const char*, Ref<managed::Object>>> entries,
                                 bool linear = true)
    {
        Ref<Hashtable> table = MakeTable(entries);
        table->Set(K(Params::kKind), K(Kinds::kFacing));
        table->Set(K(Params::kVariant), K(Kinds::kToward));
        if (linear)
            table->Set(K(Params::kEasing), managed::Box(Tweener::EaseType::Linear));
        return table;
    }

    // The test's own component prepared on the object (no launch).
    void Prepared(FollowFakeObject& o, Ref<Hashtable> table)
    {
        Host(o);
        tween->arguments = table;
        tween->easeFunction = &Tweener::Linear;
        tween->PrepareFaceTo();
    }

    // A point 10 units away from the origin at the yaw (degrees) on the ground.
    static Vector3 AtYaw(float degrees)
    {
        const double radians = degrees * 3.14159265358979323846 / 180.0;
        return Vector3(static_cast<float>(10.0 * std::sin(radians)), 0.0f, static_cast<float>(10.0 * std::cos(radians)));
    }

    // Same rotation (q and -q alike).
    static void ExpectSameRotation(const Quaternion& a, const Quaternion& b, float tolerance = 1e-5f)
    {
        const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
        EXPECT_NEAR(std::fabs(dot), 1.0f, tolerance) << a.x << " " << a.y << " " << a.z << " " << a.w;
    }
};

TEST_F(FaceTweenTest, TheEndAnglesTakeTheShortWayRound)
{
    struct Case
    {
        float startYaw;
        float targetYaw;
        float endYaw;  // slot 1
        float halfYaw;  // the rotation half-way, as a yaw
    };
    for (Case c : {Case{350.0f, 10.0f, 370.0f, 360.0f}, Case{10.0f, 350.0f, -10.0f, 0.0f},
                   Case{30.0f, 120.0f, 120.0f, 75.0f}})
    {
        SCOPED_TRACE(c.startYaw);
        FollowFakeObject& o = AddObject();
        SetEuler(o, Vector3(0.0f, c.startYaw, 0.0f));
        const Quaternion start = o.rotation;
        Prepared(o, Facing({{Params::kWatchPoint, V(AtYaw(c.targetYaw))}}));
        const Tweener::Vector3Array& work = *tween->vectorValues;
        ASSERT_EQ(work.GetLength(), 3);
        EXPECT_NEAR(work[0].y, c.startYaw, 1e-3f);
        EXPECT_NEAR(work[1].y, c.endYaw, 1e-3f);
        EXPECT_NEAR(work[1].x, 0.0f, 1e-3f);
        // The object shows no turn before the first step.
        ExpectSameRotation(o.rotation, start);

        tween->fraction = 0.5f;
        tween->StepFaceTo();
        EXPECT_NEAR(work[2].y, c.halfYaw, 1e-3f);
        ExpectSameRotation(o.rotation, Quaternion::Euler(0.0f, c.halfYaw, 0.0f));
        tween->fraction = 1.0f;
        tween->StepFaceTo();
        ExpectSameRotation(o.rotation, Quaternion::Euler(0.0f, c.targetYaw, 0.0f));
    }
}

TEST_F(FaceTweenTest, OnlyAxisKeepsTheTurnAboutOneAxis)
{
    // Below and to the right of the target: a yaw of 90 and a pitch of -45 would face it.
    struct Case
    {
        const char* axis;
        Vector3 end;
    };
    for (Case c : {Case{Params::kAxisY, {0.0f, 90.0f, 0.0f}}, Case{Params::kAxisX, {-45.0f, 0.0f, 0.0f}},
                   Case{Params::kAxisZ, {0.0f, 0.0f, 0.0f}}, Case{"y", {-45.0f, 90.0f, 0.0f}},
                   Case{"AXISY", {-45.0f, 90.0f, 0.0f}}})
    {
        SCOPED_TRACE(c.axis);
        FollowFakeObject& o = AddObject();
        Prepared(o, Facing({{Params::kWatchPoint, V(Vector3(10, 10, 0))}, {Params::kOnlyAxis, K(c.axis)}}));
        ExpectNear((*tween->vectorValues)[1], c.end, 1e-3f);
    }
}

TEST_F(FaceTweenTest, AWatchedTransformIsLookedAtOnceWithTheUpDirectionGiven)
{
    static std::optional<Vector3> s_Up;
    s_Up.reset();
    namespace ec = VelmoEngine::EngineCall;
    ec::RegisterEngineCall(ec::Transform_INTERNAL_CALL_LookAt,
                           [](managed::Object* self, const Vector3* point, const Vector3* up) {
                               s_Up = *up;
                               FollowFakeObject* o = FakeNativeOf<FollowFakeObject>(self);
                               o->rotation = FollowFromEulerRad(
                                   Vector3(0.0f, static_cast<float>(std::atan2(point->x - o->position.x,
                                                                               point->z - o->position.z)),
                                           0.0f));
                           });
    FollowFakeObject& watched = AddObject(Vector3(10.0f, 0.0f, 0.0f));
    FollowFakeObject& o = AddObject();
    Ref<Tweener> t = Started(o, Facing({{Params::kWatchPoint, Ref<managed::Object>(watched.transform)},
                                        {Params::kUpward, V(Vector3(0, 0, 1))}}));
    ASSERT_TRUE(t);
    ASSERT_TRUE(s_Up.has_value());
    ExpectVector(*s_Up, Vector3(0.0f, 0.0f, 1.0f));
    // Moved after the start: the tween still turns toward where it was.
    watched.position = Vector3(-10.0f, 0.0f, 0.0f);
    RunToEnd(*t);
    ExpectSameRotation(o.rotation, Quaternion::Euler(0.0f, 90.0f, 0.0f));

    // A point of another type turns nothing: the end is the start.
    FollowFakeObject& q = AddObject();
    SetEuler(q, Vector3(0.0f, 20.0f, 0.0f));
    Prepared(q, Facing({{Params::kWatchPoint, F(1.0f)}}));
    ExpectNear((*tween->vectorValues)[1], (*tween->vectorValues)[0], 1e-4f);
    EXPECT_NEAR((*tween->vectorValues)[1].y, 20.0f, 1e-3f);

    // Without upward the default up, and an upward of another type raises.
    FollowFakeObject& p = AddObject();
    Prepared(p, Facing({{Params::kWatchPoint, V(Vector3(0, 0, 5))}}));
    ExpectVector(*s_Up, Vector3(0.0f, 1.0f, 0.0f));
    tween->arguments = Facing({{Params::kWatchPoint, V(Vector3(0, 0, 5))}, {Params::kUpward, F(1.0f)}});
    EXPECT_THROW(tween->PrepareFaceTo(), managed::ThrownException);
}

// No end snap: under the default curve the last step stops 1/1024 of the turn short.
TEST_F(FaceTweenTest, TheDefaultCurveEndsJustShortOfTheTurn)
{
    FollowFakeObject& o = AddObject();
    Ref<Tweener> t = Started(o, Facing({{Params::kWatchPoint, V(AtYaw(90.0f))}}, false));
    ASSERT_TRUE(t);
    RunToEnd(*t);
    EXPECT_EQ(t->fraction, 1.0f);
    EXPECT_NEAR((*t->vectorValues)[2].y, 90.0f * 1023.0f / 1024.0f, 1e-3f);
    ExpectSameRotation(o.rotation, Quaternion::Euler(0.0f, 90.0f * 1023.0f / 1024.0f, 0.0f));
}

TEST_F(FaceTweenTest, ThePaceIsDegreesPerSecond)
{
    FollowFakeObject& o = AddObject();
    tween->tweenDuration = 1.0f;
    Prepared(o, Facing({{Params::kWatchPoint, V(AtYaw(90.0f))}, {Params::kPace, F(45.0f)}}));
    EXPECT_NEAR(tween->tweenDuration, 2.0f, 1e-4f);
}

TEST_F(FaceTweenTest, WithoutAPointToFaceTheTweenIsDisposed)
{
    FollowFakeObject& o = AddObject();
    SetEuler(o, Vector3(0.0f, 40.0f, 0.0f));
    const Quaternion start = o.rotation;
    Ref<Hashtable> table = Facing({});
    Ref<Tweener> t = Started(o, table);
    ASSERT_TRUE(t);
    ASSERT_EQ(LoggedErrors().size(), 1u);
    EXPECT_EQ(LoggedErrors()[0], Messages::kFaceToNoWatchPoint);
    EXPECT_TRUE(WasDestroyed(*t));
    EXPECT_FALSE(Tweener::tweenList->Contains(table));
    EXPECT_TRUE(t->applyStep == nullptr);
    t->Update();
    EXPECT_EQ(o.rotation.x, start.x);
    EXPECT_EQ(o.rotation.y, start.y);
    EXPECT_EQ(o.rotation.z, start.z);
    EXPECT_EQ(o.rotation.w, start.w);
}

// The late update turns a running moving, shaking or recoiling tween's object toward its watch point.
TEST_F(FaceTweenTest, TheLateFrameFacingTurnsMovesShakesAndRecoilsOnly)
{
    struct Case
    {
        const char* kind;
        bool running;
        bool watch;
        bool turns;
    };
    const Case cases[] = {
        {Kinds::kMotion, true, true, true},    {Kinds::kJitter, true, true, true},
        {Kinds::kRecoil, true, true, true},    {Kinds::kMotion, false, true, false},
        {Kinds::kMotion, true, false, false},  {Kinds::kFacing, true, true, false},
        {Kinds::kSize, true, true, false},     {Kinds::kNumeric, true, true, false},
        {Kinds::kTurning, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + (c.running ? " running" : " stopped") + (c.watch ? " watching" : ""));
        FollowFakeObject& o = AddObject();
        Host(o);
        tween->kindName = managed::String::FromUtf8(c.kind);
        tween->running = c.running;
        tween->arguments = c.watch ? MakeTable({{Params::kWatchPoint, V(Vector3(10, 0, 0))}}) : MakeTable({});
        tween->LateUpdate();
        // The follower's smoothing: part of the way from yaw 0 toward 90.
        const float yaw = EulerOf(o).y;
        if (c.turns)
        {
            EXPECT_GT(yaw, 1.0f);
            EXPECT_LT(yaw, 90.0f);
        }
        else
            EXPECT_EQ(yaw, 0.0f);
    }
    EXPECT_TRUE(LoggedErrors().empty());
}

TEST_F(FaceTweenTest, LateUpdateIsTheEngineMessage)
{
    const managed::Class* klass = managed::ClassOf<Tweener>();
    ASSERT_NE(klass, nullptr);
    EXPECT_NE(klass->FindMethod("LateUpdate", 0, managed::kMethodInstanceOnly), nullptr);
}

} // namespace
} // namespace Tween::Tests
