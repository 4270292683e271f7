// Meshes drawn through their own buffers on the process's real device (level
// 2 or 3 on the headless display), pixels read back within 1; the same
// pixels after the context is lost and made anew.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Mesh/Tests/MeshGLTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
class MeshGLTest : public meshtest::GLMeshTest
{
protected:
    // A rectangle x0..x1 by -1..1 in clip space (clockwise: the front face) in one colour.
    Mesh& MakeRectangle(float x0, float x1, ColorRGBA32 color)
    {
        Mesh& mesh = MakeMesh();
        const Vector3f p[4] = {{x0, -1, 0}, {x0, 1, 0}, {x1, 1, 0}, {x1, -1, 0}};
        mesh.SetVertices(p, 4);
        const ColorRGBA32 c[4] = {color, color, color, color};
        mesh.SetColors32(c, 4);
        const UInt16 tri[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh.SetIndices(tri, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
        return mesh;
    }

    std::vector<UInt8> Draw(const std::vector<Mesh*>& meshes)
    {
        const HeadlessDisplay& display = *GetGfxTestDisplay();
        Device().SetViewport(0, 0, display.GetWidth(), display.GetHeight());
        const Matrix4x4f identity;
        Device().SetProjectionMatrix(identity.GetPtr());
        Device().SetViewMatrix(identity.GetPtr());
        Device().SetWorldMatrix(identity.GetPtr());
        const float clear[4] = {0, 0, 1, 1};
        Device().Clear(kClearAll, clear, 1, 0);
        for (Mesh* mesh : meshes)
        {
            const ChannelAssigns* channels = m_Material->SetPass(0);
            EXPECT_NE(channels, nullptr);
            if (channels == nullptr)
                continue;
            VBO* vbo = mesh->GetVBO(channels->GetSourceMap());
            EXPECT_NE(vbo, nullptr);
            if (vbo == nullptr)
                continue;
            const SubMesh& s = mesh->GetSubMesh(0);
            vbo->DrawVBO(*channels, s.firstByte, s.indexCount, kPrimitiveTriangles, s.firstVertex, s.vertexCount);
        }
        return ReadDisplay();
    }

    void LoseContextAndReload()
    {
        ASSERT_TRUE(RemakeGfxTestContext());
        Device().ReloadResources();
        DeleteGfxTestDisplaySurfaces(m_Display);
        m_Display = RegisterGfxTestDisplay(Device());
        Device().PrepareForPluginEvent();
    }
};
} // namespace

TEST_F(MeshGLTest, MeshesRedrawTheSamePixelsAfterTheContextIsRemade)
{
    const ColorRGBA32 left(200, 100, 40, 255), right(20, 220, 120, 255);
    Mesh& readable = MakeRectangle(-1.0f, 0.0f, left);
    Mesh& frozen = MakeRectangle(0.0f, 1.0f, right);
    // Drawn while readable (the buffer may keep no copy: the mesh refills it),
    // then not readable: at level 3 the device rebuilds its buffer from its
    // own copy, at level 2 the mesh kept its vertices to refill it.
    Draw({&readable, &frozen});
    frozen.UploadMeshData(true);
    EXPECT_EQ(frozen.GetVertexData().GetDataPtr() == nullptr, Level() == 3);
    const ColorRGBA32 background(0, 0, 255, 255);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round == 0 ? "before" : round == 1 ? "after the context was remade" : "after a second remake");
        const std::vector<UInt8> pixels = Draw({&readable, &frozen});
        ExpectAt(pixels, 0.25f, left, "readable mesh");
        ExpectAt(pixels, 0.75f, right, "non-readable mesh");
        if (round < 2)
            LoseContextAndReload();
    }
    // A change after the reload still reaches the device.
    const ColorRGBA32 changed(255, 255, 0, 255);
    const ColorRGBA32 c[4] = {changed, changed, changed, changed};
    readable.SetColors32(c, 4);
    const std::vector<UInt8> pixels = Draw({&readable});
    ExpectAt(pixels, 0.25f, changed, "changed colours");
    ExpectAt(pixels, 0.75f, background, "nothing drawn");
}
