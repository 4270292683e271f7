#pragma once
// Fixed-size blocks handed out from large bubbles of memory, with the free
// list threaded through the free blocks. The heap is touched once per bubble;
// bubbles are kept until DeallocateAll or destruction. No internal lock: one
// thread at a time, or under the owner's lock.
#include <cstddef>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemLabel.h"

class MemoryPool
{
public:
    // Blocks are at least pointer-sized, so a free block can hold its link.
    static constexpr int kMinimumBlockSize = static_cast<int>(sizeof(void*));

    // threadSafe and name are recorded for diagnostics; they change nothing.
    // A bubble smaller than one block is refused when the pool needs it.
    MemoryPool(bool threadSafe, const char* name, int blockSize, int bubbleSize, MemLabelId label = kMemPoolAlloc);
    ~MemoryPool(); // releases every bubble and the bubble array
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // A block, or null (reported) when size exceeds the block size or no
    // bubble could be made.
    void* Allocate(size_t size);
    void* Allocate() { return Allocate(static_cast<size_t>(m_BlockSize)); }
    // Returns the block to the free list; null is ignored. Blocks are not
    // checked to belong to the pool.
    void Deallocate(void* block);
    // Releases all bubbles: every block handed out becomes invalid.
    void DeallocateAll();

    int GetBlockSize() const { return m_BlockSize; }
    int GetBubbleSize() const { return m_BubbleSize; }
    int GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }
    const char* GetName() const { return m_Name; }
    bool IsThreadSafe() const { return m_ThreadSafe; }

    // Adds a pool allocated under label PoolAlloc to the static pool list;
    // the runtime clean-up releases and frees it.
    static void RegisterStaticPool(MemoryPool* pool);

private:
    void AllocateBubble();

    int m_BlockSize;
    int m_BubbleSize;
    int m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    void* m_FreeList = nullptr;
    bool m_CanGrow = true;
    MemLabelId m_Label;
    bool m_ThreadSafe;
    const char* m_Name;
};
