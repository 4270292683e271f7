#pragma once
// The temporary allocator: serves TempAlloc from the calling thread's own
// stack allocator, found through a thread-specific value, so no lock is taken.
// One instance per process (a second one is reported). It owns the stacks that
// threads hand it and frees them through its manager at their clean-up.
#include <atomic>
#include <pthread.h>
#include "Runtime/Core/Memory/BaseAllocator.h"

class MemoryManager;

template<class StackType>
class TLSAllocator : public BaseAllocator
{
public:
    static constexpr int kMaxStatisticsThreads = 128;

    // manager frees the thread stacks (label Manager) at their clean-up.
    TLSAllocator(const char* name, MemoryManager* manager);
    ~TLSAllocator() override;

    // All of these act on the calling thread's stack; without one, Allocate
    // and Reallocate give null and Contains false.
    void* Allocate(UInt32 size, UInt32 alignment) override;
    // Null also when the calling thread's stack does not own the pointer.
    void* Reallocate(void* pointer, UInt32 size, UInt32 alignment) override;
    void Deallocate(void* pointer) override;
    bool Contains(const void* pointer) override;
    // True when the calling thread has a stack.
    bool IsAssigned() const override;
    // Releases the pointer when the calling thread's stack owns it.
    bool TryDeallocate(void* pointer);

    // Sums over the stacks of (at most 128) threads.
    UInt32 GetUsedBytes() const override;
    UInt32 GetUsedBytesWithOverhead() const override;
    UInt32 GetReservedBytes() const override;
    UInt32 GetAllocationSize(const void* pointer) override { return StackType::ReadSize(pointer); }

    // Makes stack (a StackType) the calling thread's; the allocator owns it then.
    void ThreadInitialize(BaseAllocator* stack) override;
    // Destroys the calling thread's stack (releasing what is left on it) and frees it.
    void ThreadCleanup() override;

    StackType* GetCurrentThreadStack() const;
    static int GetInstanceCount();

private:
    bool Owns(StackType* stack, const void* pointer) const;

    pthread_key_t m_Key;
    bool m_HasKey;
    MemoryManager* m_Manager;
    std::atomic<StackType*> m_Stacks[kMaxStatisticsThreads];
};
