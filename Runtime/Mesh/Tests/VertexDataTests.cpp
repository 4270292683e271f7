// The vertex store's layouts, resizing and format conversion.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mesh/MeshVertexFormat.h"
#include "Runtime/Mesh/VertexData.h"

namespace
{
// A table whose normal channel (only) uses format and dimension.
ChannelFormatTable VertexDataTableWithNormal(UInt8 format, UInt8 dimension)
{
    // Starts from a copy of table 0, so tests that use this helper differ from the plain float
    // layout in the normal channel alone.
    ChannelFormatTable table = GetChannelFormatTable(0);
    table.channels[kMeshChannelNormal].format = format;
    table.channels[kMeshChannelNormal].dimension = dimension;
    return table;
}

// Counts error entries whose whole text equals the given one. Warnings, and errors with any extra
// text, don't count.
int VertexDataErrorCount(LogCapture& log, const char* text)
{
    int count = 0;
    for (const LogCapture::Entry& e : log.Entries())
        count += e.type == kLogTypeError && e.message == text ? 1 : 0;
    return count;
}
} // namespace

TEST(VertexDataLayoutTest, LayoutsOfTheFixedTablesAndLayouts)
{
    struct Channel
    {
        int channel, stream, offset;
    };
    const struct
    {
        const char* what;
        UInt32 mask;
        const StreamLayout& layout;
        UInt32 vertices;
        std::vector<Channel> channels;
        std::vector<int> strides;     // per stream
        // Skinning puts 40 bytes per vertex in stream 0 and 20 in stream 1. With 3 vertices stream
        // 0 ends at 3 * 40 = 120, so stream 1 starts at 128, the next multiple of 16. With 4 it
        // ends at 160, already a multiple, and no gap is added.
        std::vector<UInt32> offsets;  // per stream
        // The data size counts the gap between streams but adds none after the last one: 128 + 3 *
        // 20 = 188. The vertex size is the sum of the strides, so it stays 60 however the channels
        // are spread.
        UInt32 dataSize, vertexSize;
    } cases[] = {
        {"vertex + uv0, default", kMeshChannelMaskVertex | kMeshChannelMaskTexCoord0, GetDefaultStreamLayout(), 5,
         {{kMeshChannelVertex, 0, 0}, {kMeshChannelTexCoord0, 0, 12}}, {20, 0, 0, 0}, {0, 0, 0, 0}, 100, 20},
        {"all, default", kMeshChannelMaskAll, GetDefaultStreamLayout(), 2,
         {{0, 0, 0}, {1, 0, 12}, {2, 0, 24}, {3, 0, 28}, {4, 0, 36}, {5, 0, 44}}, {60, 0, 0, 0}, {0, 0, 0, 0}, 120, 60},
        {"all, skinning, 3 vertices", kMeshChannelMaskAll, GetSkinningStreamLayout(), 3,
         {{0, 0, 0}, {1, 0, 12}, {5, 0, 24}, {2, 1, 0}, {3, 1, 4}, {4, 1, 12}}, {40, 20, 0, 0}, {0, 128, 0, 0}, 188, 60},
        {"all, skinning, 4 vertices: stream 1 at the next multiple of 16", kMeshChannelMaskAll,
         GetSkinningStreamLayout(), 4, {{2, 1, 0}}, {40, 20, 0, 0}, {0, 160, 0, 0}, 240, 60},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        VertexData data;
        data.UpdateLayout(c.mask, c.vertices, c.layout, GetChannelFormatTable(0));
        for (const Channel& ch : c.channels)
        {
            EXPECT_EQ(data.GetChannel(ch.channel).stream, ch.stream) << "channel " << ch.channel;
            EXPECT_EQ(data.GetChannel(ch.channel).offset, ch.offset) << "channel " << ch.channel;
        }
        // Runs over every stream, not just the filled ones, so unused streams must report stride
        // and offset 0.
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            EXPECT_EQ(data.GetStream(s).stride, c.strides[s]) << "stream " << s;
            EXPECT_EQ(data.GetStream(s).offset, c.offsets[s]) << "stream " << s;
            EXPECT_EQ(data.GetStream(s).frequency, 0);
            EXPECT_EQ(data.GetStream(s).dividerOp, 0);
        }
        EXPECT_EQ(data.GetDataSize(), c.dataSize);
        EXPECT_EQ(data.GetVertexSize(), c.vertexSize);
        // Both layouts take every channel asked for here, so the mask comes back unchanged. A
        // layout that leaves one out is tested further down.
        EXPECT_EQ(data.GetChannelMask(), c.mask);
    }
}

TEST(VertexDataLayoutTest, TheThreeFormatTables)
{
    // The compact tables use four components for normals and tangents: 8 bytes as halves, 4 as
    // bytes, so the channels after them stay on a multiple of 4. The row for table 7 expects the
    // float normal of table 0, which pins the result for an index outside the three tables.
    const struct
    {
        int table, channel;
        UInt8 format, dimension;
    } cases[] = {
        {0, kMeshChannelVertex, kChannelFormatFloat, 3},   {0, kMeshChannelNormal, kChannelFormatFloat, 3},
        {0, kMeshChannelColor, kChannelFormatColor, 1},    {0, kMeshChannelTangent, kChannelFormatFloat, 4},
        {1, kMeshChannelVertex, kChannelFormatFloat, 3},   {1, kMeshChannelNormal, kChannelFormatFloat16, 4},
        {1, kMeshChannelTexCoord1, kChannelFormatFloat16, 2}, {1, kMeshChannelTangent, kChannelFormatFloat16, 4},
        {2, kMeshChannelVertex, kChannelFormatFloat, 3},   {2, kMeshChannelNormal, kChannelFormatByte, 4},
        {2, kMeshChannelTexCoord0, kChannelFormatFloat16, 2}, {2, kMeshChannelTangent, kChannelFormatByte, 4},
        {2, kMeshChannelColor, kChannelFormatColor, 1},    {7, kMeshChannelNormal, kChannelFormatFloat, 3},
        {0, kMeshChannelTexCoord0, kChannelFormatFloat, 2}, {0, kMeshChannelTexCoord1, kChannelFormatFloat, 2},
        {1, kMeshChannelColor, kChannelFormatColor, 1},    {1, kMeshChannelTexCoord0, kChannelFormatFloat16, 2},
        {2, kMeshChannelTexCoord1, kChannelFormatFloat16, 2},
    };
    for (const auto& c : cases)
    {
        const ChannelFormat& f = GetChannelFormatTable(c.table).channels[c.channel];
        EXPECT_EQ(f.format, c.format) << "table " << c.table << " channel " << c.channel;
        EXPECT_EQ(f.dimension, c.dimension) << "table " << c.table << " channel " << c.channel;
    }
}

TEST(VertexDataLayoutTest, ChannelsNoStreamTakesAreDroppedAndEmptyStreamsStayZero)
{
    VertexData data;
    StreamLayout layout;
    // Only stream 2 is given a channel, and the normal asked for below has no stream to go to.
    layout.channelMasks[2] = kMeshChannelMaskVertex;
    data.UpdateLayout(kMeshChannelMaskVertex | kMeshChannelMaskNormal, 3, layout, GetChannelFormatTable(0));
    EXPECT_EQ(data.GetChannelMask(), UInt32(kMeshChannelMaskVertex));
    // Dimension 0 is how an absent channel is told from a present one.
    EXPECT_EQ(data.GetChannel(kMeshChannelNormal).dimension, 0);
    EXPECT_EQ(data.GetChannel(kMeshChannelVertex).stream, 2);
    EXPECT_EQ(data.GetStream(0).stride, 0);
    // Streams 0 and 1 are empty and take no space, so the first filled stream starts at byte 0.
    EXPECT_EQ(data.GetStream(2).offset, 0u);
    EXPECT_TRUE(data.StreamsFitLayout(layout));
    // The default layout would place the vertex channel in stream 0, while the data holds it in
    // stream 2.
    EXPECT_FALSE(data.StreamsFitLayout(GetDefaultStreamLayout()));
    // The table describes a float normal that this data lacks. Absent channels must not count as a
    // mismatch.
    EXPECT_TRUE(data.FormatsMatch(GetChannelFormatTable(0)));
}

TEST(VertexDataResizeTest, ShrinkingOneStreamKeepsTheFirstVerticesInPlace)
{
    VertexData data;
    data.Resize(10, kMeshChannelMaskVertex, GetDefaultStreamLayout(), GetChannelFormatTable(0));
    StrideIterator<Vector3f> p = data.MakeIterator<Vector3f>(kMeshChannelVertex);
    for (int i = 0; i < 10; ++i)
        p[i] = Vector3f(float(i), float(i * 2), float(i * 3));
    data.Resize(4, kMeshChannelMaskVertex, GetDefaultStreamLayout(), GetChannelFormatTable(0));
    EXPECT_EQ(data.GetVertexCount(), 4u);
    // 4 vertices of 12 bytes, down from 120 bytes for 10.
    EXPECT_EQ(data.GetDataSize(), 48u);
    // The iterator is fetched again because the one taken before Resize may point into a block
    // that is gone.
    p = data.MakeIterator<Vector3f>(kMeshChannelVertex);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p[i], Vector3f(float(i), float(i * 2), float(i * 3)));
    // Aligned for the kernels.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data.GetDataPtr()) % 32, 0u);
}

TEST(VertexDataResizeTest, AddingAChannelMovesTheOthersAndKeepsTheirValuesNewBytesZero)
{
    VertexData data;
    // The stride is 20 at first, with uv0 at byte 12. The normal goes between the two channels, so
    // uv0 moves to 24 and the stride grows to 32. Vertex 1 moves from byte 20 to byte 32, so a
    // plain copy of the old block would scramble the values.
    const UInt32 before = kMeshChannelMaskVertex | kMeshChannelMaskTexCoord0;
    data.Resize(3, before, GetDefaultStreamLayout(), GetChannelFormatTable(0));
    for (int i = 0; i < 3; ++i)
    {
        data.MakeIterator<Vector3f>(kMeshChannelVertex)[i] = Vector3f(float(i), 1, 2);
        data.MakeIterator<Vector2f>(kMeshChannelTexCoord0)[i] = Vector2f(float(i) * 0.5f, 7);
    }
    data.Resize(5, before | kMeshChannelMaskNormal, GetDefaultStreamLayout(), GetChannelFormatTable(0));
    EXPECT_EQ(data.GetChannel(kMeshChannelTexCoord0).offset, 24);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(data.MakeIterator<Vector3f>(kMeshChannelVertex)[i], Vector3f(float(i), 1, 2));
        EXPECT_EQ(data.MakeIterator<Vector2f>(kMeshChannelTexCoord0)[i], Vector2f(float(i) * 0.5f, 7));
        EXPECT_EQ(data.MakeIterator<Vector3f>(kMeshChannelNormal)[i], Vector3f(0, 0, 0));
    }
    // Vertices past the old count of 3 have no source data and must read as zero.
    for (int i = 3; i < 5; ++i)
        EXPECT_EQ(data.MakeIterator<Vector3f>(kMeshChannelVertex)[i], Vector3f(0, 0, 0));
}

TEST(VertexDataResizeTest, SwapExchangesEverything)
{
    VertexData a, b;
    a.Resize(3, kMeshChannelMaskVertex, GetDefaultStreamLayout(), GetChannelFormatTable(0));
    // Comparing the address afterwards proves that the block itself changes hands and isn't
    // copied.
    UInt8* block = a.GetDataPtr();
    a.Swap(b);
    EXPECT_EQ(a.GetDataPtr(), nullptr);
    EXPECT_EQ(a.GetVertexCount(), 0u);
    EXPECT_EQ(b.GetDataPtr(), block);
    EXPECT_EQ(b.GetVertexCount(), 3u);
    EXPECT_EQ(b.GetChannelMask(), UInt32(kMeshChannelMaskVertex));
}

TEST(VertexFormatTest, HalfFloatsConvertExactly)
{
    // The rows cover the borders of the half format: 0x0001 and 0x03FF are the smallest and
    // largest denormals, 0x0400 the smallest normal number, 0x7BFF the largest finite one. 0x3555
    // has exponent 13 - 15 = -2 and mantissa 341, so it is (1 + 341 / 1024) / 4 = 0.333251953125.
    // Each value is exact in float, so plain equality holds.
    const struct
    {
        UInt16 half;
        float value;
    } cases[] = {
        {0x3C00, 1.0f}, {0xBC00, -1.0f}, {0x0001, std::ldexp(1.0f, -24)}, {0x03FF, 1023.0f * std::ldexp(1.0f, -24)},
        {0x7C00, std::numeric_limits<float>::infinity()}, {0xFC00, -std::numeric_limits<float>::infinity()},
        {0x3555, 0.333251953125f}, {0x7BFF, 65504.0f}, {0x0400, std::ldexp(1.0f, -14)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeshHalfToFloat(c.half), c.value) << std::hex << c.half;
    // Negative zero compares equal to zero, so the sign bit needs its own check. NaN equals
    // nothing, itself included, hence isnan below.
    EXPECT_TRUE(std::signbit(MeshHalfToFloat(0x8000)));
    EXPECT_EQ(MeshHalfToFloat(0x8000), 0.0f);
    EXPECT_TRUE(std::isnan(MeshHalfToFloat(0x7E00)));
    // Bytes map linearly from 0..255 to -1..1, with both ends exact.
    EXPECT_EQ(MeshByteToFloat(255), 1.0f);
    EXPECT_EQ(MeshByteToFloat(0), -1.0f);
}

TEST(VertexFormatTest, HalfNormalsWidenToFloatThreeOfFourComponents)
{
    VertexData data;
    data.Resize(1, kMeshChannelMaskVertex | kMeshChannelMaskNormal, GetDefaultStreamLayout(),
                VertexDataTableWithNormal(kChannelFormatFloat16, 4));
    // 1, -1, the smallest denormal and infinity. Infinity sits in the fourth place, where it is
    // easy to tell whether that component was dropped or carried over.
    const UInt16 halves[4] = {0x3C00, 0xBC00, 0x0001, 0x7C00};
    std::memcpy(data.GetChannelPointer(kMeshChannelNormal), halves, sizeof(halves));
    // A marker in the first position byte. The normal grows from 8 to 12 bytes, so the stride
    // changes while the position channel must come through untouched.
    data.GetChannelPointer(kMeshChannelVertex)[0] = 0x5A;
    data.Resize(1, kMeshChannelMaskVertex | kMeshChannelMaskNormal, GetDefaultStreamLayout(), GetChannelFormatTable(0));
    // Fatal on failure, since reading a Vector3f from a channel still stored as halves would make
    // the checks below meaningless.
    ASSERT_EQ(data.GetChannel(kMeshChannelNormal).format, kChannelFormatFloat);
    const Vector3f n = data.MakeIterator<Vector3f>(kMeshChannelNormal)[0];
    EXPECT_EQ(n, Vector3f(1.0f, -1.0f, std::ldexp(1.0f, -24)));
    EXPECT_EQ(data.GetChannelPointer(kMeshChannelVertex)[0], 0x5A);

    // Four float components from four of dimension 4 (a table of its own): the fourth comes over too.
    VertexData wide;
    wide.Resize(1, kMeshChannelMaskNormal, GetDefaultStreamLayout(), VertexDataTableWithNormal(kChannelFormatFloat16, 4));
    std::memcpy(wide.GetChannelPointer(kMeshChannelNormal), halves, sizeof(halves));
    wide.Resize(1, kMeshChannelMaskNormal, GetDefaultStreamLayout(), VertexDataTableWithNormal(kChannelFormatFloat, 4));
    EXPECT_TRUE(std::isinf(wide.MakeIterator<Vector4f>(kMeshChannelNormal)[0].w));
}

TEST(VertexFormatTest, ByteChannelsWidenAndNarrowingIsRefused)
{
    // Created before the first Resize, so the count of 0 after widening also covers that
    // conversion.
    LogCapture log;
    VertexData data;
    data.Resize(1, kMeshChannelMaskNormal, GetDefaultStreamLayout(), VertexDataTableWithNormal(kChannelFormatByte, 4));
    const UInt8 bytes[4] = {255, 0, 128, 64};
    std::memcpy(data.GetChannelPointer(kMeshChannelNormal), bytes, 4);
    data.Resize(1, kMeshChannelMaskNormal, GetDefaultStreamLayout(), GetChannelFormatTable(0));
    const Vector3f n = data.MakeIterator<Vector3f>(kMeshChannelNormal)[0];
    EXPECT_EQ(n.x, 1.0f);
    EXPECT_EQ(n.y, -1.0f);
    // 128 is just above the middle and gives about 0.0039. It has no exact float value, hence the
    // tolerance. The fourth byte has no place in a channel of three floats.
    EXPECT_NEAR(n.z, 128.0f / 255.0f * 2.0f - 1.0f, 1e-7f);
    EXPECT_EQ(VertexDataErrorCount(log, "Unsupported conversion of vertex formats"), 0);

    // Float to half: refused, the channel's new values stay as the new block held them (zeros).
    data.MakeIterator<Vector3f>(kMeshChannelNormal)[0] = Vector3f(0.5f, 0.5f, 0.5f);
    // Table 1 stores normals as four halves, so this asks for float to half.
    data.Resize(1, kMeshChannelMaskNormal, GetDefaultStreamLayout(), GetChannelFormatTable(1));
    EXPECT_EQ(VertexDataErrorCount(log, "Unsupported conversion of vertex formats"), 1);
    // The layout does change to the new format although the values were not converted. The 8 bytes
    // checked below are the four halves of the single vertex.
    EXPECT_EQ(data.GetChannel(kMeshChannelNormal).format, kChannelFormatFloat16);
    const UInt8* p = data.GetChannelPointer(kMeshChannelNormal);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p[i], 0);
}
