#pragma once
// Test support of canvas items and UI renderers.
//
// UIRendererTest: the engine's classes with the modules below the UI's and
// its own (once per process), a recording device and the log captured for
// each test, game objects and components made from code (destroyed in
// TearDown), materials over small shaders, and quads of canvas vertices.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasItems.h"
#include "Runtime/UI/UIRegistration.h"
#include "Runtime/UI/UIRenderer.h"

namespace uirenderertest
{
// The modules below the UI's, then its own (as the program's module list runs them).
inline void DeclareUIRendererTestModules()
{
    DeclareTexturesClasses();
    DeclareShadersClasses();
    DeclareMeshClasses();
    DeclareCameraClasses();
    DeclareUIClasses();
}

// A material shader with the stencil properties a UI shader has.
inline const char* const kStencilShader =
    "Shader \"Test/UIStencil\" { Properties { _Stencil (\"Stencil\", Float) = 1 "
    "_StencilOp (\"Stencil op\", Float) = 0 _ColorMask (\"Colour mask\", Float) = 15 } "
    "SubShader { Pass { Color (1,1,1,1) } } }";
// The same without "_Stencil".
inline const char* const kPlainShader =
    "Shader \"Test/UIPlain\" { Properties { _StencilOp (\"Stencil op\", Float) = 0 "
    "_ColorMask (\"Colour mask\", Float) = 15 } SubShader { Pass { Color (1,1,1,1) } } }";

// The quad (x, y)-(x + w, y + h) at z 0 in one colour, uv 0..1.
inline std::vector<UI::CanvasVertex> Quad(float x, float y, float w, float h,
                                          ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255))
{
    return {
        {Vector3f(x, y, 0.0f), color, Vector2f(0.0f, 0.0f)},
        {Vector3f(x, y + h, 0.0f), color, Vector2f(0.0f, 1.0f)},
        {Vector3f(x + w, y + h, 0.0f), color, Vector2f(1.0f, 1.0f)},
        {Vector3f(x + w, y, 0.0f), color, Vector2f(1.0f, 0.0f)},
    };
}

class UIRendererTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override
    {
        scenetest::EnsureModuleRuntime<&DeclareUIRendererTestModules>();
        m_Device = std::make_unique<ScopedRecordingGfxDevice>();
        m_Log = std::make_unique<LogCapture>();
    }
    void TearDown() override
    {
        DestroyObjects();
        m_Log.reset();
        m_Device.reset();
    }
    void RunFrame() override {}

    LogCapture& Log() { return *m_Log; }
    int CountLogged(LogType type)
    {
        int count = 0;
        for (const LogCapture::Entry& entry : m_Log->Entries())
            count += entry.type == type ? 1 : 0;
        return count;
    }

    // A material over a new shader of text; both destroyed in TearDown.
    Material& MakeMaterial(const char* shaderText)
    {
        Shader* shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        shader->SetScript(EngineString(shaderText));
        Material* material = Material::CreateForShader(shader, 0);
        // The material first: it goes before its shader.
        m_Objects.push_back(material->GetInstanceID());
        m_Objects.push_back(shader->GetInstanceID());
        return *material;
    }

    // A game object holding a component of T (and its transform), below parent when given.
    template<class T>
    T& MakeWith(const char* name, GameObject* parent = nullptr, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject& go =
            MakeGameObject(name, position, Quaternionf::identity(), parent != nullptr ? &TransformOf(*parent) : nullptr);
        return AddComponent<T>(go);
    }

    std::unique_ptr<ScopedRecordingGfxDevice> m_Device;
    std::unique_ptr<LogCapture> m_Log;
};
} // namespace uirenderertest
