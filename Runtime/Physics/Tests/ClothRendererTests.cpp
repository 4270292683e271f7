/*
 * Tests the drawing logic of a cloth renderer against a sink that stands in for the vertex buffer.
 * MakeQuad builds a cloth and hands it to the fixture's one renderer; Render then passes a layout,
 * vertices, indices and a draw to the sink, and the tests read the sink's fields. The number of
 * maps tells a refill from a draw that reuses the vertices already uploaded.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Platform/Physics3D/Physics3DCloth.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/InteractiveCloth.h"
#include "Runtime/Physics/Tests/MeshStandIns.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

namespace ClothRendererTests
{
inline scenetest::SceneTestClass<Velmo::Cloth> s_ClothClass;
inline scenetest::SceneTestClass<InteractiveCloth> s_InteractiveClothClass;

// Keeps the last layout, index count and vertex bytes, and counts maps and draws over its whole
// life. A test sets lost to make the renderer see its uploaded vertices as gone.
struct Sink : ClothVertexSink
{
    UInt32 channels = 0;
    int stride = 0, vertices = 0, indexCount = 0, maps = 0, draws = 0;
    bool lost = false;
    std::vector<UInt8> bytes;
    void UpdateVertexLayout(UInt32 c, int s, int n) override { channels = c, stride = s, vertices = n; }
    UInt8* MapVertexStream(size_t size) override
    {
        ++maps;
        // The stream starts zeroed at the asked size; the pointer holds until the next map, which
        // may move the bytes.
        bytes.assign(size, 0);
        return bytes.data();
    }
    void UnmapVertexStream() override {}
    void UpdateIndexData(const UInt16*, int count) override { indexCount = count; }
    bool IsVertexDataLost() const override { return lost; }
    void Draw(int, int, int, int) override { ++draws; }
};

constexpr UInt32 Bit(int channel) { return 1u << channel; }

class ClothRendererTest : public physicstest::PhysicsTest
{
protected:
    meshstandins::ScopedMeshStandIns meshes;
    // Declared before the renderer, which is constructed from it: members are initialised in the
    // order they are declared.
    Sink sink;
    ClothRendererLogic renderer{sink};

    // A 2 x 2 quad at height y, with first texture coordinates when asked.
    InteractiveCloth& MakeQuad(bool uv, float y = 0)
    {
        Mesh& mesh = MakeObject<Mesh>();
        std::vector<Vector2f> uv0;
        if (uv)
            uv0 = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 1)};
        meshstandins::FillMesh(mesh, {Vector3f(0, y, 0), Vector3f(2, y, 0), Vector3f(0, y, 2), Vector3f(2, y, 2)},
                               {{{0, 2, 1, 1, 2, 3}, kMeshTopologyTriangles}}, std::vector<Vector3f>(4, Vector3f(0, 1, 0)),
                               uv0);
        InteractiveCloth& cloth = AddComponent<InteractiveCloth>(MakeGameObject("Cloth"));
        cloth.SetMesh(&mesh);
        cloth.Create();
        renderer.SetCloth(&cloth);
        return cloth;
    }
};

TEST_F(ClothRendererTest, MissingChannelsAreLeftOutAndRecorded)
{
    // The requested channels split into uploaded and missing ones, and the stride counts only the
    // uploaded: position 12, normal 12 and colour 4 make 28, and first coordinates add 8 for 36.
    struct Row
    {
        bool uv;
        UInt32 requested, uploaded, missing;
        int stride;
    };
    const UInt32 basic = Bit(kClothChannelPosition) | Bit(kClothChannelNormal) | Bit(kClothChannelColor);
    const Row rows[] = {
        {false, basic | Bit(kClothChannelUV0), basic, Bit(kClothChannelUV0), 28},
        {false, basic | Bit(kClothChannelUV1) | Bit(kClothChannelTangent), basic,
         Bit(kClothChannelUV1) | Bit(kClothChannelTangent), 28},
        {true, basic | Bit(kClothChannelUV0), basic | Bit(kClothChannelUV0), 0, 36},
        {true, Bit(kClothChannelPosition), Bit(kClothChannelPosition), 0, 12},
    };
    for (const Row& row : rows)
    {
        InteractiveCloth& cloth = MakeQuad(row.uv);
        ASSERT_NE(cloth.GetCloth(), nullptr);
        renderer.Render(row.requested);
        EXPECT_EQ(renderer.GetUploadedChannels(), row.uploaded);
        EXPECT_EQ(renderer.GetMissingChannels(), row.missing);
        EXPECT_EQ(sink.channels, row.uploaded);
        EXPECT_EQ(sink.stride, row.stride);
        EXPECT_EQ(sink.vertices, 4);
        EXPECT_EQ(sink.indexCount, 6);
        EXPECT_EQ(ClothVertexStride(row.uploaded), row.stride);
        // Removes this row's cloth so that the next row starts with its own quad alone.
        DestroyObjectChecked(cloth.GetGameObjectOrNull());
    }
}

TEST_F(ClothRendererTest, VerticesInterleaveInChannelOrderWithWhiteColours)
{
    InteractiveCloth& cloth = MakeQuad(true, 3);
    ASSERT_TRUE(cloth.GetColors().empty());
    renderer.Render(Bit(kClothChannelPosition) | Bit(kClothChannelNormal) | Bit(kClothChannelColor) | Bit(kClothChannelUV0));
    ASSERT_EQ(sink.bytes.size(), 4u * 36u);
    // Vertex 3: position, normal, colour, first coordinates.
    const UInt8* v = sink.bytes.data() + 3 * 36;
    // Six floats lie before the colour at byte 24 and two after it at byte 28, so the colour is
    // copied apart; memcpy avoids reading the bytes through a pointer of another type.
    float f[8];
    UInt32 colour;
    std::memcpy(f, v, 24);
    std::memcpy(&colour, v + 24, 4);
    std::memcpy(f + 6, v + 28, 8);
    EXPECT_EQ(std::vector<float>(f, f + 8), (std::vector<float>{2, 3, 2, 0, 1, 0, 1, 1}));
    EXPECT_EQ(colour, 0xFFFFFFFFu);
    // Drawing with the colour channel filled the cloth's empty colour list, one entry per vertex.
    EXPECT_EQ(cloth.GetColors().size(), 4u);
}

TEST_F(ClothRendererTest, RefillsOnlyForNewVerticesLostDataOrMoreChannels)
{
    InteractiveCloth& cloth = MakeQuad(false);
    const UInt32 position = Bit(kClothChannelPosition);
    renderer.Render(position);
    EXPECT_EQ(sink.maps, 1);
    renderer.Render(position);
    EXPECT_EQ(sink.maps, 1);  // nothing new: the uploaded vertices are drawn again
    EXPECT_EQ(sink.draws, 2);
    // The normals are not in the buffer yet, so a refill is needed although no vertex changed.
    renderer.Render(position | Bit(kClothChannelNormal));
    EXPECT_EQ(sink.maps, 2);
    sink.lost = true;
    renderer.Render(position);
    EXPECT_EQ(sink.maps, 3);
    sink.lost = false;

    // A step writes new vertices: refilled, bounds follow the particles.
    physics3d::stepCloths(*GetPhysicsScene(), 0.02f);
    EXPECT_EQ(cloth.GetNewVertexCount(), 4u);
    renderer.Render(position);
    EXPECT_EQ(sink.maps, 4);
    EXPECT_EQ(cloth.GetNewVertexCount(), 0u);
    const AABB& b = renderer.GetBounds();
    EXPECT_FLOAT_EQ(b.m_Center.x, 1.0f);
    EXPECT_FLOAT_EQ(b.m_Extent.x, 1.0f);
    EXPECT_LT(b.m_Center.y, 0.0f);
    float y;
    // Byte 4 is the y of vertex 0 in a position-only layout.
    std::memcpy(&y, sink.bytes.data() + 4, 4);
    EXPECT_EQ(y, cloth.GetSimPositions()[0].y);
}

TEST_F(ClothRendererTest, NothingIsDrawnWithoutACloth)
{
    // No cloth was set in this test, so Render has to end without a draw and the bounds keep a
    // zero extent.
    renderer.Render(Bit(kClothChannelPosition));
    renderer.UpdateTransformInfo();
    EXPECT_EQ(sink.draws, 0);
    EXPECT_EQ(renderer.GetBounds().m_Extent, Vector3f(0, 0, 0));
}
}  // namespace ClothRendererTests
