#include <gtest/gtest.h>
#include "Runtime/Core/Misc/RuntimeStartup.h"

// The streams allocate through the memory manager and the download cache
// registers its clean-up: the runtime's initialise pass runs first, as in the player.
int main(int argc, char** argv)
{
    RuntimeInitialize();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
