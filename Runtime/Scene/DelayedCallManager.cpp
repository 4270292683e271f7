#include "Runtime/Scene/DelayedCallManager.h"

#include <cmath>
#include <new>
#include "Runtime/Core/Containers/MemoryPool.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/TimeManager.h"

// --- Record memory ------------------------------------------------------------

// One pool for the records of every manager, made on first use with the size
// of the set's node and kept in the static pool list, which frees it at the
// runtime clean-up.
static MemoryPool* s_RecordPool = nullptr;

static void ForgetRecordPool() { s_RecordPool = nullptr; }
static RegisterRuntimeInitializeAndCleanup s_RecordPoolRegistration(nullptr, ForgetRecordPool, 0);

void* DelayedCallManager::AllocateRecordMemory(size_t size)
{
    if (s_RecordPool == nullptr)
    {
        s_RecordPool = VELMO_NEW(MemoryPool, kMemPoolAlloc)(false, "mempoolalloc", static_cast<int>(size), 0x8000, kMemPoolAlloc);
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

DelayedCallManager::DelayedCallManager(MemLabelId label, int mode) : GlobalGameManager(label, mode), m_Cursor(m_Calls.end()) {}

DelayedCallManager::~DelayedCallManager()
{
    // One by one from the front: a clean-up may still cancel other calls.
    while (!m_Calls.empty())
        EraseAndCleanup(m_Calls.begin());
    m_Cursor = m_Calls.end();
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

    const double effectiveDelay = delay == 0.0f ? -1.0 : static_cast<double>(delay);
    const float time = static_cast<float>(ActiveTime() + effectiveDelay);
    const SInt32 frame = (mode & kWaitForNextFrame) != 0 ? FrameCount() + 1 : -1;
    SInt32 instanceID;
    ObjectCalls& entry = EntryFor(object, &instanceID);
    // After the records of equal time; the end hint makes the usual case (due
    // no earlier than every pending call) constant time.
    Container::iterator it = m_Calls.emplace_hint(m_Calls.end(), time, frame, repeatRate, repeatRate != 0.0f, userData,
                                                  function, cleanup, resolve, instanceID, mode, m_PassCount, &entry);
    it->position = it;
    entry.calls.PushBack(it->objectNode);
}

void DelayedCallManager::Erase(Container::iterator it)
{
    if (m_Cursor == it)
        ++m_Cursor;
    ObjectCalls& entry = *it->calls;
    for (WalkCursor* walk = m_Walks; walk != nullptr; walk = walk->outer)
        if (*walk->next == &*it)
        {
            const IntrusiveListNode<const DelayedCall>* next = entry.calls.Next(it->objectNode);
            *walk->next = next != nullptr ? next->GetOwner() : nullptr;
        }
    const SInt32 instanceID = it->object;
    m_Calls.erase(it);  // the record's node leaves the object's list
    ReleaseEntryIfUnused(instanceID, entry);
}

void DelayedCallManager::EraseAndCleanup(Container::iterator it)
{
    CleanupFunction* cleanup = it->cleanup;
    void* userData = it->userData;
    Erase(it);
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
    const IntrusiveListNode<const DelayedCall>* first = entry.calls.Front();
    const DelayedCall* next = first != nullptr ? first->GetOwner() : nullptr;
    WalkCursor walk{&next, m_Walks};
    m_Walks = &walk;
    while (next != nullptr)
    {
        const DelayedCall* current = next;
        const IntrusiveListNode<const DelayedCall>* following = entry.calls.Next(current->objectNode);
        next = following != nullptr ? following->GetOwner() : nullptr;
        if (match(*current))
            EraseAndCleanup(current->position);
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
    const float now = static_cast<float>(ActiveTime());
    const int frame = FrameCount();
    ++m_PassCount;
    ObjectCalls* const outerEntry = m_RunningEntry;
    const SInt32 outerObject = m_RunningObject;
    Object* const outerObjectPointer = m_RunningObjectPointer;

    Container::iterator it = m_Calls.begin();
    while (it != m_Calls.end())
    {
        // Not yet due, or unordered (NaN now): the pass is over.
        if (!(it->time <= now))
            break;
        m_Cursor = std::next(it);

        const DelayedCall& call = *it;
        if ((call.mode & modeMask) != 0 && call.pass != m_PassCount && call.frame <= frame)
        {
            Object* object = call.resolve != nullptr ? call.resolve(call.userData) : nullptr;
            if (object == nullptr)
                object = Object::IDToPointer(call.object);
            if (object == nullptr)
                EraseAndCleanup(it);
            else
            {
                // The entry stays while the function runs, so a call it
                // schedules for the same object finds it without hashing.
                const SInt32 instanceID = call.object;
                ObjectCalls& entry = *call.calls;
                ++entry.pins;
                m_RunningEntry = &entry;
                m_RunningObject = instanceID;
                m_RunningObjectPointer = object;
                DelayedCallFunction* const function = call.function;
                CleanupFunction* const cleanup = call.cleanup;
                void* const userData = call.userData;
                const float repeatTime = static_cast<float>(static_cast<double>(call.time) + call.repeatRate);
                if (call.repeat && std::isnan(repeatTime))
                {
                    // An infinite rate that met an infinite time: the call can never be ordered again.
                    EraseAndCleanup(it);
                }
                else if (call.repeat)
                {
                    // The record itself moves to its new place, keeping its pass number.
                    auto node = m_Calls.extract(it);
                    node.value().time = repeatTime;
                    if ((node.value().mode & kWaitForNextFrame) != 0)
                        node.value().frame = FrameCount() + 1;
                    Container::iterator moved = m_Calls.insert(std::move(node));
                    moved->position = moved;
                    function(object, userData);
                }
                else
                {
                    Erase(it);
                    function(object, userData);
                    if (cleanup != nullptr && userData != nullptr)
                        cleanup(userData);
                }
                m_RunningEntry = outerEntry;
                m_RunningObject = outerObject;
                m_RunningObjectPointer = outerObjectPointer;
                --entry.pins;
                ReleaseEntryIfUnused(instanceID, entry);
            }
        }
        it = m_Cursor;
    }
    m_Cursor = m_Calls.end();
}

DelayedCallManager& GetDelayedCallManager()
{
    return *static_cast<DelayedCallManager*>(GetManagerPtrFromContext(kDelayedCallManagerSlot));
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return static_cast<DelayedCallManager*>(GetManagerPtrFromContext(kDelayedCallManagerSlot));
}
