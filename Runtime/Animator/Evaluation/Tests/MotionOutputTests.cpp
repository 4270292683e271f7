/*
 * Checks the operations on MotionOutput records: resetting, copying, blending several weighted
 * sources into one, overriding a destination and adding to it. Most tests fill records with
 * distinct values, run one operation and compare the result with a value worked out by hand,
 * within a tolerance or bit for bit. Each operation takes two flags and a pose mask, which
 * together decide the groups of fields that take part; the last test runs three operations through
 * one table of such combinations. The tables of field pointers and names let the tests loop over
 * the eight xforms, with the gravity weight checked separately. No test depends on another, since
 * each builds its own records.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include "Runtime/Animator/Evaluation/MotionOutput.h"
#include "Runtime/Animator/Evaluation/Tests/XformTestSupport.h"

namespace motionoutputtest
{
using xformtest::ExpectNear;
using xformtest::Normalized;
using tavrin::animation::BlendMotionOutputAdditive;
using tavrin::animation::BlendMotionOutputOverride;
using tavrin::animation::BlendMotionOutputs;
using tavrin::animation::CopyMotionOutput;
using tavrin::animation::HumanPoseMask;
using tavrin::animation::HumanPoseMaskSetAll;
using tavrin::animation::InitMotionOutput;
using tavrin::animation::MotionOutput;
using tavrin::math::float4;
using tavrin::math::xform;

typedef xform MotionOutput::*Field;
// The order matters: loops pair an index here with the same index in kFieldNames and in
// expectChanged of the last test, and they run to a literal 8. A new field needs an entry in each
// table and a new loop bound.
const Field kFields[] = {&MotionOutput::m_DX,        &MotionOutput::m_MotionX,       &MotionOutput::m_MotionStartX,
                         &MotionOutput::m_MotionStopX, &MotionOutput::m_PrevRootX,   &MotionOutput::m_PrevLeftFootX,
                         &MotionOutput::m_PrevRightFootX, &MotionOutput::m_TargetX};
const char* const kFieldNames[] = {"DX",       "MotionX",       "MotionStartX",   "MotionStopX",
                                   "PrevRootX", "PrevLeftFootX", "PrevRightFootX", "TargetX"};

HumanPoseMask FullMask()
{
    HumanPoseMask mask;
    HumanPoseMaskSetAll(mask);
    return mask;
}

// Bits 0 to 31 live in word0 and later ones in word1, so bit 34 clears bit 2 of word1. The mask
// comes by value, so the caller's copy keeps the bit.
HumanPoseMask WithoutBit(HumanPoseMask mask, int bit)
{
    (bit < 32 ? mask.word0 : mask.word1) &= ~(1u << (bit % 32));
    return mask;
}


// Every field distinct: translations k, rotations about an axis per field, scales 1 + k/8.
MotionOutput Distinct(float base)
{
    MotionOutput out;
    for (int i = 0; i < 8; ++i)
    {
        // With base 1 the first field gets k = 1: translation (1, -1, 0.5) and scale x 1.125.
        // Neighbouring fields differ by 1 in k, so a mix-up of two fields shows.
        const float k = base + float(i);
        xform& x = out.*kFields[i];
        x.t = float4(k, -k, 0.5f * k, 0.0f);
        x.q = Normalized(float4(0.1f * k, 0.2f, -0.05f * k, 1.0f));
        x.s = float4(1.0f + k / 8.0f, 1.0f, 2.0f, 1.0f);
    }
    out.m_GravityWeight = 0.25f + base;
    return out;
}


// Stricter than comparing floats: 0.0 and -0.0 differ here, and a NaN equals itself if its bits
// match.
bool SameBits(const xform& a, const xform& b)
{
    return std::memcmp(&a, &b, sizeof(xform)) == 0;
}

TEST(MotionOutput, NewAndInitialisedRecordsAreIdentityWithWeightZero)
{
    static_assert(alignof(MotionOutput) == 16, "vector data");
    // Starting from non-identity values proves that the call overwrites every field.
    MotionOutput out = Distinct(3.0f);
    InitMotionOutput(out);
    for (Field f : kFields)
        EXPECT_TRUE(out.*f == xform());
    EXPECT_EQ(0.0f, out.m_GravityWeight);
}

TEST(MotionOutput, BlendOfOneQuarterWeightFillsTheRestWithIdentity)
{
    MotionOutput src = Distinct(1.0f);
    const MotionOutput* sources[] = {&src};
    const float weights[] = {0.25f};
    MotionOutput dst = Distinct(7.0f);
    BlendMotionOutputs(dst, sources, weights, 1, true, false, HumanPoseMask());

    ExpectNear(float4(0.25f * src.m_DX.t.x, 0.25f * src.m_DX.t.y, 0.25f * src.m_DX.t.z, 0.0f), dst.m_DX.t, "t");
    const float4& q = src.m_DX.q;
    // The missing weight 0.75 goes to the identity rotation, so it is added to w alone before
    // normalising.
    ExpectNear(Normalized(float4(0.25f * q.x, 0.25f * q.y, 0.25f * q.z, 0.25f * q.w + 0.75f)), dst.m_DX.q, "q");
    // Unlike the positions, the gravity weight is divided by the total: 0.25 * 1.25 / 0.25 gives
    // 1.25 again.
    EXPECT_FLOAT_EQ(src.m_GravityWeight, dst.m_GravityWeight);
    // Scales are not accumulated; positions are not divided by the total.
    ExpectNear(float4(1, 1, 1, 1), dst.m_DX.s, "s");
}

TEST(MotionOutput, BlendClearsWhatDoesNotTakePart)
{
    MotionOutput a = Distinct(1.0f), b = Distinct(2.0f);
    const MotionOutput* sources[] = {&a, &b};
    const float weights[] = {0.5f, 0.5f};
    // The rotation is all zeros, not the identity, which is what tells a cleared xform from one
    // blended from no sources.
    const xform cleared{float4(0, 0, 0, 0), float4(0, 0, 0, 0), float4(1, 1, 1, 1)};

    // Nothing takes part: cleared xforms (rotation zero), weight 0, whatever the sources.
    MotionOutput dst = Distinct(5.0f);
    BlendMotionOutputs(dst, sources, weights, 2, false, false, FullMask());
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(dst.*kFields[i] == cleared) << kFieldNames[i];
    EXPECT_EQ(0.0f, dst.m_GravityWeight);

    // Everything takes part but no source: identity everywhere.
    dst = Distinct(5.0f);
    // The count of 0 decides, not the arrays: both sources are still passed but add nothing, and
    // the old values of dst must not show through.
    BlendMotionOutputs(dst, sources, weights, 0, true, true, FullMask());
    for (int i = 0; i < 8; ++i)
    {
        ExpectNear(float4(0, 0, 0, 0), (dst.*kFields[i]).t, kFieldNames[i]);
        ExpectNear(float4(0, 0, 0, 1), (dst.*kFields[i]).q, kFieldNames[i]);
        ExpectNear(float4(1, 1, 1, 1), (dst.*kFields[i]).s, kFieldNames[i]);
    }
    EXPECT_EQ(0.0f, dst.m_GravityWeight);
}

TEST(MotionOutput, BlendAlignsOppositeHemispheres)
{
    MotionOutput a, b;
    a.m_DX.q = Normalized(float4(0.0f, 0.6f, 0.0f, 0.8f));
    // q and -q are the same rotation. Summed at equal weights without aligning signs they would
    // cancel to zero.
    b.m_DX.q = float4(-a.m_DX.q.x, -a.m_DX.q.y, -a.m_DX.q.z, -a.m_DX.q.w);
    a.m_GravityWeight = 1.0f;
    b.m_GravityWeight = 0.0f;
    const MotionOutput* sources[] = {&a, &b};
    const float weights[] = {0.5f, 0.5f};
    MotionOutput dst;
    BlendMotionOutputs(dst, sources, weights, 2, true, false, HumanPoseMask());
    ExpectNear(a.m_DX.q, dst.m_DX.q, "same rotation, not zero or reversed");
    EXPECT_FLOAT_EQ(0.5f, dst.m_GravityWeight);
}

TEST(MotionOutput, OverrideOfWeightOneCopiesBitForBit)
{
    // Weights above 1 and NaN must take the same copying path as 1. A blend with NaN would spread
    // it to the fields.
    for (float w : {1.0f, 2.0f, std::nanf("")})
    {
        MotionOutput src = Distinct(1.0f);
        // The -0.0 would pass an ordinary comparison even if it became 0.0; SameBits catches that.
        src.m_DX.s = float4(-2.0f, 1.0f, -0.0f, 1.0f);
        src.m_DX.q = float4(0.3f, 0.3f, 0.3f, 0.3f); // not unit: a copy keeps it
        MotionOutput dst = Distinct(4.0f);
        BlendMotionOutputOverride(dst, src, w, true, true, FullMask());
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE(SameBits(src.*kFields[i], dst.*kFields[i])) << kFieldNames[i] << " weight " << w;
        EXPECT_EQ(src.m_GravityWeight, dst.m_GravityWeight);
    }
}

TEST(MotionOutput, OverrideBlendsPositionsRotationsAndScalesBySign)
{
    // Scale magnitudes blend geometrically, as |dst|^(1 - w) * |src|^w. In the second case 16^0.75
    // = 8 with the source's minus sign; in the third 16^0.75 = 8 and 4^0.75 = 2 * sqrt(2), with
    // the destination's signs.
    struct Case
    {
        float weight;
        float4 dstScale, srcScale, expected;
    };
    const float r2 = std::sqrt(2.0f);
    const Case cases[] = {
        {0.5f, float4(1, 1, 1, 1), float4(-2, 1, 1, 1), float4(r2, 1, 1, 1)},   // at 0.5 the destination's sign
        {0.75f, float4(1, 1, 1, 1), float4(-16, 1, 1, 1), float4(-8, 1, 1, 1)}, // above: the source's
        {0.25f, float4(-16, 4, 1, 1), float4(1, 1, 1, 1), float4(-8, r2 * 2, 1, 1)},
    };
    for (const Case& c : cases)
    {
        MotionOutput dst, src;
        dst.m_DX.s = c.dstScale;
        src.m_DX.s = c.srcScale;
        dst.m_DX.t = float4(1, 0, 0, 0);
        src.m_DX.t = float4(3, 4, 0, 0);
        src.m_DX.q = float4(0.0f, -0.6f, 0.0f, -0.8f); // the hemisphere opposite to the identity
        dst.m_GravityWeight = 0.0f;
        src.m_GravityWeight = 1.0f;
        BlendMotionOutputOverride(dst, src, c.weight, true, false, HumanPoseMask());
        ExpectNear(c.expected, dst.m_DX.s, "scale", 1e-4f);
        ExpectNear(float4(1 + 2 * c.weight, 4 * c.weight, 0, 0), dst.m_DX.t, "t");
        // The source is negated to (0, 0.6, 0, 0.8) first, so y runs from 0 to 0.6 and w from 1 to
        // 0.8 before normalising.
        ExpectNear(Normalized(float4(0, 0.6f * c.weight, 0, 1 - 0.2f * c.weight)), dst.m_DX.q, "q");
        EXPECT_FLOAT_EQ(c.weight, dst.m_GravityWeight);
    }
}

TEST(MotionOutput, AdditiveOverIdentityAndOfWeightZero)
{
    MotionOutput src = Distinct(1.0f);
    src.m_DX.q = float4(0.0f, 2.0f, 0.0f, 2.0f); // not unit
    MotionOutput dst;
    BlendMotionOutputAdditive(dst, src, 1.0f, true, false, HumanPoseMask());
    ExpectNear(src.m_DX.t, dst.m_DX.t, "t");
    ExpectNear(Normalized(src.m_DX.q), dst.m_DX.q, "q");
    ExpectNear(src.m_DX.s, dst.m_DX.s, "s");
    EXPECT_FLOAT_EQ(src.m_GravityWeight, dst.m_GravityWeight);

    // Weight 0: the same rotation (negated for a negative source w); a negative source scale flips the sign.
    MotionOutput base = Distinct(2.0f);
    dst = base;
    // At weight 0 the source's magnitudes drop out but its signs remain: the negative w negates
    // the whole result, and the scale -3 turns the base's x scale 1.25 into -1.25.
    src.m_DX.q = Normalized(float4(0.2f, 0.1f, 0.0f, -0.9f));
    src.m_DX.s = float4(-3.0f, 5.0f, 1.0f, 1.0f);
    BlendMotionOutputAdditive(dst, src, 0.0f, true, false, HumanPoseMask());
    ExpectNear(base.m_DX.t, dst.m_DX.t, "t");
    const float4& q = base.m_DX.q;
    ExpectNear(float4(-q.x, -q.y, -q.z, -q.w), dst.m_DX.q, "q");
    ExpectNear(float4(-base.m_DX.s.x, base.m_DX.s.y, base.m_DX.s.z, base.m_DX.s.w), dst.m_DX.s, "s");
    EXPECT_FLOAT_EQ(base.m_GravityWeight, dst.m_GravityWeight);
}

TEST(MotionOutput, AdditiveComposesTheWeightedSource)
{
    MotionOutput dst, src;
    dst.m_DX.t = float4(1, 0, 0, 0);
    dst.m_DX.q = Normalized(float4(0, 1, 0, 1)); // a quarter turn about y
    dst.m_DX.s = float4(2, 2, 2, 1);
    src.m_DX.t = float4(0, 0, 2, 0);
    src.m_DX.s = float4(4, 1, 1, 1);
    BlendMotionOutputAdditive(dst, src, 0.5f, true, false, HumanPoseMask());
    // The half-weighted source (0, 0, 1) scaled by 2 and turned a quarter about y lands on +x.
    ExpectNear(float4(3, 0, 0, 0), dst.m_DX.t, "t");
    // The source scale 4 at half weight counts as 4^0.5 = 2, and the destination's 2 multiplies it
    // to 4. A linear blend would give 2.5 and so 5.
    ExpectNear(float4(4, 2, 2, 1), dst.m_DX.s, "s");
}

// Which field groups an operation may change, for the avatar kinds and masks.
TEST(MotionOutput, GroupsTakePartByFlagsAndMask)
{
    // One signature for the three operations, since the copy takes no weight while the two blends
    // are fixed at 0.5 here.
    typedef std::function<void(MotionOutput&, const MotionOutput&, bool, bool, const HumanPoseMask&)> Op;
    const struct
    {
        const char* name;
        Op op;
    } ops[] = {
        {"copy", [](MotionOutput& d, const MotionOutput& s, bool r, bool h, const HumanPoseMask& m) {
             CopyMotionOutput(d, s, r, h, m);
         }},
        {"override", [](MotionOutput& d, const MotionOutput& s, bool r, bool h, const HumanPoseMask& m) {
             BlendMotionOutputOverride(d, s, 0.5f, r, h, m);
         }},
        {"additive", [](MotionOutput& d, const MotionOutput& s, bool r, bool h, const HumanPoseMask& m) {
             BlendMotionOutputAdditive(d, s, 0.5f, r, h, m);
         }},
    };
    // Changed: delta (DX and gravity weight), motion (3), feet (3), target.
    struct Case
    {
        const char* name;
        bool rootMotion, human;
        HumanPoseMask mask;
        bool delta, motion, feet, target;
    };
    // In the human rows, clearing bit 0 stops the delta and the target but not the feet, while one
    // missing leg bit (20 or 34) stops all three feet fields. Root motion alone needs no mask
    // bits, and a full mask without either flag changes nothing.
    const Case cases[] = {
        {"human, no root bit, legs", false, true, WithoutBit(FullMask(), 0), false, false, true, false},
        {"human, root bit, one leg bit clear", false, true, WithoutBit(FullMask(), 20), true, false, false, true},
        {"human, last leg bit clear", false, true, WithoutBit(FullMask(), 34), true, false, false, true},
        {"root motion only", true, false, HumanPoseMask(), true, true, false, false},
        {"neither", false, false, FullMask(), false, false, false, false},
    };
    for (const auto& op : ops)
        for (const Case& c : cases)
        {
            // Bases 10 and 1 keep the two records apart in every field, so a group that takes part
            // must change some bits.
            const MotionOutput before = Distinct(10.0f);
            MotionOutput dst = before;
            op.op(dst, Distinct(1.0f), c.rootMotion, c.human, c.mask);
            const bool expectChanged[] = {c.delta, c.motion, c.motion, c.motion, c.feet, c.feet, c.feet, c.target};
            // Groups left out must keep their exact bits, whereas BlendMotionOutputs clears them.
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(expectChanged[i], !SameBits(before.*kFields[i], dst.*kFields[i]))
                    << op.name << ", " << c.name << ": " << kFieldNames[i];
            EXPECT_EQ(c.delta, before.m_GravityWeight != dst.m_GravityWeight) << op.name << ", " << c.name;
        }
}

} // namespace motionoutputtest
