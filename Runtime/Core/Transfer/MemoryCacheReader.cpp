/*
 * Hands out pointers straight into the caller's bytes, so locking a block copies nothing, while
 * ReadRange copies and fills what lies past the end with zeros.
 */
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include <algorithm>
#include <cstring>

static UInt8 s_MemoryCacheNoBlock[4];

MemoryCacheReader::MemoryCacheReader(const void* data, size_t size)
    : m_Data(static_cast<const UInt8*>(data)), m_Size(data != nullptr ? size : 0)
{
}

void MemoryCacheReader::AcquireBlock(size_t block, UInt8** begin, UInt8** end)
{
    // Counted before the range test, because ReleaseBlock subtracts for out-of-range blocks too.
    ++m_LockCount;
    // 600 bytes make 3 blocks; block 2 ends 88 bytes after its begin.
    if (block >= m_Size / kBlockSize + (m_Size % kBlockSize != 0 ? 1 : 0))
    {
        *begin = *end = s_MemoryCacheNoBlock;
        return;
    }
    *begin = const_cast<UInt8*>(m_Data) + block * kBlockSize;
    *end = *begin + std::min(kBlockSize, m_Size - block * kBlockSize);
}

bool MemoryCacheReader::ReadRange(void* buffer, size_t position, size_t size)
{
    size_t available = position < m_Size ? std::min(size, m_Size - position) : 0;
    if (available > 0)
        std::memcpy(buffer, m_Data + position, available);
    if (available < size)
        std::memset(static_cast<UInt8*>(buffer) + available, 0, size - available);
    return available == size;
}
