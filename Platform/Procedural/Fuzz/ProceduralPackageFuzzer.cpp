// libFuzzer target: the kit's package and linked-data readers on any bytes.
// Whatever a push accepts must link, and its linked data must open in the
// renderer. A crash, a sanitizer report or a refused round trip is a fault.
// Nothing is rendered: a valid package may ask for the largest images.
#include <cstdint>
#include <cstdlib>
#include "Platform/Procedural/Procedural.h"

using namespace procedural;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RenderContext* renderContext = nullptr;
    RenderContextCreate(&renderContext);
    RenderHandle* render = nullptr;
    // Size 0 would read up to a zero byte that empty input lacks.
    if (size && substanceHandleInit(&render, renderContext, data, size, nullptr) == kOk)
        RenderHandleRelease(render);

    LinkerContext* context = nullptr;
    LinkerHandle* linker = nullptr;
    LinkerCreateContext(&context, kLinkerVersion, 19);
    LinkerCreateHandle(&linker, context);
    // Twice: the second push renames every identifier of the first.
    if (substanceLinkerHandlePushAssemblyMemory(linker, data, size) == kOk)
    {
        if (substanceLinkerHandlePushAssemblyMemory(linker, data, size) != kOk)
            abort();
        const void* bytes = nullptr;
        size_t linkedSize = 0;
        if (substanceLinkerHandleLink(linker, &bytes, &linkedSize) != kOk ||
            substanceHandleInit(&render, renderContext, bytes, linkedSize, nullptr) != kOk)
            abort();
        RenderHandleRelease(render);
    }
    LinkerReleaseHandle(linker);
    LinkerReleaseContext(context);
    RenderContextRelease(renderContext);
    return 0;
}
