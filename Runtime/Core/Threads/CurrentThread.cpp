#include "Runtime/Core/Threads/CurrentThread.h"
#include <atomic>

// Written at load and at runtime start-up, read from any thread.
static std::atomic<ThreadID> MainThreadID{pthread_self()};

ThreadID GetCurrentThreadID() { return pthread_self(); }
void RecordMainThread() { MainThreadID.store(pthread_self()); }
ThreadID GetMainThreadID() { return MainThreadID.load(); }
bool CurrentThreadIsMainThread() { return pthread_equal(pthread_self(), MainThreadID.load()) != 0; }
