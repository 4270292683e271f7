#pragma once
// Test support of the GPU programs: a recording device of any renderer type
// whose program creation needs no GL, and a fixture that installs it.
//
// ProgramTestDevice makes the recording device's stand-in programs for the
// GLSL texts its renderer takes; words in a text shape what creation reports
// (Runtime/GfxDevice/Testing/StandInGpuPrograms.h).
//
//     class MyTest : public programtest::ProgramTest {};
//     TEST_F(MyTest, Builds)
//     {
//         UseRenderer(8);
//         ShaderKit::SubProgram* sub = ShaderKit::CreateSubProgram(...);
//     }
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/StandInGpuPrograms.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"

namespace programtest
{
// Built-in keywords stand for any keywords: the registry's 64 names are shared by the whole test process.
inline const char* const kKeywordA = "LIGHTMAP_ON";
inline const char* const kKeywordB = "DIRLIGHTMAP_ON";
inline const char* const kKeywordC = "VERTEXLIGHT_ON";

// Records each program creation and registered buffer size; programs are the
// recording device's stand-ins.
class ProgramTestDevice : public RecordingGfxDevice
{
public:
    ProgramTestDevice() { UseStandInPrograms(true); }
    // Sizes registered, "|"-joined.
    std::string registeredBuffers;

    void RegisterConstantBuffer(int nameIndex, int size) override
    {
        Record("RegisterConstantBuffer", std::to_string(nameIndex) + ", " + std::to_string(size));
        registeredBuffers += (registeredBuffers.empty() ? "" : "|") + std::to_string(size);
    }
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
