#pragma once
// Test support of passes, subshaders and runtime shaders on the recording
// device.
//
// PassTest: a recording device (with render surfaces, so grab passes copy)
// installed for each test, the shader kit started, the graphics caps, the
// global keywords, the camera services, the stencil switch, the error-shader
// hooks and the grab registry put back afterwards, and the console and the
// log captured apart (Console(), log). Passes, programs and runtime shaders
// are built directly from the helpers below.
//
//     class MyTest : public passtest::PassTest {};
//     TEST_F(MyTest, Draws)
//     {
//         ShaderKit::Pass* pass = MakePass();
//         pass->ApplyPass(0, Sheet(), nullptr);
//         EXPECT_EQ(Device().CountCalls("SetBlendState"), 1u);
//     }
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include "Runtime/Shaders/ShaderKit/Pass.h"
#include "Runtime/Shaders/ShaderKit/Program.h"
#include "Runtime/Shaders/ShaderKit/ShaderTags.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/CameraView.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"

namespace passtest
{
inline scenetest::SceneTestClass<Texture> s_PassTextureClass;
inline scenetest::SceneTestClass<RenderTexture> s_PassRenderTextureClass;

inline int Name(const char* property) { return FastPropertyName(property).index; }
inline ShaderKit::FloatVal Literal(float value) { return ShaderKit::FloatVal{value, -1}; }
inline ShaderKit::FloatVal Bound(const char* property) { return ShaderKit::FloatVal{0.0f, Name(property)}; }
inline ShaderKit::VectorVal LiteralVector(float x, float y, float z, float w)
{
    ShaderKit::VectorVal v;
    v.x = Literal(x);
    v.y = Literal(y);
    v.z = Literal(z);
    v.w = Literal(w);
    return v;
}

// A GPU program as the device would make it; GLSL kind or another.
class StubGpuProgram : public GpuProgram
{
public:
    explicit StubGpuProgram(bool glsl, bool failed = false)
    {
        m_Type = glsl ? kGpuProgramGLSLES : kGpuProgramUnknown;
        m_NotSupported = failed;
    }
};

// A variant with a stub GPU program whose channels bind the given (source,
// target) pairs and whose parameter set reads the given vector properties.
struct VariantDesc
{
    ShaderKeywordSet keywords;
    bool glsl = true;
    bool failed = false;
    std::vector<std::pair<int, int>> channels;
    std::vector<const char*> vectorParams;
    bool perFogParams = false; // one parameter set per fog mode (else one shared set)
};

inline ShaderKit::SubProgram* MakeVariant(const VariantDesc& desc)
{
    ShaderKit::SubProgram* variant = new ShaderKit::SubProgram();
    CreateGpuProgramOutput output;
    output.perFogModeParameters = desc.perFogParams ? 1 : 0;
    output.parameters = std::make_unique<GpuProgramParameters>();
    for (size_t i = 0; i < desc.vectorParams.size(); ++i)
        output.parameters->AddVectorParam(int(i) * 16, GpuProgramParameters::kValueFloat, 4, desc.vectorParams[i], -1,
                                          nullptr);
    output.parameters->Build();
    if (!desc.channels.empty())
    {
        output.channels = std::make_unique<ChannelAssigns>();
        for (auto [source, target] : desc.channels)
            output.channels->Bind(source, target);
    }
    variant->Adopt(new StubGpuProgram(desc.glsl, desc.failed), output);
    return variant;
}

// A program of shaderType with the variants, holding one reference (the caller's).
inline ShaderKit::Program* MakeProgram(int shaderType, const std::vector<VariantDesc>& variants)
{
    ShaderKit::Program* program = VELMO_NEW(ShaderKit::Program, kMemShader)(int(variants.size()), shaderType);
    for (const VariantDesc& desc : variants)
        program->AddSubProgram(MakeVariant(desc), desc.keywords);
    return program;
}

// The camera rendering now, as a test describes it.
class TestCameras : public CameraViews
{
public:
    bool GetCurrentView(CameraView& view) override
    {
        view = CameraView();
        view.pixelRect = pixelRect;
        view.renderRect = renderRect;
        view.projection = projection;
        view.hdr = hdr;
        return camera != nullptr;
    }
    int GetSceneFogMode() override { return sceneFog; }

    Object* camera = nullptr;
    Rectf pixelRect, renderRect;
    Matrix4x4f projection;
    bool hdr = false;
    int sceneFog = 0;
};

// The surface-recording device that also keeps what the last SetShadersThreadable got.
class PassTestDevice : public SurfaceRecordingDevice
{
public:
    void SetShadersThreadable(GpuProgram* programs[], const GpuProgramParameters* params[],
                              const UInt8* paramBuffers[]) override
    {
        SurfaceRecordingDevice::SetShadersThreadable(programs, params, paramBuffers);
        for (int type = 0; type < kShaderTypeCount; ++type)
        {
            lastPrograms[type] = programs[type];
            lastParams[type] = params[type];
            lastValues[type].clear();
            if (paramBuffers[type] != nullptr && params[type] != nullptr)
                lastValues[type].assign(paramBuffers[type], paramBuffers[type] + params[type]->GetValuesSize());
        }
    }
    // The floats of a slot's last value buffer.
    std::vector<float> LastFloats(int type) const
    {
        std::vector<float> floats(lastValues[type].size() / sizeof(float));
        if (!floats.empty())
            std::memcpy(floats.data(), lastValues[type].data(), floats.size() * sizeof(float));
        return floats;
    }
    void SetInvertProjection(bool invert) { m_InvertProjectionMatrix = invert; }
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override
    {
        SurfaceRecordingDevice::SetBlendState(state, alphaRef);
        lastBlend = state;
    }
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override
    {
        SurfaceRecordingDevice::SetStencilState(state, stencilRef);
        lastStencil = state;
    }

    const DeviceBlendState* lastBlend = nullptr;
    const DeviceStencilState* lastStencil = nullptr;

    GpuProgram* lastPrograms[kShaderTypeCount] = {};
    const GpuProgramParameters* lastParams[kShaderTypeCount] = {};
    std::vector<UInt8> lastValues[kShaderTypeCount];
};

class PassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scenetest::EnsureModuleRuntime<&DeclareShadersClasses>();
        m_Caps = gGraphicsCaps;
        gGraphicsCaps.hasRenderToTexture = true;
        gGraphicsCaps.npotRenderTextureLevel = 2;
        gGraphicsCaps.maxRenderTextureSize = 4096;
        for (bool& supported : gGraphicsCaps.supportsRenderTextureFormat)
            supported = true;
        m_PreviousDevice = IsGfxDevicePresent() ? &GetGfxDevice() : nullptr;
        m_Device = std::make_unique<PassTestDevice>();
        SetGfxDevice(m_Device.get());
        ShaderKit::InitShaderKit();
        CreateTempRenderTexturePool();
        g_ShaderKeywords = ShaderKeywordSet();
        m_Log = std::make_unique<LogCapture>();
    }
    void TearDown() override
    {
        for (ShaderKit::Pass* pass : m_Passes)
            pass->Release();
        m_Passes.clear();
        ShaderKit::ReleaseGrabTextures();
        if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
            pool->ReleaseAll();
        DestroyTempRenderTexturePool();
        m_Log.reset();
        SetCameraViews(nullptr);
        SetGlobalStencilSwitch(true);
        ShaderKit::SetErrorShaderHooks(ShaderKit::ErrorShaderHooks());
        g_ShaderKeywords = ShaderKeywordSet();
        ShaderKit::CleanupShaderKit();
        SetCurrentShaderName("");
        SetGfxDevice(m_PreviousDevice);
        m_Device.reset();
        gGraphicsCaps = m_Caps;
    }

    PassTestDevice& Device() { return *m_Device; }
    ShaderKit::PropertySheet& Sheet() { return m_Sheet; }
    std::string Console() { return m_Log->Console(); }
    LogCapture& Log() { return *m_Log; }
    void ClearOutput() { m_Log->Clear(); }
    // The errors the log received, in order.
    std::vector<std::string> Errors()
    {
        std::vector<std::string> out;
        for (const LogCapture::Entry& entry : m_Log->Entries())
            if (entry.type == kLogTypeError)
                out.push_back(entry.message);
        return out;
    }
    // The argument texts of the recorded calls of one name, in order.
    std::vector<std::string> CallsNamed(const char* name) const
    {
        std::vector<std::string> out;
        for (const RecordedCall& call : m_Device->GetCalls())
            if (call.name == name)
                out.push_back(call.arguments);
        return out;
    }

    // A normal pass with the parser's default state, its first device states made (key 0).
    ShaderKit::Pass* MakePass(const char* name = "")
    {
        ShaderKit::Pass* pass = ShaderKit::Pass::Create(ShaderKit::kPassNormal);
        pass->name = name;
        SetDefaultState(pass->state);
        pass->state.GetOrCreateDeviceStates(0, ShaderKit::g_GlobalProperties);
        m_Passes.push_back(pass);
        return pass;
    }
    // The values of a pass whose text sets nothing.
    static void SetDefaultState(ShaderKit::ShaderState& state)
    {
        state.depth.zTest = Literal(4);
        state.depth.zWrite = Literal(1);
        state.raster.cullMode = Literal(2);
        state.blend.srcBlend = state.blend.srcBlendAlpha = Literal(1);
        state.blend.dstBlend = state.blend.dstBlendAlpha = Literal(0);
        state.blend.colorMask = Literal(15);
        state.fogMode = -1;
        state.fogStart = Bound("velmo_FogStart");
        state.fogEnd = Bound("velmo_FogEnd");
        state.fogDensity = Bound("velmo_FogDensity");
        state.fogColor.vectorPropertyIndex = Name("velmo_FogColor");
    }
    // Sets a tag of the pass (key and value interned).
    static void Tag(ShaderKit::ShaderTagMap& tags, const char* key, const char* value)
    {
        tags[ShaderKit::GetShaderTag(key)] = ShaderKit::GetShaderTag(value);
    }
    // Another reference to a pass of MakePass (to hand to a subshader, which takes it over).
    static ShaderKit::Pass* Share(ShaderKit::Pass* pass)
    {
        pass->Retain();
        return pass;
    }

private:
    GraphicsCaps m_Caps;
    GfxDevice* m_PreviousDevice = nullptr;
    std::unique_ptr<PassTestDevice> m_Device;
    std::unique_ptr<LogCapture> m_Log;
    ShaderKit::PropertySheet m_Sheet;
    std::vector<ShaderKit::Pass*> m_Passes; // the fixture's references, dropped first in TearDown
};
} // namespace passtest
