/*
 * Decides whether linked program binaries can be kept on disk and remembers their folder, which
 * stays empty until a call has passed all the checks.
 */
#include "Runtime/GfxDevice/GLES/ProgramBinaryCache.h"
#include <cstring>
#include "Platform/Apple/UserDirectories.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"

namespace
{
EngineString gFolder;
}

bool InitProgramBinaryCache()
{
    // GetString can answer null, for instance without a current context, and strstr must not get
    // null.
    const char* renderer = reinterpret_cast<const char*>(gGL.GetString(GL_RENDERER));
    if (renderer != nullptr && (strstr(renderer, "Immersion") != nullptr || strstr(renderer, "GC1000") != nullptr))
        return false;
    if (gGL.GetProgramBinary == nullptr || gGL.ProgramBinary == nullptr)
        return false;
    GLint formats = 0;
    gGL.GetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &formats);
    if (formats <= 0)
        return false;
    EngineString folder = apple::GetUserDomainDirectory(apple::kCachesDirectory) + "/VelmoShaderCache/";
    if (!IsDirectoryCreated(folder))
        CreateDirectoryAtPath(folder);
    // Set last, so a failed check leaves the folder as it was.
    gFolder = folder;
    return true;
}

const EngineString& GetProgramBinaryCacheFolder()
{
    return gFolder;
}
