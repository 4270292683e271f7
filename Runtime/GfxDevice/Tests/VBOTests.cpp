/*
 * Drives the vertex buffer objects of GL levels 2 and 3 from upload to pixel. A test lays its
 * vertices out with TestMeshUpload, hands vertices and indices to the VBO, draws, and checks that
 * the left and right halves of the display have the expected colours. Where a picture cannot tell
 * how the result came about, the tests also count GL calls, read the device's counters or query
 * the VBO. Tests about one level's behaviour skip themselves on the other.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GLES/DataBufferGLES30.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/Tests/VBOTestSupport.h"

namespace
{

// A mesh's vertices in one interleaved stream or in two (positions, then colours).
struct TestMeshUpload
{
    // The upload's buffer pointer leads into this block, so the object has to live until
    // UpdateVertexData has returned.
    std::vector<UInt8> block;
    VertexUpload upload;

    TestMeshUpload(const std::vector<TestVertex>& vertices, bool twoStreams)
    {
        const int n = int(vertices.size());
        VertexUpload& u = upload;
        u.vertexCount = n;
        u.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        if (!twoStreams)
        {
            u.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 4};
            // One stream of 16-byte records, matching TestVertex byte for byte, so the vertices
            // can be copied as a whole.
            u.streams[0] = {kTestChannelMask, 0, 0, 16, 0};
            block.resize(size_t(n) * 16);
            std::memcpy(block.data(), vertices.data(), block.size());
        }
        else
        {
            u.channels[kShaderChannelColor] = {1, 0, kChannelFormatColor, 4};
            u.streams[0] = {1u << kShaderChannelVertex, 0, 0, 12, 0};
            // The colours start after all the positions: with 8 vertices at byte 96, ending at 96
            // + 8 * 4 = 128.
            u.streams[1] = {1u << kShaderChannelColor, UInt32(12 * n), 0, 4, 0};
            block.resize(size_t(n) * 16);
            for (int i = 0; i < n; ++i)
            {
                // Copies x, y and z and stops short of the colour. Vertex 3 of 8 has its position
                // at byte 36 and its colour at 96 + 12 = 108.
                std::memcpy(&block[size_t(i) * 12], &vertices[size_t(i)], 12);
                std::memcpy(&block[size_t(12 * n + 4 * i)], &vertices[size_t(i)].color, 4);
            }
        }
        u.buffer = block.data();
        u.bufferSize = int(block.size());
    }
};


std::vector<UInt16> TestIndicesFor(GfxPrimitiveType type)
{
    switch (type)
    {
        case kPrimitiveQuads: return {0, 1, 2, 3, 4, 5, 6, 7};
        // Ten indices make eight strip triangles. The repeated 2 and 4 turn the middle four into
        // triangles without area, which join the two rectangles without drawing between them; 0 1
        // 3, 1 3 2, 4 5 7 and 5 7 6 are visible.
        case kPrimitiveTriangleStrip: return {0, 1, 3, 2, 2, 4, 4, 5, 7, 6};
        default: return {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    }
}

void UploadTestVertices(VBO& vbo, const std::vector<TestVertex>& vertices, bool twoStreams)
{
    // The source block is freed on return, so a later draw has to work from what the VBO took over
    // during the update.
    TestMeshUpload mesh(vertices, twoStreams);
    vbo.UpdateVertexData(mesh.upload);
}

void UploadTestIndices(VBO& vbo, const std::vector<UInt16>& indices)
{
    IndexUpload upload;
    upload.indices = indices.data();
    upload.count = int(indices.size());
    vbo.UpdateIndexData(upload);
}

class VBOTest : public VBODrawTest
{
protected:
    void Draw(VBO& vbo, GfxPrimitiveType type, UInt32 indexCount)
    {
        // The second argument is a byte offset into the indices, here their start. The closing 8
        // is the vertex count that the kVertices check expects.
        vbo.DrawVBO(MakeTestChannels(), 0, indexCount, type, 0, 8);
    }
};
} // namespace

TEST_F(VBOTest, UploadsAndReuploadsDrawPerLayoutAndTopology)
{
    const struct
    {
        bool twoStreams;
        GfxPrimitiveType type;
        // Triangles give 12 / 3 = 4 and quads 8 / 4 * 2 = 4. The strip gives 10 - 2 = 8, as its
        // triangles without area are counted too.
        UInt32 primitives;
    } cases[] = {{false, kPrimitiveTriangles, 4}, {false, kPrimitiveQuads, 4}, {false, kPrimitiveTriangleStrip, 8},
                 {true, kPrimitiveTriangles, 4},  {true, kPrimitiveQuads, 4},  {true, kPrimitiveTriangleStrip, 8}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "two streams " << c.twoStreams << " topology " << int(c.type));
        std::unique_ptr<VBO> vbo = MakeVBO();
        const std::vector<UInt16> indices = TestIndicesFor(c.type);
        UploadTestVertices(*vbo, MakeTestHalves(kTestRed, kTestGreen), c.twoStreams);
        UploadTestIndices(*vbo, indices);
        ClearDisplay();
        // Reset after the uploads, so that the counts below belong to a single draw.
        m_Device->GetFrameStats().ResetCounters();
        Draw(*vbo, c.type, UInt32(indices.size()));
        ExpectHalves(kTestRed, kTestGreen, "first upload");
        EXPECT_EQ(Counter(GfxDeviceStats::kDrawCalls), 1u);
        EXPECT_EQ(Counter(GfxDeviceStats::kPrimitives), c.primitives);
        EXPECT_EQ(Counter(GfxDeviceStats::kVertices), 8u);

        // Same sizes, new contents; then a larger mesh (buffers re-specified).
        UploadTestVertices(*vbo, MakeTestHalves(kTestBlue, kTestWhite), c.twoStreams);
        UploadTestIndices(*vbo, indices);
        ClearDisplay();
        Draw(*vbo, c.type, UInt32(indices.size()));
        ExpectHalves(kTestBlue, kTestWhite, "re-upload");
        std::vector<TestVertex> larger = MakeTestHalves(kTestGreen, kTestRed);
        // Four vertices outside the view go in front, which grows the data from 128 to 192 bytes
        // and moves the halves to vertices 4 to 11. Stale indices 0 to 7 would miss the right half
        // and fail the check.
        larger.insert(larger.begin(), 4, TestVertex{5, 5, 0, kTestBlue});
        std::vector<UInt16> shifted = indices;
        for (UInt16& index : shifted)
            index = UInt16(index + 4);
        UploadTestVertices(*vbo, larger, c.twoStreams);
        UploadTestIndices(*vbo, shifted);
        ClearDisplay();
        Draw(*vbo, c.type, UInt32(shifted.size()));
        ExpectHalves(kTestGreen, kTestRed, "grown");
    }
}

TEST_F(VBOTest, KeepsItsIndicesAfterTheCallerFreesThem)
{
    std::unique_ptr<VBO> vbo = MakeVBO();
    vbo->SetStreamAccess(0, kStreamModeWritePersist); // level 2 keeps the vertex copy for the rebuild
    UploadTestVertices(*vbo, MakeTestHalves(kTestRed, kTestGreen), false);
    std::vector<UInt16>* indices = new std::vector<UInt16>(TestIndicesFor(kPrimitiveQuads));
    UploadTestIndices(*vbo, *indices);
    // Overwritten before the delete: freed memory often keeps its contents, and a VBO still
    // reading it could otherwise draw the right picture by luck.
    std::fill(indices->begin(), indices->end(), UInt16(0xFFFF));
    delete indices;
    EXPECT_TRUE(vbo->KeepsIndexCopy());

    Draw(*vbo, kPrimitiveQuads, 8);
    ExpectHalves(kTestRed, kTestGreen, "quads");
    // A rebuild after a lost context takes the indices from the copy too.
    vbo->MarkBuffersLost();
    vbo->Recreate();
    EXPECT_FALSE(vbo->HasLostIndexBuffer());
    // Without this clear the picture of the first draw would still be there and satisfy the check
    // below.
    ClearDisplay();
    Draw(*vbo, kPrimitiveQuads, 8);
    ExpectHalves(kTestRed, kTestGreen, "after Recreate");
}

TEST_F(VBOTest, QuadsDrawTwoTrianglesEachAndDropAPartialQuad)
{
    std::unique_ptr<VBO> vbo = MakeVBO();
    UploadTestVertices(*vbo, MakeTestHalves(kTestRed, kTestGreen), false);
    // Two whole quads and two indices left over. The quads become 12 triangle indices, hence 4
    // primitives, and the remainder draws nothing.
    UploadTestIndices(*vbo, {0, 1, 2, 3, 4, 5, 6, 7, 0, 1});
    CountingGLFunctions counter;
    Draw(*vbo, kPrimitiveQuads, 10);
    // Both quads have to go out in one call, not one call per quad.
    EXPECT_EQ(counter.Count("glDrawElements"), 1u);
    EXPECT_EQ(Counter(GfxDeviceStats::kPrimitives), 4u);
    ExpectHalves(kTestRed, kTestGreen, "quads");
}

TEST_F(VBOTest, Level2KeepsSmallTransientsInClientMemory)
{
    if (m_State.level != 2)
        GTEST_SKIP() << "client arrays for transients are level 2's";
    ASSERT_TRUE(gGraphicsCaps.useClientArraysForTransients);
    const struct
    {
        int extraVertices;
        bool fromMemory;
    } cases[] = {{0, true}, {60, false}}; // 128 bytes; 1088 bytes
    for (const auto& c : cases)
    {
        GLES2VBO vbo(m_State);
        vbo.SetStreamAccess(0, kStreamModeDynamic);
        vbo.SetIndicesDynamic(true);
        std::vector<TestVertex> vertices = MakeTestHalves(kTestRed, kTestGreen);
        // The extra vertices lie outside the view and no index names them; they just push the data
        // past the size up to which it stays in client memory.
        vertices.resize(vertices.size() + size_t(c.extraVertices), TestVertex{5, 5, 0, kTestBlue});
        // Starts before the uploads, since buffer creation is what it has to catch.
        CountingGLFunctions counter;
        UploadTestVertices(vbo, vertices, false);
        UploadTestIndices(vbo, TestIndicesFor(kPrimitiveTriangles));
        EXPECT_EQ(vbo.DrawsVerticesFromMemory(), c.fromMemory);
        EXPECT_EQ(counter.Count("glGenBuffers"), c.fromMemory ? 0u : 3u); // dynamic data rotates three
        // Dynamic indices stay in client memory in both cases, so the three buffers counted above
        // are all for vertices.
        EXPECT_EQ(vbo.GetIndexBuffer(), 0u);
        ClearDisplay();
        Draw(vbo, kPrimitiveTriangles, 12);
        ExpectHalves(kTestRed, kTestGreen, c.fromMemory ? "from memory" : "from buffers");
    }
}

TEST_F(VBOTest, MappedWritesReachTheDraw)
{
    std::unique_ptr<VBO> vbo = MakeVBO();
    vbo->SetStreamAccess(0, kStreamModeDynamic);
    std::vector<TestVertex> vertices = MakeTestHalves(kTestRed, kTestGreen);
    vertices.resize(80, TestVertex{5, 5, 0, kTestBlue}); // 1280 bytes: GL buffers on both levels
    UploadTestVertices(*vbo, vertices, false);
    UploadTestIndices(*vbo, TestIndicesFor(kPrimitiveTriangles));
    const std::vector<TestVertex> halves[3] = {MakeTestHalves(kTestBlue, kTestWhite), MakeTestHalves(kTestWhite, kTestRed),
                                               MakeTestHalves(kTestGreen, kTestBlue)};
    // Three rounds write each of level 2's rotating buffers once. The colours differ from round to
    // round, so drawing from a buffer not just written shows up.
    for (int round = 0; round < 3; ++round)
    {
        MappedStream mapped;
        ASSERT_TRUE(vbo->MapVertexStream(mapped, 0));
        EXPECT_TRUE(vbo->IsStreamMapped(0));
        EXPECT_EQ(mapped.stride, 16);
        EXPECT_EQ(mapped.vertexCount, 80);
        EXPECT_EQ(mapped.channelMask, UInt32(kTestChannelMask));
        std::memcpy(mapped.data, halves[round].data(), 8 * sizeof(TestVertex));
        // Fills the rest of the 1280 bytes, 72 * 16 = 1152 of them, so that nothing depends on
        // what the mapped memory held before.
        std::memset(static_cast<UInt8*>(mapped.data) + 8 * sizeof(TestVertex), 0, 72 * sizeof(TestVertex));
        // Has to come before the draw: GL does not allow drawing from a buffer that is still
        // mapped this way.
        vbo->UnmapVertexStream(0);
        if (m_State.level == 2) // dynamic data rotates through buffers 1, 2, 0
            EXPECT_EQ(static_cast<GLES2VBO&>(*vbo).GetCurrentBufferIndex(), (round + 1) % 3);
        ClearDisplay();
        Draw(*vbo, kPrimitiveTriangles, 12);
        // Vertex 0 carries the left colour and vertex 4 the right one.
        ExpectHalves(halves[round][0].color, halves[round][4].color, "mapped");
    }
}

TEST_F(VBOTest, Level2MappingFailsWithoutCopyOrGLMapping)
{
    if (m_State.level != 2)
        GTEST_SKIP() << "the level-2 copy";
    ScopedCaps caps;
    // Both flags go off, so that neither way of mapping a GL buffer is left and a map can succeed
    // solely through the VBO's own copy.
    gGraphicsCaps.hasMapBuffer = false;
    gGraphicsCaps.hasMapBufferRange = false;
    GLES2VBO vbo(m_State); // every stream mode 0: the copy goes after the upload
    UploadTestVertices(vbo, MakeTestHalves(kTestRed, kTestGreen), false);
    EXPECT_EQ(vbo.GetCopy(), nullptr);
    MappedStream mapped;
    EXPECT_FALSE(vbo.MapVertexStream(mapped, 0));

    vbo.SetStreamAccess(0, kStreamModeWritePersist); // kept and mapped from memory, uploaded at unmap
    // The first upload's copy is already gone, so changing the mode is not enough: the vertices
    // are uploaded again to give the VBO a copy to map.
    UploadTestVertices(vbo, MakeTestHalves(kTestRed, kTestGreen), false);
    ASSERT_TRUE(vbo.MapVertexStream(mapped, 0));
    // Blue on both sides, because red or green in the result would mean that the unmap did not
    // pass the changed copy on to GL.
    const std::vector<TestVertex> blue = MakeTestHalves(kTestBlue, kTestBlue);
    std::memcpy(mapped.data, blue.data(), 8 * sizeof(TestVertex));
    vbo.UnmapVertexStream(0);
    UploadTestIndices(vbo, TestIndicesFor(kPrimitiveTriangles));
    Draw(vbo, kPrimitiveTriangles, 12);
    ExpectHalves(kTestBlue, kTestBlue, "copy mapped");
}

TEST_F(VBOTest, NullSourceBlockSizesTheBuffers)
{
    std::unique_ptr<VBO> vbo = MakeVBO();
    TestMeshUpload mesh(MakeTestHalves(kTestRed, kTestGreen), false);
    // Just the pointer is cleared; vertex count, layout and block size still describe 128 bytes.
    // The contents stay undefined, so the test checks the size and does not draw.
    mesh.upload.buffer = nullptr;
    vbo->UpdateVertexData(mesh.upload);
    GLint size = 0;
    if (m_State.level >= 3)
        size = static_cast<GLES3VBO&>(*vbo).GetStreamBuffer(0)->GetSize();
    else
    {
        gGL.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLES2VBO&>(*vbo).GetCurrentVertexBuffer());
        gGL.GetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        // Unbinds again, because with a buffer bound GL takes attribute pointers as offsets into
        // it instead of client addresses.
        gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    }
    EXPECT_EQ(size, 8 * 16);
}

TEST_F(VBOTest, Level3CachesEightVertexArraysPerUpdate)
{
    if (m_State.level != 3)
        GTEST_SKIP() << "vertex arrays are level 3's";
    GLES3VBO vbo(m_State);
    UploadTestVertices(vbo, MakeTestHalves(kTestRed, kTestGreen), false);
    UploadTestIndices(vbo, TestIndicesFor(kPrimitiveTriangles));
    // Nine different assignments against room for eight: the count climbs from 1 to 8 and stays at
    // 8 for the ninth, which still has to draw correctly.
    for (int i = 0; i < 9; ++i)
    {
        ChannelAssigns channels = MakeTestChannels();
        channels.Bind(kShaderChannelNormal, 13 + i); // absent from the data: only the assignment differs
        ClearDisplay();
        vbo.DrawVBO(channels, 0, 12, kPrimitiveTriangles, 0, 8);
        EXPECT_EQ(vbo.GetVertexArrayCount(), std::min(i + 1, 8));
        ExpectHalves(kTestRed, kTestGreen, "assignment");
    }
    // A hit reuses its vertex array; a new upload forgets them all.
    ChannelAssigns first = MakeTestChannels();
    // The assignment of the first round, i = 0. It has to be cached still, so the ninth one must
    // not have pushed it out.
    first.Bind(kShaderChannelNormal, 13);
    CountingGLFunctions counter;
    vbo.DrawVBO(first, 0, 12, kPrimitiveTriangles, 0, 8);
    EXPECT_EQ(counter.Count("glGenVertexArrays"), 0u);
    EXPECT_EQ(counter.Count("glVertexAttribPointer"), 0u);
    // The same contents again, yet the count falls to 0: the cached arrays refer to the buffers as
    // they were before the update.
    UploadTestVertices(vbo, MakeTestHalves(kTestRed, kTestGreen), false);
    EXPECT_EQ(vbo.GetVertexArrayCount(), 0);
}

TEST_F(VBOTest, BadInputIsRefusedWithAnError)
{
    std::unique_ptr<VBO> vbo = MakeVBO();
    UploadTestVertices(*vbo, MakeTestHalves(kTestRed, kTestGreen), false);
    UploadTestIndices(*vbo, TestIndicesFor(kPrimitiveTriangles));
    LogCapture log;
    // Installed after the valid uploads, so the zero counts below speak for the two refused calls
    // alone.
    CountingGLFunctions counter;
    // Four bytes skip two 16-bit indices, and 2 + 12 = 14 exceeds the 12 uploaded.
    vbo->DrawVBO(MakeTestChannels(), 4, 12, kPrimitiveTriangles, 0, 8); // two indices past the end
    EXPECT_TRUE(HasLoggedError(log, "outside the 12 indices"));
    TestMeshUpload small(MakeTestHalves(kTestRed, kTestGreen), false);
    small.upload.bufferSize = 100; // 8 vertices of 16 bytes need 128
    vbo->UpdateVertexData(small.upload);
    EXPECT_TRUE(HasLoggedError(log, "source block holds 100"));
    // Checked before the upload further down, which is accepted and does reach GL.
    EXPECT_EQ(counter.Count("glDrawElements"), 0u);
    EXPECT_EQ(counter.Count("glBufferData") + counter.Count("glBufferSubData"), 0u);

    // A channel of unknown format is reported and left out: the colour input reads its constant.
    TestMeshUpload odd(MakeTestHalves(kTestRed, kTestGreen), false);
    odd.upload.channels[kShaderChannelColor].format = 7;
    vbo->UpdateVertexData(odd.upload);
    // With no colour array enabled, attribute 1 takes this constant for all vertices, so both
    // halves come out blue.
    gGL.VertexAttrib4f(1, 0, 0, 1, 1);
    Draw(*vbo, kPrimitiveTriangles, 12);
    EXPECT_TRUE(HasLoggedError(log, "Vertex channel has invalid type for GLES"));
    EXPECT_FALSE(m_State.hasVertexColor);
    ExpectHalves(kTestBlue, kTestBlue, "constant colour");
}
