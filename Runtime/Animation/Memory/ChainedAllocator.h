#pragma once
// An arena over a chain of large blocks: requests are carved out of the
// current block, nothing is freed singly, Reset releases every block at once.
// The animation constants (a clip's muscle clip, an avatar) live in one.
//
// A block is one 16-byte aligned allocation under "Animation": its header
// (next, data, size), then the data at the header size rounded up to 16.
#include <cstddef>
#include "Runtime/Animation/Memory/TavrinAllocator.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace tavrin::memory
{

class ChainedAllocator final : public Allocator
{
public:
    struct Block
    {
        Block* next;
        char* data;
        size_t size;
    };
    // Where a block's data starts, counted from the block.
    static constexpr size_t kBlockHeaderSize = (sizeof(Block) + 15) & ~size_t(15);
    static constexpr size_t kClipBlockSize = 4096;       // clips, avatars, controllers
    static constexpr size_t kWorkspaceBlockSize = 262144; // an Animator's working memory

    explicit ChainedAllocator(size_t blockSize) : m_BlockSize(blockSize) {}
    ~ChainedAllocator() { Reset(); }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    // A non-power-of-two alignment is refused (error, null).
    void* Allocate(size_t size, size_t alignment) override;
    // Memory comes back only through Reset.
    void Deallocate(void* pointer) override {}
    // The next allocations of up to size bytes in total come from one block.
    // Nothing for 0; false when the block cannot be had.
    bool Reserve(size_t size);
    // Frees every block; the chain is empty after.
    void Reset();

    size_t GetBlockSize() const { return m_BlockSize; }
    Block* GetBegin() const { return m_Begin; }
    Block* GetCurrent() const { return m_Current; }
    char* GetCursor() const { return m_Cursor; }
    size_t GetBlockCount() const;
    // True when [pointer, pointer + size) lies inside the data of one block.
    bool Owns(const void* pointer, size_t size = 1) const;

private:
    // A block of data size dataSize, or null (logged).
    static Block* MakeBlock(size_t dataSize);
    void LinkBlock(Block* block);

    [[maybe_unused]] UInt32 m_Unused = 0;
    Block* m_Begin = nullptr;
    Block* m_Current = nullptr;
    char* m_Cursor = nullptr;
    size_t m_BlockSize;
};

} // namespace tavrin::memory
