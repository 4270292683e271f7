#pragma once
// Starts scripting for a benchmark, once per process: a temporary data
// folder, the engine API image, the benchmark's script image declared by
// declareScripts, and the engine started from code with both loaded.
#include <cstdlib>
#include <string>
#include "Platform/Managed/Image.h"
#include "Runtime/Mono/ScriptingStartup.h"
#include "ScriptApi/ScriptApiImage.h"

inline bool StartScriptBench(const char* imageName, void (*declareScripts)(managed::Image&))
{
    char folderTemplate[] = "/tmp/velmo-bench-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (folder == nullptr)
        return false;
    VelmoEngine::RegisterEngineApiImage();  // the script classes derive from its classes
    declareScripts(managed::Image::Register(imageName));
    return StartScriptingFromCode(std::string(folder) + "/Data", {imageName});
}
