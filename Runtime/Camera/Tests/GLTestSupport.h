#pragma once
// Camera tests on the process's real device (level 2 or 3 on the headless
// display), pixels read back within 2. `GLTest`: the camera runtime, the
// device, a temporary render-texture pool and the global shader sheet; caps
// put back afterwards. `GLFrameTest` adds what whole camera frames need, set
// up as the player sets it up: the shell gives the camera manager its window,
// cameras sit on game objects, meshes on mesh renderers.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraModuleHooksInstall.h"
#include "Runtime/Camera/CameraSettings.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Scene/CameraModuleHooks.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace cameratest
{
// A shader source of the demo's content folder.
inline std::string ContentShader(const char* name)
{
    std::ifstream file(std::string(VELMO_CONTENT_SHADERS) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Rgb
{
    int r, g, b;
};

class GLTest : public GfxDeviceGLESTest, public meshtest::MeshObjects
{
protected:
    void SetUp() override
    {
        EnsureCameraRuntime();
        GfxDeviceGLESTest::SetUp();
        if (IsSkipped())
            return;
        m_Caps = gGraphicsCaps;
        m_OwnPool = GetTempRenderTexturePool() == nullptr;
        CreateTempRenderTexturePool();
        m_OwnSheet = ShaderKit::g_GlobalProperties == nullptr;
        ShaderKit::CreateGlobalProperties();
        const HeadlessDisplay& display = *GetGfxTestDisplay();
        m_Width = display.GetWidth();
        m_Height = display.GetHeight();
    }
    void TearDown() override
    {
        if (GetGfxTestLevel() == 0)
            return;
        RenderTexture::SetActive(nullptr);
        if (m_OwnPool)
        {
            GetTempRenderTexturePool()->ReleaseAll();
            DestroyTempRenderTexturePool();
        }
        DestroyAll();
        if (m_OwnSheet)
            ShaderKit::DestroyGlobalProperties();
        gGraphicsCaps = m_Caps;
        GfxDeviceGLESTest::TearDown();
    }

    // Destroyed with the test.
    Shader* MakeShader(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        Track(*shader);
        shader->SetScript(EngineString(text.c_str()));
        EXPECT_TRUE(shader->IsSupported());
        return shader;
    }
    void Fill(float r, float g, float b)
    {
        const float color[4] = {r, g, b, 1.0f};
        Device().Clear(kClearAll, color, 1.0f, 0);
    }
    // The pixel at (fx, fy) of the display's width and height, rows top first.
    void ExpectAt(const std::vector<UInt8>& pixels, float fx, float fy, Rgb want, const char* what)
    {
        ASSERT_EQ(pixels.size(), size_t(m_Width) * m_Height * 4);
        const int x = int(fx * m_Width), y = int(fy * m_Height);
        const UInt8* at = &pixels[(size_t(y) * m_Width + x) * 4];
        const int expected[3] = {want.r, want.g, want.b};
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(int(at[c]) - expected[c]), 2)
                << what << " at " << x << ", " << y << " component " << c << ": " << int(at[c]) << ", want "
                << expected[c];
    }

    GraphicsCaps m_Caps;
    bool m_OwnPool = false, m_OwnSheet = false;
    int m_Width = 0, m_Height = 0;
};

class GLFrameTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (IsSkipped())
            return;
        SetCameraSettings(m_Queries);
        // As the shell does once its surface exists.
        InstallCameraModuleHooks();
        m_SavedWindow = GetCameraManager().GetWindowRect();
        GetCameraModuleHooks().SetCameraWindowRect(0, 0, m_Width, m_Height);
    }
    void TearDown() override
    {
        if (GetGfxTestLevel() == 0)
            return;
        RenderTexture::SetActive(nullptr);
        DestroyAll();
        GetCameraManager().SetWindowRect(m_SavedWindow);
        SetCameraSettings(CameraSettings());
        GLTest::TearDown();
    }

    // An active game object with a transform at the position and up to three components more.
    GameObject& MakeObject(const char* name, const Vector3f& position, const char* component = nullptr,
                           const char* more = nullptr, const char* last = nullptr)
    {
        GameObject* go = CreateGameObject(EngineString(name), "Transform", component, more, last, nullptr);
        Track(*go);
        static_cast<Transform*>(go->GetTransformComponent())->SetPosition(position);
        return *go;
    }
    Camera& MakeCamera(const Vector3f& position, const Quaternionf& rotation, UInt32 clearFlags,
                       const ColorRGBAf& background)
    {
        GameObject& go = MakeObject("Camera", position, "Camera");
        static_cast<Transform*>(go.GetTransformComponent())->SetRotation(rotation);
        Camera& camera = *static_cast<Camera*>(go.QueryComponentExactClassID(kCameraClassID));
        camera.SetClearFlags(clearFlags);
        camera.SetBackgroundColor(background);
        camera.SetRenderingPathSetting(kRenderPathForward);
        return camera;
    }
    // One full frame of the camera, as the camera manager runs it.
    static void Frame(Camera& camera)
    {
        CameraCullingResults results;
        camera.Cull(results);
        camera.Render(results, kRenderFlagSetRenderTarget);
    }

    // The settings a frame reads: forward rendering, one pixel light, shadows
    // out to 50 as the test sets them (then set again).
    CameraSettings m_Queries{.renderingPath = 1, .shadows = 0, .shadowDistance = 50.0f, .pixelLightCount = 1};
    Rectf m_SavedWindow;
};
} // namespace cameratest
