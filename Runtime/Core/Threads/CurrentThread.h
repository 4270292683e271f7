#pragma once
// Which thread is running, and which one is the main thread.
#include <pthread.h>

typedef pthread_t ThreadID;

ThreadID GetCurrentThreadID();
// Stores the calling thread as the main thread. A static initialiser records
// the thread that loads the program; the runtime start-up records it again.
void RecordMainThread();
ThreadID GetMainThreadID();
bool CurrentThreadIsMainThread();
