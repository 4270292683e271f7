/*
 * Checks the operations on human poses: reset, clear, masked copy, folding, weighting, blending,
 * layering, mirroring and differences, along with the defaults of a Human and its name tables. The
 * helpers at the top build poses from a single number and compare them, so a value that lands in
 * the wrong slot shows up as a mismatch. Most tests run an operation on such a pose and compare it
 * with an expectation worked out in the test itself, either exactly where values are just copied
 * or within a tolerance where arithmetic is involved. ExpectUntouchedPartsOf guards the fields
 * that these operations must leave alone. The name tables are shared global state, so their test
 * frees them before it starts and again when it ends.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include "Runtime/Animator/Evaluation/HumanPoseOps.h"
#include "Runtime/Animator/Evaluation/MotionOutput.h"
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"
#include "Runtime/Animator/Evaluation/Tests/HumanFixture.h"
#include "Runtime/Animator/Evaluation/Tests/XformTestSupport.h"
#include "Runtime/Animator/Evaluation/XformMath.h"

namespace humanposetest
{
using namespace tavrin::animation;
using tavrin::math::float4;
using tavrin::math::xform;
using xformtest::ExpectNear;
using xformtest::Normalized;

// A mask has bit 0 for the root, 1 to 52 for the muscles, 53 to 56 for the goals, and 57 and 58
// for the fingers of the left and right hand. Bits 0 to 31 sit in word0 and the rest in word1, so
// muscle 30 is the last one in word0 and goal 3, bit 56, is bit 24 of word1.
constexpr int kRootBit = 0, kLeftHandBit = 57, kRightHandBit = 58;
int MuscleBit(int muscle) { return 1 + muscle; }
int GoalBit(int goal) { return 53 + goal; }

HumanPoseMask FullMask()
{
    HumanPoseMask mask;
    HumanPoseMaskSetAll(mask);
    return mask;
}

// Takes the mask by value, so calls can be nested without changing the caller's mask. The bit must
// lie in 0 to 63: bit 57 goes to word1 as 1u << 25, and the remainder keeps the shift below 32,
// where it is defined.
HumanPoseMask WithBit(HumanPoseMask mask, int bit)
{
    (bit < 32 ? mask.word0 : mask.word1) |= 1u << (bit % 32);
    return mask;
}

HumanPoseMask WithoutBit(HumanPoseMask mask, int bit)
{
    (bit < 32 ? mask.word0 : mask.word1) &= ~(1u << (bit % 32));
    return mask;
}

// Gives translation, rotation and scale that all vary with k. For k = 1 the translation is (1,
// -0.5, 1.25) and the scale (1.125, 1.5, 0.75). The uneven scale and the tilted rotation make a
// wrong order of composition or a dropped part visible. The rotation is normalised because the
// operations expect unit quaternions.
xform SampleXform(float k)
{
    xform x;
    x.t = float4(k, -0.5f * k, 0.25f + k, 0.0f);
    x.q = Normalized(float4(0.1f * k, 0.3f, -0.2f, 1.0f + 0.1f * k));
    x.s = float4(1.0f + 0.125f * k, 1.5f, 0.75f, 1.0f);
    return x;
}

// The fingers step by 0.01 from the base, so finger value 4 of a hand with base 1.1 is 1.15. The
// trailing floats start half a unit higher, which keeps them apart from the fingers.
void FillHand(HandPose& hand, float base)
{
    hand.m_GrabX = SampleXform(base + 7.0f);
    for (size_t d = 0; d < HandPose::kDoFCount; ++d)
        hand.m_DoFArray[d] = base + 0.01f * float(d + 1);
    hand.m_Override = base + 0.5f;
    hand.m_CloseOpen = base + 0.6f;
    hand.m_InOut = base + 0.7f;
    hand.m_Grab = base + 0.8f;
}

// Every field distinct and away from the defaults.
HumanPose SamplePose(float base)
{
    HumanPose pose;
    pose.m_RootX = SampleXform(base);
    pose.m_LookAtPosition = float4(base, 2.0f, 3.0f, 0.0f);
    pose.m_LookAtWeight = float4(0.1f, 0.2f, 0.3f, base);
    // The translation weight rises with the goal index while the rotation weight falls, from 0.25
    // and 0.75 at goal 0 to 0.55 and 0.45 at goal 3. Swapped slots or swapped weights therefore
    // show.
    for (int g = 0; g < 4; ++g)
    {
        pose.m_GoalArray[g].m_X = SampleXform(base + 1.0f + float(g));
        pose.m_GoalArray[g].m_WeightT = 0.25f + 0.1f * float(g);
        pose.m_GoalArray[g].m_WeightR = 0.75f - 0.1f * float(g);
    }
    // The two hands get different bases, so exchanging them, or writing one into the other,
    // changes the values.
    FillHand(pose.m_LeftHandPose, base + 0.1f);
    FillHand(pose.m_RightHandPose, base - 0.3f);
    for (size_t i = 0; i < HumanPose::kDoFCount; ++i)
        pose.m_DoFArray[i] = base * 0.1f + 0.02f * float(i) - 0.5f;
    return pose;
}

// Compares component by component within the tolerance, for results that went through arithmetic.
// Transforms that are merely copied are compared with == instead, which is stricter.
void ExpectXformNear(const xform& expected, const xform& actual, const std::string& what, float tolerance = 1e-5f)
{
    ExpectNear(expected.t, actual.t, (what + " t").c_str(), tolerance);
    ExpectNear(expected.q, actual.q, (what + " q").c_str(), tolerance);
    ExpectNear(expected.s, actual.s, (what + " s").c_str(), tolerance);
}

// Compares bits rather than values, so 0 and -0 differ and a NaN equals itself. It suits plain
// float arrays, which have no padding between their elements.
bool SameBytes(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size) == 0; }

bool SameHand(const HandPose& a, const HandPose& b)
{
    return a.m_GrabX == b.m_GrabX && SameBytes(a.m_DoFArray, b.m_DoFArray, sizeof(a.m_DoFArray)) &&
           a.m_Override == b.m_Override && a.m_CloseOpen == b.m_CloseOpen && a.m_InOut == b.m_InOut &&
           a.m_Grab == b.m_Grab;
}

// Field by field (records have padding).
bool SamePose(const HumanPose& a, const HumanPose& b)
{
    for (int g = 0; g < 4; ++g)
        if (!(a.m_GoalArray[g].m_X == b.m_GoalArray[g].m_X) || a.m_GoalArray[g].m_WeightT != b.m_GoalArray[g].m_WeightT ||
            a.m_GoalArray[g].m_WeightR != b.m_GoalArray[g].m_WeightR)
            return false;
    return a.m_RootX == b.m_RootX && a.m_LookAtPosition == b.m_LookAtPosition && a.m_LookAtWeight == b.m_LookAtWeight &&
           SameHand(a.m_LeftHandPose, b.m_LeftHandPose) && SameHand(a.m_RightHandPose, b.m_RightHandPose) &&
           SameBytes(a.m_DoFArray, b.m_DoFArray, sizeof(a.m_DoFArray));
}

// Look-at, goal weights, grab frames and the hands' trailing floats, which no operation but a reset changes.
void ExpectUntouchedPartsOf(const HumanPose& expected, const HumanPose& actual, const char* what)
{
    EXPECT_EQ(expected.m_LookAtPosition, actual.m_LookAtPosition) << what;
    EXPECT_EQ(expected.m_LookAtWeight, actual.m_LookAtWeight) << what;
    for (int g = 0; g < 4; ++g)
    {
        EXPECT_EQ(expected.m_GoalArray[g].m_WeightT, actual.m_GoalArray[g].m_WeightT) << what << " goal " << g;
        EXPECT_EQ(expected.m_GoalArray[g].m_WeightR, actual.m_GoalArray[g].m_WeightR) << what << " goal " << g;
    }
    // Each row pairs the expected hand with the actual one, so the loop checks both sides with the
    // same code.
    const HandPose* hands[2][2] = {{&expected.m_LeftHandPose, &actual.m_LeftHandPose},
                                   {&expected.m_RightHandPose, &actual.m_RightHandPose}};
    for (auto& hand : hands)
    {
        EXPECT_EQ(hand[0]->m_GrabX, hand[1]->m_GrabX) << what;
        EXPECT_EQ(hand[0]->m_Override, hand[1]->m_Override) << what;
        EXPECT_EQ(hand[0]->m_CloseOpen, hand[1]->m_CloseOpen) << what;
        EXPECT_EQ(hand[0]->m_InOut, hand[1]->m_InOut) << what;
        EXPECT_EQ(hand[0]->m_Grab, hand[1]->m_Grab) << what;
    }
}

// ---- records, reset, clear, copies ----

TEST(HumanPoseRecords, ResetGivesTheDefaultPoseAndClearKeepsLookAtWeightsAndGrabs)
{
    // Starts from a pose full of other values, so a field that the reset skips would differ from
    // the freshly constructed pose.
    HumanPose reset = SamplePose(1.0f);
    ResetHumanPose(reset);
    const HumanPose fresh;
    EXPECT_TRUE(SamePose(reset, fresh)) << "identity transforms, zero weights and values";

    // Clearing is narrower than resetting: transforms and muscles go to their defaults, while the
    // fields checked by ExpectUntouchedPartsOf must still hold the values of this pose.
    const HumanPose before = SamplePose(2.0f);
    HumanPose cleared = before;
    ClearHumanPose(cleared);
    ExpectUntouchedPartsOf(before, cleared, "clear");
    EXPECT_EQ(cleared.m_RootX, xform());
    for (const HumanGoal& goal : cleared.m_GoalArray)
        EXPECT_EQ(goal.m_X, xform());
    for (float m : cleared.m_DoFArray)
        EXPECT_EQ(m, 0.0f);
    for (size_t d = 0; d < HandPose::kDoFCount; ++d)
    {
        EXPECT_EQ(cleared.m_LeftHandPose.m_DoFArray[d], 0.0f);
        EXPECT_EQ(cleared.m_RightHandPose.m_DoFArray[d], 0.0f);
    }
}

// The masked copy: muscles, fingers, goal and root transforms by bit, what is left out cleared.
TEST(HumanPoseRecords, CopiesTakeTheirPartsAndNeverLookAtWeightsOrGrabs)
{
    const HumanPose source = SamplePose(1.0f);
    struct Case
    {
        const char* name;
        bool masked;
        HumanPoseMask mask;
        bool musclesOnly;
    };
    // Selects muscles 34 to 51, which are bits 35 to 52 and so all in word1, plus the right
    // fingers and goal 3. With word0 empty, code that tests the wrong word fails here. The lambda
    // is called at once so that the mask can be const.
    const HumanPoseMask armsAndRightHand = [] {
        HumanPoseMask mask;
        for (int m = 34; m <= 51; ++m)
            mask = WithBit(mask, MuscleBit(m));
        return WithBit(WithBit(mask, kRightHandBit), GoalBit(3));
    }();
    // The unmasked rows ignore their mask field. Bit 60 lies above the highest bit named here, 58,
    // so setting it must not change which parts are copied.
    const Case cases[] = {
        {"whole copy", false, FullMask(), false},
        {"muscles only", false, FullMask(), true},
        {"full mask", true, FullMask(), false},
        {"full mask and an upper bit: bit by bit, the same parts", true, WithBit(FullMask(), 60), false},
        {"empty mask", true, HumanPoseMask(), false},
        {"arms, right hand and its goal", true, armsAndRightHand, false},
        {"no root, no left fingers", true, WithoutBit(WithoutBit(FullMask(), kRootBit), kLeftHandBit), false},
    };
    for (const Case& c : cases)
    {
        // The destination starts from a different base than the source, so the three outcomes can
        // be told apart: muscle 10 is about -0.2 if copied, 0.2 if kept and 0 if cleared.
        const HumanPose before = SamplePose(5.0f);
        HumanPose copy = before;
        if (c.masked)
            CopyHumanPoseMasked(copy, source, c.mask);
        else
            CopyHumanPose(copy, source, c.musclesOnly);

        // Without a mask every muscle counts as selected; muscles only keeps the transforms.
        const HumanPoseMask mask = c.masked ? c.mask : FullMask();
        // Picks the word first and then shifts by less than 32. Goal 3, bit 56, is read as word1
        // >> 24.
        auto selected = [&](int bit) { return ((bit < 32 ? mask.word0 >> bit : mask.word1 >> (bit - 32)) & 1u) != 0; };
        // An unmasked copy either takes the source transform or, with muscles only, keeps the
        // destination's. A masked copy has no such third way: a transform that is not selected
        // becomes the identity, even though the destination held something else.
        auto expectedXform = [&](int bit, const xform& from, const xform& kept) {
            if (!c.masked)
                return c.musclesOnly ? kept : from;
            return selected(bit) ? from : xform();
        };
        ExpectUntouchedPartsOf(before, copy, c.name);
        EXPECT_EQ(copy.m_RootX, expectedXform(kRootBit, source.m_RootX, before.m_RootX)) << c.name;
        for (int g = 0; g < 4; ++g)
            EXPECT_EQ(copy.m_GoalArray[g].m_X, expectedXform(GoalBit(g), source.m_GoalArray[g].m_X,
                                                             before.m_GoalArray[g].m_X))
                << c.name << " goal " << g;
        for (int m = 0; m < 52; ++m)
            EXPECT_EQ(copy.m_DoFArray[m], selected(MuscleBit(m)) ? source.m_DoFArray[m] : 0.0f) << c.name << " " << m;
        // One bit stands for all the finger values of a hand, so they are copied or zeroed
        // together.
        for (size_t d = 0; d < HandPose::kDoFCount; ++d)
        {
            EXPECT_EQ(copy.m_LeftHandPose.m_DoFArray[d],
                      selected(kLeftHandBit) ? source.m_LeftHandPose.m_DoFArray[d] : 0.0f) << c.name;
            EXPECT_EQ(copy.m_RightHandPose.m_DoFArray[d],
                      selected(kRightHandBit) ? source.m_RightHandPose.m_DoFArray[d] : 0.0f) << c.name;
        }
    }
}

TEST(HumanPoseRecords, LegsNeedEverySixteenLegMuscleBits)
{
    EXPECT_TRUE(HumanPoseMaskHasLegs(FullMask()));
    // Muscles 18 to 33 are bits 19 to 34, which cross the word boundary: 13 bits in word0 and 3 in
    // word1. A check that looked at a single word would miss part of them.
    HumanPoseMask legs;
    for (int m = 18; m <= 33; ++m)
        legs = WithBit(legs, MuscleBit(m));
    EXPECT_TRUE(HumanPoseMaskHasLegs(legs));
    for (int bit = 19; bit <= 34; ++bit)
    {
        // Takes out one bit at a time, both from the full mask and from the legs alone. Fifteen of
        // the sixteen are not enough, and other selected parts cannot make up for the missing one.
        EXPECT_FALSE(HumanPoseMaskHasLegs(WithoutBit(FullMask(), bit))) << bit;
        EXPECT_FALSE(HumanPoseMaskHasLegs(WithoutBit(legs, bit))) << bit;
    }
}

TEST(HumanPoseRecords, MusclesOfAbsentNeckChestAndShouldersFoldIntoTheirNeighbours)
{
    struct Case
    {
        const char* name;
        std::vector<int> absent; // human bones
        // muscle → expected value, the rest as they were
        std::vector<std::pair<int, float>> changed;
    };
    // Muscle m starts at 1 + m.
    const Case cases[] = {
        {"all present", {}, {}},
        {"neck and chest absent",
         {8, 9},
         {{0, 1 + 4.0f}, {1, 2 + 5.0f}, {2, 3 + 6.0f}, {3, 0}, {4, 0}, {5, 0},
          {9, 10 + 7.0f}, {10, 11 + 8.0f}, {11, 12 + 9.0f}, {6, 0}, {7, 0}, {8, 0}}},
        {"left shoulder absent", {11}, {{36, 37 + 0.15f * 35}, {37, 38 + 0.28125f * 36}, {34, 0}, {35, 0}}},
        {"right shoulder absent", {12}, {{45, 46 + 0.15f * 44}, {46, 47 + 0.28125f * 45}, {43, 0}, {44, 0}}},
        {"eyes, jaw and toes absent: never folded", {19, 20, 21, 22, 23}, {}},
    };
    for (const Case& c : cases)
    {
        Human human;
        // A new Human has -1, meaning absent, for each bone. They are filled in first so that just
        // the bones listed in the case are missing.
        for (int b = 0; b < 24; ++b)
            human.m_HumanBoneIndex[b] = b;
        for (int b : c.absent)
            human.m_HumanBoneIndex[b] = -1;
        HumanPose pose;
        for (int m = 0; m < 52; ++m)
            pose.m_DoFArray[m] = float(1 + m);
        FoldMissingBoneMuscles(human, pose);
        // Starts from the input values and overwrites the listed ones, so muscles that the case
        // does not name are checked to be unchanged.
        float expected[52];
        for (int m = 0; m < 52; ++m)
            expected[m] = float(1 + m);
        for (const auto& [m, value] : c.changed)
            expected[m] = value;
        for (int m = 0; m < 52; ++m)
            EXPECT_FLOAT_EQ(pose.m_DoFArray[m], expected[m]) << c.name << " muscle " << m;
    }
}

TEST(HumanPoseRecords, GoalAxisOffsetsKeepTheirStoredDigits)
{
    // The offsets are compared exactly, so replacing the stored digits with a computed 1/sqrt(2)
    // would fail here, although the two differ only in the seventh decimal.
    const float stored = 0.70710701f;
    EXPECT_NE(stored, 1.0f / std::sqrt(2.0f)) << "slightly above the rounded 1/sqrt(2)";
    EXPECT_EQ(HumanGoalAxisOffset(0), float4(0.5f, -0.5f, 0.5f, 0.5f));
    EXPECT_EQ(HumanGoalAxisOffset(1), float4(0.5f, -0.5f, 0.5f, 0.5f));
    EXPECT_EQ(HumanGoalAxisOffset(2), float4(stored, 0.0f, stored, 0.0f));
    EXPECT_EQ(HumanGoalAxisOffset(3), float4(0.0f, stored, 0.0f, stored));
    // An index beyond the four goals gives the identity rotation, so multiplying by it changes
    // nothing.
    EXPECT_EQ(HumanGoalAxisOffset(4), float4(0, 0, 0, 1)) << "past the goals";
}

TEST(HumanPoseRecords, LayerMasksKeepFingerBitsOnlyForTheHumansHands)
{
    humantest::HumanFixture fixture; // a left hand only
    const HumanPoseMask mask = HumanLayerMask(FullMask(), *fixture.human);
    // The finger bits 57 and 58 are both in word1, so word0 must come through unchanged whatever
    // hands the human has.
    EXPECT_EQ(mask.word0, FullMask().word0);
    EXPECT_EQ(mask.word1, WithoutBit(FullMask(), kRightHandBit).word1);
    // Swapping the flags shows that the result follows the human's hands and not a fixed side.
    fixture.human->m_HasLeftHand = false;
    fixture.human->m_HasRightHand = true;
    EXPECT_EQ(HumanLayerMask(FullMask(), *fixture.human).word1, WithoutBit(FullMask(), kLeftHandBit).word1);
    // This human has a right hand, yet the mask stays empty: the function can remove finger bits
    // but does not add them.
    EXPECT_EQ(HumanLayerMask(HumanPoseMask(), *fixture.human).word1, 0u) << "a clear bit stays clear";
}

// ---- the human's defaults and the name tables ----

void ExpectDefaults(const Human& human, const char* what)
{
    // Adds the label to each failure below, since two tests of the same values would otherwise
    // look alike in the output.
    SCOPED_TRACE(what);
    EXPECT_EQ(human.m_RootX, xform());
    EXPECT_TRUE(human.m_Skeleton.IsNull() && human.m_SkeletonPose.IsNull());
    EXPECT_TRUE(human.m_LeftHand.IsNull() && human.m_RightHand.IsNull());
    EXPECT_TRUE(human.m_Handles.IsNull() && human.m_ColliderArray.IsNull());
    EXPECT_EQ(human.m_HandlesCount, 0u);
    EXPECT_EQ(human.m_ColliderCount, 0u);
    // The masses are fractions of the whole body, so they must add up to 1. They share the divisor
    // 82.5, which makes the chest about 0.291 and the hips about 0.145. Changing one mass means
    // changing the others to keep the sum.
    float sum = 0.0f;
    for (size_t b = 0; b < Human::kBoneCount; ++b)
    {
        EXPECT_EQ(human.m_HumanBoneIndex[b], -1) << b;
        EXPECT_EQ(human.m_ColliderIndex[b], -1) << b;
        sum += human.m_HumanBoneMass[b];
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(human.m_HumanBoneMass[8], 24.0f / 82.5f) << "chest";
    EXPECT_FLOAT_EQ(human.m_HumanBoneMass[0], 12.0f / 82.5f) << "hips";
    for (int b : {21, 22, 23})
        EXPECT_EQ(human.m_HumanBoneMass[b], 0.0f) << "eyes and jaw";
    EXPECT_EQ(human.m_Scale, 1.0f);
    for (float twist : {human.m_ArmTwist, human.m_ForeArmTwist, human.m_UpperLegTwist, human.m_LegTwist})
        EXPECT_EQ(twist, 0.5f);
    EXPECT_EQ(human.m_ArmStretch, 0.05f);
    EXPECT_EQ(human.m_LegStretch, 0.05f);
    EXPECT_EQ(human.m_FeetSpacing, 0.0f);
    EXPECT_FALSE(human.m_HasLeftHand || human.m_HasRightHand);
}

TEST(HumanDefaults, InitHumanWritesEveryDefaultAndAHumanStartsFromThem)
{
    Human human;
    // Dirties fields of each kind first, since a new Human already holds the defaults and would
    // hide a field that InitHuman forgets.
    human.m_HumanBoneIndex[3] = 7;
    human.m_HumanBoneMass[8] = 5.0f;
    human.m_ColliderIndex[1] = 2;
    human.m_RootX = SampleXform(1.0f);
    human.m_Scale = 2.0f;
    human.m_ArmTwist = human.m_LegStretch = human.m_FeetSpacing = 0.9f;
    human.m_HasLeftHand = human.m_HasRightHand = true;
    Hand hand;
    // The hand is a local variable, so InitHuman may clear this pointer but must not free what it
    // points to.
    human.m_LeftHand = &hand;
    human.m_HandlesCount = 3;
    InitHuman(human);

    ExpectDefaults(human, "InitHuman");
    ExpectDefaults(Human(), "a fresh Human"); // its constructor calls InitHuman
}

TEST(HumanNameTables, BuiltFreedAndRebuilt)
{
    // Other code in the same process may have built the tables already, so the test begins by
    // bringing them to the freed state, in which both getters return null.
    FreeHumanNameTables();
    FreeHumanNameTables(); // twice is harmless
    EXPECT_EQ(GetHumanBoneNameTable(), nullptr);
    EXPECT_EQ(GetHumanMuscleNameTable(), nullptr);

    // The binding names come first because the muscle names are compared with GetBindingName
    // further down.
    BuildBindingNameTables();
    BuildHumanNameTables();
    BuildHumanNameTables(); // rebuilds
    const char* const* bones = GetHumanBoneNameTable();
    const char* const* muscles = GetHumanMuscleNameTable();
    // These are ASSERT checks because the loops below index the tables; going on with a null table
    // would crash instead of reporting a failure.
    ASSERT_NE(bones, nullptr);
    ASSERT_NE(muscles, nullptr);
    EXPECT_EQ(kHumanMuscleNameCount, 92u);
    for (UInt32 b = 0; b < kHumanBoneCount; ++b)
        EXPECT_STREQ(bones[b], HumanBoneName(b));
    EXPECT_STREQ(bones[8], "Chest");
    // The body muscles, then the fingers under their binding names.
    for (UInt32 m = 0; m < kHumanMuscleNameCount; ++m)
        EXPECT_STREQ(muscles[m], GetBindingName(kMuscleBinding + m)) << m;
    EXPECT_STREQ(muscles[0], "Spine Front-Back");
    // The 92 names are 52 body muscles and 20 for each hand. The left fingers take 52 to 71 and
    // the right ones 72 to 91, and the checks sit on both sides of these borders, where an offset
    // by one would show.
    EXPECT_STREQ(muscles[51], "Right Hand In-Out");
    EXPECT_STREQ(muscles[52], "LeftHand.Thumb.1 Stretched");
    EXPECT_STREQ(muscles[53], "LeftHand.Thumb.Spread");
    EXPECT_STREQ(muscles[72], "RightHand.Thumb.1 Stretched");
    EXPECT_STREQ(muscles[91], "RightHand.Little.3 Stretched");

    FreeHumanNameTables();
    EXPECT_EQ(GetHumanBoneNameTable(), nullptr);
    EXPECT_EQ(GetHumanMuscleNameTable(), nullptr);
}

// ---- algebra ----

TEST(HumanPoseAlgebra, WeightedTransforms)
{
    const xform x = SampleXform(2.0f);
    ExpectXformNear(x, WeightXform(x, 1.0f), "weight 1");
    EXPECT_EQ(WeightXform(x, 0.0f), xform()) << "weight 0";

    xform negative = x;
    // The scale is raised to the power of the weight by size, and the sign is put back: -4 at
    // weight 0.5 gives -2, and 9 gives 3. At weight 0 each size becomes 1, so -4 turns into -1,
    // and so does -0, whose sign bit counts.
    negative.s = float4(-4.0f, 9.0f, -0.0f, 1.0f);
    const xform half = WeightXform(negative, 0.5f);
    ExpectNear(float4(-2.0f, 3.0f, -0.0f, 1.0f), half.s, "signed root of the scale");
    // Comparing values cannot show this, since -0 equals 0.
    EXPECT_TRUE(std::signbit(half.s.z)) << "-0 keeps its sign";
    EXPECT_EQ(WeightXform(negative, 0.0f).s, float4(-1.0f, 1.0f, -1.0f, 1.0f)) << "the sign without the size";
    ExpectNear(xmath::Scale(x.t, 0.5f), half.t, "translation scaled");
    // Weighting scales x, y and z but leaves w whole, then normalises. The result therefore moves
    // toward the identity as the weight falls, though not by an evenly scaled angle.
    ExpectNear(Normalized(float4(0.5f * x.q.x, 0.5f * x.q.y, 0.5f * x.q.z, x.q.w)), half.q, "rotation toward identity");

    xform halfTurn;
    // With w = 0 and a weight of 0, all four components vanish and there is no length to divide
    // by. The expected answer is the identity rather than a NaN.
    halfTurn.q = float4(0, 1, 0, 0);
    EXPECT_EQ(WeightXform(halfTurn, 0.0f).q, float4(0, 0, 0, 1)) << "nothing left of half a turn: identity";
}

TEST(HumanPoseAlgebra, BlendMixesPosesAndFillsMissingWeightWithTheIdentity)
{
    HumanPose a = SamplePose(1.0f);
    HumanPose negated = a;
    // The negated quaternion stands for the same rotation, so blending it with the original must
    // give that rotation back. Adding the two at equal weight without flipping one would cancel to
    // zero.
    negated.m_RootX.q = xmath::Neg(a.m_RootX.q);

    struct Case
    {
        const char* name;
        std::vector<const HumanPose*> poses;
        std::vector<float> weights;
    };
    const Case cases[] = {
        {"no poses", {}, {}},
        {"one pose at half weight", {&a}, {0.5f}},
        {"q and -q at half weight each", {&a, &negated}, {0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        // The output starts with unrelated values, so a blend that added to it instead of
        // overwriting it would fail.
        HumanPose out = SamplePose(9.0f);
        const HumanPose before = out;
        HumanPoseBlend(out, c.poses.data(), c.weights.data(), UInt32(c.poses.size()));
        ExpectUntouchedPartsOf(before, out, c.name);
        // This is the sum of the weights. Muscles are scaled by it and not divided by it, so one
        // pose at 0.5 gives half of each muscle, and no poses give 0.
        const float total = c.poses.empty() ? 0.0f : (c.poses.size() == 1 ? 0.5f : 1.0f);
        for (int m = 0; m < 52; ++m)
            EXPECT_FLOAT_EQ(out.m_DoFArray[m], total * a.m_DoFArray[m]) << c.name << " " << m;
        for (size_t d = 0; d < HandPose::kDoFCount; ++d)
            EXPECT_FLOAT_EQ(out.m_RightHandPose.m_DoFArray[d], total * a.m_RightHandPose.m_DoFArray[d]) << c.name;

        // Stays at the identity for the case without poses, where the whole weight is missing.
        xform expected;
        if (c.poses.size() == 1)
        {
            expected.t = xmath::Scale(a.m_RootX.t, 0.5f);
            // The missing half of the weight is filled with the identity: 0.5 * q + (0, 0, 0,
            // 0.5), then normalised. The translation is halved, and the scale becomes its square
            // root, so 1.5 gives about 1.225.
            expected.q = Normalized(xmath::Add(xmath::Scale(a.m_RootX.q, 0.5f), float4(0, 0, 0, 0.5f)));
            expected.s = xmath::Power(a.m_RootX.s, 0.5f);
        }
        else if (c.poses.size() == 2)
        {
            expected = a.m_RootX; // the second rotation joins the first one's hemisphere
        }
        ExpectXformNear(expected, out.m_RootX, std::string(c.name) + " root");
    }
}

TEST(HumanPoseAlgebra, BlendTurnsEachRotationToTheRunningSumAndFillsNothingPastAWholeWeight)
{
    // The third rotation lies on the first one's side (dot 0.1 > 0) but opposite the sum of the first two.
    const float4 rotations[3] = {float4(0, 0, 0, 1), Normalized(float4(0, 0.996f, 0, 0.087f)),
                                 Normalized(float4(0, -0.9f, 0, 0.1f))};
    HumanPose poses[3];
    for (int i = 0; i < 3; ++i)
    {
        poses[i] = SamplePose(float(i));
        // The root and one goal get the same rotations and scales, so both kinds of transform go
        // through the same checks.
        for (xform* x : {&poses[i].m_RootX, &poses[i].m_GoalArray[2].m_X})
        {
            x->q = rotations[i];
            x->s = i == 1 ? float4(-4, 1, 2, 1) : float4(1, 1, 1, 1);
        }
    }
    const HumanPose* pointers[3] = {&poses[0], &poses[1], &poses[2]};
    const float weights[3] = {0.5f, 0.5f, 0.5f}; // a sum of 1.5: no identity is filled in
    HumanPose out;
    HumanPoseBlend(out, pointers, weights, 3);

    const float4 q = Normalized(
        xmath::Sub(xmath::Add(xmath::Scale(rotations[0], 0.5f), xmath::Scale(rotations[1], 0.5f)),
                   xmath::Scale(rotations[2], 0.5f)));
    for (int i = 0; i < 2; ++i)
    {
        const std::string what = i == 0 ? "root" : "goal 2";
        auto part = [i](const HumanPose& p) -> const xform& { return i == 0 ? p.m_RootX : p.m_GoalArray[2].m_X; };
        ExpectNear(q, part(out).q, (what + " rotation").c_str());
        // The sum is not divided by the total weight of 1.5: the root's x is (0 + 1 + 2) * 0.5 =
        // 1.5, not 1.
        const float4 t = xmath::Scale(xmath::Add(xmath::Add(part(poses[0]).t, part(poses[1]).t), part(poses[2]).t), 0.5f);
        ExpectNear(t, part(out).t, (what + " translation").c_str());
        // The sizes multiply as powers: 1 * 4^0.5 * 1 = 2 in x and 2^0.5 in z. The minus sign of
        // the middle pose survives, although the other two are positive.
        ExpectNear(float4(-2, 1, std::sqrt(2.0f), 1), part(out).s, (what + " scale keeps its sign").c_str());
    }
    EXPECT_FLOAT_EQ(out.m_DoFArray[7],
                    0.5f * poses[0].m_DoFArray[7] + 0.5f * poses[1].m_DoFArray[7] + 0.5f * poses[2].m_DoFArray[7]);
}

// The layering: a base pose, an override layer on the arms and the left fingers (the fixture's human has
// a left hand only, so a full mask loses its right-hand bit), an additive layer on the root and the spine.
TEST(HumanPoseAlgebra, OverrideAndAdditiveLayersBlendOnlyWhatTheirMasksSelect)
{
    humantest::HumanFixture fixture;
    const HumanPose base = SamplePose(1.0f);
    const HumanPose layer = SamplePose(3.0f);

    HumanPoseMask arms;
    for (int m = 34; m <= 51; ++m)
        arms = WithBit(arms, MuscleBit(m));
    // Asks for both hands, then lets HumanLayerMask drop the right one, so the loop below can
    // check that the right fingers keep the base values.
    arms = HumanLayerMask(WithBit(WithBit(arms, kLeftHandBit), kRightHandBit), *fixture.human);
    struct Case
    {
        float weight;
        float k; // the layer's share of a selected muscle
    };
    // A weight that is not a number copies, as the motion output's override takes it.
    for (const Case& c : {Case{0.0f, 0.0f}, Case{-1.0f, 0.0f}, Case{0.25f, 0.25f}, Case{1.0f, 1.0f}, Case{3.0f, 1.0f},
                          Case{std::nanf(""), 1.0f}})
    {
        HumanPose pose = base;
        HumanPoseOverrideBlend(pose, layer, c.weight, arms);
        ExpectUntouchedPartsOf(base, pose, "override");
        for (int m = 0; m < 52; ++m)
        {
            // A full share is expected as the layer's own value, not as the result of a sum that
            // could round. Otherwise muscle 34, with 0.28 in the base and 0.48 in the layer,
            // becomes 0.28 + 0.12 - 0.07 = 0.33 at a quarter weight.
            const float blended = c.k == 1.0f ? layer.m_DoFArray[m]
                                              : base.m_DoFArray[m] + c.k * layer.m_DoFArray[m] - c.k * base.m_DoFArray[m];
            const float expected = m >= 34 ? blended : base.m_DoFArray[m];
            EXPECT_FLOAT_EQ(pose.m_DoFArray[m], expected) << c.weight << " muscle " << m;
        }
        // At a quarter weight the base finger of 1.15 and the layer's 3.15 give 1.65.
        EXPECT_FLOAT_EQ(pose.m_LeftHandPose.m_DoFArray[4],
                        base.m_LeftHandPose.m_DoFArray[4] * (1 - c.k) + c.k * layer.m_LeftHandPose.m_DoFArray[4]);
        EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[4], base.m_RightHandPose.m_DoFArray[4]) << "no right hand";
        EXPECT_EQ(pose.m_RootX, base.m_RootX) << "root not selected";
        EXPECT_EQ(pose.m_GoalArray[2].m_X, base.m_GoalArray[2].m_X) << "goals not selected";
    }

    // Weight 1 copies the selected transforms exactly, without renormalising.
    HumanPose unnormalised = layer;
    // A quaternion of length 2 shows the difference: normalising it would give w = 1 and break the
    // exact comparison.
    unnormalised.m_RootX.q = float4(0, 0, 0, 2);
    HumanPose copied = base;
    HumanPoseOverrideBlend(copied, unnormalised, 1.0f, FullMask());
    EXPECT_EQ(copied.m_RootX, unnormalised.m_RootX);
    EXPECT_EQ(copied.m_GoalArray[1].m_X, layer.m_GoalArray[1].m_X);

    HumanPoseMask rootAndSpine = WithBit(WithBit(HumanPoseMask(), kRootBit), MuscleBit(0));
    HumanPose added = base;
    HumanPoseAdditiveBlend(added, layer, 0.5f, rootAndSpine);
    ExpectUntouchedPartsOf(base, added, "additive");
    // An additive layer is put on top and does not replace a share of the base: -0.4 + 0.5 * -0.2
    // = -0.5.
    EXPECT_FLOAT_EQ(added.m_DoFArray[0], base.m_DoFArray[0] + 0.5f * layer.m_DoFArray[0]);
    EXPECT_EQ(added.m_DoFArray[1], base.m_DoFArray[1]);
    // The base is the left operand and the weighted layer the right one. With rotation and uneven
    // scale in both, the other order would give a different root.
    ExpectXformNear(xmath::Compose(base.m_RootX, WeightXform(layer.m_RootX, 0.5f)), added.m_RootX, "additive root");
    EXPECT_EQ(added.m_GoalArray[0].m_X, base.m_GoalArray[0].m_X);

    // A default pose has identity transforms and zero muscles. The transforms still pass through a
    // composition and are compared within a tolerance, whereas adding 0 to a muscle is exact.
    HumanPose unchanged = base;
    HumanPoseAdditiveBlend(unchanged, HumanPose(), 1.0f, FullMask());
    ExpectXformNear(base.m_RootX, unchanged.m_RootX, "an identity layer adds nothing");
    ExpectXformNear(base.m_GoalArray[3].m_X, unchanged.m_GoalArray[3].m_X, "an identity layer adds nothing");
    for (int m = 0; m < 52; ++m)
        EXPECT_EQ(unchanged.m_DoFArray[m], base.m_DoFArray[m]);
    // Here a NaN weight leaves the pose as it was, the opposite of the override blend above, where
    // it copies the layer. Rewriting either weight test, for example by turning its comparison
    // round, can change this.
    for (float weight : {0.0f, -2.0f, std::nanf("")})
    {
        HumanPose same = base;
        HumanPoseAdditiveBlend(same, layer, weight, FullMask());
        EXPECT_TRUE(SamePose(same, base)) << weight;
    }
}

TEST(HumanPoseAlgebra, OverrideBlendsRotationsOnOneHemisphereAndScalesGeometrically)
{
    struct Case
    {
        float weight;
        float scale; // from pose 1 and layer -4
    };
    // The sizes blend as 1^(1 - w) * 4^w, which is 2 at 0.5 and about 2.297 at 0.6. The sign
    // cannot blend, so it switches from the pose to the layer once the weight is above 0.5.
    const Case cases[] = {
        {0.5f, 2.0f},                            // 0.5 is not above 0.5: the pose's sign
        {0.6f, -std::pow(4.0f, 0.6f)},           // about -2.297, the layer's sign
    };
    for (const Case& c : cases)
    {
        HumanPose pose, layer;
        pose.m_RootX.t = float4(1, 2, 3, 0);
        layer.m_RootX.t = float4(3, 2, 1, 0);
        layer.m_RootX.s = float4(-4, 1, 1, 1);
        const float4 turn = Normalized(float4(0, 0.5f, 0, 1));
        pose.m_RootX.q = turn;
        // At weight 0.5 a plain mix of the two quaternions would be zero. One must be flipped to
        // the other's side before they are mixed.
        layer.m_RootX.q = xmath::Neg(turn); // the same rotation on the other hemisphere
        HumanPoseOverrideBlend(pose, layer, c.weight, FullMask());
        EXPECT_NEAR(pose.m_RootX.s.x, c.scale, 1e-5f) << c.weight;
        EXPECT_EQ(pose.m_RootX.s.y, 1.0f);
        ExpectNear(xmath::Lerp(float4(1, 2, 3, 0), float4(3, 2, 1, 0), c.weight), pose.m_RootX.t, "translation");
        ExpectNear(turn, pose.m_RootX.q, "rotation");
    }
}

TEST(HumanPoseAlgebra, MirrorSwapsSidesAndTwiceGivesThePoseBack)
{
    const HumanPose start = SamplePose(1.0f);
    HumanPose mirrored = start;
    HumanPoseMirror(mirrored);
    ExpectUntouchedPartsOf(start, mirrored, "mirror");
    // Every muscle: the trunk, neck, head, eyes (each on its own side) and jaw change sign or keep it; the
    // legs and the arms are exchanged side for side.
    struct Muscle
    {
        int from;
        float sign;
    };
    Muscle expected[52];
    const float signs[18] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    // The first 18 muscles stay in their slots. Their sign tells whether the movement looks the
    // same in a mirror: bending the spine front to back, muscle 0, keeps its sign.
    for (int m = 0; m < 18; ++m)
        expected[m] = {m, signs[m]};
    // Each pass fills both ends of an exchange, 18 with 26 up to 25 with 33, and the next loop 34
    // with 43 up to 42 with 51. Together with the trunk, all 52 entries are set before they are
    // read.
    for (int m = 18; m < 26; ++m)
        expected[m] = {m + 8, 1}, expected[m + 8] = {m, 1};
    for (int m = 34; m < 43; ++m)
        expected[m] = {m + 9, 1}, expected[m + 9] = {m, 1};
    for (int m = 0; m < 52; ++m)
        EXPECT_EQ(mirrored.m_DoFArray[m], expected[m].sign * start.m_DoFArray[expected[m].from]) << "muscle " << m;
    EXPECT_EQ(mirrored.m_LeftHandPose.m_DoFArray[3], start.m_RightHandPose.m_DoFArray[3]) << "fingers exchanged";
    EXPECT_EQ(mirrored.m_RightHandPose.m_DoFArray[3], start.m_LeftHandPose.m_DoFArray[3]);
    // The mirror plane is x = 0. A reflection there negates x in the translation, and y and z in
    // the quaternion, while the quaternion's x and w stay.
    EXPECT_EQ(mirrored.m_RootX.t.x, -start.m_RootX.t.x);
    EXPECT_EQ(mirrored.m_RootX.q.y, -start.m_RootX.q.y);
    EXPECT_EQ(mirrored.m_RootX.q.x, start.m_RootX.q.x);

    // The right foot's goal, mirrored and turned half about y, lands on the left.
    const xform& right = start.m_GoalArray[1].m_X;
    // This is the reflected rotation. The half turn is multiplied on its right, so it turns the
    // goal about its own axis and leaves the position alone.
    float4 q(right.q.x, -right.q.y, -right.q.z, right.q.w);
    ExpectNear(float4(-right.t.x, right.t.y, right.t.z, 0), mirrored.m_GoalArray[0].m_X.t, "foot goal position");
    ExpectNear(Normalized(xmath::QuatMul(q, float4(0, 1, 0, 0))), mirrored.m_GoalArray[0].m_X.q, "foot goal turn");
    const xform& leftHand = start.m_GoalArray[2].m_X;
    q = float4(leftHand.q.x, -leftHand.q.y, -leftHand.q.z, leftHand.q.w);
    // Hands take their half turn about z, where feet take it about y, so the two pairs of goals
    // cannot share one constant.
    ExpectNear(Normalized(xmath::QuatMul(q, float4(0, 0, 1, 0))), mirrored.m_GoalArray[3].m_X.q, "hand goal turn");

    HumanPose twice = mirrored;
    // Muscles, fingers and the root undergo just swaps and sign changes, so they come back
    // exactly. The goals pass through two quaternion products and are compared within a tolerance.
    // The half turns cancel because the second mirror negates the first one: (-h) * h is the
    // identity for a half turn h.
    HumanPoseMirror(twice);
    EXPECT_TRUE(SameBytes(twice.m_DoFArray, start.m_DoFArray, sizeof(start.m_DoFArray)));
    EXPECT_TRUE(SameHand(twice.m_LeftHandPose, start.m_LeftHandPose));
    EXPECT_EQ(twice.m_RootX, start.m_RootX);
    for (int g = 0; g < 4; ++g)
    {
        ExpectXformNear(start.m_GoalArray[g].m_X, twice.m_GoalArray[g].m_X, "goal " + std::to_string(g));
        EXPECT_EQ(twice.m_GoalArray[g].m_WeightT, start.m_GoalArray[g].m_WeightT) << "weights stay in their slots";
    }
}

TEST(HumanPoseAlgebra, SubThenAddGivesThePoseBackWhenTheReferenceScaleIsOne)
{
    const HumanPose a = SamplePose(1.0f);
    HumanPose reference = SamplePose(-2.0f);
    for (HumanGoal& goal : reference.m_GoalArray)
        goal.m_X.s = float4(1, 1, 1, 1);
    reference.m_RootX.s = float4(1, 1, 1, 1);

    HumanPose delta;
    HumanPoseSub(delta, a, reference);
    // The pose being taken apart has an x scale of 1.125 at the root, so its scale is lost in the
    // difference. That is why the comparison below covers translation and rotation but not scale.
    EXPECT_EQ(delta.m_RootX.s, float4(1, 1, 1, 1)) << "a difference has scale 1";
    HumanPose back;
    HumanPoseAdd(back, reference, delta);
    for (int m = 0; m < 52; ++m)
        EXPECT_NEAR(back.m_DoFArray[m], a.m_DoFArray[m], 1e-6f) << m;
    EXPECT_NEAR(back.m_LeftHandPose.m_DoFArray[7], a.m_LeftHandPose.m_DoFArray[7], 1e-6f);
    // Only the first pair is set here and the others start as null, so the loop that follows must
    // fill all four goals before the pairs are read.
    const xform* pairs[5][2] = {{&a.m_RootX, &back.m_RootX}};
    for (int g = 0; g < 4; ++g)
        pairs[g + 1][0] = &a.m_GoalArray[g].m_X, pairs[g + 1][1] = &back.m_GoalArray[g].m_X;
    for (auto& pair : pairs)
    {
        ExpectNear(pair[0]->t, pair[1]->t, "translation back");
        ExpectNear(pair[0]->q, pair[1]->q, "rotation back");
    }

    // A reference scale other than 1 is not divided out: the translation does not come back.
    HumanPose scaled = reference;
    scaled.m_RootX.s = float4(2, 2, 2, 1);
    // Reuses delta and back from above, so both operations have to overwrite their output
    // completely.
    HumanPoseSub(delta, a, scaled);
    HumanPoseAdd(back, scaled, delta);
    EXPECT_GT(std::fabs(back.m_RootX.t.x - a.m_RootX.t.x), 0.1f);

    // Writing into an input reads each part before writing it.
    HumanPose inPlace = a;
    // The output is the same object as the first input here and as the second input in the
    // addition, so both positions are covered.
    HumanPoseSub(inPlace, inPlace, reference);
    HumanPoseAdd(inPlace, reference, inPlace);
    ExpectNear(a.m_GoalArray[0].m_X.t, inPlace.m_GoalArray[0].m_X.t, "in place");
    ExpectNear(a.m_GoalArray[0].m_X.q, inPlace.m_GoalArray[0].m_X.q, "in place");
    HumanPose weighted = a;
    HumanPoseWeight(weighted, weighted, 0.5f);
    EXPECT_FLOAT_EQ(weighted.m_DoFArray[10], 0.5f * a.m_DoFArray[10]);
    ExpectXformNear(WeightXform(a.m_GoalArray[2].m_X, 0.5f), weighted.m_GoalArray[2].m_X, "weight");
    ExpectUntouchedPartsOf(a, weighted, "weight");
}

} // namespace humanposetest
