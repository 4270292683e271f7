/*
 * Describes how mesh vertex channels are laid out in memory and copies them from one vertex buffer
 * to another. The layout and format getters hand out references to function-local statics, so
 * callers neither copy nor free them. CopyChannels uses the component sizes for raw copies between
 * equal formats, and decodes halves and bytes through MeshHalfToFloat and MeshByteToFloat when the
 * destination holds floats.
 */
#include "Runtime/Mesh/MeshVertexFormat.h"
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Mesh/VertexData.h"

int GetVertexFormatSize(int format)
{
    // Bytes per component, indexed by the format value. An unknown format gives 0, which makes a
    // same-format copy in CopyChannels move no bytes.
    static const int kSizes[] = {4, 2, 4, 1};
    return format >= 0 && format < 4 ? kSizes[format] : 0;
}

const StreamLayout& GetDefaultStreamLayout()
{
    // Every channel sits in stream 0, so a vertex is one interleaved block; the other three
    // streams are empty.
    static const StreamLayout layout = {{kMeshChannelMaskAll, 0, 0, 0}};
    return layout;
}

const StreamLayout& GetSkinningStreamLayout()
{
    static const StreamLayout layout = {
        {kMeshChannelMaskVertex | kMeshChannelMaskNormal | kMeshChannelMaskTangent,
         kMeshChannelMaskColor | kMeshChannelMaskTexCoord0 | kMeshChannelMaskTexCoord1, 0, 0}};
    return layout;
}

const ChannelFormatTable& GetChannelFormatTable(int index)
{
    // The packed entries use component counts that fill whole multiples of four bytes: four halves
    // take 8, two halves or four bytes take 4. The first channel stays at three full floats in all
    // tables.
    static const ChannelFormatTable kTables[3] = {
        {{{kChannelFormatFloat, 3}, {kChannelFormatFloat, 3}, {kChannelFormatColor, 1},
          {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 4}}},
        {{{kChannelFormatFloat, 3}, {kChannelFormatFloat16, 4}, {kChannelFormatColor, 1},
          {kChannelFormatFloat16, 2}, {kChannelFormatFloat16, 2}, {kChannelFormatFloat16, 4}}},
        {{{kChannelFormatFloat, 3}, {kChannelFormatByte, 4}, {kChannelFormatColor, 1},
          {kChannelFormatFloat16, 2}, {kChannelFormatFloat16, 2}, {kChannelFormatByte, 4}}},
    };
    return index >= 0 && index < 3 ? kTables[index] : kTables[0];
}

float MeshHalfToFloat(UInt16 half)
{
    const UInt32 sign = UInt32(half & 0x8000u) << 16;
    const UInt32 exponent = (half >> 10) & 0x1Fu;
    const UInt32 mantissa = half & 0x3FFu;
    // Normal numbers move from exponent bias 15 to 127, hence the 112. For example 0x3C00 has
    // exponent 15 and mantissa 0, giving 127 << 23 = 0x3F800000, which is 1.0.
    UInt32 bits;
    if (exponent == 0)
    {
        if (mantissa == 0)
            bits = sign;
        else
        {
            // mantissa * 2^-24, built as (1 + m / 2^10) * 2^-14 - 2^-14.
            UInt32 scaled = (mantissa << 13) + 0x38800000u;
            float value;
            std::memcpy(&value, &scaled, 4);
            // With mantissa 1 the value is 2^-14 + 2^-24, so the subtraction leaves exactly 2^-24.
            // The sign is added afterwards because this works on the magnitude.
            value -= 0.000061035156f;
            std::memcpy(&bits, &value, 4);
            bits |= sign;
        }
    }
    else if (exponent == 0x1F)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else
        bits = sign | ((exponent + 112u) << 23) | (mantissa << 13);
    float result;
    std::memcpy(&result, &bits, 4);
    return result;
}

void VertexData::CopyChannels(UInt32 vertexCount, UInt32 channelMask, const VertexData& source, VertexData& destination)
{
    // The shift ends the loop once no requested channel remains: mask 5 visits channels 0 to 2,
    // skips 1 and stops at 3.
    for (int channel = 0; channel < kMeshChannelCount && (channelMask >> channel) != 0; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
            continue;
        const ChannelInfo& from = source.m_Channels[channel];
        const ChannelInfo& to = destination.m_Channels[channel];
        // A channel missing on either side is skipped, leaving the destination bytes as they were.
        if (from.dimension == 0 || to.dimension == 0 || source.m_Data == nullptr || destination.m_Data == nullptr)
            continue;
        const StreamInfo& fromStream = source.m_Streams[from.stream];
        const StreamInfo& toStream = destination.m_Streams[to.stream];
        const UInt8* src = source.m_Data + fromStream.offset + from.offset;
        UInt8* dst = destination.m_Data + toStream.offset + to.offset;
        const int srcStride = fromStream.stride;
        const int dstStride = toStream.stride;
        if (from.format == to.format)
        {
            // Only the shared components are copied. Three floats into four write 12 bytes and
            // leave the fourth component untouched.
            const int common = from.dimension < to.dimension ? from.dimension : to.dimension;
            const size_t bytes = size_t(GetVertexFormatSize(from.format)) * common;
            for (UInt32 v = 0; v < vertexCount; ++v, src += srcStride, dst += dstStride)
                std::memcpy(dst, src, bytes);
        }
        else if (to.format == kChannelFormatFloat && to.dimension <= 4 &&
                 (from.format == kChannelFormatFloat16 || from.format == kChannelFormatByte))
        {
            const int common = from.dimension < to.dimension ? from.dimension : to.dimension;
            for (UInt32 v = 0; v < vertexCount; ++v, src += srcStride, dst += dstStride)
            {
                // Unlike the raw copy, a conversion writes the whole destination channel: two
                // halves into four floats give x, y, 0, 0. The dimension test above keeps the
                // final copy inside this array.
                float out[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                for (int c = 0; c < common; ++c)
                {
                    if (from.format == kChannelFormatFloat16)
                    {
                        UInt16 half;
                        // Copied bytewise, so the source needs no two-byte alignment.
                        std::memcpy(&half, src + 2 * c, 2);
                        out[c] = MeshHalfToFloat(half);
                    }
                    else
                        out[c] = MeshByteToFloat(src[c]);
                }
                std::memcpy(dst, out, 4 * size_t(to.dimension));
            }
        }
        else
            ReportMessage("Unsupported conversion of vertex formats", 0, "", 0, kLogModeError, nullptr, 0);
    }
}
