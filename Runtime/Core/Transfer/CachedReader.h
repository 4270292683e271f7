#pragma once
// Cursor over the blocks of a CacheReaderBase, limited to the byte range of
// one object. Plain values are read by an inline fast path; reads that leave
// the locked block switch blocks, whole blocks go straight to the source.
// Any read outside the range or the source reports the corrupt file once,
// sets the past-end flag and yields zeros from then on.
#include <cstring>
#include <type_traits>
#include "Runtime/Core/Transfer/CacheReaderBase.h"
#include "Runtime/Core/Transfer/ResourceImage.h"

class CachedReader
{
public:
    CachedReader() = default;
    ~CachedReader(); // releases a block still locked
    CachedReader(const CachedReader&) = delete;
    CachedReader& operator=(const CachedReader&) = delete;

    // Reads may cover [position, position + size) of source; the source
    // outlives the reader's use.
    void Begin(CacheReaderBase& source, size_t position, size_t size);
    // Final position; releases the block.
    size_t End();

    template<class T> void Read(T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>, "Read<T> needs a plain type");
        if (m_Offset + sizeof(T) <= m_Available)
        {
            std::memcpy(&value, m_Begin + m_Offset, sizeof(T));
            m_Offset += sizeof(T);
        }
        else
            ReadSlow(&value, sizeof(T));
    }
    void Read(void* buffer, size_t size)
    {
        if (m_Offset + size <= m_Available)
        {
            std::memcpy(buffer, m_Begin + m_Offset, size);
            m_Offset += size;
        }
        else
            ReadSlow(buffer, size);
    }
    // At most one block.
    void ReadAcrossBlocks(void* buffer, size_t size);
    void Skip(size_t size);
    void SetPosition(size_t position);
    size_t GetPosition() const { return m_BlockIndex * m_BlockSize + m_Offset; }
    // Moves to the next multiple of 4 of the position counted from the range's start.
    void Align();

    bool IsPastEnd() const { return m_PastEnd; }
    // Bytes that may still be read: up to the range end and the source end.
    size_t GetRemainingBytes() const;
    // True when size more bytes may be read; otherwise reports the corrupt
    // file (the bounds message with the would-be end), sets the past-end flag
    // and answers false. Used before allocating for counts read from a stream.
    bool CheckReadable(UInt64 size);
    // The corrupt-file handling for data found invalid by a caller: reports
    // the bounds message (end compared with limit) and sets the past-end flag.
    void ReportCorrupt(UInt64 end, const char* sign, UInt64 limit);

    CacheReaderBase* GetSource() const { return m_Source; }

    // Resource images (ResourceImage.h).
    void SetResourceImageGroup(const ResourceImageGroup& group) { m_ResourceImageGroup = group; }
    const ResourceImageGroup& GetResourceImageGroup() const { return m_ResourceImageGroup; }
    // Selects the group's image index (0-2) for the next array; an absent
    // image is selected too (the array then reads empty, with a message).
    void SetActiveResourceImage(int index);
    void ClearActiveResourceImage() { m_HasActiveImage = false; m_ActiveImage = nullptr; }
    bool HasActiveResourceImage() const { return m_HasActiveImage; }
    ResourceImage* GetActiveResourceImage() const { return m_ActiveImage; }
    // Address of [offset, offset + byteCount) inside the active image.
    // Without an image holding data: "Resource image for '<path>' couldn't be
    // loaded!" and null. A range outside the image (checked in 64 bits) gets
    // the corrupt handling and null.
    const UInt8* GetResourceImageData(UInt32 offset, UInt64 byteCount);

private:
    void ReadSlow(void* buffer, size_t size);
    // Reports and sets the flag for each violated bound; true when any.
    bool BoundsTest(size_t position, size_t size);
    void LockBlock(size_t block);
    void UnlockBlock();
    void SetPastEnd();

    CacheReaderBase* m_Source = nullptr;
    UInt8* m_Begin = nullptr;      // locked block's bytes
    size_t m_Offset = 0;           // cursor inside the block (may pass m_Available)
    size_t m_Available = 0;        // readable bytes of the block (clamped to the range end)
    size_t m_BlockValid = 0;       // bytes the source supplied for the block
    size_t m_BlockExpected = 0;    // bytes the block should hold
    size_t m_BlockIndex = 0;
    bool m_Locked = false;
    size_t m_BlockSize = 0;
    size_t m_MinPosition = 0;
    size_t m_MaxPosition = 0;
    bool m_PastEnd = false;
    bool m_HasActiveImage = false;
    ResourceImage* m_ActiveImage = nullptr;
    ResourceImageGroup m_ResourceImageGroup;
};
