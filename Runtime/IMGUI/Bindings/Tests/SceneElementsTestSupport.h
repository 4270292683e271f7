#pragma once
// The fixture of the screen elements' rows and the scene's mouse messages: the scripting runtime with the camera,
// both physics modules and the screen elements declared, their bindings and the GUI module's registered, a camera
// manager with a 400 x 300 window over the recording device, and the physics fixture's objects (destroyed in
// TearDown) and kit.
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include "Runtime/Camera/Bindings/CameraScriptBindings.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/IMGUI/Bindings/IMGUIScriptBindings.h"
#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Physics/Bindings/PhysicsScriptBindings.h"
#include "Runtime/Physics2D/Bindings/Physics2DScriptBindings.h"
#include "Runtime/Physics2D/Physics2DRegistration.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace sceneelementstest
{
// The classes join the scripting tests' one engine start.
struct ClassesForScripts
{
    ClassesForScripts()
    {
        auto& declarations = scenetest::TestClassDeclarations();
        declarations.emplace(kTexture2DClassID, &DeclareTexturesClasses);
        declarations.emplace(kShaderClassID, &DeclareShadersClasses);
        declarations.emplace(kMeshClassID, &DeclareMeshClasses);
        declarations.emplace(kCameraClassID, &DeclareCameraClasses);
        declarations.emplace(kPhysicsManagerClassID, &DeclarePhysicsClasses);
        declarations.emplace(kPhysics2DSettingsClassID, &DeclarePhysics2DClasses);
        declarations.emplace(kGUILayerClassID, &DeclareClass<GUILayer>);
        declarations.emplace(kGUIElementClassID, &DeclareClass<GUIElement>);
        declarations.emplace(kGUITextureClassID, &DeclareClass<GUITexture>);
        declarations.emplace(kGUITextClassID, &DeclareClass<GUIText>);
    }
};
inline ClassesForScripts s_Classes;

constexpr float kWindowWidth = 400.0f, kWindowHeight = 300.0f;

class SceneElementsTest : public physicstest::PhysicsTest
{
protected:
    void SetUp() override
    {
        monotest::EnsureMonoRuntime();
        RegisterCameraScriptBindings();
        RegisterPhysicsScriptBindings();
        RegisterPhysics2DScriptBindings();
        RegisterIMGUIScriptBindings();
        StartTest();
        GetPhysics2DSettings().Reset();
        if (GetCameraManagerPtr() == nullptr)
        {
            CreateCameraManager();
            m_MadeCameraManager = true;
        }
        GetCameraManager().SetWindowRect(Rectf(0.0f, 0.0f, kWindowWidth, kWindowHeight));
    }
    void TearDown() override
    {
        DestroyObjects();
        if (m_MadeCameraManager)
            DestroyCameraManager();
        UnregisterPhysicsScriptBindings();
        physicstest::PhysicsTest::TearDown();
    }

public:
    // For builders outside the fixture (a test's table of worlds).
    using scenetest::ModuleTest::AddComponent;
    using scenetest::ModuleTest::MakeObject;
    using scenetest::ModuleTest::TransformOf;

    // A camera at the origin (60 degree field of view over the whole window).
    Camera& MakeCamera(const char* name, const Quaternionf& rotation = Quaternionf::identity(), float depth = 0.0f,
                       int clearFlags = 1)
    {
        GameObject& go = MakeGameObject(name, Vector3f(0.0f, 0.0f, 0.0f), rotation);
        Camera& camera = AddComponent<Camera>(go);
        camera.SetDepth(depth);
        camera.SetClearFlags(clearFlags);
        return camera;
    }
    // A GUITexture whose rectangle is the inset around its position (viewport fractions): scale 0.
    GUITexture& MakeGUITexture(GameObject& go, const Rectf& inset)
    {
        TransformOf(go).SetLocalScale(Vector3f(0.0f, 0.0f, 0.0f));
        GUITexture& texture = AddComponent<GUITexture>(go);
        texture.SetPixelInset(inset);
        return texture;
    }

    template<class R, class T>
    static managed::Ref<R> TwinOf(T& object)
    {
        return managed::Ref<R>(dynamic_cast<R*>(GetOrCreateScriptingObject(&object)));
    }

private:
    ScopedRecordingGfxDevice m_Device;
    bool m_MadeCameraManager = false;
};
} // namespace sceneelementstest
