/*
 * Checks the typed value records of the animator from their layout to their serialised form. A
 * list of kinds gives a layout, and the layout sizes the value records and masks, which hold one
 * array per storage class. The tests then copy, mask, blend and serialise these records and
 * compare single entries with numbers worked out by hand. A counting allocator is shared by the
 * records of a test, so leaks and refused requests can be checked. The blend tests share a fixture
 * with one entry per class, a default record and three inputs.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/Animator/Evaluation/Tests/EvaluationTestSupport.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"

namespace valuearraytest
{
using namespace tavrin::animation;
using evaltest::CountingAllocator;
using evaltest::ExpectNear;
using evaltest::Values;
using tavrin::math::float4;

// Used to fill outputs: NaN survives arithmetic, so a result that read such a value shows it, and
// an entry still NaN afterwards was not overwritten with a number.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// An entry's index is its position among the earlier entries of the same storage class, not its
// position in the list.
TEST(ValueArrayLayout, KindsIndexTheirStorageClassInListOrder)
{
    struct Case
    {
        std::vector<UInt32> kinds;
        std::vector<UInt32> indices;
    };
    // Kinds 1, 3, 4, 6, 7, 8 and 9 are float, int, bool, position, quaternion, scale and trigger.
    // In the first row the bool takes 0, the float 0, the trigger 1, the second float 1 and the
    // position 0.
    const Case cases[] = {
        {{4, 1, 9, 1, 6}, {0, 0, 1, 1, 0}},             // bools 4 and 9 share one counter
        {{3, 7, 8, 3, 7, 8}, {0, 0, 0, 1, 1, 1}},       // ints, quaternions, scales
        {{10, 1, 2, 1, 0, 6}, {0, 0, 0, 1, 0, 0}},      // kinds without storage keep 0 and count nowhere
        {{9, 9, 4, 3, 1, 6, 7, 8}, {0, 1, 2, 0, 0, 0, 0, 0}},
    };
    CountingAllocator allocator;
    for (const Case& c : cases)
    {
        ValueArrayConstant* layout = CreateValueArrayConstant(c.kinds.data(), UInt32(c.kinds.size()), allocator);
        // A fatal check, because the following lines read through the pointer.
        ASSERT_NE(nullptr, layout);
        ASSERT_EQ(c.kinds.size(), layout->m_Count);
        for (size_t j = 0; j < c.kinds.size(); ++j)
        {
            EXPECT_EQ(c.kinds[j], layout->m_ValueArray[j].m_Type) << j;
            EXPECT_EQ(c.indices[j], layout->m_ValueArray[j].m_Index) << "kinds case entry " << j;
        }
        // Freed in each round, so the count after the loop covers the layouts of all the cases.
        DestroyValueArrayConstant(layout, allocator);
    }
    EXPECT_EQ(0u, allocator.Live());
}

TEST(ValueArrayLayout, OfKindAndFindAndCopy)
{
    CountingAllocator allocator;
    ValueArrayConstant* layout = CreateValueArrayConstantOfKind(kAnimatorValueFloat, 3, allocator);
    ASSERT_NE(nullptr, layout);
    for (UInt32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(UInt32(kAnimatorValueFloat), layout->m_ValueArray[i].m_Type);
        EXPECT_EQ(i, layout->m_ValueArray[i].m_Index);
    }
    layout->m_ValueArray[1].m_ID = 42;
    layout->m_ValueArray[2].m_ID = 42;
    // Entries 1 and 2 share the id, and the search returns the first of them.
    EXPECT_EQ(1, FindValueIndex(layout, 42));
    // An unknown id and a null layout both give -1, so callers must test the result before using
    // it as an index.
    EXPECT_EQ(-1, FindValueIndex(layout, 7));
    EXPECT_EQ(-1, FindValueIndex(nullptr, 42));
    // The caller's count is bounded by the source.
    ValueArrayConstant* copy = CopyValueArrayConstant(*layout, 5, allocator);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(3u, copy->m_Count);
    // The last entry was copied with its id, so the copy is complete even though the count asked
    // for was too large.
    EXPECT_EQ(42u, copy->m_ValueArray[2].m_ID);
    DestroyValueArrayConstant(copy, allocator);
    DestroyValueArrayConstant(layout, allocator);
    // Destroying a null layout is allowed and does nothing.
    DestroyValueArrayConstant(nullptr, allocator);
    EXPECT_EQ(0u, allocator.Live());

    // A failed allocation gives no half-made layout.
    allocator.requests = 0;
    // Lets the first request pass and refuses the second. The count of 0 below then shows that the
    // block from the first was given back.
    allocator.failAt = 1;
    EXPECT_EQ(nullptr, CreateValueArrayConstantOfKind(kAnimatorValueFloat, 3, allocator));
    EXPECT_EQ(0u, allocator.Live());
}

TEST(ValueArrayRecords, NeutralValuesAlignedStorageAndNoStorageForOtherKinds)
{
    CountingAllocator allocator;
    {
        // The inner block ends the life of these records before the final count. Kinds 4 and 9
        // make the two bools, and kind 10 gets no storage.
        Values v(allocator, {4, 3, 1, 6, 7, 8, 9, 10});
        const ValueArray& a = *v.values;
        EXPECT_EQ(2u, a.boolCount);
        EXPECT_EQ(1u, a.intCount);
        EXPECT_EQ(1u, a.floatCount);
        EXPECT_EQ(1u, a.positionCount);
        EXPECT_EQ(1u, a.rotationCount);
        EXPECT_EQ(1u, a.scaleCount);
        EXPECT_FALSE(a.boolValues[0] || a.boolValues[1]);
        EXPECT_EQ(0, a.intValues[0]);
        EXPECT_EQ(0.0f, a.floatValues[0]);
        // The neutral values are those that change nothing when applied: zero for a position, the
        // identity quaternion for a rotation and a factor of 1 for a scale.
        EXPECT_EQ(float4(0, 0, 0, 0), a.positionValues[0]);
        EXPECT_EQ(float4(0, 0, 0, 1), a.rotationValues[0]);
        EXPECT_EQ(float4(1, 1, 1, 1), a.scaleValues[0]); // scale w is 1
        // The vectors are four floats wide and their arrays must start on a 16-byte boundary.
        EXPECT_TRUE(evaltest::Aligned(a.positionValues, 16));
        EXPECT_TRUE(evaltest::Aligned(a.rotationValues, 16));
        EXPECT_TRUE(evaltest::Aligned(a.scaleValues, 16));

        // Masks leave bools out.
        EXPECT_EQ(0u, v.mask->boolCount);
        EXPECT_EQ(nullptr, v.mask->boolValues);
        EXPECT_EQ(1u, v.mask->intCount);
    }
    EXPECT_EQ(0u, allocator.Live());
}

TEST(ValueArrayRecords, EmptyLayoutGivesEmptyRecordsThatEveryOperationLeavesAlone)
{
    CountingAllocator allocator;
    {
        Values v(allocator, {});
        ValueArray& a = *v.values;
        // The counts are unsigned and summed, so one comparison covers the six classes.
        EXPECT_EQ(0u, a.boolCount + a.intCount + a.floatCount + a.positionCount + a.rotationCount + a.scaleCount);
        EXPECT_TRUE(a.boolValues == nullptr && a.intValues == nullptr && a.floatValues == nullptr &&
                    a.positionValues == nullptr && a.rotationValues == nullptr && a.scaleValues == nullptr);
        ValueArrayMask& m = *v.mask;
        // Source and destination are the same record throughout, which is harmless here because
        // there are no elements to overwrite.
        const ValueArray* inputs[] = {&a};
        const float weights[] = {1.0f};
        SetValueArrayMask(m, true);
        CopyValueArrayMask(m, m);
        OrValueArrayMask(m, m);
        AndValueArrayMask(m, m);
        InvertValueArrayMask(m);
        CopyValueArray(a, a);
        CopyValuesMasked(a, a, m);
        // A null map is accepted because the layout has no entries to look up in it.
        CopyValuesByDestinationMap(*v.layout, a, *v.layout, a, nullptr);
        CopyValuesBySourceMap(*v.layout, a, *v.layout, a, nullptr);
        BlendValueArrays(&a, a, inputs, weights, 1, m);
        BlendLayerValues(a, a, m, 0.5f, false, a, m);
        SubtractReferenceValues(a, a, m);
        AddScaledValueDelta(a, a, a, 1.0f, m);
        // The three are the layout, the values and the mask.
        EXPECT_EQ(3u, allocator.Live()); // the three records, no storage
    }
    EXPECT_EQ(0u, allocator.Live());
}

TEST(ValueArrayRecords, FailedStorageFreesWhatWasMade)
{
    CountingAllocator allocator;
    // Made before any refusal is set, so its own requests succeed.
    Values v(allocator, {1, 6, 7});
    // One request for the record and one for each of the float, position and rotation arrays make
    // four, so n from 0 to 3 refuses each in turn.
    for (int n = 0; n < 4; ++n)
    {
        allocator.requests = 0;
        allocator.failAt = n;
        // The blocks of v are live throughout, so the count is compared with its earlier value and
        // not with 0.
        const size_t before = allocator.Live();
        EXPECT_EQ(nullptr, CreateValueArray(*v.layout, allocator)) << n;
        EXPECT_EQ(before, allocator.Live()) << n;
    }
    allocator.failAt = -1;
}

TEST(ValueArrayMasks, BitwiseOperationsRunOverTheDestination)
{
    CountingAllocator allocator;
    Values v(allocator, {1, 1, 1, 3});
    ValueArrayMask* other = CreateValueArrayMask(*v.layout, allocator);
    ValueArrayMask& m = *v.mask;
    auto set = [](ValueArrayMask& mask, bool a, bool b, bool c, bool i) {
        mask.floatValues[0] = a, mask.floatValues[1] = b, mask.floatValues[2] = c, mask.intValues[0] = i;
    };
    // Reads m through a reference, so each call sees the mask as the last operation left it. The
    // text names that operation in a failure.
    auto expect = [&](bool a, bool b, bool c, bool i, const char* what) {
        EXPECT_EQ(a, m.floatValues[0]) << what;
        EXPECT_EQ(b, m.floatValues[1]) << what;
        EXPECT_EQ(c, m.floatValues[2]) << what;
        EXPECT_EQ(i, m.intValues[0]) << what;
    };
    set(m, true, false, true, false);
    set(*other, true, true, false, false);
    // With the flags written as digits, 1010 or 1100 gives 1110. The int flag stays clear because
    // neither side has it.
    OrValueArrayMask(m, *other);
    expect(true, true, true, false, "or");
    set(m, true, false, true, true);
    // The mask was set to 1011 again, and 1011 and 1100 gives 1000.
    AndValueArrayMask(m, *other);
    expect(true, false, false, false, "and");
    // Works on the result of the step before, so 1000 becomes 0111.
    InvertValueArrayMask(m);
    expect(false, true, true, true, "invert");
    // A copy replaces the flags and does not merge them: 0111 becomes 1100.
    CopyValueArrayMask(m, *other);
    expect(true, true, false, false, "copy");
    SetValueArrayMask(m, true);
    expect(true, true, true, true, "set");
    DestroyValueArrayMask(other, allocator);
}

TEST(ValueArrayCopies, MapsSkipOtherKindsUnmappedAndOutOfRangeEntries)
{
    CountingAllocator allocator;
    Values source(allocator, {1, 3, 6, 4});
    // The entries are a position, two floats, a trigger and an int. Maps speak of these list
    // positions, while the values are stored by class, so entry 2 is floatValues[1].
    Values destination(allocator, {6, 1, 1, 9, 3});
    source.values->floatValues[0] = 2.5f;
    source.values->intValues[0] = 7;
    source.values->positionValues[0] = float4(1, 2, 3, 0);
    // Set to true so that a wrong copy into the trigger would show, as the trigger starts at
    // false.
    source.values->boolValues[0] = true;

    // destination entries: 0 <- source 2 (position), 1 <- source 0 (float),
    // 2 unmapped, 3 <- source 3 (bool 4 into trigger 9: kinds differ), 4 <- 99 (out of range)
    const SInt32 byDestination[] = {2, 0, -1, 3, 99};
    CopyValuesByDestinationMap(*source.layout, *source.values, *destination.layout, *destination.values, byDestination);
    EXPECT_EQ(float4(1, 2, 3, 0), destination.values->positionValues[0]);
    EXPECT_EQ(2.5f, destination.values->floatValues[0]);
    // An entry mapped to -1 keeps the value it had, here the neutral 0.
    EXPECT_EQ(0.0f, destination.values->floatValues[1]);
    EXPECT_FALSE(destination.values->boolValues[0]);
    // Index 99 lies beyond the four source entries, so it is skipped and the int keeps its 0.
    EXPECT_EQ(0, destination.values->intValues[0]);

    // source entries: 0 -> destination 2, 1 (int) -> destination 4, 2 (position) -> 1 (float: skipped)
    const SInt32 bySource[] = {2, 4, 1, -1};
    // Here the map is indexed by source entry and names the destination. The float goes to entry
    // 2, which is floatValues[1], and the int to entry 4, which is intValues[0].
    CopyValuesBySourceMap(*source.layout, *source.values, *destination.layout, *destination.values, bySource);
    EXPECT_EQ(2.5f, destination.values->floatValues[1]);
    EXPECT_EQ(7, destination.values->intValues[0]);
    // Still the value from the first copy: the position aimed at this float was skipped because
    // the kinds differ.
    EXPECT_EQ(2.5f, destination.values->floatValues[0]);
}

TEST(ValueArrayCopies, MaskedCopyLeavesBoolsAndClearedEntries)
{
    CountingAllocator allocator;
    Values v(allocator, {1, 1, 4});
    // A second record of the same layout; the test has to destroy it itself.
    ValueArray* source = v.Another();
    source->floatValues[0] = 1.0f;
    source->floatValues[1] = 2.0f;
    source->boolValues[0] = true;
    v.mask->floatValues[1] = false;
    CopyValuesMasked(*source, *v.values, *v.mask);
    EXPECT_EQ(1.0f, v.values->floatValues[0]);
    EXPECT_EQ(0.0f, v.values->floatValues[1]);
    // The source holds true, but masks carry no flags for bools, so a masked copy never moves
    // them.
    EXPECT_FALSE(v.values->boolValues[0]);
    // The whole copy takes bools too.
    CopyValueArray(*source, *v.values);
    EXPECT_TRUE(v.values->boolValues[0]);
    EXPECT_EQ(2.0f, v.values->floatValues[1]);
    DestroyValueArray(source, allocator);
}

// ---- blends ----

struct ValueArrayBlend : ::testing::Test
{
    // Declared first because the later members allocate from it while they are initialised, and
    // because members die in reverse order, it outlives v.
    CountingAllocator allocator;
    // float, position, quaternion, scale, int
    Values v{allocator, {1, 6, 7, 8, 3}};
    ValueArray* defaults = v.Another();
    ValueArray* inputs[3] = {v.Another(), v.Another(), v.Another()};

    // The body runs before the members are destroyed, so v and the allocator still exist when the
    // extra records are given back.
    ~ValueArrayBlend() override
    {
        for (ValueArray* input : inputs)
            DestroyValueArray(input, allocator);
        DestroyValueArray(defaults, allocator);
    }
    // Fills entry 0 of each class, which is the single entry the fixture's layout has.
    void Set(ValueArray& a, float f, const float4& p, const float4& q, const float4& s, SInt32 i)
    {
        a.floatValues[0] = f;
        a.positionValues[0] = p;
        a.rotationValues[0] = q;
        a.scaleValues[0] = s;
        a.intValues[0] = i;
    }
};

TEST_F(ValueArrayBlend, NWayBlendTable)
{
    // About 0.7071, the sine and cosine of 45°, so (0, 0, h, h) is a turn of 90° about z.
    const float h = std::sqrt(0.5f);
    Set(*defaults, 4.0f, float4(4, 0, 0, 0), float4(0, 0, 0, 1), float4(2, 2, 2, 1), 9);
    Set(*inputs[0], 8.0f, float4(0, 8, 0, 0), float4(0, 0, h, h), float4(8, -2, 2, 1), 1);
    Set(*inputs[1], 2.0f, float4(0, 0, 2, 0), float4(0, 0, -h, -h), float4(2, 2, -8, 1), 2); // same rotation, other sign
    Set(*inputs[2], 1.0f, float4(1, 1, 1, 0), float4(0, 0, 0, 1), float4(1, 1, 1, 1), 3);

    // A q with zero z and w, or an s with zero w, means that the case does not check that class.
    struct Case
    {
        const char* what;
        std::vector<float> weights;
        bool withDefaults;
        float f;
        float4 p, q, s;
        SInt32 i;
    };
    // In the first case the float is 2 + 3 = 5 and scale x is 2^0.75 · 2^0.75, about 2.83. The int
    // is 1 and not 9: the default's larger share does not compete for it. In the last case the
    // weights add up to 1.7 and are not normalised, so the float is 2.4 + 1.4 + 0.7 = 4.5.
    const Case cases[] = {
        // 0.25·v + 0.75·default (rotation: the default's share pulls towards identity; scale geometric)
        {"one input with defaults", {0.25f}, true, 0.25f * 8 + 0.75f * 4, float4(3, 2, 0, 0),
         float4(0, 0, 0.25f * h, 0.25f * h + 0.75f), float4(std::pow(8.0f, 0.25f) * std::pow(2.0f, 0.75f),
                                                             std::pow(2.0f, 0.25f) * std::pow(2.0f, 0.75f), 2, 1), 1},
        {"one input without defaults", {0.25f}, false, 2.0f, float4(0, 2, 0, 0), float4(0, 0, h, h),
         float4(std::pow(8.0f, 0.25f), -std::pow(2.0f, 0.25f), std::pow(2.0f, 0.25f), 1), 1},
        // Opposite hemispheres: the second joins with its sign flipped; the sign of a scale is the last input's.
        {"two halves", {0.5f, 0.5f}, true, 5.0f, float4(0, 4, 1, 0), float4(0, 0, h, h),
         float4(4, 2, -4, 1), 1},
        {"ints take the largest weight, first on ties", {0.3f, 0.7f, 0.7f}, false, 0.3f * 8 + 0.7f * 2 + 0.7f,
         float4(0.7f, 2.4f + 0.7f, 1.4f + 0.7f, 0), float4(0, 0, 0, 0), float4(0, 0, 0, 0), 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The list holds three inputs, but the count passed is the number of weights, so a case
        // with one weight reads just the first.
        const ValueArray* in[] = {inputs[0], inputs[1], inputs[2]};
        BlendValueArrays(c.withDefaults ? defaults : nullptr, *v.values, in, c.weights.data(), UInt32(c.weights.size()),
                         *v.mask);
        EXPECT_NEAR(c.f, v.values->floatValues[0], 1e-5f);
        ExpectNear(c.p, v.values->positionValues[0]);
        if (c.q.w != 0.0f || c.q.z != 0.0f)
        {
            // The table holds the plain weighted sum, while the blend returns a unit quaternion.
            // In the first case (0.177, 0.927) for z and w has length 0.943 and becomes (0.187,
            // 0.982).
            const float4 q = c.q;
            const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            ExpectNear(float4(q.x / n, q.y / n, q.z / n, q.w / n), v.values->rotationValues[0]);
        }
        if (c.s.w != 0.0f)
            ExpectNear(c.s, v.values->scaleValues[0], 1e-4f);
        EXPECT_EQ(c.i, v.values->intValues[0]);
    }
}

TEST_F(ValueArrayBlend, ClearedFlagsAreNotTouched)
{
    Set(*inputs[0], 8.0f, float4(1, 1, 1, 0), float4(0, 1, 0, 0), float4(3, 3, 3, 1), 5);
    // NaN marks the four float classes. Ints have no NaN, so -4 stands in as a value that no input
    // or default holds.
    Set(*v.values, kNaN, float4(kNaN, 0, 0, 0), float4(kNaN, 0, 0, 0), float4(kNaN, 0, 0, 0), -4);
    SetValueArrayMask(*v.mask, false);
    const ValueArray* in[] = {inputs[0]};
    const float weights[] = {1.0f};
    // The weight is 1, so the cleared flags alone must keep the input out of the output.
    BlendValueArrays(defaults, *v.values, in, weights, 1, *v.mask);
    EXPECT_TRUE(std::isnan(v.values->floatValues[0]));
    EXPECT_TRUE(std::isnan(v.values->positionValues[0].x));
    EXPECT_TRUE(std::isnan(v.values->rotationValues[0].x));
    EXPECT_TRUE(std::isnan(v.values->scaleValues[0].x));
    EXPECT_EQ(-4, v.values->intValues[0]);
}

TEST_F(ValueArrayBlend, LayerFoldTable)
{
    const float h = std::sqrt(0.5f);
    // Layer value, default and an output a previous layer wrote.
    Set(*inputs[0], 8.0f, float4(0, 8, 0, 0), float4(h, 0, 0, h), float4(4, 4, 4, 1), 3);
    Set(*defaults, 2.0f, float4(2, 0, 0, 0), float4(0, 0, 0, 1), float4(1, 1, 1, 1), 1);
    struct Case
    {
        const char* what;
        // Shares of the layer from 0 to 1. At 0.5 the float is halfway from 2 to 8, so 5, and the
        // scale is the geometric middle of 1 and 4, so 2. The int cannot be mixed and keeps the
        // base.
        float weight;
        bool additive;
        bool pending; // the base is the default, else the output (initialised with NaN for the "whole" case)
        float f;
        float4 p;
        float4 q;
        float4 s;
        SInt32 i;
    };
    // acos(0) is 90°, and a quarter of it is 22.5°, the half angle of a 45° turn. The sine is
    // about 0.383 and the cosine 0.924. Normalised interpolation meets the true midpoint exactly
    // at one half.
    const float halfTurn = std::sin(0.25f * std::acos(0.0f)); // nlerp halfway to 90° about x
    const Case cases[] = {
        {"override 1 copies without reading the base", 1.0f, false, false, 8.0f, float4(0, 8, 0, 0),
         float4(h, 0, 0, h), float4(4, 4, 4, 1), 3},
        {"override 0.5 on a pending default ends half-way", 0.5f, false, true, 5.0f, float4(1, 4, 0, 0),
         float4(halfTurn, 0, 0, std::cos(0.25f * std::acos(0.0f))), float4(2, 2, 2, 1), 1},
        {"additive 0 leaves the base", 0.0f, true, true, 2.0f, float4(2, 0, 0, 0), float4(0, 0, 0, 1),
         float4(1, 1, 1, 1), 1},
        {"additive 1 adds the whole layer", 1.0f, true, true, 10.0f, float4(2, 8, 0, 0), float4(h, 0, 0, h),
         float4(4, 4, 4, 1), 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Made for each case, because the fold clears the flags it handles.
        ValueArrayMask* pending = CreateValueArrayMask(*v.layout, allocator);
        SetValueArrayMask(*pending, c.pending);
        // With the flags clear the output itself is the base. Filled with NaN, it would spoil the
        // result if a full override read it.
        if (!c.pending)
            Set(*v.values, kNaN, float4(kNaN, kNaN, kNaN, kNaN), float4(kNaN, kNaN, kNaN, kNaN),
                float4(kNaN, kNaN, kNaN, kNaN), -1);
        // In the pending cases the output still holds the previous case's result. After the first
        // case the float is 8, and halfway from 8 to 8 would be 8, so the expected 5 shows that
        // the base came from the defaults.
        BlendLayerValues(*defaults, *inputs[0], *v.mask, c.weight, c.additive, *v.values, *pending);
        EXPECT_NEAR(c.f, v.values->floatValues[0], 1e-5f);
        ExpectNear(c.p, v.values->positionValues[0]);
        ExpectNear(c.q, v.values->rotationValues[0]);
        ExpectNear(c.s, v.values->scaleValues[0], 1e-4f);
        // An additive weight of 0 still writes the base into the output, so its flags must be
        // cleared as well.
        EXPECT_EQ(c.i, v.values->intValues[0]);
        // Written entries stop waiting for their defaults.
        EXPECT_FALSE(pending->floatValues[0] || pending->positionValues[0] || pending->rotationValues[0] ||
                     pending->scaleValues[0] || pending->intValues[0]);
        DestroyValueArrayMask(pending, allocator);
    }
}

TEST_F(ValueArrayBlend, LayerFoldSkipsEntriesOutsideTheLayerMaskAndKeepsThemPending)
{
    Set(*inputs[0], 8.0f, float4(0, 8, 0, 0), float4(0, 0, 0, 1), float4(4, 4, 4, 1), 3);
    Set(*v.values, 1.0f, float4(1, 1, 1, 0), float4(0, 0, 0, 1), float4(1, 1, 1, 1), 1);
    ValueArrayMask* pending = CreateValueArrayMask(*v.layout, allocator);
    SetValueArrayMask(*pending, true);
    // Takes the float out of the layer while the other classes stay in.
    v.mask->floatValues[0] = false;
    BlendLayerValues(*defaults, *inputs[0], *v.mask, 1.0f, false, *v.values, *pending);
    // The old output stays: neither the layer's 8 nor the default's 0 was written.
    EXPECT_EQ(1.0f, v.values->floatValues[0]);
    // Still pending, so a later layer that does drive the float starts from its default.
    EXPECT_TRUE(pending->floatValues[0]);
    EXPECT_FALSE(pending->positionValues[0]);
    // An int of a layer at half weight keeps the base.
    pending->intValues[0] = false;
    // With its flag cleared, the base of the int is this 6 and not the default's 0. The layer's 3
    // must not replace it at weight 0.5.
    v.values->intValues[0] = 6;
    BlendLayerValues(*defaults, *inputs[0], *v.mask, 0.5f, false, *v.values, *pending);
    EXPECT_EQ(6, v.values->intValues[0]);
    DestroyValueArrayMask(pending, allocator);
}

TEST_F(ValueArrayBlend, DifferenceAndScaledDeltaMeetAtTheCycleEnd)
{
    const float h = std::sqrt(0.5f);
    ValueArray& start = *inputs[0];
    ValueArray& stop = *inputs[1];
    Set(start, 1.0f, float4(1, 2, 3, 0), float4(0, h, 0, h), float4(2, 2, 2, 1), 0);
    Set(stop, 5.0f, float4(-1, 0, 4, 0), float4(h, 0, 0, h), float4(4, 1, 8, 1), 0);

    // The value at the end of a cycle is the stop value; the correction at u = 1 makes it the start.
    CopyValueArray(stop, *v.values);
    // The delta runs from stop to start. The float becomes 5 + (1 - 5) = 1, and scales use ratios,
    // so x becomes 4 · (2 / 4) = 2 and z becomes 8 · (2 / 8) = 2.
    AddScaledValueDelta(start, stop, *v.values, 1.0f, *v.mask);
    EXPECT_NEAR(1.0f, v.values->floatValues[0], 1e-5f);
    ExpectNear(start.positionValues[0], v.values->positionValues[0]);
    ExpectNear(start.rotationValues[0], v.values->rotationValues[0]);
    ExpectNear(start.scaleValues[0], v.values->scaleValues[0], 1e-4f);
    // u = 0 changes nothing.
    CopyValueArray(stop, *v.values);
    AddScaledValueDelta(start, stop, *v.values, 0.0f, *v.mask);
    ExpectNear(stop.rotationValues[0], v.values->rotationValues[0]);
    ExpectNear(stop.scaleValues[0], v.values->scaleValues[0], 1e-4f);

    // Subtracting a value from itself leaves the neutral difference.
    CopyValueArray(stop, *v.values);
    // Positions and floats are subtracted, while scales are divided, so equal scales leave 1 and
    // not 0. The record is changed in place.
    SubtractReferenceValues(stop, *v.values, *v.mask);
    EXPECT_EQ(0.0f, v.values->floatValues[0]);
    ExpectNear(float4(0, 0, 0, 0), v.values->positionValues[0]);
    ExpectNear(float4(0, 0, 0, 1), v.values->rotationValues[0]);
    ExpectNear(float4(1, 1, 1, 1), v.values->scaleValues[0], 1e-4f);
    // A zero reference scale gives the largest finite factor, not infinity.
    stop.scaleValues[0] = float4(0, 1, 1, 1);
    // Dividing 1 by the zero x of the reference would give infinity, which would spread into later
    // blends.
    v.values->scaleValues[0] = float4(1, 1, 1, 1);
    SubtractReferenceValues(stop, *v.values, *v.mask);
    EXPECT_TRUE(std::isfinite(v.values->scaleValues[0].x));
}

// A value array as a blob member, followed by a marker that shows the stream stays in step.
struct ValueHolder
{
    // The context gets the allocator here, so that arrays created while reading come from it.
    ValueHolder(ValueArray* v, tavrin::memory::Allocator& allocator) : values(v) { context.allocator = &allocator; }
    ValueArray* values;
    tavrin::BlobTransferContext context;
    UInt32 marker = 0xC0FFEEu;
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Lives to the end of the method, so both transfers below run inside it.
        tavrin::BlobTransferScope<TransferFunction> scope(transfer, context);
        values->Transfer(transfer);
        // Comes last on purpose: if writing and reading the arrays took different numbers of
        // bytes, the marker would be read from the wrong place.
        transfer.Transfer(marker, "marker");
    }
};

TEST(ValueArrayTransfer, StreamRoundTripKeepsEveryClass)
{
    CountingAllocator allocator;
    // Kinds 4, 9 and 4 give three bools, a count that is not a multiple of four, so the padding is
    // exercised.
    Values v(allocator, {4, 9, 4, 3, 1, 6, 7, 8});
    ValueArray& a = *v.values;
    a.boolValues[1] = true;
    a.intValues[0] = -3;
    a.floatValues[0] = 0.5f;
    a.positionValues[0] = float4(1, 2, 3, 0);
    a.rotationValues[0] = float4(0, 1, 0, 0);
    a.scaleValues[0] = float4(2, 2, 2, 1);
    ValueHolder out(&a, allocator);
    // Each class is a 4-byte count and its items. Bools, ints and floats take 8 bytes each, the
    // three vector classes 20 each and the marker 4, so 88 in all.
    const dynamic_array<UInt8> bytes = WriteToBytes(out);
    // Three bools are padded to four bytes before the ints.
    EXPECT_EQ(4u + 4u + (4u + 4u) + (4u + 4u) + 3u * (4u + 16u) + 4u, bytes.size());

    // Starts without storage; reading has to create the arrays.
    ValueArray read;
    ValueHolder in(&read, allocator);
    // Cleared so that the default marker cannot pass for one that was read.
    in.marker = 0;
    ReadFromBytes(bytes, in);
    EXPECT_FALSE(in.context.failed);
    EXPECT_EQ(0xC0FFEEu, in.marker);
    // A fatal check, because the next lines index three bools.
    ASSERT_EQ(3u, read.boolCount);
    EXPECT_TRUE(read.boolValues[1]);
    EXPECT_FALSE(read.boolValues[0] || read.boolValues[2]);
    EXPECT_EQ(-3, read.intValues[0]);
    EXPECT_EQ(0.5f, read.floatValues[0]);
    EXPECT_EQ(float4(1, 2, 3, 0), read.positionValues[0]);
    EXPECT_EQ(float4(0, 1, 0, 0), read.rotationValues[0]);
    EXPECT_EQ(float4(2, 2, 2, 1), read.scaleValues[0]);
    // The arrays are created while reading, so their alignment is checked again here and not
    // assumed from the source record.
    EXPECT_TRUE(evaltest::Aligned(read.scaleValues, 16));
    // Storage read from a stream belongs to the transfer's allocator (a blob frees it all at once).
    allocator.Deallocate(read.boolValues);
    // The record itself is a local variable, so its arrays are given back one by one.
    allocator.Deallocate(read.intValues);
    allocator.Deallocate(read.floatValues);
    allocator.Deallocate(read.positionValues);
    allocator.Deallocate(read.rotationValues);
    allocator.Deallocate(read.scaleValues);
}

} // namespace valuearraytest
