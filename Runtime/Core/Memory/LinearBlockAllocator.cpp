/*
 * Bump allocation over a doubly linked list of blocks. Allocate cuts from m_Last only and calls
 * AddBlock when the request doesn't fit, so m_Last is the one block with usable space. Reset walks
 * the list from m_First and hands nodes and data back to the memory manager. Records get no
 * destructor call, and a pointer into a block is dead once Reset has emptied or freed it.
 */
#include "Runtime/Core/Memory/LinearBlockAllocator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
constexpr size_t kBlockAlignment = 16;

bool IsValidAlignment(size_t alignment)
{
    // Zero needs its own test because 0 would pass the last one. Example: 12 & 11 is 8, so 12 is
    // refused; 8 & 7 is 0, so 8 passes.
    return alignment != 0 && alignment <= kBlockAlignment && (alignment & (alignment - 1)) == 0;
}
} // namespace

// Allocates nothing; the first block comes with the first Allocate.
LinearBlockAllocator::LinearBlockAllocator(size_t defaultBlockSize, MemLabelId label)
    : m_DefaultBlockSize(static_cast<UInt32>(defaultBlockSize)), m_Label(label)
{
}

LinearBlockAllocator::Block* LinearBlockAllocator::AddBlock(size_t size)
{
    Block* block = static_cast<Block*>(MallocWithLabel(sizeof(Block), kBlockAlignment, kMemPoolAlloc, 0, __FILE__, __LINE__));
    // Leaves next null, which ends every walk of the list.
    std::memset(block, 0, sizeof(Block));
    block->prev = m_Last;
    if (m_Last != nullptr)
        m_Last->next = block;
    else
        m_First = block;
    m_Last = block;
    block->label = m_Label;
    // A request above the default gets a block of its own size: with a default of 4096, a request
    // for 5000 gets 5000 bytes.
    block->size = static_cast<UInt32>(std::max<size_t>(m_DefaultBlockSize, size));
    block->data = block->fill =
        static_cast<char*>(MallocWithLabel(block->size, kBlockAlignment, block->label, 0, __FILE__, __LINE__));
    return block;
}

void* LinearBlockAllocator::Allocate(size_t size, size_t alignment)
{
    if (!IsValidAlignment(alignment))
    {
        ErrorString("LinearBlockAllocator: the alignment must be a power of two up to 16; 16 is used.");
        alignment = kBlockAlignment;
    }
    Block* block = m_Last != nullptr ? m_Last : AddBlock(size);
    auto gapOf = [alignment](const Block& b) {
        const uintptr_t fill = reinterpret_cast<uintptr_t>(b.fill);
        // Bytes to skip up to the next aligned address: fill 0x1005 with alignment 8 gives 0x1008,
        // a gap of 3.
        return static_cast<size_t>(((fill + alignment - 1) & ~(uintptr_t(alignment) - 1)) - fill);
    };
    size_t gap = gapOf(*block);
    const size_t available = static_cast<size_t>(block->data + block->size - block->fill);
    // Whatever is left in the old block stays unused until Reset, as earlier blocks are not looked
    // at again.
    if (available < gap + size)
    {
        block = AddBlock(size);
        // Comes out as 0, since a new block's data starts at alignment 16 and no larger alignment
        // gets this far. That is why AddBlock needs no room for padding.
        gap = gapOf(*block);
    }
    char* result = block->fill + gap;
    block->fill = result + size;
    return result;
}

void LinearBlockAllocator::Reset(bool freeAll)
{
    if (m_First == nullptr)
        return;
    Block* block = freeAll ? m_First : m_First->next;
    while (block != nullptr)
    {
        // Read before the node that holds it is freed.
        Block* next = block->next;
        // Data and node were allocated under different labels, so each goes back under its own.
        FreeWithLabel(block->data, block->label);
        FreeWithLabel(block, kMemPoolAlloc);
        block = next;
    }
    if (freeAll)
        m_First = m_Last = nullptr;
    else
    {
        m_First->next = nullptr;
        // The bytes are not cleared; later records overwrite them.
        m_First->fill = m_First->data;
        m_Last = m_First;
    }
}

size_t LinearBlockAllocator::GetBlockCount() const
{
    size_t count = 0;
    for (const Block* block = m_First; block != nullptr; block = block->next)
        ++count;
    return count;
}
