// The UI kit's scenes run as the player runs a level: the kit's image is one of the scripts' assemblies,
// "GuiKit.dll", the build's modules bind their script calls when scripting starts (the fixtures start it on first
// use) and the player's own calls are bound.

#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Player/Bindings/PlayerScriptBindings.h"

#include <gtest/gtest.h>

namespace guikitscenemain {

class GuiKitSceneEngine : public testing::Environment
{
public:
    void SetUp() override
    {
        InstallBuiltModules();
        RegisterPlayerScriptBindings();
    }
};

} // namespace guikitscenemain

int main(int argc, char** argv)
{
    RuntimeInitialize();
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new guikitscenemain::GuiKitSceneEngine);
    return RUN_ALL_TESTS();
}
