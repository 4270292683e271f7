#include "Platform/Managed/CycleCollector.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/ErrorReport.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace managed {

namespace detail {
bool IsFinalizerThread(); // Runtime.cpp
} // namespace detail

namespace {
constexpr size_t kDefaultThreshold = 10000;

// Every object of a traced class, in slot order; changed only under the mutex, which is the collector's lock.
struct TracedObjects
{
    std::mutex mutex;
    std::vector<Object*> objects;
};
TracedObjects& GetTracedObjects()
{
    // Never destroyed: objects may be released during static destruction.
    static TracedObjects* traced = new TracedObjects;
    return *traced;
}

std::atomic<size_t> g_Threshold{kDefaultThreshold};
thread_local bool t_Collecting = false;

// The reachability walk keeps the lock from its begin to its end, on its thread.
std::atomic<bool> g_WalkOpen{false};
thread_local bool t_WalkThread = false;
} // namespace

namespace detail {
// Liveness.cpp opens and closes the walk's hold on the collector's lock.
void LockCollectorForWalk()
{
    GetTracedObjects().mutex.lock();
    t_WalkThread = true;
    g_WalkOpen.store(true, std::memory_order_release);
}
void UnlockCollectorForWalk()
{
    g_WalkOpen.store(false, std::memory_order_release);
    t_WalkThread = false;
    GetTracedObjects().mutex.unlock();
}
bool IsWalkThread()
{
    return t_WalkThread;
}
// Stopping the world is cooperative: another thread that would create an object or attach while a walk is open
// waits here until the walk ends.
void WaitWhileWalkOpen()
{
    if (g_WalkOpen.load(std::memory_order_acquire) && !t_WalkThread)
        CollectorLock wait;
}
} // namespace detail

struct CollectorAccess
{
    // The list changes under the collector's lock only.
    static void List(Object* object)
    {
        std::vector<Object*>& objects = GetTracedObjects().objects;
        object->m_TraceSlot = static_cast<uint32_t>(objects.size());
        objects.push_back(object);
        object->m_Traced = true;
    }
    static void Unlist(const Object* object)
    {
        std::vector<Object*>& objects = GetTracedObjects().objects;
        Object* self = const_cast<Object*>(object);
        Object* last = objects.back();
        objects[self->m_TraceSlot] = last;
        last->m_TraceSlot = self->m_TraceSlot;
        objects.pop_back();
        self->m_Traced = false;
    }
    // The slot of a listed object, or -1; under the lock.
    static int64_t SlotOf(const Object* object) { return object->m_Traced ? static_cast<int64_t>(object->m_TraceSlot) : -1; }
    static void CountLive(Class* klass, int32_t change) { klass->m_LiveCount.fetch_add(change, std::memory_order_relaxed); }
};

CollectorLock::CollectorLock()
{
    if (!t_WalkThread)
        m_Lock = std::unique_lock<std::mutex>(GetTracedObjects().mutex);
}

Object::~Object()
{
    if (m_Traced)
    {
        // Only an object deleted without its last Ref going (the usual way unlists it first).
        CollectorLock lock;
        CollectorAccess::Unlist(this);
    }
    if (m_Class)
        CollectorAccess::CountLive(m_Class, -1);
}

void Object::SetClass(Class* klass)
{
    if (klass == m_Class)
        return;
    if (g_WalkOpen.load(std::memory_order_relaxed))
    {
        // The walking thread must not allocate managed memory until the walk ends; said, never waited for.
        if (t_WalkThread)
            ReportError("An object of class %s was created during a reachability walk",
                        klass ? klass->GetFullName().c_str() : "(none)");
        else
            detail::WaitWhileWalkOpen();
    }
    if (m_Class)
        CollectorAccess::CountLive(m_Class, -1);
    if (klass)
        CollectorAccess::CountLive(klass, 1);
    m_Class = klass;
    const bool traced = klass && klass->HoldsTracedReferences();
    if (traced == m_Traced)
        return;
    CollectorLock lock;
    if (traced)
        CollectorAccess::List(this);
    else
        CollectorAccess::Unlist(this);
}

void detail::DeleteTracedObject(const Object* object)
{
    {
        // Waits for a collection that may be tracing the object.
        CollectorLock lock;
        if (CollectorAccess::SlotOf(object) >= 0)
            CollectorAccess::Unlist(object);
    }
    delete object;
}

namespace {

// Counts, per listed object, the traced references other listed objects hold to it.
class CountingTracer final : public Tracer
{
public:
    explicit CountingTracer(std::vector<int32_t>& internal) : m_Internal(internal) {}

private:
    void Visit(Object* target) override
    {
        const int64_t slot = CollectorAccess::SlotOf(target);
        if (slot >= 0)
            ++m_Internal[static_cast<size_t>(slot)];
    }
    std::vector<int32_t>& m_Internal;
};

// Marks the listed objects a live object reaches and queues them to be traced in turn.
class MarkingTracer final : public Tracer
{
public:
    MarkingTracer(std::vector<uint8_t>& live, std::vector<uint32_t>& pending) : m_Live(live), m_Pending(pending) {}

private:
    void Visit(Object* target) override
    {
        const int64_t slot = CollectorAccess::SlotOf(target);
        if (slot < 0 || m_Live[static_cast<size_t>(slot)])
            return;
        m_Live[static_cast<size_t>(slot)] = 1;
        m_Pending.push_back(static_cast<uint32_t>(slot));
    }
    std::vector<uint8_t>& m_Live;
    std::vector<uint32_t>& m_Pending;
};

// Takes the traced references of garbage out, to be released after the collector's lock is given up.
class BreakingTracer final : public Tracer
{
public:
    BreakingTracer() : Tracer(true) {}
    void ReleaseAll()
    {
        m_Taken.clear();
        m_Kept.clear();
    }

private:
    void Visit(Object*) override {}
    void Take(Ref<Object> reference) override { m_Taken.push_back(std::move(reference)); }
    void Keep(std::shared_ptr<void> storage) override { m_Kept.push_back(std::move(storage)); }
    std::vector<Ref<Object>> m_Taken;
    std::vector<std::shared_ptr<void>> m_Kept;
};

// Trial deletion over the listed objects, under the collector's lock: a listed object whose count is not all
// explained by traced references from listed objects is a root; what no root reaches is garbage, returned held.
std::vector<Ref<Object>> FindGarbage()
{
    const std::vector<Object*>& objects = GetTracedObjects().objects;
    const size_t count = objects.size();
    // One reading of each count: the decisions below all use it.
    std::vector<int32_t> counts(count), internal(count, 0);
    for (size_t i = 0; i < count; ++i)
        counts[i] = objects[i]->GetRefCount();
    // An object at zero is being freed or waits for its finalizer: it is neither traced nor collected, so what
    // it holds counts as held from outside.
    CountingTracer counter(internal);
    for (size_t i = 0; i < count; ++i)
        if (counts[i] > 0)
            objects[i]->GetClass()->Trace(objects[i], counter);

    std::vector<uint8_t> live(count, 0);
    std::vector<uint32_t> pending;
    for (size_t i = 0; i < count; ++i)
    {
        if (counts[i] <= 0)
            live[i] = 1;
        else if (counts[i] != internal[i])  // more (held from outside) or, read mid-change, fewer: keep
        {
            live[i] = 1;
            pending.push_back(static_cast<uint32_t>(i));
        }
    }
    MarkingTracer marker(live, pending);
    while (!pending.empty())
    {
        const uint32_t slot = pending.back();
        pending.pop_back();
        objects[slot]->GetClass()->Trace(objects[slot], marker);
    }

    std::vector<Ref<Object>> garbage;
    for (size_t i = 0; i < count; ++i)
        if (!live[i])
            garbage.emplace_back(objects[i]);
    return garbage;
}

struct CollectingScope
{
    CollectingScope() { t_Collecting = true; }
    ~CollectingScope() { t_Collecting = false; }
};

} // namespace

size_t CollectCycles()
{
    if (t_Collecting || !detail::IsFinalizerThread())
        return 0;
    if (t_WalkThread)
    {
        ReportError("CollectCycles: not during a reachability walk");
        return 0;
    }
    CollectingScope scope;
    BreakingTracer breaker;
    std::vector<Ref<Object>> garbage;
    {
        CollectorLock lock;
        garbage = FindGarbage();
        for (const Ref<Object>& object : garbage)
            object->GetClass()->Trace(object.Get(), breaker);
    }
    // Outside the lock: the garbage goes by counting (its destructors, or its finalizers' queue).
    breaker.ReleaseAll();
    const size_t found = garbage.size();
    garbage.clear();
    // Counted from here: the collection's own releases left no cycle.
    detail::g_TracedReleases.store(0, std::memory_order_relaxed);
    detail::t_TracedReleases = 0;
    return found;
}

namespace detail {
// The per-frame finalizer pass collects once enough releases may have left cycles (GC.cpp).
void CollectCyclesIfDue()
{
    // This thread's releases not yet added to the shared count are counted too.
    const size_t releases = g_TracedReleases.load(std::memory_order_relaxed) + t_TracedReleases;
    if (releases < g_Threshold.load(std::memory_order_relaxed) || releases < GetTracedObjectCount())
        return;
    CollectCycles();
}
} // namespace detail

void SetCycleCollectionThreshold(size_t releases)
{
    g_Threshold.store(releases, std::memory_order_relaxed);
}

size_t GetCycleCollectionThreshold()
{
    return g_Threshold.load(std::memory_order_relaxed);
}

size_t GetTracedObjectCount()
{
    CollectorLock lock;
    return GetTracedObjects().objects.size();
}

} // namespace managed
