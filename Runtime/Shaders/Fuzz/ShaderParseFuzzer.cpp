// libFuzzer target: the input is a shader text for the scanner, the grammar
// and the build, on a recording device whose GLSL programs are its stand-ins
// (no GL; words in a text shape them, StandInGpuPrograms.h), for a renderer
// its length picks (OpenGL ES 2.0, 3.0 or the one that takes every
// program). Half the inputs are built directly
// (ShaderKit::ParseShader) and their tree dumped; the others become the text
// of a shader asset registered as "Fuzz/Self" beside "Fuzz/Base" (two named
// passes, falling back to "Fuzz/Self") and an error shader, so UsePass,
// Fallback and their cycles resolve. Then the text is scanned once more from
// the state its first byte picks. Any crash, leak, hang or sanitizer report is
// a fault of the parse or the build.
// Seeds: Runtime/Shaders/Tests/Fixtures/Parser and Content/Shaders.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Shaders/Parser/ParserShaderDump.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include "Runtime/Shaders/ShaderKit/ParserShader.h"
#include "Runtime/Shaders/ShaderKit/ShaderBuild.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/ShaderTags.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
int SwallowConsole(int, const char*, va_list)
{
    return 0;
}

const char* const kFuzzErrorShader =
    "Shader \"Hidden/InternalErrorShader\" { SubShader { Pass { Color (1,0,1,1) } } Fallback Off }";
const char* const kFuzzBaseShader = "Shader \"Fuzz/Base\" { SubShader { Pass { Name \"BASE\" Color (1,1,1,1) } "
                                    "Pass { Name \"SHADOW\" Tags { \"LightMode\" = \"ShadowCaster\" } } } "
                                    "Fallback \"Fuzz/Self\" }";

class FuzzErrorShaderResources final : public BuiltinResourceHooks
{
public:
    Object* GetBuiltinResource(int classID, const char* fileName) override
    {
        return classID == kShaderClassID && std::strcmp(fileName, "Internal-ErrorShader.shader") == 0 ? errorShader
                                                                                                      : nullptr;
    }
    Shader* errorShader = nullptr;
};

struct FuzzRuntime
{
    RecordingGfxDevice* device = nullptr;
    FuzzErrorShaderResources resources;
    ScriptMapper* mapper = nullptr;
    Shader* self = nullptr; // takes the texts of the asset inputs
    Shader* base = nullptr;
};

void DeclareFuzzClasses()
{
    DeclareTexturesClasses();
    DeclareShadersClasses();
}

Shader* MakeFuzzShader(const char* text)
{
    Shader* shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
    shader->SetScript(EngineString(text));
    return shader;
}

// The shader kit with the error shader, the mapper and its two shaders.
void StartFuzzShaders(FuzzRuntime& runtime)
{
    ShaderKit::InitShaderKit();
    runtime.resources.errorShader = MakeFuzzShader(kFuzzErrorShader);
    Shader::LoadErrorShader();
    runtime.mapper = CreateObjectFromCode<ScriptMapper>();
    SetManagerPtrInContext(kScriptMapperSlot, runtime.mapper);
    runtime.self = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
    runtime.mapper->m_Shaders.Add(PPtr<Shader>(runtime.self), "Fuzz/Self");
    runtime.base = MakeFuzzShader(kFuzzBaseShader);
    runtime.mapper->m_Shaders.Add(PPtr<Shader>(runtime.base), "Fuzz/Base");
}

// Everything made above gone, as at shutdown (objects, then the shader state).
void StopFuzzShaders(FuzzRuntime& runtime)
{
    SetManagerPtrInContext(kScriptMapperSlot, nullptr);
    DeleteObject(runtime.mapper);
    DeleteObject(runtime.self);
    DeleteObject(runtime.base);
    DeleteObject(runtime.resources.errorShader);
    runtime.resources.errorShader = nullptr;
    Shader::CleanupErrorShader();
    Shader::CleanupErrorShaderQueue();
    ShaderKit::CleanupShaderKit();
}

// Lives until the process ends.
FuzzRuntime& StartFuzzRuntime()
{
    RuntimeInitialize();
    SetConsolePrintHook(&SwallowConsole);
    static FuzzRuntime runtime;
    runtime.device = new RecordingGfxDevice();
    runtime.device->UseStandInPrograms();
    runtime.device->SetRenderer(8);
    SetGfxDevice(runtime.device);
    StartEngineClasses(&DeclareFuzzClasses);
    SetBuiltinResourceHooks(&runtime.resources);
    StartFuzzShaders(runtime);
    return runtime;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzRuntime& runtime = StartFuzzRuntime();
    RecordingGfxDevice& device = *runtime.device;
    // Every new name and tag is interned for good: start the shaders and the
    // registries afresh now and then so that a long run does not grow without end.
    static unsigned runs = 0;
    if (++runs % 4096 == 0)
    {
        device.SetRenderer(8);
        StopFuzzShaders(runtime);
        StartFuzzShaders(runtime);
    }

    static const int kRenderers[] = {8, 11, 4};
    device.SetRenderer(kRenderers[size % 3]);
    const char* text = reinterpret_cast<const char*>(data);
    if ((size / 3) % 2 == 0)
    {
        ShaderErrors errors;
        ShaderDependencyList dependencies;
        ShaderKit::ParserShader* parsed = nullptr;
        ShaderKit::ParsedShader* built =
            ShaderKit::ParseShader(text, size, dependencies, false, parsed, errors, device.GetRenderer(), nullptr);
        std::unique_ptr<ShaderKit::ParserShader> shader(parsed);
        if (built != nullptr)
        {
            built->ChooseSubShader();
            VELMO_DELETE(built, kMemShader);
        }
        if (shader != nullptr)
            ShaderKit::DumpParserShader(*shader);
    }
    else
    {
        // A text's zero byte ends it; the asset keeps what comes before.
        Shader& self = *runtime.self;
        self.SetScript(EngineString(text, strnlen(text, size)));
        for (int sub = 0; sub < self.GetSubShaderCount(); ++sub)
        {
            self.GetShadowCasterPass(sub);
            self.GetShadowCollectorPass(sub);
        }
        self.GetPassCount();
    }
    device.ClearCalls();

    if (size > 0)
    {
        const auto state = static_cast<ShaderKit::ShaderScanState>(data[0] % (ShaderKit::kScanColorMask + 1));
        ShaderErrors scanErrors;
        ShaderKit::DumpShaderTokens(text + 1, size - 1, state, scanErrors);
    }
    return 0;
}
