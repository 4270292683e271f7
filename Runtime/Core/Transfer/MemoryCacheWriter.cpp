/*
 * Two sinks that give out 256-byte blocks to write in: one grows a single array, the other adds
 * separate blocks. FinishWriting comes last and fits the storage to the final size.
 */
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include <cstring>

void MemoryCacheWriter::AcquireBlock(size_t block, UInt8** begin, UInt8** end)
{
    size_t needed = kBlockSize * (block + 1);
    if (m_Bytes.size() < needed)
    {
        size_t capacity = m_Bytes.capacity();
        // Doubling keeps repeated growth cheap: 768 bytes needed at capacity 512 reserve 1024.
        // Growth can move the array, so pointers from earlier calls may go stale.
        if (needed > capacity || !m_Bytes.owns_data())
            m_Bytes.reserve(needed <= capacity * 2 ? capacity * 2 : needed);
        m_Bytes.resize_initialized(needed, 0);
    }
    *begin = m_Bytes.data() + kBlockSize * block;
    *end = *begin + kBlockSize;
}

bool MemoryCacheWriter::FinishWriting(size_t size)
{
    m_Bytes.resize_initialized(size, 0);
    if (m_Bytes.owns_data())
        m_Bytes.shrink_to_fit();
    return true;
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    for (UInt8* block : m_Blocks)
        FreeWithLabel(block, m_Label);
}

void BlockMemoryCacheWriter::AcquireBlock(size_t block, UInt8** begin, UInt8** end)
{
    // Skipped blocks are allocated and zeroed too, so every index below the block count has
    // memory.
    while (m_Blocks.size() <= block)
    {
        UInt8* memory = static_cast<UInt8*>(VELMO_MALLOC(m_Label, kBlockSize));
        if (memory == nullptr)
            std::abort(); // the memory manager has reported; nothing sensible remains
        std::memset(memory, 0, kBlockSize);
        m_Blocks.push_back(memory);
    }
    *begin = m_Blocks[block];
    *end = *begin + kBlockSize;
    ++m_LockCount;
}

bool BlockMemoryCacheWriter::FinishWriting(size_t size)
{
    m_Size = size;
    // 600 bytes keep 3 blocks; 512 also keep 3, the last one without written bytes.
    size_t keep = size / kBlockSize + 1;
    while (m_Blocks.size() > keep)
    {
        FreeWithLabel(m_Blocks.back(), m_Label);
        m_Blocks.pop_back();
    }
    if (m_Blocks.size() < keep)
    {
        UInt8* begin;
        UInt8* end;
        AcquireBlock(keep - 1, &begin, &end);
        // Pairs with the call above, so the lock count ends unchanged.
        ReleaseBlock(keep - 1);
    }
    return true;
}
