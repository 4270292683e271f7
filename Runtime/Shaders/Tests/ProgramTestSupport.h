#pragma once
// Test support of the GPU programs: a recording device of any renderer type
// whose program creation needs no GL, and a fixture that installs it.
//
// ProgramTestDevice makes a stand-in program for the GLSL texts its renderer
// takes ("!!GLES" on 8 and 10, "!!GLES3" on 11); other texts go to the
// device's own dispatch, which reaches no GL for them. Words in a stand-in's
// text shape what creation reports:
//   "#fail"         the program reports itself unsupported;
//   "#error"        creation adds the message "stand-in error" (line 3);
//   "#textures=N"   its parameters hold N texture parameters;
//   "#nochannels"   no channel assignment (else vertex -> position, normal -> normal);
//   "#fog"          one parameter set per fog mode (else one shared set).
//
//     class MyTest : public programtest::ProgramTest {};
//     TEST_F(MyTest, Builds)
//     {
//         UseRenderer(8);
//         ShaderKit::SubProgram* sub = ShaderKit::CreateSubProgram(...);
//     }
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"

namespace programtest
{
// Built-in keywords stand for any keywords: the registry's 64 names are shared by the whole test process.
inline const char* const kKeywordA = "LIGHTMAP_ON";
inline const char* const kKeywordB = "DIRLIGHTMAP_ON";
inline const char* const kKeywordC = "VERTEXLIGHT_ON";

class StandInGpuProgram : public GpuProgram
{
public:
    explicit StandInGpuProgram(bool failed)
    {
        m_Type = kGpuProgramGLSLES;
        m_NotSupported = failed;
    }
};

class ProgramTestDevice : public RecordingGfxDevice
{
public:
    void SetRenderer(int rendererType) { m_Renderer = GfxDeviceRenderer(rendererType); }
    // Sizes registered, "|"-joined.
    std::string registeredBuffers;

    void RegisterConstantBuffer(int nameIndex, int size) override
    {
        Record("RegisterConstantBuffer", std::to_string(nameIndex) + ", " + std::to_string(size));
        registeredBuffers += (registeredBuffers.empty() ? "" : "|") + std::to_string(size);
    }

    GpuProgram* CreateGpuProgram(const char* source, CreateGpuProgramOutput& output) override
    {
        const std::string text = source != nullptr ? source : "";
        Record("CreateGpuProgram", text);
        const int renderer = GetRenderer();
        const bool gles3 = text.rfind("!!GLES3", 0) == 0;
        const bool gles = !gles3 && text.rfind("!!GLES", 0) == 0;
        if (!(gles3 && renderer == 11) && !(gles && (renderer == 8 || renderer == 10)))
            return RecordingGfxDevice::CreateGpuProgram(source, output);
        output.perFogModeParameters = Has(text, "#fog") ? 1 : 0;
        output.parameters = std::make_unique<GpuProgramParameters>();
        const size_t textures = text.find("#textures=");
        if (textures != std::string::npos)
        {
            const int count = std::atoi(text.c_str() + textures + 10);
            for (int unit = 0; unit < count; ++unit)
                output.parameters->AddTextureParam(unit, unit, ("_StandInTex" + std::to_string(unit)).c_str(), 2,
                                                   output.usedNames);
        }
        if (!Has(text, "#nochannels"))
        {
            output.channels = std::make_unique<ChannelAssigns>();
            output.channels->Bind(kShaderChannelVertex, 1);
            output.channels->Bind(kShaderChannelNormal, 3);
        }
        if (Has(text, "#error"))
            output.GetErrors().AddError("stand-in error", 3, false, false);
        return new StandInGpuProgram(Has(text, "#fail"));
    }

private:
    static bool Has(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }
};

// Installs a ProgramTestDevice (renderer 8 to begin with) as the one device
// and restores the caps and the previous device afterwards.
class ProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = gGraphicsCaps;
        m_Previous = IsGfxDevicePresent() ? &GetGfxDevice() : nullptr;
        m_Device = std::make_unique<ProgramTestDevice>();
        m_Device->SetRenderer(8);
        SetGfxDevice(m_Device.get());
        ShaderKeywordRegistry::Create();
    }
    void TearDown() override
    {
        SetGfxDevice(m_Previous);
        m_Device.reset();
        gGraphicsCaps = m_SavedCaps;
    }

    ProgramTestDevice& Device() { return *m_Device; }
    void UseRenderer(int rendererType) { m_Device->SetRenderer(rendererType); }
    static int Keyword(const char* name) { return ShaderKeywordRegistry::GetKeywordIndex(name); }
    static ShaderKeywordSet Keywords(std::initializer_list<const char*> names)
    {
        ShaderKeywordSet set;
        for (const char* name : names)
            set.Enable(Keyword(name));
        return set;
    }

private:
    std::unique_ptr<ProgramTestDevice> m_Device;
    GfxDevice* m_Previous = nullptr;
    GraphicsCaps m_SavedCaps;
};
} // namespace programtest
