// The mesh renderer on the process's real device (level 2 or 3 on the
// headless display), pixels read back within 1: a non-uniformly scaled
// renderer draws its pre-scaled copy, and two small renderers drawn as one
// dynamic batch land where their transforms put them (drawn in one colour).
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Mesh/Tests/RendererTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Positions only; every fragment (30, 200, 60, 255).
const char* const kMeshRendererGLConstantShader = R"(Shader "Test/Mesh Renderer Constant" {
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
void main() { gl_FragColor = vec4(30.0, 200.0, 60.0, 255.0) / 255.0; }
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
void main() { _glesFragColor = vec4(30.0, 200.0, 60.0, 255.0) / 255.0; }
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

class MeshRendererGLTest : public GfxDeviceGLESTest, public meshtest::MeshObjects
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
        m_Shader->SetScript(EngineString(meshtest::kVertexColorTestShader));
        ASSERT_TRUE(m_Shader->IsSupported());
        m_Material = Material::CreateForShader(m_Shader, 0);
        Track(*m_Material);
        m_ConstantShader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        Track(*m_ConstantShader);
        m_ConstantShader->SetScript(EngineString(kMeshRendererGLConstantShader));
        ASSERT_TRUE(m_ConstantShader->IsSupported());
        m_ConstantMaterial = Material::CreateForShader(m_ConstantShader, 0);
        Track(*m_ConstantMaterial);
    }
    void TearDown() override
    {
        if (GetGfxTestLevel() == 0)
            return;
        DestroyAll();
        gGraphicsCaps = m_Caps;
        GfxDeviceGLESTest::TearDown();
    }

    // A rectangle x -0.5..0 by -1..1 (clockwise: the front face) in one colour.
    Mesh& MakeRectangle(ColorRGBA32 color)
    {
        Mesh& mesh = MakeMesh();
        const Vector3f p[4] = {{-0.5f, -1, 0}, {-0.5f, 1, 0}, {0, 1, 0}, {0, -1, 0}};
        mesh.SetVertices(p, 4);
        const ColorRGBA32 c[4] = {color, color, color, color};
        mesh.SetColors32(c, 4);
        const UInt16 tri[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh.SetIndices(tri, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
        return mesh;
    }
    MeshRenderer& MakeRenderer(Mesh& mesh, const Vector3f& position, const Vector3f& scale)
    {
        GameObject* go = CreateGameObject(EngineString("Drawn"), "Transform", "MeshFilter", "MeshRenderer", nullptr);
        Track(*go);
        Transform& transform = *static_cast<Transform*>(go->GetTransformComponent());
        transform.SetPosition(position);
        transform.SetLocalScale(scale);
        static_cast<MeshFilter*>(go->QueryComponentExactClassID(kMeshFilterClassID))->SetSharedMesh(&mesh);
        return *static_cast<MeshRenderer*>(go->QueryComponentExactClassID(kMeshRendererClassID));
    }
    void Begin()
    {
        const Matrix4x4f identity;
        Device().SetProjectionMatrix(identity.GetPtr());
        Device().SetViewMatrix(identity.GetPtr());
        const float clear[4] = {0, 0, 1, 1};
        Device().Clear(kClearAll, clear, 1, 0);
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

    GraphicsCaps m_Caps;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    Shader* m_ConstantShader = nullptr;
    Material* m_ConstantMaterial = nullptr;
};
} // namespace

TEST_F(MeshRendererGLTest, ScaledCopyAndDynamicBatchDrawWhereTheirTransformsSay)
{
    const ColorRGBA32 red(220, 40, 30, 255), green(30, 200, 60, 255), background(0, 0, 255, 255);
    Mesh& redRectangle = MakeRectangle(red);
    Mesh& greenRectangle = MakeRectangle(green);

    // Scaled (2, 1, 1): the copy spans -1..0 under a matrix without scale.
    MeshRenderer& scaled = MakeRenderer(redRectangle, Vector3f(0, 0, 0), Vector3f(2, 1, 1));
    Begin();
    const ChannelAssigns* channels = m_Material->SetPass(0);
    ASSERT_NE(channels, nullptr);
    scaled.GetWorldBounds();
    Device().SetWorldMatrixAndType(scaled.GetWorldMatrix().GetPtr(), scaled.GetTransformType());
    scaled.Render(0, *channels);
    std::vector<UInt8> pixels = ReadDisplay();
    ExpectAt(pixels, 0.125f, red, "scaled copy, outer half");
    ExpectAt(pixels, 0.375f, red, "scaled copy, inner half");
    ExpectAt(pixels, 0.625f, background, "right of the copy");

    // Two unscaled renderers, one moved right by 1: one dynamic batch.
    MeshRenderer& here = MakeRenderer(greenRectangle, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    MeshRenderer& moved = MakeRenderer(greenRectangle, Vector3f(1, 0, 0), Vector3f(1, 1, 1));
    BatchInstanceData entries[2];
    MeshRenderer* renderers[2] = {&here, &moved};
    for (int i = 0; i < 2; ++i)
    {
        renderers[i]->GetWorldBounds();
        entries[i].world = renderers[i]->GetWorldMatrix();
        entries[i].renderer = static_cast<BaseRenderer*>(renderers[i]);
        entries[i].subsetIndex = 0;
        entries[i].transformType = renderers[i]->GetTransformType();
    }
    Begin();
    channels = m_ConstantMaterial->SetPass(0);
    ASSERT_NE(channels, nullptr);
    here.RenderMultiple(entries, 2, *channels);
    pixels = ReadDisplay();
    ExpectAt(pixels, 0.125f, background, "left of the batch");
    ExpectAt(pixels, 0.375f, green, "first batched renderer");
    ExpectAt(pixels, 0.625f, background, "between them");
    ExpectAt(pixels, 0.875f, green, "second batched renderer");
}
