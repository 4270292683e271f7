#pragma once
// Counting semaphore over the kernel's semaphores (initial count 0, waiters
// woken first-in first-out). Kernel failures are reported, never fatal: a
// semaphore whose creation failed stays unusable and each call reports again.
#include "Platform/Apple/MachSemaphore.h"

class Semaphore
{
public:
    Semaphore();  // creates the kernel semaphore
    ~Semaphore(); // destroys it; nobody may wait on it any more
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Signal();
    // Blocks until a signal is available; returns at once when the kernel call fails.
    void WaitForSignal();

private:
    apple::MachSemaphore* m_Semaphore = nullptr;
};
