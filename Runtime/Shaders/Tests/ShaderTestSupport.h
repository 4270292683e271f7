#pragma once
// Test support of shader assets, their build and their lookup by name.
//
// ShaderTest: the module's classes, the recording device (renderer 8 unless
// a test sets another), a ScriptMapper in slot 4 and built-in resources that
// serve an error shader made from kTestErrorShader. Shaders made with
// MakeShader are destroyed at the end of the test, the error shader last,
// then the shared error form is cleaned up.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include "Runtime/Shaders/ShaderKit/SubShader.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

namespace shadertest
{
// One fixed-function pass in magenta: runs on every device.
inline const char* const kTestErrorShader =
    "Shader \"Hidden/InternalErrorShader\" { SubShader { Pass { Color (1,0,1,1) } } Fallback Off }";

// A shader of one fixed-function pass named passName (upper case).
inline std::string SimpleShader(const std::string& name, const std::string& passName = "BASE",
                                const std::string& extra = std::string())
{
    return "Shader \"" + name + "\" { SubShader { Pass { Name \"" + passName + "\" Color (1,1,1,1) } } " + extra +
           " }";
}

// A pass whose vertex program no device takes: the pass cannot run.
inline const char* const kUnsupportedPass = "Pass { Name \"NOPE\" Program \"vp\" { SubProgram { \"!!ARBvp1.0\" } } }";

// While alive, the device reports no fixed-function support (passes then
// need programs, and unsupported passes are removed one by one).
class NoFixedFunction
{
public:
    NoFixedFunction() : m_Saved(gGraphicsCaps.hasFixedFunction) { gGraphicsCaps.hasFixedFunction = false; }
    ~NoFixedFunction() { gGraphicsCaps.hasFixedFunction = m_Saved; }

private:
    bool m_Saved;
};

class ErrorShaderResources : public BuiltinResourceHooks
{
public:
    Object* GetBuiltinResource(int classID, const char* fileName) override
    {
        ++requests;
        if (classID == kShaderClassID && std::string(fileName) == "Internal-ErrorShader.shader")
            return errorShader;
        return nullptr;
    }
    Shader* errorShader = nullptr;
    int requests = 0;
};

class ShaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        materialtest::EnsureMaterialRuntime();
        m_Device->SetRenderer(8);
        m_SavedResources = &GetBuiltinResourceHooks();
        SetBuiltinResourceHooks(&m_Resources);
        m_SavedMapper = GetManagerPtrFromContext(kScriptMapperSlot);
        m_Mapper = CreateObjectFromCode<ScriptMapper>();
        SetManagerPtrInContext(kScriptMapperSlot, m_Mapper);
    }
    void TearDown() override
    {
        for (auto it = m_Shaders.rbegin(); it != m_Shaders.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        m_Shaders.clear();
        if (m_ErrorShader != nullptr)
            DeleteObject(m_ErrorShader);
        Shader::CleanupErrorShader();
        Shader::CleanupErrorShaderQueue();
        SetManagerPtrInContext(kScriptMapperSlot, m_SavedMapper);
        DeleteObject(m_Mapper);
        SetBuiltinResourceHooks(m_SavedResources);
    }

    // A new shader of text (not registered by name).
    Shader* MakeShader(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        m_Shaders.push_back(shader->GetInstanceID());
        shader->SetScript(EngineString(text));
        return shader;
    }
    // The same, registered in the ScriptMapper under its declared name.
    Shader* MakeNamedShader(const std::string& text)
    {
        Shader* shader = MakeShader(text);
        m_Mapper->m_Shaders.Add(PPtr<Shader>(shader), shader->GetShaderName());
        return shader;
    }
    // The error shader, loaded through the built-in resources.
    Shader* LoadErrorShader()
    {
        m_ErrorShader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        m_ErrorShader->SetScript(EngineString(kTestErrorShader));
        m_Resources.errorShader = m_ErrorShader;
        Shader::LoadErrorShader();
        return m_ErrorShader;
    }
    void Forget(Shader* shader)
    {
        m_Shaders.erase(std::remove(m_Shaders.begin(), m_Shaders.end(), shader->GetInstanceID()), m_Shaders.end());
    }

    ScopedRecordingGfxDevice m_Device;
    ErrorShaderResources m_Resources;
    BuiltinResourceHooks* m_SavedResources = nullptr;
    GameManager* m_SavedMapper = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_ErrorShader = nullptr;
    std::vector<SInt32> m_Shaders;
};

inline int PassCountOf(const Shader& shader, int subShader = 0)
{
    const ShaderKit::ParsedShader* runtime = shader.GetShaderKitShader();
    return runtime != nullptr && subShader < runtime->GetSubShaderCount() ? runtime->GetSubShader(subShader).passCount
                                                                           : -1;
}
} // namespace shadertest
