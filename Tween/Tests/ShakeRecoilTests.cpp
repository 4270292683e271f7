// The jitter tweens and the position recoil on a fake transform, prepared through the dispatch, with a seeded
// generator behind Random: the amounts from the table, the shrinking bounds and the order of the draws, the
// return to the start, own and world axes, the watch point's start orientation, other movement (overridden by a
// jitter, added up with a recoil) and the rigid-body hand-over.

#include "Tween/Tests/FollowTestSupport.h"
#include "Tween/Tests/LifeCycleTestSupport.h"

#include "Tween/TweenNames.h"

#include "ScriptApi/Core/ObjectCalls.h"
#include "ScriptApi/Math/RandomCalls.h"

#include "Platform/Managed/Box.h"

#include <random>
#include <utility>

namespace Tween::Tests {
namespace {

using managed::Hashtable;
using managed::Ref;
using VelmoEngine::Quaternion;
using VelmoEngine::Space;
using VelmoEngine::Vector3;
using JitterEntries = std::vector<std::pair<const char*, Ref<managed::Object>>>;

// Two fixtures test the same tweens at different depths. JitterRecoilTest fills in a Tweener by
// hand, lets PrepareTween choose the step and then applies that step at chosen fractions;
// JitterCycleTest launches a tween from a table and runs frames until it is destroyed. Both send
// Random.Range to one seeded generator that records each draw, so a displacement can be compared
// with the draws that made it and not with fixed numbers. Much is read from the tween's
// vectorValues: slot 0 holds the start, slot 1 the amount and slot 2 the present displacement.
Ref<managed::Object> JitterV(Vector3 v) { return managed::BoxRecord(v); }
Ref<managed::Object> JitterF(float f) { return managed::Box(f); }

// Random.Range(min, max) on a seeded generator, as the engine forms it: t·min + (1 − t)·max for one draw t.
struct JitterDraw
{
    // The bounds are kept as the step asked for them, so the tests can check the bounds apart from
    // the value drawn.
    float min;
    float max;
    float value;
};

struct JitterRandom
{
    std::mt19937 generator;
    // Grows until it is cleared; a test that counts draws clears it just before the step.
    std::vector<JitterDraw> draws;

    float Range(float min, float max)
    {
        // The standard fixes the output of mt19937 but not that of the distribution, so the same
        // seed may give other values with another standard library. Tests should compare with the
        // recorded draws.
        const float t = std::uniform_real_distribution<float>(0.0f, 1.0f)(generator);
        // For the range -0.5 to 0.5 and t = 0.25 this is -0.125 + 0.375 = 0.25. A range of 0 to 0
        // gives 0 but still uses up a draw.
        const float value = t * min + (1.0f - t) * max;
        draws.push_back({min, max, value});
        return value;
    }
};

JitterRandom& JitterGenerator()
{
    static JitterRandom s_Random;
    return s_Random;
}

// A quaternion and its negative are the same turn, hence the absolute value of the dot product.
// For unit quaternions that is the cosine of half the angle between them, so the default tolerance
// of 1e-5 lets through about half a degree.
void ExpectSameJitterTurn(const Quaternion& a, const Quaternion& b, float tolerance = 1e-5f)
{
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, tolerance) << a.x << " " << a.y << " " << a.z << " " << a.w;
}

// For values that went through float sums or through angles and back, where an exact match cannot
// be expected.
void ExpectNearJitter(Vector3 actual, Vector3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class JitterRecoilTest : public FollowSceneTest
{
protected:
    void SetUp() override
    {
        FollowSceneTest::SetUp();
        namespace ec = VelmoEngine::EngineCall;
        ec::RegisterEngineCall(ec::Time_get_realtimeSinceStartup, [] { return 0.0f; });
        // Destroying does nothing here, so a tween that has ended can still be read.
        ec::RegisterEngineCall(ec::Object_Destroy, [](managed::Object*, float) {});
        // Seeded anew for each test, so the draws do not depend on which tests ran before.
        JitterGenerator() = JitterRandom{std::mt19937(20261217u), {}};
        ec::RegisterEngineCall(ec::Random_Range, [](float min, float max) { return JitterGenerator().Range(min, max); });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_CALL_TransformDirection,
                               [](managed::Object* self, const Vector3* direction) {
                                   // A direction is only turned; the object's position and scale
                                   // play no part.
                                   return Quaternion::op_Multiply(FakeNativeOf<FollowFakeObject>(self)->rotation,
                                                                  *direction);
                               });
        // The list is static and shared by all tweeners, so it is emptied before and after each
        // test.
        Tweener::tweenList->Clear();
    }

    void TearDown() override { Tweener::tweenList->Clear(); }

    // A new component on the object, its record as the wake leaves it, its table listed, then the dispatch.
    void Prepare(FollowFakeObject& o, const char* kind, const char* variant, const JitterEntries& entries)
    {
        tween = managed::New<Tweener>();
        Host(o);
        Ref<Hashtable> table = managed::New<Hashtable>();
        table->Set(Key(Params::kKind), Key(kind));
        table->Set(Key(Params::kVariant), Key(variant));
        for (const auto& [key, value] : entries)
            table->Set(Key(key), value);
        tween->arguments = table;
        // The kind and the variant are set both in the table and on the component, and before
        // PrepareTween, which picks the step for them.
        tween->kindName = managed::String::FromUtf8(kind);
        tween->variantName = managed::String::FromUtf8(variant);
        tween->tweenDuration = 1.0f;
        // Copied from the object at this point, so a test has to set hasRigidbody before it calls
        // Prepare.
        tween->usesPhysics = o.hasRigidbody;
        tween->SelectEasing();
        Tweener::tweenList->Insert(0, table);
        tween->PrepareTween();
    }

    // Applies the chosen step directly, without any clock. It needs a Prepare before it, which
    // sets applyStep, and the fraction has to be stored first because the step takes it from the
    // tween.
    void StepAt(float fraction)
    {
        tween->fraction = fraction;
        (tween.Get()->*(tween->applyStep))();
    }

    // Returns a copy, so a start value kept by a test does not change with later steps.
    Vector3 Slot(int32_t index) const { return (*tween->vectorValues)[index]; }

    // The last step's three draws.
    static Vector3 LastDraws()
    {
        const std::vector<JitterDraw>& draws = JitterGenerator().draws;
        EXPECT_GE(draws.size(), 3u);
        const size_t n = draws.size();
        return Vector3(draws[n - 3].value, draws[n - 2].value, draws[n - 1].value);
    }

    static Ref<managed::Object> Key(const char* text)
    {
        return Ref<managed::Object>(managed::String::FromUtf8(text));
    }
};

TEST_F(JitterRecoilTest, EachVariantStartsFromItsValuesWithTheAmountOfTheTable)
{
    struct Variant
    {
        const char* kind;
        const char* variant;
        Tweener::ApplyTween step;
        // The expected length of vectorValues; it differs by variant, from 3 to 5.
        int32_t slots;
        Vector3 start;  // of the object below
    };
    const Vector3 position(1, 2, 3), scale(2, 1, 0.5f), angles(0, 40, 0);
    const Variant variants[] = {
        {Kinds::kJitter, Kinds::kPlace, &Tweener::StepShakePosition, 4, position},
        {Kinds::kJitter, Kinds::kSizeVariant, &Tweener::StepShakeScale, 3, scale},
        {Kinds::kJitter, Kinds::kOrientation, &Tweener::StepShakeRotation, 3, angles},
        {Kinds::kRecoil, Kinds::kPlace, &Tweener::StepRecoilPosition, 5, position},
        {Kinds::kRecoil, Kinds::kOrientation, &Tweener::StepRecoilRotation, 4, angles},
        {Kinds::kRecoil, Kinds::kSizeVariant, &Tweener::StepRecoilScale, 3, scale},
    };
    struct Amount
    {
        const char* name;
        JitterEntries entries;
        Vector3 amount;
    };
    // In the first entry the extent wins over the single axis: the amount is (1, 2, 3) and not (9,
    // 2, 3). Axes that are not given count as 0.
    const Amount amounts[] = {
        {"extent, the axes unread", {{Params::kExtent, JitterV(Vector3(1, 2, 3))}, {Params::kAxisX, JitterF(9)}},
         Vector3(1, 2, 3)},
        {"one axis", {{Params::kAxisY, JitterF(-2)}}, Vector3(0, -2, 0)},
        {"two axes", {{Params::kAxisX, JitterF(1)}, {Params::kAxisZ, JitterF(4)}}, Vector3(1, 0, 4)},
        // pace is no key of theirs.
        {"nothing", {{Params::kPace, JitterF(5)}}, Vector3(0, 0, 0)},
    };
    // Six variants with four amounts each, 24 cases, every one on a new object so that nothing
    // carries over.
    for (const Variant& v : variants)
        for (const Amount& a : amounts)
        {
            SCOPED_TRACE(std::string(v.kind) + " " + v.variant + ", " + a.name);
            FollowFakeObject& o = AddObject(position);
            o.scale = scale;
            SetEuler(o, angles);
            Prepare(o, v.kind, v.variant, a.entries);
            EXPECT_EQ(tween->applyStep, v.step);
            ASSERT_EQ(tween->vectorValues->GetCount(), v.slots);
            // The looser tolerance is for the rotation variants, whose start angles are read back
            // from a quaternion.
            ExpectNearJitter(Slot(0), v.start, 1e-4f);
            ExpectVector(Slot(1), a.amount);
            // Slots from 2 on begin at zero, except slot 4, which only the position recoil has and
            // which holds the start angles.
            for (int32_t i = 2; i < v.slots; ++i)
                if (i != 4)
                    ExpectVector(Slot(i), Vector3());
            if (v.slots == 5)
                ExpectNearJitter(Slot(4), angles, 1e-4f);
            // Also in the case with a pace of 5: the duration stays at the value given in Prepare.
            EXPECT_EQ(tween->tweenDuration, 1.0f);
        }
}

TEST_F(JitterRecoilTest, AJitterDrawsThreeTimesPerStepWithinABoundThatShrinksToZero)
{
    enum class Part
    {
        Position,
        Scale,
        Rotation
    };
    struct Case
    {
        const char* variant;
        Part part;
    };
    for (Case c : {Case{Kinds::kPlace, Part::Position}, Case{Kinds::kSizeVariant, Part::Scale},
                   Case{Kinds::kOrientation, Part::Rotation}})
    {
        SCOPED_TRACE(c.variant);
        FollowFakeObject& o = AddObject(Vector3(5, -1, 2));
        o.scale = Vector3(1, 2, 3);
        // Only x has an amount, so the draws for y and z must have the bounds 0 and 0.
        Prepare(o, Kinds::kJitter, c.variant, {{Params::kExtent, JitterV(Vector3(1, 0, 0))}});
        const Vector3 start = Slot(0);
        for (float p : {0.0f, 0.5f, 1.0f})
        {
            JitterGenerator().draws.clear();
            StepAt(p);
            // The amount of 1 times what is left of the tween: 1 at the start, 0.5 halfway and 0
            // at the end.
            const float bound = 1.0f - p;
            // x, then y, then z, also for the axes of amount 0.
            const std::vector<JitterDraw>& draws = JitterGenerator().draws;
            // Three draws even at the end, where each bound is 0. An ASSERT, because the entries
            // are read by index next.
            ASSERT_EQ(draws.size(), 3u) << p;
            EXPECT_EQ(draws[0].min, -bound);
            EXPECT_EQ(draws[0].max, bound);
            for (int i : {1, 2})
            {
                // A bound formed as minus 0 passes as well, since -0.0 and 0.0 compare equal.
                EXPECT_EQ(draws[i].min, 0.0f);
                EXPECT_EQ(draws[i].max, 0.0f);
            }
            ExpectVector(Slot(2), LastDraws());
            EXPECT_LE(std::fabs(Slot(2).x), bound);
            switch (c.part)
            {
            // Each step is measured from the start and not from the place of the step before, so
            // the random displacements do not pile up.
            case Part::Position: ExpectVector(o.position, Vector3::op_Addition(start, Slot(2))); break;
            case Part::Scale: ExpectVector(o.scale, Vector3::op_Addition(start, Slot(2))); break;
            case Part::Rotation:
                ExpectSameJitterTurn(o.rotation, Quaternion::op_Multiply(Quaternion::Euler(start),
                                                                         Quaternion::Euler(Slot(2))));
                break;
            }
        }
        // The completion leaves it exactly at its start.
        ExpectVector(Slot(2), Vector3());
        // The rotation needs no check of its own here: at fraction 1 its displacement is zero, so
        // the comparison above was already with the start.
        if (c.part == Part::Position)
            ExpectVector(o.position, Vector3(5, -1, 2));
        if (c.part == Part::Scale)
            ExpectVector(o.scale, Vector3(1, 2, 3));
    }
}

TEST_F(JitterRecoilTest, AJitterOverridesOtherMovementARecoilAddsUpWithIt)
{
    struct Case
    {
        const char* kind;
        bool overridden;
    };
    for (Case c : {Case{Kinds::kJitter, true}, Case{Kinds::kRecoil, false}})
    {
        SCOPED_TRACE(c.kind);
        FollowFakeObject& o = AddObject(Vector3(0, 0, 0));
        // The tween moves along y and the other code along x, so the final x shows only what
        // became of the pushes.
        Prepare(o, c.kind, Kinds::kPlace, {{Params::kExtent, JitterV(Vector3(0, 3, 0))}});
        // Prepare does not launch the tween, so the flag that the loop waits on is set by hand.
        tween->running = true;
        // The limit of 1000 frames keeps a tween that never ends from hanging the test; the
        // assertion after the loop then fails.
        for (int frame = 0; tween->running && frame < 1000; ++frame)
        {
            // The order matters for the expected result: the tween writes first and the push
            // follows, so a jitter wipes out every push but the last and ends at x = 0.5.
            tween->FrameStep();
            // Other code pushes the object along x every frame.
            o.position.x += 0.5f;
        }
        ASSERT_FALSE(tween->running);
        // Back at the start: the last push came after the completion step.
        if (c.overridden)
            ExpectVector(o.position, Vector3(0.5f, 0, 0));
        else
        {
            // More than 10 at 0.5 a frame means that over 20 pushes have survived.
            EXPECT_GT(o.position.x, 10.0f);
            EXPECT_NEAR(o.position.y, 0.0f, 1e-5f);
        }
    }
}

TEST_F(JitterRecoilTest, APositionRecoilSwingsWithTheCurveAndDiesOut)
{
    FollowFakeObject& o = AddObject(Vector3(2, 4, 6));
    Prepare(o, Kinds::kRecoil, Kinds::kPlace, {{Params::kAxisY, JitterF(-2)}});
    ASSERT_EQ(tween->applyStep, &Tweener::StepRecoilPosition);

    // The first move is down.
    StepAt(0.01f);
    EXPECT_LT(o.position.y, 4.0f);
    StepAt(0.075f);
    // The curve is asked for the size, 2, and the sign of the amount is put on afterwards, so an
    // amount of -2 mirrors the swing of +2.
    EXPECT_EQ(Slot(2).y, -tween->recoilCurve(2.0f, 0.075f));
    EXPECT_NEAR(Slot(2).y, -1.19f, 5e-3f);
    EXPECT_NEAR(o.position.y, 4.0f - 1.19f, 5e-3f);

    // Half a period on, the other way, and smaller.
    float last = Slot(2).y;
    // The fractions lie 0.15 apart, half a period, so each one meets the swing on the other side
    // of the start.
    for (float p : {0.225f, 0.375f, 0.525f})
    {
        StepAt(p);
        // A negative product means that the two displacements have opposite signs.
        EXPECT_LT(Slot(2).y * last, 0.0f) << p;
        EXPECT_LT(std::fabs(Slot(2).y), std::fabs(last)) << p;
        // The object stands at the start plus the present displacement only, so the displacement
        // of the step before must have been taken back.
        EXPECT_NEAR(o.position.y, 4.0f + Slot(2).y, 1e-5f) << p;
        last = Slot(2).y;
    }
    // The axes of amount 0 never move; the completion takes back the last displacement.
    EXPECT_EQ(o.position.x, 2.0f);
    EXPECT_EQ(o.position.z, 6.0f);
    StepAt(1.0f);
    ExpectVector(Slot(2), Vector3());
    ExpectVector(Slot(3), Vector3());
    // Near and not exact, because displacements added and taken back in float can leave a small
    // rest.
    ExpectNearJitter(o.position, Vector3(2, 4, 6));
}

TEST_F(JitterRecoilTest, APositionRecoilMovesAlongTheAxesOfItsSpace)
{
    // Turned a quarter about y: its own x axis is the world's -z.
    struct Case
    {
        const char* name;
        Space space;
        bool watchPoint;
        bool turnedAfterStart;
        Vector3 along;  // world direction of a displacement along x
    };
    // The last two cases turn the object back to no rotation after the start. With a watch point
    // the axes of the start still count, so x leads to -z; without one the present axes count, and
    // x is the world's x again.
    const Case cases[] = {
        {"own axes", Space::Self, false, false, Vector3(0, 0, -1)},
        {"world axes", Space::World, false, false, Vector3(1, 0, 0)},
        // Turned away after the start (as facing the watch point does): its axes of the start still hold.
        {"watch point", Space::Self, true, true, Vector3(0, 0, -1)},
        {"turned, no watch point", Space::Self, false, true, Vector3(1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FollowFakeObject& o = AddObject(Vector3(1, 1, 1));
        SetEuler(o, Vector3(0, 90, 0));
        JitterEntries entries{{Params::kExtent, JitterV(Vector3(1.5f, 0, 0))}};
        if (c.watchPoint)
            entries.push_back({Params::kWatchPoint, JitterV(Vector3(9, 9, 9))});
        Prepare(o, Kinds::kRecoil, Kinds::kPlace, entries);
        // Set after Prepare so that the case decides the space whatever the preparation chose; the
        // step reads it when it runs.
        tween->translateSpace = c.space;
        if (c.turnedAfterStart)
            o.rotation = Quaternion{0, 0, 0, 1};
        // Taken after the extra turn, because the step has to leave this rotation and not that of
        // the start.
        const Quaternion facing = o.rotation;
        StepAt(0.1f);
        // This is the first step, so there is no earlier displacement to take back and the whole
        // move equals the swing.
        const float swing = tween->recoilCurve(1.5f, 0.1f);
        ExpectNearJitter(o.position, Vector3::op_Addition(Vector3(1, 1, 1), Vector3::op_Multiply(c.along, swing)));
        // The watch point's turn is left as it was.
        ExpectSameJitterTurn(o.rotation, facing);
    }
}

TEST_F(JitterRecoilTest, MovesAndTurnsOfAnObjectWithARigidBodyGoToTheBody)
{
    struct Case
    {
        const char* kind;
        const char* variant;
        bool turns;
    };
    for (Case c : {Case{Kinds::kJitter, Kinds::kPlace, false}, Case{Kinds::kJitter, Kinds::kOrientation, true},
                   Case{Kinds::kRecoil, Kinds::kPlace, false}})
    {
        SCOPED_TRACE(std::string(c.kind) + " " + c.variant);
        FollowFakeObject& o = AddObject(Vector3(3, 0, 0));
        // Has to come before Prepare, which copies it into usesPhysics.
        o.hasRigidbody = true;
        SetEuler(o, Vector3(0, 10, 0));
        const Quaternion rotationBefore = o.rotation;
        Prepare(o, c.kind, c.variant, {{Params::kExtent, JitterV(Vector3(20, 30, 40))}});
        ASSERT_TRUE(tween->usesPhysics);
        StepAt(0.1f);
        // The transform keeps its place and rotation.
        ExpectVector(o.position, Vector3(3, 0, 0));
        ExpectSameJitterTurn(o.rotation, rotationBefore);
        if (c.turns)
        {
            ASSERT_TRUE(o.movedRotation.has_value());
            EXPECT_FALSE(o.movedPosition.has_value());
            // For a rotation, positionBefore and positionAfter hold Euler angles in degrees,
            // despite their names.
            ExpectSameJitterTurn(*o.movedRotation, Quaternion::Euler(tween->positionAfter));
            // The displacement is multiplied on the right of the old rotation, so it turns about
            // the object's own axes. The tolerance is wider because the result has passed through
            // Euler angles.
            ExpectSameJitterTurn(*o.movedRotation, Quaternion::op_Multiply(rotationBefore, Quaternion::Euler(Slot(2))),
                                 1e-4f);
            ExpectNearJitter(tween->positionBefore, Vector3(0, 10, 0), 1e-3f);
        }
        else
        {
            ASSERT_TRUE(o.movedPosition.has_value());
            EXPECT_FALSE(o.movedRotation.has_value());
            ExpectVector(tween->positionBefore, Vector3(3, 0, 0));
            ExpectVector(*o.movedPosition, tween->positionAfter);
            // Shows that the step did displace the object, since a body sent to its old place
            // would pass the checks above.
            EXPECT_NE(tween->positionAfter.x, 3.0f);
        }
    }
}

// The whole cycle, launched: one object's place, its transform and the moves its rigid body was given.
struct JitterCycleState
{
    // There is one place for everything, because only one object takes part; the calls below
    // ignore which object they are made on.
    Vector3 position;
    std::vector<Vector3> bodyMoves;
    managed::Ref<VelmoEngine::Transform> transform;
};

JitterCycleState& JitterCycle()
{
    static JitterCycleState s_State;
    return s_State;
}

class JitterCycleTest : public LifeCycleTest
{
protected:
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        namespace ec = VelmoEngine::EngineCall;
        JitterCycle() = JitterCycleState();
        JitterCycle().transform = managed::New<VelmoEngine::Transform>();
        Bind(*JitterCycle().transform, 44);
        JitterGenerator() = JitterRandom{std::mt19937(7u), {}};
        ec::RegisterEngineCall(ec::Random_Range, [](float min, float max) { return JitterGenerator().Range(min, max); });
        // The transform can be asked for through the game object or through a component, and both
        // have to lead to the same one.
        ec::RegisterEngineCall(ec::GameObject_get_transform,
                               [](managed::Object*) { return managed::Ref<managed::Object>(JitterCycle().transform); });
        ec::RegisterEngineCall(ec::Component_InternalGetTransform,
                               [](managed::Object*) { return managed::Ref<managed::Object>(JitterCycle().transform); });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_get_position,
                               [](managed::Object*, Vector3* v) { *v = JitterCycle().position; });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_set_position,
                               [](managed::Object*, const Vector3* v) { JitterCycle().position = *v; });
        // The move is only recorded and the position is left alone, so any change of the position
        // comes from a direct write to the transform.
        ec::RegisterEngineCall(ec::Rigidbody_INTERNAL_CALL_MovePosition,
                               [](managed::Object*, const Vector3* v) { JitterCycle().bodyMoves.push_back(*v); });
    }

    void TearDown() override
    {
        LifeCycleTest::TearDown();
        // The state is static and would otherwise hold on to the transform after the test.
        JitterCycle() = JitterCycleState();
    }
};

TEST_F(JitterCycleTest, ALaunchedJitterEndsAtItsStartAndAnObjectWithARigidBodyIsMovedByIt)
{
    for (bool body : {false, true})
    {
        SCOPED_TRACE(body ? "rigid body" : "no rigid body");
        // Set before the launch, because usesPhysics is checked right after it and has to be
        // settled by then.
        Engine().hasRigidbody = body;
        const Vector3 start(1, 2, 3);
        JitterCycle().position = start;
        JitterCycle().bodyMoves.clear();
        managed::Ref<Hashtable> table = managed::New<Hashtable>();
        table->Set(Key(Params::kKind), Text(Kinds::kJitter));
        table->Set(Key(Params::kVariant), Text(Kinds::kPlace));
        table->Set(Key(Params::kExtent), managed::BoxRecord(Vector3(0, 0.5f, 0)));
        // At 60 frames a second, 0.25 seconds are 15 frames, which is where the lower limit of 15
        // body moves below comes from.
        table->Set(Key(Params::kDuration), managed::Box(0.25f));
        table->Set(Key(Params::kOnFinish), Text("OnShaken"));
        managed::Ref<Tweener> shaking = LaunchOn(host, table);
        ASSERT_TRUE(shaking);
        EXPECT_EQ(shaking->usesPhysics, body);
        RunStart(*shaking);
        // The step is chosen by the start and not by the launch, so it can be checked only after
        // RunStart.
        ASSERT_EQ(shaking->applyStep, &Tweener::StepShakePosition);

        bool moved = false;
        // Ends when the tween destroys its component; the limit of 100 frames leaves ample room
        // over the 15 needed.
        for (int frame = 0; frame < 100 && !Destroyed(*shaking); ++frame)
        {
            Frame(*shaking, 1.0f / 60.0f);
            // One physics update follows each frame, so the tween gets both kinds of update in
            // turn.
            shaking->FixedUpdate();
            // Remembered over the frames, since the last one puts the object back at its start and
            // would hide the movement.
            moved = moved || JitterCycle().position.y != start.y;
            // x and z never move; with a rigid body the transform does not move at all.
            EXPECT_EQ(JitterCycle().position.x, start.x);
            EXPECT_EQ(JitterCycle().position.z, start.z);
        }
        ASSERT_TRUE(Destroyed(*shaking));
        EXPECT_EQ(Tweener::tweenList->GetCount(), 0);
        EXPECT_EQ(MethodsSent().back(), "OnShaken");
        if (body)
        {
            EXPECT_FALSE(moved);
            ASSERT_GE(JitterCycle().bodyMoves.size(), 15u);
            // The last move given to the body is the start itself, so the body ends there as a
            // transform would.
            ExpectVector(JitterCycle().bodyMoves.back(), start);
        }
        else
        {
            EXPECT_TRUE(moved);
            EXPECT_TRUE(JitterCycle().bodyMoves.empty());
        }
        ExpectVector(JitterCycle().position, start);
        // Without this, the finish message of the first round could satisfy the check of the
        // second.
        Engine().messages.clear();
    }
}

} // namespace
} // namespace Tween::Tests
