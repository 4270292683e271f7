#include <gtest/gtest.h>
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Tools/ContentBuilder/Tests/ContentTestClasses.h"

// Tests run as the engine does: the main thread recorded, the memory manager
// fully initialised and the runtime initialise pass done; scripting runs as
// velmo-content starts it, with the test scripts' image.
int main(int argc, char** argv)
{
    RuntimeInitialize();
    testing::InitGoogleTest(&argc, argv);
    if (!StartContentTestScripting())
        return 1;
    return RUN_ALL_TESTS();
}
