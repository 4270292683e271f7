// One frame on the process's real device: a world-space canvas drawn by a
// camera and an overlay canvas over it, both with the content folder's UI
// shader, every channel within 1 of the committed frame (Fixtures/canvas-frame.png).
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraModuleHooksInstall.h"
#include "Runtime/Camera/CameraSettings.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/GLTestSupport.h"
#include "Runtime/GfxDevice/Tests/DisplayFixtureSupport.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/Scene/CameraModuleHooks.h"
#include "Runtime/Scene/FixedSizeScreen.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Tests/CanvasTestSupport.h"

namespace canvaspixeltest
{
using UI::Canvas;
using uirenderertest::Quad;

// Fixes what the picture depends on, namely screen size, camera settings and window rectangle, and
// puts shared state back afterwards. Objects are tracked by instance ID for the teardown.
class CanvasPixelTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        scenetest::EnsureModuleRuntime<&uirenderertest::DeclareUIRendererTestModules>();
        GfxDeviceGLESTest::SetUp();
        // When the base fixture skips the test, none of the state below is set up.
        if (IsSkipped())
            return;
        // Read before the pool is created, so that TearDown destroys only a pool this fixture
        // made. The property sheet below follows the same rule.
        m_OwnPool = GetTempRenderTexturePool() == nullptr;
        CreateTempRenderTexturePool();
        m_OwnSheet = ShaderKit::g_GlobalProperties == nullptr;
        ShaderKit::CreateGlobalProperties();
        m_Width = GetGfxTestDisplay()->GetWidth();
        m_Height = GetGfxTestDisplay()->GetHeight();
        m_Screen = std::make_unique<FixedSizeScreen>(m_Width, m_Height);
        SetCameraSettings(CameraSettings{.renderingPath = 1, .shadows = 0, .shadowDistance = 50.0f, .pixelLightCount = 1});
        InstallCameraModuleHooks();
        // Has to be taken before the next line replaces the window rectangle; TearDown restores
        // it.
        m_SavedWindow = GetCameraManager().GetWindowRect();
        GetCameraModuleHooks().SetCameraWindowRect(0, 0, m_Width, m_Height);
        UI::InitializeCanvasManager();
    }
    void TearDown() override
    {
        if (GetGfxTestLevel() == 0)
            return;
        // The queue goes first, since its renderers still refer to the mesh and materials of
        // objects destroyed next.
        if (RendererScene* scene = GetRendererScenePtr())
            scene->ClearIntermediateRenderers();
        // Newest first, so quads go before their canvas, and the material before its shader. An ID
        // that no longer resolves, because the object is already gone, is skipped.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectChecked(object);
        // No render texture should stay active when the pool releases its textures below.
        RenderTexture::SetActive(nullptr);
        GetCameraManager().SetWindowRect(m_SavedWindow);
        SetCameraSettings(CameraSettings());
        m_Screen.reset();
        if (m_OwnPool)
        {
            GetTempRenderTexturePool()->ReleaseAll();
            DestroyTempRenderTexturePool();
        }
        if (m_OwnSheet)
            ShaderKit::DestroyGlobalProperties();
        GfxDeviceGLESTest::TearDown();
    }

    // Keeps the ID instead of a pointer, which could dangle by teardown, and returns its argument
    // so that it can wrap a creation call.
    template<class T> T& Track(T& object)
    {
        m_Objects.push_back(object.GetInstanceID());
        return object;
    }
    GameObject& MakeObject(const char* name, const Vector3f& position, const char* first, const char* second = nullptr,
                           GameObject* parent = nullptr)
    {
        // The component names end at the first null, so leaving out second simply ends the list
        // one name earlier.
        GameObject& go = Track(*CreateGameObject(EngineString(name), "Transform", first, second, nullptr));
        Transform& transform = *static_cast<Transform*>(go.GetTransformComponent());
        // The parent is set before the position, which is therefore relative to that parent.
        if (parent != nullptr)
            transform.SetParent(static_cast<Transform*>(parent->GetTransformComponent()), Transform::kLocalPositionStays);
        transform.SetLocalPosition(position);
        return go;
    }
    Canvas& MakeCanvas(const char* name, int renderMode, const Vector3f& position)
    {
        GameObject& go = MakeObject(name, position, "RectTransform");
        Canvas& canvas = *CreateObjectFromCode<Canvas>();
        // The mode is set before attaching, so the canvas already has it when it joins the game
        // object. Only the game object is tracked, not the canvas itself.
        canvas.SetRenderMode(renderMode);
        go.AttachComponent(canvas);
        return canvas;
    }
    // A 4 x 4 texture of one colour, point-sampled.
    Texture2D& MakeTexture(UInt8 r, UInt8 g, UInt8 b, UInt8 a)
    {
        Texture2D& texture = Track(*CreateObjectFromCode<Texture2D>());
        texture.InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 0);
        const UInt8 texel[4] = {r, g, b, a};
        // 16 texels of 4 bytes fill 64 bytes, the last one starting at byte 60.
        for (int i = 0; i < 16; ++i)
            std::memcpy(texture.GetRawImageData() + i * 4, texel, 4);
        texture.SetFilterMode(kTexFilterNearest);
        texture.UpdateImageDataKeepMipmaps();
        return texture;
    }
    void AddQuad(Canvas& canvas, Material& material, Texture2D& texture, float x, float y, float w, float h,
                 ColorRGBA32 color)
    {
        // The object sits at its canvas's origin, so x and y in the vertices alone place the quad.
        GameObject& go = MakeObject("quad", Vector3f(0, 0, 0), "RectTransform", "UIRenderer", canvas.GetGameObject());
        UI::UIRenderer& renderer = *go.QueryComponent<UI::UIRenderer>();
        const std::vector<UI::CanvasVertex> quad = Quad(x, y, w, h, color);
        renderer.SetVertices(quad.data(), 4);
        renderer.SetMaterial(&material, &texture);
    }

    std::vector<SInt32> m_Objects;
    std::unique_ptr<FixedSizeScreen> m_Screen;
    Rectf m_SavedWindow;
    bool m_OwnPool = false, m_OwnSheet = false;
    int m_Width = 0, m_Height = 0;
};

TEST_F(CanvasPixelTest, AWorldSpaceAndAnOverlayCanvasMatchTheFrame)
{
    Shader& shader = Track(*static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0)));
    shader.SetScript(EngineString(cameratest::ContentShader("UI-Default.shader").c_str()));
    // Stops here if the shader can't run on this device, as a picture comparison would then say
    // nothing about the canvases.
    ASSERT_TRUE(shader.IsSupported());
    Material& material = Track(*Material::CreateForShader(&shader, 13));

    GameObject& eye = MakeObject("camera", Vector3f(0, 0, -10), "Camera");
    Camera& camera = *static_cast<Camera*>(eye.QueryComponentExactClassID(kCameraClassID));
    camera.SetClearFlags(2);
    // An opaque blue background lets the half-transparent green show its blending.
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
    camera.SetRenderingPathSetting(kRenderPathForward);
    camera.SetOrthographic(true);
    // The orthographic size is half the view's height, so the view is 8 units high and the 4-unit
    // square fills half of it.
    camera.SetOrthographicSize(4);

    Texture2D& white = MakeTexture(255, 255, 255, 255);
    Texture2D& red = MakeTexture(255, 0, 0, 255);
    // In the world: a green square of half the view's height at half alpha.
    Canvas& world = MakeCanvas("world", Canvas::kWorldSpace, Vector3f(0, 0, 0));
    // The square's vertices are opaque, so its transparency comes from the canvas alone. The white
    // band below does the reverse, with 128 in its vertex colour.
    world.SetAlpha(0.5f);
    AddQuad(world, material, white, -2, -2, 4, 4, ColorRGBA32(0, 255, 0, 255));
    // On the screen, in pixels from its centre (y up): a red texture at the lower left, a
    // half-transparent white band over the middle.
    Canvas& overlay = MakeCanvas("overlay", Canvas::kScreenSpaceOverlay, Vector3f(0, 0, 0));
    // With the origin at the centre, a screen 320 wide would put the red quad's left edge at -160
    // + 10 = -150, 10 pixels in from the border. The band spans the full width, from y -8 to 8.
    const float halfW = m_Width * 0.5f, halfH = m_Height * 0.5f;
    AddQuad(overlay, material, red, -halfW + 10, -halfH + 10, 40, 30, ColorRGBA32(255, 255, 255, 255));
    AddQuad(overlay, material, white, -halfW, -8, float(m_Width), 16, ColorRGBA32(255, 255, 255, 128));

    // The order matters: layout sizes the overlay to the screen, and the world-space canvas must
    // be queued before Cull, which collects what the camera then renders.
    UI::UpdateCanvasLayouts();
    UI::RenderWorldSpaceCanvases();
    CameraCullingResults results;
    camera.Cull(results);
    camera.Render(results, kRenderFlagSetRenderTarget);
    // Depth nearer than anything: the overlay still draws, its depth test being "always".
    const float unused[4] = {0, 0, 0, 0};
    // Only depth is cleared, so the camera's colours stay for the overlay to blend over.
    Device().Clear(kClearDepth, unused, 0.0f, 0);
    UI::RenderOverlayCanvases();
    // Read back only after both canvases are drawn, so a single comparison covers the camera pass
    // and the overlay together.
    ExpectDisplayMatchesFixture(ReadDisplay(), std::string(VELMO_TEST_FIXTURES) + "/canvas-frame.png",
                                "canvas-frame.png");
}
} // namespace canvaspixeltest
