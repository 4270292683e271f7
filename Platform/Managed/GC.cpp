#include "Platform/Managed/GC.h"

#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/CycleCollector.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Object.h"

#include <mutex>
#include <vector>

namespace managed {

namespace detail {
bool IsFinalizerThread(); // Runtime.cpp
void CollectCyclesIfDue(); // CycleCollector.cpp
} // namespace detail

namespace {
struct FinalizerQueue
{
    std::mutex mutex;
    std::vector<const Object*> pending;
};
FinalizerQueue& GetQueue()
{
    // Never destroyed: objects may be released during static destruction, and what is still queued at exit stays
    // reachable rather than reported as leaked.
    static FinalizerQueue* queue = new FinalizerQueue;
    return *queue;
}
thread_local bool t_RunningFinalizers = false;
} // namespace

void detail::QueueForFinalization(const Object* object) noexcept
{
    FinalizerQueue& queue = GetQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    try
    {
        queue.pending.push_back(object);
    }
    catch (...)
    {
        // Out of memory: the object is leaked rather than finalized on the wrong thread.
    }
}

struct FinalizerAccess
{
    static void Finalize(Object* object)
    {
        object->m_FinalizerRegistered.store(false, std::memory_order_release);
        // Held while the finalizer runs, so that references it takes and drops do not delete the object under it;
        // a reference it keeps resurrects the object, which is then deleted normally when that one goes.
        object->AddRef();
        try
        {
            object->Finalize();
        }
        catch (...)
        {
            Ref<Exception> exception = CurrentExceptionAsManaged();
            ReportError("Exception in finalizer: %s", exception ? exception->GetMessageUtf8().c_str() : "(unknown)");
        }
        object->Release();
    }
};

size_t RunPendingFinalizers()
{
    if (t_RunningFinalizers || !detail::IsFinalizerThread())
        return 0;
    detail::CollectCyclesIfDue();
    t_RunningFinalizers = true;
    FinalizerQueue& queue = GetQueue();
    size_t count = 0;
    std::vector<const Object*> batch;
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(queue.mutex);
            batch.swap(queue.pending);
        }
        if (batch.empty())
            break;
        for (const Object* object : batch)
        {
            FinalizerAccess::Finalize(const_cast<Object*>(object));
            ++count;
        }
        batch.clear();
    }
    t_RunningFinalizers = false;
    return count;
}

void CollectGarbage()
{
    // Finalized objects may be what still held a cycle.
    RunPendingFinalizers();
    if (CollectCycles() > 0)
        RunPendingFinalizers();
}

size_t GetPendingFinalizerCount()
{
    FinalizerQueue& queue = GetQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    return queue.pending.size();
}

} // namespace managed
