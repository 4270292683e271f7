// Immediate mode of the GLES devices on Mesa: the record values, automatic
// splits of long primitives, the refused texture-coordinate units, and the
// primitive modes drawn through the draw preparation and read back.
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Tests/DeviceTargetsTestSupport.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

namespace target_tests
{
namespace
{
// Draws through the device's immediate-mode calls and then looks at two things: the CPU-side
// record buffer inside the device state, and the frame counters. Buffer() hands out a reference to
// the live state, so a later read through it sees later changes; copy the record when a test needs
// the earlier values.
class ImmediateMode : public DeviceDrawTest
{
protected:
    const ImmediateModeBufferGLES& Buffer() { return Device().GetState().immediate; }
    UInt32 Counter(GfxDeviceStats::Counter counter) { return Device().GetFrameStats().counters[counter]; }
};

TEST_F(ImmediateMode, EndWithoutVerticesIssuesNoGLCall)
{
    Device().ImmediateBegin(kPrimitiveQuads);
    // Constructed after ImmediateBegin, so the total covers the calls of ImmediateEnd alone.
    CountingGLFunctions calls;
    Device().ImmediateEnd();
    EXPECT_EQ(0u, calls.Total());
}

TEST_F(ImmediateMode, LongPrimitivesAreSplitAtWholePrimitives)
{
    UseTextureStage(MakeTexture({255, 255, 255, 255}));
    struct Case
    {
        GfxPrimitiveType mode;
        int vertices;
        UInt32 primitives; // of both draws
        UInt32 drawnFirst; // vertices of the first draw
    };
    // The primitive counts are triangles. For quads, 2044 vertices make 511 quads, or 1022
    // triangles; 2046 vertices make 682 separate triangles; a strip of 2044 vertices makes 2044 -
    // 2 = 2042. The one or two vertices left over add nothing to this column.
    const Case cases[] = {
        {kPrimitiveQuads, 2045, 1022, 2044},     // 511 quads, then one vertex drawing nothing
        {kPrimitiveTriangles, 2048, 682, 2046},  // 682 triangles, then two vertices
        {kPrimitiveTriangleStrip, 2045, 2042 + 0, 2044},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mode));
        // The expected counts are absolute, so the draws of the preceding case must not carry
        // over.
        Device().GetFrameStats().ResetCounters();
        Device().ImmediateBegin(c.mode);
        for (int i = 0; i < c.vertices; ++i)
        {
            Device().ImmediateVertex(float(i % 2), float(i % 3), 0);
            // True once per case, when i equals drawnFirst: for quads at i = 2044, just after the
            // 2045th vertex went in. By then the full batch must have been drawn, and the extra
            // vertex must not be counted in it.
            if (i + 1 == int(c.drawnFirst) + 1)
            {
                EXPECT_EQ(1u, Counter(GfxDeviceStats::kDrawCalls));
                EXPECT_EQ(c.drawnFirst, Counter(GfxDeviceStats::kVertices));
            }
        }
        Device().ImmediateEnd();
        // The leftover vertices are still submitted by ImmediateEnd as a second draw. They raise
        // the vertex count to the full 2045 or 2048 but leave the primitive count as it was.
        EXPECT_EQ(2u, Counter(GfxDeviceStats::kDrawCalls));
        EXPECT_EQ(UInt32(c.vertices), Counter(GfxDeviceStats::kVertices));
        EXPECT_EQ(c.primitives, Counter(GfxDeviceStats::kPrimitives));
        EXPECT_TRUE(Buffer().vertices.empty());
    }
}

TEST_F(ImmediateMode, AttributeValuesOfTheRecord)
{
    Device().ImmediateNormal(0, 0, 1);
    // Components are clamped to 0..1 before the conversion to bytes, so 1.5 gives 255 and -0.2
    // gives 0. The conversion truncates: 0.5 * 255 = 127.5 is stored as 127.
    Device().ImmediateColor(1.5f, -0.2f, 0.5f, 1.0f);
    const UInt8 expected[4] = {255, 0, 127, 255};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(expected[c], Buffer().current.color[c]) << c;
    // ImmediateBegin keeps the current attributes for the first vertex.
    Device().ImmediateBegin(kPrimitiveTriangles);
    Device().ImmediateVertex(1, 2, 3);
    // Stops the test here if no record was stored, since the next checks index the first one.
    ASSERT_EQ(1u, Buffer().vertices.size());
    EXPECT_EQ(1.0f, Buffer().vertices[0].normal[2]);
    EXPECT_EQ(127, Buffer().vertices[0].color[2]);
    EXPECT_EQ(3.0f, Buffer().vertices[0].position[2]);
    // Fills the units up to maxTexCoords - 1 with one value, then unit 7 gets its own. The two
    // checks below can hold together only while the last filled unit is not unit 7 itself.
    Device().ImmediateTexCoordAll(0.5f, 0.25f, 0);
    Device().ImmediateTexCoord(7, 1, 2, 3);
    EXPECT_EQ(0.25f, Buffer().current.texCoords[gGraphicsCaps.maxTexCoords - 1][1]);
    EXPECT_EQ(2.0f, Buffer().current.texCoords[7][1]);
    Device().ImmediateEnd();
}

TEST_F(ImmediateMode, UnitsOutsideZeroToSevenAreRefused)
{
    // The nearest values on either side of the accepted range 0 to 7.
    for (int unit : {8, -1})
    {
        LogCapture log;
        // A copy, not a reference: the comparison below needs the record as it was before the
        // refused call.
        const ImmediateVertexGLES before = Buffer().current;
        Device().ImmediateTexCoord(unit, 9, 9, 9);
        EXPECT_TRUE(HasLoggedError(log, "Invalid unit for texcoord")) << unit;
        EXPECT_EQ(0, std::memcmp(&before, &Buffer().current, sizeof(before))) << unit;
    }
}

TEST_F(ImmediateMode, ModesDrawTheLeftHalf)
{
    // With a white texture, the blue of the vertices is the colour expected in the target.
    UseTextureStage(MakeTexture({255, 255, 255, 255}));
    const Rgba blue = {0, 0, 255, 255};
    struct Case
    {
        GfxPrimitiveType mode;
        std::vector<std::pair<float, float>> corners;
    };
    // Each list covers x from -1 to 0 over the full height, which is the left half of the target.
    // The triangle list repeats two corners to build the rectangle from two triangles, and the
    // strip orders its corners in a zigzag so that its two triangles share the diagonal.
    const Case cases[] = {
        {kPrimitiveQuads, {{-1, -1}, {0, -1}, {0, 1}, {-1, 1}}},
        {kPrimitiveTriangles, {{-1, -1}, {0, -1}, {0, 1}, {-1, -1}, {0, 1}, {-1, 1}}},
        {kPrimitiveTriangleStrip, {{-1, -1}, {0, -1}, {-1, 1}, {0, 1}}},
        // 12 records (2640 bytes): level 3 draws them from a pooled buffer, not client memory
        {kPrimitiveQuads, {{-1, -1}, {0, -1}, {0, 0}, {-1, 0}, {-1, 0}, {0, 0}, {0, 1}, {-1, 1},
                           {-1, -1}, {0, -1}, {0, 1}, {-1, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mode));
        // Without the clear, blue pixels left by the preceding case could satisfy the check on the
        // left.
        ClearTo({0, 0, 0, 0});
        Device().ImmediateBegin(c.mode);
        Device().ImmediateColor(0, 0, 1, 1);
        for (const auto& corner : c.corners)
            Device().ImmediateVertex(corner.first, corner.second, 0);
        Device().ImmediateEnd();
        const std::vector<UInt8> pixels = Capture(Width(), Height());
        // The samples sit in the middle of each half, at 1/4 and 3/4 of the width, well away from
        // the edge at x = 0.
        ExpectNear(At(pixels, Width(), Width() / 4, Height() / 2), blue, "left");
        ExpectNear(At(pixels, Width(), 3 * Width() / 4, Height() / 2), {0, 0, 0, 0}, "right");
    }
    // The quad index buffer stays until a state reset.
    EXPECT_TRUE(Buffer().quadIndexBuffer != 0 || Buffer().quadIndexBufferGLES3 != nullptr);
    // Either kind of index buffer may have been created above, so both handles are checked after
    // the reset.
    Device().InvalidateState();
    EXPECT_EQ(0u, Buffer().quadIndexBuffer);
    EXPECT_EQ(nullptr, Buffer().quadIndexBufferGLES3);
}
} // namespace
} // namespace target_tests
