#include "Runtime/Scene/DelayedCallManager.h"

#include <algorithm>
#include <cmath>
#include <new>
#include "Runtime/Core/Containers/MemoryPool.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/TimeManager.h"

// --- Record memory ------------------------------------------------------------

// One pool for the records and the time map's nodes of every manager, made on
// first use with blocks that fit either and kept in the static pool list,
// which frees it at the runtime clean-up.
static MemoryPool* s_RecordPool = nullptr;

static void ForgetRecordPool() { s_RecordPool = nullptr; }
static RegisterRuntimeInitializeAndCleanup s_RecordPoolRegistration(nullptr, ForgetRecordPool, 0);

void* DelayedCallManager::AllocateRecordMemory(size_t size)
{
    if (s_RecordPool == nullptr)
    {
        // A map node is its value after the tree's colour and three links.
        const size_t blockSize = std::max(sizeof(DelayedCall), sizeof(TimeMap::value_type) + 4 * sizeof(void*));
        s_RecordPool = VELMO_NEW(MemoryPool, kMemPoolAlloc)(false, "mempoolalloc", static_cast<int>(std::max(size, blockSize)), 0x8000, kMemPoolAlloc);
        MemoryPool::RegisterStaticPool(s_RecordPool);
    }
    void* block = size <= static_cast<size_t>(s_RecordPool->GetBlockSize()) ? s_RecordPool->Allocate(size) : nullptr;
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void DelayedCallManager::FreeRecordMemory(void* p, size_t)
{
    if (s_RecordPool != nullptr)
        s_RecordPool->Deallocate(p);
}

// --- Time -----------------------------------------------------------------------

static double ActiveTime()
{
    TimeManager* timeManager = GetTimeManagerPtr();
    return timeManager != nullptr ? timeManager->GetCurTime() : 0.0;
}

static int FrameCount()
{
    TimeManager* timeManager = GetTimeManagerPtr();
    return timeManager != nullptr ? timeManager->GetFrameCount() : 0;
}

// --- DelayedCallManager -----------------------------------------------------

DelayedCallManager::DelayedCallManager(MemLabelId label, int mode) : GlobalGameManager(label, mode) {}

DelayedCallManager::~DelayedCallManager()
{
    // One by one from the front: a clean-up may still cancel other calls.
    while (DelayedCall* call = First())
        EraseAndCleanup(*call);
    m_Cursor = nullptr;
}

IMPLEMENT_OBJECT_CLASS(DelayedCallManager)

DelayedCallManager::ObjectCalls& DelayedCallManager::EntryFor(Object* object, SInt32* instanceID)
{
    // A call that reschedules itself (a coroutine step) names the object of
    // the running call: neither its ID nor the index is read then.
    if (object != nullptr && object == m_RunningObjectPointer)
    {
        *instanceID = m_RunningObject;
        return *m_RunningEntry;
    }
    *instanceID = object != nullptr ? object->GetInstanceID() : 0;
    return m_Index[*instanceID];
}

void DelayedCallManager::ReleaseEntryIfUnused(SInt32 instanceID, ObjectCalls& entry)
{
    if (entry.pins == 0 && entry.calls.IsEmpty())
        m_Index.erase(instanceID);
}

void DelayedCallManager::CallDelayed(DelayedCallFunction* function, Object* object, float delay, void* userData,
                                     float repeatRate, CleanupFunction* cleanup, int mode, ResolveObjectFunction* resolve)
{
    // A NaN due time would break the ordering of the set; the caller's data
    // is handed back as for any other call that never runs.
    if (function == nullptr || std::isnan(delay) || std::isnan(repeatRate))
    {
        ErrorStringObject("CallDelayed: refused a call without a function or with a delay or repeat rate that is not a number", object);
        if (cleanup != nullptr && userData != nullptr)
            cleanup(userData);
        return;
    }

    float time;
    SInt32 frame;
    DueAt(delay, mode, time, frame);
    SInt32 instanceID;
    ObjectCalls& entry = EntryFor(object, &instanceID);
    void* memory = AllocateRecordMemory(sizeof(DelayedCall));
    DelayedCall* call = new (memory) DelayedCall{time,    frame,    repeatRate, repeatRate != 0.0f, false,
                                                 userData, function, cleanup,    resolve,            instanceID,
                                                 mode,    m_PassCount, &entry,  m_Times.end()};
    LinkByTime(*call);
    entry.calls.PushBack(call->objectNode);
    ++m_CallCount;
}

void DelayedCallManager::DueAt(float delay, int mode, float& time, SInt32& frame) const
{
    const double effectiveDelay = delay == 0.0f ? -1.0 : static_cast<double>(delay);
    const bool inPass = m_PassDepth > 0;
    time = static_cast<float>((inPass ? m_PassTime : ActiveTime()) + effectiveDelay);
    frame = (mode & kWaitForNextFrame) != 0 ? (inPass ? m_PassFrame : FrameCount()) + 1 : -1;
}

bool DelayedCallManager::CallRunningAgain(DelayedCallFunction* function, void* userData, float delay, int mode)
{
    DelayedCall* call = m_RunningCall;
    if (call == nullptr || call->function != function || call->userData != userData || std::isnan(delay))
        return false;
    // What CallDelayed makes of the same arguments, in the record that is
    // already there.
    DueAt(delay, mode, call->time, call->frame);
    call->mode = mode;
    call->pass = m_PassCount;
    call->running = false;
    LinkByTime(*call);
    // Behind the object's other calls, as a new call would be; the address
    // test leaves the index entry untouched when it is the only one.
    if (call->calls->calls.Next(call->objectNode) != nullptr)
        call->calls->calls.PushBack(call->objectNode);
    ++m_CallCount;
    m_RunningCall = nullptr;
    return true;
}

DelayedCallManager::DelayedCall* DelayedCallManager::First() const
{
    return m_Times.empty() ? nullptr : m_Times.begin()->second.Front()->GetOwner();
}

DelayedCallManager::DelayedCall* DelayedCallManager::Next(const DelayedCall& call) const
{
    if (const IntrusiveListNode<DelayedCall>* next = call.bucket->second.Next(call.timeNode))
        return next->GetOwner();
    const TimeMap::const_iterator following = std::next(TimeMap::const_iterator(call.bucket));
    return following != m_Times.end() ? following->second.Front()->GetOwner() : nullptr;
}

void DelayedCallManager::LinkByTime(DelayedCall& call)
{
    // The usual case is due no earlier than every pending call: the last
    // bucket, or a new one at the end with the end as hint.
    TimeMap::iterator bucket = m_Times.end();
    if (!m_Times.empty() && std::prev(bucket)->first == call.time)
        --bucket;
    else
        bucket = m_Times.try_emplace(m_Times.end(), call.time);
    bucket->second.PushBack(call.timeNode);
    call.bucket = bucket;
}

void DelayedCallManager::UnlinkByTime(DelayedCall& call)
{
    call.timeNode.RemoveFromList();
    if (call.bucket->second.IsEmpty())
        m_Times.erase(call.bucket);
    call.bucket = m_Times.end();
}

void DelayedCallManager::Detach(DelayedCall& call)
{
    if (m_Cursor == &call)
        m_Cursor = Next(call);
    ObjectCalls& entry = *call.calls;
    for (WalkCursor* walk = m_Walks; walk != nullptr; walk = walk->outer)
        if (*walk->next == &call)
        {
            const IntrusiveListNode<DelayedCall>* next = entry.calls.Next(call.objectNode);
            *walk->next = next != nullptr ? next->GetOwner() : nullptr;
        }
    const SInt32 instanceID = call.object;
    if (call.running)
        call.running = false;  // already out of the time order and the count
    else
    {
        UnlinkByTime(call);
        --m_CallCount;
    }
    call.~DelayedCall();  // the record's node leaves the object's list
    ReleaseEntryIfUnused(instanceID, entry);
}

void DelayedCallManager::Erase(DelayedCall& call)
{
    Detach(call);
    FreeRecordMemory(&call, sizeof(DelayedCall));
}

void DelayedCallManager::EraseAndCleanup(DelayedCall& call)
{
    CleanupFunction* cleanup = call.cleanup;
    void* userData = call.userData;
    Erase(call);
    if (cleanup != nullptr && userData != nullptr)
        cleanup(userData);
}

template<class Match>
void DelayedCallManager::CancelMatching(SInt32 instanceID, Match match)
{
    auto found = m_Index.find(instanceID);
    if (found == m_Index.end())
        return;
    ObjectCalls& entry = found->second;
    ++entry.pins;
    const IntrusiveListNode<DelayedCall>* first = entry.calls.Front();
    DelayedCall* next = first != nullptr ? first->GetOwner() : nullptr;
    WalkCursor walk{&next, m_Walks};
    m_Walks = &walk;
    while (next != nullptr)
    {
        DelayedCall* current = next;
        const IntrusiveListNode<DelayedCall>* following = entry.calls.Next(current->objectNode);
        next = following != nullptr ? following->GetOwner() : nullptr;
        if (!current->running && match(*current))
            EraseAndCleanup(*current);
    }
    m_Walks = walk.outer;
    --entry.pins;
    ReleaseEntryIfUnused(instanceID, entry);
}

void DelayedCallManager::CancelCallDelayed(Object* object, DelayedCallFunction* function,
                                           ShouldCancelCallFunction* predicate, void* predicateArgument)
{
    const SInt32 instanceID = object != nullptr ? object->GetInstanceID() : 0;
    CancelMatching(instanceID, [&](const DelayedCall& call) {
        return call.function == function && (predicate == nullptr || predicate(call.userData, predicateArgument));
    });
}

void DelayedCallManager::CancelCallDelayed2(Object* object, DelayedCallFunction* function, DelayedCallFunction* otherFunction)
{
    const SInt32 instanceID = object != nullptr ? object->GetInstanceID() : 0;
    CancelMatching(instanceID, [&](const DelayedCall& call) {
        return call.function == function || call.function == otherFunction;
    });
}

void DelayedCallManager::Update(int modeMask)
{
    const double activeTime = ActiveTime();
    const float now = static_cast<float>(activeTime);
    const int frame = FrameCount();
    ++m_PassCount;
    ObjectCalls* const outerEntry = m_RunningEntry;
    const SInt32 outerObject = m_RunningObject;
    Object* const outerObjectPointer = m_RunningObjectPointer;
    const double outerTime = m_PassTime;
    const SInt32 outerFrame = m_PassFrame;
    DelayedCall* const outerRunningCall = m_RunningCall;
    if (m_PassDepth++ == 0)
        m_RepeatRelinked = false;
    m_PassTime = activeTime;
    m_PassFrame = frame;

    DelayedCall* it = First();
    while (it != nullptr)
    {
        // Not yet due, or unordered (NaN now): the pass is over.
        if (!(it->time <= now))
            break;
        m_Cursor = Next(*it);
        // The next call's function most likely reads its user data (a
        // coroutine's record): ask for it while this call runs.
        if (m_Cursor != nullptr && m_Cursor->userData != nullptr)
        {
            const char* data = static_cast<const char*>(m_Cursor->userData);
            __builtin_prefetch(data);
            __builtin_prefetch(data + 64);
        }

        DelayedCall& call = *it;
        if (call.pass == m_PassCount && !m_RepeatRelinked)
        {
            // Scheduled during this pass. A bucket keeps scheduling order, so
            // the rest of it was too and none of it runs now: a coroutine step
            // that reschedules itself would otherwise be walked past twice.
            const TimeMap::iterator following = std::next(call.bucket);
            m_Cursor = following != m_Times.end() ? following->second.Front()->GetOwner() : nullptr;
        }
        else if ((call.mode & modeMask) != 0 && call.pass != m_PassCount && call.frame <= frame)
        {
            Object* object = call.resolve != nullptr ? call.resolve(call.userData) : nullptr;
            if (object == nullptr)
                object = Object::IDToPointer(call.object);
            if (object == nullptr)
                EraseAndCleanup(call);
            else
            {
                // The entry stays while the function runs, so a call it
                // schedules for the same object finds it without hashing.
                const SInt32 instanceID = call.object;
                ObjectCalls& entry = *call.calls;
                m_RunningEntry = &entry;
                m_RunningObject = instanceID;
                m_RunningObjectPointer = object;
                DelayedCallFunction* const function = call.function;
                CleanupFunction* const cleanup = call.cleanup;
                void* const userData = call.userData;
                if (call.repeat)
                {
                    // A repeating call stays listed, and its function may cancel it.
                    ++entry.pins;
                    const float repeatTime = static_cast<float>(static_cast<double>(call.time) + call.repeatRate);
                    if (std::isnan(repeatTime))
                    {
                        // An infinite rate that met an infinite time: the call can never be ordered again.
                        EraseAndCleanup(call);
                    }
                    else
                    {
                        // The record itself moves to its new place, keeping its pass number.
                        UnlinkByTime(call);
                        call.time = repeatTime;
                        if ((call.mode & kWaitForNextFrame) != 0)
                            call.frame = frame + 1;
                        LinkByTime(call);
                        m_RepeatRelinked = true;
                        function(object, userData);
                    }
                    RestoreRunning(outerEntry, outerObject, outerObjectPointer);
                    --entry.pins;
                    ReleaseEntryIfUnused(instanceID, entry);
                }
                else
                {
                    // Finished: out of the time order and hidden from
                    // cancellation, but still in its object's list, which
                    // keeps the entry. Unless the function schedules the
                    // same call again (CallRunningAgain), the record goes
                    // once it returns.
                    UnlinkByTime(call);
                    call.running = true;
                    --m_CallCount;
                    m_RunningCall = &call;
                    function(object, userData);
                    if (m_RunningCall == &call)
                        Erase(call);
                    m_RunningCall = outerRunningCall;
                    RestoreRunning(outerEntry, outerObject, outerObjectPointer);
                    if (cleanup != nullptr && userData != nullptr)
                        cleanup(userData);
                }
            }
        }
        it = m_Cursor;
    }
    m_Cursor = nullptr;
    m_PassTime = outerTime;
    m_PassFrame = outerFrame;
    --m_PassDepth;
}

DelayedCallManager& GetDelayedCallManager()
{
    return *static_cast<DelayedCallManager*>(GetManagerPtrFromContext(kDelayedCallManagerSlot));
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return static_cast<DelayedCallManager*>(GetManagerPtrFromContext(kDelayedCallManagerSlot));
}
