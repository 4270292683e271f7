#pragma once
// What the Animator benchmarks share: the engine started as the content builder starts it, on the bench's own
// clock, and their assets built from a content description into a folder of their own, which the run removes when
// it ends.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/Scene/ManagerContextLoading.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

// The engine with its global managers, its time taken from clock and stepped once.
inline void StartAnimatorBenchEngine(TimeSinceStartupFunction clock)
{
    StartContentBuilderEngine();
    GetManagerContext().InitializeClassIDs();
    InitPersistentManager();
    CreateMissingGlobalManagersFromCode();
    SetTimeSinceStartupOverride(clock);
    GetTimeManager().ResetTime();
    GetTimeManager().Update();
}

// Builds description as fileName in a fresh folder under /tmp (folder receives it, for RemoveBenchAssetFolder).
// The file's path, or "" after a message when the folder or the file cannot be made.
inline EngineString BuildBenchAssetFile(const char* fileName, const std::string& description, std::string& folder)
{
    char made[] = "/tmp/velmo-animator-bench-XXXXXX";
    if (mkdtemp(made) == nullptr)
    {
        std::fprintf(stderr, "%s: no folder to build it in\n", fileName);
        return EngineString();
    }
    folder = made;
    const EngineString path = (folder + "/" + fileName).c_str();
    std::vector<EngineString> errors;
    if (!BuildSerializedFile(EngineString(description.c_str()), path, &errors))
    {
        std::fprintf(stderr, "%s: %s\n", fileName, errors.empty() ? "not built" : errors[0].c_str());
        return EngineString();
    }
    return path;
}

inline void RemoveBenchAssetFolder(std::string& folder)
{
    if (!folder.empty())
        std::filesystem::remove_all(folder);
    folder.clear();
}
