/*
 * Turns channel descriptions into GL attribute state and supplies the checks and index patterns
 * that GLES draws share. A draw first has BuildGLESVertexLayout resolve its channels against the
 * streams. It then calls PrepareGLESDraw, so that the device knows the primitive type and colour
 * source, and ApplyGLESVertexLayout, which issues the GL calls. The mask of enabled attributes
 * links one draw to the next: it must match what GL really has enabled, because only differences
 * from it are sent.
 */
#include "Runtime/GfxDevice/GLES/VBOGLES.h"
#include <algorithm>
#include <cstdint>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/AbsoluteTime.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GLES/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

const int kGLESAttribTargets[11] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12};

namespace
{
int GetVertexChannelByteSize(const ChannelInfo& channel)
{
    // Bytes per component, indexed by format. Format 0 with three components takes 12 bytes.
    // Colour is answered earlier as 4 bytes whatever its dimension, and an unknown format counts
    // as 0.
    static const int kFormatSizes[4] = {4, 2, 1, 1};
    if (channel.format == kChannelFormatColor)
        return 4;
    return channel.format < 4 ? kFormatSizes[channel.format] * channel.dimension : 0;
}

// Attributes a unit's generated coordinates may use: 3 + unit below the limit.
int GetTexGenAttribUnitLimit(int maxUnits)
{
    // Generated coordinates start at attribute 3, so three attributes are taken off each limit.
    // With 8 units requested, 8 texture units and 8 attributes on the device, the result is min(8,
    // 8, 13, 5) = 5. The outer max keeps a tiny attribute limit from giving a negative count.
    return std::max(0, std::min({maxUnits, gGraphicsCaps.maxTexUnits, kGLESMaxVertexAttribs - 3,
                                 gGraphicsCaps.maxVertexAttribs - 3}));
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
    // With the mask at 0, the next ApplyGLESVertexLayout enables each attribute it uses again
    // instead of taking it as already on.
    state.enabledAttribs = 0;
}

void BuildGLESVertexLayout(const ChannelAssigns& channels, const ChannelInfo* channelInfo,
                           const GLESStreamSource* streams, int texGenUnits, GLESVertexLayout& out,
                           bool& hasVertexColor)
{
    // The entry for half floats is 0 because their GL type is not fixed: it is read from the
    // device capabilities below.
    static const GLenum kTypes[4] = {GL_FLOAT, 0, GL_UNSIGNED_BYTE, GL_BYTE};
    out.mask = 0;
    bool reported = false;
    // Fills one attribute and sets its mask bit last, so a refused channel leaves the bit as it
    // was. Entries whose bit is clear may hold old values, which ApplyGLESVertexLayout does not
    // read.
    auto makeAttrib = [&](int channel, int location) -> bool {
        if (channel < 0 || channel >= kShaderChannelCount)
            return false;
        const ChannelInfo& info = channelInfo[channel];
        if (!info.IsValid() || info.stream >= kMaxVertexStreams)
            return false;
        const GLESStreamSource& stream = streams[info.stream];
        // All three fields at their defaults mean the caller gave this stream no source. A stream
        // at offset 0 of a real buffer still passes, because its buffer name is not 0.
        if (stream.buffer == 0 && stream.base == nullptr && stream.stride == 0)
            return false;
        GLESVertexAttrib& attrib = out.attribs[location];
        attrib.buffer = stream.buffer;
        // With a buffer bound, base is an offset into it (often 0, a null pointer):
        // the sum is taken on integers, as GL reads it.
        attrib.pointer = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(stream.base) + info.offset);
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
        // Attribute 0 receives byte values as they are, so 127 arrives as 127.0. On the other
        // attributes colour and byte data are normalised, and an unsigned 255 arrives as 1.0.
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
    // Bit 1 of the mask is attribute 1, which serves target 2. The flag stays false when that
    // target is fed from a channel other than colour.
    hasVertexColor = (out.mask & 2u) != 0 && channels.GetSourceForTarget(2) == kShaderChannelColor;
    if (texGenUnits > 0 && IsGfxDevicePresent())
    {
        GfxDevice& device = GetGfxDevice();
        // This runs after the assigned channels, so a generated coordinate replaces whatever the
        // loop above put on attribute 3 + unit.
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
    // No buffer carries this name, so the first attribute in use causes a bind, even of buffer 0
    // when the vertices lie in client memory.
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
            // glVertexAttribPointer records the buffer bound at the time of the call, so the bind
            // has to come before it. Attributes that share a buffer share one bind.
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
        // Each record starts from the defaults, so nothing the caller left in the array survives
        // for channels outside the mask.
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
    // OpenGL ES has no quad mode, so quad indices must already be converted to triangles when a
    // draw gets here. A type outside the table is drawn as triangles.
    static const GLenum kModes[kPrimitiveTypeCount] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLES,
                                                       GL_LINES,     GL_LINE_STRIP,     GL_POINTS};
    return type >= 0 && type < kPrimitiveTypeCount ? kModes[type] : GL_TRIANGLES;
}

void ConvertQuadsToTriangles(const UInt16* source, UInt32 quadCount, UInt16* out)
{
    // Four indices become six, so out needs room for 6 * quadCount and must not overlap source.
    // Quad 10, 11, 12, 13 gives 10, 11, 12 and 10, 12, 13.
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
        // Indices are 16 bits wide, so the pattern reaches 16384 quads: quad 16383 uses vertices
        // 65532 to 65535, and the next one would wrap to 0.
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
    // The hook comes last because it must see the type and colour flag of this draw, not those of
    // the one before.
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
    // A negative count has to be caught first: it would make the stream ends below small or
    // negative and let them pass.
    if (data.vertexCount < 0)
    {
        ErrorString(FormatString("Vertex upload of %d vertices refused", data.vertexCount).c_str());
        return false;
    }
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = data.streams[s];
        // An upload without a buffer asks for storage only, so there is no source block to
        // measure.
        if (stream.channelMask == 0 || data.buffer == nullptr)
            continue;
        // Computed in 64 bits, so a large stride times a large count cannot wrap and slip under
        // the limit. Offset 16, stride 12 and 10 vertices need 136 bytes.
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
        // The stream number is tested first, since it indexes the array in the second test. A
        // channel of three floats at offset 12 ends at 24: it fits a stride of 24 and is refused
        // for 20.
        if (channel.stream >= kMaxVertexStreams ||
            channel.offset + GetVertexChannelByteSize(channel) > data.streams[channel.stream].stride)
        {
            ErrorString(FormatString("Vertex channel %d lies outside its stream", c).c_str());
            return false;
        }
    }
    return true;
}

bool ValidateIndexUpload(const IndexUpload& data)
{
    // A count of zero passes even with a null pointer, which is how a mesh clears its indices.
    if (data.count < 0 || (data.count > 0 && data.indices == nullptr))
    {
        ErrorString(FormatString("Index upload of %d indices without data refused", data.count).c_str());
        return false;
    }
    return true;
}
