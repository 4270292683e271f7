#pragma once
// The engine's general lock: recursive, each Lock needs its Unlock.
#include <pthread.h>

class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    bool TryLock(); // true when locked now
    // True when another thread holds it; a thread holding it itself sees false.
    bool IsLocked();

private:
    pthread_mutex_t m_Mutex;
};

// Scoped lock of a Mutex.
class MutexLock
{
public:
    explicit MutexLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
    ~MutexLock() { m_Mutex.Unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& m_Mutex;
};
