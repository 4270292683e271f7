/*
 * Covers activation, attachment, class queries, layers, tags, message masks and the repair of
 * broken component lists. Tests build objects through the fixture, make a call, and then judge it
 * by object state, by journal entries or by captured log text. Where order or counts matter, the
 * journal is cleared just before the step under test. Broken lists are staged with
 * AttachComponentQuiet and SetGameObjectInternal, which let a game object's list and a component's
 * owner disagree until CheckConsistency runs.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/Tests/GameObjectTestSupport.h"

using gotest::CountInJournal;
using gotest::GameObjectTest;

namespace
{
// Finds the first occurrence and returns -1 if there is none. Callers assert that both indices are
// at least 0 before comparing them, because -1 would pass a less-than check.
int IndexInJournal(const std::string& entry)
{
    auto& j = gotest::Journal();
    auto it = std::find(j.begin(), j.end(), entry);
    return it == j.end() ? -1 : (int)(it - j.begin());
}
} // namespace

TEST_F(GameObjectTest, MadeFromCodeIsInactiveUntilActivated)
{
    GameObject* go = MakeGameObject("Fresh");
    EXPECT_FALSE(go->IsSelfActive());
    EXPECT_EQ(0, go->GetComponentCount());
    EXPECT_EQ(0, go->GetActiveCacheState()); // its PostLoad computed it
    EXPECT_FALSE(go->GetRegistryNode().IsInList());

    go->Activate();
    EXPECT_EQ(1, go->GetActiveCacheState());
    EXPECT_TRUE(go->IsActive());
    ASSERT_NE(nullptr, GetGameObjectRegistry());
    // Activation puts the node at the head of the untagged list, so the check holds whatever else
    // the list contains.
    EXPECT_EQ(&go->GetRegistryNode(), GetGameObjectRegistry()->untaggedGameObjects.Front());

    go->Deactivate(0);
    EXPECT_FALSE(go->IsActive());
    EXPECT_FALSE(go->GetRegistryNode().IsInList());
}

TEST_F(GameObjectTest, AttachComponentHandsOverFlagsOwnerAndWakesIt)
{
    GameObject* go = MakeGameObject("Holder");
    // Set before attaching, because attaching is what passes the flags on to the component.
    go->SetHideFlags(5);
    auto* first = MakeComponent<MessageTestComponent>();
    go->AttachComponent(*first);
    EXPECT_EQ(go, first->GetGameObject());
    EXPECT_EQ(5, first->GetHideFlags());
    EXPECT_EQ(1, CountInJournal("PostLoad 0 Holder")); // inactive: mode 0
    EXPECT_EQ(1, first->m_AddedSeen);                   // the new one hears itself

    go->Activate();
    gotest::Journal().clear();
    auto* second = MakeComponent<MessageTestComponent>();
    go->AttachComponent(*second);
    EXPECT_EQ(1, CountInJournal("PostLoad 8 Holder"));
    // The first component has heard two arrivals, its own and the second's. The second was not
    // there for the first, so it counts one.
    EXPECT_EQ(2, first->m_AddedSeen);
    EXPECT_EQ(1, second->m_AddedSeen);
    EXPECT_EQ(1, go->GetComponentIndex(second));

    // Attaching twice is refused.
    {
        LogCapture log;
        // The refusal must leave the list as it was: the count below is still 2, not 3.
        go->AttachComponent(*second);
        EXPECT_TRUE(log.Contains("already attached"));
    }
    EXPECT_EQ(2, go->GetComponentCount());

    // Removal closes the gap, so the second component moves from index 1 to 0. The removed one
    // lives on without an owner.
    go->RemoveComponentAtIndex(0);
    EXPECT_EQ(nullptr, first->GetGameObject());
    EXPECT_EQ(0, go->GetComponentIndex(second));
    EXPECT_EQ(-1, go->GetComponentIndex(first));
    {
        LogCapture log;
        // One component is left, so 7 lies past the end and -1 before the start. Each call logs
        // one message and removes nothing.
        go->RemoveComponentAtIndex(7);
        go->RemoveComponentAtIndex(-1);
        EXPECT_EQ(2u, log.Count());
    }
    EXPECT_EQ(1, go->GetComponentCount());
}

TEST_F(GameObjectTest, QueriesByClass)
{
    GameObject* go = MakeGameObject("Q");
    auto* base = MakeComponent<MessageTestComponent>();
    auto* derived = MakeComponent<DerivedMessageTestComponent>();
    // The derived component goes first on purpose. QueryComponent accepts subclasses and returns
    // the first match, so it gives the derived one, while the exact query passes over it to the
    // base. In the opposite order both queries would return the same component.
    go->AttachComponent(*derived);
    go->AttachComponent(*base);
    EXPECT_EQ(base, go->QueryComponentExactClassID(MessageTestComponent::kClassID));
    EXPECT_EQ(derived, go->QueryComponent(MessageTestComponent::kClassID));
    EXPECT_EQ(2, go->CountDerivedComponents(MessageTestComponent::kClassID));
    EXPECT_EQ(1, go->CountDerivedComponents(DerivedMessageTestComponent::kClassID));
    EXPECT_EQ(nullptr, go->QueryComponent(MismatchTestComponent::kClassID));

    // The conflict rule comes from GetConflictingClasses in the test hooks. It finds nothing until
    // a component of the conflicting class is attached.
    EXPECT_EQ(nullptr, go->FindConflictingComponent(GeneralHandlerTestComponent::kClassID));
    auto* mismatch = MakeComponent<MismatchTestComponent>();
    go->AttachComponent(*mismatch);
    EXPECT_EQ(mismatch, go->FindConflictingComponent(GeneralHandlerTestComponent::kClassID));
}

TEST_F(GameObjectTest, HierarchyDeactivatesChildrenFirstAndWakesAfterTheWholeWalk)
{
    GOTEST_REQUIRE_TRANSFORM();
    MessageTestComponent* parentProbe = nullptr;
    MessageTestComponent* childProbe = nullptr;
    GameObject* parent = MakeNode("Parent", nullptr, &parentProbe);
    GameObject* child = MakeNode("Child", TransformOf(parent), &childProbe);
    // Sets only the child's own flag. Being active also takes an active parent, which is why the
    // child wakes with parent->Activate() below.
    child->SetActive(1);
    EXPECT_FALSE(child->IsActive()); // its parent is inactive
    parent->Activate();
    EXPECT_TRUE(child->IsActive());

    gotest::Journal().clear();
    parent->Deactivate(0);
    EXPECT_FALSE(child->IsActive());
    EXPECT_TRUE(child->IsSelfActive());
    int childDeactivated = IndexInJournal("Deactivate 0 Child");
    int parentDeactivated = IndexInJournal("Deactivate 0 Parent");
    ASSERT_GE(childDeactivated, 0);
    ASSERT_GE(parentDeactivated, 0);
    EXPECT_LT(childDeactivated, parentDeactivated);

    // The parent's probe looks at the child when woken: it must already be active.
    gotest::Journal().clear();
    // Waking happens in a second phase, after the whole hierarchy has its new state. If components
    // were woken during the walk, the parent's probe could still see an inactive child.
    MessageTestComponent::s_ObserveActive = child;
    parent->Activate();
    EXPECT_EQ(1, parentProbe->m_ObservedActiveAtWake);
    // The same check in the other direction, with the child's probe watching the parent. The
    // parent has to be deactivated first, since mode 8 comes only with a fresh activation.
    MessageTestComponent::s_ObserveActive = parent;
    parent->Deactivate(0);
    gotest::Journal().clear();
    parent->Activate();
    EXPECT_EQ(1, childProbe->m_ObservedActiveAtWake);
    // Both woken once with mode 8, in ascending instance ID (the child's
    // components were made later, so their IDs are lower).
    int childWoken = IndexInJournal("PostLoad 8 Child");
    int parentWoken = IndexInJournal("PostLoad 8 Parent");
    ASSERT_GE(childWoken, 0);
    ASSERT_GE(parentWoken, 0);
    EXPECT_LT(childWoken, parentWoken);
    EXPECT_EQ(1, CountInJournal("PostLoad 8 Child"));
    EXPECT_EQ(1, CountInJournal("PostLoad 8 Parent"));
}

TEST_F(GameObjectTest, InactiveChildStaysAsleepWhenParentActivates)
{
    GOTEST_REQUIRE_TRANSFORM();
    GameObject* parent = MakeNode("P");
    GameObject* child = MakeNode("C", TransformOf(parent));
    // The child's own flag was not set, so activating the parent passes it by without waking its
    // components.
    parent->Activate();
    EXPECT_FALSE(child->IsActive());
    EXPECT_EQ(0, CountInJournal("PostLoad 8 C"));
    EXPECT_EQ(1, CountInJournal("PostLoad 8 P"));

    // Re-parenting under an active parent re-walks the child.
    child->SetActive(1);
    GameObject* other = MakeNode("Other");
    // Other is still inactive, so the move by itself turns the child off although its own flag
    // stays set. That flag had made it active under the first parent.
    TransformOf(child)->SetParent(TransformOf(other));
    EXPECT_FALSE(child->IsActive());
    other->SetActiveRecursively(true);
    EXPECT_TRUE(child->IsActive());
}

TEST_F(GameObjectTest, SetActiveOnlyOneActivates)
{
    GameObject* go = MakeGameObject("S");
    go->SetActive(1);
    EXPECT_TRUE(go->IsActive());
    // The value is compared with 1 rather than tested for non-zero, so 2 deactivates. The next
    // call activates again so that the 0 case also starts from an active object.
    go->SetActive(2);
    EXPECT_FALSE(go->IsActive());
    go->SetActive(1);
    go->SetActive(0);
    EXPECT_FALSE(go->IsActive());
}

TEST_F(GameObjectTest, SetActiveRecursivelySetsEveryOwnFlag)
{
    GOTEST_REQUIRE_TRANSFORM();
    GameObject* root = MakeNode("R");
    GameObject* child = MakeNode("C", TransformOf(root));
    GameObject* grandChild = MakeNode("G", TransformOf(child));
    root->SetActiveRecursively(true);
    EXPECT_TRUE(grandChild->IsActive());
    root->SetActiveRecursively(false);
    // The own flags are checked because IsActive would be false below an inactive root even if the
    // call had changed the root alone.
    EXPECT_FALSE(child->IsSelfActive());
    EXPECT_FALSE(grandChild->IsSelfActive());
    EXPECT_FALSE(root->IsActive());
}

TEST_F(GameObjectTest, ReenteringTheWalkIsReportedAndLeftAlone)
{
    GameObject* go = MakeGameObject("Busy");
    auto* probe = MakeComponent<MessageTestComponent>();
    go->AttachComponent(*probe);
    go->Activate();
    // Runs from inside the deactivation walk and asks for activation on the same object. The inner
    // call is reported and ignored, while the outer walk finishes: the object ends inactive with
    // its activating mark cleared.
    MessageTestComponent::s_OnDeactivate = [](MessageTestComponent& self) { self.GetGameObject()->Activate(); };
    LogCapture log;
    go->Deactivate(0);
    EXPECT_TRUE(log.Contains("GameObject is already being activated or deactivated."));
    EXPECT_FALSE(go->IsActivating());
    EXPECT_FALSE(go->IsActive());
}

TEST_F(GameObjectTest, PersistentGameObjectIsNeverActive)
{
    GameObject* go = MakeGameObject("Asset");
    go->SetIsPersistent(true);
    go->Activate();
    // The own flag is stored as usual, but persistence keeps the effective state off.
    EXPECT_TRUE(go->IsSelfActive());
    EXPECT_FALSE(go->IsActive());
    go->SetIsPersistent(false);
}

TEST_F(GameObjectTest, LayerRangeAndLayerMessage)
{
    GameObject* go = MakeGameObject("L");
    auto* probe = MakeComponent<MessageTestComponent>();
    go->AttachComponent(*probe);
    struct Case { UInt32 layer; bool accepted; };
    // 31 is the highest layer, 32 the first one refused, and 0xFFFFFFFF is what -1 becomes as an
    // unsigned value. Both refusals must leave layer 31 in place and send no message, which makes
    // the final 0 a real change.
    for (Case c : {Case{31, true}, Case{32, false}, Case{0xFFFFFFFFu, false}, Case{0, true}})
    {
        gotest::Journal().clear();
        UInt32 before = go->GetLayer();
        LogCapture log;
        go->SetLayer(c.layer);
        EXPECT_EQ(c.accepted ? c.layer : before, go->GetLayer()) << c.layer;
        EXPECT_EQ(c.accepted ? 1u : 0u, CountInJournal("OnLayersChanged L")) << c.layer;
        EXPECT_EQ(!c.accepted, log.Contains("A game object can only be in one layer. The layer needs to be in the range [0...31]")) << c.layer;
    }
}

TEST_F(GameObjectTest, TagMovesNodeBetweenLists)
{
    GameObject* first = MakeGameObject("A");
    GameObject* second = MakeGameObject("B");
    first->Activate();
    // Activated last, so its node stands ahead of the first one.
    second->Activate();
    GameObjectRegistry& registry = *GetGameObjectRegistry();
    EXPECT_EQ(&second->GetRegistryNode(), registry.untaggedGameObjects.Front());
    first->SetTag(5);
    EXPECT_EQ(&first->GetRegistryNode(), registry.taggedGameObjects.Front());
    EXPECT_EQ(&second->GetRegistryNode(), registry.untaggedGameObjects.Front());
    // Tag 0 means untagged. The node returns at the head of that list, in front of the second
    // object, and not to its earlier place behind it.
    first->SetTag(0);
    EXPECT_EQ(&first->GetRegistryNode(), registry.untaggedGameObjects.Front());
    EXPECT_EQ(&second->GetRegistryNode(), registry.untaggedGameObjects.Next(first->GetRegistryNode()));
}

TEST_F(GameObjectTest, SupportedMessagesUnionAndDestruction)
{
    GameObject* go = MakeGameObject("M");
    auto* a = MakeComponent<MessageTestComponent>();
    auto* b = MakeComponent<MessageTestComponent>();
    // Two different bits, so the union differs from what either component reports. The first
    // component must be told again when the second arrives.
    a->m_Supported = kTransformChangedListener;
    b->m_Supported = kHasOnAnimatorIK;
    go->AttachComponent(*a);
    go->AttachComponent(*b);
    EXPECT_EQ(kTransformChangedListener | kHasOnAnimatorIK, go->GetSupportedMessages());
    EXPECT_EQ(kTransformChangedListener | kHasOnAnimatorIK, a->m_ToldMask);

    int toldBefore = a->m_ToldCount;
    go->UpdateSupportedMessages(); // unchanged: nobody told
    EXPECT_EQ(toldBefore, a->m_ToldCount);

    // Each of the two components gets one WillDestroy call.
    go->WillDestroyGameObject();
    EXPECT_EQ(2u, CountInJournal("WillDestroy M"));
    EXPECT_TRUE(go->IsDestroying());
    // With destruction under way the mask reads 0 after this removal although one component is
    // still listed, and that component gets no further notification.
    go->RemoveComponentAtIndex(1);
    EXPECT_EQ(0u, go->GetSupportedMessages());
    EXPECT_EQ(toldBefore, a->m_ToldCount);
}

TEST_F(GameObjectTest, ComponentNameFollowsGameObject)
{
    GameObject* go = MakeGameObject("Player");
    auto* c = MakeComponent<MessageTestComponent>();
    // Without a game object the name is the class name. Once attached, reading and setting the
    // name both go to the game object.
    EXPECT_STREQ("MessageTestComponent", c->GetName());
    c->SetName("Ignored"); // unattached: nothing
    go->AttachComponent(*c);
    EXPECT_STREQ("Player", c->GetName());
    c->SetName("Renamed");
    EXPECT_STREQ("Renamed", go->GetName());
}

// --- Component-list repair ---------------------------------------------------

TEST_F(GameObjectTest, RepairMovesExtraTransformToOrphan)
{
    GOTEST_REQUIRE_TRANSFORM();
    GameObject* go = MakeGameObject("Twice");
    auto* t1 = MakeComponent<TestTransform>();
    auto* t2 = MakeComponent<TestTransform>();
    go->AttachComponent(*t1);
    // AttachComponent accepts a second transform; it is CheckConsistency that deals with it.
    go->AttachComponent(*t2);
    LogCapture log;
    go->CheckConsistency();
    EXPECT_TRUE(log.Contains("Object has multiple transform components. Created dummy GameObject and added transform to it!"));
    EXPECT_EQ(1, go->GetComponentCount());
    // The first transform in the list stays and the later one moves to the new object.
    EXPECT_EQ(t1, go->GetTransformComponent());
    GameObject* orphan = t2->GetGameObject();
    ASSERT_NE(nullptr, orphan);
    // The repair created this object, so the fixture does not know it yet. Its transform is
    // already tracked.
    Adopt(orphan, false);
    EXPECT_NE(go, orphan);
    EXPECT_STREQ("!! ORPHAN TRANSFORM !!", orphan->GetName());
    EXPECT_EQ(0, orphan->GetComponentIndex(t2));
    // One detach is recorded even though the transform had no parent.
    EXPECT_EQ(1, t2->m_DetachCount);
}

TEST_F(GameObjectTest, RepairOfPersistentGameObjectOnlyReportsExtraTransform)
{
    GOTEST_REQUIRE_TRANSFORM();
    GameObject* go = MakeGameObject("Asset");
    go->AttachComponent(*MakeComponent<TestTransform>());
    go->AttachComponent(*MakeComponent<TestTransform>());
    // For a persistent object the repair logs a different message and moves nothing, so both
    // transforms remain in the list.
    go->SetIsPersistent(true);
    LogCapture log;
    go->CheckConsistency();
    go->SetIsPersistent(false);
    EXPECT_TRUE(log.Contains("Object has multiple transform components!"));
    EXPECT_EQ(2, go->GetComponentCount());
}

TEST_F(GameObjectTest, RepairAddsMissingTransform)
{
    GOTEST_REQUIRE_TRANSFORM();
    GameObject* go = MakeGameObject("Empty");
    LogCapture log;
    go->CheckConsistency();
    EXPECT_TRUE(log.Contains("Transform component could not be found on game object. Adding one!"));
    // Has to be an ASSERT, since Adopt reads the instance ID through this pointer.
    ASSERT_NE(nullptr, go->GetTransformComponent());
    Adopt(go->GetTransformComponent(), true);
}

TEST_F(GameObjectTest, RepairDropsForeignAndFixesOwnerlessComponents)
{
    GOTEST_REQUIRE_TRANSFORM();
    GameObject* go = MakeGameObject("Mine");
    GameObject* other = MakeGameObject("Theirs");
    // Present so that the missing-transform repair stays out of this test. It also accounts for
    // one of the two components expected at the end.
    go->AttachComponent(*MakeComponent<TestTransform>());
    auto* foreign = MakeComponent<MessageTestComponent>();
    other->AttachComponent(*foreign);
    go->AttachComponentQuiet(*foreign);
    // Now two game objects list the component, but its owner is the other one. The repair takes it
    // out of this list and leaves the owner alone.
    foreign->SetGameObjectInternal(other);
    auto* ownerless = MakeComponent<DerivedMessageTestComponent>();
    go->AttachComponentQuiet(*ownerless);
    // Listed here but with no owner at all. Nobody else claims it, so the repair keeps it and sets
    // the owner.
    ownerless->SetGameObjectInternal(nullptr);

    LogCapture log;
    go->CheckConsistency();
    EXPECT_TRUE(log.Contains("Failed to load component (MessageTestComponent)! Removing it!"));
    EXPECT_TRUE(log.Contains("Component (DerivedMessageTestComponent) has a broken GameObject reference. Fixing!"));
    EXPECT_EQ(-1, go->GetComponentIndex(foreign));
    EXPECT_EQ(13, foreign->GetHideFlags());
    EXPECT_EQ(other, foreign->GetGameObject());
    EXPECT_EQ(go, ownerless->GetGameObject());
    EXPECT_EQ(2, go->GetComponentCount());
}

TEST_F(GameObjectTest, ComponentNotListedByItsGameObjectIsAttachedAgain)
{
    GameObject* go = MakeGameObject("Owner");
    auto* c = MakeComponent<MessageTestComponent>();
    // The reverse breakage: the component names an owner whose list does not contain it. The
    // repair therefore starts from the component.
    c->SetGameObjectInternal(go);
    LogCapture log;
    c->CheckConsistency();
    EXPECT_TRUE(log.Contains("CheckConsistency: GameObject does not reference component MessageTestComponent. Fixing."));
    EXPECT_EQ(0, go->GetComponentIndex(c));
    // Empties the capture so that the count below reflects the second check alone.
    log.Clear();
    c->CheckConsistency(); // listed now: silent
    EXPECT_EQ(0u, log.Count());
}
