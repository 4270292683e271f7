/*
 * Checks what a cloth's renderer hands to the graphics device, with a recording device in place of
 * a real one. MakeClothQuad builds a mesh, gives it to a cloth and adds the renderer to the same
 * object; a test then calls Render with a set of channels and reads the recorded buffer calls and
 * bytes back. The last test looks at transform, bounds and visibility instead of drawing. Recorded
 * calls pile up until they are cleared, so the expected counts are running totals.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/Physics3D/Physics3DCloth.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/InteractiveCloth.h"
#include "Runtime/Physics/Tests/MeshStandIns.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

namespace ClothRendererComponentTests
{
inline scenetest::SceneTestClass<InteractiveCloth> s_InteractiveClothClass;

class ClothRendererComponentTest : public physicstest::PhysicsTest
{
protected:
    // Returns the argument texts of the recorded calls whose name matches exactly, in recorded
    // order; the list is empty when no such call was made.
    std::vector<std::string> DeviceCalls(const char* name)
    {
        std::vector<std::string> out;
        for (const RecordedCall& call : (*device).GetCalls())
            if (call.name == name)
                out.push_back(call.arguments);
        return out;
    }

    // A 2 x 2 quad at height 3 as a cloth with its renderer.
    ClothRenderer& MakeClothQuad()
    {
        Mesh& mesh = MakeObject<Mesh>();
        const Vector3f positions[4] = {{0, 3, 0}, {2, 3, 0}, {0, 3, 2}, {2, 3, 2}};
        mesh.SetVertices(positions, 4);
        const Vector3f normals[4] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
        mesh.SetNormals(normals, 4);
        // Both triangles wind so that their cross product points up like the normals: for 0, 2, 1
        // it is (0, 0, 2) x (2, 0, 0) = (0, 4, 0).
        const UInt32 indices[6] = {0, 2, 1, 1, 2, 3};
        EXPECT_TRUE(mesh.SetIndices(indices, 6, 0, kMeshTopologyTriangles, 0));
        GameObject& go = MakeGameObject("Cloth", Vector3f(0, 0, 0));
        InteractiveCloth& cloth = AddComponent<InteractiveCloth>(go);
        cloth.SetMesh(&mesh);
        cloth.Create();
        return AddComponent<ClothRenderer>(go);
    }

    meshstandins::ScopedMeshStandIns meshes;
    ScopedRecordingGfxDevice device;
};

TEST_F(ClothRendererComponentTest, DrawsTheClothFromItsOwnBuffer)
{
    ClothRenderer& renderer = MakeClothQuad();
    ASSERT_NE(renderer.GetVertexBuffer(), nullptr);
    EXPECT_EQ(renderer.GetRendererType(), 3);
    EXPECT_TRUE(renderer.GetPauseWhenNotVisible());

    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    channels.Bind(kShaderChannelTexCoord0, 3);
    (*device).ClearCalls();
    renderer.Render(0, channels);
    // Positions only (the quad has no coordinates: recorded missing), 4 vertices, 6 indices.
    EXPECT_EQ(DeviceCalls("VBO.UpdateVertexData"), std::vector<std::string>({"4, 0"}));
    EXPECT_EQ(DeviceCalls("VBO.UpdateIndexData"), std::vector<std::string>({"6"}));
    EXPECT_EQ(DeviceCalls("VBO.DrawVBO"), std::vector<std::string>({"0, 6, 0, 0, 4"}));
    EXPECT_EQ(renderer.GetLogic().GetMissingChannels(), 1u << kClothChannelUV0);
    // The cast is unchecked and relies on the recording device having made this buffer.
    auto& vbo = static_cast<RecordingVBO&>(*renderer.GetVertexBuffer());
    // Positions alone take three floats, 12 bytes, so four vertices fill 48 bytes and vertex 3
    // starts at byte 36.
    ASSERT_EQ(vbo.stride, 12);
    ASSERT_EQ(vbo.vertexData.size(), 48u);
    float last[3];
    std::memcpy(last, vbo.vertexData.data() + 36, 12);
    EXPECT_EQ(std::vector<float>(last, last + 3), (std::vector<float>{2, 3, 2}));

    // The coordinates are still not uploaded: asked for again, the buffer is refilled.
    renderer.Render(0, channels);
    EXPECT_EQ(DeviceCalls("VBO.UpdateVertexData").size(), 2u);
    EXPECT_EQ(DeviceCalls("VBO.DrawVBO").size(), 2u);
    // Drawn without news with uploaded channels only: the vertices are reused.
    ChannelAssigns positions;
    positions.Bind(kShaderChannelVertex, 0);
    renderer.Render(0, positions);
    EXPECT_EQ(DeviceCalls("VBO.UpdateVertexData").size(), 2u);
    // Three renders since the calls were cleared gave three draws but only two uploads.
    EXPECT_EQ(DeviceCalls("VBO.DrawVBO").size(), 3u);
}

TEST_F(ClothRendererComponentTest, PropertiesReachTheDeviceOnlyWhenTheClothDraws)
{
    GameObject& go = MakeGameObject("Empty cloth", Vector3f(0, 0, 0));
    AddComponent<InteractiveCloth>(go);
    ClothRenderer& empty = AddComponent<ClothRenderer>(go);
    empty.GetOrCreatePropertyBlock().AddPropertyFloat(7, 2.0f);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    // Empties the pending block first, so that anything found after the empty cloth's Render can
    // only come from that call.
    GetGfxDevice().SetMaterialProperties(MaterialPropertyBlock());
    empty.Render(0, channels);
    EXPECT_TRUE(DeviceCalls("VBO.DrawVBO").empty());
    EXPECT_TRUE(GetGfxDevice().GetPendingProperties().properties.empty()) << "nothing drawn, nothing pending";

    ClothRenderer& quad = MakeClothQuad();
    quad.GetOrCreatePropertyBlock().AddPropertyFloat(7, 2.0f);
    quad.Render(0, channels);
    EXPECT_EQ(DeviceCalls("VBO.DrawVBO").size(), 1u);
    // The quad did draw, so its block with the one property has reached the device.
    EXPECT_EQ(GetGfxDevice().GetPendingProperties().properties.size(), 1u);
}

TEST_F(ClothRendererComponentTest, DrawsWithTheIdentityAroundTheParticles)
{
    ClothRenderer& renderer = MakeClothQuad();
    renderer.UpdateTransformInfo();
    const Matrix4x4f identity;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(renderer.GetWorldMatrix()[i], identity[i]);
    EXPECT_EQ(renderer.GetTransformType(), 0);
    const AABB& world = renderer.GetWorldBounds();
    // The quad spans 0 to 2 in x and z at y = 3, which gives centre 1 and half size 1 on those
    // axes.
    EXPECT_FLOAT_EQ(world.m_Center.x, 1.0f);
    EXPECT_FLOAT_EQ(world.m_Center.y, 3.0f);
    EXPECT_FLOAT_EQ(world.m_Extent.z, 1.0f);

    // Becoming invisible pauses the cloth once; visible again resumes it.
    renderer.BecameInvisible();
    EXPECT_TRUE(renderer.GetLogic().IsPausedByVisibility());
    renderer.BecameInvisible();
    // One visible call undoes two invisible ones.
    renderer.BecameVisible();
    EXPECT_FALSE(renderer.GetLogic().IsPausedByVisibility());
    renderer.SetPauseWhenNotVisible(false);
    renderer.BecameInvisible();
    EXPECT_FALSE(renderer.GetLogic().IsPausedByVisibility());
}
} // namespace ClothRendererComponentTests
