// The mesh renderer on the process's real device (level 2 or 3 on the
// headless display), pixels read back within 1: a non-uniformly scaled
// renderer draws its pre-scaled copy, and two small renderers drawn as one
// dynamic batch land where their transforms put them (drawn in one colour).
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/Mesh/Tests/MeshGLTestSupport.h"
#include "Runtime/Mesh/Tests/RendererTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Positions only; every fragment (30, 200, 60, 255).
const std::string kMeshRendererGLConstantShader =
    meshtest::GLTestShader("Test/Mesh Renderer Constant", "vec4(30.0, 200.0, 60.0, 255.0) / 255.0");

// Draws through MeshRenderer on a real device and compares pixels read back from the display.
// Begin clears to blue under identity matrices, a test selects a pass and draws, then ReadDisplay
// and ExpectAt check the result.
class MeshRendererGLTest : public meshtest::GLMeshTest
{
protected:
    void SetUp() override
    {
        GLMeshTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it is
        // tested again here before the shader and material are built on the device.
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeMaterial(kMeshRendererGLConstantShader, m_ConstantShader, m_ConstantMaterial);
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
    // The mesh goes in through the filter, not the renderer. No material is assigned, because the
    // test selects the pass itself with SetPass.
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
        // With both matrices identity, world x -1..1 fills the display, so a fraction f across it
        // samples x = 2f - 1: 0.125 is x -0.75 and 0.625 is x 0.25.
        const Matrix4x4f identity;
        Device().SetProjectionMatrix(identity.GetPtr());
        Device().SetViewMatrix(identity.GetPtr());
        const float clear[4] = {0, 0, 1, 1};
        Device().Clear(kClearAll, clear, 1, 0);
    }
    Shader* m_ConstantShader = nullptr;
    Material* m_ConstantMaterial = nullptr;
};
} // namespace

TEST_F(MeshRendererGLTest, ScaledCopyAndDynamicBatchDrawWhereTheirTransformsSay)
{
    // Background equals the clear colour in Begin, and green equals the constant shader's output.
    const ColorRGBA32 red(220, 40, 30, 255), green(30, 200, 60, 255), background(0, 0, 255, 255);
    Mesh& redRectangle = MakeRectangle(red);
    Mesh& greenRectangle = MakeRectangle(green);

    // Scaled (2, 1, 1): the copy spans -1..0 under a matrix without scale.
    MeshRenderer& scaled = MakeRenderer(redRectangle, Vector3f(0, 0, 0), Vector3f(2, 1, 1));
    Begin();
    const ChannelAssigns* channels = m_Material->SetPass(0);
    ASSERT_NE(channels, nullptr);
    // The result is dropped. The call brings the renderer's cached state up to date, so keep it
    // ahead of reading the matrix and transform type.
    scaled.GetWorldBounds();
    Device().SetWorldMatrixAndType(scaled.GetWorldMatrix().GetPtr(), scaled.GetTransformType());
    scaled.Render(0, *channels);
    std::vector<UInt8> pixels = ReadDisplay();
    // Sampled at x -0.75, which the unscaled rectangle (-0.5..0) would miss; red here shows that
    // the scale of 2 took effect.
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
        // Each entry carries its own world matrix, so no SetWorldMatrixAndType call precedes the
        // batch.
        entries[i].world = renderers[i]->GetWorldMatrix();
        entries[i].renderer = static_cast<BaseRenderer*>(renderers[i]);
        entries[i].subsetIndex = 0;
        entries[i].transformType = renderers[i]->GetTransformType();
    }
    Begin();
    channels = m_ConstantMaterial->SetPass(0);
    ASSERT_NE(channels, nullptr);
    // Called on the first renderer, yet it draws what the entries list: the second rectangle is
    // reached through entries[1].
    here.RenderMultiple(entries, 2, *channels);
    pixels = ReadDisplay();
    // The rectangles cover x -0.5..0 and 0.5..1. The samples at x -0.75 and 0.25 must stay blue,
    // those at -0.25 and 0.75 must be green, so a lost or doubled offset shows up.
    ExpectAt(pixels, 0.125f, background, "left of the batch");
    ExpectAt(pixels, 0.375f, green, "first batched renderer");
    ExpectAt(pixels, 0.625f, background, "between them");
    ExpectAt(pixels, 0.875f, green, "second batched renderer");
}
