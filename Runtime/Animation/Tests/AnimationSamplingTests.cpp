/*
 * Samples whole Animation components and checks what lands in the transforms. A test builds clips
 * from curves, hands them to MakeAnimation, puts states at a chosen weight and time with Hold,
 * calls Sample and reads the arm or hand back, so no clock is involved. The clip destruction test
 * plays through Step instead, and the last two call SortAnimationStates and SampleAnimation
 * directly.
 */
#include "Runtime/Animation/Tests/AnimationComponentTestSupport.h"
#include <cmath>
#include "Runtime/Animation/AnimationSampling.h"
#include "Runtime/Animation/CurveBinder.h"

namespace animcomptest
{
namespace
{
class AnimationSampling : public AnimationComponentTest
{
protected:
    // Enabled at weight w without fading, at clip time t.
    static void Hold(AnimationState& state, float w, float t = 0.0f)
    {
        state.SetEnabled(true);
        state.SetWeightImmediate(w);
        state.SetWrappedTime(t);
    }
};

struct LayerCase
{
    const char* what;
    int upperLayer;
    float upperWeight;
    float lowerWeight;
    float expectedX; // upper clip at 10, lower at 0
};

TEST_F(AnimationSampling, WeightsPerLayer)
{
    // Within a layer weights are normalised, so 1 and 1 give (10 + 0) / 2 = 5. Across layers the
    // upper takes its weight, at most 1, and the lower gets the rest: 0.4 * 10 + 0.6 * 0 = 4. A
    // layer left alone is scaled up to full weight, hence 10 for the upper at 0.3.
    const LayerCase cases[] = {
        {"one state at 0.3 drives fully", 0, 0.0f, 0.3f, 0.0f},
        {"same layer normalised", 0, 1.0f, 1.0f, 5.0f},
        {"upper at 0.4 leaves 0.6", 1, 0.4f, 1.0f, 4.0f},
        {"upper at 1 takes all", 1, 1.0f, 1.0f, 10.0f},
        {"upper above 1 takes all", 1, 3.0f, 1.0f, 10.0f},
        {"upper alone at 0.3", 1, 0.3f, 0.0f, 10.0f},
    };
    for (const LayerCase& c : cases)
    {
        AnimationClip& upper = MakeClip("upper");
        AddConstantPosition(upper, "Arm", Vector3f(10.0f, 0.0f, 0.0f));
        AnimationClip& lower = MakeClip("lower");
        AddConstantPosition(lower, "Arm", Vector3f(0.0f, 0.0f, 0.0f));
        Animation& animation = MakeAnimation({&upper, &lower});
        // No row expects -1, so an arm that was not written fails the check.
        Arm().SetLocalPosition(Vector3f(-1.0f, -1.0f, -1.0f));
        animation.GetState("upper")->SetLayer(c.upperLayer);
        animation.SetDirtyFlags(animation.GetDirtyFlags() | Animation::kLayersDirtyMask);
        if (c.upperWeight > 0.0f)
            Hold(*animation.GetState("upper"), c.upperWeight);
        if (c.lowerWeight > 0.0f)
            Hold(*animation.GetState("lower"), c.lowerWeight);
        animation.Sample();
        EXPECT_NEAR(c.expectedX, Arm().GetLocalPosition().x, 1e-4f) << c.what;
        DestroyObjectChecked(m_Animation);
        m_Animation = nullptr;
    }
}

TEST_F(AnimationSampling, WhatIsNotAnimatedKeepsItsValue)
{
    AnimationClip& armOnly = MakeClip("arm");
    AddConstantPosition(armOnly, "Arm", Vector3f(1.0f, 2.0f, 3.0f));
    AnimationClip& handOneKey = MakeClip("hand");
    AddPosition(handOneKey, "Arm/Hand", {{0.0f, Vector3f(7.0f, 7.0f, 7.0f)}});
    AddPosition(handOneKey, "Missing/Path", {{0.0f, Vector3f(0.0f, 0.0f, 0.0f)}, {1.0f, Vector3f(1.0f, 0.0f, 0.0f)}});
    Animation& animation = MakeAnimation({&armOnly, &handOneKey});
    Hand().SetLocalPosition(Vector3f(5.0f, 5.0f, 5.0f));
    Hold(*animation.GetState("arm"), 1.0f);
    animation.Sample();
    ExpectNear(Vector3f(5.0f, 5.0f, 5.0f), Hand().GetLocalPosition(), 0.0f, "no active state animates the hand");
    Hold(*animation.GetState("hand"), 1.0f);
    animation.Sample();
    ExpectNear(Vector3f(5.0f, 5.0f, 5.0f), Hand().GetLocalPosition(), 0.0f, "a one-key curve does not write");
    // The hand state has the same weight but no curve for the arm. Counting it in the arm's
    // normalisation would cut the arm state's share from 1 to 0.5.
    ExpectNear(Vector3f(1.0f, 2.0f, 3.0f), Arm().GetLocalPosition(), 1e-5f, "the arm state alone drives the arm");
}

TEST_F(AnimationSampling, OppositeQuaternionsBlendToTheFirst)
{
    // A turn of 1 radian about z, as a quaternion holds half the angle. Its negation below is the
    // same rotation.
    const Quaternionf q = Normalize(Quaternionf(0.0f, 0.0f, std::sin(0.5f), std::cos(0.5f)));
    AnimationClip& a = MakeClip("a");
    AddRotation(a, "Arm", q);
    AnimationClip& b = MakeClip("b");
    AddRotation(b, "Arm", -q);
    Animation& animation = MakeAnimation({&a, &b});
    Hold(*animation.GetState("a"), 1.0f);
    Hold(*animation.GetState("b"), 1.0f);
    // With equal weights a plain sum gives 0.5 * q - 0.5 * q = 0, which cannot be normalised, so
    // the blend must bring both to one sign first.
    animation.Sample();
    const Quaternionf r = Arm().GetLocalRotation();
    // Either sign of r is the same rotation, hence the absolute value.
    EXPECT_NEAR(1.0f, std::fabs(Dot(q, r)), 1e-5f);
}

TEST_F(AnimationSampling, ThirtyThreeStatesBlendCurveByCurve)
{
    std::vector<AnimationClip*> clips;
    for (int i = 0; i < 33; ++i)
    {
        // Counting from 100 gives every name three digits, so text order matches number order;
        // s132 is the clip with x = 32.
        AnimationClip& clip = MakeClip(("s" + std::to_string(100 + i)).c_str());
        AddConstantPosition(clip, "Arm", Vector3f(static_cast<float>(i), 0.0f, 0.0f));
        if (i == 0)
            AddConstantPosition(clip, "Arm/Hand", Vector3f(9.0f, 0.0f, 0.0f));
        clips.push_back(&clip);
    }
    Animation& animation = MakeAnimation(clips);
    ASSERT_EQ(33, animation.GetStateCount());
    for (AnimationState* state : animation.GetStates())
        Hold(*state, 1.0f);
    animation.Sample();
    EXPECT_NEAR(16.0f, Arm().GetLocalPosition().x, 1e-3f) << "the mean of 0..32";
    // Weights are summed per curve: the hand gets 9, where dividing by all 33 states would give
    // about 0.27.
    EXPECT_NEAR(9.0f, Hand().GetLocalPosition().x, 1e-4f) << "only one state animates the hand";
    // All 33 states took part, yet the count is 0 on this path; it reads 32 once a state has
    // dropped out below.
    EXPECT_EQ(0, animation.GetActiveStateCount());

    // Back to 32: the masks take over with the same result for the 32 left.
    animation.GetState("s132")->Stop();
    animation.GetState("s132")->SetWeightImmediate(0.0f);
    animation.Sample();
    EXPECT_NEAR(15.5f, Arm().GetLocalPosition().x, 1e-3f);
    EXPECT_EQ(32, animation.GetActiveStateCount());
}

TEST_F(AnimationSampling, AdditiveStatesAddTheirChangeFromTheFirstKey)
{
    AnimationClip& base = MakeClip("base");
    AddConstantPosition(base, "Arm", Vector3f(1.0f, 0.0f, 0.0f));
    AnimationClip& lean = MakeClip("lean");
    // Starts at 5 rather than 0, so adding the curve's value instead of its change would show: 1 +
    // 7 is 8, not 3.
    AddPosition(lean, "Arm", {{0.0f, Vector3f(5.0f, 0.0f, 0.0f)}, {1.0f, Vector3f(7.0f, 0.0f, 0.0f)}});
    const float half = 0.5f * 1.5707963f;
    {
        QuaternionCurve record;
        record.path = "Arm/Hand";
        KeyframeTpl<Quaternionf> first(0.0f, Quaternionf::identity());
        KeyframeTpl<Quaternionf> last(1.0f, Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)));
        first.inSlope = first.outSlope = last.inSlope = last.outSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
        record.curve.m_Curve.push_back(first);
        record.curve.m_Curve.push_back(last);
        // The keys went straight into m_Curve, so anything cached from before has to be dropped by
        // hand.
        record.curve.InvalidateCache();
        lean.GetRotationCurves().push_back(record);
    }
    Animation& animation = MakeAnimation({&base, &lean});
    AnimationState& additive = *animation.GetState("lean");
    additive.SetBlendMode(kAnimationAdditive);

    struct Case
    {
        float weight;
        float time;
        float expectedX;
        float expectedAngle; // about z, of the hand
    };
    // x is base + weight * (value - first key): 1 + 1 * (7 - 5) = 3, then 1 + 0.5 * 2 = 2. In the
    // last row the curve is halfway at 6 and the weight counts as 1, giving 1 + 1 = 2; an
    // unclamped 2 would give 3.
    const Case cases[] = {
        {1.0f, 1.0f, 3.0f, 1.5707963f},
        {0.5f, 1.0f, 2.0f, 0.0f},   // the rotation's change is partial: checked below only for weight 1
        {2.0f, 0.5f, 2.0f, 0.0f},   // weight clamped to 1
    };
    for (const Case& c : cases)
    {
        // Base has no curve for the hand, so the change is added to what the hand holds. From
        // identity the result is the change itself, with nothing carried over from the row before.
        Hand().SetLocalRotation(Quaternionf::identity());
        Hold(*animation.GetState("base"), 1.0f);
        Hold(additive, c.weight, c.time);
        animation.Sample();
        EXPECT_NEAR(c.expectedX, Arm().GetLocalPosition().x, 1e-4f) << c.weight << " at " << c.time;
        if (c.weight == 1.0f)
        {
            const Quaternionf r = Hand().GetLocalRotation();
            EXPECT_NEAR(c.expectedAngle, 2.0f * std::atan2(r.z, r.w), 1e-4f);
        }
    }
    // Alone, an additive state adds to the current value.
    animation.GetState("base")->Stop();
    animation.GetState("base")->SetWeightImmediate(0.0f);
    // With no base the arm's own 10 is the ground, and the change of 7 - 5 = 2 gives 12.
    Arm().SetLocalPosition(Vector3f(10.0f, 0.0f, 0.0f));
    Hold(additive, 1.0f, 1.0f);
    animation.Sample();
    EXPECT_NEAR(12.0f, Arm().GetLocalPosition().x, 1e-4f);
}

TEST_F(AnimationSampling, DestroyingAnAnimatedChildRebinds)
{
    AnimationClip& clip = MakeClip("both");
    AddConstantPosition(clip, "Arm", Vector3f(1.0f, 0.0f, 0.0f));
    AddConstantPosition(clip, "Arm/Hand", Vector3f(2.0f, 0.0f, 0.0f));
    Animation& animation = MakeAnimation({&clip});
    Hold(*animation.GetState("both"), 1.0f);
    animation.Sample();
    ASSERT_EQ(2u, animation.GetBoundCurves().size());
    // The table still holds a binding to this transform; the next Sample must rebind before
    // writing, or it would write to a destroyed object.
    DestroyObjectChecked(m_Hand);
    m_Hand = nullptr;
    Arm().SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
    animation.Sample();
    EXPECT_EQ(1.0f, Arm().GetLocalPosition().x);
    int unbound = 0;
    for (const BoundCurve& bound : animation.GetBoundCurves())
        unbound += bound.GetKind() == kUnbound ? 1 : 0;
    EXPECT_EQ(1, unbound) << "the hand's curve stays in the table, unbound";
}

TEST_F(AnimationSampling, AClipDestroyedUnderPlayingStatesStopsWriting)
{
    AnimationClip& walk = MakeClip("walk", kWrapModeLoop);
    AddConstantPosition(walk, "Arm", Vector3f(1.0f, 0.0f, 0.0f));
    AnimationClip& run = MakeClip("run", kWrapModeLoop);
    AddConstantPosition(run, "Arm", Vector3f(3.0f, 0.0f, 0.0f));
    Animation& animation = MakeAnimation({&walk, &run});
    animation.Play("walk", Animation::kStopSameLayer);
    animation.Blend("run", 1.0f, 0.0f);
    animation.PlayQueued("run", Animation::kPlayNow, Animation::kStopAll);
    Step(0.1f);
    EXPECT_NEAR(3.0f, Arm().GetLocalPosition().x, 1e-4f);
    // The states made from this clip stay in the list and only lose the pointer, as the loop below
    // checks.
    DestroyObjectChecked(&run);
    Step(0.1f);
    for (AnimationState* state : animation.GetStates())
        if (state->GetName() != "walk")
            EXPECT_EQ(nullptr, state->GetClip()) << state->GetName();
    animation.Play("walk", Animation::kStopAll);
    Step(0.1f);
    EXPECT_NEAR(1.0f, Arm().GetLocalPosition().x, 1e-4f) << "the survivors sample alone";
}

TEST_F(AnimationSampling, StatesSortByLayerThenNameDescending)
{
    struct Named
    {
        const char* name;
        int layer;
    };
    // Layer goes first, so z on layer 1 leads. Names then compare by character code: ab beats its
    // prefix a, and the capital A comes last.
    const Named states[] = {{"a", 0}, {"ab", 0}, {"b", 0}, {"z", 1}, {"A", 0}};
    std::vector<std::unique_ptr<AnimationState>> owned;
    std::vector<AnimationState*> list;
    for (const Named& n : states)
    {
        owned.emplace_back(new AnimationState());
        owned.back()->Init(n.name, nullptr, 0.0, 0, false);
        owned.back()->SetLayer(n.layer);
        list.push_back(owned.back().get());
    }
    SortAnimationStates(list);
    const char* expected[] = {"z", "b", "ab", "a", "A"};
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(expected[i], list[i]->GetName()) << i;
}

TEST_F(AnimationSampling, GameObjectSamplesOneClipAtItsWrappedTime)
{
    struct Case
    {
        int wrapMode;
        float time;
        float expectedX; // a 0 -> 2 ramp over 2 s
    };
    // On this ramp x equals the wrapped time: 2.5 loops to 0.5, 3 clamps to 2, 2.5 comes back from
    // the end to 1.5, and -1 is held at the start, where looping would give 1.
    const Case cases[] = {
        {kWrapModeLoop, 2.5f, 0.5f},
        {kWrapModeOnce, 3.0f, 2.0f},
        {kWrapModePingPong, 2.5f, 1.5f},
        {kWrapModeDefault, -1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        AnimationClip& clip = MakeClip("ramp", c.wrapMode);
        AddPosition(clip, "Arm", {{0.0f, Vector3f(0.0f, 0.0f, 0.0f)}, {2.0f, Vector3f(2.0f, 0.0f, 0.0f)}});
        Arm().SetLocalPosition(Vector3f(-9.0f, 0.0f, 0.0f));
        EXPECT_TRUE(SampleAnimation(*m_Root, clip, c.time));
        EXPECT_NEAR(c.expectedX, Arm().GetLocalPosition().x, 1e-4f) << c.wrapMode << " at " << c.time;
    }
    AnimationClip& rig = MakeClip("rig");
    rig.SetAnimationType(AnimationClip::kGeneric);
    // Starts capturing after the loop, so only the generic clip's call is judged: it must succeed
    // without a warning.
    LogCapture log;
    EXPECT_TRUE(SampleAnimation(*m_Root, rig, 0.0f));
    EXPECT_EQ(0u, MessagesOf(log, kLogTypeWarning).size());
}
} // namespace
} // namespace animcomptest
