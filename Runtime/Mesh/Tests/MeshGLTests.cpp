// Meshes drawn through their own buffers on the process's real device (level
// 2 or 3 on the headless display), pixels read back within 1; the same
// pixels after the context is lost and made anew.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Positions in clip space, the vertex colour out.
const char* const kMeshGLVertexColorShader = R"(Shader "Test/Mesh Vertex Color" {
  SubShader {
    Pass {
      Program "vp" {
        SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 color;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; color = _glesColor; }
#endif
#ifdef FRAGMENT
varying lowp vec4 color;
void main() { gl_FragColor = color; }
#endif
"
        }
        SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 color;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; color = _glesColor; }
#endif
#ifdef FRAGMENT
in lowp vec4 color;
out lowp vec4 _glesFragColor;
void main() { _glesFragColor = color; }
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "!!GLES" }
        SubProgram "gles3 " { "!!GLES3" }
      }
    }
  }
  Fallback Off
})";

class MeshGLTest : public GfxDeviceGLESTest, public meshtest::MeshObjects
{
protected:
    void SetUp() override
    {
        meshtest::EnsureMeshRuntime();
        GfxDeviceGLESTest::SetUp();
        if (IsSkipped())
            return;
        m_Caps = gGraphicsCaps;
        m_Shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        Track(*m_Shader);
        m_Shader->SetScript(EngineString(kMeshGLVertexColorShader));
        ASSERT_TRUE(m_Shader->IsSupported());
        m_Material = Material::CreateForShader(m_Shader, 0);
        Track(*m_Material);
    }
    void TearDown() override
    {
        if (GetGfxTestLevel() == 0)
            return;
        DestroyAll();
        gGraphicsCaps = m_Caps;
        GfxDeviceGLESTest::TearDown();
    }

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

    void ExpectAt(const std::vector<UInt8>& pixels, float fx, ColorRGBA32 want, const char* what)
    {
        const HeadlessDisplay& display = *GetGfxTestDisplay();
        const int w = display.GetWidth(), h = display.GetHeight();
        ASSERT_EQ(pixels.size(), size_t(w) * h * 4);
        const int x = int(fx * w), y = h / 2;
        const UInt8* at = &pixels[(size_t(y) * w + x) * 4];
        const UInt8 expected[4] = {want.r, want.g, want.b, want.a};
        for (int c = 0; c < 4; ++c)
            EXPECT_LE(std::abs(int(at[c]) - int(expected[c])), 1)
                << what << " at x " << x << " component " << c << ": " << int(at[c]) << ", want " << int(expected[c]);
    }

    void LoseContextAndReload()
    {
        ASSERT_TRUE(RemakeGfxTestContext());
        Device().ReloadResources();
        DeleteGfxTestDisplaySurfaces(m_Display);
        m_Display = RegisterGfxTestDisplay(Device());
        Device().PrepareForPluginEvent();
    }

    GraphicsCaps m_Caps;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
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
