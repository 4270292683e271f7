/*
 * Streams short-lived geometry to OpenGL ES: a caller gets memory from GetChunk, fills it, reports
 * the used counts to ReleaseChunk and then calls DrawChunk. The level 2 class stages data in CPU
 * memory and uploads it through rings of buffers, or draws straight from client arrays. The level
 * 3 class maps pooled buffers for larger chunks and keeps small ones in CPU memory. Both share the
 * checks at the top, allow one open chunk at a time, and use a zero channel mask to mean that
 * there is nothing to draw. Recreate rebuilds or drops the GL objects after the context is lost.
 */
#include "Runtime/GfxDevice/GLES/DynamicVBOGLES.h"
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/AbsoluteTime.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GLES/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuMemory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Rounds up to the next multiple by integer division: 1025 with multiple 1024 gives 2048 / 1024 *
// 1024 = 2048, while 1024 and 0 stay as they are. The multiple must not be zero, and value +
// multiple - 1 must fit in 32 bits.
UInt32 RoundUpChunkBytes(UInt32 value, UInt32 multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

bool IsIndexedChunkMode(DynamicVBOChunkMode mode)
{
    return mode == kDrawIndexedTriangles || mode == kDrawIndexedTriangleStrip || mode == kDrawIndexedLines ||
           mode == kDrawIndexedPoints;
}

GfxPrimitiveType GetChunkPrimitiveType(DynamicVBOChunkMode mode)
{
    // Indexed directly by the mode's value, so the entries must follow the order of the enum.
    // There is no range check here; CanOpenChunk refuses modes outside the range before either
    // class stores them.
    static const GfxPrimitiveType kTypes[6] = {kPrimitiveTriangles,      kPrimitiveTriangleStrip, kPrimitiveTriangles,
                                               kPrimitiveTriangleStrip, kPrimitiveLines,         kPrimitivePoints};
    return kTypes[mode];
}

// The checks both levels make before a chunk opens; false (with the error) refuses it.
bool CanOpenChunk(bool open, DynamicVBOChunkMode mode, UInt32 maxVertices, UInt32 quadLimit)
{
    if (open)
    {
        ErrorString("DynamicVBO::GetChunk while a chunk is open");
        return false;
    }
    if (mode < kDrawIndexedTriangles || mode > kDrawIndexedPoints)
    {
        ErrorString(FormatString("DynamicVBO::GetChunk with invalid mode %d", int(mode)).c_str());
        return false;
    }
    // Quads are drawn through a shared index pattern of limited length, so a chunk that could
    // outgrow it is refused up front. Nothing has been allocated or changed at this point.
    if (mode == kDrawQuads && maxVertices / 4 > quadLimit)
    {
        ErrorString(FormatString("DynamicVBO chunk of %u quads exceeds the quad index buffer (%u quads)",
                                 maxVertices / 4, quadLimit)
                        .c_str());
        return false;
    }
    return true;
}

// The checks of ReleaseChunk; false (with the error) releases an empty chunk.
bool CanReleaseChunk(bool open, UInt32 vertices, UInt32 indices, UInt32 maxVertices, UInt32 maxIndices,
                     DynamicVBOChunkMode mode)
{
    // Both callers also test the open flag themselves and return at once, so this case only logs.
    // The overflow case below goes on to close the chunk with zero counts.
    if (!open)
    {
        ErrorString("DynamicVBO::ReleaseChunk without an open chunk");
        return false;
    }
    // The index count matters only in indexed modes; for strips and quads it is not compared with
    // the limit.
    if (vertices > maxVertices || (IsIndexedChunkMode(mode) && indices > maxIndices))
    {
        ErrorString(FormatString("DynamicVBO::ReleaseChunk of %u vertices and %u indices exceeds the chunk "
                                 "(%u vertices, %u indices): nothing is drawn",
                                 vertices, indices, maxVertices, maxIndices)
                        .c_str());
        return false;
    }
    return true;
}

bool CanDrawChunk(bool open)
{
    if (open)
        ErrorString("DynamicVBO::DrawChunk before ReleaseChunk");
    return !open;
}
} // namespace

// ---------------------------------------------------------------- ring

void DynamicVBORing::Create(GLenum target, int count, int size)
{
    m_Target = target;
    size = int(RoundUpChunkBytes(UInt32(size), 8));
    m_Staging.resize_initialized(size_t(size), 0);
    m_Names.resize_initialized(size_t(count), 0);
    m_Sizes.resize_initialized(size_t(count), size);
    Regenerate();
}

// Allocates storage for buffer i at its recorded size and renews its memory record. It leaves that
// buffer bound, and Regenerate unbinds after the last one.
void DynamicVBORing::Specify(size_t i)
{
    gGL.BindBuffer(m_Target, m_Names[i]);
    // BufferData reads m_Sizes[i] bytes from the pointer it gets. If the staging memory is shorter
    // than that, null is passed and GL only reserves the storage.
    const size_t staged = m_Staging.size() < size_t(m_Sizes[i]) ? 0 : size_t(m_Sizes[i]);
    gGL.BufferData(m_Target, m_Sizes[i], staged != 0 ? m_Staging.data() : nullptr, GL_STREAM_DRAW);
    UnregisterGpuMemory(m_Names[i], __FILE__, __LINE__);
    RegisterGpuMemory(m_Names[i], m_Sizes[i], this, __FILE__, __LINE__);
}

// Creates new names for the existing slots and restarts the ring at slot 0. An empty name list
// means the ring was not created or has been fully destroyed, and then there is nothing to do.
void DynamicVBORing::Regenerate()
{
    if (m_Names.empty())
        return;
    gGL.GenBuffers(GLsizei(m_Names.size()), m_Names.data());
    for (size_t i = 0; i < m_Names.size(); ++i)
        Specify(i);
    gGL.BindBuffer(m_Target, 0);
    m_Next = 0;
    m_Written = -1;
}

// With deleteNames the buffers are deleted and the ring becomes empty. Without it, for names that
// died with their context, no GL call is made and the slots are only zeroed, so their number and
// sizes remain for Regenerate.
void DynamicVBORing::Destroy(bool deleteNames)
{
    if (m_Names.empty())
        return;
    for (GLuint name : m_Names)
        UnregisterGpuMemory(name, __FILE__, __LINE__);
    if (deleteNames)
    {
        gGL.BindBuffer(m_Target, 0);
        gGL.DeleteBuffers(GLsizei(m_Names.size()), m_Names.data());
        m_Names.clear();
        m_Sizes.clear();
    }
    else
        std::memset(m_Names.data(), 0, m_Names.size() * sizeof(GLuint));
    m_Written = -1;
}

// Hands out the staging memory for n bytes; no GL buffer is touched until Finish. Each call
// returns the same block, so a second Begin before Finish overwrites the first caller's data, and
// growing it may invalidate the earlier pointer.
void* DynamicVBORing::Begin(int n)
{
    m_Requested = n;
    const size_t rounded = RoundUpChunkBytes(UInt32(n), 8);
    if (m_Staging.size() < rounded)
    {
        m_Staging.clear();
        m_Staging.resize_uninitialized(rounded);
    }
    return m_Staging.data();
}

// Uploads the first m staged bytes into the next buffer and moves the ring on. Going round the
// ring puts many uploads between two writes to one buffer, so GL is less likely to wait for a draw
// that still reads it. The ring must have at least one buffer.
void DynamicVBORing::Finish(int m)
{
    // Zero stands for the whole size asked for in Begin, so a caller with nothing to upload must
    // not call Finish at all.
    if (m == 0)
        m = m_Requested;
    m_Written = m_Next;
    // Wraps to the start after the last buffer: with 32 buffers, slot 31 is followed by (31 + 1) %
    // 32 = 0.
    m_Next = (m_Next + 1) % int(m_Names.size());
    const size_t i = size_t(m_Written);
    gGL.BindBuffer(m_Target, m_Names[i]);
    // A buffer that is too small is respecified at exactly m bytes. A buffer of 8096 bytes grows
    // for 9000, but for 4000 it takes BufferSubData and keeps its size. With avoidBufferSubData it
    // is respecified every time and can also shrink.
    if (m_Sizes[i] < m || gGraphicsCaps.avoidBufferSubData)
    {
        gGL.BufferData(m_Target, m, m_Staging.data(), GL_STREAM_DRAW);
        if (m_Sizes[i] != m)
        {
            UnregisterGpuMemory(m_Names[i], __FILE__, __LINE__);
            RegisterGpuMemory(m_Names[i], m, this, __FILE__, __LINE__);
        }
        m_Sizes[i] = m;
    }
    else
        gGL.BufferSubData(m_Target, 0, m, m_Staging.data());
    gGL.BindBuffer(m_Target, 0);
}

// ---------------------------------------------------------------- level 2

DynamicGLES2VBO::DynamicGLES2VBO(GLESVertexInputState& state) : m_State(state)
{
    m_UseClientMemory = gGraphicsCaps.useClientArraysForTransients;
    if (m_UseClientMemory)
    {
        m_ClientVertices.resize_initialized(8096, 0);
        m_ClientIndices.resize_initialized(4096, 0);
        if (gGraphicsCaps.hasClientIndexArrays)
            return;
    }
    // The single-buffer (map mode) layout belongs to a capability flag that is 0 on these devices.
    m_SmallVertices.Create(GL_ARRAY_BUFFER, 32, 8096);
    // With the vertex ring above and the two large rings below, this reserves 259072 + 65536 +
    // 1048576 + 524288 bytes of buffer storage, close to 1.9 million.
    m_SmallIndices.Create(GL_ELEMENT_ARRAY_BUFFER, 16, 4096);
    m_LargeVertices.Create(GL_ARRAY_BUFFER, 32, 32768);
    m_LargeIndices.Create(GL_ELEMENT_ARRAY_BUFFER, 32, 16384);
}

DynamicGLES2VBO::~DynamicGLES2VBO()
{
    if (m_QuadIndexBuffer != 0)
    {
        gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        UnregisterGpuMemory(m_QuadIndexBuffer, __FILE__, __LINE__);
        gGL.DeleteBuffers(1, &m_QuadIndexBuffer);
    }
}

DynamicVBORing& DynamicGLES2VBO::GetRing(bool index, bool large)
{
    return index ? (large ? m_LargeIndices : m_SmallIndices) : (large ? m_LargeVertices : m_SmallVertices);
}

// Picks the ring for a request, or null if none was created. The small ring also serves requests
// above its buffer size, because Finish can grow a buffer.
DynamicVBORing* DynamicGLES2VBO::ChooseRing(bool index, int bytes)
{
    DynamicVBORing& small = GetRing(index, false);
    DynamicVBORing& large = GetRing(index, true);
    if (!small.Exists())
        return nullptr;
    if (!large.Exists())
        return &small;
    const int twiceSmall = 2 * small.GetNextSize();
    // The small ring is used while the request fits in twice its next buffer and that doubled size
    // is below half the large one. For fresh vertex rings this is 2 * 8096 = 16192 against 16384,
    // so requests up to 16192 bytes stay small.
    if (twiceSmall < bytes || twiceSmall >= large.GetNextSize() / 2)
        return &large;
    return &small;
}

// Supplies chunk memory either from the client array or from a ring's staging block. In client
// mode ring is left as it was, so GetChunk clears both ring pointers beforehand and later code can
// tell the two cases apart by null.
bool DynamicGLES2VBO::AcquireChunkMemory(bool client, bool index, UInt32 bytes, dynamic_array<UInt8>& clientMemory,
                                         DynamicVBORing*& ring, void** out)
{
    if (client)
    {
        if (clientMemory.size() < bytes)
        {
            clientMemory.clear();
            clientMemory.resize_uninitialized(bytes);
        }
        *out = clientMemory.data();
        return true;
    }
    ring = ChooseRing(index, int(bytes));
    *out = ring != nullptr ? ring->Begin(int(bytes)) : nullptr;
    return *out != nullptr;
}

bool DynamicGLES2VBO::GetChunk(UInt32 channelMask, UInt32 maxVertices, UInt32 maxIndices, DynamicVBOChunkMode mode,
                               void** outVertices, void** outIndices)
{
    if (!CanOpenChunk(m_ChunkOpen, mode, maxVertices, kDynamicVBOQuadsGLES2))
        return false;
    m_Mode = mode;
    m_ChunkChannelMask = channelMask;
    m_ChunkStride = UInt32(GetStreamingStride(channelMask));
    // A request for zero vertices reserves room for 8, and ReleaseChunk accepts up to that many.
    m_MaxVertices = maxVertices != 0 ? maxVertices : 8;
    m_MaxIndices = maxIndices;
    m_VertexRing = m_IndexRing = nullptr;
    // Rounding to whole kilobytes avoids regrowing the memory for small differences: 100 vertices
    // of 24 bytes need 2400 bytes and reserve 3072.
    const UInt32 vertexBytes = RoundUpChunkBytes(m_ChunkStride * m_MaxVertices, 1024);
    if (!AcquireChunkMemory(m_UseClientMemory, false, vertexBytes, m_ClientVertices, m_VertexRing, outVertices))
        return false;
    // For modes without indices outIndices is not written, so the caller must not use it there.
    if (maxIndices != 0 && IsIndexedChunkMode(mode))
    {
        const UInt32 indexBytes = RoundUpChunkBytes(2 * maxIndices, 1024);
        if (!AcquireChunkMemory(m_UseClientMemory && gGraphicsCaps.hasClientIndexArrays, true, indexBytes,
                                m_ClientIndices, m_IndexRing, outIndices))
            return false;
    }
    // Set only after both memory requests have succeeded; a failed GetChunk leaves the chunk
    // closed and must not be followed by ReleaseChunk.
    m_ChunkOpen = true;
    return true;
}

// Closes the chunk and uploads just the part that was filled. Rejected counts become zero, so the
// chunk still closes and the next GetChunk can succeed.
void DynamicGLES2VBO::ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices)
{
    const bool accepted =
        CanReleaseChunk(m_ChunkOpen, actualVertices, actualIndices, m_MaxVertices, m_MaxIndices, m_Mode);
    if (!m_ChunkOpen)
        return;
    m_ChunkOpen = false;
    if (!accepted)
        actualVertices = actualIndices = 0;
    const bool indexed = IsIndexedChunkMode(m_Mode);
    if (!indexed)
        actualIndices = 0;
    m_LastChunkVertices = actualVertices;
    m_LastChunkIndices = actualIndices;
    // Zero counts must skip Finish, which would take 0 as the full requested size and upload
    // unfilled memory.
    if (m_VertexRing != nullptr && actualVertices != 0)
        m_VertexRing->Finish(int(actualVertices * m_ChunkStride));
    if (m_IndexRing != nullptr && actualIndices != 0)
        m_IndexRing->Finish(int(actualIndices * 2));
    if (actualVertices == 0 || (indexed && actualIndices == 0))
        m_ChunkChannelMask = 0; // nothing to draw
}

// Draws the last released chunk. The channel mask is kept afterwards, so the same chunk can be
// drawn again until the next GetChunk replaces it.
void DynamicGLES2VBO::DrawChunk(const ChannelAssigns& channels)
{
    if (!CanDrawChunk(m_ChunkOpen) || m_ChunkChannelMask == 0)
        return;
    const UInt64 start = GetAbsoluteTime();
    const UInt32 v = m_LastChunkVertices, i = m_LastChunkIndices;
    GLESStreamSource stream;
    stream.buffer = m_VertexRing != nullptr ? m_VertexRing->GetWritten() : 0;
    // Without a vertex ring the attributes read directly from client memory: buffer stays 0 and
    // base carries the address. With a ring, base is null.
    stream.base = m_UseClientMemory && m_VertexRing == nullptr ? m_ClientVertices.data() : nullptr;
    stream.stride = GLsizei(m_ChunkStride);
    GLESStreamSource streams[kMaxVertexStreams] = {stream};
    ChannelInfo info[kShaderChannelCount];
    GetStreamingChannelInfo(m_ChunkChannelMask, info);

    GLuint indexBuffer = 0;
    const void* indexPointer = nullptr;
    if (m_Mode == kDrawQuads)
    {
        // The quad index buffer is created at the first quad draw and then reused. Its pattern is
        // also kept in CPU memory, so after Recreate only the GL buffer has to be made again.
        if (m_QuadIndexBuffer == 0)
        {
            if (m_QuadIndices.empty())
            {
                m_QuadIndices.resize_uninitialized(kDynamicVBOQuadsGLES2 * 6);
                FillQuadIndexPattern(m_QuadIndices.data(), kDynamicVBOQuadsGLES2);
            }
            gGL.GenBuffers(1, &m_QuadIndexBuffer);
            gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndexBuffer);
            gGL.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m_QuadIndices.size() * 2), m_QuadIndices.data(),
                           GL_STATIC_DRAW);
            RegisterGpuMemory(m_QuadIndexBuffer, int(m_QuadIndices.size() * 2), this, __FILE__, __LINE__);
        }
        indexBuffer = m_QuadIndexBuffer;
    }
    else if (m_IndexRing != nullptr)
        indexBuffer = m_IndexRing->GetWritten();
    else
        indexPointer = m_ClientIndices.data();

    const bool texGen = IsGfxDevicePresent() && (GetGfxDevice().IsPositionRequiredForTexGenAnyUnit() ||
                                                 GetGfxDevice().IsNormalRequiredForTexGenAnyUnit());
    GLESVertexLayout layout;
    bool hasColor = false;
    BuildGLESVertexLayout(channels, info, streams, texGen ? gGraphicsCaps.maxTexUnits : 0, layout, hasColor);
    PrepareGLESDraw(m_State, GetChunkPrimitiveType(m_Mode), hasColor);
    // The binding decides how GL reads the last argument of DrawElements: with a buffer bound it
    // is an offset into it, with 0 it is an address in client memory. That is why indexPointer is
    // set only when no index buffer is used.
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    ApplyGLESVertexLayout(layout, m_State.enabledAttribs);
    int primitives = 0;
    switch (m_Mode)
    {
        case kDrawTriangleStrip:
            gGL.DrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(v));
            primitives = int(v) - 2;
            break;
        case kDrawQuads:
            // Each quad of four vertices takes six indices: 8 vertices give 8 / 2 * 3 = 12
            // indices, which are 4 triangles.
            gGL.DrawElements(GL_TRIANGLES, GLsizei(v / 2 * 3), GL_UNSIGNED_SHORT, nullptr);
            primitives = int(v / 2);
            break;
        case kDrawIndexedTriangleStrip:
            gGL.DrawElements(GL_TRIANGLE_STRIP, GLsizei(i), GL_UNSIGNED_SHORT, indexPointer);
            primitives = int(i) - 2;
            break;
        case kDrawIndexedLines:
            gGL.DrawElements(GL_LINES, GLsizei(i), GL_UNSIGNED_SHORT, indexPointer);
            primitives = int(i / 2);
            break;
        case kDrawIndexedPoints:
            gGL.DrawElements(GL_POINTS, GLsizei(i), GL_UNSIGNED_SHORT, indexPointer);
            primitives = int(i);
            break;
        default:
            gGL.DrawElements(GL_TRIANGLES, GLsizei(i), GL_UNSIGNED_SHORT, indexPointer);
            primitives = int(i / 3);
            break;
    }
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    AddGLESDrawStats(primitives, int(v), start);
}

// Rebuilds the GL side after the context is lost. The quad buffer's name is dropped without a
// delete call and made again on demand, while the rings get new names at once. The last chunk can
// no longer be drawn, so its mask is cleared.
void DynamicGLES2VBO::Recreate()
{
    UnregisterGpuMemory(m_QuadIndexBuffer, __FILE__, __LINE__);
    m_QuadIndexBuffer = 0;
    for (DynamicVBORing* ring : {&m_SmallVertices, &m_LargeVertices, &m_SmallIndices, &m_LargeIndices})
    {
        ring->Destroy(false);
        ring->Regenerate();
    }
    m_ChunkChannelMask = 0;
}

// Lends memory for data that is not a chunk. It is the same memory chunks are written to, so it
// must not be borrowed while a chunk is being filled. Null means that a ring was needed but none
// exists.
void* DynamicGLES2VBO::BorrowScratchBuffer(GLenum target, size_t bytes, bool forceRing)
{
    const bool index = target == GL_ELEMENT_ARRAY_BUFFER;
    if (m_UseClientMemory && !forceRing)
    {
        dynamic_array<UInt8>& block = index ? m_ClientIndices : m_ClientVertices;
        if (block.size() < bytes)
        {
            block.clear();
            block.resize_uninitialized(bytes);
        }
        m_BorrowedRing = nullptr;
        return block.data();
    }
    m_BorrowedRing = ChooseRing(index, int(bytes));
    if (m_BorrowedRing == nullptr)
    {
        ErrorString("DynamicVBO has no buffer ring for scratch data");
        return nullptr;
    }
    return m_BorrowedRing->Begin(int(bytes));
}

// Ends a BorrowScratchBuffer call and must get the same forceRing value. It returns the name of
// the buffer that now holds the data, or 0 when the data stayed in client memory and is to be read
// through the borrowed pointer.
GLuint DynamicGLES2VBO::ReturnScratchBuffer(size_t bytes, bool forceRing)
{
    if ((m_UseClientMemory && !forceRing) || m_BorrowedRing == nullptr)
        return 0;
    m_BorrowedRing->Finish(int(bytes));
    const GLuint name = m_BorrowedRing->GetWritten();
    m_BorrowedRing = nullptr;
    return name;
}

// ---------------------------------------------------------------- level 3

DynamicGLES3VBO::~DynamicGLES3VBO()
{
    ReleaseChunkBuffers();
    if (m_QuadIndexBuffer != nullptr)
        m_QuadIndexBuffer->Release();
}

// Lets go of the chunk's vertex and index buffers, unmapping any that are still mapped first. It
// can be called repeatedly, since the pointers and mapped flags are reset; the quad index buffer
// is kept.
void DynamicGLES3VBO::ReleaseChunkBuffers()
{
    for (DataBufferGLES30** buffer : {&m_VertexBuffer, &m_IndexBuffer})
    {
        if (*buffer == nullptr)
            continue;
        if ((buffer == &m_VertexBuffer && m_VertexMapped) || (buffer == &m_IndexBuffer && m_IndexMapped))
            (*buffer)->Unmap();
        (*buffer)->Release();
        *buffer = nullptr;
    }
    m_VertexMapped = m_IndexMapped = false;
}

bool DynamicGLES3VBO::GetChunk(UInt32 channelMask, UInt32 maxVertices, UInt32 maxIndices, DynamicVBOChunkMode mode,
                               void** outVertices, void** outIndices)
{
    if (!CanOpenChunk(m_ChunkOpen, mode, maxVertices, kDynamicVBOQuadsGLES3))
        return false;
    // A chunk that was released but not drawn still holds its buffers, so they are given up before
    // new ones are taken.
    ReleaseChunkBuffers();
    m_ChunkStride = UInt32(GetStreamingStride(channelMask));
    const UInt32 vertexBytes = RoundUpChunkBytes(m_ChunkStride * maxVertices, 64);
    const UInt32 indexBytes = RoundUpChunkBytes(2 * maxIndices, 64);
    // The Adreno flag of the capability record (isAdreno) keeps chunks in CPU memory.
    const bool mayUseBuffers = gGraphicsCaps.mapBuffersForWriting && !gGraphicsCaps.isAdreno;
    // Invalidation discards the old contents, so the caller must write everything it will draw.
    // With explicit flushing, GL is only told about writes through FlushRange, which ReleaseChunk
    // calls before unmapping.
    const GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT;
    DataBufferPoolGLES30& pool = m_State.GetPool();
    // Small chunks are not worth a buffer: 40 vertices of 24 bytes are 960 bytes and stay in CPU
    // memory, while 43 need 1032, are rounded to 1088 and get a mapped buffer.
    if (mayUseBuffers && vertexBytes >= 1024)
    {
        m_VertexBuffer = pool.Acquire(int(vertexBytes), kDataBufferDynamicVertex);
        m_VertexBuffer->EnsureSize(int(vertexBytes));
        *outVertices = m_VertexBuffer->MapRange(0, int(vertexBytes), access);
        m_VertexMapped = *outVertices != nullptr;
    }
    else
    {
        m_CPUVertices.resize_uninitialized(vertexBytes);
        *outVertices = m_CPUVertices.data();
    }
    if (indexBytes != 0)
    {
        if (mayUseBuffers && indexBytes >= 1024)
        {
            m_IndexBuffer = pool.Acquire(int(indexBytes), kDataBufferDynamicIndex);
            m_IndexBuffer->EnsureSize(int(indexBytes));
            *outIndices = m_IndexBuffer->MapRange(0, int(indexBytes), access);
            m_IndexMapped = *outIndices != nullptr;
        }
        else
        {
            m_CPUIndices.resize_uninitialized(indexBytes / 2);
            *outIndices = m_CPUIndices.data();
        }
    }
    // If either mapping failed, both buffers are given up and the chunk stays closed, so the
    // caller never holds just one usable pointer.
    if ((m_VertexBuffer != nullptr && !m_VertexMapped) || (m_IndexBuffer != nullptr && !m_IndexMapped))
    {
        ReleaseChunkBuffers();
        return false;
    }
    m_Mode = mode;
    m_ChunkChannelMask = channelMask;
    m_MaxVertices = maxVertices;
    m_MaxIndices = maxIndices;
    m_ChunkOpen = true;
    return true;
}

// Makes the written data ready for drawing. Mapped buffers are flushed and unmapped; data in CPU
// memory is copied to a pooled buffer from 1024 bytes up, and below that DrawChunk reads it in
// place.
void DynamicGLES3VBO::ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices)
{
    const bool accepted =
        CanReleaseChunk(m_ChunkOpen, actualVertices, actualIndices, m_MaxVertices, m_MaxIndices, m_Mode);
    if (!m_ChunkOpen)
        return;
    m_ChunkOpen = false;
    if (!accepted)
        actualVertices = actualIndices = 0;
    DataBufferPoolGLES30& pool = m_State.GetPool();
    // Rounded with the same multiple as in GetChunk, so an accepted vertex count cannot reach past
    // the reserved memory: 100 vertices of 24 bytes give 2432 bytes, at most what the maximum
    // gave.
    const UInt32 vertexBytes = RoundUpChunkBytes(actualVertices * m_ChunkStride, 64);
    if (m_VertexMapped)
    {
        m_VertexBuffer->FlushRange(0, int(vertexBytes));
        m_VertexBuffer->Unmap();
        m_VertexMapped = false;
    }
    else if (actualVertices * m_ChunkStride >= 1024)
    {
        m_VertexBuffer = pool.Acquire(int(vertexBytes), kDataBufferDynamicVertex);
        m_VertexBuffer->UpdateRange(0, int(vertexBytes), m_CPUVertices.data());
    }
    const UInt32 indexBytes = RoundUpChunkBytes(actualIndices * 2, 64);
    if (m_IndexMapped)
    {
        m_IndexBuffer->FlushRange(0, int(indexBytes));
        m_IndexBuffer->Unmap();
        m_IndexMapped = false;
    }
    else if (actualIndices * 2 >= 1024)
    {
        m_IndexBuffer = pool.Acquire(int(indexBytes), kDataBufferDynamicIndex);
        m_IndexBuffer->UpdateRange(0, int(indexBytes), m_CPUIndices.data());
    }
    m_LastChunkVertices = actualVertices;
    m_LastChunkIndices = actualIndices;
    if (actualVertices == 0 || (IsIndexedChunkMode(m_Mode) && actualIndices == 0))
        m_ChunkChannelMask = 0;
}

// Draws the released chunk once and then gives up its memory. Unlike at level 2, a second call
// finds a zero mask and draws nothing.
void DynamicGLES3VBO::DrawChunk(const ChannelAssigns& channels)
{
    if (!CanDrawChunk(m_ChunkOpen))
        return;
    if (m_ChunkChannelMask == 0)
    {
        ReleaseChunkBuffers();
        return;
    }
    const UInt32 v = m_LastChunkVertices, i = m_LastChunkIndices;
    GLESStreamSource streams[kMaxVertexStreams];
    // A small chunk has no vertex buffer; its attributes then read from m_CPUVertices, which must
    // stay unchanged until the draw call below.
    streams[0].buffer = m_VertexBuffer != nullptr ? m_VertexBuffer->GetBuffer() : 0;
    streams[0].base = m_VertexBuffer != nullptr ? nullptr : m_CPUVertices.data();
    streams[0].stride = GLsizei(m_ChunkStride);
    ChannelInfo info[kShaderChannelCount];
    GetStreamingChannelInfo(m_ChunkChannelMask, info);
    const bool texGen = IsGfxDevicePresent() && (GetGfxDevice().IsPositionRequiredForTexGenAnyUnit() ||
                                                 GetGfxDevice().IsNormalRequiredForTexGenAnyUnit());
    GLESVertexLayout layout;
    bool hasColor = false;
    BuildGLESVertexLayout(channels, info, streams, texGen ? 8 : 0, layout, hasColor);

    DataBufferGLES30* indexBuffer = m_IndexBuffer;
    const void* indexPointer = indexBuffer == nullptr && !m_CPUIndices.empty() ? m_CPUIndices.data() : nullptr;
    if (m_Mode == kDrawQuads)
    {
        const UInt32 quads = v / 4;
        // The pattern is rebuilt only when a chunk has more quads than any before it, and a longer
        // pattern also serves shorter chunks. For 100 quads it has 600 indices of two bytes, 1200
        // bytes in all.
        if (m_QuadIndexBuffer == nullptr || m_QuadCount < quads)
        {
            // A buffer still in use is swapped for another rather than overwritten, because
            // earlier draws may still read their indices from it.
            if (m_QuadIndexBuffer != nullptr && m_QuadIndexBuffer->IsInUse())
            {
                m_QuadIndexBuffer->Release();
                m_QuadIndexBuffer = nullptr;
            }
            if (m_QuadIndexBuffer == nullptr)
                m_QuadIndexBuffer = m_State.GetPool().Acquire(int(quads * 12), kDataBufferStaticIndex);
            dynamic_array<UInt16> pattern(kMemDynamicGeometry);
            pattern.resize_uninitialized(quads * 6);
            FillQuadIndexPattern(pattern.data(), quads);
            m_QuadIndexBuffer->Upload(int(quads * 12), pattern.data());
            m_QuadCount = quads;
        }
        indexBuffer = m_QuadIndexBuffer;
        indexPointer = nullptr;
    }
    PrepareGLESDraw(m_State, GetChunkPrimitiveType(m_Mode), hasColor);
    ApplyGLESVertexLayout(layout, m_State.enabledAttribs);
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer != nullptr ? indexBuffer->GetBuffer() : 0);
    int primitives = 0;
    switch (m_Mode)
    {
        case kDrawTriangleStrip:
            gGL.DrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(v));
            primitives = v >= 3 ? int(v) - 2 : 0;
            break;
        case kDrawQuads:
            gGL.DrawElements(GL_TRIANGLES, GLsizei(v / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
            primitives = int(v / 2);
            break;
        case kDrawIndexedTriangleStrip:
            gGL.DrawElements(GL_TRIANGLE_STRIP, GLsizei(i), GL_UNSIGNED_SHORT, indexPointer);
            primitives = i >= 3 ? int(i) - 2 : 0;
            break;
        case kDrawIndexedLines:
            gGL.DrawElements(GL_LINES, GLsizei(i), GL_UNSIGNED_SHORT, indexPointer);
            primitives = int(i);
            break;
        case kDrawIndexedPoints:
            gGL.DrawElements(GL_POINTS, GLsizei(i), GL_UNSIGNED_SHORT, indexPointer);
            primitives = int(2 * i);
            break;
        default:
            gGL.DrawElements(GL_TRIANGLES, GLsizei(i), GL_UNSIGNED_SHORT, indexPointer);
            primitives = int(i / 3);
            break;
    }
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (IsGfxDevicePresent())
        GetGfxDevice().GetFrameStats().AddDrawCall(primitives, int(v), 0);
    // Must come before ReleaseChunkBuffers, which gives the buffers up and clears the members. For
    // quads, indexBuffer is the shared pattern buffer, so that one is marked as well.
    for (DataBufferGLES30* buffer : {m_VertexBuffer, indexBuffer})
        if (buffer != nullptr)
            buffer->MarkRendered();
    ReleaseChunkBuffers();
    m_CPUVertices.clear();
    m_CPUIndices.clear();
    m_ChunkChannelMask = 0;
}

// Drops all buffers and chunk data after the context is lost; later chunks acquire new ones. An
// open chunk is closed too, so a late ReleaseChunk only logs an error.
void DynamicGLES3VBO::Recreate()
{
    // The names died with the context.
    for (DataBufferGLES30** buffer : {&m_VertexBuffer, &m_IndexBuffer, &m_QuadIndexBuffer})
    {
        if (*buffer == nullptr)
            continue;
        // The name has to be read for the memory record before ForgetName removes it. Mapped
        // buffers are not unmapped here, as their mappings ended with the context.
        UnregisterGpuMemory((*buffer)->GetBuffer(), __FILE__, __LINE__);
        (*buffer)->ForgetName();
        delete *buffer;
        *buffer = nullptr;
    }
    m_VertexMapped = m_IndexMapped = false;
    // Together with the null buffer pointer, this makes the next quad chunk build its index
    // pattern again.
    m_QuadCount = 0;
    m_CPUVertices.clear();
    m_CPUIndices.clear();
    m_ChunkChannelMask = 0;
    m_ChunkOpen = false;
}
