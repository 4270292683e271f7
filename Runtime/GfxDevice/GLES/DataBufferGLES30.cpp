/*
 * Creates, fills and recycles GL buffer objects, with the pool's frame counter deciding when one
 * may be reused. Acquire takes a close fit from the free lists or makes a new object; the caller
 * writes it, calls MarkRendered when it is drawn and gives it back through Release. AdvanceFrame
 * moves waiting buffers to the free lists and trims those lists. The stamps compare only against
 * m_Frame, so AdvanceFrame has to run once per frame for reuse to work.
 */
#include "Runtime/GfxDevice/GLES/DataBufferGLES30.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/GfxDevice/GpuMemory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Both tables are indexed by DataBufferKind, so their order must follow the enum.
const GLenum kTargets[kDataBufferKindCount] = {GL_ARRAY_BUFFER, GL_ARRAY_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER,
                                               GL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER,
                                               GL_UNIFORM_BUFFER, GL_UNIFORM_BUFFER};
const GLenum kUsages[kDataBufferKindCount] = {GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STATIC_COPY, GL_STATIC_DRAW,
                                              GL_DYNAMIC_DRAW, GL_STATIC_DRAW, GL_DYNAMIC_DRAW};

void ReportKind(const char* format, int kind)
{
    char message[96];
    snprintf(message, sizeof(message), format, kind);
    ErrorString(message);
}
} // namespace

DataBufferGLES30::DataBufferGLES30(DataBufferPoolGLES30* pool, int size, int kind)
    : m_Pool(pool), m_Size(size), m_Kind(kind)
{
    // Negative kinds take the fallback too, since either end would index outside the tables.
    if (kind >= 0 && kind < kDataBufferKindCount)
    {
        m_Target = kTargets[kind];
        m_Usage = kUsages[kind];
    }
    else
    {
        ReportKind("ERROR: Invalid DataBufferGLES30 binding: %d", kind);
        ReportKind("ERROR: Invalid DataBufferGLES30 usage: %d", kind);
        m_Target = GL_COPY_WRITE_BUFFER;
        m_Usage = GL_DYNAMIC_DRAW;
    }
    gGL.GenBuffers(1, &m_Buffer);
}

DataBufferGLES30::~DataBufferGLES30()
{
    if (m_Buffer != 0)
    {
        UnregisterGpuMemory(m_Buffer, __FILE__, __LINE__);
        gGL.DeleteBuffers(1, &m_Buffer);
    }
}

void DataBufferGLES30::Upload(int size, const void* data)
{
    // For the index kinds, this bind and the unbind after it change the element buffer of
    // whichever vertex array object is bound at the time.
    Bind();
    gGL.BufferData(m_Target, size, data, m_Usage);
    Unbind();
    m_Size = size;
    m_HasStorage = true;
    m_AllocationFrame = m_Pool->m_Frame;
    // An earlier Upload may have registered this name with another size, so that record goes
    // before the new one is added.
    UnregisterGpuMemory(m_Buffer, __FILE__, __LINE__);
    RegisterGpuMemory(m_Buffer, size, this, __FILE__, __LINE__);
}

void DataBufferGLES30::EnsureSize(int size)
{
    // Growing replaces the storage, so the old contents are lost; a buffer that is already large
    // enough keeps both its size and its data.
    if (!m_HasStorage || m_Size < size)
        Upload(size, nullptr);
}

void DataBufferGLES30::UpdateRange(int offset, int length, const void* data)
{
    if (!m_HasStorage)
    {
        // A first write that covers the whole buffer can create the storage and fill it in one
        // call. A partial one needs storage of the full size first, because neither mapping nor
        // BufferSubData can create it.
        if (offset == 0 && length == m_Size)
        {
            Upload(length, data);
            return;
        }
        Upload(m_Size, nullptr);
    }
    Bind();
    if (gGraphicsCaps.avoidBufferSubData)
    {
        void* mapped = gGL.MapBufferRange(m_Target, offset, length, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
        if (mapped != nullptr)
            memcpy(mapped, data, size_t(length));
        gGL.UnmapBuffer(m_Target);
    }
    else
        gGL.BufferSubData(m_Target, offset, length, data);
    Unbind();
    m_LastWriteFrame = m_Pool->m_Frame;
}

void* DataBufferGLES30::MapRange(int offset, int length, GLbitfield access)
{
    if (!m_HasStorage)
        Upload(m_Size, nullptr);
    Bind();
    void* mapped = gGL.MapBufferRange(m_Target, offset, length, access);
    // A mapping belongs to the buffer object, not to the target, so it survives the unbind;
    // FlushRange and Unmap bind again to reach it.
    Unbind();
    return mapped;
}

void DataBufferGLES30::FlushRange(int offset, int length)
{
    Bind();
    // GL counts this offset from the start of the mapped range, not from the start of the buffer.
    gGL.FlushMappedBufferRange(m_Target, offset, length);
    Unbind();
}

void DataBufferGLES30::Unmap()
{
    Bind();
    gGL.UnmapBuffer(m_Target);
    Unbind();
    m_LastWriteFrame = m_Pool->m_Frame;
}

void DataBufferGLES30::MarkWritten()
{
    m_LastWriteFrame = m_Pool->m_Frame;
}

void DataBufferGLES30::MarkRendered()
{
    m_LastUseFrame = m_Pool->m_Frame;
}

bool DataBufferGLES30::IsInUse() const
{
    // Unsigned subtraction stays right when the frame counter wraps. A buffer last drawn in frame
    // 9 is in use in frame 10 (difference 1) and no longer in frame 11 (difference 2).
    return m_Pool->m_Frame - m_LastUseFrame < 2u;
}

void DataBufferGLES30::Release()
{
    if (IsInUse())
        m_Pool->m_Pending.push_back(this);
    else
        m_Pool->AddFree(this);
}

DataBufferPoolGLES30& DataBufferPoolGLES30::GetPool()
{
    static DataBufferPoolGLES30* pool = new DataBufferPoolGLES30(); // lives to the end of the process
    return *pool;
}

DataBufferPoolGLES30::~DataBufferPoolGLES30()
{
    Clear(true);
}

void DataBufferPoolGLES30::AddFree(DataBufferGLES30* buffer)
{
    const int kind = std::clamp(buffer->m_Kind, 0, kDataBufferKindCount - 1);
    m_Free[kind].emplace(buffer->m_Size, buffer);
}

void DataBufferPoolGLES30::Delete(DataBufferGLES30* buffer, bool deleteName)
{
    if (!deleteName)
    {
        // The destructor skips a zero name, so the memory record has to be dropped here, before
        // the name is cleared.
        UnregisterGpuMemory(buffer->m_Buffer, __FILE__, __LINE__);
        buffer->m_Buffer = 0;
    }
    delete buffer;
}

DataBufferGLES30* DataBufferPoolGLES30::Acquire(int size, int kind)
{
    if (kind >= 0 && kind < kDataBufferKindCount)
    {
        auto& free = m_Free[kind];
        auto found = free.lower_bound(size);
        // The limit keeps small requests from tying up large buffers: a request for 1000 bytes
        // accepts 1000 to 1999, and 2000 leads to a new buffer. A reused buffer keeps its own
        // larger m_Size and its old contents.
        if (found != free.end() && found->first < 2 * size)
        {
            DataBufferGLES30* buffer = found->second;
            free.erase(found);
            return buffer;
        }
    }
    return new DataBufferGLES30(this, size, kind);
}

void DataBufferPoolGLES30::AdvanceFrame()
{
    ++m_Frame;
    for (size_t i = 0; i < m_Pending.size();)
    {
        if (!m_Pending[i]->IsInUse())
        {
            AddFree(m_Pending[i]);
            // The last element fills the gap, so i stays put to test it next; the order of the
            // pending list doesn't matter.
            m_Pending[i] = m_Pending.back();
            m_Pending.pop_back();
        }
        else
            ++i;
    }
    if (m_Frame % 10 != 0)
        return;
    for (auto& free : m_Free)
    {
        for (auto it = free.begin(); it != free.end();)
        {
            const DataBufferGLES30* buffer = it->second;
            // In float: 6000 bytes then count one full frame.
            const float idle = float(m_Frame - buffer->m_LastUseFrame);
            // Size counts as extra idle frames, up to 50. A 600-byte buffer adds 0.1 and goes
            // after 59 idle frames, while one of 3,000,000 bytes reaches the cap and goes after 9.
            // As the sweep runs every tenth frame, the actual deletion can come later.
            if (idle + std::min(float(buffer->m_Size) * 0.00016666666f, 50.0f) >= 59.0f)
            {
                Delete(it->second, true);
                it = free.erase(it);
            }
            else
                ++it;
        }
    }
}

void DataBufferPoolGLES30::FreeAll()
{
    Clear(false);
}

void DataBufferPoolGLES30::Clear(bool deleteNames)
{
    // Pending buffers are deleted without an IsInUse test. Buffers still held by callers are in
    // neither list and are not touched.
    for (DataBufferGLES30* buffer : m_Pending)
        Delete(buffer, deleteNames);
    m_Pending.clear();
    for (auto& free : m_Free)
    {
        for (auto& entry : free)
            Delete(entry.second, deleteNames);
        free.clear();
    }
}
