#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <mutex>
#include <string>
#include <vector>
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/GC.h"
#include "Platform/Managed/Routine.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Player/AsyncOperationHooks.h"
#include "Runtime/Player/PlayerClasses.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/UnloadUnusedAssets.h"
#include "ScriptApi/Core/Resources.h"

// Named: unity builds put the player's test files into one translation unit.
namespace preloadtest
{
namespace
{
// What the operations and their callbacks did, in order, from both threads.
class PreloadJournal
{
public:
    void Add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Entries.push_back(entry);
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return std::exchange(m_Entries, {});
    }

private:
    std::mutex m_Lock;
    std::vector<std::string> m_Entries;
};
PreloadJournal s_Journal;

// A queued operation: Perform records itself and reaches 0.9; with a
// main-thread step (the default), integration brings it to 1 and done.
class TestOperation final : public PreloadManagerOperation
{
public:
    explicit TestOperation(std::string name) : m_Name(std::move(name)) {}

    void Perform() override
    {
        s_Journal.Add("perform " + m_Name);
        if (performMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(performMilliseconds));
        SetProgress(0.9f);
        if (!integrate)
            Finish();
    }
    bool IntegrateMainThread() override
    {
        s_Journal.Add("integrate " + m_Name);
        Finish();
        return true;
    }
    bool HasIntegrateMainThread() override { return integrate; }
    bool MustCompleteNextFrame() override { return mustComplete; }
    bool GetAllowSceneActivation() override
    {
        ++activationQueries;
        return allowActivation.load();
    }
    void SetAllowSceneActivation(bool allow) override { allowActivation = allow; }

    bool integrate = true;
    bool mustComplete = false;
    int performMilliseconds = 0; // a slow read
    std::atomic<bool> allowActivation{true};
    std::atomic<int> activationQueries{0}; // asked only while its integration is pending

private:
    void Finish()
    {
        SetProgress(1.0f);
        SetDone();
    }
    std::string m_Name;
};

// Coroutine-callback counts of one waiting "coroutine".
struct Waiter
{
    int completions = 0;
    int releases = 0;
    Object* behaviour = nullptr;
};
void Complete(Object* behaviour, void* waiter)
{
    static_cast<Waiter*>(waiter)->completions++;
    static_cast<Waiter*>(waiter)->behaviour = behaviour;
}
void ReleaseWaiter(void* waiter) { static_cast<Waiter*>(waiter)->releases++; }

// Waits in a coroutine for Resources.UnloadUnusedAssets, keeping the handle.
class UnloadWaiter : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", UnloadWaiter, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(WaitForUnload, WaitTwice)

public:
    managed::Ref<managed::IEnumerator> WaitForUnload()
    {
        s_Operation = VelmoEngine::Resources::UnloadUnusedAssets();
        s_Journal.Add("yield");
        co_yield s_Operation;
        s_Journal.Add("resumed");
    }
    managed::Ref<managed::IEnumerator> WaitTwice()
    {
        s_Operation = VelmoEngine::Resources::UnloadUnusedAssets();
        co_yield s_Operation;
        s_Second = VelmoEngine::Resources::UnloadUnusedAssets();
        co_yield s_Second;
        s_Journal.Add("second");
        co_yield nullptr;
        s_Journal.Add("next frame");
    }
    static managed::Ref<VelmoEngine::AsyncOperation> s_Operation;
    static managed::Ref<VelmoEngine::AsyncOperation> s_Second;
};
managed::Ref<VelmoEngine::AsyncOperation> UnloadWaiter::s_Second;
managed::Ref<VelmoEngine::AsyncOperation> UnloadWaiter::s_Operation;
monotest::ScriptImageRegistration s_PreloadScripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<UnloadWaiter>(image);
});

class PreloadTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        DeclarePlayerClasses(); // before the engine's classes are registered
        monotest::MonoTest::SetUp();
        s_Journal.Take();
    }
    void TearDown() override
    {
        m_Manager.Stop();
        for (TestOperation* operation : m_Operations)
            operation->Release();
    }

    TestOperation& Make(const std::string& name)
    {
        m_Operations.push_back(new TestOperation(name));
        return *m_Operations.back();
    }
    // Made, waited on by the waiter (for the behaviour) and queued; the thread starts at the next step.
    TestOperation& Queue(const std::string& name, Waiter& waiter, Object* behaviour = nullptr)
    {
        TestOperation& operation = Make(name);
        operation.SetCoroutineCallback(&Complete, behaviour, &waiter, &ReleaseWaiter);
        m_Manager.AddToQueue(operation);
        return operation;
    }
    // Steps (not forcing) until the operation's integration is pending and has been refused once.
    void StepUntilHeld(TestOperation& operation)
    {
        while (operation.activationQueries.load() == 0)
            m_Manager.UpdatePreloadingSingleStep(false);
    }
    // Steps until nothing is queued or running, then once more for the last callbacks.
    void StepUntilIdle()
    {
        while (m_Manager.IsLoadingOrQueued())
            m_Manager.UpdatePreloadingSingleStep(false);
        m_Manager.UpdatePreloadingSingleStep(false);
    }

    PreloadManager m_Manager;
    std::vector<TestOperation*> m_Operations; // the creator's references
};

TEST_F(PreloadTest, HigherPriorityRunsFirstAndTiesKeepQueueOrder)
{
    struct Case
    {
        std::vector<int> priorities;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {{0, 5}, {"perform 1", "perform 0"}},
        {{0, 0, 0}, {"perform 0", "perform 1", "perform 2"}},
        {{2, 5, 5, 0, 2}, {"perform 1", "perform 2", "perform 0", "perform 4", "perform 3"}},
    };
    for (const Case& c : cases)
    {
        for (size_t i = 0; i < c.priorities.size(); ++i)
        {
            TestOperation& operation = Make(std::to_string(i));
            operation.integrate = false;
            operation.SetPriority(c.priorities[i]);
            m_Manager.AddToQueue(operation);
        }
        m_Manager.WaitForAllOperations();
        EXPECT_EQ(s_Journal.Take(), c.order);
        m_Manager.Stop();
    }
}

TEST_F(PreloadTest, AMustCompleteOperationBlocksTheNextFrameUntilAllFinished)
{
    TestOperation& first = Make("first");
    m_Manager.AddToQueue(first);
    Waiter waiter;
    TestOperation& level = Queue("level", waiter);
    level.mustComplete = true;

    m_Manager.UpdatePreloading();
    EXPECT_TRUE(first.IsDone());
    EXPECT_TRUE(level.IsDone());
    EXPECT_EQ(level.GetProgress(), 1.0f);
    EXPECT_FALSE(m_Manager.IsLoadingOrQueued());
    EXPECT_EQ(waiter.completions, 1);
    EXPECT_EQ(waiter.releases, 1);
    EXPECT_EQ(level.GetRefCount(), 1); // the manager's reference is back
}

TEST_F(PreloadTest, HeldActivationStaysBelowOneUntilAllowed)
{
    TestOperation& level = Make("level");
    level.allowActivation = false;
    m_Manager.AddToQueue(level);
    StepUntilHeld(level);
    for (int frame = 0; frame < 5; ++frame)
        m_Manager.UpdatePreloading();
    EXPECT_FALSE(level.IsDone());
    EXPECT_FLOAT_EQ(level.GetProgress(), 0.9f);
    EXPECT_TRUE(m_Manager.IsLoadingOrQueued());

    level.allowActivation = true;
    StepUntilIdle();
    EXPECT_TRUE(level.IsDone());
    EXPECT_EQ(level.GetProgress(), 1.0f);
    EXPECT_EQ(s_Journal.Take(), (std::vector<std::string>{"perform level", "integrate level"}));
}

// Stop forces the held integration (its waiter resumes) and drops what never
// started: the release only, and the queue's reference given back.
TEST_F(PreloadTest, StopForcesAHeldActivationAndReleasesQueuedOperationsWithoutCallbacks)
{
    Waiter heldWaiter, queuedWaiter;
    TestOperation& held = Queue("held", heldWaiter);
    held.allowActivation = false;
    TestOperation& queued = Queue("queued", queuedWaiter);
    StepUntilHeld(held);

    m_Manager.Stop();
    EXPECT_FALSE(m_Manager.IsThreadRunning());
    EXPECT_FALSE(m_Manager.IsLoadingOrQueued());
    EXPECT_TRUE(held.IsDone());
    EXPECT_EQ(heldWaiter.completions, 1);
    EXPECT_EQ(heldWaiter.releases, 1);
    EXPECT_FALSE(queued.IsDone());
    EXPECT_EQ(queuedWaiter.completions, 0);
    EXPECT_EQ(queuedWaiter.releases, 1);
    EXPECT_FALSE(queued.HasCoroutineCallback());
    EXPECT_EQ(held.GetRefCount(), 1);
    EXPECT_EQ(queued.GetRefCount(), 1);
    EXPECT_EQ(s_Journal.Take(), (std::vector<std::string>{"perform held", "integrate held"}));
}

TEST_F(PreloadTest, ADestroyedBehaviourGetsOnlyTheRelease)
{
    GameObject* alive = CreateObjectFromCode<GameObject>();
    GameObject* destroyed = CreateObjectFromCode<GameObject>();
    Waiter aliveWaiter, destroyedWaiter;
    Queue("first", aliveWaiter, alive);
    Queue("second", destroyedWaiter, destroyed);
    DeleteObject(destroyed);

    m_Manager.WaitForAllOperations();
    EXPECT_EQ(aliveWaiter.completions, 1);
    EXPECT_EQ(aliveWaiter.behaviour, alive);
    EXPECT_EQ(aliveWaiter.releases, 1);
    EXPECT_EQ(destroyedWaiter.completions, 0);
    EXPECT_EQ(destroyedWaiter.releases, 1);
    DeleteObject(alive);
}

TEST_F(PreloadTest, ThreadPrioritySetBeforeTheThreadStartsHasNoEffect)
{
    EXPECT_EQ(m_Manager.GetThreadPriority(), kThreadPriorityNormal);
    m_Manager.SetThreadPriority(kThreadPriorityHigh);
    EXPECT_EQ(m_Manager.GetThreadPriority(), kThreadPriorityNormal);

    TestOperation& held = Make("held");
    held.allowActivation = false;
    m_Manager.AddToQueue(held);
    StepUntilHeld(held); // the thread runs
    m_Manager.SetThreadPriority(kThreadPriorityLow);
    EXPECT_EQ(m_Manager.GetThreadPriority(), kThreadPriorityLow);
}

TEST(PreloadBudgetTest, IntegrationBudgetByThreadPriority)
{
    const std::pair<SInt32, double> cases[] = {{0, 0.002}, {1, 0.004}, {2, 0.010}, {4, 0.050},
                                               {3, 0.004}, {-1, 0.004}, {5, 0.004}};
    for (const auto& [priority, seconds] : cases)
        EXPECT_DOUBLE_EQ(PreloadIntegrationBudget(priority), seconds) << priority;
}

// A must-complete wait while an activation is held would wait forever: the
// held one is allowed, with a warning.
TEST_F(PreloadTest, AMustCompleteWaitAllowsAHeldActivationWithAWarning)
{
    TestOperation& async = Make("async");
    async.allowActivation = false;
    m_Manager.AddToQueue(async);
    StepUntilHeld(async);
    TestOperation& level = Make("level");
    level.mustComplete = true;
    m_Manager.AddToQueue(level);

    LogCapture log;
    m_Manager.UpdatePreloading();
    EXPECT_TRUE(async.IsDone());
    EXPECT_TRUE(async.allowActivation.load()); // the script sees it allowed
    EXPECT_TRUE(level.IsDone());
    EXPECT_TRUE(log.Contains("allowSceneActivation"));
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(s_Journal.Take(),
              (std::vector<std::string>{"perform async", "integrate async", "perform level", "integrate level"}));
}

// Frame-locked, one step runs slow operations to their ends, callbacks included, so a load takes the same
// frames on any machine; an activation held by the script is not forced but waits for the step after its allowing,
// and what is queued behind it waits with it.
TEST_F(PreloadTest, AFrameLockedStepCompletesAllButAHeldActivation)
{
    m_Manager.SetFrameLocked(true);
    Waiter firstWaiter, secondWaiter;
    TestOperation& first = Queue("first", firstWaiter);
    first.performMilliseconds = 40;
    TestOperation& second = Queue("second", secondWaiter);
    second.performMilliseconds = 40;
    second.integrate = false;
    m_Manager.UpdatePreloading();
    EXPECT_TRUE(first.IsDone());
    EXPECT_TRUE(second.IsDone());
    EXPECT_EQ(firstWaiter.completions, 1);
    EXPECT_EQ(secondWaiter.completions, 1);
    EXPECT_FALSE(m_Manager.IsLoadingOrQueued());
    EXPECT_EQ(s_Journal.Take(), (std::vector<std::string>{"perform first", "integrate first", "perform second"}));

    Waiter heldWaiter, behindWaiter;
    TestOperation& held = Queue("held", heldWaiter);
    held.performMilliseconds = 40;
    held.allowActivation = false;
    TestOperation& behind = Queue("behind", behindWaiter);
    LogCapture log;
    for (int frame = 0; frame < 3; ++frame)
    {
        m_Manager.UpdatePreloading();
        EXPECT_FALSE(held.IsDone()) << frame;
        EXPECT_FLOAT_EQ(held.GetProgress(), 0.9f) << frame; // the read is over in the first step
    }
    EXPECT_FALSE(behind.IsDone());
    EXPECT_EQ(heldWaiter.completions, 0);
    held.allowActivation = true;
    m_Manager.UpdatePreloading();
    EXPECT_TRUE(held.IsDone());
    EXPECT_TRUE(behind.IsDone());
    EXPECT_EQ(heldWaiter.completions, 1);
    EXPECT_EQ(behindWaiter.completions, 1);
    EXPECT_EQ(log.Count(), 0u); // nothing was forced
    EXPECT_EQ(s_Journal.Take(),
              (std::vector<std::string>{"perform held", "integrate held", "perform behind", "integrate behind"}));
}

TEST_F(PreloadTest, AnUnusedAssetsOperationIsDoneAtTheStepAfterTheThreadTookIt)
{
    SetPreloadManagerHooks(&m_Manager);
    UnloadUnusedAssetsOperation* operation = CreateUnloadUnusedAssetsOperation();
    SetPreloadManagerHooks(nullptr);
    EXPECT_EQ(operation->GetProgress(), 0.0f);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(operation->GetRefCount(), 2);
    {
        LogCapture log; // the collection's report
        // Nothing to do on the thread: it goes from 0 straight to 1 when integrated.
        while (!operation->IsDone())
        {
            EXPECT_EQ(operation->GetProgress(), 0.0f);
            m_Manager.UpdatePreloadingSingleStep(false);
        }
        StepUntilIdle();
    }
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Release();
}

TEST_F(PreloadTest, LockPreloadingKeepsTheNextOperationFromStarting)
{
    TestOperation& first = Make("first");
    first.integrate = false;
    m_Manager.AddToQueue(first);
    m_Manager.WaitForAllOperations();
    s_Journal.Take();

    m_Manager.LockPreloading();
    TestOperation& second = Make("second");
    m_Manager.AddToQueue(second);
    for (int frame = 0; frame < 5; ++frame)
        m_Manager.UpdatePreloadingSingleStep(false);
    EXPECT_FALSE(second.IsDone());
    EXPECT_TRUE(m_Manager.IsLoadingOrQueued());
    m_Manager.UnlockPreloading();
    m_Manager.WaitForAllOperations();
    EXPECT_EQ(s_Journal.Take(), (std::vector<std::string>{"perform second", "integrate second"}));
}

// Stop at every stage of the thread's life: before it started, while it waits
// on an empty queue, while it takes or performs work. Each waiter hears
// exactly one release; every reference comes back.
TEST_F(PreloadTest, StopRacingTheThreadNeverHangsOrLosesAReference)
{
    for (int round = 0; round < 300; ++round)
    {
        PreloadManager manager;
        TestOperation* operations[3];
        Waiter waiters[3];
        for (int i = 0; i < 3; ++i)
        {
            operations[i] = new TestOperation(std::to_string(i));
            operations[i]->integrate = (i + round) % 2 == 0;
            operations[i]->SetCoroutineCallback(&Complete, nullptr, &waiters[i], &ReleaseWaiter);
        }
        manager.AddToQueue(*operations[0]);
        for (int step = 0; step < round % 4; ++step)
            manager.UpdatePreloadingSingleStep(false);
        if (round % 3 == 0)
        {
            // Let the thread reach its wait on the emptied queue, then queue more.
            manager.WaitForAllOperations();
            manager.AddToQueue(*operations[1]);
            manager.UpdatePreloadingSingleStep(false);
        }
        else
            manager.AddToQueue(*operations[1]);
        manager.AddToQueue(*operations[2]);
        manager.Stop();
        EXPECT_FALSE(manager.IsThreadRunning());
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(waiters[i].releases, 1) << round << " " << i;
            EXPECT_EQ(waiters[i].completions, operations[i]->IsDone() ? 1 : 0) << round << " " << i;
            EXPECT_EQ(operations[i]->GetRefCount(), 1) << round << " " << i;
            operations[i]->Release();
        }
        s_Journal.Take();
    }
}
// The player's coroutine hooks and this manager: a coroutine yielding the
// script call's operation resumes after its completion; a coroutine whose
// behaviour goes first never resumes. Either way only the handle's reference
// is left.
class PreloadScriptTest : public PreloadTest
{
protected:
    void SetUp() override
    {
        PreloadTest::SetUp();
        SetPreloadManagerHooks(&m_Manager);
        SetCoroutineAsyncHooks(&m_Hooks);
        m_GameObject = CreateGameObject("Waiter", "Transform", nullptr);
        EngineString error;
        m_Behaviour = static_cast<MonoBehaviour*>(AddComponent(
            *m_GameObject, MonoBehaviour::kClassID, ToScriptingClass(monotest::FindScriptClass("UnloadWaiter")), &error));
        ASSERT_NE(m_Behaviour, nullptr) << error;
    }
    void TearDown() override
    {
        if (m_GameObject != nullptr)
            DestroyObjectChecked(m_GameObject);
        m_Manager.Stop();
        SetCoroutineAsyncHooks(nullptr);
        SetPreloadManagerHooks(nullptr);
        UnloadWaiter::s_Operation.Reset();
        UnloadWaiter::s_Second.Reset();
        managed::RunPendingFinalizers();
        PreloadTest::TearDown();
    }
    AsyncOperation* Native() { return static_cast<AsyncOperation*>(UnloadWaiter::s_Operation->m_Ptr); }
    void RunUntilDone()
    {
        LogCapture log; // the collection's report
        StepUntilIdle();
    }

    PlayerCoroutineAsyncHooks m_Hooks;
    GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
};

TEST_F(PreloadScriptTest, ACoroutineWaitingOnAnOperationResumesAfterItsCompletion)
{
    ASSERT_NE(m_Behaviour->StartCoroutineByName("WaitForUnload", nullptr), nullptr);
    EXPECT_EQ(s_Journal.Take(), (std::vector<std::string>{"yield"}));
    ASSERT_NE(UnloadWaiter::s_Operation.Get(), nullptr);
    EXPECT_EQ(m_Hooks.GetNativeAsyncOperation(UnloadWaiter::s_Operation.Get()), Native());
    EXPECT_EQ(m_Hooks.GetNativeAsyncOperation(m_Behaviour->GetInstance()), nullptr);
    EXPECT_TRUE(Native()->HasCoroutineCallback());
    EXPECT_EQ(Native()->GetRefCount(), 3); // the handle's, the queue's, the coroutine's

    RunUntilDone();
    EXPECT_EQ(s_Journal.Take(), (std::vector<std::string>{"resumed"}));
    EXPECT_EQ(m_Behaviour->GetCoroutineCount(), 0);
    EXPECT_TRUE(UnloadWaiter::s_Operation->get_isDone());
    EXPECT_EQ(Native()->GetRefCount(), 1);
}

// Resumed by the first, the coroutine gives it back before it waits on the
// second; stopped after that (waiting a frame), it gives back nothing more.
TEST_F(PreloadScriptTest, ACoroutineWaitingOnTwoOperationsInTurnHoldsOneAtATime)
{
    m_Behaviour->StartCoroutineByName("WaitTwice", nullptr);
    RunUntilDone(); // the first's callback queues the second, which runs too
    EXPECT_EQ(s_Journal.Take(), (std::vector<std::string>{"second"}));
    EXPECT_EQ(Native()->GetRefCount(), 1);
    AsyncOperation* second = static_cast<AsyncOperation*>(UnloadWaiter::s_Second->m_Ptr);
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_EQ(m_Behaviour->GetCoroutineCount(), 1); // waits for the next frame
    m_Behaviour->StopAllCoroutines();
    EXPECT_EQ(m_Behaviour->GetCoroutineCount(), 0);
    EXPECT_EQ(second->GetRefCount(), 1);
}

TEST_F(PreloadScriptTest, ACoroutineWhoseBehaviourIsDestroyedNeverResumes)
{
    m_Behaviour->StartCoroutineByName("WaitForUnload", nullptr);
    s_Journal.Take();
    managed::Ref<VelmoEngine::AsyncOperation> handle = UnloadWaiter::s_Operation;
    DestroyObjectChecked(m_GameObject);
    m_GameObject = nullptr;
    EXPECT_FALSE(Native()->HasCoroutineCallback());

    RunUntilDone();
    EXPECT_TRUE(s_Journal.Take().empty());
    EXPECT_TRUE(handle->get_isDone());
    EXPECT_EQ(Native()->GetRefCount(), 1);
}

TEST_F(PreloadTest, TheReloadWaitsForTheGlobalPreloadQueue)
{
    InstallPreloadHooks();
    TestOperation* operation = new TestOperation("global");
    GetPreloadManager().AddToQueue(*operation);
    PlayerMonoManagerServices services;
    services.WaitForAllBackgroundOperations();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    operation->Release();
    UninstallPreloadHooks();
    DestroyPreloadManager();
    EXPECT_EQ(GetPreloadManagerPtr(), nullptr);
}
} // namespace
} // namespace preloadtest
