#pragma once
// Cursor over the writable blocks of a CacheWriterBase. Plain values are
// written by an inline fast path; writes that reach a block end switch
// blocks.
#include <cstring>
#include <type_traits>
#include "Runtime/Core/Transfer/CacheReaderBase.h"

class CachedWriter
{
public:
    CachedWriter() = default;
    ~CachedWriter(); // releases a block still locked
    CachedWriter(const CachedWriter&) = delete;
    CachedWriter& operator=(const CachedWriter&) = delete;

    // Locks block 0 of sink; the sink outlives the writer's use.
    void Begin(CacheWriterBase& sink);
    // Releases the block and returns the sink's FinishWriting(position).
    bool Finish();

    template<class T> void Write(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>, "Write<T> needs a plain type");
        if (m_Cursor + sizeof(T) < m_End)
        {
            std::memcpy(m_Cursor, &value, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            WriteSlow(&value, sizeof(T));
    }
    void Write(const void* data, size_t size)
    {
        if (m_Cursor + size < m_End)
        {
            std::memcpy(m_Cursor, data, size);
            m_Cursor += size;
        }
        else
            WriteSlow(data, size);
    }
    // At most one block.
    void WriteAcrossBlocks(const void* data, size_t size);
    void SetPosition(size_t position);
    size_t GetPosition() const { return m_BlockIndex * m_BlockSize + (m_Cursor - m_Begin); }
    // Writes zero bytes up to the next multiple of 4 of the position.
    void Align();

    CacheWriterBase* GetSink() const { return m_Sink; }

private:
    void WriteSlow(const void* data, size_t size);
    void LockBlock(size_t block);

    CacheWriterBase* m_Sink = nullptr;
    UInt8* m_Cursor = nullptr;
    UInt8* m_Begin = nullptr;
    UInt8* m_End = nullptr;
    size_t m_BlockIndex = 0;
    size_t m_BlockSize = 0;
    bool m_Locked = false;
};
