// Particle and trail frames on the process's real device, drawn by a real
// camera with the content folder's alpha-blended particle shader, every
// channel within 1 of the committed frames (Fixtures/*.png). The textures
// differ along u and v, so the frames show how the texture coordinates land.
// VELMO_UPDATE_GOLDEN=1 rewrites the fixtures from the frames drawn: look at
// them before committing.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraModuleHooksInstall.h"
#include "Runtime/Camera/CameraSettings.h"
#include "Runtime/Camera/CameraViewsInstall.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Tests/GLTestSupport.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image/Image.h"
#include "Runtime/GfxDevice/Image/ImageCodecs.h"
#include "Runtime/GfxDevice/Image/ImageView.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/Tests/DisplayFixtureSupport.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/Particles/TrailRenderer.h"
#include "Runtime/Particles/Tests/ParticleFixture.h"
#include "Runtime/Scene/CameraModuleHooks.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/CameraView.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Textures/Texture2D.h"

namespace particlepixeltest
{
class ParticlePixelTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        particletest::EnsureParticleRuntime();
        GfxDeviceGLESTest::SetUp();
        if (IsSkipped())
            return;
        m_Caps = gGraphicsCaps;
        m_OwnPool = GetTempRenderTexturePool() == nullptr;
        CreateTempRenderTexturePool();
        m_OwnSheet = ShaderKit::g_GlobalProperties == nullptr;
        ShaderKit::CreateGlobalProperties();
        m_Width = GetGfxTestDisplay()->GetWidth();
        m_Height = GetGfxTestDisplay()->GetHeight();
        SetCameraSettings(CameraSettings{.renderingPath = 1, .shadows = 0, .shadowDistance = 50.0f, .pixelLightCount = 1});
        InstallCameraModuleHooks();
        // Tests below the camera module answer the current camera with their own views.
        m_SavedViews = &GetCameraViews();
        InstallCameraViews();
        m_SavedWindow = GetCameraManager().GetWindowRect();
        GetCameraModuleHooks().SetCameraWindowRect(0, 0, m_Width, m_Height);
        // The particle tests' clock: 100 s, time manager restarted.
        scenetest::s_FrameClock = 100.0;
        SetTimeSinceStartupOverride(&scenetest::FrameClock);
        GetTimeManager().SetFixedDeltaTime(0.02f);
        GetTimeManager().ResetTime();
        GetTimeManager().Update();
        GetTimeManager().Update();
        SetParticleSettings(ParticleSettings());
    }
    void TearDown() override
    {
        if (GetGfxTestLevel() == 0)
            return;
        ParticleSystem::SyncJobs();
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectChecked(object);
        RenderTexture::SetActive(nullptr);
        GetCameraManager().SetWindowRect(m_SavedWindow);
        SetCameraSettings(CameraSettings());
        SetCameraViews(m_SavedViews);
        if (m_OwnPool)
        {
            GetTempRenderTexturePool()->ReleaseAll();
            DestroyTempRenderTexturePool();
        }
        if (m_OwnSheet)
            ShaderKit::DestroyGlobalProperties();
        SetTimeSinceStartupOverride(nullptr);
        gGraphicsCaps = m_Caps;
        GfxDeviceGLESTest::TearDown();
    }

    template<class T> T& Track(T& object)
    {
        m_Objects.push_back(object.GetInstanceID());
        return object;
    }
    GameObject& MakeObject(const char* name, const Vector3f& position, const Quaternionf& rotation,
                           const char* component = nullptr)
    {
        GameObject& go = Track(*CreateGameObject(EngineString(name), "Transform", component, nullptr));
        TransformOf(go).SetPositionAndRotation(position, rotation);
        return go;
    }
    // Added once the object stands where it is drawn, as a loaded one would: a system added first and
    // moved after would emit as if its emitter had travelled there.
    template<class T> static T& Add(GameObject& go, const char* name)
    {
        Component* component = AddComponentByName(go, name, nullptr);
        EXPECT_NE(component, nullptr) << name;
        return *static_cast<T*>(component);
    }
    static Transform& TransformOf(GameObject& go) { return *static_cast<Transform*>(go.GetTransformComponent()); }

    // A perspective camera at (0, 0, -10) looking along +z over a dark blue background.
    Camera& MakeCamera()
    {
        GameObject& go = MakeObject("Camera", Vector3f(0, 0, -10), Quaternionf::identity(), "Camera");
        Camera& camera = *static_cast<Camera*>(go.QueryComponentExactClassID(kCameraClassID));
        camera.SetClearFlags(2);
        camera.SetBackgroundColor(ColorRGBAf(0.1f, 0.1f, 0.2f, 1.0f));
        camera.SetRenderingPathSetting(kRenderPathForward);
        return camera;
    }
    // The content's "Particles/Alpha Blended" shader on the texture.
    Material& MakeAlphaBlendedMaterial(Texture2D& texture)
    {
        Shader& shader = Track(*static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0)));
        shader.SetScript(EngineString(cameratest::ContentShader("Particle-AlphaBlended.shader").c_str()));
        EXPECT_TRUE(shader.IsSupported()) << "Content/Shaders/Particle-AlphaBlended.shader";
        Material& material = Track(*Material::CreateForShader(&shader, 0));
        material.SetTexture(FastPropertyName("_MainTex").index, &texture);
        return material;
    }
    // A 2 x 2 sheet: the content's soft texture (32 x 32, clamped, no mipmaps, converted from the PNG as the
    // content builder converts it) with each tile tinted its own colour. Each tile holds a quarter of the soft
    // dot, brightest at the sheet's centre, so a tile drawn mirrored, swapped or turned the other way shows.
    Texture2D& MakeSheetTexture()
    {
        EngineString bytes;
        Image image;
        const std::string path = std::string(VELMO_CONTENT_SHADERS) + "/../Textures/soft.png";
        EXPECT_TRUE(ReadStringFromFile(&bytes, EngineString(path.c_str())) &&
                    DecodePNGToImage(bytes.c_str(), bytes.size(), image))
            << path;
        Texture2D& texture = Track(*CreateObjectFromCode<Texture2D>());
        texture.InitTexture(image.GetWidth(), image.GetHeight(), kTexFormatRGBA32, 0, 1, 0);
        ImageView texels;
        EXPECT_TRUE(texture.GetImageView(texels));
        texels.CopyConverted(image, 0);
        // Frames 0..3 run along the top row, then the bottom one; image rows start at the bottom.
        const ColorRGBA32 tints[4] = {ColorRGBA32(60, 120, 255, 255), ColorRGBA32(255, 60, 60, 255),
                                      ColorRGBA32(60, 255, 90, 255), ColorRGBA32(255, 230, 80, 255)};
        const int width = texels.GetWidth(), height = texels.GetHeight();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const ColorRGBA32& tint = tints[(y < height / 2 ? 2 : 0) + (x < width / 2 ? 0 : 1)];
                UInt8* texel = texels.GetData() + size_t(y) * texels.GetRowBytes() + size_t(x) * 4;
                texel[0] = UInt8(texel[0] * tint.r / 255);
                texel[1] = UInt8(texel[1] * tint.g / 255);
                texel[2] = UInt8(texel[2] * tint.b / 255);
            }
        texture.SetWrapMode(kTexWrapClamp);
        texture.UpdateImageDataKeepMipmaps();
        return texture;
    }
    // 4 x 2, clamped: dimming along u, red at v = 0 and blue at v = 1.
    Texture2D& MakeRampTexture()
    {
        Texture2D& texture = Track(*CreateObjectFromCode<Texture2D>());
        texture.InitTexture(4, 2, kTexFormatRGBA32, 0, 1, 0);
        const UInt8 ramp[4] = {255, 200, 150, 100};
        const ColorRGBA32 rows[2] = {ColorRGBA32(255, 100, 100, 255), ColorRGBA32(100, 160, 255, 255)};
        UInt8* texel = texture.GetRawImageData();
        for (const ColorRGBA32& row : rows)
            for (UInt8 dim : ramp)
            {
                *texel++ = UInt8(row.r * dim / 255);
                *texel++ = UInt8(row.g * dim / 255);
                *texel++ = UInt8(row.b * dim / 255);
                *texel++ = 255;
            }
        texture.SetWrapMode(kTexWrapClamp);
        texture.UpdateImageDataKeepMipmaps();
        return texture;
    }
    // One camera frame, as the camera manager runs it (the cull brings pending renderers into the scene).
    static void Render(Camera& camera)
    {
        CameraCullingResults results;
        camera.Cull(results);
        camera.Render(results, kRenderFlagSetRenderTarget);
    }

    // The display against Fixtures/name, within 1 per channel.
    void ExpectFrame(const char* name)
    {
        ExpectDisplayMatchesFixture(ReadDisplay(), std::string(VELMO_TEST_FIXTURES) + "/" + name, name);
    }

    std::vector<SInt32> m_Objects;
    GraphicsCaps m_Caps;
    Rectf m_SavedWindow;
    CameraViews* m_SavedViews = nullptr;
    bool m_OwnPool = false, m_OwnSheet = false;
    int m_Width = 0, m_Height = 0;
};

// A fountain: a cone pointing up from below the view's centre, seeded and prewarmed by one cycle, turned by a
// start rotation, its quads showing the sheet's yellow bottom-right tile (frame 3) that turns orange and
// transparent over each particle's life.
TEST_F(ParticlePixelTest, APrewarmedLoopingSystemMatchesTheFrame)
{
    Camera& camera = MakeCamera();
    Material& material = MakeAlphaBlendedMaterial(MakeSheetTexture());
    GameObject& go = MakeObject("Fountain", Vector3f(0, -3, 0), EulerToQuaternion(Vector3f(-kPI * 0.5f, 0, 0)));
    ParticleSystem& system = Add<ParticleSystem>(go, "ParticleSystem");
    ParticleSystemRenderer& renderer =
        *static_cast<ParticleSystemRenderer*>(go.QueryComponent(kParticleSystemRendererClassID));
    renderer.SetMaterial(PPtr<Material>(&material), 0);

    ParticleSystemReadOnlyState& ro = system.GetReadOnlyState();
    ro.lengthInSec = 2.0f;
    ro.looping = true;
    ro.prewarm = true;
    ro.randomSeed = 4242;
    ro.moveWithTransform = false;
    InitialModule& initial = system.GetInitialModule();
    particletest::SetConstant(initial.startLifetime, 2.0f);
    particletest::SetConstant(initial.startSpeed, 3.0f);
    particletest::SetConstant(initial.startSize, 1.2f);
    particletest::SetConstant(initial.startRotation, 0.5f);
    EmissionModule& emission = system.GetEmissionModule();
    emission.enabled = true;
    emission.m_Type = kEmissionTypeTime;
    particletest::SetConstant(emission.rate, 12.0f);
    ShapeModule& shape = system.GetShapeModule();
    shape.enabled = true;
    shape.radius = 0.5f;
    shape.angle = 20.0f;
    ColorModule& color = system.GetColorModule();
    color.enabled = true;
    const GradientColorKey colors[2] = {{ColorRGBAf(1.0f, 1.0f, 1.0f), 0.0f}, {ColorRGBAf(1.0f, 0.45f, 0.3f), 1.0f}};
    const GradientAlphaKey alphas[3] = {{1.0f, 0.0f}, {0.9f, 0.5f}, {0.0f, 1.0f}};
    color.gradient.minMaxState = kMinMaxGradientGradient;
    color.gradient.maxGradient.SetKeys(colors, 2, alphas, 3);
    UVModule& sheet = system.GetUVModule();
    sheet.enabled = true;
    sheet.tilesX = 2;
    sheet.tilesY = 2;
    particletest::SetConstant(sheet.frameOverTime, 0.75f);
    particletest::Restart(system);

    // One frame after the prewarm: its bounds reach the renderer, which joins the scene at the cull.
    particletest::StepFrames(1.0f / 30.0f);
    ASSERT_GT(system.GetParticleCount(), 15u) << "prewarmed by a cycle";
    Render(camera);
    ExpectFrame("particles-fountain.png");
}
// A tracer swept along a wave across the view, over half a second more than its trail lasts: the ribbon
// narrows from the object to the tail and fades from white through yellow and orange to a transparent red,
// on the ramp texture: dimmer towards the tail, its v = 0 edge red and its v = 1 edge blue.
TEST_F(ParticlePixelTest, ATrailBehindAMovingObjectMatchesTheFrame)
{
    Camera& camera = MakeCamera();
    Material& material = MakeAlphaBlendedMaterial(MakeRampTexture());
    GameObject& go = MakeObject("Tracer", Vector3f(-4, 0, 0), Quaternionf::identity(), "TrailRenderer");
    TrailRenderer& trail = *static_cast<TrailRenderer*>(go.QueryComponent(kTrailRendererClassID));
    trail.SetMaterial(PPtr<Material>(&material), 0);
    trail.m_Time = 1.0f;
    trail.m_StartWidth = 0.8f;
    trail.m_EndWidth = 0.1f;
    trail.m_MinVertexDistance = 0.1f;
    const ColorRGBA32 keys[kTrailColorCount] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 240, 80, 230),
                                               ColorRGBA32(255, 150, 40, 170), ColorRGBA32(230, 60, 30, 90),
                                               ColorRGBA32(200, 20, 20, 0)};
    std::copy(keys, keys + kTrailColorCount, trail.m_Colors.keys);

    // 30 frames of 1/20 s: the points older than a second have dropped out.
    const float dt = 0.05f;
    for (int k = 1; k <= 30; ++k)
    {
        scenetest::s_FrameClock += dt;
        GetTimeManager().Update();
        const float x = -4.0f + 0.25f * float(k);
        TransformOf(go).SetPosition(Vector3f(x, 1.5f * std::sin(x * 1.3f), 0.0f));
        FlushRendererUpdates();
    }
    EXPECT_GE(trail.GetPointCount(), 19u);
    EXPECT_LE(trail.GetPointCount(), 21u);
    // In the same frame, a last move of about 0.08, under m_MinVertexDistance: no point is recorded, and the
    // strip's head is drawn at the object, past the newest point.
    const size_t points = trail.GetPointCount();
    TransformOf(go).SetPosition(Vector3f(3.58f, 1.5f * std::sin(3.58f * 1.3f), 0.0f));
    Render(camera);
    EXPECT_EQ(points, trail.GetPointCount());
    ExpectFrame("trail-wave.png");
}
} // namespace particlepixeltest
