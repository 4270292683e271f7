/*
 * Checks the CPU side of streaming: vertices are transformed into packed records whose layout
 * follows from a channel mask. Channels named by the mask lie one after another in channel order,
 * and absent ones take no room, so the tests size their output with GetStreamingStride and mostly
 * find channels with GetStreamingChannelOffset. One test runs TransformVertices over interleaved
 * and split sources, the other runs TransferSpriteToChunk with and without indices.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/GfxDevice/VertexData.h"

namespace
{
// A packed six-channel stream, as meshes stream their vertices.
struct VertexDataPackedVertex
{
    // The members need no padding and add up to 60 bytes. The offsets 0, 12, 24, 28, 36 and 44 in
    // VertexDataPackedSource repeat this order and have to change with it.
    float position[3], normal[3];
    UInt8 color[4];
    float uv0[2], uv1[2];
    float tangent[4];
};

// The result points into the caller's vector and copies nothing, so the vector must outlive it and
// not be resized meanwhile.
VertexBufferData VertexDataPackedSource(const std::vector<VertexDataPackedVertex>& vertices, int normalStream)
{
    VertexBufferData data;
    const UInt8 offsets[kShaderChannelCount] = {0, 12, 24, 28, 36, 44};
    const UInt8 dimensions[kShaderChannelCount] = {3, 3, 4, 2, 2, 4};
    for (int c = 0; c < kShaderChannelCount; ++c)
        data.channels[c] = ChannelInfo{0, offsets[c], c == kShaderChannelColor ? UInt8(kChannelFormatColor) : UInt8(kChannelFormatFloat),
                                       dimensions[c]};
    data.streams[0].channelMask = 63;
    data.streams[0].stride = sizeof(VertexDataPackedVertex);
    if (normalStream != 0)
    {
        // The same bytes seen as a second stream holding the normals.
        data.channels[kShaderChannelNormal].stream = UInt8(normalStream);
        // Normals keep offset 12 and the 60-byte stride; what changes is the stream number, which
        // makes the source no longer a single packed stream.
        data.streams[normalStream].channelMask = 1u << kShaderChannelNormal;
        data.streams[normalStream].stride = sizeof(VertexDataPackedVertex);
    }
    data.buffer = reinterpret_cast<const UInt8*>(vertices.data());
    data.bufferSize = int(vertices.size() * sizeof(VertexDataPackedVertex));
    data.vertexCount = int(vertices.size());
    return data;
}
} // namespace

TEST(VertexTransformTest, PackedStreamsTakeTheKernelsAndAgreeWithTheChannelLoop)
{
    std::vector<VertexDataPackedVertex> vertices(5);
    for (int i = 0; i < 5; ++i)
    {
        VertexDataPackedVertex& v = vertices[size_t(i)];
        const float f = float(i);
        v = VertexDataPackedVertex{{f, 2 * f, -f}, {0, 0, 1}, {UInt8(i), 2, 3, 4}, {f / 4, 1}, {1, f / 8}, {1, 0, 0, -1}};
    }
    Matrix4x4f world;
    // Scales by 2, turns 90 degrees about z, then moves by (1, 2, 3). Vertex 1 at (1, 2, -1)
    // becomes (2, 4, -2), then (-4, 2, -2), and ends at (-3, 4, 1).
    world.SetTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)), Vector3f(2, 2, 2));
    // Colours count as one four-byte element (as meshes store them) or four bytes.
    for (UInt8 colorDimension : {UInt8(4), UInt8(1)})
    for (UInt32 mask : {63u, 1u | 2u, 1u | 8u, 1u | 4u | 8u | 16u, 1u | 2u | 4u | 8u | 32u})
    {
        VertexBufferData data = VertexDataPackedSource(vertices, 0);
        data.channels[kShaderChannelColor].dimension = colorDimension;
        const int stride = GetStreamingStride(mask);
        // Eight spare bytes of 0xAB follow the four records; the first of them shows whether a
        // write ran past the end.
        std::vector<UInt8> out(size_t(4 * stride) + 8, 0xAB);
        // Starts at vertex 1 and takes four, so record v comes from vertex v + 1. The returned
        // pointer has to be the end of the last record.
        ASSERT_EQ(out.data() + 4 * stride, TransformVertices(world, data, 1, 4, mask, out.data())) << mask;
        EXPECT_EQ(0xAB, out[size_t(4 * stride)]) << "nothing past the records";
        for (int v = 0; v < 4; ++v)
        {
            const VertexDataPackedVertex& in = vertices[size_t(v + 1)];
            const UInt8* record = out.data() + v * stride;
            Vector3f p;
            std::memcpy(&p, record, 12);
            EXPECT_TRUE(CompareApproximately(world.MultiplyPoint3(Vector3f(in.position[0], in.position[1], in.position[2])), p))
                << mask;
            if (mask & 2u)
            {
                Vector3f n;
                std::memcpy(&n, record + GetStreamingChannelOffset(mask, kShaderChannelNormal), 12);
                EXPECT_TRUE(CompareApproximately(Vector3f(0, 0, 2), n)) << "upper 3x3, not renormalised";
            }
            if (mask & 8u)
            {
                EXPECT_EQ(0, std::memcmp(in.uv0, record + GetStreamingChannelOffset(mask, kShaderChannelTexCoord0), 8));
            }
            if (mask & 4u)
            {
                EXPECT_EQ(0, std::memcmp(in.color, record + GetStreamingChannelOffset(mask, kShaderChannelColor), 4));
            }
        }
    }

    // Normals in stream 1: the portable loop, which divides by the first column's length (2).
    const VertexBufferData split = VertexDataPackedSource(vertices, 1);
    // Mask 3 is position and normal, 12 + 12 = 24 bytes for the one vertex; the normal is read
    // from byte 12.
    std::vector<UInt8> out(24);
    TransformVertices(world, split, 0, 1, 3u, out.data());
    Vector3f n;
    std::memcpy(&n, out.data() + 12, 12);
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 0, 1), n));
}

TEST(VertexTransformTest, TransferSpriteToChunkWritesVerticesAndOffsetIndices)
{
    const SpriteVertex vertices[3] = {{Vector3f(0, 0, 0), Vector2f(0, 0)}, {Vector3f(1, 0, 0), Vector2f(1, 0)},
                                      {Vector3f(0, 1, 0), Vector2f(0, 1)}};
    const UInt16 indices[3] = {0, 2, 1};
    Matrix4x4f world;
    world.SetTranslate(Vector3f(10, 0, 0));
    const UInt32 color = ColorRGBA32(1, 2, 3, 4).GetUInt32();
    const UInt32 full = 63;
    const int stride = GetStreamingStride(full);
    std::vector<UInt8> out(size_t(3 * stride));
    // The fourth entry is a guard: three indices are written as 0 + 5, 2 + 5 and 1 + 5, and the
    // last 7 must stay.
    UInt16 chunkIndices[4] = {7, 7, 7, 7};
    TransferSpriteToChunk(out.data(), chunkIndices, full, world, vertices, 3, indices, 3, color, 5);
    EXPECT_EQ((std::vector<UInt16>{5, 7, 6, 7}), std::vector<UInt16>(chunkIndices, chunkIndices + 4));
    float record[15];
    // Reads the second record as 15 floats: position at 0, normal at 3, colour bytes at 6, uv0 at
    // 7, uv1 at 9 and tangent at 11. Its x is 1 + 10 = 11.
    std::memcpy(record, out.data() + stride, sizeof(record));
    EXPECT_EQ(11.0f, record[0]);
    EXPECT_EQ(-1.0f, record[5]) << "normal (0, 0, -1)";
    UInt32 written;
    // The colour is copied out as an integer, because its four bytes are not a float value.
    std::memcpy(&written, &record[6], 4);
    EXPECT_EQ(color, written);
    EXPECT_EQ(1.0f, record[7]);
    EXPECT_EQ(1.0f, record[9]) << "uv1 repeats uv0";
    float tangent[4];
    std::memcpy(tangent, out.data() + stride + GetStreamingChannelOffset(full, kShaderChannelTangent), 16);
    EXPECT_EQ(1.0f, tangent[0]);
    EXPECT_EQ(-1.0f, tangent[3]);

    // The sprite masks with the kernels: position, colour, uv.
    const UInt32 plain = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    std::vector<UInt8> small(size_t(3 * GetStreamingStride(plain)));
    // An index count of 0 goes with the null index pointer: this call writes vertices alone.
    TransferSpriteToChunk(small.data(), nullptr, plain, world, vertices, 3, indices, 0, color, 0);
    float second[6];
    // The third record, at byte 48 with a stride of 12 + 4 + 8 = 24. Position (0, 1, 0) moves to
    // (10, 1, 0), the colour fills slot 3, and uv (0, 1) ends in slot 5.
    std::memcpy(second, small.data() + 24 * 2, 24);
    EXPECT_EQ(10.0f, second[0]);
    EXPECT_EQ(1.0f, second[1]);
    EXPECT_EQ(1.0f, second[5]);
}
