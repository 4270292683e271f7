/*
 * Stores a mesh's vertices and indices, uploads them and draws them on OpenGL ES 2.0. An update is
 * validated, packed into the CPU copy and passed to BuildVertexBuffers, which picks GL buffers or
 * client memory and drops the copy if no stream needs it. Both draw calls end in DrawIndices,
 * where a current vertex buffer name of 0 means that vertices are read from the copy. Mapping
 * writes either to GL memory or to the copy, and the unmap finishes whichever was chosen. After a
 * lost context, Recreate forgets the old names and rebuilds from what the CPU still holds.
 */
#include "Runtime/GfxDevice/GLES/VBOGLES.h"
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/AbsoluteTime.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GLES/DynamicVBOGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuMemory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
int RoundUpVertexBytes(int value, int multiple)
{
    // A value of 100 with a multiple of 16 gives 112; a value already on a multiple, 0 included,
    // stays as it is.
    return (value + multiple - 1) / multiple * multiple;
}

// Whether a GL object name of this VBO's is still in a GL binding; names are
// unbound before delete so no binding outlives them.
void DeleteVBOBufferName(GLuint& name)
{
    if (name == 0)
        return;
    // The memory record is keyed by the name, so it goes before GL is free to hand the same name
    // out again. Setting the name to 0 afterwards makes a second call harmless.
    UnregisterGpuMemory(name, __FILE__, __LINE__);
    gGL.DeleteBuffers(1, &name);
    name = 0;
}
} // namespace

GLES2VBO::~GLES2VBO()
{
    // Releasing the buffers leaves the CPU copy in place, so the copy is freed separately.
    ReleaseBuffers();
    FreeCopy();
}

bool GLES2VBO::IsDynamic() const
{
    // A single dynamic stream makes the whole VBO dynamic, because all its streams share the same
    // GL buffers.
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_StreamMode[s] == kStreamModeDynamic)
            return true;
    return false;
}

void GLES2VBO::FreeCopy()
{
    if (m_Copy != nullptr)
        VELMO_FREE(kMemVertexData, m_Copy);
    m_Copy = nullptr;
    // m_CopyUsed keeps its value on purpose: it remains the size of the GL buffers, and mapping
    // and Recreate need it after the copy is gone.
    m_CopyAllocated = 0;
}

void GLES2VBO::CopyVertexData(const VertexUpload& data)
{
    std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
    int running = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        m_CopyStreams[s] = StreamInfo();
        if (data.streams[s].channelMask == 0)
            continue;
        m_CopyStreams[s] = data.streams[s];
        m_CopyStreams[s].offset = UInt32(running);
        // Streams are packed one after another on 16-byte boundaries. With 10 vertices and strides
        // 12 and 8, the first takes 120 bytes rounded to 128, the second starts at 128 and takes
        // 80, and running ends at 208.
        running += RoundUpVertexBytes(data.streams[s].stride * data.vertexCount, 16);
    }
    // The block has 16 bytes beyond the streams and is reused only on an exact size match. An
    // upload of zero vertices therefore still owns a block, and m_Copy is not null.
    if (running + 16 != m_CopyAllocated)
    {
        FreeCopy();
        m_Copy = static_cast<UInt8*>(VELMO_MALLOC_ALIGNED(kMemVertexData, size_t(running + 16), 32));
        m_CopyAllocated = running + 16;
    }
    m_CopyUsed = running;
    m_VertexCount = data.vertexCount;
    // Without source data only the layout changes. The bytes of the copy are then not meaningful,
    // which is why UpdateVertexData tells BuildVertexBuffers that there are no contents.
    if (data.buffer == nullptr)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_CopyStreams[s].channelMask != 0)
            std::memcpy(m_Copy + m_CopyStreams[s].offset, data.buffer + data.streams[s].offset,
                        size_t(data.streams[s].stride) * size_t(data.vertexCount));
}

void GLES2VBO::UpdateVertexData(const VertexUpload& data)
{
    if (!ValidateVertexUpload(data))
        return;
    // Read before CopyVertexData overwrites it. If the data has grown, the existing GL storage is
    // too small for glBufferSubData and has to be specified anew.
    const int oldUsed = m_CopyUsed;
    CopyVertexData(data);
    std::memcpy(m_Streams, data.streams, sizeof(m_Streams));
    BuildVertexBuffers(m_CopyUsed > oldUsed, data.buffer != nullptr);
}

void GLES2VBO::DeleteVertexBuffers()
{
    // Deleting follows the unbind, so GL_ARRAY_BUFFER is not left on a name that is about to go.
    gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    for (GLuint& name : m_VertexBuffers)
        DeleteVBOBufferName(name);
    m_BufferCount = 0;
}

void GLES2VBO::DeleteIndexBuffer()
{
    if (m_IndexBuffer == 0)
        return;
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    DeleteVBOBufferName(m_IndexBuffer);
    m_IndexBufferSize = 0;
}

void GLES2VBO::UploadWholeCopy(GLuint buffer)
{
    gGL.BindBuffer(GL_ARRAY_BUFFER, buffer);
    // Where partial updates are to be avoided, the whole store is specified again. Otherwise the
    // store is overwritten in place, which needs it to hold at least m_CopyUsed bytes already.
    if (gGraphicsCaps.avoidBufferSubData)
        gGL.BufferData(GL_ARRAY_BUFFER, m_CopyUsed, m_Copy, m_VertexUsage);
    else
        gGL.BufferSubData(GL_ARRAY_BUFFER, 0, m_CopyUsed, m_Copy);
    gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    if (IsGfxDevicePresent())
    {
        GfxDeviceStats& stats = GetGfxDevice().GetFrameStats();
        stats.counters[GfxDeviceStats::kVertexBufferUploads] += 1;
        stats.counters[GfxDeviceStats::kVertexBufferUploadBytes] += UInt32(m_CopyUsed);
    }
}

void GLES2VBO::BuildVertexBuffers(bool respecify, bool hasData)
{
    const bool dynamic = IsDynamic();
    // Three buffers let MapVertexStream move to another one for each write, while GL may still be
    // drawing from the last.
    const int count = dynamic ? 3 : 1;
    m_VertexUsage = dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    // The buffered-VBO flag of the capability record is 0 on these devices.
    m_UseVertexBuffer =
        !(dynamic && gGraphicsCaps.useClientArraysForTransients && m_CopyUsed <= kGLESClientArrayLimit);
    if (!m_UseVertexBuffer)
    {
        // Small dynamic data is drawn from client memory. With the names at 0, DrawIndices reads
        // m_Copy, so this path returns before the step that may free the copy.
        DeleteVertexBuffers();
        m_CurrentBuffer = 0;
        return;
    }
    // A VBO that was dynamic and is now static gives up its second and third buffers here.
    for (int i = count; i < 3; ++i)
    {
        if (m_VertexBuffers[i] != 0)
            gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
        DeleteVBOBufferName(m_VertexBuffers[i]);
    }
    for (int i = 0; i < count; ++i)
    {
        if (m_VertexBuffers[i] == 0)
        {
            gGL.GenBuffers(1, &m_VertexBuffers[i]);
            // A fresh name has no storage, and glBufferSubData into it would fail. The flag then
            // holds for all the buffers of this update.
            respecify = true;
        }
    }
    // A changed count also means a changed usage hint, which only glBufferData can apply.
    if (m_BufferCount != count)
        respecify = true;
    m_BufferCount = count;
    const UInt8* contents = hasData ? m_Copy : nullptr;
    for (int i = 0; i < count; ++i)
    {
        // Without contents, glBufferData gets a null pointer: the storage is created at the right
        // size and its bytes stay undefined until they are written.
        if (respecify || contents == nullptr)
        {
            gGL.BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[i]);
            gGL.BufferData(GL_ARRAY_BUFFER, m_CopyUsed, contents, m_VertexUsage);
            // The old record is removed first, so the buffer is counted once, with its new size.
            UnregisterGpuMemory(m_VertexBuffers[i], __FILE__, __LINE__);
            RegisterGpuMemory(m_VertexBuffers[i], m_CopyUsed, this, __FILE__, __LINE__);
            if (IsGfxDevicePresent())
            {
                GfxDeviceStats& stats = GetGfxDevice().GetFrameStats();
                stats.counters[GfxDeviceStats::kVertexBufferUploads] += 1;
                stats.counters[GfxDeviceStats::kVertexBufferUploadBytes] += UInt32(m_CopyUsed);
            }
        }
        else
            UploadWholeCopy(m_VertexBuffers[i]);
    }
    // Streams that are written again on the CPU need the copy. For the other modes the GL buffer
    // now holds the data, and the memory is given back.
    bool keepCopy = false;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        keepCopy |= m_StreamMode[s] == kStreamModeWritePersist || m_StreamMode[s] == kStreamModeDynamic;
    if (!keepCopy)
        FreeCopy();
    gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    m_CurrentBuffer = 0;
}

void GLES2VBO::UpdateIndexData(const IndexUpload& data)
{
    if (!ValidateIndexUpload(data))
        return;
    // The caller's array is not referenced after this. Quad conversion, client-memory draws and
    // Recreate read this copy.
    m_Indices.assign(data.indices, data.indices + data.count);
    UploadIndices();
}

void GLES2VBO::UploadIndices()
{
    const int bytes = int(m_Indices.size() * sizeof(UInt16));
    m_IndexUsage = m_IndicesDynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    // The same rule as for vertices: up to 1024 bytes, or 512 indices, of dynamic data stay in
    // client memory if the device prefers that.
    m_UseIndexBuffer =
        !(m_IndicesDynamic && gGraphicsCaps.useClientArraysForTransients && bytes <= kGLESClientArrayLimit);
    if (!m_UseIndexBuffer)
    {
        DeleteIndexBuffer();
        return;
    }
    if (m_IndexBuffer == 0)
        gGL.GenBuffers(1, &m_IndexBuffer);
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
    // The store is specified in full on each upload, so growing and shrinking need no separate
    // case.
    gGL.BufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, m_Indices.data(), m_IndexUsage);
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    UnregisterGpuMemory(m_IndexBuffer, __FILE__, __LINE__);
    RegisterGpuMemory(m_IndexBuffer, bytes, this, __FILE__, __LINE__);
    m_IndexBufferSize = bytes;
    if (IsGfxDevicePresent())
    {
        GfxDeviceStats& stats = GetGfxDevice().GetFrameStats();
        stats.counters[GfxDeviceStats::kIndexBufferUploads] += 1;
        stats.counters[GfxDeviceStats::kIndexBufferUploadBytes] += UInt32(bytes);
    }
}

bool GLES2VBO::MapVertexStream(MappedStream& out, int stream)
{
    if (stream < 0 || stream >= kMaxVertexStreams || m_CopyStreams[stream].channelMask == 0 || m_StreamMapped[stream])
        return false;
    // The move to the next buffer comes before the write, so draws already issued keep their data.
    // The index runs 0, 1, 2 and back to 0; a static VBO stays at 0.
    m_CurrentBuffer = IsDynamic() ? (m_CurrentBuffer + 1) % 3 : 0;
    const StreamInfo& info = m_CopyStreams[stream];
    const int length = info.stride * m_VertexCount;
    // Compared with the padded size: 10 vertices of stride 16 fill all 160 bytes and count as
    // whole, but with stride 12 their 120 bytes fall short of 128. Such a stream needs
    // glMapBufferRange or goes through the copy.
    const bool whole = info.offset == 0 && length == m_CopyUsed;
    const GLuint buffer = m_VertexBuffers[m_CurrentBuffer];
    if (m_UseVertexBuffer && buffer != 0 && (gGraphicsCaps.hasMapBufferRange || (whole && gGraphicsCaps.hasMapBuffer)))
    {
        gGL.BindBuffer(GL_ARRAY_BUFFER, buffer);
        UInt8* pointer = nullptr;
        // The invalidate flags let the driver drop the old contents instead of waiting for them,
        // so the caller has to write each vertex of the stream and cannot rely on earlier values.
        if (gGraphicsCaps.hasMapBufferRange)
            pointer = static_cast<UInt8*>(gGL.MapBufferRange(
                GL_ARRAY_BUFFER, info.offset, length,
                GL_MAP_WRITE_BIT | (whole ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_INVALIDATE_RANGE_BIT)));
        else
        {
            pointer = static_cast<UInt8*>(gGL.MapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES));
            if (pointer != nullptr)
                pointer += info.offset;
        }
        gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
        // A failed map leaves before the copy is freed, so the CPU data survives it.
        if (pointer == nullptr)
            return false;
        FreeCopy(); // the data now lives only in GL
        out.data = pointer;
        m_MappedGL[stream] = true;
    }
    else
    {
        // Writing through the copy needs a mode that allows access and a copy that has not been
        // freed.
        if (m_StreamMode[stream] == kStreamModeNoAccess || m_Copy == nullptr)
            return false;
        out.data = m_Copy + info.offset;
        m_MappedGL[stream] = false;
    }
    out.channelMask = info.channelMask;
    out.stride = info.stride;
    out.vertexCount = m_VertexCount;
    // Until the matching unmap, this flag refuses a second map of the stream and keeps
    // UnloadSourceData from freeing the copy.
    m_StreamMapped[stream] = 1;
    return true;
}

void GLES2VBO::UnmapVertexStream(int stream)
{
    if (stream < 0 || stream >= kMaxVertexStreams || !m_StreamMapped[stream])
        return;
    m_StreamMapped[stream] = 0;
    const GLuint buffer = m_VertexBuffers[m_CurrentBuffer];
    if (m_MappedGL[stream])
    {
        // glUnmapBuffer acts on the bound buffer, so the one that was mapped is bound again first.
        // Otherwise the writes went to the copy, which is uploaded whole: after a rotation the
        // other streams in this buffer may be older than the copy. A VBO drawn from memory needs
        // no upload.
        gGL.BindBuffer(GL_ARRAY_BUFFER, buffer);
        gGL.UnmapBuffer(GL_ARRAY_BUFFER);
        gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    }
    else if (m_UseVertexBuffer && buffer != 0 && m_Copy != nullptr)
        UploadWholeCopy(buffer);
    m_MappedGL[stream] = false;
}

void GLES2VBO::DrawVBO(const ChannelAssigns& channels, UInt32 firstIndexByte, UInt32 indexCount,
                       GfxPrimitiveType topology, UInt32 firstVertex, UInt32 vertexCount)
{
    // Indices are two bytes wide, so an odd start is refused. The sum is 64-bit and cannot wrap:
    // with 100 indices, byte 60 and 70 indices end exactly at 100 and pass, while 71 are refused.
    if ((firstIndexByte & 1) != 0 || firstIndexByte / 2 + UInt64(indexCount) > m_Indices.size())
    {
        ErrorString(FormatString("Draw of %u indices from byte %u outside the %u indices of the VBO", indexCount,
                                 firstIndexByte, UInt32(m_Indices.size()))
                        .c_str());
        return;
    }
    // Both forms of the start are passed on: the byte offset serves when an index buffer exists,
    // the pointer when the indices come from memory or must be converted.
    DrawIndices(channels, m_Indices.data() + firstIndexByte / 2, firstIndexByte, indexCount, topology, vertexCount,
                true);
}

void GLES2VBO::DrawCustomIndexed(const ChannelAssigns& channels, const UInt16* indices, UInt32 indexCount,
                                 GfxPrimitiveType topology, UInt32 vertexRangeBegin, UInt32 vertexRangeEnd,
                                 UInt32 drawVertexCount)
{
    // A null pointer with a count of zero passes, since nothing will be read from it.
    if (indices == nullptr && indexCount != 0)
    {
        ErrorString("DrawCustomIndexed without indices");
        return;
    }
    DrawIndices(channels, indices, 0, indexCount, topology, drawVertexCount, false);
}

void GLES2VBO::DrawIndices(const ChannelAssigns& channels, const UInt16* cpuIndices, UInt32 firstIndexByte,
                           UInt32 indexCount, GfxPrimitiveType topology, UInt32 vertexCount, bool fromCopy)
{
    const bool fromMemory = m_VertexBuffers[m_CurrentBuffer] == 0;
    if (fromMemory && m_Copy == nullptr)
        return; // the vertices died with a lost context and were never rewritten
    const UInt64 start = GetAbsoluteTime();
    const int primitives = GetPrimitiveCount(int(indexCount), topology);
    GLuint indexBuffer = fromCopy ? m_IndexBuffer : 0;
    const void* indexPointer =
        indexBuffer != 0 ? reinterpret_cast<const void*>(uintptr_t(firstIndexByte)) : cpuIndices;
    UInt32 drawCount = indexCount;
    // The ring is needed if the device does not favour client memory for short-lived data, or if
    // it cannot draw custom indices from client memory at all.
    const bool needRing = !gGraphicsCaps.useClientArraysForTransients ||
                          (!fromCopy && !gGraphicsCaps.hasClientIndexArrays);
    // Quads are converted even when an index buffer exists, because the triangles have to be made
    // from the CPU indices.
    if (topology == kPrimitiveQuads || (!fromCopy && !gGraphicsCaps.hasClientIndexArrays))
    {
        // Indices that do not complete a quad are dropped: 10 indices give 2 quads and 12 triangle
        // indices.
        const UInt32 quads = indexCount / 4;
        drawCount = topology == kPrimitiveQuads ? quads * 6 : indexCount;
        const size_t bytes = drawCount * sizeof(UInt16);
        UInt16* scratch = nullptr;
        if (needRing)
        {
            if (m_State.scratch == nullptr)
            {
                ErrorString("No dynamic VBO for the index scratch of a draw");
                return;
            }
            scratch = static_cast<UInt16*>(m_State.scratch->BorrowScratchBuffer(GL_ELEMENT_ARRAY_BUFFER, bytes, true));
            if (scratch == nullptr)
                return;
        }
        else
        {
            // The array is a member, so its memory is reused from draw to draw.
            m_QuadScratch.resize_uninitialized(drawCount);
            scratch = m_QuadScratch.data();
        }
        if (topology == kPrimitiveQuads)
            ConvertQuadsToTriangles(cpuIndices, quads, scratch);
        else
            std::memcpy(scratch, cpuIndices, bytes);
        if (needRing)
        {
            indexBuffer = m_State.scratch->ReturnScratchBuffer(bytes, true);
            // Once a buffer is bound, the pointer is an offset into it, so null means reading from
            // its first byte.
            indexPointer = nullptr;
        }
        else
        {
            indexBuffer = 0;
            indexPointer = scratch;
        }
    }
    const GfxPrimitiveType drawType = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;

    GLESStreamSource streams[kMaxVertexStreams];
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        // Streams without channels keep the default source, which BuildGLESVertexLayout takes as
        // absent.
        if (m_CopyStreams[s].channelMask == 0)
            continue;
        streams[s].buffer = m_VertexBuffers[m_CurrentBuffer];
        // With buffer 0 the base is a real address in the copy; otherwise it is the stream's
        // offset in the GL buffer, carried as a pointer.
        streams[s].base = fromMemory ? m_Copy + m_CopyStreams[s].offset
                                     : reinterpret_cast<const UInt8*>(uintptr_t(m_CopyStreams[s].offset));
        streams[s].stride = m_CopyStreams[s].stride;
    }
    const bool texGen = IsGfxDevicePresent() &&
                        (GetGfxDevice().IsPositionRequiredForTexGenAnyUnit() ||
                         GetGfxDevice().IsNormalRequiredForTexGenAnyUnit());
    GLESVertexLayout layout;
    bool hasColor = false;
    BuildGLESVertexLayout(channels, m_Channels, streams, texGen ? gGraphicsCaps.maxTexUnits : 0, layout, hasColor);
    // The device's hook runs before the index buffer and attributes are set, so the draw sees the
    // bindings made here and not ones the hook may have left.
    PrepareGLESDraw(m_State, drawType, hasColor);
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    ApplyGLESVertexLayout(layout, m_State.enabledAttribs);
    gGL.DrawElements(GetGLPrimitiveMode(drawType), GLsizei(drawCount), GL_UNSIGNED_SHORT, indexPointer);
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    AddGLESDrawStats(primitives, int(vertexCount), start);
}

void GLES2VBO::UnloadSourceData()
{
    // While a stream is mapped, the caller may hold a pointer into the copy, so it must not be
    // freed.
    bool mapped = false;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        mapped |= m_StreamMapped[s] != 0;
    // Memory draws read the copy: it stays.
    if (!mapped && m_VertexBuffers[0] != 0)
        FreeCopy();
}

void GLES2VBO::ReleaseBuffers()
{
    DeleteVertexBuffers();
    DeleteIndexBuffer();
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void GLES2VBO::MarkBuffersLost()
{
    for (GLuint* name : {&m_VertexBuffers[0], &m_VertexBuffers[1], &m_VertexBuffers[2], &m_IndexBuffer})
    {
        // The names are forgotten without glDeleteBuffers: they went with the old context, and in
        // a new one the same numbers may belong to other buffers.
        UnregisterGpuMemory(*name, __FILE__, __LINE__);
        *name = 0;
    }
    m_BufferCount = 0;
    m_IndexBufferSize = 0;
    if (!m_UseVertexBuffer)
    {
        // Together with the zero names, setting the flag makes HasLostVertexBuffer report a loss
        // for a VBO that was drawn from memory, so its owner learns that the vertices must be
        // supplied again.
        FreeCopy();
        m_UseVertexBuffer = true;
    }
    m_UseIndexBuffer = true;
    std::memset(m_MappedGL, 0, sizeof(m_MappedGL));
    // Mappings ended with the context. Clearing both arrays lets streams be mapped again and turns
    // a late unmap into a no-op.
    std::memset(m_StreamMapped, 0, sizeof(m_StreamMapped));
}

void GLES2VBO::Recreate()
{
    MarkBuffersLost();
    // The size outlives the copy. If the copy was freed, buffers of the right size are still
    // created, with undefined contents until the vertices are written again.
    if (m_CopyUsed > 0)
        BuildVertexBuffers(true, m_Copy != nullptr);
    // The index copy is kept through a loss, so indices come back without help from the mesh.
    if (!m_Indices.empty())
        UploadIndices();
}
