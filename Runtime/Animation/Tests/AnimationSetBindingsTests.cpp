/*
 * Checks how the curve bindings of several clips are merged into one AnimationSetBindings: which
 * slots are constant, which curve number each clip feeds into a slot, and how value layout, layer
 * masks, parameters and the event flag follow. Most tests describe clips as ClipTable rows; Build
 * turns them into sources and keeps the result in m_Set, from which the checks read. TearDown
 * frees the last set, so a test that builds more than one destroys each before the next. The final
 * test covers the binding sort order on its own.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Tests/AnimationClipTestSupport.h"
#include "Runtime/Animation/Tests/AnimatorTestSupport.h"

namespace
{
using namespace ctrltest;

class AnimationSetBindingsTest : public AnimatorTest
{
protected:
    void TearDown() override
    {
        DestroyAnimationSetBindings(m_Set, m_Heap);
        AnimatorTest::TearDown();
    }

    // Replaces m_Set without freeing the old one, so a caller that loops must destroy it first.
    // The tables are copied into a member so that they live as long as the set instead of ending
    // with the caller's temporary.
    AnimationSetBindings& Build(const std::vector<ClipTable>& clips)
    {
        m_Tables = clips;
        m_Set = BuildAnimationSetBindingsFromSources(&m_Controller, m_Builder.Sources(m_Tables), m_Heap);
        EXPECT_NE(m_Set, nullptr);
        return *m_Set;
    }

    const anim::ValueConstant& Value(UInt32 index) { return m_Set->valueLayout->m_ValueArray[index]; }

    AnimatorControllerConstant m_Controller;
    ConstantBuilder m_Builder;
    tavrin::memory::TavrinAllocator m_Heap{kMemAnimation};
    std::vector<ClipTable> m_Tables;
    AnimationSetBindings* m_Set = nullptr;
};

TEST_F(AnimationSetBindingsTest, TransformConstantOnlyWhileEveryClipHoldsTheSameValues)
{
    const GenericBinding position = TransformBinding("A", 1);
    struct Case
    {
        const char* name;
        std::vector<float> second; // the second clip's constants; empty: it animates the position
        bool animated;
    };
    const Case cases[] = {
        {"equal in both", {1.0f, 2.0f, 3.0f}, false},
        {"one clip animates it", {}, true},
        {"one constant differs", {1.0f, 2.0f, 3.5f}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipTable first{{position}, 0, {1.0f, 2.0f, 3.0f}};
        // An empty list makes the position three animated curves with no constants; otherwise
        // there are no animated curves and the three values are constant data.
        ClipTable second{{position}, c.second.empty() ? 3u : 0u, c.second};
        AnimationSetBindings& set = Build({first, second});
        ASSERT_EQ(set.transformBindingCount, 1u);
        EXPECT_EQ(set.animatedTransformCount, c.animated ? 1u : 0u);
        if (!c.animated)
        {
            ASSERT_EQ(set.constantValueCount, 3u);
            EXPECT_EQ(std::vector<float>(set.constantValues, set.constantValues + 3), c.second);
        }
        else
            EXPECT_EQ(set.constantValueCount, 0u);
        // Clearing the pointer keeps TearDown from freeing the last row's set a second time.
        DestroyAnimationSetBindings(m_Set, m_Heap);
        m_Set = nullptr;
    }
}

TEST_F(AnimationSetBindingsTest, BytewiseComparisonTellsSignedZerosApart)
{
    const GenericBinding scale = TransformBinding("A", 3);
    // 0.0f == -0.0f holds for floats but their bytes differ, so the slot cannot share one constant
    // and becomes animated.
    AnimationSetBindings& set = Build({{{scale}, 0, {0.0f, 1.0f, 1.0f}}, {{scale}, 0, {-0.0f, 1.0f, 1.0f}}});
    EXPECT_EQ(set.animatedTransformCount, 1u);
}

TEST_F(AnimationSetBindingsTest, OnlyTransformCurvesBecomeConstantSlots)
{
    // A float curve stored in the constant part is still an animated slot.
    const GenericBinding value = FloatBinding("", "m_Weight", 114);
    // With no animated curves, numbering starts in the constant data: the position takes curves 0
    // to 2 and the float curve 3, whose value is 5. Only the position's three values become set
    // constants, and the float still has to be evaluated, which makes the curve count 4.
    AnimationSetBindings& set = Build({{{TransformBinding("A", 1), value}, 0, {0.0f, 0.0f, 0.0f, 5.0f}}});
    EXPECT_EQ(set.floatBindingCount, 1u);
    EXPECT_EQ(set.transformBindingCount, 1u);
    EXPECT_EQ(set.animatedTransformCount, 0u);
    EXPECT_EQ(set.constantValueCount, 3u);
    ASSERT_NE(set.animationSet->clips[0].floatIndices, nullptr);
    EXPECT_EQ(set.animationSet->clips[0].floatIndices[0], 3);
    EXPECT_EQ(set.animationSet->clips[0].curveCountToEvaluate, 4u);
}

TEST_F(AnimationSetBindingsTest, ClipsSharingBindingsInOtherOrdersMapTheirOwnCurveNumbers)
{
    const GenericBinding rotation = TransformBinding("A", 2);
    const GenericBinding position = TransformBinding("B", 1);
    const GenericBinding weight = FloatBinding("", "w", 137);
    // Curves are numbered in the clip's own binding order, a rotation taking four, a position
    // three and a float one. The first clip has rotation 0-3, position 4-6, weight 7; the second
    // weight 0, position 1-3, rotation 4-7. The index tables map the shared slot to the first of
    // these.
    AnimationSetBindings& set =
        Build({{{rotation, position, weight}, 8}, {{weight, position, rotation}, 8}});
    ASSERT_EQ(set.animatedTransformCount, 2u);
    // Positions sort before rotations.
    EXPECT_EQ(set.transformBindings[0].attribute, 1u);
    EXPECT_EQ(set.transformBindings[1].attribute, 2u);
    const AnimationSetClip& a = set.animationSet->clips[0];
    const AnimationSetClip& b = set.animationSet->clips[1];
    EXPECT_EQ(a.rotationIndices[0], 0);
    EXPECT_EQ(a.positionIndices[0], 4);
    EXPECT_EQ(a.floatIndices[0], 7);
    EXPECT_EQ(b.floatIndices[0], 0);
    EXPECT_EQ(b.positionIndices[0], 1);
    EXPECT_EQ(b.rotationIndices[0], 4);
    EXPECT_EQ(a.curveCountToEvaluate, 8u);
    EXPECT_EQ(b.curveCountToEvaluate, 8u);
}

TEST_F(AnimationSetBindingsTest, ValueLayoutListsFloatsReferencesThenTransforms)
{
    const GenericBinding sprite = ReferenceBinding("S", 0, 212, 23);
    // Curve numbers run scale 0-2, sprite 3, f 4, position 5-7, eight in all, while the layout
    // below has its own order.
    AnimationSetBindings& set = Build({{{TransformBinding("A", 3), sprite, FloatBinding("", "f", 137),
                                         TransformBinding("A", 1)},
                                        8}});
    ASSERT_EQ(set.valueLayout->m_Count, 4u);
    // m_Index restarts at 0 for each type, so with one value of each type all are 0. Transforms
    // carry the hash of their path as ID, the float that of its attribute.
    const struct
    {
        UInt32 type, id, index;
    } expected[] = {{kAnimatorValueFloat, Hash("f"), 0}, {kAnimatorValueObjectReference, 0, 0},
                    {kAnimatorValuePosition, Hash("A"), 0}, {kAnimatorValueScale, Hash("A"), 0}};
    for (UInt32 i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Value(i).m_Type, expected[i].type);
        EXPECT_EQ(Value(i).m_ID, expected[i].id);
        EXPECT_EQ(Value(i).m_Index, expected[i].index);
        EXPECT_EQ(Value(i).m_TypeID, 0u);
    }
    EXPECT_EQ(set.objectReferenceBindingCount, 1u);
    EXPECT_EQ(set.animationSet->clips[0].intIndices[0], 3);
}

TEST_F(AnimationSetBindingsTest, LayerMasksByBoneWeightNeverDropFloats)
{
    // The first layer lists no bones and so admits everything; the second admits A and shuts out
    // B.
    m_Controller.layers = {{}, {{Hash("A"), 1.0f}, {Hash("B"), 0.0f}}};
    AnimationSetBindings& set =
        Build({{{TransformBinding("A", 1), TransformBinding("B", 1), FloatBinding("B", "f", 137)}, 7}});
    ASSERT_EQ(set.animationSet->layerCount, 2u);
    const ValueArrayMask& all = *set.animationSet->layerMasks[0];
    const ValueArrayMask& masked = *set.animationSet->layerMasks[1];
    ASSERT_EQ(all.positionCount, 2u);
    EXPECT_TRUE(all.positionValues[0] && all.positionValues[1] && all.floatValues[0]);
    // Positions sort by path hash.
    const int a = set.transformBindings[0].path == Hash("A") ? 0 : 1;
    EXPECT_TRUE(masked.positionValues[a]);      // weight 1
    EXPECT_FALSE(masked.positionValues[1 - a]); // weight 0
    // This float sits on B, whose weight is 0, and passes all the same.
    EXPECT_TRUE(masked.floatValues[0]);
}

TEST_F(AnimationSetBindingsTest, AnimatorInternalCurveTakesACurveNumberButNoSlot)
{
    const GenericBinding internal = FloatBinding("", "internal", kAnimatorClassID, kAnimatorInternalCustomType);
    AnimationSetBindings& set = Build({{{internal, FloatBinding("", "f", 137)}, 2}});
    EXPECT_EQ(set.floatBindingCount, 1u);
    EXPECT_EQ(set.valueLayout->m_Count, 1u);
    // The internal curve uses up number 0, so f reads curve 1 though it is the only float slot.
    EXPECT_EQ(set.animationSet->clips[0].floatIndices[0], 1);
}

TEST_F(AnimationSetBindingsTest, UntypedTransformAttributesAdvanceByTheirOwnCurve)
{
    // An attribute other than position, rotation and scale has no value but occupies one curve.
    AnimationSetBindings& set = Build({{{TransformBinding("A", 4), FloatBinding("", "f", 137)}, 2}});
    EXPECT_EQ(set.transformBindingCount, 0u);
    EXPECT_EQ(set.valueLayout->m_Count, 1u);
    // Advancing by three, as a position does, would send f to curve 3.
    EXPECT_EQ(set.animationSet->clips[0].floatIndices[0], 1);
    EXPECT_EQ(set.animationSet->clips[0].curveCountToEvaluate, 2u);
}

TEST_F(AnimationSetBindingsTest, ParameterCurvesAndGravityWeightFindTheirValues)
{
    m_Controller.parameters = m_Builder.Parameters({"Speed", "Unused", "GravityWeight"});
    // The parameter tables hold float slots, not clip curve numbers: x is curve 0 of the clip yet
    // sorts last, into slot 2, which leaves 0 and 1 to Speed and GravityWeight.
    AnimationSetBindings& set = Build({{{FloatBinding("", "x", 137), FloatBinding("", "Speed", kAnimatorClassID),
                                         FloatBinding("", "GravityWeight", kAnimatorClassID)},
                                        3}});
    const AnimationSet& animationSet = *set.animationSet;
    ASSERT_EQ(animationSet.parameterCount, 3u);
    // Floats sort by class: 95 before 137; within 95 by attribute hash.
    const SInt32 speed = Hash("Speed") < Hash("GravityWeight") ? 0 : 1;
    EXPECT_EQ(animationSet.parameterCurveIndices[0], speed);
    // No curve is named Unused, so it gets -1.
    EXPECT_EQ(animationSet.parameterCurveIndices[1], -1);
    EXPECT_EQ(animationSet.parameterCurveIndices[2], 1 - speed);
    EXPECT_EQ(animationSet.gravityWeightIndex, 1 - speed);
    EXPECT_EQ(animationSet.intTableStride, 4);
}

TEST_F(AnimationSetBindingsTest, BindingsPastTheConstantDataCountAsAnimated)
{
    const GenericBinding position = TransformBinding("A", 1);
    const GenericBinding rotation = TransformBinding("A", 2);
    struct Case
    {
        const char* name;
        ClipTable clip;
        UInt32 constantTransforms;
    };
    // A position needs three values and a rotation four, so seven cover both. With five, the
    // position takes three and the two left are too few for the rotation, which then counts as
    // animated.
    const Case cases[] = {
        {"data for both", {{position, rotation}, 0, {0, 0, 0, 0, 0, 0, 1}}, 2},
        {"rotation cut short", {{position, rotation}, 0, {0, 0, 0, 0, 0}}, 1},
        {"no constant data", {{position, rotation}, 0, {}}, 0},
        {"no clip record", {{position, rotation}, 0, {}, false}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationSetBindings& set = Build({c.clip});
        EXPECT_EQ(set.transformBindingCount - set.animatedTransformCount, c.constantTransforms);
        DestroyAnimationSetBindings(m_Set, m_Heap);
        m_Set = nullptr;
    }
}

TEST_F(AnimationSetBindingsTest, CurveCountToEvaluateCoversTheMuscleIndices)
{
    // A has the animated curves 0 to 2 and B the constants 3 to 5, so without the index array
    // three curves would do.
    ClipTable clip{{TransformBinding("A", 1), TransformBinding("B", 1)}, 3, {0, 0, 0}};
    clip.indexArray = {-1, 9, -1};
    AnimationSetBindings& set = Build({clip});
    // The animated position ends at 3; the muscle index 9 needs 10 curves.
    EXPECT_EQ(set.animationSet->clips[0].curveCountToEvaluate, 10u);
}

TEST_F(AnimationSetBindingsTest, SlotsWithoutMuscleConstantAndEmptyControllers)
{
    // A source without a muscle constant still keeps its clip slot, only with null tables.
    AnimationSetClipSource missing;
    m_Set = BuildAnimationSetBindingsFromSources(&m_Controller, {missing}, m_Heap);
    ASSERT_NE(m_Set, nullptr);
    EXPECT_EQ(m_Set->animationSet->clipCount, 1u);
    EXPECT_EQ(m_Set->animationSet->clips[0].muscleConstant, nullptr);
    EXPECT_EQ(m_Set->animationSet->clips[0].positionIndices, nullptr);
    DestroyAnimationSetBindings(m_Set, m_Heap);

    m_Set = BuildAnimationSetBindings(&m_Controller, {}, m_Heap);
    ASSERT_NE(m_Set, nullptr);
    EXPECT_EQ(m_Set->floatBindingCount + m_Set->objectReferenceBindingCount + m_Set->transformBindingCount, 0u);
    EXPECT_EQ(m_Set->animationSet->clipCount, 0u);
    EXPECT_EQ(BuildAnimationSetBindings(nullptr, {}, m_Heap), nullptr);
    DestroyAnimationSetBindings(nullptr, m_Heap);
}

TEST_F(AnimationSetBindingsTest, ClipReferencesThatDoNotResolveContributeNothing)
{
    AnimationClip& legacy = MakeObject<AnimationClip>(); // no muscle constant
    m_Set = BuildAnimationSetBindings(&m_Controller, {PPtr<AnimationClip>(), PPtr<AnimationClip>(&legacy),
                                                       PPtr<AnimationClip>(-123456)},
                                       m_Heap);
    ASSERT_NE(m_Set, nullptr);
    ASSERT_EQ(m_Set->animationSet->clipCount, 3u);
    for (UInt32 i = 0; i < 3; ++i)
    {
        // References that fail keep their place, so clip numbers still match the order of the
        // list.
        EXPECT_EQ(m_Set->animationSet->clips[i].clipIndex, SInt32(i));
        EXPECT_EQ(m_Set->animationSet->clips[i].muscleConstant, nullptr);
    }
}

TEST_F(AnimationSetBindingsTest, OnlyEmptySlotsAndClipsWithoutEventsRuleEventsOut)
{
    AnimationClip& quiet = MakeObject<AnimationClip>();
    m_Set = BuildAnimationSetBindings(&m_Controller, {PPtr<AnimationClip>(), PPtr<AnimationClip>(&quiet)}, m_Heap);
    ASSERT_NE(m_Set, nullptr);
    EXPECT_FALSE(m_Set->mayHaveEvents);
    DestroyAnimationSetBindings(m_Set, m_Heap);

    AnimationClip& noisy = MakeObject<AnimationClip>();
    noisy.GetEvents().push_back(cliptest::MakeEvent(0.5f, "Step"));
    m_Set = BuildAnimationSetBindings(&m_Controller, {PPtr<AnimationClip>(&quiet), PPtr<AnimationClip>(&noisy)}, m_Heap);
    ASSERT_NE(m_Set, nullptr);
    EXPECT_TRUE(m_Set->mayHaveEvents);
    DestroyAnimationSetBindings(m_Set, m_Heap);

    // What an unresolved reference holds is unknown, so events cannot be ruled out and the flag
    // stays true.
    m_Set = BuildAnimationSetBindings(&m_Controller, {PPtr<AnimationClip>(-123456)}, m_Heap);
    ASSERT_NE(m_Set, nullptr);
    EXPECT_TRUE(m_Set->mayHaveEvents);
}

TEST(GenericBindingOrder, TransformsFirstByAttributeThenPath)
{
    GenericBinding rotationLow = TransformBinding("", 2);
    GenericBinding positionHigh = TransformBinding("zz", 1);
    GenericBinding object = FloatBinding("", "m_IsActive", kGameObjectClassID);
    GenericBinding pptr = ReferenceBinding("", 0, 25, 21);
    GenericBinding plain = FloatBinding("", "x", 25);
    // Attribute outranks path: position has attribute 1 and rotation 2, so the position goes first
    // in spite of its path zz.
    EXPECT_TRUE(GenericBindingLess(positionHigh, rotationLow));
    EXPECT_TRUE(GenericBindingLess(rotationLow, object));
    EXPECT_TRUE(GenericBindingLess(object, plain));
    EXPECT_TRUE(GenericBindingLess(plain, pptr));
    // A binding is not less than itself, as std::sort requires of its comparison.
    EXPECT_FALSE(GenericBindingLess(plain, plain));
}
} // namespace
