/*
 * Moves a cursor over a block source, holding at most one block locked at a time. The position is
 * m_BlockIndex * m_BlockSize + m_Offset, and m_Available says how far the inline reads may go.
 * Anything beyond that lands in ReadSlow, which tests the bounds, takes partial blocks through
 * ReadAcrossBlocks and fetches whole blocks directly. The first violation sets m_PastEnd and drops
 * m_Available to 0, so later reads come here too and give zeros. Begin has to come first, because
 * without a source a read only sets that flag.
 */
#include "Runtime/Core/Transfer/CachedReader.h"
#include <algorithm>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

// Stands in for the bytes of a block that is not locked, so that the cursor
// never points at null.
static UInt8 s_NoBlockBytes[4];

CachedReader::~CachedReader()
{
    UnlockBlock();
}

void CachedReader::Begin(CacheReaderBase& source, size_t position, size_t size)
{
    // The old block goes back first, while m_Source is still the source it was locked in.
    UnlockBlock();
    m_Source = &source;
    m_BlockSize = source.GetBlockSize();
    if (m_BlockSize == 0)
        m_BlockSize = 4; // a broken source; every block then reads as missing
    m_MinPosition = position;
    // Saturates instead of wrapping, so a huge size leaves the source's length as the only upper
    // limit.
    m_MaxPosition = size > SIZE_MAX - position ? SIZE_MAX : position + size;
    m_PastEnd = false;
    ClearActiveResourceImage();
    m_BlockIndex = position / m_BlockSize;
    m_Offset = position % m_BlockSize;
    m_Available = 0;
    m_BlockValid = 0;
    m_Begin = s_NoBlockBytes;
    // A start exactly at the source end passes this test; LockBlock then locks nothing.
    if (!BoundsTest(position, 0))
    {
        LockBlock(m_BlockIndex);
        m_Offset = position % m_BlockSize;
    }
}

size_t CachedReader::End()
{
    size_t position = GetPosition();
    if (m_Source != nullptr)
        BoundsTest(position, 0);
    UnlockBlock();
    return position;
}

void CachedReader::LockBlock(size_t block)
{
    m_BlockIndex = block;
    m_Begin = s_NoBlockBytes;
    m_BlockValid = 0;
    m_BlockExpected = 0;
    m_Available = 0;
    size_t length = m_Source->GetLength();
    // Rounds up for a short last block: length 10 with block size 4 gives 3 blocks.
    size_t blockCount = length / m_BlockSize + (length % m_BlockSize != 0 ? 1 : 0);
    if (block >= blockCount)
        return; // nothing to lock at or after the source end
    size_t blockStart = block * m_BlockSize;
    UInt8* begin = nullptr;
    UInt8* end = nullptr;
    m_Source->AcquireBlock(block, &begin, &end);
    m_Locked = true;
    if (begin != nullptr && end >= begin)
    {
        m_Begin = begin;
        m_BlockValid = std::min((size_t)(end - begin), m_BlockSize);
    }
    m_BlockExpected = std::min(m_BlockSize, length - blockStart);
    // Keeps inline reads inside the object's range: with 16-byte blocks and a range ending at 20,
    // block 1 offers only 4 bytes even if the source filled it.
    size_t limit = m_MaxPosition > blockStart ? m_MaxPosition - blockStart : 0;
    m_Available = m_PastEnd ? 0 : std::min(m_BlockValid, limit);
}

void CachedReader::UnlockBlock()
{
    if (m_Locked)
    {
        // Needs the index the block was locked with, so callers unlock before LockBlock changes
        // m_BlockIndex. Index and offset are kept, which leaves GetPosition valid afterwards.
        m_Source->ReleaseBlock(m_BlockIndex);
        m_Locked = false;
    }
    m_Begin = s_NoBlockBytes;
    m_Available = 0;
    m_BlockValid = 0;
}

void CachedReader::SetPastEnd()
{
    m_PastEnd = true;
    m_Available = 0; // the fast path never serves bytes again
}

void CachedReader::ReportCorrupt(UInt64 end, const char* sign, UInt64 limit)
{
    if (m_PastEnd)
        return;
    EngineString path = m_Source != nullptr ? m_Source->GetPathName() : EngineString();
    ErrorString(FormatString("The file '%s' is corrupted! Remove it and launch velmo again!\n[Position out of bounds! %zu %s %zu]",
                             path.c_str(), (size_t)end, sign, (size_t)limit).c_str());
    SetPastEnd();
}

bool CachedReader::BoundsTest(size_t position, size_t size)
{
    if (m_PastEnd)
        return true;
    if (m_Source == nullptr)
    {
        SetPastEnd();
        return true;
    }
    size_t end = size > SIZE_MAX - position ? SIZE_MAX : position + size;
    size_t length = m_Source->GetLength();
    EngineString path;
    bool bad = false;
    auto report = [&](const char* sign, size_t limit) {
        if (path.empty())
            path = m_Source->GetPathName();
        ErrorString(FormatString("The file '%s' is corrupted! Remove it and launch velmo again!\n[Position out of bounds! %zu %s %zu]",
                                 path.c_str(), end, sign, limit).c_str());
        bad = true;
    };
    // Each violated bound gets its own message, so one bad position can log several; the flag is
    // set only after all three tests.
    if (end > length)
        report(">", length);
    if (end > m_MaxPosition)
        report(">", m_MaxPosition);
    if (position < m_MinPosition)
        report("<", m_MinPosition);
    if (bad)
        SetPastEnd();
    return bad;
}

size_t CachedReader::GetRemainingBytes() const
{
    if (m_PastEnd || m_Source == nullptr)
        return 0;
    size_t limit = std::min(m_MaxPosition, m_Source->GetLength());
    size_t position = GetPosition();
    return position < limit ? limit - position : 0;
}

bool CachedReader::CheckReadable(UInt64 size)
{
    // A size of zero still passes, so a zero count read after a failure gives an empty container.
    if (m_PastEnd)
        return size == 0;
    size_t remaining = GetRemainingBytes();
    if (size <= remaining)
        return true;
    size_t position = GetPosition();
    ReportCorrupt((UInt64)position + size, ">", (UInt64)position + remaining);
    return false;
}

void CachedReader::SetPosition(size_t position)
{
    // On failure the cursor stays where it was.
    if (BoundsTest(position, 0))
        return;
    size_t block = position / m_BlockSize;
    if (!m_Locked || block != m_BlockIndex)
    {
        UnlockBlock();
        LockBlock(block);
    }
    m_Offset = position % m_BlockSize;
}

void CachedReader::Skip(size_t size)
{
    if (m_Offset + size <= m_Available)
        m_Offset += size;
    else
        SetPosition(GetPosition() + size);
}

void CachedReader::Align()
{
    // Relative to the range's start: a file held at an unaligned offset of a
    // bundle's payload aligns as it was written.
    size_t position = GetPosition() - m_MinPosition;
    // The outer mask turns a padding of 4 into 0: position 5 needs 3 bytes, position 8 none.
    size_t padding = (4 - (position & 3)) & 3;
    if (padding != 0)
        Skip(padding);
}

void CachedReader::ReadAcrossBlocks(void* buffer, size_t size)
{
    UInt8* out = static_cast<UInt8*>(buffer);
    size_t position = GetPosition();
    if (size == 0)
        return;
    if (size > m_BlockSize || BoundsTest(position, size))
    {
        std::memset(out, 0, size);
        return;
    }
    // The offset may have reached or passed the block's end, so block and offset are derived anew
    // from the position: index 0, offset 16 with 16-byte blocks becomes block 1, offset 0.
    size_t block = position / m_BlockSize;
    if (!m_Locked || block != m_BlockIndex)
    {
        UnlockBlock();
        LockBlock(block);
    }
    m_Offset = position % m_BlockSize;
    // A read of at most one block touches at most two: offset 14 of 16 with size 4 takes 2 bytes
    // here and 2 from the next block.
    size_t inBlock = std::min(size, m_BlockSize - m_Offset);
    if (m_Offset + inBlock > m_BlockValid)
    {
        // The source could not supply bytes it claims to hold.
        ReportCorrupt(position + size, ">", block * m_BlockSize + m_BlockValid);
        std::memset(out, 0, size);
        return;
    }
    std::memcpy(out, m_Begin + m_Offset, inBlock);
    m_Offset += inBlock;
    if (inBlock < size)
    {
        size_t rest = size - inBlock;
        // The first part had to be copied before this, as the block's bytes are valid only while
        // it is locked.
        UnlockBlock();
        LockBlock(block + 1);
        m_Offset = 0;
        if (rest > m_BlockValid)
        {
            ReportCorrupt(position + size, ">", (block + 1) * m_BlockSize + m_BlockValid);
            // Clears the part already copied as well, so no half-read value gets out.
            std::memset(out, 0, size);
            return;
        }
        std::memcpy(out + inBlock, m_Begin, rest);
        m_Offset = rest;
    }
}

void CachedReader::ReadSlow(void* buffer, size_t size)
{
    UInt8* out = static_cast<UInt8*>(buffer);
    size_t position = GetPosition();
    // The whole size is tested before any byte is copied, so a read that crosses the range end
    // gives zeros and leaves the cursor in place.
    if (BoundsTest(position, size))
    {
        std::memset(out, 0, size);
        return;
    }
    if (size == 0)
        return;
    size_t done = 0;
    // Brings the position to a block boundary first. With 16-byte blocks, position 10 and size 50,
    // this takes 6 bytes, the direct read takes 32 and the loop below the last 12.
    if (position % m_BlockSize != 0)
    {
        size_t chunk = std::min(size, m_BlockSize - position % m_BlockSize);
        ReadAcrossBlocks(out, chunk);
        done = chunk;
    }
    if (!m_PastEnd && size - done >= m_BlockSize)
    {
        // Whole blocks go straight from the source, bypassing the block cache.
        size_t from = position + done;
        size_t end = std::min(m_Source->GetLength(), position + size);
        size_t blocks = (end - from) / m_BlockSize;
        if (blocks > 0)
        {
            size_t bytes = blocks * m_BlockSize;
            if (!m_Source->ReadRange(out + done, from, bytes))
                ReportCorrupt(from + bytes, ">", from);
            done += bytes;
            m_Offset += bytes; // the cursor moves past the locked block; the next read switches
        }
    }
    while (!m_PastEnd && done < size)
    {
        size_t chunk = std::min(m_BlockSize, size - done);
        ReadAcrossBlocks(out + done, chunk);
        done += chunk;
    }
    // A failure in any stage wipes the stages before it, so the buffer holds either the full data
    // or zeros.
    if (m_PastEnd)
        std::memset(out, 0, size);
}

void CachedReader::SetActiveResourceImage(int index)
{
    // Set even when the image is null, so array reads still consume the count and offset header
    // instead of taking it for stream data.
    m_HasActiveImage = true;
    m_ActiveImage = index >= 0 && index < kResourceImageCount ? m_ResourceImageGroup.resourceImages[index] : nullptr;
}

const UInt8* CachedReader::GetResourceImageData(UInt32 offset, UInt64 byteCount)
{
    ResourceImage* image = m_HasActiveImage ? m_ActiveImage : nullptr;
    // A missing image only logs; the past-end flag stays unset and the rest of the object can
    // still be read.
    if (image == nullptr || image->GetData() == nullptr)
    {
        EngineString path = m_Source != nullptr ? m_Source->GetPathName() : EngineString();
        ErrorString(("Resource image for '" + path + "' couldn't be loaded!").c_str());
        return nullptr;
    }
    UInt64 end = (UInt64)offset + byteCount;
    // Testing byteCount alone as well catches a sum that wrapped.
    if (byteCount > image->GetSize() || end > image->GetSize())
    {
        ReportCorrupt(end, ">", image->GetSize());
        return nullptr;
    }
    // Points into the image's own memory, so it is usable only while the image keeps that data.
    return image->GetData() + offset;
}
