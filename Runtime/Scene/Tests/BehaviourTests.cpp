/*
 * Drives behaviours through the update, fixed update and late update managers and checks who is
 * called, in what order and from which run on. Most tests build named behaviours with Make, whose
 * callbacks append a label to a shared call list, and then compare that list after Frame has run
 * one update. Callbacks are often replaced to enable, disable, destroy or re-enter in the middle
 * of a run, which is where the list handling is most delicate. The remaining tests use a manager
 * directly with bare nodes, or look at the serialized layout.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include <string>
#include <vector>
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Scene/Tests/TestBehaviour.h"

static scenetest::SceneTestClass<Behaviour> s_Behaviour;
static scenetest::SceneTestClass<TestBehaviour> s_TestBehaviour;

namespace
{
class BehaviourTest : public scenetest::SceneTest
{
protected:
    void TearDown() override
    {
        // Destroys what Make recorded. A test that destroys such an object itself must also drop
        // it from the list, or it would be destroyed twice.
        for (GameObject* go : m_GameObjects)
            scenetest::DestroyTestGameObject(go);
    }

    // An active game object named name with one test behaviour that logs
    // "name" into m_Calls at each Update.
    TestBehaviour* Make(const char* name, int order = 0, bool active = true)
    {
        GameObject* go = scenetest::CreateTestGameObject(name, active);
        m_GameObjects.push_back(go);
        TestBehaviour* b = scenetest::AddTestBehaviour(*go, order);
        std::string label = name;
        // The label is captured as its own string, so the callback does not depend on the name
        // pointer. A test that assigns a new onUpdate loses this logging and has to push the label
        // itself.
        b->onUpdate = [this, label](TestBehaviour&) { m_Calls.push_back(label); };
        return b;
    }

    std::vector<std::string> Frame()
    {
        // Cleared first, so the returned copy holds the calls of this one update and nothing from
        // earlier frames.
        m_Calls.clear();
        GetBehaviourManager().Update();
        return m_Calls;
    }

    std::vector<GameObject*> m_GameObjects;
    std::vector<std::string> m_Calls;
};

typedef std::vector<std::string> Names;
} // namespace

TEST_F(BehaviourTest, JoinsOnAttachAndRunsInJoinOrder)
{
    TestBehaviour* a = Make("A");
    Make("B");
    EXPECT_TRUE(a->GetEnabled());
    EXPECT_TRUE(a->IsAddedToManager());
    // One attach joins three separate lists, one for each manager.
    EXPECT_TRUE(a->IsInUpdateList() && a->IsInFixedUpdateList() && a->IsInLateUpdateList());
    EXPECT_EQ(Names({"A", "B"}), Frame());
    EXPECT_EQ(Names({"A", "B"}), Frame());
    // Frame runs only the update manager, so the other two are run by hand. That gives one fixed
    // and one late call against two updates.
    GetFixedBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    EXPECT_EQ(1, a->fixedUpdateCount);
    EXPECT_EQ(1, a->lateUpdateCount);
    EXPECT_EQ(2, a->updateCount);
}

TEST_F(BehaviourTest, SetEnabledSameValueDoesNothing)
{
    TestBehaviour* a = Make("A");
    ASSERT_EQ(1, a->addToManagerCount);
    a->SetEnabled(true);
    EXPECT_EQ(1, a->addToManagerCount);
    EXPECT_EQ(0, a->removeFromManagerCount);

    // The second call finds the switch already off, so the removal count stays at 1 rather than
    // reaching 2.
    a->SetEnabled(false);
    a->SetEnabled(false);
    EXPECT_EQ(1, a->removeFromManagerCount);
    EXPECT_FALSE(a->IsAddedToManager());
    EXPECT_FALSE(a->IsInUpdateList());
    EXPECT_EQ(Names{}, Frame());
}

TEST_F(BehaviourTest, InactiveOrMissingGameObjectOnlyStoresTheSwitch)
{
    TestBehaviour* a = Make("A", 0, /*active*/ false);
    EXPECT_FALSE(a->IsAddedToManager());
    // Both flips happen while the game object is inactive, so neither reaches a manager and both
    // counters stay 0. The stored value ends as on, which is why the activation below is enough to
    // join.
    a->SetEnabled(false);
    a->SetEnabled(true);
    EXPECT_EQ(0, a->addToManagerCount);
    EXPECT_EQ(0, a->removeFromManagerCount);
    EXPECT_TRUE(a->GetEnabled());

    a->GetGameObject()->Activate();
    EXPECT_TRUE(a->IsAddedToManager());
    EXPECT_EQ(Names({"A"}), Frame());

    // Not attached at all.
    TestBehaviour* loose = CreateObjectFromCode<TestBehaviour>();
    loose->SetEnabled(false);
    loose->SetEnabled(true);
    EXPECT_EQ(0, loose->addToManagerCount);
    EXPECT_FALSE(loose->IsAddedToManager());
    // Not recorded in m_GameObjects, so TearDown would not reach it.
    DeleteObject(loose);
}

TEST_F(BehaviourTest, ReactivatedBehaviourQueuesBehindThoseThatStayed)
{
    TestBehaviour* a = Make("A");
    TestBehaviour* b = Make("B");
    Make("C");
    EXPECT_EQ(Names({"A", "B", "C"}), Frame());

    // Deactivation takes the behaviour out of the manager but leaves its own switch on, so a later
    // Activate brings it back without SetEnabled.
    a->GetGameObject()->Deactivate(0);
    EXPECT_FALSE(a->IsAddedToManager());
    EXPECT_TRUE(a->GetEnabled());
    EXPECT_EQ(Names({"B", "C"}), Frame());

    // Now only C has stayed in the list. A rejoins first and B second, each at the end, which
    // gives C, A, B instead of the original order.
    b->GetGameObject()->Deactivate(0);
    a->GetGameObject()->Activate();
    b->GetGameObject()->Activate();
    EXPECT_TRUE(a->IsAddedToManager());
    EXPECT_EQ(Names({"C", "A", "B"}), Frame());
}

TEST_F(BehaviourTest, SelfDisableDuringUpdate)
{
    Make("A");
    TestBehaviour* b = Make("B");
    Make("C");
    // B takes itself out while it is the one being visited. The run must still find its way to C,
    // and B must be missing from the next frame.
    b->onUpdate = [this](TestBehaviour& self) {
        m_Calls.push_back("B");
        self.SetEnabled(false);
    };
    EXPECT_EQ(Names({"A", "B", "C"}), Frame());
    EXPECT_EQ(Names({"A", "C"}), Frame());
    EXPECT_EQ(1, b->updateCount);
}

TEST_F(BehaviourTest, DisablingOthersDuringUpdate)
{
    TestBehaviour* a = Make("A");
    TestBehaviour* b = Make("B");
    TestBehaviour* c = Make("C");
    // B switches off the later C (never called this run) and the earlier A
    // (already called: only taken out of the active list).
    b->onUpdate = [this, a, c](TestBehaviour&) {
        m_Calls.push_back("B");
        a->SetEnabled(false);
        c->SetEnabled(false);
    };
    EXPECT_EQ(Names({"A", "B"}), Frame());
    EXPECT_EQ(0, c->updateCount);
    EXPECT_FALSE(a->IsInUpdateList());
    EXPECT_EQ(Names({"B"}), Frame());
}

TEST_F(BehaviourTest, DestroyedLaterBehaviourIsNotCalled)
{
    Make("A");
    TestBehaviour* b = Make("B");
    // Created without Make and so kept out of m_GameObjects: the callback destroys it during the
    // run, and TearDown must not do so again.
    GameObject* victim = scenetest::CreateTestGameObject("C");
    TestBehaviour* c = scenetest::AddTestBehaviour(*victim);
    c->onUpdate = [this](TestBehaviour&) { m_Calls.push_back("C"); };
    // C is still ahead in the same run when it is destroyed, so the run must not hold on to it as
    // the next one to visit.
    b->onUpdate = [this, victim](TestBehaviour&) {
        m_Calls.push_back("B");
        scenetest::DestroyTestGameObject(victim);
    };
    EXPECT_EQ(Names({"A", "B"}), Frame());
}

TEST_F(BehaviourTest, EnabledDuringUpdateRunsNextFrame)
{
    TestBehaviour* a = Make("A");
    TestBehaviour* late = Make("Z");
    // Switched off before the first frame, so Z is in no list when the run starts. Enabling it
    // from A during the run must not add it to that run; in the second frame the same call changes
    // nothing, and Z is called.
    late->SetEnabled(false);
    a->onUpdate = [this, late](TestBehaviour&) {
        m_Calls.push_back("A");
        late->SetEnabled(true);
    };
    EXPECT_EQ(Names({"A"}), Frame());
    EXPECT_EQ(Names({"A", "Z"}), Frame());
}

TEST_F(BehaviourTest, EnabledDuringFixedStepRunsAtNextFixedStep)
{
    TestBehaviour* a = Make("A");
    TestBehaviour* b = Make("B");
    b->SetEnabled(false);
    // A run is one call of Update, not one rendered frame. B joins during the first fixed run and
    // is called in the second, even with no frame between them.
    a->onFixedUpdate = [b](TestBehaviour&) { b->SetEnabled(true); };
    GetFixedBehaviourManager().Update();
    EXPECT_EQ(0, b->fixedUpdateCount);
    GetFixedBehaviourManager().Update(); // the second fixed step of the same frame
    EXPECT_EQ(1, b->fixedUpdateCount);
}

TEST_F(BehaviourTest, RemovedAndAddedAgainBeforeItsTurnWaitsForNextRun)
{
    TestBehaviour* a = Make("A");
    TestBehaviour* b = Make("B");
    a->onUpdate = [this, b](TestBehaviour&) {
        m_Calls.push_back("A");
        // Off and on again is not neutral: B gives up its place in the current run and rejoins as
        // a newcomer, so the first frame logs only A.
        b->SetEnabled(false);
        b->SetEnabled(true);
    };
    EXPECT_EQ(Names({"A"}), Frame());
    // Without a plain callback A would push B out again in each frame, and B would never get its
    // turn.
    a->onUpdate = [this](TestBehaviour&) { m_Calls.push_back("A"); };
    EXPECT_EQ(Names({"A", "B"}), Frame());
}

TEST_F(BehaviourTest, NestedRunVisitsTheRunSoFarAndTheOuterRunResumes)
{
    struct Case
    {
        bool disableLaterInNestedRun;
        Names firstFrame;
    };
    // First case: the outer run calls A and B, B starts a nested run that visits A and B and stops
    // there, then the outer run goes on to C. In the second case the nested A switches C off, so
    // the outer run finds nothing left after B.
    const Case cases[] = {
        {false, {"A", "B", "A", "B", "C"}},
        {true, {"A", "B", "A", "B"}},  // C, not yet reached outside, leaves during the nested run
    };
    for (const Case& test : cases)
    {
        TestBehaviour* a = Make("A");
        TestBehaviour* b = Make("B");
        TestBehaviour* c = Make("C");
        int runs = 0;
        bool inNestedRun = false;
        a->onUpdate = [this, c, &inNestedRun, &test](TestBehaviour&) {
            m_Calls.push_back("A");
            // Limited to the nested run; in the outer run A would otherwise remove C before B has
            // even started the nesting.
            if (inNestedRun && test.disableLaterInNestedRun)
                c->SetEnabled(false);
        };
        b->onUpdate = [this, &runs, &inNestedRun](TestBehaviour&) {
            m_Calls.push_back("B");
            // Only the first call of B nests. Without this guard the nested run would reach B and
            // nest again without end.
            if (runs++ != 0)
                return;
            inNestedRun = true;
            GetBehaviourManager().Update();
            inNestedRun = false;
        };
        EXPECT_EQ(test.firstFrame, Frame());
        // Changes nothing in the first case and brings C back in the second. The frame after it is
        // run without a check, so both cases are compared once the lists have settled.
        c->SetEnabled(true);
        Frame();
        EXPECT_EQ(Names({"A", "B", "C"}), Frame());  // the order survives the nesting
        // Each case needs an empty manager, and these callbacks refer to locals of this iteration,
        // so the objects must not outlive it. Clearing the list keeps TearDown from destroying
        // them again.
        for (GameObject* go : m_GameObjects)
            scenetest::DestroyTestGameObject(go);
        m_GameObjects.clear();
    }
}

TEST_F(BehaviourTest, ExecutionOrderAscending)
{
    // Created out of order on purpose: -1 runs before both zeros, 5 runs last, and S1 stays ahead
    // of S2 because equal orders keep their join order.
    Make("S1", 0);
    Make("Late", 5);
    Make("Force", -1);
    Make("S2", 0);
    EXPECT_EQ(Names({"Force", "S1", "S2", "Late"}), Frame());
}

TEST_F(BehaviourTest, OrderCreatedDuringRunIsVisitedButWaitsForNextRun)
{
    TestBehaviour* a = Make("A", 0);
    TestBehaviour* newcomer = Make("N", 0, /*active*/ false);
    // Set while the object is inactive, so that it is already in place when Activate adds the
    // behaviour. The value has to be new to the manager because an order's entry remains after its
    // list empties.
    newcomer->executionOrder = 1234567; // an order no other test uses
    a->onUpdate = [this, newcomer](TestBehaviour&) {
        m_Calls.push_back("A");
        newcomer->GetGameObject()->Activate();
    };
    EXPECT_EQ(Names({"A"}), Frame());
    EXPECT_EQ(Names({"A", "N"}), Frame());
}

TEST_F(BehaviourTest, UpdateManagerWithNothingDoesNothing)
{
    UpdateManager& manager = GetUpdateManager();
    // Counted before and after, to show that running an empty manager creates no order entries.
    EXPECT_EQ(0, manager.GetExecutionOrderCount());
    manager.Update();
    EXPECT_EQ(0, manager.GetExecutionOrderCount());
    EXPECT_EQ(0, manager.CountActive());
}

TEST_F(BehaviourTest, ManagerDestructionUnlinksNodes)
{
    TestBehaviour* owner = CreateObjectFromCode<TestBehaviour>();
    // Both nodes are declared outside the inner scope so that they outlive the manager and can be
    // asked about their links afterwards.
    BehaviourListNode active(owner);
    BehaviourListNode pending(owner);
    {
        BehaviourManager manager;
        manager.AddBehaviour(active, 3);
        // Moves the first node from the pending to the active list. The second is added after this
        // call, so it stays pending and the destructor meets one node of each kind.
        manager.IntegrateLists();
        manager.AddBehaviour(pending, -2);
        EXPECT_EQ(1, manager.CountActive());
        EXPECT_EQ(1, manager.CountPending());
        // One entry for order 3 and one for -2; pending nodes count as well.
        EXPECT_EQ(2, manager.GetExecutionOrderCount());
        manager.RemoveBehaviour(pending);
        EXPECT_FALSE(pending.IsInList());
        manager.RemoveBehaviour(pending); // in no list: unchanged
        manager.AddBehaviour(pending, -2);
        // Heads stay when their lists empty.
        EXPECT_EQ(2, manager.GetExecutionOrderCount());
    }
    EXPECT_FALSE(active.IsInList());
    EXPECT_FALSE(pending.IsInList());
    DeleteObject(owner);
}

TEST_F(BehaviourTest, DeletedBehaviourLeavesItsLists)
{
    TestBehaviour* a = Make("A");
    Make("B");
    GameObject* go = a->GetGameObject();
    // Taken off the game object before the delete, because TearDown still destroys that object and
    // must not find a dead component on it.
    go->RemoveComponentAtIndex(go->GetComponentIndex(a));
    DeleteObject(a); // no deactivation first: the nodes unlink themselves
    EXPECT_EQ(Names({"B"}), Frame());
}

TEST_F(BehaviourTest, SerializedForm)
{
    TestBehaviour* a = Make("A");
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    a->TransferTypeTree(builder);
    EXPECT_EQ("Base", tree.m_Name);
    EXPECT_EQ("TestBehaviour", tree.m_Type);
    // The type name is the derived class's, while the two fields are the game object reference
    // and, after it, the switch.
    ASSERT_EQ(2u, tree.m_Children.size());
    EXPECT_EQ("m_GameObject", tree.m_Children.front().m_Name);
    const TypeTree& enabled = tree.m_Children.back();
    EXPECT_EQ("m_Enabled", enabled.m_Name);
    EXPECT_EQ("UInt8", enabled.m_Type);
    EXPECT_EQ(1, enabled.m_ByteSize);
    EXPECT_EQ(0x101u, enabled.m_MetaFlag & 0x101u);
    EXPECT_NE(0u, enabled.m_MetaFlag & kFieldFlagAlignAfter);

    // Reference (8 bytes), the switch, the align.
    a->SetEnabled(false);
    // 8 bytes of reference, 1 byte of switch and 3 of padding make 12, which puts the switch at
    // index 8.
    dynamic_array<UInt8> bytes = WriteObjectToBytes(*a);
    ASSERT_EQ(12u, bytes.size());
    EXPECT_EQ(0, bytes[8]);

    // Read back into an unattached behaviour; a corrupt switch reads as on.
    TestBehaviour* copy = CreateObjectFromCode<TestBehaviour>();
    ReadObjectFromBytes(*copy, bytes);
    EXPECT_FALSE(copy->GetEnabled());
    bytes[8] = 7;
    ReadObjectFromBytes(*copy, bytes);
    EXPECT_TRUE(copy->GetEnabled());
    // The bytes carry the source's game object reference, but copy was never attached there as a
    // component. The reference is cleared before the delete.
    copy->SetGameObjectInternal(nullptr);
    DeleteObject(copy);
}
