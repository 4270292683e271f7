#pragma once
// One thread's temporary stack: a fixed block where allocation bumps a pointer
// and release pops it. Releases out of order are flagged and reclaimed once
// everything above them is gone. What does not fit goes to the heap under
// TempOverflow and stays on the same stack discipline. Only its own thread
// may call it; it takes no lock.
#include <atomic>
#include "Runtime/Core/Memory/BaseAllocator.h"

class MemoryManager;

class StackAllocator : public BaseAllocator
{
public:
    // Three pointer-sized header words precede each allocation:
    // (size << 1) | freed, the previous top, and the start of its region.
    static constexpr UInt32 kHeaderWords = 3;
    static constexpr UInt32 kHeaderBytes = kHeaderWords * sizeof(uintptr_t);

    // The block comes from LowLevelAllocator; overflow allocations go through
    // manager (the process manager when null).
    StackAllocator(UInt32 blockSize, const char* name, MemoryManager* manager = nullptr);
    // Releases every remaining allocation from the top down, then the block.
    ~StackAllocator() override;

    void* Allocate(UInt32 size, UInt32 alignment) override;
    void* Reallocate(void* pointer, UInt32 size, UInt32 alignment) override;
    // The top pops (with every flagged allocation below it); any other
    // allocation of this stack is only flagged. Foreign pointers are ignored.
    void Deallocate(void* pointer) override;
    // Any address inside the block while the stack is not empty, or one of
    // its overflow allocations.
    bool Contains(const void* pointer) override;

    // Includes flagged allocations that are not reclaimed yet.
    UInt32 GetUsedBytes() const override { return m_Used.load(std::memory_order_relaxed); }
    UInt32 GetUsedBytesWithOverhead() const override;
    UInt32 GetAllocationSize(const void* pointer) override { return ReadSize(pointer); }

    void* GetTop() const { return m_Top; }
    bool IsInBlock(const void* pointer) const;
    // Header area before the user pointer: 24 bytes rounded up to the alignment.
    static UInt32 HeaderSize(UInt32 alignment) { return (alignment + kHeaderBytes - 1) & ~(alignment - 1); }
    static UInt32 ReadSize(const void* pointer);

private:
    void* FreePosition() const;
    void Pop();

    char* m_Block;
    UInt32 m_BlockSize;
    char* m_Top = nullptr;
    MemoryManager* m_Manager;
    // Read by the statistics of other threads, written only by the owner.
    std::atomic<UInt32> m_Used{0};
    std::atomic<UInt32> m_Count{0};
};
