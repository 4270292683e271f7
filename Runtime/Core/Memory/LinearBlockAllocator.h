#pragma once
// Hands out many small records that all die together: each request is cut
// from the end of the current (last) block of a list of large blocks; no
// record is freed alone. Reset(false) keeps the first block and empties it,
// Reset(true) and destruction free every block. No lock: the owner's thread.
#include <cstddef>
#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class LinearBlockAllocator
{
public:
    LinearBlockAllocator(size_t defaultBlockSize, MemLabelId label);
    ~LinearBlockAllocator() { Reset(true); }
    LinearBlockAllocator(const LinearBlockAllocator&) = delete;
    LinearBlockAllocator& operator=(const LinearBlockAllocator&) = delete;

    // alignment: a power of two up to 16 (others are logged and taken as 16).
    void* Allocate(size_t size, size_t alignment);
    void Reset(bool freeAll);

    // One list node per block, allocated under "PoolAlloc" with alignment 16.
    struct Block
    {
        Block* prev;
        Block* next;
        char* data; // alignment 16, under label
        char* fill; // first free byte
        UInt32 size;
        MemLabelId label;
    };
    const Block* GetFirstBlock() const { return m_First; }
    const Block* GetLastBlock() const { return m_Last; }
    size_t GetBlockCount() const;

private:
    Block* AddBlock(size_t size);

    Block* m_First = nullptr;
    Block* m_Last = nullptr;
    UInt32 m_DefaultBlockSize;
    MemLabelId m_Label;
};
