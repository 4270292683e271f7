// libFuzzer target: the input is a shader text for the scanner and the
// grammar. It is parsed for a renderer its length picks (OpenGL ES 2.0, 3.0
// or the one that takes every program), the tree is dumped, and the text is
// scanned once more from the state its first byte picks. Any crash, leak,
// hang or sanitizer report is a fault of the parse.
// Seeds: Runtime/Shaders/Tests/Fixtures/Parser.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/Shaders/Parser/ParserShaderDump.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/ShaderKit/ParserShader.h"
#include "Runtime/Shaders/ShaderKit/ShaderTags.h"

namespace
{
int SwallowConsole(int, const char*, va_list)
{
    return 0;
}

bool StartShaderKit()
{
    RuntimeInitialize();
    SetConsolePrintHook(&SwallowConsole);
    ShaderKit::InitShaderKit();
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartShaderKit();
    (void)started;
    // Every new name and tag is interned for good: start the registries
    // afresh now and then so that a long run does not grow without end.
    static unsigned runs = 0;
    if (++runs % 4096 == 0)
    {
        ShaderKit::CleanupShaderKit();
        ShaderKit::InitShaderKit();
    }

    static const int kRenderers[] = {8, 11, 4};
    const char* text = reinterpret_cast<const char*>(data);
    ShaderErrors errors;
    std::unique_ptr<ShaderKit::ParserShader> shader(
        ShaderKit::ParseShaderText(text, size, kRenderers[size % 3], errors));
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
