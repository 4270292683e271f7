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

void DelayedCallManager::CallDelayed(DelayedCallFunction* function, Object* object, float delay, void* userData,
                                     float repeatRate, CleanupFunction* cleanup, int mode)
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

    DelayedCall call;
    const double effectiveDelay = delay == 0.0f ? -1.0 : static_cast<double>(delay);
    call.time = static_cast<float>(ActiveTime() + effectiveDelay);
    call.frame = (mode & kWaitForNextFrame) != 0 ? FrameCount() + 1 : -1;
    call.repeatRate = repeatRate;
    call.repeat = repeatRate != 0.0f;
    call.userData = userData;
    call.function = function;
    call.cleanup = cleanup;
    call.object = object != nullptr ? object->GetInstanceID() : 0;
    call.mode = mode;
    call.pass = m_PassCount;
    m_Calls.insert(call); // after the records of equal time
}

void DelayedCallManager::Erase(Container::iterator it)
{
    if (m_Cursor == it)
        ++m_Cursor;
    for (WalkCursor* walk = m_Walks; walk != nullptr; walk = walk->outer)
        if (*walk->position == it)
            ++*walk->position;
    m_Calls.erase(it);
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
    Container::iterator next = m_Calls.begin();
    WalkCursor walk{&next, m_Walks};
    m_Walks = &walk;
    while (next != m_Calls.end())
    {
        Container::iterator current = next++;
        if (current->object == instanceID && match(*current))
            EraseAndCleanup(current);
    }
    m_Walks = walk.outer;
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
            Object* object = Object::IDToPointer(call.object);
            if (object == nullptr)
                EraseAndCleanup(it);
            else if (call.repeat)
            {
                DelayedCall copy = call;
                copy.time = static_cast<float>(static_cast<double>(copy.time) + copy.repeatRate);
                if ((copy.mode & kWaitForNextFrame) != 0)
                    copy.frame = FrameCount() + 1;
                Erase(it);
                if (std::isnan(copy.time))
                {
                    // An infinite rate that met an infinite time: the call can never be ordered again.
                    if (copy.cleanup != nullptr && copy.userData != nullptr)
                        copy.cleanup(copy.userData);
                }
                else
                {
                    m_Calls.insert(copy);
                    copy.function(object, copy.userData);
                }
            }
            else
            {
                DelayedCall done = call;
                Erase(it);
                done.function(object, done.userData);
                if (done.cleanup != nullptr && done.userData != nullptr)
                    done.cleanup(done.userData);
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
