#include <gtest/gtest.h>
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

// Tests run as the engine does (the runtime initialise pass done), with the
// content builder's classes declared and registered as velmo-content has them.
int main(int argc, char** argv)
{
    RuntimeInitialize();
    StartContentBuilderEngine();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
