#include <gtest/gtest.h>
#include "Runtime/Core/Misc/RuntimeStartup.h"

// Tests run as the player does: the main thread recorded, the memory manager
// and the runtime initialise pass done. Scripting starts in the fixtures.
int main(int argc, char** argv)
{
    RuntimeInitialize();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
