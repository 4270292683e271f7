#pragma once
// The player's preload manager as the folders below the player see it: the
// base of the operations it runs and the queue they are handed to. The
// player derives from PreloadManagerHooks and installs its manager; the
// default is a process without a player, which runs a queued operation at
// once on the calling thread (Perform, the main-thread step, completion).
// Main thread.
#include <atomic>
#include "Runtime/Core/Misc/AsyncOperation.h"

// An operation of the preload queue: Perform runs on the preload thread,
// then, when HasIntegrateMainThread, IntegrateMainThread on the main thread.
// Starts with priority 0, not done, progress 0.
class PreloadManagerOperation : public AsyncOperation
{
public:
    bool IsDone() override { return m_Done.load(std::memory_order_acquire); }
    float GetProgress() override { return m_Progress.load(std::memory_order_relaxed); }
    // Read by the preload thread when it picks the next operation.
    int GetPriority() override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    virtual void Perform() = 0;
    virtual bool IntegrateMainThread() = 0;
    virtual bool HasIntegrateMainThread() = 0;
    virtual bool MustCompleteNextFrame() = 0;

protected:
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }
    // Release: whoever sees the done flag sees the progress and the results.
    void SetDone() { m_Done.store(true, std::memory_order_release); }

private:
    std::atomic<int> m_Priority{0};
    std::atomic<bool> m_Done{false};
    std::atomic<float> m_Progress{0.0f};
};

class PreloadManagerHooks
{
public:
    // Queues the operation; the queue takes a reference of its own. The
    // default runs it now: Perform, the main-thread step when it has one,
    // then its completion.
    virtual void AddToQueue(PreloadManagerOperation& operation);

protected:
    PreloadManagerHooks() = default;
    ~PreloadManagerHooks() = default;
};

// Null puts the defaults back; the caller keeps the object alive.
void SetPreloadManagerHooks(PreloadManagerHooks* hooks);
PreloadManagerHooks& GetPreloadManagerHooks();
