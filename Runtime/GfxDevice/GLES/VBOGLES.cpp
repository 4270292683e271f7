#include "Runtime/GfxDevice/GLES/VBOGLES.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/AbsoluteTime.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GLES/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES/DynamicVBOGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuMemory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

const int kGLESAttribTargets[11] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12};

namespace
{
int RoundUpVertexBytes(int value, int multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

int GetVertexChannelByteSize(const ChannelInfo& channel)
{
    static const int kFormatSizes[4] = {4, 2, 1, 1};
    if (channel.format == kChannelFormatColor)
        return 4;
    return channel.format < 4 ? kFormatSizes[channel.format] * channel.dimension : 0;
}

// Attributes a unit's generated coordinates may use: 3 + unit below the limit.
int GetTexGenAttribUnitLimit(int maxUnits)
{
    return std::max(0, std::min({maxUnits, gGraphicsCaps.maxTexUnits, kGLESMaxVertexAttribs - 3,
                                 gGraphicsCaps.maxVertexAttribs - 3}));
}

// Whether a GL object name of this VBO's is still in a GL binding; names are
// unbound before delete so no binding outlives them.
void DeleteVBOBufferName(GLuint& name)
{
    if (name == 0)
        return;
    UnregisterGpuMemory(name, __FILE__, __LINE__);
    gGL.DeleteBuffers(1, &name);
    name = 0;
}
} // namespace

DataBufferPoolGLES30& GLESVertexInputState::GetPool() const
{
    return pool != nullptr ? *pool : DataBufferPoolGLES30::GetPool();
}

void ResetGLESVertexAttribs(GLESVertexInputState& state)
{
    const int limit = std::min(gGraphicsCaps.maxVertexAttribs, int(kGLESMaxVertexAttribs));
    if (state.level >= 3)
    {
        for (int i = 0; i < limit; ++i)
            gGL.DisableVertexAttribArray(GLuint(i));
    }
    else
    {
        for (int i = 0; i < std::min(3, limit); ++i)
            gGL.DisableVertexAttribArray(GLuint(i));
        for (int unit = 0; unit < gGraphicsCaps.maxTexUnits && 3 + unit < limit; ++unit)
            gGL.DisableVertexAttribArray(GLuint(3 + unit));
    }
    state.enabledAttribs = 0;
}

void BuildGLESVertexLayout(const ChannelAssigns& channels, const ChannelInfo* channelInfo,
                           const GLESStreamSource* streams, int texGenUnits, GLESVertexLayout& out,
                           bool& hasVertexColor)
{
    static const GLenum kTypes[4] = {GL_FLOAT, 0, GL_UNSIGNED_BYTE, GL_BYTE};
    out.mask = 0;
    bool reported = false;
    auto makeAttrib = [&](int channel, int location) -> bool {
        if (channel < 0 || channel >= kShaderChannelCount)
            return false;
        const ChannelInfo& info = channelInfo[channel];
        if (!info.IsValid() || info.stream >= kMaxVertexStreams)
            return false;
        const GLESStreamSource& stream = streams[info.stream];
        if (stream.buffer == 0 && stream.base == nullptr && stream.stride == 0)
            return false;
        GLESVertexAttrib& attrib = out.attribs[location];
        attrib.buffer = stream.buffer;
        attrib.pointer = stream.base + info.offset;
        attrib.stride = stream.stride;
        if (info.format == kChannelFormatFloat16)
            attrib.type = GLenum(gGraphicsCaps.halfFloatType);
        else
            attrib.type = info.format < 4 ? kTypes[info.format] : 0;
        if (attrib.type == 0)
        {
            // GL refuses type 0 and would keep the attribute's previous (perhaps freed) client
            // pointer enabled: the attribute stays off instead.
            if (!reported)
                ErrorString("Vertex channel has invalid type for GLES");
            reported = true;
            return false;
        }
        attrib.components = info.format == kChannelFormatColor ? 4 : info.dimension;
        attrib.normalized =
            location != 0 && (info.format == kChannelFormatColor || info.format == kChannelFormatByte) ? GL_TRUE : GL_FALSE;
        out.mask |= 1u << location;
        return true;
    };
    for (int location = 0; location < 11; ++location)
    {
        const int target = kGLESAttribTargets[location];
        if ((channels.GetTargetMap() & (1u << target)) == 0)
            continue;
        makeAttrib(channels.GetSourceForTarget(target), location);
    }
    hasVertexColor = (out.mask & 2u) != 0 && channels.GetSourceForTarget(2) == kShaderChannelColor;
    if (texGenUnits > 0 && IsGfxDevicePresent())
    {
        GfxDevice& device = GetGfxDevice();
        const int units = GetTexGenAttribUnitLimit(texGenUnits);
        for (int unit = 0; unit < units; ++unit)
        {
            if (device.IsPositionRequiredForTexGen(unit))
                makeAttrib(kShaderChannelVertex, 3 + unit);
            else if (device.IsNormalRequiredForTexGen(unit))
                makeAttrib(kShaderChannelNormal, 3 + unit);
        }
    }
}

void ApplyGLESVertexLayout(const GLESVertexLayout& layout, UInt32& enabledAttribs)
{
    GLuint bound = ~0u;
    for (int i = 0; i < kGLESMaxVertexAttribs; ++i)
    {
        const UInt32 bit = 1u << i;
        if ((layout.mask & bit) == 0)
        {
            if (enabledAttribs & bit)
                gGL.DisableVertexAttribArray(GLuint(i));
            continue;
        }
        const GLESVertexAttrib& a = layout.attribs[i];
        if (a.buffer != bound)
        {
            gGL.BindBuffer(GL_ARRAY_BUFFER, a.buffer);
            bound = a.buffer;
        }
        gGL.VertexAttribPointer(GLuint(i), a.components, a.type, a.normalized, a.stride, a.pointer);
        if ((enabledAttribs & bit) == 0)
            gGL.EnableVertexAttribArray(GLuint(i));
    }
    enabledAttribs = layout.mask;
    if (bound != 0 && bound != ~0u)
        gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
}

void GetStreamingChannelInfo(UInt32 channelMask, ChannelInfo out[kShaderChannelCount])
{
    static const UInt8 kDimensions[kShaderChannelCount] = {3, 3, 4, 2, 2, 4};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        out[c] = ChannelInfo();
        if ((channelMask & (1u << c)) == 0)
            continue;
        out[c].offset = UInt8(GetStreamingChannelOffset(channelMask, ShaderChannel(c)));
        out[c].format = c == kShaderChannelColor ? kChannelFormatColor : kChannelFormatFloat;
        out[c].dimension = kDimensions[c];
    }
}

GLenum GetGLPrimitiveMode(GfxPrimitiveType type)
{
    static const GLenum kModes[kPrimitiveTypeCount] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLES,
                                                       GL_LINES,     GL_LINE_STRIP,     GL_POINTS};
    return type >= 0 && type < kPrimitiveTypeCount ? kModes[type] : GL_TRIANGLES;
}

void ConvertQuadsToTriangles(const UInt16* source, UInt32 quadCount, UInt16* out)
{
    for (UInt32 q = 0; q < quadCount; ++q, source += 4, out += 6)
    {
        out[0] = source[0];
        out[1] = source[1];
        out[2] = source[2];
        out[3] = source[0];
        out[4] = source[2];
        out[5] = source[3];
    }
}

void FillQuadIndexPattern(UInt16* out, UInt32 quadCount)
{
    for (UInt32 q = 0; q < quadCount; ++q, out += 6)
    {
        const UInt16 base = UInt16(q * 4);
        out[0] = UInt16(base + 1);
        out[1] = UInt16(base + 2);
        out[2] = base;
        out[3] = UInt16(base + 2);
        out[4] = UInt16(base + 3);
        out[5] = base;
    }
}

void PrepareGLESDraw(GLESVertexInputState& state, GfxPrimitiveType type, bool hasVertexColor)
{
    state.primitiveType = type;
    state.hasVertexColor = hasVertexColor;
    // The device's generated program depends on them.
    SetDrawPrimitiveType(type);
    SetDrawHasVertexColor(hasVertexColor);
    if (IsGfxDevicePresent())
        GetGfxDevice().BeforeDrawCall(false);
}

void AddGLESDrawStats(int primitives, int vertices, UInt64 startTicks)
{
    if (IsGfxDevicePresent())
        GetGfxDevice().GetFrameStats().AddDrawCall(primitives, vertices, GetAbsoluteTime() - startTicks);
}

bool ValidateVertexUpload(const VertexUpload& data)
{
    if (data.vertexCount < 0)
    {
        ErrorString(FormatString("Vertex upload of %d vertices refused", data.vertexCount).c_str());
        return false;
    }
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = data.streams[s];
        if (stream.channelMask == 0 || data.buffer == nullptr)
            continue;
        const SInt64 end = SInt64(stream.offset) + SInt64(stream.stride) * data.vertexCount;
        if (end > data.bufferSize)
        {
            ErrorString(FormatString("Vertex stream %d needs %lld bytes, its source block holds %d", s,
                                     (long long)end, data.bufferSize)
                            .c_str());
            return false;
        }
    }
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = data.channels[c];
        if (!channel.IsValid())
            continue;
        if (channel.stream >= kMaxVertexStreams ||
            channel.offset + GetVertexChannelByteSize(channel) > data.streams[channel.stream].stride)
        {
            ErrorString(FormatString("Vertex channel %d lies outside its stream", c).c_str());
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- GLES2VBO

GLES2VBO::~GLES2VBO()
{
    ReleaseBuffers();
    FreeCopy();
}

bool GLES2VBO::IsDynamic() const
{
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
        running += RoundUpVertexBytes(data.streams[s].stride * data.vertexCount, 16);
    }
    if (running + 16 != m_CopyAllocated)
    {
        FreeCopy();
        m_Copy = static_cast<UInt8*>(VELMO_MALLOC_ALIGNED(kMemVertexData, size_t(running + 16), 32));
        m_CopyAllocated = running + 16;
    }
    m_CopyUsed = running;
    m_VertexCount = data.vertexCount;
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
    const int oldUsed = m_CopyUsed;
    CopyVertexData(data);
    std::memcpy(m_Streams, data.streams, sizeof(m_Streams));
    BuildVertexBuffers(m_CopyUsed > oldUsed, data.buffer != nullptr);
}

void GLES2VBO::DeleteVertexBuffers()
{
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
    const int count = dynamic ? 3 : 1;
    m_VertexUsage = dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    // The buffered-VBO flag of the capability record is 0 on these devices.
    m_UseVertexBuffer =
        !(dynamic && gGraphicsCaps.useClientArraysForTransients && m_CopyUsed <= kGLESClientArrayLimit);
    if (!m_UseVertexBuffer)
    {
        DeleteVertexBuffers();
        m_CurrentBuffer = 0;
        return;
    }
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
            respecify = true;
        }
    }
    if (m_BufferCount != count)
        respecify = true;
    m_BufferCount = count;
    const UInt8* contents = hasData ? m_Copy : nullptr;
    for (int i = 0; i < count; ++i)
    {
        if (respecify || contents == nullptr)
        {
            gGL.BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[i]);
            gGL.BufferData(GL_ARRAY_BUFFER, m_CopyUsed, contents, m_VertexUsage);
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
    if (data.count < 0 || (data.count > 0 && data.indices == nullptr))
    {
        ErrorString(FormatString("Index upload of %d indices without data refused", data.count).c_str());
        return;
    }
    m_Indices.assign(data.indices, data.indices + data.count);
    UploadIndices();
}

void GLES2VBO::UploadIndices()
{
    const int bytes = int(m_Indices.size() * sizeof(UInt16));
    m_IndexUsage = m_IndicesDynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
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
    m_CurrentBuffer = IsDynamic() ? (m_CurrentBuffer + 1) % 3 : 0;
    const StreamInfo& info = m_CopyStreams[stream];
    const int length = info.stride * m_VertexCount;
    const bool whole = info.offset == 0 && length == m_CopyUsed;
    const GLuint buffer = m_VertexBuffers[m_CurrentBuffer];
    if (m_UseVertexBuffer && buffer != 0 && (gGraphicsCaps.hasMapBufferRange || (whole && gGraphicsCaps.hasMapBuffer)))
    {
        gGL.BindBuffer(GL_ARRAY_BUFFER, buffer);
        UInt8* pointer = nullptr;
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
        if (pointer == nullptr)
            return false;
        FreeCopy(); // the data now lives only in GL
        out.data = pointer;
        m_MappedGL[stream] = true;
    }
    else
    {
        if (m_StreamMode[stream] == kStreamModeNoAccess || m_Copy == nullptr)
            return false;
        out.data = m_Copy + info.offset;
        m_MappedGL[stream] = false;
    }
    out.channelMask = info.channelMask;
    out.stride = info.stride;
    out.vertexCount = m_VertexCount;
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
    if ((firstIndexByte & 1) != 0 || firstIndexByte / 2 + UInt64(indexCount) > m_Indices.size())
    {
        ErrorString(FormatString("Draw of %u indices from byte %u outside the %u indices of the VBO", indexCount,
                                 firstIndexByte, UInt32(m_Indices.size()))
                        .c_str());
        return;
    }
    DrawIndices(channels, m_Indices.data() + firstIndexByte / 2, firstIndexByte, indexCount, topology, vertexCount,
                true);
}

void GLES2VBO::DrawCustomIndexed(const ChannelAssigns& channels, const UInt16* indices, UInt32 indexCount,
                                 GfxPrimitiveType topology, UInt32 vertexRangeBegin, UInt32 vertexRangeEnd,
                                 UInt32 drawVertexCount)
{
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
    const bool needRing = !gGraphicsCaps.useClientArraysForTransients ||
                          (!fromCopy && !gGraphicsCaps.hasClientIndexArrays);
    if (topology == kPrimitiveQuads || (!fromCopy && !gGraphicsCaps.hasClientIndexArrays))
    {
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
        if (m_CopyStreams[s].channelMask == 0)
            continue;
        streams[s].buffer = m_VertexBuffers[m_CurrentBuffer];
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
    PrepareGLESDraw(m_State, drawType, hasColor);
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    ApplyGLESVertexLayout(layout, m_State.enabledAttribs);
    gGL.DrawElements(GetGLPrimitiveMode(drawType), GLsizei(drawCount), GL_UNSIGNED_SHORT, indexPointer);
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    AddGLESDrawStats(primitives, int(vertexCount), start);
}

void GLES2VBO::UnloadSourceData()
{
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
        UnregisterGpuMemory(*name, __FILE__, __LINE__);
        *name = 0;
    }
    m_BufferCount = 0;
    m_IndexBufferSize = 0;
    if (!m_UseVertexBuffer)
    {
        FreeCopy();
        m_UseVertexBuffer = true;
    }
    m_UseIndexBuffer = true;
    std::memset(m_MappedGL, 0, sizeof(m_MappedGL));
    std::memset(m_StreamMapped, 0, sizeof(m_StreamMapped));
}

void GLES2VBO::Recreate()
{
    MarkBuffersLost();
    if (m_CopyUsed > 0)
        BuildVertexBuffers(true, m_Copy != nullptr);
    if (!m_Indices.empty())
        UploadIndices();
}

// ---------------------------------------------------------------- GLES3VBO

GLES3VBO::~GLES3VBO()
{
    ReleaseBuffers();
}

void GLES3VBO::ReleaseStreams(bool forgetNames)
{
    auto drop = [forgetNames](DataBufferGLES30*& buffer) {
        if (buffer == nullptr)
            return;
        if (forgetNames)
        {
            UnregisterGpuMemory(buffer->GetBuffer(), __FILE__, __LINE__);
            buffer->ForgetName();
            delete buffer;
        }
        else
            buffer->Release();
        buffer = nullptr;
    };
    for (Stream& stream : m_Stream)
        for (DataBufferGLES30*& buffer : stream.buffers)
            drop(buffer);
    drop(m_IndexBuffer);
}

void GLES3VBO::ClearVertexArrays(bool deleteNames)
{
    for (VertexArrayEntry& entry : m_VertexArrays)
    {
        if (entry.vertexArray != 0 && deleteNames)
            gGL.DeleteVertexArrays(1, &entry.vertexArray);
        entry = VertexArrayEntry();
    }
    m_NextVertexArray = 0;
}

void GLES3VBO::UpdateVertexData(const VertexUpload& data)
{
    if (!ValidateVertexUpload(data))
        return;
    for (Stream& stream : m_Stream)
    {
        for (DataBufferGLES30*& buffer : stream.buffers)
            if (buffer != nullptr)
            {
                buffer->Release();
                buffer = nullptr;
            }
        stream.copy.clear();
        stream.copy.shrink_to_fit();
        stream.channelMask = 0;
        stream.stride = 0;
    }
    ClearVertexArrays(true);
    DataBufferPoolGLES30& pool = m_State.GetPool();
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& info = data.streams[s];
        if (info.channelMask == 0)
            continue;
        Stream& stream = m_Stream[s];
        const int size = info.stride * data.vertexCount;
        const UInt8* source = data.buffer != nullptr ? data.buffer + info.offset : nullptr;
        DataBufferGLES30*& buffer = stream.buffers[stream.current];
        buffer = pool.Acquire(size, m_StreamMode[s] == kStreamModeDynamic ? kDataBufferDynamicVertex
                                                                          : kDataBufferStaticVertex);
        buffer->Upload(size, source);
        stream.channelMask = info.channelMask;
        stream.stride = info.stride;
        stream.copy.resize_initialized(size_t(size), 0);
        if (source != nullptr)
            std::memcpy(stream.copy.data(), source, size_t(size));
    }
    std::memcpy(m_Streams, data.streams, sizeof(m_Streams));
    std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
    m_VertexCount = data.vertexCount;
}

void GLES3VBO::AcquireIndexBuffer(int bytes)
{
    m_IndexBuffer = m_State.GetPool().Acquire(
        bytes, m_IndicesDynamic ? kDataBufferDynamicIndex : kDataBufferStaticIndex);
}

void GLES3VBO::UpdateIndexData(const IndexUpload& data)
{
    if (data.count < 0 || (data.count > 0 && data.indices == nullptr))
    {
        ErrorString(FormatString("Index upload of %d indices without data refused", data.count).c_str());
        return;
    }
    const int bytes = data.indices != nullptr ? data.count * 2 : 0;
    if (m_IndexBuffer != nullptr && m_IndexBuffer->IsInUse())
    {
        m_IndexBuffer->Release();
        m_IndexBuffer = nullptr;
    }
    if (m_IndexBuffer == nullptr)
        AcquireIndexBuffer(bytes);
    m_IndexBuffer->Upload(bytes, data.indices);
    m_Indices.assign(data.indices, data.indices + (data.indices != nullptr ? data.count : 0));
}

bool GLES3VBO::MapVertexStream(MappedStream& out, int s)
{
    if (s < 0 || s >= kMaxVertexStreams || m_Stream[s].channelMask == 0 || m_StreamMapped[s])
        return false;
    Stream& stream = m_Stream[s];
    const int size = stream.stride * m_VertexCount;
    if (stream.buffers[stream.current] != nullptr && stream.buffers[stream.current]->IsInUse())
    {
        stream.current = (stream.current + 1) % 3;
        if (stream.buffers[stream.current] == nullptr)
            stream.buffers[stream.current] = m_State.GetPool().Acquire(
                size, m_StreamMode[s] == kStreamModeDynamic ? kDataBufferDynamicVertex : kDataBufferStaticVertex);
    }
    DataBufferGLES30* buffer = stream.buffers[stream.current];
    if (buffer == nullptr)
        return false;
    if (gGraphicsCaps.mapBuffersForWriting)
    {
        buffer->EnsureSize(size);
        out.data = buffer->MapRange(0, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        if (out.data == nullptr)
            return false;
    }
    else
        out.data = stream.copy.data();
    out.channelMask = stream.channelMask;
    out.stride = stream.stride;
    out.vertexCount = m_VertexCount;
    m_StreamMapped[s] = 1;
    return true;
}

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

DataBufferGLES30* GLES3VBO::AcquireTransformFeedbackOutput()
{
    Stream& stream = m_Stream[0];
    if (stream.channelMask == 0)
        return nullptr;
    const int size = stream.stride * m_VertexCount;
    DataBufferPoolGLES30& pool = m_State.GetPool();
    auto ensureOutput = [&](DataBufferGLES30*& buffer) {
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
        if (stream.channelMask == 0 || stream.buffers[stream.current] == nullptr)
            continue;
        streams[s].buffer = stream.buffers[stream.current]->GetBuffer();
        streams[s].stride = stream.stride;
    }
    BuildGLESVertexLayout(channels, m_Channels, streams, texGenUnits, layout, hasColor);
}

GLuint GLES3VBO::FindVertexArray(const ChannelAssigns& channels)
{
    UInt32 key = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        key |= UInt32(m_Stream[s].current & 0xFF) << (24 - 8 * s);
    for (const VertexArrayEntry& entry : m_VertexArrays)
        if (entry.key == key && entry.vertexArray != 0 && entry.channels == channels)
            return entry.vertexArray;
    VertexArrayEntry& slot = m_VertexArrays[m_NextVertexArray];
    if (slot.vertexArray != 0)
        return 0;
    GLESVertexLayout layout;
    bool hasColor = false;
    BuildLayout(channels, layout, hasColor, 0);
    gGL.GenVertexArrays(1, &slot.vertexArray);
    gGL.BindVertexArray(slot.vertexArray);
    UInt32 enabled = 0; // a new vertex array has every attribute disabled
    ApplyGLESVertexLayout(layout, enabled);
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
    const bool texGen = IsGfxDevicePresent() && (GetGfxDevice().IsPositionRequiredForTexGenAnyUnit() ||
                                                 GetGfxDevice().IsNormalRequiredForTexGenAnyUnit());
    const GLuint vertexArray = texGen ? 0 : FindVertexArray(channels);
    GLESVertexLayout layout;
    bool hasColor = false;
    BuildLayout(channels, layout, hasColor, texGen ? 8 : 0);
    PrepareGLESDraw(m_State, topology, hasColor);
    if (vertexArray != 0)
        gGL.BindVertexArray(vertexArray);
    else
        ApplyGLESVertexLayout(layout, m_State.enabledAttribs);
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
    if (indices == nullptr && indexCount != 0)
    {
        ErrorString("DrawCustomIndexed without indices");
        return;
    }
    const int bytes = int(indexCount * 2);
    DataBufferGLES30* temporary = m_State.GetPool().Acquire(bytes, kDataBufferDynamicIndex);
    temporary->Upload(bytes, indices);
    DrawIndexBuffer(channels, temporary, 0, indexCount, topology, GetPrimitiveCount(int(indexCount), topology),
                    vertexRangeEnd - vertexRangeBegin);
    temporary->Release();
}

int GLES3VBO::GetGpuMemorySize() const
{
    int total = m_IndexBuffer != nullptr ? m_IndexBuffer->GetSize() : 0;
    for (const Stream& stream : m_Stream)
        for (const DataBufferGLES30* buffer : stream.buffers)
            if (buffer != nullptr)
                total += buffer->GetSize();
    return total;
}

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
        stream.current = 0;
        if (stream.channelMask == 0)
            continue;
        stream.buffers[0] = pool.Acquire(int(stream.copy.size()), m_StreamMode[s] == kStreamModeDynamic
                                                                      ? kDataBufferDynamicVertex
                                                                      : kDataBufferStaticVertex);
        stream.buffers[0]->Upload(int(stream.copy.size()), stream.copy.data());
    }
}
