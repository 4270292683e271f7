// The engine's main program. For now it starts the engine core the way the
// player will, prints what it set up, runs a few jobs and shuts down.
#include <cstdio>
#include <cstring>
#include "Platform/Apple/ProcessorInfo.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Core/Utilities/VersionUtilities.h"

static const char* const kEngineVersion = "4.5.4p2";

static SInt32 SumRange(void* userData)
{
    const SInt32 from = *static_cast<SInt32*>(userData);
    SInt32 sum = 0;
    for (SInt32 i = from; i < from + 1000; ++i)
        sum += i % 7;
    return sum;
}

int main(int argc, char** argv)
{
    RuntimeInitialize();

    PrintConsole("Velmo engine %s (version number 0x%08X)\n", kEngineVersion, VersionStringToNumber(kEngineVersion));
    PrintConsole("Processors: %d\n", apple::GetProcessorCount());
    PrintConsole("Bundle folder: %s\n", GetApplicationBundlePath().c_str());
    PrintConsole("Data folder: %s\n", GetApplicationDataPath().c_str());

    RunModuleStartHooks();

    CreateJobScheduler();
    JobScheduler* scheduler = GetJobScheduler();
    PrintConsole("Job scheduler: %d worker threads, %d job groups\n",
                 scheduler->GetWorkerCount(), (int)JobScheduler::kGroupCount);

    enum { kJobs = 64 };
    SInt32 starts[kJobs], results[kJobs];
    SInt32 group = scheduler->BeginGroup(kJobs);
    for (int i = 0; i < kJobs; ++i)
    {
        starts[i] = i * 1000;
        scheduler->SubmitJob(group, SumRange, &starts[i], &results[i]);
    }
    scheduler->WaitForGroup(group);
    long total = 0;
    for (int i = 0; i < kJobs; ++i)
        total += results[i];
    PrintConsole("Ran %d jobs, checksum %ld\n", (int)kJobs, total);

    {
        TempString overview;
        GetMemoryManager().AppendMemoryOverview(overview);
        PrintConsole("%s\n", overview.c_str());
    }

    DestroyJobScheduler();
    return 0;
}
