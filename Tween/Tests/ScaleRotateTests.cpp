// The size and turning tweens on a fake transform, prepared through the dispatch: end values from whole vectors,
// transforms and single axes, pace, the end snap (and the relative turn's lack of one), the short way round,
// turns about the object's own axes, the rigid-body hand-over and wrong-typed values.

#include "Tween/Tests/FollowTestSupport.h"

#include "Tween/TweenNames.h"

#include "ScriptApi/Core/ObjectCalls.h"
#include "ScriptApi/Math/Mathf.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Exception.h"

#include <functional>
#include <utility>

namespace Tween::Tests {
namespace {

using managed::Hashtable;
using managed::Ref;
using VelmoEngine::Quaternion;
using VelmoEngine::Space;
using VelmoEngine::Vector3;
using ScaleTurnEntries = std::vector<std::pair<const char*, Ref<managed::Object>>>;

Ref<managed::Object> ScaleTurnV(Vector3 v) { return managed::BoxRecord(v); }
Ref<managed::Object> ScaleTurnF(float f) { return managed::Box(f); }

// The same rotation (q and -q alike).
void ExpectSameTurn(const Quaternion& a, const Quaternion& b, float tolerance = 1e-5f)
{
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, tolerance) << a.x << " " << a.y << " " << a.z << " " << a.w;
}

void ExpectNearVector(Vector3 actual, Vector3 expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// An angle read back from the transform, in 0..360, against one that may lie outside.
void ExpectAngle(float actual, float expected)
{
    // The remainder keeps the sign of its first operand, hence the added turn and the second
    // remainder: -10 becomes 350, and 370 becomes 10.
    const float wrapped = std::fmod(std::fmod(expected, 360.0f) + 360.0f, 360.0f);
    const float difference = std::fabs(actual - wrapped);
    // The smaller of the two arcs is taken, so 359.999 against 0 counts as 0.001 apart and not as
    // nearly a full turn.
    EXPECT_LT(std::fmin(difference, 360.0f - difference), 2e-3f) << actual << " vs " << expected;
}

// Goes through PrepareTween instead of calling one prepare method directly, so every test also
// covers the choice by kind and variant. Steps are then driven either by hand with StepAt or frame
// by frame with RunToEnd.
class ScaleTurnTest : public FollowSceneTest
{
protected:
    void SetUp() override
    {
        FollowSceneTest::SetUp();
        namespace ec = VelmoEngine::EngineCall;
        ec::RegisterEngineCall(ec::Time_get_realtimeSinceStartup, [] { return 0.0f; });
        // A destroy request is accepted and ignored, so the component's slots can still be checked
        // after a run has completed.
        ec::RegisterEngineCall(ec::Object_Destroy, [](managed::Object*, float) {});
        // The list is static and Prepare adds a table to it on each call, so it is emptied before
        // and after every test to keep entries from reaching the next one.
        Tweener::tweenList->Clear();
    }

    void TearDown() override { Tweener::tweenList->Clear(); }

    // A new component on the object, its record as the wake leaves it (linear unless told otherwise), its table
    // listed, then the dispatch.
    void Prepare(FollowFakeObject& o, const char* kind, const char* variant, const ScaleTurnEntries& entries,
                 Tweener::EaseType ease = Tweener::EaseType::Linear)
    {
        // A fresh component for each call means that a loop over cases starts without the step,
        // array or duration of the case before. The check for an unset step after a failed
        // preparation depends on this.
        tween = managed::New<Tweener>();
        Host(o);
        Ref<Hashtable> table = managed::New<Hashtable>();
        table->Set(Key(Params::kKind), Key(kind));
        table->Set(Key(Params::kVariant), Key(variant));
        for (const auto& [key, value] : entries)
            table->Set(Key(key), value);
        tween->arguments = table;
        tween->kindName = managed::String::FromUtf8(kind);
        tween->variantName = managed::String::FromUtf8(variant);
        // One second is the duration that stands unless the table holds a pace, in which case the
        // preparation replaces it.
        tween->tweenDuration = 1.0f;
        tween->easeKind = ease;
        // Must follow the line that sets easeKind, since the curve is selected from it.
        tween->SelectEasing();
        // The list gets the same table object that the component holds as its arguments, not a
        // copy.
        Tweener::tweenList->Insert(0, table);
        tween->PrepareTween();
    }

    void StepAt(float fraction)
    {
        // Sets the progress directly, with no clock and no completion step. The snap to the end
        // value must therefore come from the step itself when the fraction is 1.
        tween->fraction = fraction;
        (tween.Get()->*(tween->applyStep))();
    }

    // Frames of 1/60 s from the start until the completion step has run.
    void RunToEnd()
    {
        // The preparation is called directly here, without the usual start, so the flag is set by
        // hand. The frame limit turns a tween that never finishes into a failed check instead of
        // an endless loop; a one-second tween needs about 60 frames.
        tween->running = true;
        for (int frame = 0; tween->running && frame < 10000; ++frame)
            tween->FrameStep();
        EXPECT_FALSE(tween->running);
    }

    // Slot 0 is the start, slot 1 the end and slot 2 the value the curve has reached. The relative
    // turns also keep in slot 3 the angles already applied, from which the next step's increment
    // follows.
    Vector3 Slot(int32_t index) const { return (*tween->vectorValues)[index]; }

    static Ref<managed::Object> Key(const char* text)
    {
        return Ref<managed::Object>(managed::String::FromUtf8(text));
    }
};

TEST_F(ScaleTurnTest, TheDispatchPairsEachVariantWithItsStepAndArray)
{
    struct Case
    {
        const char* kind;
        const char* variant;
        Tweener::ApplyTween step;
        int32_t slots;
    };
    const Case cases[] = {
        {Kinds::kSize, Kinds::kToward, &Tweener::StepScale, 3},
        {Kinds::kSize, Kinds::kRelative, &Tweener::StepScale, 3},
        {Kinds::kSize, Kinds::kPlus, &Tweener::StepScale, 3},
        {Kinds::kTurning, Kinds::kToward, &Tweener::StepRotateTo, 3},
        {Kinds::kTurning, Kinds::kPlus, &Tweener::StepRotateAdd, 5},
        {Kinds::kTurning, Kinds::kRelative, &Tweener::StepRotateAdd, 4},
    };
    for (const Case& c : cases)
    {
        FollowFakeObject& o = AddObject();
        // A yaw of 30 keeps the start angles from being all zero, so for the turns the slot
        // comparisons below cannot pass on a merely zeroed array.
        SetEuler(o, Vector3(0.0f, 30.0f, 0.0f));
        Prepare(o, c.kind, c.variant, {});
        SCOPED_TRACE(std::string(c.kind) + " " + c.variant);
        EXPECT_EQ(tween->applyStep, c.step);
        // Stops the test on a wrong size, because the slot reads below index into the array.
        ASSERT_EQ(tween->vectorValues->GetCount(), c.slots);
        // With nothing to reach, the end is the start, and so are the angles reached so far.
        ExpectVector(Slot(1), Slot(0));
        if (c.slots > 3)
            ExpectVector(Slot(3), Slot(0));
        EXPECT_EQ(tween->tweenDuration, 1.0f);
    }
}

TEST_F(ScaleTurnTest, ScaleEndValues)
{
    struct Case
    {
        const char* name;
        const char* variant;
        // A function and not a ready list, because the other object, whose transform some entries
        // refer to, is created only inside the loop.
        std::function<ScaleTurnEntries(FollowFakeObject& other)> entries;
        Vector3 end;  // from local scale (1, 3, 1)
    };
    // The relative variant multiplies and the plus variant adds: (1, 3, 1) by (2, 2, 2) gives (2,
    // 6, 2), while plus (1, -1, 0.5) gives (2, 2, 1.5). An axis that is not given keeps its start
    // value in all three variants.
    const Case cases[] = {
        {"to a vector", Kinds::kToward, [](FollowFakeObject&) { return ScaleTurnEntries{{Params::kSize, ScaleTurnV(Vector3(2, 5, 0.5f))}}; },
         Vector3(2, 5, 0.5f)},
        // The other object's local scale: with no parent its world scale is the same, and only the local one is
        // read at all.
        {"to a transform", Kinds::kToward,
         [](FollowFakeObject& other) { return ScaleTurnEntries{{Params::kSize, Ref<managed::Object>(other.transform)}}; },
         Vector3(4, 0.25f, 7)},
        {"to one axis", Kinds::kToward, [](FollowFakeObject&) { return ScaleTurnEntries{{Params::kAxisY, ScaleTurnF(6)}}; },
         Vector3(1, 6, 1)},
        // The single axes are not read once the whole vector is given, even one of no usable type.
        {"to an unusable value", Kinds::kToward,
         [](FollowFakeObject&) {
             // A string is neither a vector nor a transform, so the end stays at the start. Had
             // the x axis been read after all, the end would be (9, 3, 1).
             return ScaleTurnEntries{{Params::kSize, Key("big")}, {Params::kAxisX, ScaleTurnF(9)}};
         },
         Vector3(1, 3, 1)},
        {"by a vector", Kinds::kRelative, [](FollowFakeObject&) { return ScaleTurnEntries{{Params::kExtent, ScaleTurnV(Vector3(2, 2, 2))}}; },
         Vector3(2, 6, 2)},
        {"by one axis", Kinds::kRelative, [](FollowFakeObject&) { return ScaleTurnEntries{{Params::kAxisY, ScaleTurnF(0.5f)}}; },
         Vector3(1, 1.5f, 1)},
        {"plus a vector", Kinds::kPlus, [](FollowFakeObject&) { return ScaleTurnEntries{{Params::kExtent, ScaleTurnV(Vector3(1, -1, 0.5f))}}; },
         Vector3(2, 2, 1.5f)},
        {"plus two axes", Kinds::kPlus,
         [](FollowFakeObject&) { return ScaleTurnEntries{{Params::kAxisX, ScaleTurnF(-0.5f)}, {Params::kAxisZ, ScaleTurnF(2)}}; },
         Vector3(0.5f, 3, 3)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FollowFakeObject& other = AddObject();
        other.scale = Vector3(4, 0.25f, 7);
        FollowFakeObject& o = AddObject();
        o.scale = Vector3(1, 3, 1);
        Prepare(o, Kinds::kSize, c.variant, c.entries(other));
        ExpectVector(Slot(0), Vector3(1, 3, 1));
        ExpectVector(Slot(1), c.end);
        // Halfway on the linear curve: for the first case x goes from 1 to 1.5 and y from 3 to 4.
        StepAt(0.5f);
        ExpectVector(o.scale, Vector3(VelmoEngine::Mathf::Lerp(1, c.end.x, 0.5f),
                                      VelmoEngine::Mathf::Lerp(3, c.end.y, 0.5f),
                                      VelmoEngine::Mathf::Lerp(1, c.end.z, 0.5f)));
        ExpectVector(Slot(2), o.scale);
        RunToEnd();
        ExpectVector(o.scale, c.end);
    }
}

TEST_F(ScaleTurnTest, TheAbsoluteStepsLandOnTheEndWhereTheCurveFallsShort)
{
    // The default curve reaches 1023/1024 of the way at 1.
    FollowFakeObject& o = AddObject();
    // Starting from zero makes the shortfall a whole number: 1024 * 1023 / 1024 is 1023. Slot 2
    // keeps that raw value, while the object itself is set to the full 1024.
    o.scale = Vector3(0, 0, 0);
    Prepare(o, Kinds::kSize, Kinds::kToward, {{Params::kSize, ScaleTurnV(Vector3(1024, 1024, 1024))}},
            Tweener::Defaults::defaultEaseKind);
    StepAt(1.0f);
    ExpectVector(Slot(2), Vector3(1023, 1023, 1023));
    ExpectVector(o.scale, Vector3(1024, 1024, 1024));

    // The turn to angles lands on them; the relative turn stops where the curve's increments add up to.
    struct Case
    {
        const char* variant;
        const char* key;
        float endYaw;
    };
    // The plus variant ends at about 89.912 degrees. The gap of 0.088 to 90 is far wider than the
    // tolerance of ExpectAngle, so a snap in the wrong variant is noticed.
    for (Case c : {Case{Kinds::kToward, Params::kOrientation, 90.0f},
                   Case{Kinds::kPlus, Params::kExtent, 90.0f * 1023.0f / 1024.0f}})
    {
        SCOPED_TRACE(c.variant);
        FollowFakeObject& turned = AddObject();
        Prepare(turned, Kinds::kTurning, c.variant, {{c.key, ScaleTurnV(Vector3(0, 90, 0))}},
                Tweener::Defaults::defaultEaseKind);
        RunToEnd();
        ExpectAngle(EulerOf(turned).y, c.endYaw);
        // Slot 2 holds the curve's own value for both variants; the snap of the absolute turn
        // changes the object and not this slot.
        EXPECT_NEAR(Slot(2).y, 90.0f * 1023.0f / 1024.0f, 1e-4f);
    }
}

TEST_F(ScaleTurnTest, TurningToAnglesTakesTheShortWayRound)
{
    struct Case
    {
        const char* name;
        float startYaw;
        std::function<ScaleTurnEntries(FollowFakeObject& other)> entries;
        float endYaw;  // before reading it back: may lie outside 0..360
    };
    // The end is moved by a full turn whenever the plain difference exceeds 180 degrees. From 10
    // to 350 is +340, so the end becomes -10 and the turn -20; from 350 to 10 is -340, so the end
    // becomes 370 and the turn +20.
    const Case cases[] = {
        {"350 from 10", 10.0f, [](FollowFakeObject&) { return ScaleTurnEntries{{Params::kOrientation, ScaleTurnV(Vector3(0, 350, 0))}}; },
         -10.0f},
        {"10 from 350", 350.0f, [](FollowFakeObject&) { return ScaleTurnEntries{{Params::kOrientation, ScaleTurnV(Vector3(0, 10, 0))}}; },
         370.0f},
        {"one axis", 10.0f, [](FollowFakeObject&) { return ScaleTurnEntries{{Params::kAxisY, ScaleTurnF(300)}}; }, -60.0f},
        // The other object's world Euler angles.
        {"a transform", 10.0f,
         [](FollowFakeObject& other) { return ScaleTurnEntries{{Params::kOrientation, Ref<managed::Object>(other.transform)}}; },
         -30.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FollowFakeObject& other = AddObject();
        SetEuler(other, Vector3(0, 330, 0));
        FollowFakeObject& o = AddObject();
        SetEuler(o, Vector3(0, c.startYaw, 0));
        Prepare(o, Kinds::kTurning, Kinds::kToward, c.entries(other));
        EXPECT_NEAR(Slot(1).y, c.endYaw, 1e-3f);
        const float turn = c.endYaw - c.startYaw;
        // Checks the table above and not the tween: a case listed with the long way round would
        // fail here.
        EXPECT_LE(std::fabs(turn), 180.0f);
        for (float p : {0.25f, 0.5f, 0.75f, 1.0f})
        {
            StepAt(p);
            // The slot runs past zero without wrapping, while the transform wraps. For 350 from 10
            // at 0.75 the slot holds -5 and the object reads 355, which is why the next check goes
            // through ExpectAngle.
            EXPECT_NEAR(Slot(2).y, c.startYaw + turn * p, 1e-3f) << p;
            ExpectAngle(EulerOf(o).y, c.startYaw + turn * p);
            EXPECT_NEAR(EulerOf(o).x, 0.0f, 1e-3f);
        }
    }
}

TEST_F(ScaleTurnTest, RelativeTurnsAreAboutTheObjectsOwnAxesInWholeDegrees)
{
    // Pitched first, so its own y axis is not the world's.
    const Quaternion pitched = Quaternion::Euler(30.0f, 0.0f, 0.0f);
    struct Case
    {
        const char* name;
        const char* variant;
        Vector3 extent;
        float yawAtQuarter;  // the turn made by a quarter of the tween
    };
    // The relative extent counts whole turns, the plus extent degrees. Half a turn is 180 degrees,
    // so a quarter of the tween makes 45; a quarter of 720 makes 180.
    const Case cases[] = {
        {"half a turn by", Kinds::kRelative, Vector3(0, 0.5f, 0), 45.0f},
        // Not reduced modulo 360: two whole turns.
        {"720 degrees plus", Kinds::kPlus, Vector3(0, 720, 0), 180.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FollowFakeObject& o = AddObject();
        o.rotation = pitched;
        Prepare(o, Kinds::kTurning, c.variant, {{Params::kExtent, ScaleTurnV(c.extent)}});
        // The check at a quarter matters for the 720 case: at the end two whole turns look the
        // same as none, but here the object must face the other way.
        StepAt(0.25f);
        // Multiplying the turn on the right applies it about the object's own, pitched axes.
        ExpectSameTurn(o.rotation, Quaternion::op_Multiply(pitched, Quaternion::Euler(0.0f, c.yawAtQuarter, 0.0f)));
        ExpectVector(Slot(3), Slot(2));
        // The steps add increments, so the remaining quarters are run in order on the same object.
        for (float p : {0.5f, 0.75f, 1.0f})
            StepAt(p);
        // The slots count the full angle, 180 or 720, which the rotation alone cannot show.
        EXPECT_NEAR(Slot(3).y - Slot(0).y, c.yawAtQuarter * 4.0f, 1e-3f);
        // Four float multiplications have piled up by now, hence a tolerance ten times wider than
        // the default.
        ExpectSameTurn(o.rotation, Quaternion::op_Multiply(pitched, Quaternion::Euler(0.0f, c.yawAtQuarter * 4.0f, 0.0f)),
                       1e-4f);
    }

    // About the world's axes when the space says so.
    FollowFakeObject& o = AddObject();
    o.rotation = pitched;
    Prepare(o, Kinds::kTurning, Kinds::kPlus, {{Params::kExtent, ScaleTurnV(Vector3(0, 80, 0))}});
    // Set after the preparation, because the space is read by the step. Half of 80 degrees is then
    // multiplied on the left.
    tween->translateSpace = Space::World;
    StepAt(0.5f);
    ExpectSameTurn(o.rotation, Quaternion::op_Multiply(Quaternion::Euler(0.0f, 40.0f, 0.0f), pitched));
}

TEST_F(ScaleTurnTest, RelativeTurnsAddUpWithOtherRotation)
{
    FollowFakeObject& o = AddObject();
    Prepare(o, Kinds::kTurning, Kinds::kPlus, {{Params::kExtent, ScaleTurnV(Vector3(0, 60, 0))}});
    // The first half applies 30 of the 60 degrees.
    StepAt(0.5f);
    // Other code turns the object about x meanwhile: the tween's rest comes on top of it.
    const Quaternion meanwhile = Quaternion::op_Multiply(o.rotation, Quaternion::Euler(20.0f, 0.0f, 0.0f));
    o.rotation = meanwhile;
    // Only the missing 30 degrees are applied, and to the rotation found at this moment. A step
    // that wrote an absolute rotation would wipe out the turn about x.
    StepAt(1.0f);
    ExpectSameTurn(o.rotation, Quaternion::op_Multiply(meanwhile, Quaternion::Euler(0.0f, 30.0f, 0.0f)));
}

TEST_F(ScaleTurnTest, PaceSetsTheDurationFromTheDistance)
{
    struct Case
    {
        const char* name;
        const char* kind;
        const char* variant;
        ScaleTurnEntries entries;
        float duration;
    };
    // Duration is distance divided by pace. The first scale case covers (3, 4, 0) from a scale of
    // one, a length of 5, and 5 / 2 is 2.5. One whole turn is 360 degrees, so 360 / 90 is 4. The
    // turn by -45 gives 45 / 15, a positive 3, since the length drops the sign.
    const Case cases[] = {
        {"scale to", Kinds::kSize, Kinds::kToward, {{Params::kSize, ScaleTurnV(Vector3(4, 5, 1))}, {Params::kPace, ScaleTurnF(2)}},
         2.5f},
        {"scale plus", Kinds::kSize, Kinds::kPlus, {{Params::kAxisZ, ScaleTurnF(3)}, {Params::kPace, ScaleTurnF(1.5f)}}, 2.0f},
        {"one turn by", Kinds::kTurning, Kinds::kRelative,
         {{Params::kExtent, ScaleTurnV(Vector3(0, 1, 0))}, {Params::kPace, ScaleTurnF(90)}}, 4.0f},
        {"turn plus", Kinds::kTurning, Kinds::kPlus, {{Params::kExtent, ScaleTurnV(Vector3(0, -45, 0))}, {Params::kPace, ScaleTurnF(15)}},
         3.0f},
        // The turn it makes, the short way round: 20 degrees, not 340.
        {"turn to", Kinds::kTurning, Kinds::kToward,
         {{Params::kOrientation, ScaleTurnV(Vector3(0, 10, 0))}, {Params::kPace, ScaleTurnF(10)}}, 2.0f},
        {"no pace", Kinds::kTurning, Kinds::kToward, {{Params::kOrientation, ScaleTurnV(Vector3(0, 10, 0))}}, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FollowFakeObject& o = AddObject();
        // A yaw of 350 matters to the turn to 10, which has to cross zero; the scale cases do not
        // depend on it.
        SetEuler(o, Vector3(0, 350, 0));
        Prepare(o, c.kind, c.variant, c.entries);
        EXPECT_NEAR(tween->tweenDuration, c.duration, 1e-4f);
    }
}

TEST_F(ScaleTurnTest, TurnsOfAnObjectWithARigidBodyGoToTheBody)
{
    for (const char* variant : {Kinds::kToward, Kinds::kPlus})
    {
        SCOPED_TRACE(variant);
        FollowFakeObject& o = AddObject();
        o.hasRigidbody = true;
        SetEuler(o, Vector3(0, 20, 0));
        const Quaternion before = o.rotation;
        // Both keys are given and each variant reads its own: to 80, or 60 on top of the start at
        // 20. Either way the end is 80 and the halfway point 50.
        Prepare(o, Kinds::kTurning, variant,
                {{Params::kOrientation, ScaleTurnV(Vector3(0, 80, 0))}, {Params::kExtent, ScaleTurnV(Vector3(0, 60, 0))}});
        // Set after the preparation and read by the step, which then hands the new rotation to the
        // body and leaves the transform as it was.
        tween->usesPhysics = true;
        StepAt(0.5f);
        ExpectSameTurn(o.rotation, before);
        ExpectNearVector(tween->positionBefore, Vector3(0, 20, 0));
        ExpectNearVector(tween->positionAfter, Vector3(0, 50, 0));
        ASSERT_TRUE(o.movedRotation.has_value());
        ExpectSameTurn(*o.movedRotation, Quaternion::Euler(tween->positionAfter));
    }
}

TEST_F(ScaleTurnTest, WrongTypedValuesRaiseToTheCaller)
{
    struct Case
    {
        const char* kind;
        const char* variant;
        ScaleTurnEntries entries;
    };
    // The values must have the exact type: a float is no vector, an integer or a double is no
    // float. An extent that is present but null raises too, unlike a missing one, which simply
    // means no change.
    const Case cases[] = {
        {Kinds::kSize, Kinds::kRelative, {{Params::kExtent, ScaleTurnF(2)}}},
        {Kinds::kSize, Kinds::kToward, {{Params::kAxisX, managed::Box(int32_t{2})}}},
        {Kinds::kTurning, Kinds::kPlus, {{Params::kExtent, ScaleTurnV(Vector3(0, 1, 0))}, {Params::kPace, managed::Box(1.0)}}},
        {Kinds::kTurning, Kinds::kRelative, {{Params::kExtent, nullptr}}},
    };
    for (const Case& c : cases)
    {
        FollowFakeObject& o = AddObject();
        // The exception leaves Prepare after the table has been listed, so these entries stay in
        // the static list until TearDown clears it.
        EXPECT_THROW(Prepare(o, c.kind, c.variant, c.entries), managed::ThrownException) << c.variant;
        // A failed preparation must leave no step behind that a later frame could call.
        EXPECT_FALSE(tween->applyStep) << c.variant;
    }
}

} // namespace
} // namespace Tween::Tests
