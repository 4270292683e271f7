#pragma once
// The main of a test executable that draws: one display per process, of the
// level asked (--level 2|3, default 3), with optional capability overrides
// (--caps). Tests that need no GL run alike; those that do skip when no
// context can be made. Any GL error reported through KHR_debug fails the
// running test. Include it from the executable's TestMain.cpp only.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"

inline void FailTestOnGLError(const std::string& message)
{
    ADD_FAILURE() << "GL error: " << message;
}

inline int RunGfxTestMain(int argc, char** argv)
{
    RuntimeInitialize();
    GfxTestOptions options;
    if (!ParseGfxTestOptions(argc, argv, options))
        return 2;
    testing::InitGoogleTest(&argc, argv);
    PrepareGfxTestProcess();
    if (!StartGfxTestDisplay(options, &FailTestOnGLError))
        fprintf(stderr, "No OpenGL ES %d display: GL tests are skipped\n", options.level);
    const int result = RUN_ALL_TESTS();
    StopGfxTestDisplay();
    return result;
}
