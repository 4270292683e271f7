/*
 * Holds indexed geometry in GPU buffers and draws it through OpenGL ES 3. Uploads take buffers
 * from a shared pool and usually keep a CPU copy, from which the buffers can be filled again after
 * a lost context. Each vertex stream has three buffer slots and a current index; mapping or
 * transform feedback moves to the next slot when the current buffer is still in use. Draws find or
 * build a cached vertex array for the current slots and mark the buffers as rendered. Replacing a
 * vertex buffer means clearing those arrays, since they hold buffer names.
 */
#include "Runtime/GfxDevice/GLES/VBOGLES.h"
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/AbsoluteTime.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GLES/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuMemory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

GLES3VBO::~GLES3VBO()
{
    ReleaseBuffers();
}

// With forgetNames the context that owned the names is gone, so the buffer objects are deleted
// here instead of being released for further use.
void GLES3VBO::ReleaseStreams(bool forgetNames)
{
    auto drop = [forgetNames](DataBufferGLES30*& buffer) {
        if (buffer == nullptr)
            return;
        if (forgetNames)
        {
            // Unregistering looks the memory up by buffer name, so it has to come before the name
            // is forgotten.
            UnregisterGpuMemory(buffer->GetBuffer(), __FILE__, __LINE__);
            buffer->ForgetName();
            delete buffer;
        }
        else
            buffer->Release();
        // The parameter is a reference to the slot itself, so a second release finds null and does
        // nothing.
        buffer = nullptr;
    };
    for (Stream& stream : m_Stream)
        for (DataBufferGLES30*& buffer : stream.buffers)
            drop(buffer);
    drop(m_IndexBuffer);
}

// Pass false after a lost context: the names mean nothing in the new one, and deleting them there
// could hit objects that have since been given the same numbers.
void GLES3VBO::ClearVertexArrays(bool deleteNames)
{
    for (VertexArrayEntry& entry : m_VertexArrays)
    {
        if (entry.vertexArray != 0 && deleteNames)
            gGL.DeleteVertexArrays(1, &entry.vertexArray);
        // Resetting the whole entry clears key and channels too, so no later lookup can match a
        // dead array.
        entry = VertexArrayEntry();
    }
    m_NextVertexArray = 0;
}

void GLES3VBO::UpdateVertexData(const VertexUpload& data)
{
    if (!ValidateVertexUpload(data))
        return;
    // All slots are emptied, not just the current one, because the stride or vertex count may
    // change and older buffers would no longer fit the layout. The current index stays, and the
    // new buffer goes into that slot.
    for (Stream& stream : m_Stream)
    {
        for (DataBufferGLES30*& buffer : stream.buffers)
            if (buffer != nullptr)
            {
                buffer->Release();
                buffer = nullptr;
            }
        stream.channelMask = 0;
        stream.stride = 0;
    }
    // The cached arrays refer to the buffers just released. Their keys hold slot numbers and not
    // buffer names, so a stale array would still match.
    ClearVertexArrays(true);
    DataBufferPoolGLES30& pool = m_State.GetPool();
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& info = data.streams[s];
        Stream& stream = m_Stream[s];
        if (info.channelMask == 0)
        {
            stream.copy.clear();
            stream.copy.shrink_to_fit();
            continue;
        }
        // A stride of 32 with 100 vertices takes 3200 bytes. Without source data the buffer still
        // gets this size, with no contents supplied.
        const int size = info.stride * data.vertexCount;
        const UInt8* source = data.buffer != nullptr ? data.buffer + info.offset : nullptr;
        DataBufferGLES30*& buffer = stream.buffers[stream.current];
        buffer = pool.Acquire(size, m_StreamMode[s] == kStreamModeDynamic ? kDataBufferDynamicVertex
                                                                          : kDataBufferStaticVertex);
        buffer->Upload(size, source);
        stream.channelMask = info.channelMask;
        stream.stride = info.stride;
        // An owner that refills after a lost context needs no copy of a stream
        // nobody maps (a mapped one without buffer mapping makes it then).
        if (m_SourceKeptByOwner && source != nullptr && m_StreamMode[s] == kStreamModeNoAccess)
        {
            stream.copy.clear();
            stream.copy.shrink_to_fit();
            continue;
        }
        // A re-upload of the same size reuses the copy's storage; the bytes are
        // written once (the source, else zeros).
        stream.copy.resize_uninitialized(size_t(size));
        if (source != nullptr)
            std::memcpy(stream.copy.data(), source, size_t(size));
        else
            std::memset(stream.copy.data(), 0, size_t(size));
    }
    std::memcpy(m_Streams, data.streams, sizeof(m_Streams));
    std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
    m_VertexCount = data.vertexCount;
}

// Overwrites the pointer without releasing what it held, so callers must make sure m_IndexBuffer
// is null first.
void GLES3VBO::AcquireIndexBuffer(int bytes)
{
    m_IndexBuffer = m_State.GetPool().Acquire(
        bytes, m_IndicesDynamic ? kDataBufferDynamicIndex : kDataBufferStaticIndex);
}

void GLES3VBO::UpdateIndexData(const IndexUpload& data)
{
    if (!ValidateIndexUpload(data))
        return;
    // Indices are 16 bits wide, so 36 of them take 72 bytes. Null indices count as none: the kept
    // list becomes empty and DrawVBO then refuses any draw with a non-zero index count.
    const int bytes = data.indices != nullptr ? data.count * 2 : 0;
    // A buffer still in use is exchanged for another from the pool; an idle one is filled again in
    // place.
    if (m_IndexBuffer != nullptr && m_IndexBuffer->IsInUse())
    {
        m_IndexBuffer->Release();
        m_IndexBuffer = nullptr;
    }
    if (m_IndexBuffer == nullptr)
        AcquireIndexBuffer(bytes);
    m_IndexBuffer->Upload(bytes, data.indices);
    // This CPU copy serves three ends: the bounds check in DrawVBO, the conversion of quads, and
    // the refill in Recreate.
    m_Indices.assign(data.indices, data.indices + (data.indices != nullptr ? data.count : 0));
}

// Gives the caller memory to write one whole stream into. It fails for a stream that is out of
// range, has no channels or is already mapped; each success needs one UnmapVertexStream.
bool GLES3VBO::MapVertexStream(MappedStream& out, int s)
{
    if (s < 0 || s >= kMaxVertexStreams || m_Stream[s].channelMask == 0 || m_StreamMapped[s])
        return false;
    Stream& stream = m_Stream[s];
    const int size = stream.stride * m_VertexCount;
    if (stream.buffers[stream.current] != nullptr && stream.buffers[stream.current]->IsInUse())
    {
        // The slots are used in a ring, so slot 2 is followed by slot 0. A slot is given a buffer
        // the first time the ring reaches it.
        stream.current = (stream.current + 1) % 3;
        if (stream.buffers[stream.current] == nullptr)
            stream.buffers[stream.current] = m_State.GetPool().Acquire(
                size, m_StreamMode[s] == kStreamModeDynamic ? kDataBufferDynamicVertex : kDataBufferStaticVertex);
    }
    DataBufferGLES30* buffer = stream.buffers[stream.current];
    // After ReleaseBuffers the channel mask is still set while the slots are empty, so such a
    // stream gets this far and fails here.
    if (buffer == nullptr)
        return false;
    if (gGraphicsCaps.mapBuffersForWriting)
    {
        buffer->EnsureSize(size);
        // Invalidation discards the old contents, so the caller must write every vertex and cannot
        // rely on reading earlier data.
        out.data = buffer->MapRange(0, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        if (out.data == nullptr)
            return false;
    }
    else
    {
        // UpdateVertexData may have dropped the copy; it is then made here, filled with zeros.
        if (stream.copy.size() != size_t(size))
            stream.copy.resize_initialized(size_t(size), 0);
        out.data = stream.copy.data();
    }
    out.channelMask = stream.channelMask;
    out.stride = stream.stride;
    out.vertexCount = m_VertexCount;
    m_StreamMapped[s] = 1;
    return true;
}

// The buffer is found through stream.current, so the slot must not change between map and unmap.
// Without buffer mapping the caller wrote to the CPU copy, which is uploaded here in full.
void GLES3VBO::UnmapVertexStream(int s)
{
    if (s < 0 || s >= kMaxVertexStreams || !m_StreamMapped[s])
        return;
    Stream& stream = m_Stream[s];
    DataBufferGLES30* buffer = stream.buffers[stream.current];
    if (gGraphicsCaps.mapBuffersForWriting)
        buffer->Unmap();
    else
        buffer->Upload(int(stream.copy.size()), stream.copy.data());
    m_StreamMapped[s] = 0;
}

// Returns a buffer of stream 0 for the GPU to write vertices into, or null if that stream has no
// channels. Ownership stays with the stream, so callers must not release it.
DataBufferGLES30* GLES3VBO::AcquireTransformFeedbackOutput()
{
    Stream& stream = m_Stream[0];
    if (stream.channelMask == 0)
        return nullptr;
    const int size = stream.stride * m_VertexCount;
    DataBufferPoolGLES30& pool = m_State.GetPool();
    auto ensureOutput = [&](DataBufferGLES30*& buffer) {
        // A slot is converted once: later calls find the right kind and keep both the buffer and
        // the cached vertex arrays.
        if (buffer != nullptr && buffer->GetKind() == kDataBufferTransformFeedback)
            return;
        if (buffer != nullptr)
            buffer->Release();
        buffer = pool.Acquire(size, kDataBufferTransformFeedback);
        buffer->EnsureSize(size);
        ClearVertexArrays(true); // they name the replaced buffer
    };
    ensureOutput(stream.buffers[stream.current]);
    if (stream.buffers[stream.current]->IsInUse())
    {
        stream.current = (stream.current + 1) % 3;
        ensureOutput(stream.buffers[stream.current]);
    }
    DataBufferGLES30* output = stream.buffers[stream.current];
    output->EnsureSize(size);
    output->MarkWritten();
    return output;
}

void GLES3VBO::BuildLayout(const ChannelAssigns& channels, GLESVertexLayout& layout, bool& hasColor, int texGenUnits)
{
    GLESStreamSource streams[kMaxVertexStreams];
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const Stream& stream = m_Stream[s];
        // Skipped streams keep their default source entry.
        if (stream.channelMask == 0 || stream.buffers[stream.current] == nullptr)
            continue;
        streams[s].buffer = stream.buffers[stream.current]->GetBuffer();
        streams[s].stride = stream.stride;
    }
    BuildGLESVertexLayout(channels, m_Channels, streams, texGenUnits, layout, hasColor);
}

GLuint GLES3VBO::FindVertexArray(const ChannelAssigns& channels)
{
    // Each stream's slot number takes one byte, stream 0 the highest: slot 2 in stream 0 and slot
    // 1 in stream 1, the rest at 0, give 0x02010000.
    UInt32 key = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        key |= UInt32(m_Stream[s].current & 0xFF) << (24 - 8 * s);
    for (const VertexArrayEntry& entry : m_VertexArrays)
        if (entry.key == key && entry.vertexArray != 0 && entry.channels == channels)
            return entry.vertexArray;
    VertexArrayEntry& slot = m_VertexArrays[m_NextVertexArray];
    // Nothing is evicted. Once all eight entries are taken, a new combination gets 0 and the
    // caller sets the attributes directly, until ClearVertexArrays empties the table.
    if (slot.vertexArray != 0)
        return 0;
    GLESVertexLayout layout;
    bool hasColor = false;
    BuildLayout(channels, layout, hasColor, 0);
    gGL.GenVertexArrays(1, &slot.vertexArray);
    gGL.BindVertexArray(slot.vertexArray);
    UInt32 enabled = 0; // a new vertex array has every attribute disabled
    ApplyGLESVertexLayout(layout, enabled);
    // Unbinding keeps later attribute changes from being recorded in the cached array.
    gGL.BindVertexArray(0);
    slot.key = key;
    slot.channels = channels;
    m_NextVertexArray = (m_NextVertexArray + 1) % 8;
    return slot.vertexArray;
}

int GLES3VBO::GetVertexArrayCount() const
{
    int count = 0;
    for (const VertexArrayEntry& entry : m_VertexArrays)
        count += entry.vertexArray != 0;
    return count;
}

void GLES3VBO::DrawIndexBuffer(const ChannelAssigns& channels, DataBufferGLES30* indexBuffer, UInt32 firstIndexByte,
                               UInt32 indexCount, GfxPrimitiveType topology, int primitives, UInt32 vertexCount)
{
    const UInt64 start = GetAbsoluteTime();
    // GetGfxDevice dereferences its pointer unchecked, hence the test for a device first. Texture
    // generation needs a different layout, which the cached arrays, built with zero units, don't
    // cover.
    const bool texGen = IsGfxDevicePresent() && (GetGfxDevice().IsPositionRequiredForTexGenAnyUnit() ||
                                                 GetGfxDevice().IsNormalRequiredForTexGenAnyUnit());
    const GLuint vertexArray = texGen ? 0 : FindVertexArray(channels);
    GLESVertexLayout layout;
    bool hasColor = false;
    // Needed even when a cached array was found, because PrepareGLESDraw wants hasColor.
    BuildLayout(channels, layout, hasColor, texGen ? 8 : 0);
    PrepareGLESDraw(m_State, topology, hasColor);
    if (vertexArray != 0)
        gGL.BindVertexArray(vertexArray);
    else
        ApplyGLESVertexLayout(layout, m_State.enabledAttribs);
    // The element buffer binding belongs to the bound vertex array, so it must be set after the
    // array is bound and cleared before the array is unbound.
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer->GetBuffer());
    gGL.DrawElements(GetGLPrimitiveMode(topology), GLsizei(indexCount), GL_UNSIGNED_SHORT,
                     reinterpret_cast<const void*>(uintptr_t(firstIndexByte)));
    AddGLESDrawStats(primitives, int(vertexCount), start);
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (vertexArray != 0)
        gGL.BindVertexArray(0);
    for (Stream& stream : m_Stream)
        if (stream.buffers[stream.current] != nullptr)
            stream.buffers[stream.current]->MarkRendered();
    indexBuffer->MarkRendered();
}

void GLES3VBO::DrawVBO(const ChannelAssigns& channels, UInt32 firstIndexByte, UInt32 indexCount,
                       GfxPrimitiveType topology, UInt32 firstVertex, UInt32 vertexCount)
{
    // Offsets must be even, as an index has two bytes. The sum is made in 64 bits so that it can't
    // wrap. With 36 indices, byte 12 and a count of 30 just fit (6 + 30).
    if ((firstIndexByte & 1) != 0 || firstIndexByte / 2 + UInt64(indexCount) > m_Indices.size() ||
        m_IndexBuffer == nullptr)
    {
        ErrorString(FormatString("Draw of %u indices from byte %u outside the %u indices of the VBO", indexCount,
                                 firstIndexByte, UInt32(m_Indices.size()))
                        .c_str());
        return;
    }
    const int primitives = GetPrimitiveCount(int(indexCount), topology);
    if (topology != kPrimitiveQuads)
    {
        DrawIndexBuffer(channels, m_IndexBuffer, firstIndexByte, indexCount, topology, primitives, vertexCount);
        return;
    }
    // OpenGL ES has no quad primitive, so four indices become six, or 12 bytes. Ten indices make
    // two quads and the last two are dropped. Statistics still use the primitive count taken from
    // the quads.
    const UInt32 quads = indexCount / 4;
    dynamic_array<UInt16> triangles(kMemDynamicGeometry);
    triangles.resize_uninitialized(quads * 6);
    ConvertQuadsToTriangles(m_Indices.data() + firstIndexByte / 2, quads, triangles.data());
    DataBufferGLES30* temporary = m_State.GetPool().Acquire(int(quads * 12), kDataBufferDynamicIndex);
    temporary->Upload(int(quads * 12), triangles.data());
    DrawIndexBuffer(channels, temporary, 0, quads * 6, kPrimitiveTriangles, primitives, vertexCount);
    temporary->Release();
}

void GLES3VBO::DrawCustomIndexed(const ChannelAssigns& channels, const UInt16* indices, UInt32 indexCount,
                                 GfxPrimitiveType topology, UInt32 vertexRangeBegin, UInt32 vertexRangeEnd,
                                 UInt32 drawVertexCount)
{
    // Null is accepted together with a count of zero.
    if (indices == nullptr && indexCount != 0)
    {
        ErrorString("DrawCustomIndexed without indices");
        return;
    }
    const int bytes = int(indexCount * 2);
    DataBufferGLES30* temporary = m_State.GetPool().Acquire(bytes, kDataBufferDynamicIndex);
    temporary->Upload(bytes, indices);
    // The vertex range only feeds the statistics; its end is exclusive, so 20 to 44 counts as 24
    // vertices.
    DrawIndexBuffer(channels, temporary, 0, indexCount, topology, GetPrimitiveCount(int(indexCount), topology),
                    vertexRangeEnd - vertexRangeBegin);
    temporary->Release();
}

// Counts the buffers in all slots, not just the current ones; CPU copies are left out.
int GLES3VBO::GetGpuMemorySize() const
{
    int total = m_IndexBuffer != nullptr ? m_IndexBuffer->GetSize() : 0;
    for (const Stream& stream : m_Stream)
        for (const DataBufferGLES30* buffer : stream.buffers)
            if (buffer != nullptr)
                total += buffer->GetSize();
    return total;
}

// Channel masks, strides, vertex count and the index copy survive. A later Recreate therefore
// restores the indices with their data, but gives the streams storage only.
void GLES3VBO::ReleaseBuffers()
{
    ReleaseStreams(false);
    for (Stream& stream : m_Stream)
    {
        stream.copy.clear();
        stream.copy.shrink_to_fit();
    }
    ClearVertexArrays(true);
}

// Rebuilds everything after a lost context. The old names must be forgotten before the pool is
// asked for new buffers.
void GLES3VBO::Recreate()
{
    ReleaseStreams(true);
    ClearVertexArrays(false);
    DataBufferPoolGLES30& pool = m_State.GetPool();
    if (!m_Indices.empty())
    {
        AcquireIndexBuffer(int(m_Indices.size() * 2));
        m_IndexBuffer->Upload(int(m_Indices.size() * 2), m_Indices.data());
    }
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        Stream& stream = m_Stream[s];
        // Every slot is empty now, so the ring starts again at the one filled below.
        stream.current = 0;
        if (stream.channelMask == 0)
            continue;
        // Without a copy the owner uploads its data again: storage only.
        const int size = stream.copy.empty() ? stream.stride * m_VertexCount : int(stream.copy.size());
        stream.buffers[0] = pool.Acquire(size, m_StreamMode[s] == kStreamModeDynamic ? kDataBufferDynamicVertex
                                                                                  : kDataBufferStaticVertex);
        stream.buffers[0]->Upload(size, stream.copy.empty() ? nullptr : stream.copy.data());
    }
}
