#pragma once
// Interface of every allocator the memory manager routes labels to, with the
// statistics each keeps. Sizes are 32-bit byte counts; pointers are user
// pointers (what Allocate returned). An allocator never owns its callers.
#include "Runtime/Core/Misc/BaseTypes.h"

// Sizes above this are refused by every allocator (the header keeps size << 1).
const UInt32 kMaxAllocationSize = 0x7FFFFFFFu;
// Alignments above this are refused; they are powers of two otherwise.
const UInt32 kMaxAllocationAlignment = 0x10000u;

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name) : m_Name(name) {}
    virtual ~BaseAllocator() {}
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    // Null when the allocator cannot serve the request.
    virtual void* Allocate(UInt32 size, UInt32 alignment) = 0;
    // Null leaves the old block as it was.
    virtual void* Reallocate(void* pointer, UInt32 size, UInt32 alignment) { return nullptr; }
    virtual void Deallocate(void* pointer) = 0;
    // Frees the pointer when this allocator holds it; false (nothing done,
    // nothing reported) otherwise. Allocators that can check and free under
    // one lock override it.
    virtual bool DeallocateIfOwned(void* pointer)
    {
        if (!Contains(pointer))
            return false;
        Deallocate(pointer);
        return true;
    }
    // True when this allocator handed out the pointer (and still holds it).
    virtual bool Contains(const void* pointer) = 0;
    virtual bool IsAssigned() const { return true; }
    virtual bool CheckIntegrity() { return true; }
    virtual bool ValidatePointer(void* pointer) { return true; }

    virtual UInt32 GetUsedBytes() const { return m_UsedBytes; }
    virtual UInt32 GetUsedBytesWithOverhead() const { return m_UsedBytes + m_OverheadBytes; }
    virtual UInt32 GetReservedBytes() const { return m_ReservedBytes; }
    virtual UInt32 GetPeakUsedBytes() const { return m_PeakUsedBytes; }
    // Histograms of block sizes: bucket floor(log2(size)), clamped to the last.
    virtual void CountFreeBlocks(int* histogram, int bucketCount) {}
    virtual void CountUsedBlocks(int* histogram, int bucketCount) {}
    virtual UInt32 GetAllocationSize(const void* pointer) { return 0; }
    virtual void* GetAllocationHeader(void* pointer) { return nullptr; }
    virtual const char* GetName() const { return m_Name; }

    // The temporary allocator takes the calling thread's stack here (it then owns it).
    virtual void ThreadInitialize(BaseAllocator* perThreadAllocator) {}
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool inCleanup) {}

    SInt32 GetAllocationCount() const { return m_AllocationCount; }
    UInt32 GetOverheadBytes() const { return m_OverheadBytes; }

protected:
    void CountAllocation(UInt32 size, UInt32 overhead)
    {
        m_UsedBytes += size;
        m_OverheadBytes += overhead;
        if (m_UsedBytes > m_PeakUsedBytes)
            m_PeakUsedBytes = m_UsedBytes;
        ++m_AllocationCount;
    }
    void UncountAllocation(UInt32 size, UInt32 overhead)
    {
        m_UsedBytes -= size;
        m_OverheadBytes -= overhead;
        --m_AllocationCount;
    }

    const char* m_Name;
    UInt32 m_UsedBytes = 0;
    UInt32 m_ReservedBytes = 0;
    UInt32 m_OverheadBytes = 0;
    UInt32 m_PeakUsedBytes = 0;
    SInt32 m_AllocationCount = 0;
};

inline bool IsValidAllocationRequest(size_t size, size_t alignment)
{
    return size <= kMaxAllocationSize && alignment != 0 && alignment <= kMaxAllocationAlignment &&
           (alignment & (alignment - 1)) == 0;
}
