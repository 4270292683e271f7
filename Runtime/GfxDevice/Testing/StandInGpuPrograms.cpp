/*
 * Makes a program object without GL when the marker at the start of the text fits the renderer,
 * and leaves other texts to the GLES dispatch. A recorder, when given, gets the text before that
 * choice is made, so refused texts are recorded too. The words in the text then fill the output.
 */
#include "Runtime/GfxDevice/Testing/StandInGpuPrograms.h"
#include <algorithm>
#include <cstdlib>
#include <string>
#include "Runtime/GfxDevice/GLES/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"

namespace
{
// More than the device's 16 units, and few enough that no input can make a fuzzer crawl.
const int kMaxStandInTextures = 64;

// A plain substring search: the word counts anywhere, even inside a longer one.
bool Has(const std::string& text, const char* word)
{
    return text.find(word) != std::string::npos;
}
} // namespace

GpuProgram* StandInGpuProgramFactory::CreateGpuProgram(int renderer, const char* source,
                                                       CreateGpuProgramOutput& output)
{
    const std::string text = source != nullptr ? source : "";
    if (m_RecordOn != nullptr)
        m_RecordOn->Record("CreateGpuProgram", text);
    // Tested first because "!!GLES" is also a prefix of "!!GLES3".
    const bool gles3 = text.rfind("!!GLES3", 0) == 0;
    const bool gles = !gles3 && text.rfind("!!GLES", 0) == 0;
    if (!(gles3 && renderer == 11) && !(gles && (renderer == 8 || renderer == 10)))
        return GetGLESProgramFactory().CreateGpuProgram(renderer, source, output);

    output.perFogModeParameters = Has(text, "#fog") ? 1 : 0;
    output.parameters = std::make_unique<GpuProgramParameters>();
    // The number starts 10 characters on, the length of "#textures="; "#textures=100" gives 64
    // units, and a missing number gives none.
    const size_t textures = text.find("#textures=");
    if (textures != std::string::npos)
    {
        // strtol, not atoi: an out-of-range count saturates instead of being undefined.
        const long count = std::min(std::strtol(text.c_str() + textures + 10, nullptr, 10), long(kMaxStandInTextures));
        for (int unit = 0; unit < int(count); ++unit)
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
