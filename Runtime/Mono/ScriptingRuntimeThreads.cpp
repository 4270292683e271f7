/*
 * Attaches native threads to the managed runtime and counts nested attaches. A fixed table under
 * one mutex holds an entry per attached thread: the first attach fills a free slot, later ones
 * raise its count, and the detach that brings the count to zero leaves the runtime. Each
 * successful attach needs its own detach on the same thread.
 */
#include "Runtime/Mono/ScriptingRuntime.h"
#include <thread>
#include "Platform/Managed/Runtime.h"
#include "Runtime/Core/Threads/Mutex.h"

// --- Threads ------------------------------------------------------------------------------------------

bool IsScriptingThreadAttached()
{
    return managed::GetCurrentDomain() != nullptr;
}

managed::Domain* GetScriptingCurrentDomain()
{
    return managed::GetCurrentDomain();
}

namespace
{
struct AttachedThread
{
    std::thread::id thread;
    managed::Thread* runtimeThread = nullptr;
    // Zero marks the slot as free.
    SInt32 count = 0;
};
constexpr int kAttachSlots = 4;
AttachedThread s_AttachedThreads[kAttachSlots];
Mutex& AttachMutex()
{
    // Never deleted, so it can still be locked during static destruction.
    static Mutex* mutex = new Mutex();
    return *mutex;
}
} // namespace

managed::Thread* AttachScriptingThread(managed::Domain* domain)
{
    const std::thread::id self = std::this_thread::get_id();
    MutexLock lock(AttachMutex());
    for (AttachedThread& entry : s_AttachedThreads)
        if (entry.count > 0 && entry.thread == self)
        {
            ++entry.count;
            return entry.runtimeThread;
        }
    // Reached only after the whole table was searched, so a thread never gets two entries.
    for (AttachedThread& entry : s_AttachedThreads)
        if (entry.count == 0)
        {
            managed::Thread* thread = managed::AttachThread(domain);
            // The slot is filled only after success, so a failed attach leaves it free.
            if (thread == nullptr)
                return nullptr;
            entry.thread = self;
            entry.runtimeThread = thread;
            entry.count = 1;
            return thread;
        }
    // Four threads are attached already; a fifth gets null.
    return nullptr;
}

bool DetachScriptingThread()
{
    const std::thread::id self = std::this_thread::get_id();
    MutexLock lock(AttachMutex());
    for (AttachedThread& entry : s_AttachedThreads)
        if (entry.count > 0 && entry.thread == self)
        {
            if (--entry.count == 0)
            {
                managed::DetachThread(entry.runtimeThread);
                entry = AttachedThread();
            }
            return true;
        }
    return false;
}
