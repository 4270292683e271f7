// The sprite kit's scenes run as the player runs a level: the kit's image is one of the scripts' assemblies,
// "Sprites.dll", and the engine starts as the player starts it: the build's modules (meshes, renderers, cameras,
// physics, shaders, textures, fonts) bind their script calls when scripting starts (the fixtures start it on first
// use), the player's own calls (Application among them) are bound, material property names become numbers and
// resources are looked up in the resource manager, as in the player.

#include "Game/Sprites/SpritesImage.h"

#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertyNameHooks.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Player/Bindings/PlayerScriptBindings.h"
#include "Runtime/Player/PlayerScriptBindingHooks.h"

#include <gtest/gtest.h>

namespace {

monotest::ScriptImageRegistration s_SpritesImage(Game::kSpritesImageName,
                                                 [](managed::Image&) { Game::RegisterSpritesImage(); });

class SpriteSceneEngine : public testing::Environment
{
public:
    void SetUp() override
    {
        InstallBuiltModules();
        RegisterPlayerScriptBindings();
        InstallPropertyNameHooks();
        InstallPlayerScriptBindingHooks();
    }
};

} // namespace

int main(int argc, char** argv)
{
    RuntimeInitialize();
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new SpriteSceneEngine);
    return RUN_ALL_TESTS();
}
