/*
 * Reads separate memory blocks as if they were one run of bytes. ReadRange takes its blocks
 * through AcquireBlock, so the rules for a short last block and for absent ones sit in one place.
 */
#include "Runtime/Core/Transfer/MemoryCacherReadBlocks.h"
#include <algorithm>
#include <cstring>

static UInt8 s_ReadBlocksNoBlock[4];

MemoryCacherReadBlocks::MemoryCacherReadBlocks(UInt8* const* blocks, size_t length, size_t blockSize)
    : m_Blocks(blocks), m_Length(blocks != nullptr ? length : 0), m_BlockSize(blockSize < 4 ? 4 : blockSize)
{
}

void MemoryCacherReadBlocks::AcquireBlock(size_t block, UInt8** begin, UInt8** end)
{
    size_t blockCount = m_Length / m_BlockSize + (m_Length % m_BlockSize != 0 ? 1 : 0);
    // A null block counts as empty, just like one past the length. The count is tested first so
    // that the pointer array is not read beyond its end.
    if (block >= blockCount || m_Blocks[block] == nullptr)
    {
        *begin = *end = s_ReadBlocksNoBlock;
        return;
    }
    *begin = m_Blocks[block];
    *end = *begin + std::min(m_BlockSize, m_Length - block * m_BlockSize);
}

bool MemoryCacherReadBlocks::ReadRange(void* buffer, size_t position, size_t size)
{
    UInt8* out = static_cast<UInt8*>(buffer);
    size_t done = 0;
    while (done < size)
    {
        size_t at = position + done;
        UInt8* begin = nullptr;
        UInt8* end = nullptr;
        AcquireBlock(at / m_BlockSize, &begin, &end);
        size_t offset = at % m_BlockSize;
        size_t available = (size_t)(end - begin);
        if (at >= m_Length || offset >= available)
            break;
        // With 256-byte blocks, 10 bytes at position 250 take 6 from block 0 and 4 from block 1.
        size_t chunk = std::min(size - done, available - offset);
        std::memcpy(out + done, begin + offset, chunk);
        ReleaseBlock(at / m_BlockSize);
        done += chunk;
    }
    // A read that met a null block or the end is zeroed from there on, even if later blocks hold
    // data.
    if (done < size)
        std::memset(out + done, 0, size - done);
    return done == size;
}
