/*
 * Handles the length-prefixed parts of a stream: array counts, blobs and resource-image headers,
 * with m_Cache holding the cursor and the past-end state they share.
 */
#include "Runtime/Core/Transfer/BinaryStreamReader.h"

bool BinaryStreamReader::CheckCount(SInt32 count, size_t elementSize)
{
    // A negative count is reported as its unsigned value: -1 with 4-byte elements gives an end
    // 17179869180 bytes past the position.
    if (count < 0)
    {
        size_t position = m_Cache.GetPosition();
        m_Cache.ReportCorrupt((UInt64)position + (UInt64)(UInt32)count * elementSize, ">", (UInt64)position + m_Cache.GetRemainingBytes());
        return false;
    }
    // An element size of 0 counts as 1, so the bytes left still bound the count.
    return m_Cache.CheckReadable((UInt64)count * (elementSize > 0 ? elementSize : 1));
}

const UInt8* BinaryStreamReader::ReadResourceImageArray(UInt32& count, size_t elementSize)
{
    UInt32 offset = 0;
    m_Cache.Read(count);
    m_Cache.Read(offset);
    const UInt8* source = m_Cache.GetResourceImageData(offset, (UInt64)count * elementSize);
    // Cleared even when the lookup failed, so the next array reads from the stream again.
    m_Cache.ClearActiveResourceImage();
    return source;
}

void BinaryStreamReader::TransferTypeless(UInt32* byteSize, const char* name, UInt32 fieldFlags)
{
    UInt32 size = 0;
    m_Cache.Read(size);
    if (!m_Cache.CheckReadable(size))
        size = 0;
    *byteSize = size;
}

void BinaryStreamReader::TransferTypelessData(UInt32 byteSize, void* buffer, UInt32 fieldFlags)
{
    // Returns before Align, as the writer does.
    if (byteSize == 0)
        return;
    if (buffer != nullptr)
        m_Cache.Read(buffer, byteSize);
    else
        m_Cache.Skip(byteSize);
    m_Cache.Align();
}

bool BinaryStreamReader::ReadStreamedResourceInfo(UInt32& offset, UInt32& size, EngineString& path)
{
    if (!m_Cache.HasActiveResourceImage())
        return false;
    m_Cache.Read(size);
    m_Cache.Read(offset);
    ResourceImage* image = m_Cache.GetActiveResourceImage();
    path = image != nullptr ? image->GetPath() : EngineString();
    return true;
}
