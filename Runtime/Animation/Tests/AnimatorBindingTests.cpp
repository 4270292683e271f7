/*
 * Checks how animation curves are bound to scene objects and how evaluated values are written
 * back. The path runs from clip tables through Set, which builds the animation set's bindings, to
 * Bind, which resolves them against the hierarchy under m_Root; the tests then fill or reuse value
 * arrays and call the write functions. Avatar skeletons take a separate path through m_Skeleton.
 * Controller data has to be in place before Set, and Set has to come before Bind. Several tests
 * destroy a bound object to show that its record stays in its slot while the others keep working.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Animation/AnimatorValueBindings.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/Tests/AnimatorTestSupport.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

// A component with two animatable floats that counts animation's write notices.
class CtrlFloatComponent : public Component
{
    // 227 is the class ID that the FloatBinding calls below pass for this component, so the two
    // must change together.
    DECLARE_OBJECT_CLASS(CtrlFloatComponent, Component, 227)
public:
    CtrlFloatComponent(MemLabelId label, int mode) : Component(label, mode) {}
    // Counts only notices sent for animation writes, so a load in another mode leaves the counter
    // alone.
    void PostLoad(int mode) override
    {
        if (mode == kAnimationWriteLoadMode)
            ++m_Notices;
    }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // The name given here is the one the test curves use to address the field.
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Other, "m_Other");
    }

    float m_Value = 0.25f;
    float m_Other = 0.0f;
    int m_Notices = 0;
};
IMPLEMENT_OBJECT_CLASS_INLINE(CtrlFloatComponent)

namespace
{
using namespace ctrltest;
scenetest::SceneTestClass<CtrlFloatComponent> s_CtrlFloatComponentClass;

// Holds at most one set, one bound constant and one skeleton, all allocated from m_Heap. The
// helpers free the old object before building a new one, so a reference returned by an earlier Set
// or Bind is dead after the next call.
class AnimatorBindingTest : public AnimatorTest
{
protected:
    void SetUp() override
    {
        AnimatorTest::SetUp();
        m_Root = &TransformOf(MakeGameObject("Root"));
    }
    void TearDown() override
    {
        // A test that never built one of these passes null here. All three must go while m_Heap
        // and the base fixture's scene still exist.
        DestroyAnimatorBindingConstant(m_Constant, m_Heap);
        DestroyAvatarTransformBindings(m_Skeleton, m_Heap);
        DestroyAnimationSetBindings(m_Set, m_Heap);
        AnimatorTest::TearDown();
    }

    const AnimationSetBindings& Set(const std::vector<ClipTable>& clips)
    {
        // The tables are copied into the fixture first, so the sources are made from memory that
        // outlives the caller's temporary list.
        m_Tables = clips;
        DestroyAnimationSetBindings(m_Set, m_Heap);
        m_Set = BuildAnimationSetBindingsFromSources(&m_Controller, m_Builder.Sources(m_Tables), m_Heap);
        return *m_Set;
    }

    // Needs a set from Set, since m_Set is dereferenced without a check. The scene is read at this
    // moment: transforms moved later don't change the defaults or the constants already compared.
    AnimatorBindingConstant& Bind(bool skipConstants = false, const tavrin::animation::AvatarConstant* avatar = nullptr,
                                  bool optimized = false)
    {
        DestroyAnimatorBindingConstant(m_Constant, m_Heap);
        m_Constant = optimized ? BindAnimationSetOptimized(*m_Set, *m_Root, avatar, &m_Controller,
                                                                      skipConstants, m_Heap)
                               : BindAnimationSet(*m_Set, *m_Root, avatar, &m_Controller, skipConstants,
                                                             m_Heap);
        EXPECT_NE(m_Constant, nullptr);
        return *m_Constant;
    }

    // Position of the binding with this path among the set's transform bindings.
    UInt32 IndexOf(const char* path)
    {
        for (UInt32 i = 0; i < m_Set->transformBindingCount; ++i)
            if (m_Set->transformBindings[i].path == Hash(path))
                return i;
        ADD_FAILURE() << path;
        return 0;
    }

    Transform* m_Root = nullptr;
    AnimatorControllerConstant m_Controller;
    ConstantBuilder m_Builder;
    tavrin::memory::TavrinAllocator m_Heap{kMemAnimation};
    std::vector<ClipTable> m_Tables;
    AnimationSetBindings* m_Set = nullptr;
    AnimatorBindingConstant* m_Constant = nullptr;
    AvatarTransformBindings* m_Skeleton = nullptr;
};

TEST_F(AnimatorBindingTest, PathEntriesHashTheNamesBelowTheRootDepthFirst)
{
    std::vector<HierarchyPathEntry> entries;
    // The root is entry 0 with hash 0, and its own name takes no part in the paths below it.
    CollectHierarchyPaths(*m_Root, nullptr, false, entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].pathHash, 0u);
    EXPECT_EQ(entries[0].transform, m_Root);

    Transform& a = Child(*m_Root, "A");
    Transform& b = Child(a, "B");
    Transform& c = Child(*m_Root, "C");
    // The same vector is passed again without clearing. Its size of 4, not 5, shows that the call
    // replaces the old entries.
    CollectHierarchyPaths(*m_Root, nullptr, false, entries);
    const struct
    {
        Transform* transform;
        const char* path;
    } expected[] = {{&a, "A"}, {&b, "A/B"}, {&c, "C"}};
    ASSERT_EQ(entries.size(), 4u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(entries[i + 1].transform, expected[i].transform);
        EXPECT_EQ(entries[i + 1].pathHash, Hash(expected[i].path)) << expected[i].path;
        // No avatar was passed, so no entry has a node to refer to.
        EXPECT_EQ(entries[i + 1].skeletonIndex, -1);
    }
}

TEST_F(AnimatorBindingTest, SiblingsWithOneNameBindTheFirstInDepthFirstOrder)
{
    Transform& first = Child(*m_Root, "A");
    Child(*m_Root, "A");
    // Both children have the path A and so the same hash; one binding can reach only one of them.
    Set({{{TransformBinding("A", 1)}, 3}});
    AnimatorBindingConstant& constant = Bind();
    ASSERT_EQ(constant.transformBindingCount, 1u);
    EXPECT_EQ(constant.transformBindings[0].targetObject, &first);
    EXPECT_EQ(constant.transformBindings[0].kind, kBoundTransformPosition);
    EXPECT_EQ(constant.transformChangeMask, 3u);
}

TEST_F(AnimatorBindingTest, ConstantBindingsMatchingTheSceneAreDroppedFromTheEnd)
{
    Child(*m_Root, "A");
    Transform& b = Child(*m_Root, "B");
    Transform& c = Child(*m_Root, "C");
    // A animated; B and C constant at (1, 2, 3).
    Set({{{TransformBinding("A", 1), TransformBinding("B", 1), TransformBinding("C", 1)}, 3, {1, 2, 3, 1, 2, 3}}});
    ASSERT_EQ(m_Set->animatedTransformCount, 1u);
    // The set's order of B and C isn't assumed but looked up. With one animated binding in slot 0,
    // the two constants take slots 1 and 2.
    const UInt32 first = IndexOf("B") < IndexOf("C") ? 1 : 2; // kept count when only the first constant differs
    Transform* firstConstant = first == 1 ? &b : &c;
    Transform* secondConstant = first == 1 ? &c : &b;
    struct Case
    {
        const char* name;
        float firstZ, secondZ;
        bool skip;
        UInt32 kept;
    };
    // Dropping starts at the last binding and ends at the first one that differs from the scene.
    // With only the first constant different, the last goes and 2 remain; with only the last
    // different, nothing goes, though the first matches. The animated binding always stays.
    const Case cases[] = {
        {"both match", 3.0f, 3.0f, true, 1},
        {"within 1e-5", 3.000001f, 3.0f, true, 1},
        {"first differs", 3.5f, 3.0f, true, 2},
        {"last differs keeps every one", 3.0f, 3.5f, true, 3},
        {"skipping off", 3.0f, 3.0f, false, 3},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // The scene must be set before Bind, which compares the constants with it.
        firstConstant->SetLocalPosition(Vector3f(1.0f, 2.0f, k.firstZ));
        secondConstant->SetLocalPosition(Vector3f(1.0f, 2.0f, k.secondZ));
        AnimatorBindingConstant& constant = Bind(k.skip);
        EXPECT_EQ(constant.transformBindingCount, k.kept);
        // True only when every constant could be dropped, so it is false with skipping off even
        // though the values are equal.
        EXPECT_EQ(constant.constantsMatch, k.skip && k.kept == 1);
        // Evaluation holds the kept transform values only.
        EXPECT_EQ(constant.evaluationBindings.values->m_Count, k.kept);
    }
}

TEST_F(AnimatorBindingTest, DestroyedBoneLeavesTheOthersTheirOwnValues)
{
    Transform* bones[3] = {&Child(*m_Root, "A"), &Child(*m_Root, "B"), &Child(*m_Root, "C")};
    Set({{{TransformBinding("A", 1), TransformBinding("B", 1), TransformBinding("C", 1)}, 9}});
    AnimatorBindingConstant& constant = Bind();
    ValueArray* values = CreateValueArray(*constant.evaluationBindings.values, m_Heap);
    ASSERT_EQ(values->positionCount, 3u);
    // Each slot gets its own x, 1, 2 or 3, so a value that lands on the wrong bone is noticed.
    for (UInt32 i = 0; i < 3; ++i)
        values->positionValues[i] = tavrin::math::float4(float(i + 1), 0.0f, 0.0f, 0.0f);

    const UInt32 middle = 1;
    // The bone is taken from the binding and not from bones, because binding order need not be the
    // order of creation.
    Transform* destroyed = static_cast<Transform*>(constant.transformBindings[middle].targetObject);
    DestroyObjectChecked(destroyed->GetGameObject());
    // The record loses its object but keeps its kind, so it still accounts for one position value.
    // If it didn't, the bone in slot 2 would receive 2 instead of 3.
    EXPECT_EQ(constant.transformBindings[middle].targetObject, nullptr);
    EXPECT_EQ(constant.transformBindings[middle].kind, kBoundTransformPosition);

    WriteTransformValues(constant, *values, *m_Root);
    for (UInt32 i = 0; i < 3; ++i)
    {
        if (i == middle)
            continue;
        const Transform* bone = static_cast<const Transform*>(constant.transformBindings[i].targetObject);
        ASSERT_NE(bone, nullptr);
        EXPECT_EQ(bone->GetLocalPosition().x, float(i + 1));
    }
    (void)bones;
    DestroyValueArray(values, m_Heap);
}

TEST_F(AnimatorBindingTest, SceneDefaultsOfScalesHaveWOne)
{
    Transform& a = Child(*m_Root, "A");
    a.SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    a.SetLocalScale(Vector3f(2.0f, 3.0f, 4.0f));
    // The second argument picks the property: 1 is the position and 3 the scale here, and 2 is the
    // rotation in the next test. The 6 counts three values for each of the two.
    Set({{{TransformBinding("A", 1), TransformBinding("A", 3)}, 6}});
    AnimatorBindingConstant& constant = Bind();
    const ValueArray& defaults = *constant.evaluationBindings.defaultValues;
    ASSERT_EQ(defaults.positionCount, 1u);
    ASSERT_EQ(defaults.scaleCount, 1u);
    // The scene has three components and the value has four: positions get 0 in the last one,
    // scales get 1.
    EXPECT_EQ(defaults.positionValues[0], tavrin::math::float4(1.0f, 2.0f, 3.0f, 0.0f));
    EXPECT_EQ(defaults.scaleValues[0], tavrin::math::float4(2.0f, 3.0f, 4.0f, 1.0f));
}

TEST_F(AnimatorBindingTest, RootValuesGoThroughTheRootWritersOnly)
{
    Transform& a = Child(*m_Root, "A");
    // 11 animated values: three for the root's position and four for each of the two rotations.
    Set({{{TransformBinding("", 1), TransformBinding("", 2), TransformBinding("A", 2)}, 11}});
    AnimatorBindingConstant& constant = Bind();
    EXPECT_TRUE(HasRootTransformBindings(constant));
    EXPECT_EQ(constant.rootPositionIndex, 0);
    // No curve drives the root's scale, and -1 marks the missing index.
    EXPECT_EQ(constant.rootScaleIndex, -1);
    ValueArray* values = CreateValueArray(*constant.evaluationBindings.values, m_Heap);
    values->positionValues[0] = tavrin::math::float4(5.0f, 0.0f, 0.0f, 0.0f);
    // Both rotations get the same value, so the test doesn't depend on which slot is the root's. A
    // length of 2 must come out as 1.
    for (UInt32 i = 0; i < values->rotationCount; ++i)
        values->rotationValues[i] = tavrin::math::float4(0.0f, 0.0f, 2.0f, 0.0f); // normalized on write

    // The general writer skips the root although its values are in the array; the root moves only
    // in the second call.
    WriteTransformValues(constant, *values, *m_Root);
    EXPECT_EQ(m_Root->GetLocalPosition().x, 0.0f);
    EXPECT_NEAR(a.GetLocalRotation().z, 1.0f, 1e-6f);
    WriteRootTransformValues(constant, *values, *m_Root);
    EXPECT_EQ(m_Root->GetLocalPosition().x, 5.0f);
    EXPECT_NEAR(m_Root->GetLocalRotation().z, 1.0f, 1e-6f);
    DestroyValueArray(values, m_Heap);
}

TEST_F(AnimatorBindingTest, NoticesGoToTheRootsChildrenInHierarchyModeElseToTheRoot)
{
    Transform& a = Child(*m_Root, "A");
    Set({{{TransformBinding("A", 1)}, 3}});
    AnimatorBindingConstant& constant = Bind();
    const struct
    {
        bool hierarchy;
        bool rootChanged;
    } cases[] = {{true, false}, {false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hierarchy);
        // The flags stay set once raised, so both are cleared before each send.
        m_Root->SetHasChanged(false);
        a.SetHasChanged(false);
        SendBoundTransformChanged(*m_Root, constant, nullptr, c.hierarchy);
        EXPECT_EQ(m_Root->GetHasChanged(), c.rootChanged);
        // The child hears in both modes: directly in hierarchy mode, otherwise by way of its
        // parent.
        EXPECT_TRUE(a.GetHasChanged());
    }
    // Nothing bound: no notice.
    AnimatorBindingConstant empty;
    a.SetHasChanged(false);
    SendBoundTransformChanged(*m_Root, empty, nullptr, true);
    EXPECT_FALSE(a.GetHasChanged());
}

TEST_F(AnimatorBindingTest, FloatCurvesBindByPathAndDefaultFromTheScene)
{
    CtrlFloatComponent& own = AddComponent<CtrlFloatComponent>(*m_Root->GetGameObject());
    Transform& x = Child(*m_Root, "X");
    m_Controller.parameters = m_Builder.Parameters({"Speed"});
    // Defaults pair up with parameters by position, so 7 belongs to Speed. Both are filled in
    // before Set, which reads the controller.
    m_Controller.parameterDefaults = {7.0f};
    Set({{{FloatBinding("", "m_Value", 227), FloatBinding("X", "m_IsActive", kGameObjectClassID),
           FloatBinding("", "Speed", kAnimatorClassID), FloatBinding("Missing", "m_Value", 227)},
          4}});
    AnimatorBindingConstant& constant = Bind();
    ASSERT_EQ(constant.floatBindingCount, 4u);
    // Sorted by class: GameObject 1, Animator 95, then 227 by path (root 0 first).
    EXPECT_EQ(constant.floatBindings[0].kind, kBoundGameObjectActive);
    EXPECT_EQ(constant.floatBindings[0].targetObject, x.GetGameObject());
    // An Animator curve named after a parameter has no scene object, so unbound is its normal kind
    // and its default comes from the controller. The fourth record is unbound for another reason:
    // there is no child called Missing.
    EXPECT_EQ(constant.floatBindings[1].kind, kBoundUnbound); // the controller's own value
    EXPECT_EQ(constant.floatBindings[2].kind, kBoundFloat);
    EXPECT_EQ(constant.floatBindings[2].targetObject, &own);
    EXPECT_EQ(constant.floatBindings[3].kind, kBoundUnbound);
    const ValueArray& defaults = *constant.evaluationBindings.defaultValues;
    // An active object reads as 1.
    EXPECT_EQ(defaults.floatValues[0], 1.0f);
    EXPECT_EQ(defaults.floatValues[1], 7.0f); // the parameter's default
    EXPECT_EQ(defaults.floatValues[2], 0.25f);

    // A destroyed target leaves its record unbound; writes pass it over.
    DestroyObjectChecked(x.GetGameObject());
    // A float record turns unbound when its target dies, whereas a transform record keeps its kind
    // and loses only the object.
    EXPECT_EQ(constant.floatBindings[0].kind, kBoundUnbound);
    EXPECT_EQ(constant.floatBindings[0].targetObject, nullptr);
    WriteFloatValues(constant, defaults);
    // Of the four records only own's field is still a bound component, hence a single notice.
    EXPECT_EQ(own.m_Notices, 1);
}

TEST_F(AnimatorBindingTest, FieldOwnersHearOncePerRunOfWrites)
{
    CtrlFloatComponent& first = AddComponent<CtrlFloatComponent>(*m_Root->GetGameObject());
    CtrlFloatComponent& second = AddComponent<CtrlFloatComponent>(MakeGameObject("Other"));
    // Bindings in the order first, first, second, first, and one unbound.
    CtrlFloatComponent* owners[] = {&first, &first, &second, &first, nullptr};
    float* fields[] = {&first.m_Value, &first.m_Other, &second.m_Value, &first.m_Value, nullptr};
    BoundProperty bindings[5];
    // Stops at four on purpose: the fifth record keeps its default state and stands for a curve
    // without a target.
    for (int i = 0; i < 4; ++i)
    {
        bindings[i].kind = kBoundFloat;
        // The target is the field's address held as an integer, while targetObject is the
        // component to notify.
        bindings[i].target = reinterpret_cast<uintptr_t>(fields[i]);
        bindings[i].targetObject = owners[i];
    }
    // Borrows arrays from the stack, so it must not be stored in m_Constant, whose memory TearDown
    // frees through m_Heap.
    AnimatorBindingConstant constant;
    constant.floatBindingCount = 5;
    constant.floatBindings = bindings;
    float values[5] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    ValueArray array;
    array.floatCount = 5;
    array.floatValues = values;
    WriteFloatValues(constant, array);
    EXPECT_EQ(first.m_Notices, 2);
    EXPECT_EQ(second.m_Notices, 1);
    // Slots 0 and 3 share this field; writes go in slot order, so the later 4 wins over the 1.
    EXPECT_EQ(first.m_Value, 4.0f);
    EXPECT_EQ(first.m_Other, 2.0f);
    EXPECT_EQ(second.m_Value, 3.0f);
}

TEST_F(AnimatorBindingTest, HumanBonesAndTheChainAboveTheFirstBindToTransforms)
{
    Transform& hips = Child(*m_Root, "Hips");
    Transform& spine = Child(hips, "Spine");
    Transform& head = Child(spine, "Head");
    Child(*m_Root, "Extra");
    // One path for each node index; parents and expected use the same order, and human holds node
    // indices.
    const std::vector<const char*> paths = {"", "Hips", "Hips/Spine", "Hips/Spine/Head", "Extra"};
    struct Case
    {
        const char* name;
        std::vector<SInt32> parents;
        std::vector<SInt32> human;
        std::vector<Transform*> expected;
    };
    // In the first row the list starts with node 2, so its parents 1 and 0 are bound as well, and
    // -1 is skipped. In the third, the first entry, 9, is no node, so no chain is climbed and only
    // node 3 is bound. In the last, node 2 leads to 1, but 1 names 3 as its parent; a parent has
    // to come before its node, so the climb ends and the root stays unbound.
    const Case cases[] = {
        {"chain above the first", {-1, 0, 1, 2, 0}, {2, -1, 3}, {m_Root, &hips, &spine, &head, nullptr}},
        {"no human bones", {-1, 0, 1, 2, 0}, {}, {nullptr, nullptr, nullptr, nullptr, nullptr}},
        {"indices outside the nodes", {-1, 0, 1, 2, 0}, {9, -7, 3}, {nullptr, nullptr, nullptr, &head, nullptr}},
        {"a parent after its node cuts the chain", {-1, 3, 1, 2, 0}, {2}, {nullptr, &hips, &spine, nullptr, nullptr}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const tavrin::animation::AvatarConstant* avatar = m_Builder.MakeAvatar(c.parents, paths, c.human);
        // The pointer is about to be overwritten, so the previous row's skeleton is freed first.
        DestroyAvatarTransformBindings(m_Skeleton, m_Heap);
        m_Skeleton = BindAvatarTransforms(*m_Root, avatar, m_Heap);
        ASSERT_EQ(m_Skeleton->nodeCount, 5u);
        bool any = false;
        for (UInt32 n = 0; n < 5; ++n)
        {
            EXPECT_EQ(m_Skeleton->nodeTransforms[n], c.expected[n]) << n;
            any = any || c.expected[n] != nullptr;
        }
        EXPECT_EQ(m_Skeleton->transformChangeMask, any ? 3u : 0u);
    }
}

TEST_F(AnimatorBindingTest, SkeletonPoseNeverMovesTheSkeletonRoot)
{
    Transform& hips = Child(*m_Root, "Hips");
    m_Skeleton = BindAvatarTransforms(*m_Root, m_Builder.MakeAvatar({-1, 0}, {"", "Hips"}, {1}), m_Heap);
    ASSERT_EQ(m_Skeleton->nodeTransforms[0], m_Root);
    tavrin::math::xform pose[2];
    // The root node gets a visible offset of 9 although it is bound, so any write to it would show
    // in the check on m_Root.
    pose[0].t = tavrin::math::float4(9.0f, 0.0f, 0.0f, 0.0f);
    pose[1].t = tavrin::math::float4(0.0f, 4.0f, 0.0f, 0.0f);
    pose[1].q = tavrin::math::float4(0.0f, 3.0f, 0.0f, 0.0f);
    WriteSkeletonPoseToTransforms(*m_Skeleton, pose, 2);
    EXPECT_EQ(m_Root->GetLocalPosition().x, 0.0f);
    EXPECT_EQ(hips.GetLocalPosition().y, 4.0f);
    EXPECT_NEAR(hips.GetLocalRotation().y, 1.0f, 1e-6f);

    DestroyObjectChecked(hips.GetGameObject());
    EXPECT_EQ(m_Skeleton->nodeTransforms[1], nullptr);
    // The pose still has a value for the destroyed bone; the write has to pass over the null slot.
    WriteSkeletonPoseToTransforms(*m_Skeleton, pose, 2);
}

TEST_F(AnimatorBindingTest, OptimizedModeBindsThroughTheSkeleton)
{
    Transform& hand = Child(*m_Root, "Hand");
    Transform& loose = Child(*m_Root, "Loose");
    // The avatar has Hand below Arm, but the scene has no Arm and keeps Hand directly under the
    // root. Exposed transforms must therefore be matched to nodes without the full path in the
    // scene.
    const tavrin::animation::AvatarConstant* avatar =
        m_Builder.MakeAvatar({-1, 0, 1}, {"", "Arm", "Arm/Hand"}, {}, 1);
    m_Skeleton = BindAvatarExposedTransforms(*m_Root, avatar, m_Heap);
    ASSERT_EQ(m_Skeleton->exposedCount, 1u);
    EXPECT_EQ(m_Skeleton->exposedTransforms[0].transform, &hand);
    EXPECT_EQ(m_Skeleton->exposedTransforms[0].sourceIndex, 2);
    tavrin::math::xform pose[3];
    // Only node 2 needs a pose, since the one exposed transform takes its values from there.
    pose[2].t = tavrin::math::float4(1.0f, 2.0f, 3.0f, 0.0f);
    WriteExposedTransforms(*m_Skeleton, pose, 3);
    EXPECT_EQ(hand.GetPosition().z, 3.0f);

    // A float curve whose path is no node goes to the first entry without one.
    m_Controller.layers = {{{Hash("Arm"), 1.0f}}, {}};
    Set({{{TransformBinding("Arm/Hand", 1), FloatBinding("NotANode", "m_IsActive", kGameObjectClassID)}, 4}});
    AnimatorBindingConstant& constant = Bind(false, avatar, true);
    // In this mode the position curve has no transform record. Its value slot is found through the
    // node instead: node 2 holds index 0, and node 1, without a curve, holds -1.
    EXPECT_EQ(constant.transformBindingCount, 0u);
    EXPECT_EQ(constant.rootPositionIndex, -1);
    // The root and Hand both match nodes, so Loose is the first entry left without one.
    EXPECT_EQ(constant.floatBindings[0].targetObject, loose.GetGameObject());
    ASSERT_EQ(constant.evaluationBindings.nodeCount, 3u);
    EXPECT_EQ(constant.evaluationBindings.nodeBindings[2].positionIndex, 0);
    EXPECT_EQ(constant.evaluationBindings.nodeBindings[1].positionIndex, -1);
    // The default pose fills the bound node's default.
    EXPECT_EQ(constant.evaluationBindings.defaultValues->positionValues[0].x, 2.0f);
    // Root motion by the root motion bone's ID: layer 0 masks it in.
    ASSERT_EQ(constant.evaluationBindings.layerCount, 2u);
    EXPECT_EQ(constant.evaluationBindings.layerRootMotion[0], 1);
    EXPECT_EQ(constant.evaluationBindings.layerRootMotion[1], 0);
}
} // namespace
