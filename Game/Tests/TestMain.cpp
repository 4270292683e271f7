#include <gtest/gtest.h>
#include "Runtime/Core/Misc/RuntimeStartup.h"

// Tests run as the engine does: the main thread recorded, the memory manager
// fully initialised and the runtime initialise pass done. The scripting
// runtime itself starts in the fixtures (MonoTestSupport.h) on first use.
int main(int argc, char** argv)
{
    RuntimeInitialize();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
