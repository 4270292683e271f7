/*
 * Carries loading operations between the main thread and one worker thread. AddToQueue puts a
 * retained operation in m_Queue, RunThread moves it to m_Current and performs it,
 * m_IntegrationPending offers it to the main thread if it has a step there, and m_Finished keeps
 * it until its callback has run. UpdatePreloadingSingleStep is the main thread's half of that
 * path, and the blocking waits are loops around it. These loops read the progress count before a
 * step and sleep only while it has not moved since.
 */
#include "Runtime/Player/PreloadManager.h"

#include <algorithm>
#include <chrono>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scene/TextureModuleHooks.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
PreloadManager* s_Manager = nullptr;

// The old poll intervals, now the longest a blocking wait sleeps without a signal.
constexpr double kStepWait = 0.001;
constexpr double kWaitForAllWait = 0.020;
constexpr double kStopWait = 0.010;
constexpr double kLockWait = 0.004;

constexpr const char* kHeldActivationWarning =
    "A loading operation held by allowSceneActivation = false was activated: waiting for every loading operation "
    "needs it to finish.";

std::chrono::duration<double> Seconds(double seconds) { return std::chrono::duration<double>(seconds); }
} // namespace

double PreloadIntegrationBudget(SInt32 threadPriority)
{
    switch (threadPriority)
    {
        case kThreadPriorityLow: return 0.002;
        case kThreadPriorityBelowNormal: return 0.004;
        case kThreadPriorityNormal: return 0.010;
        case kThreadPriorityHigh: return 0.050;
        default: return 0.004;
    }
}

PreloadManager::PreloadManager()
{
    m_Thread.SetName(kPreloadThreadName);
}

PreloadManager::~PreloadManager()
{
    Stop();
}

void PreloadManager::AddToQueue(PreloadManagerOperation& operation)
{
    // This reference travels with the operation through m_Queue, m_Current and m_Finished;
    // RunCompletionCallbacks gives it up, or Stop for an operation that never started.
    operation.Retain();
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    m_Queue.push_back(&operation);
    m_QueueChanged.notify_one();
}

// ---------------------------------------------------------------------------
// The preload thread

SInt32 PreloadManager::PreloadThread(void* manager)
{
    static_cast<PreloadManager*>(manager)->RunThread();
    return 0;
}

PreloadManagerOperation* PreloadManager::TakeNextOperation()
{
    if (m_Queue.empty())
        return nullptr;
    // The first of the highest priority: a later one wins only when strictly higher.
    auto best = m_Queue.begin();
    // With priorities 1, 5, 5 the best goes from 1 to the first 5; the last fails 5 > 5, so the
    // earlier one is taken.
    int bestPriority = (*best)->GetPriority();
    for (auto it = m_Queue.begin() + 1; it != m_Queue.end(); ++it)
    {
        const int priority = (*it)->GetPriority();
        if (priority > bestPriority)
        {
            best = it;
            bestPriority = priority;
        }
    }
    PreloadManagerOperation* operation = *best;
    // Erasing keeps the rest in queue order, which the tie rule depends on.
    m_Queue.erase(best);
    return operation;
}

void PreloadManager::RunThread()
{
    const bool attached = m_Domain != nullptr && AttachScriptingThread(m_Domain) != nullptr;
    m_Domain = nullptr;

    for (;;)
    {
        PreloadManagerOperation* operation;
        {
            std::unique_lock<std::mutex> lock(m_QueueMutex);
            m_QueueChanged.wait(lock, [this] { return m_QuitRequested || !m_Queue.empty(); });
            // Tested before an operation is taken, so what is still queued at quit stays in
            // m_Queue for Stop to release.
            if (m_QuitRequested)
                break;
            // Leaving the queue and becoming m_Current happen under one lock; otherwise
            // IsLoadingOrQueued could see the operation in neither place and report idle.
            operation = TakeNextOperation();
            m_Current = operation;
        }

        m_OperationMutex.Lock();
        operation->Perform();
        if (operation->HasIntegrateMainThread())
        {
            // Stored before the signal, so a main thread woken by it finds the operation in the
            // slot.
            m_IntegrationPending.store(operation, std::memory_order_seq_cst);
            // Released for the wait: LockPreloading does not force a held activation, so it could
            // never get the mutex while such an operation kept it.
            m_OperationMutex.Unlock();
            SignalProgress();
            m_IntegrationSemaphore.WaitForSignal();
            m_OperationMutex.Lock();
        }
        {
            // Entering m_Finished and clearing m_Current are one change under the lock. The count
            // is raised here directly because SignalProgress would lock the same non-recursive
            // mutex again.
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            m_Finished.push_back(operation);
            m_Current = nullptr;
            ++m_ProgressCount;
            m_Progress.notify_all();
        }
        m_OperationMutex.Unlock();
    }

    if (attached)
        DetachScriptingThread();
}

void PreloadManager::SignalProgress()
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    ++m_ProgressCount;
    m_Progress.notify_all();
}

void PreloadManager::IntegrationRequested(void* manager)
{
    // Takes the queue mutex, so the callback must not be raised by code that holds it.
    static_cast<PreloadManager*>(manager)->SignalProgress();
}

// ---------------------------------------------------------------------------
// Main thread

std::uint64_t PreloadManager::ProgressCount()
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    return m_ProgressCount;
}

// Comparing counts means no signal is lost: if the caller saw 7 and the thread raised it to 8
// before the wait began, the wait returns at once.
void PreloadManager::WaitForProgress(std::uint64_t seen, double seconds)
{
    std::unique_lock<std::mutex> lock(m_QueueMutex);
    m_Progress.wait_for(lock, Seconds(seconds), [this, seen] { return m_ProgressCount != seen; });
}

bool PreloadManager::HasHandedOverWork(PersistentManager* persistent) const
{
    // A held activation counts as well, so a step does not spend its short wait on a thread that
    // is itself waiting for the main thread.
    return m_IntegrationPending.load(std::memory_order_seq_cst) != nullptr ||
           (persistent != nullptr && persistent->IsIntegrationRequested());
}

void PreloadManager::UpdatePreloadingSingleStep(bool forceIntegration)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    bool start = false;
    {
        std::unique_lock<std::mutex> lock(m_QueueMutex);
        const bool busy = !m_Queue.empty() || m_Current != nullptr;
        // Not while stopping: the thread may just have ended, leaving the queue to be dropped.
        start = !m_Stopping && !m_Thread.IsRunning() && !m_Queue.empty();
        // Stop leaves the quit flag set; a restarted thread would end at once if it were not
        // cleared here.
        if (start)
            m_QuitRequested = false;
        // Lets the thread get on with its work; taken only when there is some.
        // Work already handed over (signalled before this step) needs no wait.
        if (busy && !start && !HasHandedOverWork(persistent))
        {
            const std::uint64_t seen = m_ProgressCount;
            m_Progress.wait_for(lock, Seconds(kStepWait), [this, seen] { return m_ProgressCount != seen; });
        }
    }

    if (start)
    {
        // The domain and the callback are set before the thread exists, so it can read m_Domain
        // without a lock and its first operation's integration requests already wake the main
        // thread.
        m_Domain = GetScriptingCurrentDomain();
        if (persistent != nullptr)
            persistent->SetIntegrationRequestCallback(&PreloadManager::IntegrationRequested, this);
        // The priority field is kept (it chooses the integration budget below).
        m_Thread.StartThread(&PreloadManager::PreloadThread, this, kPreloadThreadStackSize);
    }

    // The blocking waits go through this step too, so the texture queues are served while the main
    // thread waits.
    TextureModuleHooks& textures = GetTextureModuleHooks();
    textures.UpdateThreadedTextureUploads();
    // The procedural queue while the load's materials are queued; stopping drops its requests.
    if (textures.IsProceduralTextureQueueBusy())
        textures.UpdateProceduralTextureQueue(m_Stopping);

    if (persistent != nullptr)
        persistent->IntegrateThreadedObjects(PreloadIntegrationBudget(m_Thread.GetPriority()));

    PreloadManagerOperation* pending = m_IntegrationPending.load(std::memory_order_seq_cst);
    if (pending != nullptr && (forceIntegration || pending->GetAllowSceneActivation()))
    {
        // The slot must be empty before the semaphore is signalled: the thread may then hand over
        // its next operation, and a late clear would wipe that one and leave the thread waiting.
        // Clearing it before the integration also keeps a nested step from integrating the same
        // operation twice.
        m_IntegrationPending.store(nullptr, std::memory_order_seq_cst);
        pending->IntegrateMainThread();
        std::atomic_thread_fence(std::memory_order_seq_cst);
        m_IntegrationSemaphore.Signal();
    }

    RunCompletionCallbacks();
}

void PreloadManager::RunCompletionCallbacks()
{
    std::vector<PreloadManagerOperation*> finished;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        // Swapped out so that the callbacks run without the queue lock; one that queues another
        // operation would otherwise deadlock in AddToQueue.
        finished.swap(m_Finished);
    }
    for (PreloadManagerOperation* operation : finished)
    {
        operation->InvokeCoroutineCallback();
        operation->Release();
    }
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        // One such operation anywhere makes the whole queue complete, including what is ahead of
        // it and behind it. The lock ends with this block because the waits below take it
        // themselves.
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        mustComplete = m_Current != nullptr && m_Current->MustCompleteNextFrame();
        for (PreloadManagerOperation* operation : m_Queue)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
    }
    if (mustComplete)
        WaitForAllOperations();
    else if (m_FrameLocked)
        CompleteUnheldOperations();
    else
        UpdatePreloadingSingleStep(false);
}

bool PreloadManager::IsActivationHeld() const
{
    PreloadManagerOperation* pending = m_IntegrationPending.load(std::memory_order_seq_cst);
    return pending != nullptr && !pending->GetAllowSceneActivation();
}

void PreloadManager::CompleteUnheldOperations()
{
    // With A free, B held and C queued behind B, the loop finishes A, ends once B is handed over,
    // and leaves C in the queue.
    while (IsLoadingOrQueued() && !IsActivationHeld())
    {
        // Read before the step, so a signal raised during the step makes the wait below return
        // immediately.
        const std::uint64_t seen = ProgressCount();
        UpdatePreloadingSingleStep(false);
        PersistentManager* persistent = GetPersistentManagerPtr();
        // The hold is tested again because B may have been handed over during the step; sleeping
        // then would only delay the frame.
        if ((persistent == nullptr || !persistent->HasThreadedObjectsToIntegrate()) && !IsActivationHeld())
            WaitForProgress(seen, kWaitForAllWait);
    }
    RunCompletionCallbacks();
}

bool PreloadManager::AllowHeldActivation()
{
    // Only the main thread clears the slot, so the operation stays pending meanwhile.
    PreloadManagerOperation* pending = m_IntegrationPending.load(std::memory_order_seq_cst);
    if (pending == nullptr || pending->GetAllowSceneActivation())
        return false;
    WarningString(kHeldActivationWarning);
    // Stays set on the operation, so its activation remains allowed after this step.
    pending->SetAllowSceneActivation(true);
    return true;
}

void PreloadManager::WaitForAllOperations()
{
    while (IsLoadingOrQueued())
    {
        const std::uint64_t seen = ProgressCount();
        // An operation handed over and held during this step is not forced by it; its signal moves
        // the count, the wait falls through and the next pass allows it.
        UpdatePreloadingSingleStep(AllowHeldActivation());
        PersistentManager* persistent = GetPersistentManagerPtr();
        if (persistent == nullptr || !persistent->HasThreadedObjectsToIntegrate())
            WaitForProgress(seen, kWaitForAllWait);
    }
    // The last operation's callbacks (it finished after the last step).
    RunCompletionCallbacks();
}

bool PreloadManager::IsLoadingOrQueued()
{
    // Both tests are needed: the mutex is still locked just after m_Current is cleared, and
    // m_Current is still set while the thread waits for integration with the mutex released.
    if (m_OperationMutex.IsLocked())
        return true;
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    return m_Current != nullptr || !m_Queue.empty();
}

void PreloadManager::LockPreloading()
{
    // Steps between attempts, since the operation that holds the mutex may need main-thread work
    // to finish. An operation waiting for its integration does not hold it, so the lock can be won
    // with one pending.
    while (!m_OperationMutex.TryLock())
    {
        const std::uint64_t seen = ProgressCount();
        UpdatePreloadingSingleStep(false);
        WaitForProgress(seen, kLockWait);
    }
}

void PreloadManager::UnlockPreloading()
{
    m_OperationMutex.Unlock();
}

void PreloadManager::Stop()
{
    m_Stopping = true;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        // Looked at only between operations, so the one in progress still runs to its end.
        m_QuitRequested = true;
        m_QueueChanged.notify_all();
    }
    while (m_Thread.IsRunning())
    {
        const std::uint64_t seen = ProgressCount();
        // Forced, so an integration the thread waits for is never left blocked.
        UpdatePreloadingSingleStep(true);
        // The thread raises no signal when it exits, so this wait can last its full 10 ms; the
        // test skips it if the thread has already ended.
        if (m_Thread.IsRunning())
            WaitForProgress(seen, kStopWait);
    }
    m_Thread.WaitForExit(false);
    // The callback holds a pointer to this manager and must not outlive it.
    if (PersistentManager* persistent = GetPersistentManagerPtr())
        persistent->SetIntegrationRequestCallback(nullptr, nullptr);

    RunCompletionCallbacks();
    std::vector<PreloadManagerOperation*> unstarted;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        unstarted.swap(m_Queue);
    }
    for (PreloadManagerOperation* operation : unstarted)
    {
        operation->CleanupCoroutine();
        operation->Release();
    }
    m_Domain = nullptr;
    // From here a step may start a new thread, so the manager can be used again after Stop.
    m_Stopping = false;
}

void PreloadManager::SetThreadPriority(SInt32 priority)
{
    if (m_Thread.IsRunning())
        m_Thread.SetPriority(priority);
}

// ---------------------------------------------------------------------------

PreloadManager& GetPreloadManager()
{
    if (s_Manager == nullptr)
    {
        s_Manager = new PreloadManager();
        SetPreloadManagerHooks(s_Manager);
    }
    return *s_Manager;
}

PreloadManager* GetPreloadManagerPtr() { return s_Manager; }

void DestroyPreloadManager()
{
    if (s_Manager == nullptr)
        return;
    // Removed first, so operations queued through the hooks during the destructor's Stop do not
    // reach this manager. s_Manager is cleared last: a GetPreloadManager call from a callback then
    // creates no second one.
    SetPreloadManagerHooks(nullptr);
    delete s_Manager;
    s_Manager = nullptr;
}
