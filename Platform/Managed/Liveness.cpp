#include "Platform/Managed/Liveness.h"

#include "Platform/Managed/CycleCollector.h"
#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/GCHandle.h"
#include "Platform/Managed/Image.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace managed {

namespace detail {
// The walk's hold on the collector's lock (CycleCollector.cpp).
void LockCollectorForWalk();
void UnlockCollectorForWalk();
bool IsWalkThread();
} // namespace detail

struct LivenessAccess
{
    static bool IsMarked(const Object* object) { return object->m_WalkMark; }
    static void SetMark(Object* object, bool mark) { object->m_WalkMark = mark; }
};

namespace {
constexpr int kBatchSize = 64;
// A scan drains the queue after every this many references, so that wide arrays keep the queue short.
constexpr uint32_t kDrainInterval = 64;
constexpr size_t kMinimumCapacity = 1000;
} // namespace

// One walk, from LivenessBegin to LivenessEnd.
struct LivenessState
{
    // Where the objects of the current call begin in collected.
    size_t firstIndex = 0;
    // Every object marked since the begin, in marking order. Held, so that nothing the walk reached is freed
    // before its end (not even by the walking thread); growing moves the references and keeps the marks.
    std::vector<Ref<Object>> collected;
    // Marked objects whose references are still to be traced, used as a stack.
    std::vector<Object*> queue;
    Class* filterClass = nullptr;
    LivenessCallback callback = nullptr;
    void* userData = nullptr;
    std::thread::id thread;
};

namespace {

int FilterTest(const Object* object, const LivenessState& state)
{
    const Class* klass = object ? object->GetClass() : nullptr;
    if (!klass)
        return 0;
    if (klass->ReportsToAssetCollection())
        return 2;
    if (!state.filterClass)
        return 1;
    return klass->IsSubclassOf(state.filterClass, false) ? 1 : 0;
}

// Pushes onto a walk array, doubling it first when it is full.
template <class T>
void Push(std::vector<T>& array, T value)
{
    if (array.size() == array.capacity())
        array.reserve(std::max<size_t>(array.capacity() * 2, kMinimumCapacity));
    array.push_back(std::move(value));
}

void Mark(Object* object, LivenessState& state)
{
    if (!object || LivenessAccess::IsMarked(object))
        return;
    const Class* klass = object->GetClass();
    const bool holds = klass && klass->HoldsTracedReferences();
    // An object that leads nowhere and is not wanted is left alone.
    if (!holds && FilterTest(object, state) == 0)
        return;
    Push(state.collected, Ref<Object>(object));
    LivenessAccess::SetMark(object, true);
    if (holds)
        Push(state.queue, object);
}

// The cycle collector's tracing, marking what it visits.
class WalkTracer final : public Tracer
{
public:
    explicit WalkTracer(LivenessState& state) : m_State(state) {}

    // Traces the queued objects until the queue is empty.
    void Drain()
    {
        while (!m_State.queue.empty())
        {
            Object* object = m_State.queue.back();
            m_State.queue.pop_back();
            const Class* klass = object->GetClass();
            if (!klass)
            {
                ReportError("Reachability walk: an object without a class was queued");
                continue;
            }
            // A drain inside a scan comes back to the outer scan's count.
            const uint32_t outerVisits = m_Visits;
            const bool outerScanning = m_Scanning;
            m_Visits = 0;
            m_Scanning = true;
            klass->Trace(object, *this);
            m_Visits = outerVisits;
            m_Scanning = outerScanning;
        }
    }

private:
    void Visit(Object* target) override
    {
        Mark(target, m_State);
        if (m_Scanning && ++m_Visits % kDrainInterval == 0)
            Drain();
    }

    LivenessState& m_State;
    uint32_t m_Visits = 0;
    bool m_Scanning = false;
};

// Hands the objects collected since the call's first index that pass the filter to the callback, 64 at a time.
void Report(LivenessState& state)
{
    void* batch[kBatchSize];
    int count = 0;
    for (size_t i = state.firstIndex; i < state.collected.size(); ++i)
    {
        Object* object = state.collected[i].Get();
        const int test = FilterTest(object, state);
        if (test == 0)
            continue;
        batch[count++] = test == 2 ? reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(object) | 1) : object;
        if (count == kBatchSize)
        {
            state.callback(batch, count, state.userData);
            count = 0;
        }
    }
    if (count > 0)
        state.callback(batch, count, state.userData);
}

// A state usable on this thread; anything else is reported.
bool CheckState(const LivenessState* state, const char* operation)
{
    if (!state)
    {
        ReportError("%s: no open reachability walk", operation);
        return false;
    }
    if (state->thread != std::this_thread::get_id())
    {
        ReportError("%s: the walk was begun on another thread", operation);
        return false;
    }
    return true;
}

void StartCall(LivenessState& state)
{
    state.firstIndex = state.collected.size();
    state.queue.clear();
}

} // namespace

LivenessState* LivenessBegin(Class* filterClass, uint32_t capacityHint, LivenessCallback callback, void* userData)
{
    if (!callback)
    {
        ReportError("LivenessBegin: null callback");
        return nullptr;
    }
    if (detail::IsWalkThread())
    {
        ReportError("LivenessBegin: a walk is open on this thread already");
        return nullptr;
    }
    auto* state = new LivenessState;
    const size_t expected = std::max<size_t>(capacityHint, kMinimumCapacity);
    state->collected.reserve(4 * expected);
    state->queue.reserve(expected);
    state->filterClass = filterClass;
    state->callback = callback;
    state->userData = userData;
    state->thread = std::this_thread::get_id();
    detail::LockCollectorForWalk();
    return state;
}

void LivenessFromStatics(LivenessState* state)
{
    if (!CheckState(state, "LivenessFromStatics"))
        return;
    StartCall(*state);
    WalkTracer tracer(*state);
    // The core library's statics are the runtime's own (type objects, caches), never the scripts'.
    const Image* corlib = GetCoreClasses().object->GetImage();
    for (const Image* image : Image::GetRegisteredImages())
    {
        if (image == corlib)
            continue;
        const size_t count = image->GetClassCount();
        for (size_t i = 0; i < count; ++i)
            if (const Class* klass = image->GetClass(i); klass && !klass->GetStaticFields().empty())
                klass->TraceStaticFields(tracer);
    }
    tracer.Drain();
    Report(*state);
}

void LivenessFromRoot(Object* root, LivenessState* state)
{
    if (!CheckState(state, "LivenessFromRoot"))
        return;
    if (!root || !root->GetClass())
    {
        ReportError("LivenessFromRoot: %s root", root ? "an undeclared" : "a null");
        return;
    }
    StartCall(*state);
    // Scanned, not marked: the root itself is not reported.
    state->queue.push_back(root);
    WalkTracer tracer(*state);
    tracer.Drain();
    Report(*state);
}

void LivenessEnd(LivenessState* state)
{
    if (!CheckState(state, "LivenessEnd"))
        return;
    for (const Ref<Object>& object : state->collected)
        LivenessAccess::SetMark(object.Get(), false);
    detail::UnlockCollectorForWalk();
    // The walk's references go after the lock: an object they were the last to hold is freed as usual.
    delete state;
}

int LivenessFilterTest(Object* object, LivenessState* state)
{
    if (!state)
    {
        ReportError("LivenessFilterTest: no open reachability walk");
        return 0;
    }
    return FilterTest(object, *state);
}

int32_t GetUnexplainedReferenceCount(Object* object)
{
    if (!object)
        return 0;
    const int32_t walkHold = LivenessAccess::IsMarked(object) ? 1 : 0;
    return object->GetRefCount() - static_cast<int32_t>(GetObjectGCHandleCount(object)) - walkHold;
}

bool ClassIsInterfaceOrGenericParameter(const Class* klass)
{
    return klass && (klass->GetTypeAttributes() & kTypeAttributeInterface) != 0;
}

bool ClassIsAbstract(const Class* klass)
{
    return klass && (klass->GetTypeAttributes() & kTypeAttributeAbstract) != 0;
}

} // namespace managed
