#include "Runtime/Core/Threads/CurrentThread.h"
#include <atomic>

static std::atomic<ThreadID> s_MainThreadID{pthread_self()};

ThreadID GetCurrentThreadID() { return pthread_self(); }
void RecordMainThread() { s_MainThreadID.store(pthread_self()); }
ThreadID GetMainThreadID() { return s_MainThreadID.load(); }
bool CurrentThreadIsMainThread() { return pthread_equal(pthread_self(), s_MainThreadID.load()) != 0; }
