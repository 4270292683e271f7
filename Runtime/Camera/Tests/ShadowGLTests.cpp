// A point light's shadow map on the process's real device (level 2 or 3 on
// the headless display): the caster below the light lands in the middle of
// the -y face of the cube map, in the caster pass's colour; the rest of the
// faces keep the clear (white). Read back within 2.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Camera/Tests/GLTestSupport.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Mesh/MeshFilter.h"
#include "Runtime/Mesh/MeshRenderer.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace
{
// A caster pass that writes (30, 200, 60, 255) from both sides.
const char* const kGLCasterShader = R"(Shader "Test/GL Caster" {
  SubShader {
    Pass {
      Tags { "LightMode" = "ShadowCaster" }
      Cull Off
      Program "vp" {
        SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(30.0, 200.0, 60.0, 255.0) / 255.0; }
#endif
"
        }
        SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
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

// Makes the caster shader and its material afresh for each test and builds the two scene parts a
// point light's map needs: a tile that casts and a light above it. Every tile of a test shares
// m_Material.
class ShadowGLTest : public cameratest::GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // A skip raised in the base SetUp returns from the base function alone, so it has to be
        // asked for here. Without this return the shader would be made for a test that is already
        // skipped.
        if (IsSkipped())
            return;
        m_Shader = MakeShader(kGLCasterShader);
        // A fatal failure in SetUp keeps the test body from running, so no test draws with a
        // shader the device refused.
        ASSERT_TRUE(m_Shader->IsSupported());
        m_Material = Material::CreateForShader(m_Shader, 0);
        Track(*m_Material);
    }

    // A 2 x 2 square in the xz plane at the position.
    MeshRenderer& MakeFloorTile(const Vector3f& position)
    {
        Mesh& mesh = MakeMesh();
        const Vector3f p[4] = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}};
        mesh.SetVertices(p, 4);
        // Two triangles that share the diagonal from corner 0 to corner 2. Their winding does not
        // matter, because the caster pass has Cull Off.
        const UInt16 tri[6] = {0, 1, 2, 0, 2, 3};
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function that
        // returns a reference cannot do.
        EXPECT_TRUE(mesh.SetIndices(tri, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
        GameObject* go = CreateGameObject(EngineString("Caster"), "Transform", "MeshFilter", "MeshRenderer", nullptr);
        Track(*go);
        static_cast<Transform*>(go->GetTransformComponent())->SetPosition(position);
        static_cast<MeshFilter*>(go->QueryComponentExactClassID(kMeshFilterClassID))->SetSharedMesh(&mesh);
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(go->QueryComponentExactClassID(kMeshRendererClassID));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(m_Material, 0);
        return renderer;
    }
    // A range of 20 reaches well past the tile 5 units below. Shadow type 1 asks for hard shadows,
    // and resolution index 3 takes nothing off the map size.
    Light& MakePointLight(const Vector3f& position)
    {
        GameObject* go = CreateGameObject(EngineString("Light"), "Transform", nullptr);
        Track(*go);
        static_cast<Transform*>(go->GetTransformComponent())->SetPosition(position);
        Light* light = CreateObjectFromCode<Light>();
        go->AttachComponent(*light);
        light->SetType(kLightPoint);
        light->SetRange(20.0f);
        ShadowSettings shadows;
        shadows.m_Type = 1;
        shadows.m_Resolution = 3;
        light->SetShadows(shadows);
        return *light;
    }

    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
};

// Pixels are four bytes each in rows of the given size: in a 128-texel face the middle (64, 64)
// starts at byte (64 x 128 + 64) x 4 = 33024. A component may be off by 2, so 198 to 202 pass for
// 200.
void ExpectPixel(const std::vector<UInt8>& pixels, int size, int x, int y, const UInt8 want[4], const char* what)
{
    const UInt8* at = &pixels[(size_t(y) * size + x) * 4];
    for (int c = 0; c < 4; ++c)
        EXPECT_LE(std::abs(int(at[c]) - int(want[c])), 2)
            << what << " at " << x << "," << y << " component " << c << ": " << int(at[c]) << ", want " << int(want[c]);
}
} // namespace

TEST_F(ShadowGLTest, PointLightMapHoldsItsCasterOnTheFaceBelow)
{
    if (!gGraphicsCaps.hasRenderToCubemap)
        GTEST_SKIP() << "no cube render textures";
    // The tile lies 5 units straight below the light and reaches 1 unit to each side. On a
    // 90-degree cube face that is a fifth of the half width, about 13 of 64 texels around the
    // middle, so the corners stay clear.
    MeshRenderer& tile = MakeFloorTile(Vector3f(0, -5, -10));
    Light& light = MakePointLight(Vector3f(0, 0, -10));

    ShadowCameraData camera;
    camera.pixelRect = Rectf(0, 0, 640, 480);
    camera.projection.SetPerspective(60.0f, 640.0f / 480.0f, 0.3f, 100.0f);
    camera.implicitProjection = camera.projection;
    // Computed last, since it needs the finished projection.
    camera.viewProjection = camera.projection * camera.worldToCamera;
    ShadowQuality quality;
    quality.shadowProjection = 0;
    quality.shadowDistance = 50.0f;
    ShadowCullData data;
    SetupShadowCullData(camera, quality, Vector3f(0, 0, 0), nullptr, nullptr, data);

    SceneNode node;
    node.renderer = &tile;
    // The candidate list keeps the addresses of this box and of the node, so both must live until
    // RenderShadowMap has returned.
    AABB bounds = tile.GetWorldBounds();
    ShadowCandidateLists candidates;
    candidates.lists[1] = {&bounds, &node, 1};
    Matrix4x4f matrices[4];
    // The box encloses the tile at y = -5. It must not be empty, because without receivers no map
    // is made.
    const MinMaxAABB receivers(Vector3f(-10, -6, -20), Vector3f(10, -4, 0));
    // 640 x 0.2 = 128: a 128-texel cube.
    RenderTexture* map = RenderShadowMap(data, light, Rectf(0, 0, 0.2f, 0.2f), receivers, true, candidates, matrices);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->GetWidth(), 128);

    const int size = map->GetWidth();
    const UInt8 caster[4] = {30, 200, 60, 255}, clear[4] = {255, 255, 255, 255};
    std::vector<UInt8> pixels(size_t(size) * size * 4);
    for (int face = 0; face < 6; ++face)
    {
        // Each face is a target of its own, so it is made active before its pixels are read into
        // the shared buffer.
        RenderTexture::SetActive(map, 0, face);
        // Through the device: level 2 binds its targets lazily.
        ASSERT_TRUE(Device().CaptureScreenshot(0, 0, size, size, pixels.data()));
        // This holds on the -y face too: the tile must not fill the whole face.
        ExpectPixel(pixels, size, 2, 2, clear, "a corner");
        if (face == kCubeFaceNY)
            ExpectPixel(pixels, size, size / 2, size / 2, caster, "the caster below the light");
        else
            ExpectPixel(pixels, size, size / 2, size / 2, clear, "another face's middle");
    }
    // The map is still the active target after the loop, so it is unbound before it goes back to
    // the pool.
    RenderTexture::SetActive(nullptr);
    // The caller has to return the map it was given. A count of zero afterwards shows that the
    // rendering kept no other temporary texture.
    GetTempRenderTexturePool()->ReleaseTempBuffer(map);
    EXPECT_EQ(GetTempRenderTexturePool()->GetLentCount(), 0u);
}

// Hidden/Shadow-ScreenBlur: a 64 x 64 shadow texture, white on its left half,
// blurred with softness 4 (taps up to 3.8 texels away): a pixel just inside
// the edge keeps the centre and five of its eight taps (6 / 9 = 170); pixels
// far from the edge keep their value.
TEST_F(ShadowGLTest, ScreenBlurMixesTheTapsAroundAnEdge)
{
    // The shader text comes straight from the content directory. A file that cannot be opened
    // leaves the text empty.
    std::ifstream file(std::string(VELMO_CONTENT_SHADERS) + "/Shadow-ScreenBlur.shader");
    std::stringstream text;
    text << file.rdbuf();
    Shader* blur = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
    Track(*blur);
    blur->SetScript(EngineString(text.str().c_str()));
    ASSERT_TRUE(blur->IsSupported());
    // The blur looks its shader up through the script mapper in the manager context, so a mapper
    // that knows this shader has to be in place before the call.
    ScriptMapper* mapper = CreateObjectFromCode<ScriptMapper>();
    Track(*mapper);
    mapper->m_Shaders.Add(PPtr<Shader>(blur), blur->GetShaderName());
    GameManager* savedMapper = GetManagerPtrFromContext(kScriptMapperSlot);
    SetManagerPtrInContext(kScriptMapperSlot, mapper);

    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    RenderTexture* input = pool.GetTempBuffer(64, 64, kDepthFormatNone, kRTFormatARGB32);
    ASSERT_NE(input, nullptr);
    RenderTexture::SetActive(input);
    const float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    Device().Clear(kClearColor, black, 1.0f, 0);
    // The clear obeys the scissor, so the second one paints columns 0 to 31 white and leaves 32 to
    // 63 black.
    Device().SetScissorRect(0, 0, 32, 64);
    Device().Clear(kClearColor, white, 1.0f, 0);
    // Otherwise the blur's own draw would be clipped to the left half as well.
    Device().DisableScissor();
    RenderTexture* output = BlurScreenSpaceShadows(input, 100.0f, 4.0f, 1.0f);
    // The input comes back unchanged when no blur shader is found, so a new texture shows that the
    // blur ran. It also means the input is already back in the pool, and the output is what
    // remains to be released.
    ASSERT_NE(output, input);
    RenderTexture::SetActive(output);
    std::vector<UInt8> pixels(64 * 64 * 4);
    ASSERT_TRUE(Device().CaptureScreenshot(0, 0, 64, 64, pixels.data()));
    // The black half was cleared with alpha 1 but is expected as 0 in all four components: the
    // output carries the shadow value there and not the input's alpha.
    const UInt8 edge[4] = {170, 170, 170, 170}, lit[4] = {255, 255, 255, 255}, dark[4] = {0, 0, 0, 0};
    ExpectPixel(pixels, 64, 31, 32, edge, "just inside the edge");
    // Taps reach 3.8 texels, so column 8 reads columns 4 to 12 at most and column 56 reads 52 to
    // 60. Neither meets the edge at 32 or the border of the texture.
    ExpectPixel(pixels, 64, 8, 32, lit, "far on the white side");
    ExpectPixel(pixels, 64, 56, 32, dark, "far on the black side");
    RenderTexture::SetActive(nullptr);
    pool.ReleaseTempBuffer(output);
    SetManagerPtrInContext(kScriptMapperSlot, savedMapper);
}

TEST_F(ShadowGLTest, SoftShadowsAreOffOnlyOnTheFirstLevel)
{
    // Checked in both directions: level 2 must disable soft shadows and level 3 must not.
    EXPECT_EQ(gGraphicsCaps.disableSoftShadows, Level() == 2);
    EXPECT_FALSE(gGraphicsCaps.useScreenSpaceShadows);
}
