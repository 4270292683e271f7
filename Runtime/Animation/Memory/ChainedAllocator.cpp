/*
 * Hands out memory by moving a cursor through the newest block of a linked chain. When a request
 * does not fit, a new block is linked and becomes current, and the rest of the old one is never
 * used again. Pointers stay valid until Reset, which frees the whole chain and leaves the
 * allocator ready to start afresh.
 */
#include "Runtime/Animation/Memory/ChainedAllocator.h"
#include <algorithm>
#include <cstdint>
#include <limits>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

namespace tavrin::memory
{

namespace
{
// The labelled heap refuses larger sizes; checked here so that the sum cannot wrap.
constexpr size_t kChainedLargestBlock = (size_t(1) << 31) - 1 - ChainedAllocator::kBlockHeaderSize;
} // namespace

ChainedAllocator::Block* ChainedAllocator::MakeBlock(size_t dataSize)
{
    if (dataSize > kChainedLargestBlock)
    {
        ErrorString(FormatString("An animation block of %zu bytes cannot be allocated", dataSize).c_str());
        return nullptr;
    }
    // With 8-byte pointers the 24-byte header is rounded up to 32, so the data keeps the
    // allocation's 16-byte alignment.
    void* memory = MallocWithLabel(kBlockHeaderSize + dataSize, 16, kMemAnimation, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->data = static_cast<char*>(memory) + kBlockHeaderSize;
    block->size = dataSize;
    return block;
}

void ChainedAllocator::LinkBlock(Block* block)
{
    if (m_Begin == nullptr)
        m_Begin = block;
    else
        m_Current->next = block;
    m_Current = block;
    m_Cursor = block->data;
}

void* ChainedAllocator::Allocate(size_t size, size_t alignment)
{
    if (!IsPowerOfTwoAlignment(alignment))
    {
        ErrorString(FormatString("Animation allocation with alignment %zu: not a power of two", alignment).c_str());
        return nullptr;
    }
    // Both values stay below 2^31, so size + alignment - 1 cannot wrap, even in 32 bits.
    if (size > kChainedLargestBlock || alignment > kChainedLargestBlock)
    {
        ErrorString(FormatString("An animation allocation of %zu bytes cannot be had", size).c_str());
        return nullptr;
    }
    if (m_Begin == nullptr)
    {
        Block* first = MakeBlock(m_BlockSize);
        if (first == nullptr)
            return nullptr;
        LinkBlock(first);
    }
    // Compared as distances from the cursor: no pointer past its block.
    const size_t left = size_t(m_Current->data + m_Current->size - m_Cursor);
    // Charges the worst padding, not the actual one: 16 bytes at alignment 16 need 31 left.
    if (size + alignment - 1 > left)
    {
        Block* block = MakeBlock(std::max(m_BlockSize, size));
        if (block == nullptr)
            return nullptr;
        LinkBlock(block);
    }
    const uintptr_t cursor = reinterpret_cast<uintptr_t>(m_Cursor);
    // Rounds up to the alignment: 0x1005 at alignment 8 becomes 0x1008.
    const uintptr_t aligned = (cursor + alignment - 1) & ~uintptr_t(alignment - 1);
    char* result = m_Cursor + (aligned - cursor);
    m_Cursor = result + size;
    return result;
}

bool ChainedAllocator::Reserve(size_t size)
{
    if (size == 0)
        return true;
    // Links a new block even if the current one has room. The first is exactly size bytes; later
    // ones are at least m_BlockSize.
    Block* block = MakeBlock(m_Begin == nullptr ? size : std::max(m_BlockSize, size));
    if (block == nullptr)
        return false;
    LinkBlock(block);
    return true;
}

void ChainedAllocator::Reset()
{
    Block* block = m_Begin;
    while (block != nullptr)
    {
        // Read before the free, since the link lies inside the block.
        Block* next = block->next;
        FreeWithLabel(block, kMemAnimation);
        block = next;
    }
    m_Begin = nullptr;
    m_Current = nullptr;
    m_Cursor = nullptr;
}

size_t ChainedAllocator::GetBlockCount() const
{
    size_t count = 0;
    for (const Block* block = m_Begin; block != nullptr; block = block->next)
        ++count;
    return count;
}

bool ChainedAllocator::Owns(const void* pointer, size_t size) const
{
    const char* at = static_cast<const char*>(pointer);
    for (const Block* block = m_Begin; block != nullptr; block = block->next)
    {
        // Compares size with the distance to the end, so a huge size cannot overflow a pointer.
        if (at >= block->data && at <= block->data + block->size && size <= size_t(block->data + block->size - at))
            return true;
    }
    return false;
}

} // namespace tavrin::memory
