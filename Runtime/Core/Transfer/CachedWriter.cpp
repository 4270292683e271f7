/*
 * Keeps one block of the sink locked and moves a cursor through it; when a write reaches the
 * block's end, or the position is set elsewhere, that block is released before another is locked.
 * Begin must come first, since the block size is 0 until then, and Finish comes last.
 */
#include "Runtime/Core/Transfer/CachedWriter.h"
#include <algorithm>

CachedWriter::~CachedWriter()
{
    if (m_Locked)
        m_Sink->ReleaseBlock(m_BlockIndex);
}

void CachedWriter::Begin(CacheWriterBase& sink)
{
    if (m_Locked)
        m_Sink->ReleaseBlock(m_BlockIndex);
    m_Locked = false;
    m_Sink = &sink;
    m_BlockSize = sink.GetBlockSize();
    LockBlock(0);
}

void CachedWriter::LockBlock(size_t block)
{
    UInt8* begin = nullptr;
    UInt8* end = nullptr;
    m_Sink->AcquireBlock(block, &begin, &end);
    m_Locked = true;
    m_BlockIndex = block;
    m_Begin = begin;
    m_End = end;
    m_Cursor = begin;
}

bool CachedWriter::Finish()
{
    if (m_Sink == nullptr)
        return false;
    size_t position = GetPosition();
    if (m_Locked)
        m_Sink->ReleaseBlock(m_BlockIndex);
    m_Locked = false;
    return m_Sink->FinishWriting(position);
}

void CachedWriter::SetPosition(size_t position)
{
    size_t block = position / m_BlockSize;
    if (!m_Locked || block != m_BlockIndex)
    {
        if (m_Locked)
            m_Sink->ReleaseBlock(m_BlockIndex);
        m_Locked = false;
        LockBlock(block);
    }
    m_Cursor = m_Begin + position % m_BlockSize;
}

void CachedWriter::WriteAcrossBlocks(const void* data, size_t size)
{
    const UInt8* in = static_cast<const UInt8*>(data);
    size_t position = GetPosition();
    size_t first = std::min(size, (size_t)(m_End - m_Cursor));
    std::memcpy(m_Cursor, in, first);
    // Moving the position locks the next block between the two copies. With 256-byte blocks, 10
    // bytes at position 250 put 6 in block 0, move to 260 and put 4 at the start of block 1.
    SetPosition(position + size);
    if (size > first)
        std::memcpy(m_Begin, in + first, size - first);
}

void CachedWriter::WriteSlow(const void* data, size_t size)
{
    const UInt8* in = static_cast<const UInt8*>(data);
    while (size > 0)
    {
        // 600 bytes go out as 256, 256 and 88, because a chunk over one block could touch three.
        size_t chunk = std::min(size, m_BlockSize);
        WriteAcrossBlocks(in, chunk);
        in += chunk;
        size -= chunk;
    }
}

void CachedWriter::Align()
{
    static const UInt8 kZeros[4] = {0, 0, 0, 0};
    // The outer mask turns 4 into 0: position 5 needs 3 bytes, position 8 none.
    size_t padding = (4 - (GetPosition() & 3)) & 3;
    if (padding != 0)
        Write(kZeros, padding);
}
