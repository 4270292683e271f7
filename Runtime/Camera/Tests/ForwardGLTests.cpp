// Whole camera frames (cull, then render) on the process's real device (level 2
// or 3 on the headless display), set up as the player sets them up: the shell
// gives the camera manager its window, cameras sit on game objects, meshes on
// mesh renderers. Pixels read back within 2.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Camera/Tests/GLTestSupport.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Mesh/MeshFilter.h"
#include "Runtime/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// A forward base pass lit by the main directional light alone (no ambient):
// colour x light x N.L x 2, times the hard shadow term under SHADOWS_SCREEN
// (the map read directly through _World2Shadow: level 3's map compares
// natively, level 2's holds plain depth).
std::string ShadowReceiverShader()
{
    auto program = [](bool es3, bool shadowed) {
        const std::string in = es3 ? "in" : "attribute", out = es3 ? "out" : "varying", fin = es3 ? "in" : "varying";
        std::string text = es3 ? "\"!!GLES3#version 300 es\n" : "\"!!GLES\n";
        text += "#ifdef VERTEX\n" + in + " vec4 _glesVertex;\n" + in + " vec3 _glesNormal;\n" +
                "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 _Object2World;\n"
                "uniform highp mat4 _World2Shadow;\n" + out + " highp vec3 normal;\n" + out +
                " highp vec4 shadowCoord;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; normal = "
                "(_Object2World * vec4(_glesNormal, 0.0)).xyz; shadowCoord = _World2Shadow * (_Object2World * "
                "_glesVertex); }\n#endif\n#ifdef FRAGMENT\nprecision highp float;\nuniform lowp vec4 _Color;\n"
                "uniform highp vec4 _WorldSpaceLightPos0;\nuniform highp vec4 _LightColor0;\n";
        std::string shadow = "1.0";
        if (shadowed && es3)
        {
            text += "uniform highp sampler2DShadow _ShadowMapTexture;\n";
            shadow = "texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w)";
        }
        else if (shadowed)
        {
            text += "uniform highp sampler2D _ShadowMapTexture;\n";
            shadow = "(texture2D(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r < shadowCoord.z / "
                     "shadowCoord.w - 0.005 ? 0.0 : 1.0)";
        }
        text += fin + " highp vec3 normal;\n" + fin + " highp vec4 shadowCoord;\n" +
                (es3 ? "out lowp vec4 _glesFragColor;\nvoid main() { _glesFragColor = " : "void main() { gl_FragColor = ") +
                "vec4(_Color.rgb * _LightColor0.rgb * max(0.0, dot(normalize(normal), _WorldSpaceLightPos0.xyz)) * "
                "2.0 * " + shadow + ", 1.0); }\n#endif\n\"";
        return text;
    };
    const std::string keywords = "Keywords { \"SHADOWS_SCREEN\" } ";
    return "Shader \"Test/Shadowed Lit\" { Properties { _Color (\"\", Color) = (1, 1, 1, 1) } SubShader { Pass { "
           "Tags { \"LightMode\" = \"ForwardBase\" } Program \"vp\" { SubProgram \"gles \" { " + program(false, false) +
           " } SubProgram \"gles3 \" { " + program(true, false) + " } SubProgram \"gles \" { " + keywords +
           program(false, true) + " } SubProgram \"gles3 \" { " + keywords + program(true, true) +
           " } } Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" } SubProgram \"gles3 \" { \"!!GLES3\" } "
           "SubProgram \"gles \" { " + keywords + "\"!!GLES\" SetTexture 0 [_ShadowMapTexture] 2D } "
           "SubProgram \"gles3 \" { " + keywords + "\"!!GLES3\" SetTexture 0 [_ShadowMapTexture] 2D } } } } "
           "Fallback Off }";
}

// Unlit: the texture _MainTex at the mesh's first uv set (swizzled), both faces.
std::string TexturedShader(const std::string& name = "Test/Textured", const std::string& swizzle = "rgba",
                           const char* state = "Cull Off")
{
    auto program = [&](bool es3) {
        const std::string in = es3 ? "in" : "attribute", out = es3 ? "out" : "varying", fin = es3 ? "in" : "varying";
        return std::string(es3 ? "\"!!GLES3#version 300 es\n" : "\"!!GLES\n") + "#ifdef VERTEX\n" + in +
               " vec4 _glesVertex;\n" + in + " vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\n" +
               out + " mediump vec2 uv;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = "
               "_glesMultiTexCoord0.xy; }\n#endif\n#ifdef FRAGMENT\nuniform sampler2D _MainTex;\n" + fin +
               " mediump vec2 uv;\n" +
               (es3 ? "out lowp vec4 _glesFragColor;\nvoid main() { _glesFragColor = texture(_MainTex, uv)." + swizzle + "; }\n"
                    : "void main() { gl_FragColor = texture2D(_MainTex, uv)." + swizzle + "; }\n") +
               "#endif\n\"";
    };
    return "Shader \"" + name + "\" { Properties { _MainTex (\"\", 2D) = \"white\" {} } SubShader { Pass { " + state +
           " Program \"vp\" { SubProgram \"gles \" { " + program(false) + " } SubProgram \"gles3 \" { " + program(true) +
           " } } Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" SetTexture 0 [_MainTex] 2D } SubProgram "
           "\"gles3 \" { \"!!GLES3\" SetTexture 0 [_MainTex] 2D } } } } Fallback Off }";
}

Material* s_FrameSwapMaterial = nullptr;
void SwapFrameChannels(Object*, Object* source, Object* destination)
{
    Blit(static_cast<Texture*>(source), static_cast<RenderTexture*>(destination), s_FrameSwapMaterial, -1, true);
}

using cameratest::Rgb;

class ForwardGLTest : public cameratest::GLFrameTest
{
protected:
    Material* MakeLitMaterial(const ColorRGBAf& color, Shader* shader = nullptr)
    {
        if (shader == nullptr)
        {
            if (m_LitShader == nullptr)
                m_LitShader = MakeShader(cameratest::ContentShader("Demo-Lit.shader"));
            shader = m_LitShader;
        }
        Material* material = Material::CreateForShader(shader, 0);
        Track(*material);
        material->SetColor(FastPropertyName("_Color").index, color);
        return material;
    }
    // The built-in plane's extent: 10 x 10 in the xz plane, facing +y.
    MeshRenderer& MakePlane(const Vector3f& position, Material* material)
    {
        Mesh& mesh = MakeMesh();
        const Vector3f p[4] = {{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}};
        const Vector3f n[4] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
        mesh.SetVertices(p, 4);
        mesh.SetNormals(n, 4);
        const UInt16 tri[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh.SetIndices(tri, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
        return AddRenderer(MakeObject("Plane", position, "MeshFilter", "MeshRenderer"), mesh, material);
    }
    // The built-in cube's shape, scaled: edge 2 x half.
    MeshRenderer& MakeCube(const Vector3f& position, float half, Material* material)
    {
        Mesh& mesh = MakeMesh();
        std::vector<Vector3f> p, n;
        std::vector<UInt16> tri;
        for (int axis = 0; axis < 3; ++axis)
            for (float side : {-1.0f, 1.0f})
            {
                Vector3f normal(0, 0, 0), u(0, 0, 0), v(0, 0, 0);
                normal[axis] = side;
                u[(axis + 1) % 3] = half;
                v[(axis + 2) % 3] = half;
                const UInt16 base = UInt16(p.size());
                for (const auto& c : {std::pair(-1.0f, -1.0f), std::pair(-1.0f, 1.0f), std::pair(1.0f, 1.0f), std::pair(1.0f, -1.0f)})
                {
                    p.push_back(normal * half + u * c.first + v * c.second);
                    n.push_back(normal);
                }
                for (UInt16 i : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}) // both windings
                    tri.push_back(UInt16(base + i));
            }
        mesh.SetVertices(p.data(), int(p.size()));
        mesh.SetNormals(n.data(), int(n.size()));
        EXPECT_TRUE(mesh.SetIndices(tri.data(), int(tri.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit));
        return AddRenderer(MakeObject("Cube", position, "MeshFilter", "MeshRenderer"), mesh, material);
    }
    MeshRenderer& AddRenderer(GameObject& go, Mesh& mesh, Material* material)
    {
        static_cast<MeshFilter*>(go.QueryComponentExactClassID(kMeshFilterClassID))->SetSharedMesh(&mesh);
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(go.QueryComponentExactClassID(kMeshRendererClassID));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(material, 0);
        return renderer;
    }
    Light& MakeSun(const Quaternionf& rotation, const ColorRGBAf& color, float intensity)
    {
        GameObject& go = MakeObject("Sun", Vector3f(0, 20, 0));
        static_cast<Transform*>(go.GetTransformComponent())->SetRotation(rotation);
        Light* light = CreateObjectFromCode<Light>();
        go.AttachComponent(*light);
        light->SetType(kLightDirectional);
        light->SetColor(color);
        light->SetIntensity(intensity);
        return *light;
    }
    Shader* m_LitShader = nullptr;
};
} // namespace

TEST_F(ForwardGLTest, SolidColourClearFillsTheWindow)
{
    Fill(1.0f, 0.0f, 0.0f);
    Camera& camera = MakeCamera(Vector3f(0, 0, 0), Quaternionf(), kCameraClearSolidColor,
                                ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    Frame(camera);
    const std::vector<UInt8> pixels = ReadDisplay();
    ExpectAt(pixels, 0.5f, 0.5f, {0, 0, 255}, "centre");
    ExpectAt(pixels, 0.02f, 0.02f, {0, 0, 255}, "corner");
}

const float kQuarterTurn = 1.5707963f;

// Demo/Lit: colour x (light x N.L x 2 + ambient x 2); straight down onto the plane N.L = 1, no
// ambient: 0.25 x 2 = half the colour.
TEST_F(ForwardGLTest, DirectionalLightLightsThePlane)
{
    Fill(1.0f, 0.0f, 0.0f);
    const Quaternionf down = EulerToQuaternion(Vector3f(kQuarterTurn, 0, 0));
    Camera& camera = MakeCamera(Vector3f(0, 10, 0), down, kCameraClearSolidColor, ColorRGBAf(0, 0, 0, 1));
    MakePlane(Vector3f(0, 0, 0), MakeLitMaterial(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f)));
    MakeSun(down, ColorRGBAf(1, 1, 1, 1), 0.25f);
    Frame(camera);
    const std::vector<UInt8> pixels = ReadDisplay();
    ExpectAt(pixels, 0.5f, 0.5f, {64, 32, 128}, "lit plane");
}

// A cube floating over the plane, the sun 45 degrees off the vertical along +z
// with hard shadows: the plane is lit at 2 x 0.5 x cos 45 = 0.707 except in the
// cube's shadow, 1.5 further along +z than the cube, which is black. The light
// asks for the largest map: level 3's native map is filtered bilinearly, and at
// the lowest resolution (about 0.46 units a texel over the 59-unit stable fit)
// that filter would leave no fully shadowed texel under a one-unit cube.
TEST_F(ForwardGLTest, CubeCastsAHardShadowOnTheLitPlane)
{
    m_Queries.shadows = 1;
    SetCameraSettings(m_Queries);
    Fill(1.0f, 0.0f, 0.0f);
    Camera& camera = MakeCamera(Vector3f(0, 10, 0), EulerToQuaternion(Vector3f(kQuarterTurn, 0, 0)),
                                kCameraClearSolidColor, ColorRGBAf(0, 0, 0, 1));
    MeshRenderer& plane = MakePlane(Vector3f(0, 0, 0), MakeLitMaterial(ColorRGBAf(1, 1, 1, 1), MakeShader(ShadowReceiverShader())));
    plane.SetCastShadows(false);
    MakeCube(Vector3f(0, 1.5f, 0), 0.5f, MakeLitMaterial(ColorRGBAf(1, 1, 1, 1)));
    Light& sun = MakeSun(EulerToQuaternion(Vector3f(kQuarterTurn / 2, 0, 0)), ColorRGBAf(1, 1, 1, 1), 0.5f);
    ShadowSettings shadows = sun.GetShadows();
    shadows.m_Type = kShadowHard;
    shadows.m_Resolution = 3;
    sun.SetShadows(shadows);
    Frame(camera);
    const std::vector<UInt8> pixels = ReadDisplay();
    // +z is up on the screen, the display's rows top first: floor z is at 0.5 - z / 10 / tan 30 / 2.
    auto row = [](float z) { return 0.5f - z / 10.0f / 0.57735f * 0.5f; };
    ExpectAt(pixels, 0.5f, row(1.8f), {0, 0, 0}, "in the shadow");
    ExpectAt(pixels, 0.5f, row(-1.8f), {180, 180, 180}, "lit, before the cube");
    ExpectAt(pixels, 0.3f, row(1.8f), {180, 180, 180}, "lit, beside the shadow");
}

// Level 0's ground: a 30 x 30 Demo/Lit plane that casts into the map it
// receives from, seen from 3 up along +z (the far ground at a grazing angle),
// the sun 50 degrees high: the caster pass's depth bias and slope offset keep
// all of it lit (0.5 x 2 x sin 50 = 0.766), without stripes of self-shadow.
TEST_F(ForwardGLTest, TheSunLeavesASelfShadowingGroundEvenlyLit)
{
    m_Queries.shadows = 1;
    SetCameraSettings(m_Queries);
    Fill(1.0f, 0.0f, 0.0f);
    Camera& camera = MakeCamera(Vector3f(0, 3, -10), Quaternionf(), kCameraClearSolidColor, ColorRGBAf(0, 0, 0, 1));
    MeshRenderer& ground = MakePlane(Vector3f(0, 0, 5), MakeLitMaterial(ColorRGBAf(1, 1, 1, 1)));
    static_cast<Transform*>(ground.GetGameObject()->GetTransformComponent())->SetLocalScale(Vector3f(3, 1, 3));
    Light& sun = MakeSun(Quaternionf(0.2988f, 0.6409f, -0.2988f, 0.6409f), ColorRGBAf(1, 1, 1, 1), 0.5f);
    ShadowSettings shadows = sun.GetShadows();
    shadows.m_Type = kShadowHard;
    sun.SetShadows(shadows);
    const size_t lent = GetTempRenderTexturePool()->GetLentCount();
    Frame(camera);
    EXPECT_EQ(GetTempRenderTexturePool()->GetLentCount(), lent) << "the shadow map went back after the frame";
    const std::vector<UInt8> pixels = ReadDisplay();
    const int lit = int(255.0f * 0.766f + 0.5f);
    // The far edge of the ground is at 0.59 of the height.
    for (float fy = 0.6f; fy < 0.99f; fy += 0.01f)
        for (float fx = 0.02f; fx < 0.99f; fx += 0.02f)
            ExpectAt(pixels, fx, fy, {lit, lit, lit}, "lit ground");
}

// Depth only: the colour stays, the depth buffer is cleared (the display was
// filled with depth 0, which would hide the plane).
TEST_F(ForwardGLTest, DepthOnlyClearKeepsTheColourAndClearsTheDepth)
{
    const float red[4] = {1, 0, 0, 1};
    Device().Clear(kClearAll, red, 0.0f, 0);
    const Quaternionf down = EulerToQuaternion(Vector3f(kQuarterTurn, 0, 0));
    Camera& camera = MakeCamera(Vector3f(0, 10, 0), down, kCameraClearDepthOnly, ColorRGBAf(0, 0, 1, 1));
    MakePlane(Vector3f(0, 0, 0), MakeLitMaterial(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f)));
    MakeSun(down, ColorRGBAf(1, 1, 1, 1), 0.25f);
    Frame(camera);
    const std::vector<UInt8> pixels = ReadDisplay();
    ExpectAt(pixels, 0.5f, 0.5f, {64, 32, 128}, "plane");
    ExpectAt(pixels, 0.02f, 0.02f, {255, 0, 0}, "kept colour");
}

// The camera manager's frame: a render-texture camera (depth -1, 128 x 128)
// draws the lit plane first, the main camera then shows its image on a quad.
TEST_F(ForwardGLTest, RenderTextureCameraImageIsDrawnOnAQuadByTheMainCamera)
{
    Fill(1.0f, 0.0f, 0.0f);
    RenderTexture* target = CreateObjectFromCode<RenderTexture>();
    Track(*target);
    target->SetWidth(128);
    target->SetHeight(128);
    target->SetDepthFormat(kDepthFormat16);
    ASSERT_TRUE(target->Create());

    const Quaternionf down = EulerToQuaternion(Vector3f(kQuarterTurn, 0, 0));
    Camera& offscreen = MakeCamera(Vector3f(0, 10, 0), down, kCameraClearSolidColor, ColorRGBAf(0, 1, 0, 1));
    offscreen.SetDepth(-1.0f);
    offscreen.SetTargetTexture(target);
    offscreen.SetCullingMask(1u << 0);
    MakePlane(Vector3f(0, 0, 0), MakeLitMaterial(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f)));
    MakeSun(down, ColorRGBAf(1, 1, 1, 1), 0.25f);

    Camera& main = MakeCamera(Vector3f(0, 0, 0), Quaternionf(), kCameraClearSolidColor, ColorRGBAf(0, 0, 1, 1));
    main.SetCullingMask(1u << 1);
    Material* textured = Material::CreateForShader(MakeShader(TexturedShader()), 0);
    Track(*textured);
    textured->SetTexture(FastPropertyName("_MainTex").index, target);
    GameObject& quad = MakeObject("Quad", Vector3f(-0.5f, -0.5f, 2.0f), "MeshFilter", "MeshRenderer");
    quad.SetLayer(1);
    AddRenderer(quad, MakeQuadMesh(false, true), textured);

    GetCameraModuleHooks().RenderCameras();
    const std::vector<UInt8> pixels = ReadDisplay();
    ExpectAt(pixels, 0.5f, 0.5f, {64, 32, 128}, "the texture's plane on the quad");
    ExpectAt(pixels, 0.02f, 0.02f, {0, 0, 255}, "the main camera's clear");
}

// A final image filter on the main camera: the frame goes through the filter's
// texture and reaches the display with red and blue swapped.
TEST_F(ForwardGLTest, FinalImageFilterSwapsTheFramesChannels)
{
    Fill(1.0f, 0.0f, 0.0f);
    const Quaternionf down = EulerToQuaternion(Vector3f(kQuarterTurn, 0, 0));
    Camera& camera = MakeCamera(Vector3f(0, 10, 0), down, kCameraClearSolidColor, ColorRGBAf(0, 0, 0, 1));
    MakePlane(Vector3f(0, 0, 0), MakeLitMaterial(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f)));
    MakeSun(down, ColorRGBAf(1, 1, 1, 1), 0.25f);
    s_FrameSwapMaterial = Material::CreateForShader(MakeShader(TexturedShader("Test/Swap", "bgra", "Cull Off ZTest Always ZWrite Off")), 0);
    Track(*s_FrameSwapMaterial);
    ImageFilter filter;
    filter.component = &camera;
    filter.renderFunction = &SwapFrameChannels;
    camera.AddImageFilter(filter);
    Device().BeginFrame();
    Frame(camera);
    const std::vector<UInt8> pixels = ReadDisplay();
    Device().EndFrame();
    camera.RemoveImageFilter(filter);
    ExpectAt(pixels, 0.5f, 0.5f, {128, 32, 64}, "swapped plane");
    if (Material* material = GetBlitCopyMaterial())
        DestroyObjectChecked(material);
}

void FillWhite(Texture2D&, UInt8* pixel, int, int, int, int)
{
    pixel[0] = pixel[1] = pixel[2] = pixel[3] = 255;
}

// The scene's halo manager draws at queue 3000 of the camera's frame, with
// the built-in halo shader added onto the clear (a white falloff: the halo's
// own colour); a halo on a layer that the camera leaves out is not drawn.
TEST_F(ForwardGLTest, HalosAreDrawnInTheCamerasFrame)
{
    Fill(1.0f, 0.0f, 0.0f);
    Camera& camera = MakeCamera(Vector3f(0, 0, 0), Quaternionf(), kCameraClearSolidColor, ColorRGBAf(0, 0, 1, 1));
    camera.SetCullingMask(~(1u << 3));
    ScriptMapper* mapper = CreateObjectFromCode<ScriptMapper>();
    Track(*mapper);
    mapper->m_Shaders.Add(PPtr<Shader>(MakeShader(cameratest::ContentShader("Internal-Halo.shader"))),
                          EngineString("Hidden/Internal-Halo"));
    GameManager* savedMapper = GetManagerPtrFromContext(kScriptMapperSlot);
    SetManagerPtrInContext(kScriptMapperSlot, mapper);
    Texture2D* falloff = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, &FillWhite, false);
    ASSERT_NE(falloff, nullptr);
    Track(*falloff);
    const int falloffName = FastPropertyName("_HaloFalloff").index;
    ShaderKit::g_GlobalProperties->SetTexture(falloffName, falloff);

    HaloManager* halos = CreateObjectFromCode<HaloManager>(); // registers at queue 3000 as it loads
    Track(*halos);
    const int shown = halos->AddHalo(), hidden = halos->AddHalo();
    halos->UpdateHalo(shown, Vector3f(0, 0, 5), ColorRGBA32(200, 100, 50, 255), 1.0f, 1u << 0);
    halos->UpdateHalo(hidden, Vector3f(2, 0, 5), ColorRGBA32(200, 100, 50, 255), 1.0f, 1u << 3);
    Frame(camera);
    const std::vector<UInt8> pixels = ReadDisplay();
    ShaderKit::g_GlobalProperties->SetTexture(falloffName, nullptr);
    SetManagerPtrInContext(kScriptMapperSlot, savedMapper);
    if (Material* material = GetHaloMaterial())
        DestroyObjectChecked(material);

    // x on the plane 5 away is at 0.5 + x / (5 tan 30 x aspect) / 2 of the width.
    const float aspect = float(m_Width) / float(m_Height);
    ExpectAt(pixels, 0.5f, 0.5f, {200, 100, 255}, "the halo over the clear");
    ExpectAt(pixels, 0.5f + 2.0f / (5.0f * 0.57735f * aspect) * 0.5f, 0.5f, {0, 0, 255}, "the halo on layer 3");
    ExpectAt(pixels, 0.02f, 0.02f, {0, 0, 255}, "the clear");
}
