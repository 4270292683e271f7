#pragma once
// The effects tests' fixture: the camera runtime, the recording device, a
// ScriptMapper in slot 4 with the shaders a test registers, and a camera
// views stand-in whose current camera has a fixed pixel size (the temporary
// texture pool sizes its textures by it). The halos and flares read the
// camera module's own current camera: MakeCurrentCamera gives them one.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"
#include "Runtime/Textures/CameraView.h"

namespace effectstest
{
// A shader of passCount fixed-function passes.
inline std::string PassShader(const std::string& name, int passCount = 1)
{
    std::string text = "Shader \"" + name + "\" { SubShader { ";
    for (int i = 0; i < passCount; ++i)
        text += "Pass { Color (1,1,1,1) } ";
    return text + "} }";
}

class StandInCameraViews final : public CameraViews
{
public:
    bool GetCurrentView(CameraView& view) override
    {
        view = CameraView();
        view.pixelRect = view.renderRect = Rectf(0.0f, 0.0f, 64.0f, 32.0f);
        view.worldToCamera = worldToCamera;
        view.projection = projection;
        return current != nullptr;
    }

    Object* current = nullptr;
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
};

class EffectsTest : public scenetest::ModuleTest
{
protected:
    void RunFrame() override {}
    void SetUp() override
    {
        // The runtime starts without a device, as the program's does.
        cameratest::EnsureCameraRuntime();
        m_DeviceScope = std::make_unique<ScopedRecordingGfxDevice>();
        m_Device = &**m_DeviceScope;
        m_Device->SetRenderer(8);
        // The sheet's texel-size companions point into the device's values: it goes with the device.
        m_OwnSheet = ShaderKit::g_GlobalProperties == nullptr;
        ShaderKit::CreateGlobalProperties();
        m_SavedMapper = GetManagerPtrFromContext(kScriptMapperSlot);
        m_Mapper = CreateObjectFromCode<ScriptMapper>();
        SetManagerPtrInContext(kScriptMapperSlot, m_Mapper);
        m_SavedViews = &GetCameraViews();
        SetCameraViews(&m_Camera);
        if (CameraManager* manager = GetCameraManagerPtr())
            manager->SetCurrentCamera(nullptr);
    }
    void TearDown() override
    {
        // The module's own views go back: later tests render through real cameras.
        SetCameraViews(m_SavedViews);
        DestroyObjects();
        for (SInt32 id : m_Kept)
            if (Object* object = Object::IDToPointer(id))
                DeleteObject(object);
        m_Kept.clear();
        SetManagerPtrInContext(kScriptMapperSlot, m_SavedMapper);
        DeleteObject(m_Mapper);
        if (m_OwnSheet)
            ShaderKit::DestroyGlobalProperties();
        m_Device = nullptr;
        m_DeviceScope.reset();
    }

    // A camera the camera manager renders now, seeing through the stand-in's view matrix.
    Camera& MakeCurrentCamera()
    {
        Camera& camera = AddComponent<Camera>(MakeGameObject("Camera"));
        camera.SetWorldToCameraMatrix(m_Camera.worldToCamera);
        GetCameraManager().SetCurrentCamera(&camera);
        return camera;
    }
    // Registered under its name; destroyed with the test.
    Shader* MakeNamedShader(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        shader->SetScript(EngineString(text));
        m_Mapper->m_Shaders.Add(PPtr<Shader>(shader), shader->GetShaderName());
        Keep(shader);
        return shader;
    }
    // Destroyed at the end of the test (materials first: keep them after their shaders).
    void Keep(Object* object)
    {
        if (object != nullptr)
            m_Kept.insert(m_Kept.begin(), object->GetInstanceID());
    }

    std::unique_ptr<ScopedRecordingGfxDevice> m_DeviceScope;
    RecordingGfxDevice* m_Device = nullptr;
    bool m_OwnSheet = false;
    StandInCameraViews m_Camera;
    CameraViews* m_SavedViews = nullptr;
    GameManager* m_SavedMapper = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    std::vector<SInt32> m_Kept;
};

// Saves the capability fields the tests change and puts them back.
class ScopedCaps
{
public:
    ScopedCaps() : m_Saved(gGraphicsCaps) {}
    ~ScopedCaps() { gGraphicsCaps = m_Saved; }

private:
    GraphicsCaps m_Saved;
};
} // namespace effectstest
