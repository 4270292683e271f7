// libFuzzer target: the input is a shader text for the scanner, the grammar
// and the build. It is parsed and built (ShaderKit::ParseShader) for a
// renderer its length picks (OpenGL ES 2.0, 3.0 or the one that takes every
// program) on a recording device whose GLSL programs are stand-ins (no GL),
// the tree is dumped, and the text is scanned once more from the state its
// first byte picks. Any crash, leak, hang or sanitizer report is a fault of
// the parse or the build.
// Seeds: Runtime/Shaders/Tests/Fixtures/Parser and Content/Shaders.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/GfxDevice/ShaderProperties/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Shaders/Parser/ParserShaderDump.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include "Runtime/Shaders/ShaderKit/ParserShader.h"
#include "Runtime/Shaders/ShaderKit/ShaderBuild.h"
#include "Runtime/Shaders/ShaderKit/ShaderTags.h"

namespace
{
int SwallowConsole(int, const char*, va_list)
{
    return 0;
}

class FuzzStandInProgram : public GpuProgram
{
public:
    FuzzStandInProgram() { m_Type = kGpuProgramGLSLES; }
};

// GLSL texts the renderer takes become stand-in programs (an empty parameter
// set, position and normal channels); the device's own dispatch gets the
// rest, which it refuses or makes without GL.
class FuzzBuildDevice : public RecordingGfxDevice
{
public:
    void UseRenderer(int renderer) { m_Renderer = GfxDeviceRenderer(renderer); }
    GpuProgram* CreateGpuProgram(const char* source, CreateGpuProgramOutput& output) override
    {
        const int renderer = GetRenderer();
        const bool gles3 = source != nullptr && std::strncmp(source, "!!GLES3", 7) == 0;
        const bool gles = source != nullptr && !gles3 && std::strncmp(source, "!!GLES", 6) == 0;
        const bool taken = (gles3 && renderer == 11) || (gles && (renderer == 8 || renderer == 10));
        // An empty text after the prefix makes a program without GL objects anyway.
        if (!taken || source[gles3 ? 7 : 6] == '\0')
            return RecordingGfxDevice::CreateGpuProgram(source, output);
        output.parameters = std::make_unique<GpuProgramParameters>();
        output.channels = std::make_unique<ChannelAssigns>();
        output.channels->Bind(kShaderChannelVertex, 1);
        output.channels->Bind(kShaderChannelNormal, 3);
        return new FuzzStandInProgram();
    }
};

FuzzBuildDevice* StartShaderKit()
{
    RuntimeInitialize();
    SetConsolePrintHook(&SwallowConsole);
    ShaderKit::InitShaderKit();
    // Never destroyed: it stays the device until the process ends.
    FuzzBuildDevice* device = new FuzzBuildDevice();
    SetGfxDevice(device);
    return device;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzBuildDevice* const device = StartShaderKit();
    // Every new name and tag is interned for good: start the registries
    // afresh now and then so that a long run does not grow without end.
    static unsigned runs = 0;
    if (++runs % 4096 == 0)
    {
        ShaderKit::CleanupShaderKit();
        ShaderKit::InitShaderKit();
    }

    static const int kRenderers[] = {8, 11, 4};
    device->UseRenderer(kRenderers[size % 3]);
    const char* text = reinterpret_cast<const char*>(data);
    ShaderErrors errors;
    ShaderDependencyList dependencies;
    ShaderKit::ParserShader* parsed = nullptr;
    ShaderKit::ParsedShader* built =
        ShaderKit::ParseShader(text, size, dependencies, false, parsed, errors, device->GetRenderer(), nullptr);
    std::unique_ptr<ShaderKit::ParserShader> shader(parsed);
    if (built != nullptr)
    {
        built->ChooseSubShader();
        VELMO_DELETE(built, kMemShader);
    }
    device->ClearCalls();
    if (shader != nullptr)
        ShaderKit::DumpParserShader(*shader);

    if (size > 0)
    {
        const auto state = static_cast<ShaderKit::ShaderScanState>(data[0] % (ShaderKit::kScanColorMask + 1));
        ShaderErrors scanErrors;
        ShaderKit::DumpShaderTokens(text + 1, size - 1, state, scanErrors);
    }
    return 0;
}
