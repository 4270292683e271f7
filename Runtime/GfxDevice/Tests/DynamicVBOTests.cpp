/*
 * Draws small coloured meshes through the dynamic vertex buffers of levels 2 and 3 and checks the
 * pixels, the draw counters, the recorded state and the logged errors. A chunk passes through a
 * fixed order: GetChunk returns write pointers, the caller fills them, ReleaseChunk states how
 * much was used, and DrawChunk draws it. The fixture picks the implementation from the level in
 * m_State, which the buffers and the tests share. Tests about one level's storage build that class
 * directly and skip on the other level.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GLES/DynamicVBOGLES.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/Tests/VBOTestSupport.h"

namespace
{

class DynamicVBOTest : public VBODrawTest
{
protected:
    // Returns the base type, so tests written against it run unchanged on either level.
    std::unique_ptr<DynamicVBO> MakeDynamicVBO()
    {
        if (m_State.level >= 3)
            return std::make_unique<DynamicGLES3VBO>(m_State);
        return std::make_unique<DynamicGLES2VBO>(m_State);
    }
    // Writes vertices and indices into a chunk of the mode, releases and draws it.
    void DrawChunk(DynamicVBO& vbo, DynamicVBOChunkMode mode, const std::vector<TestVertex>& vertices,
                   const std::vector<UInt16>& indices)
    {
        void* v = nullptr;
        void* i = nullptr;
        // The maximum sizes asked for are exactly what is written and released below. A failed
        // ASSERT leaves only this helper, so the calling test goes on.
        ASSERT_TRUE(vbo.GetChunk(kTestChannelMask, UInt32(vertices.size()), UInt32(indices.size()), mode, &v, &i));
        std::memcpy(v, vertices.data(), vertices.size() * sizeof(TestVertex));
        if (!indices.empty())
            std::memcpy(i, indices.data(), indices.size() * 2);
        vbo.ReleaseChunk(UInt32(vertices.size()), UInt32(indices.size()));
        vbo.DrawChunk(MakeTestChannels());
    }
};
} // namespace

// One buffer object serves all the cases in turn, so each case also follows a chunk of another
// mode. The indexed strip has 10 indices and therefore 8 triangles; 4 of them repeat an index and
// have no area, which joins the two quads without drawing between them.
TEST_F(DynamicVBOTest, DrawsEveryModeWithItsPrimitiveCount)
{
    std::unique_ptr<DynamicVBO> vbo = MakeDynamicVBO();
    const std::vector<TestVertex> halves = MakeTestHalves(kTestRed, kTestGreen);
    const std::vector<TestVertex> screen = {{-1, -1, 0, kTestBlue}, {1, -1, 0, kTestBlue}, {-1, 1, 0, kTestBlue}, {1, 1, 0, kTestBlue}};
    const struct
    {
        DynamicVBOChunkMode mode;
        bool onScreen; // the full-screen strip, else the two halves
        std::vector<UInt16> indices;
        // Expected primitive counts on level 2 and level 3. They differ for lines and points: 4
        // line indices count as 2 and 4, and 3 point indices as 3 and 6.
        UInt32 primitives2, primitives3;
        // False for lines and points, which do not fill the two halves that ExpectHalves looks at.
        bool readBack;
    } cases[] = {
        {kDrawIndexedTriangles, false, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, 4, 4, true},
        {kDrawTriangleStrip, true, {}, 2, 2, true},
        {kDrawQuads, false, {}, 4, 4, true}, // 8 vertices: 12 indices, 4 triangles
        {kDrawIndexedTriangleStrip, false, {0, 1, 3, 2, 2, 4, 4, 5, 7, 6}, 8, 8, true},
        {kDrawIndexedLines, false, {0, 1, 2, 3}, 2, 4, false},
        {kDrawIndexedPoints, false, {0, 1, 2}, 3, 6, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode));
        ClearDisplay();
        // Without the reset the counters would add up over the cases, and one draw call per case
        // could not be checked.
        m_Device->GetFrameStats().ResetCounters();
        DrawChunk(*vbo, c.mode, c.onScreen ? screen : halves, c.indices);
        EXPECT_EQ(Counter(GfxDeviceStats::kDrawCalls), 1u);
        EXPECT_EQ(Counter(GfxDeviceStats::kPrimitives), m_State.level >= 3 ? c.primitives3 : c.primitives2);
        // Counts the chunk's vertices, not the indices: the point case uses 3 of its 8 vertices
        // and still counts 8.
        EXPECT_EQ(Counter(GfxDeviceStats::kVertices), c.onScreen ? 4u : 8u);
        if (c.readBack)
            ExpectHalves(c.onScreen ? kTestBlue : kTestRed, c.onScreen ? kTestBlue : kTestGreen, "chunk");
        // Quads are recorded as triangles, since they are drawn through an index buffer with 6
        // indices for each quad.
        EXPECT_EQ(m_State.primitiveType, c.mode == kDrawIndexedPoints ? kPrimitivePoints
                                         : c.mode == kDrawIndexedLines ? kPrimitiveLines
                                         : c.mode == kDrawTriangleStrip || c.mode == kDrawIndexedTriangleStrip
                                             ? kPrimitiveTriangleStrip
                                             : kPrimitiveTriangles);
        EXPECT_TRUE(m_State.hasVertexColor);
    }
}

// Walks through calls made out of order or with sizes that are too large. Each is refused with a
// logged error, and the object must stay usable for the next step.
TEST_F(DynamicVBOTest, ChunkProtocolRefusals)
{
    std::unique_ptr<DynamicVBO> vbo = MakeDynamicVBO();
    LogCapture log;
    // Lives from the first chunk on, so the check for zero draws below covers every refused
    // DrawChunk above it as well.
    CountingGLFunctions counter;
    void* v = nullptr;
    void* i = nullptr;

    ASSERT_TRUE(vbo->GetChunk(kTestChannelMask, 8, 12, kDrawIndexedTriangles, &v, &i));
    EXPECT_TRUE(vbo->IsChunkOpen());
    // The refusal leaves the first chunk open; the calls that follow still act on it.
    EXPECT_FALSE(vbo->GetChunk(kTestChannelMask, 8, 12, kDrawIndexedTriangles, &v, &i));
    EXPECT_TRUE(HasLoggedError(log, "DynamicVBO::GetChunk while a chunk is open"));
    vbo->DrawChunk(MakeTestChannels());
    EXPECT_TRUE(HasLoggedError(log, "DynamicVBO::DrawChunk before ReleaseChunk"));
    // More than the chunk holds: refused, nothing drawn.
    vbo->ReleaseChunk(9, 12);
    EXPECT_TRUE(HasLoggedError(log, "ReleaseChunk of 9 vertices and 12 indices exceeds the chunk"));
    // A refused release still closes the chunk, so the next ReleaseChunk finds none open.
    EXPECT_FALSE(vbo->IsChunkOpen());
    vbo->DrawChunk(MakeTestChannels());
    vbo->ReleaseChunk(8, 12);
    EXPECT_TRUE(HasLoggedError(log, "DynamicVBO::ReleaseChunk without an open chunk"));

    // An indexed chunk released with 0 indices draws nothing.
    ASSERT_TRUE(vbo->GetChunk(kTestChannelMask, 8, 12, kDrawIndexedTriangles, &v, &i));
    vbo->ReleaseChunk(8, 0);
    vbo->DrawChunk(MakeTestChannels());
    EXPECT_EQ(counter.Count("glDrawElements") + counter.Count("glDrawArrays"), 0u);

    // Quads beyond the quad index buffer.
    const UInt32 limit = m_State.level >= 3 ? kDynamicVBOQuadsGLES3 : kDynamicVBOQuadsGLES2;
    // One quad more than the limit, at 4 vertices each. Exactly the limit is accepted below.
    EXPECT_FALSE(vbo->GetChunk(1u << kShaderChannelVertex, (limit + 1) * 4, 0, kDrawQuads, &v, &i));
    EXPECT_TRUE(HasLoggedError(log, "exceeds the quad index buffer"));
    EXPECT_FALSE(vbo->IsChunkOpen());
    ASSERT_TRUE(vbo->GetChunk(1u << kShaderChannelVertex, limit * 4, 0, kDrawQuads, &v, &i));
    vbo->ReleaseChunk(0, 0);

    if (m_State.level == 2) // no maximum sizes the chunk for 8 vertices
    {
        ASSERT_TRUE(vbo->GetChunk(kTestChannelMask, 0, 0, kDrawTriangleStrip, &v, &i));
        ASSERT_NE(v, nullptr);
        // The log already holds the errors from above, so the check is that the count does not
        // grow.
        const size_t before = log.Count();
        vbo->ReleaseChunk(8, 0);
        EXPECT_EQ(log.Count(), before);
    }
}

TEST_F(DynamicVBOTest, Level2RingsChooseBySizeAndServeTheQuadScratch)
{
    if (m_State.level != 2)
        GTEST_SKIP() << "buffer rings are level 2's";
    ScopedCaps caps;
    gGraphicsCaps.useClientArraysForTransients = false;
    DynamicGLES2VBO vbo(m_State);
    ASSERT_TRUE(vbo.HasRings());
    void* v = nullptr;
    void* i = nullptr;
    // 15000 bytes (15360 rounded): twice 8096 is not below it and below half of 32768: the small ring.
    ASSERT_TRUE(vbo.GetChunk(1u << kShaderChannelVertex, 1250, 0, kDrawTriangleStrip, &v, &i));
    vbo.ReleaseChunk(1250, 0);
    DynamicVBORing& small = vbo.GetRing(false, false);
    DynamicVBORing& large = vbo.GetRing(false, true);
    // Position 0 is the ring's first buffer; -1 means that nothing has been written to the ring
    // yet.
    ASSERT_EQ(small.GetWrittenPosition(), 0);
    EXPECT_EQ(small.GetSize(0), 15000);
    EXPECT_EQ(large.GetWrittenPosition(), -1);
    // 16000 bytes (16384): the large ring.
    ASSERT_TRUE(vbo.GetChunk(kTestChannelMask, 1000, 0, kDrawTriangleStrip, &v, &i));
    vbo.ReleaseChunk(1000, 0);
    EXPECT_EQ(large.GetWrittenPosition(), 0);
    EXPECT_EQ(small.GetWrittenPosition(), 0);

    ClearDisplay();
    DrawChunk(vbo, kDrawQuads, MakeTestHalves(kTestRed, kTestGreen), {});
    ExpectHalves(kTestRed, kTestGreen, "ring chunk");
    ASSERT_NE(vbo.GetQuadIndexBuffer(), 0u);

    // A mesh's quads go through an index ring.
    m_State.scratch = &vbo;
    GLES2VBO mesh(m_State);
    const std::vector<TestVertex> halves = MakeTestHalves(kTestBlue, kTestRed);
    VertexUpload upload;
    // Describes TestVertex in one stream: three position floats at offset 0 and the colour at
    // offset 12, 16 bytes in all.
    upload.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    upload.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 4};
    upload.streams[0] = {kTestChannelMask, 0, 0, 16, 0};
    upload.buffer = reinterpret_cast<const UInt8*>(halves.data());
    upload.bufferSize = int(halves.size() * sizeof(TestVertex));
    upload.vertexCount = 8;
    mesh.UpdateVertexData(upload);
    const UInt16 quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    IndexUpload indices;
    indices.indices = quads;
    indices.count = 8;
    mesh.UpdateIndexData(indices);
    // Twice the small index buffers (8192) reach half the large ones: indices always take the large ring.
    ClearDisplay();
    mesh.DrawVBO(MakeTestChannels(), 0, 8, kPrimitiveQuads, 0, 8);
    EXPECT_EQ(vbo.GetRing(true, true).GetWrittenPosition(), 0);
    EXPECT_EQ(vbo.GetRing(true, false).GetWrittenPosition(), -1);
    ExpectHalves(kTestBlue, kTestRed, "mesh quads from the ring");
    m_State.scratch = nullptr;
}

TEST_F(DynamicVBOTest, Level3SmallChunksStayInCPUMemory)
{
    if (m_State.level != 3)
        GTEST_SKIP() << "level 3's pooled buffers";
    DynamicGLES3VBO vbo(m_State);
    void* v = nullptr;
    void* i = nullptr;
    // The two cases sit on either side of the size limit, at 16 bytes for each vertex.
    const struct
    {
        UInt32 vertices;
        bool buffer;
    } cases[] = {{60, false}, {61, true}}; // 960 bytes; 976, rounded to 1024
    for (const auto& c : cases)
    {
        ASSERT_TRUE(vbo.GetChunk(kTestChannelMask, c.vertices, 0, kDrawQuads, &v, &i));
        EXPECT_EQ(vbo.HasVertexBuffer(), c.buffer) << c.vertices;
        std::vector<TestVertex> vertices = MakeTestHalves(kTestGreen, kTestBlue);
        // The 8 visible vertices are padded to the wanted count with copies of one point outside
        // the display. Quads made from them have no area, so no red can appear.
        vertices.resize(c.vertices, TestVertex{5, 5, 0, kTestRed});
        std::memcpy(v, vertices.data(), vertices.size() * sizeof(TestVertex));
        vbo.ReleaseChunk(c.vertices, 0);
        ClearDisplay();
        vbo.DrawChunk(MakeTestChannels());
        ExpectHalves(kTestGreen, kTestBlue, c.buffer ? "mapped buffer" : "CPU memory");
    }
}

// The first draw gives the object buffers that Recreate then has to forget. Drawing quads and then
// indexed triangles covers both the shared quad indices and a chunk's own, and the colours change
// each time so that an old picture cannot pass.
TEST_F(DynamicVBOTest, DrawsAgainAfterRecreate)
{
    std::unique_ptr<DynamicVBO> vbo = MakeDynamicVBO();
    DrawChunk(*vbo, kDrawQuads, MakeTestHalves(kTestRed, kTestGreen), {});
    // After a lost context the old names are forgotten (here they stay alive in GL, unused).
    vbo->Recreate();
    ClearDisplay();
    DrawChunk(*vbo, kDrawQuads, MakeTestHalves(kTestBlue, kTestRed), {});
    ExpectHalves(kTestBlue, kTestRed, "quads after Recreate");
    ClearDisplay();
    DrawChunk(*vbo, kDrawIndexedTriangles, MakeTestHalves(kTestGreen, kTestBlue), {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
    ExpectHalves(kTestGreen, kTestBlue, "triangles after Recreate");
}
