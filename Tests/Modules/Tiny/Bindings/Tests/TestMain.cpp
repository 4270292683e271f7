#include <gtest/gtest.h>
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"

// The test module list (the program's modules and the tiny one) is installed
// before anything starts the scripting runtime, as the program installs its own.
int main(int argc, char** argv)
{
    RuntimeInitialize();
    InstallBuiltModules();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
