#pragma once
// Camera tests on the recording device: a device with back-buffer surface
// records (640 x 480), a camera manager with a 480 x 320 window at (10, 20),
// and cameras on game objects. Caps, queries and the screen manager are put
// back afterwards.
#include <gtest/gtest.h>
#include <memory>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraSettings.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Scene/ScreenManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"

namespace cameratest
{
// A screen with a chosen display count and stereo flag.
class TestScreenManager final : public ScreenManager
{
public:
    TestScreenManager(int displays, bool stereo) : m_Displays(displays), m_Stereo(stereo) {}
    int GetDisplayCount() const override { return m_Displays; }
    bool IsStereoscopic() const override { return m_Stereo; }

private:
    int m_Displays;
    bool m_Stereo;
};

class CameraFixture : public scenetest::ModuleTest
{
protected:
    void SetUp() override
    {
        EnsureCameraRuntime();
        m_SavedCaps = gGraphicsCaps;
        gGraphicsCaps.shaderLevel = 30;
        m_PreviousDevice = IsGfxDevicePresent() ? &GetGfxDevice() : nullptr;
        SetGfxDevice(&device);
        SetCameraSettings(queries);
        if (GetCameraManagerPtr() == nullptr)
        {
            CreateCameraManager();
            m_MadeManager = true;
        }
        GetCameraManager().SetWindowRect(Rectf(10.0f, 20.0f, 480.0f, 320.0f));
    }
    void TearDown() override
    {
        DestroyObjects();
        if (m_MadeManager)
            DestroyCameraManager();
        if (m_ReplacedScreen)
            InitScreenManager(nullptr);
        SetCameraSettings(CameraSettings());
        SetGfxDevice(m_PreviousDevice);
        gGraphicsCaps = m_SavedCaps;
    }
    void RunFrame() override {}

    Camera& MakeCamera(const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f),
                       const Quaternionf& rotation = Quaternionf::identity())
    {
        GameObject& go = MakeGameObject("Camera", position, rotation);
        return AddComponent<Camera>(go);
    }
    // The process's screen manager until TearDown.
    void UseScreen(int displays, bool stereo)
    {
        InitScreenManager(new TestScreenManager(displays, stereo));
        m_ReplacedScreen = true;
    }

    SurfaceRecordingDevice device;
    // The camera module's settings (the rendering path and anti-aliasing the
    // camera reads); a test sets them again after a change.
    CameraSettings queries;

private:
    GraphicsCaps m_SavedCaps;
    GfxDevice* m_PreviousDevice = nullptr;
    bool m_MadeManager = false;
    bool m_ReplacedScreen = false;
};
} // namespace cameratest
