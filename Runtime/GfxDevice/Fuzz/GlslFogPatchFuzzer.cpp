// libFuzzer target: the input is a shader program text that goes through the
// section split, the version and varying scans, the fog patcher and the
// default precision. Any crash, leak, hang or sanitizer report is a fault of
// the text processing.
//
// Input: byte 0 picks the fog mode (out-of-range modes included), byte 1 the
// form and precision; the rest is a program text, or, when it holds a zero
// byte, a vertex text and a fragment text on either side of it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include "Runtime/GfxDevice/GLES/GlslFogPatch.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int fogMode = static_cast<int>(data[0] % 6) - 1;
    const bool twoVaryings = (data[1] & 1) != 0;
    gGraphicsCaps.useHighpFloatByDefault = (data[1] & 2) != 0;
    gGraphicsCaps.maxVaryingVectors = data[1] >> 2;

    const char* text = reinterpret_cast<const char*>(data + 2);
    const size_t length = size - 2;
    const void* zero = std::memchr(text, 0, length);

    std::string vertex, fragment;
    if (zero != nullptr)
    {
        const size_t split = static_cast<const char*>(zero) - text;
        vertex.assign(text, split);
        fragment.assign(text + split + 1, length - split - 1);
    }
    else
    {
        SplitShaderSections(std::string(text, length), vertex, fragment);
    }

    const bool fits = CountVaryingsFit(vertex);
    (void)GetGLSLVersion(vertex);
    PatchShaderFog(vertex, fragment, fogMode, twoVaryings && fits);
    const std::string precise = AddDefaultPrecision(fragment);
    size_t pos = 0;
    while (FindStatementEnd(precise, pos))
        pos = SkipPreprocessorLines(precise, pos);
    return 0;
}
