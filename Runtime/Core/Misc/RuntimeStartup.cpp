/*
 * Two one-way flags allow a single start-up pass and a single shutdown pass. After an explicit
 * RuntimeCleanup the exit handler returns early, and a later RuntimeInitialize does nothing.
 */
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include <cstdlib>
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"

static bool s_RuntimeInitialized = false;
static bool s_RuntimeCleanedUp = false;

static void RuntimeCleanupAtExit()
{
    RuntimeCleanup();
}

void RuntimeInitialize()
{
    if (s_RuntimeInitialized)
        return;
    s_RuntimeInitialized = true;
    RecordMainThread();
    GetMemoryManager().ThreadInitialize();
    RuntimeInitializeAndCleanup::ExecuteInitializations();
    std::atexit(RuntimeCleanupAtExit);
}

void RuntimeCleanup()
{
    if (!s_RuntimeInitialized || s_RuntimeCleanedUp)
        return;
    // Set before the pass runs, so a nested call returns at once.
    s_RuntimeCleanedUp = true;
    RuntimeInitializeAndCleanup::ExecuteCleanup();
    ClearBaseDirectory();
    GetMemoryManager().FrameMaintenance(true);
    GetMemoryManager().ThreadCleanup();
}
