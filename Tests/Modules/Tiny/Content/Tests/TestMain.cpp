#include <gtest/gtest.h>
#include "Runtime/Core/Misc/RuntimeStartup.h"

// The content builder starts as velmo-content starts it: after the runtime's
// initialise pass, on the main thread.
int main(int argc, char** argv)
{
    RuntimeInitialize();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
