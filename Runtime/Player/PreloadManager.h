#pragma once
// The preload thread "VelmoPreload" and its queue. Operations queued from the
// main thread run one at a time on the thread (highest priority first, ties
// in queue order); an operation with a main-thread step is handed back and
// the thread waits until the main thread has integrated it; completion
// callbacks run on the main thread in the step after the operation finished.
// The thread starts with the first queued operation and runs until Stop.
//
// The player loop calls UpdatePreloading once per frame; start-up and the
// bundle code use the blocking WaitForAllOperations and Lock/UnlockPreloading.
// All public members: main thread.
//
// Locks: the operation mutex before the queue mutex. The thread waits for
// work on a condition variable over the queue and the quit flag (so Stop
// wakes it under the queue lock); the main thread's blocking waits wait on a
// progress signal the thread raises, each bounded by its old poll interval.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Scene/PreloadManagerHooks.h"

namespace managed
{
class Domain;
}
class PersistentManager;

// The preload thread's stack; sanitizer builds need more for their shadow frames.
#if defined(VELMO_SANITIZE)
inline constexpr size_t kPreloadThreadStackSize = 4 * 524288;
#else
inline constexpr size_t kPreloadThreadStackSize = 524288;
#endif
inline constexpr const char* kPreloadThreadName = "VelmoPreload";

// Seconds of thread-read object integration per step for a thread priority:
// 0 -> 2 ms, 1 -> 4 ms, 2 -> 10 ms, 4 -> 50 ms, any other -> 4 ms.
double PreloadIntegrationBudget(SInt32 threadPriority);

class PreloadManager final : public PreloadManagerHooks
{
public:
    PreloadManager();
    // Stops the thread (queued operations are released without callbacks).
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Retains the operation and queues it; the thread starts at the next step.
    void AddToQueue(PreloadManagerOperation& operation) override;

    // The player loop's step: WaitForAllOperations when a queued or running
    // operation must complete next frame, else (not frame-locked) one step
    // without forcing.
    void UpdatePreloading();
    // Starts the thread when work is queued, integrates thread-read objects
    // within the priority's budget, runs a handed-over operation's main-thread
    // step (when it allows scene activation or forceIntegration), then the
    // completion callbacks of finished operations (each then released).
    void UpdatePreloadingSingleStep(bool forceIntegration);
    // Steps until nothing is queued or running, then runs the last
    // callbacks. An integration held by allow-scene-activation false is
    // allowed first, with a warning: nothing else could release it while the
    // main thread waits here.
    void WaitForAllOperations();
    bool IsLoadingOrQueued();
    // Steps until the operation mutex is taken: no operation runs until
    // UnlockPreloading.
    void LockPreloading();
    void UnlockPreloading();
    // Ends the thread (a waiting integration is forced), runs the finished
    // operations' callbacks, and releases the never-started ones after
    // CleanupCoroutine (their coroutines are dropped without resuming).
    void Stop();

    // Application.backgroundLoadingPriority: the thread's priority field
    // (0 low, 1 below normal, 2 normal, 4 high; reads 2 until changed). A
    // set applies only while the thread runs; before it has no effect.
    SInt32 GetThreadPriority() const { return m_Thread.GetPriority(); }
    void SetThreadPriority(SInt32 priority);
    bool IsThreadRunning() const { return m_Thread.IsRunning(); }

    // Frame-locked (the headless player), UpdatePreloading runs every
    // operation to its end within the step, but for one held by allow scene
    // activation false (and what is queued behind it): a load then takes the
    // same frames however fast the machine is. Otherwise a step only waits
    // briefly for the thread and integrates within the priority's budget.
    void SetFrameLocked(bool locked) { m_FrameLocked = locked; }
    bool IsFrameLocked() const { return m_FrameLocked; }

private:
    static SInt32 PreloadThread(void* manager);
    void RunThread();
    // Takes the next operation (queue lock held); null when the queue is empty.
    PreloadManagerOperation* TakeNextOperation();
    void RunCompletionCallbacks();
    // Allows a held integration (with a warning); true when one was held.
    bool AllowHeldActivation();
    // Thread side: something the main thread may be waiting for happened.
    void SignalProgress();
    // Main thread: waits until SignalProgress after the count 'seen', at most 'seconds'.
    void WaitForProgress(std::uint64_t seen, double seconds);
    std::uint64_t ProgressCount();
    // An integration handed over and not yet taken: the thread's own or the persistent manager's.
    bool HasHandedOverWork(PersistentManager* persistent) const;
    static void IntegrationRequested(void* manager);
    // An integration handed over and held by allow scene activation false.
    bool IsActivationHeld() const;
    // The frame-locked step: WaitForAllOperations without forcing a held activation.
    void CompleteUnheldOperations();

    Thread m_Thread;
    Semaphore m_IntegrationSemaphore;  // the thread's rendezvous with the main thread's integration
    Mutex m_OperationMutex;            // held by the thread while it performs an operation

    std::mutex m_QueueMutex;           // guards everything below but the pending slot and the domain
    std::condition_variable m_QueueChanged;   // the thread: queue not empty or quit
    std::condition_variable m_Progress;       // the main thread: the progress count moved
    std::vector<PreloadManagerOperation*> m_Queue;     // not started; one reference each
    std::vector<PreloadManagerOperation*> m_Finished;  // callbacks still to run; one reference each
    PreloadManagerOperation* m_Current = nullptr;
    bool m_QuitRequested = false;
    std::uint64_t m_ProgressCount = 0;

    std::atomic<PreloadManagerOperation*> m_IntegrationPending{nullptr};
    managed::Domain* m_Domain = nullptr; // written before the thread starts, cleared by it
    bool m_Stopping = false;             // main thread: no start while Stop runs
    bool m_FrameLocked = false;          // main thread
};

// The one manager, created (and installed as the preload queue below the
// player) on first use.
PreloadManager& GetPreloadManager();
// The manager when it exists, else null.
PreloadManager* GetPreloadManagerPtr();
// Stops and deletes the manager; the default queue comes back.
void DestroyPreloadManager();
