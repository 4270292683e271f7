// The sprite kit's scenes run as the player runs a level: the kit's image is one of the scripts' assemblies,
// "Sprites.dll", and the engine starts as the player starts it (scripting starts in the fixtures on first use).

#include "Game/Sprites/SpritesImage.h"

#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <gtest/gtest.h>

namespace {

monotest::ScriptImageRegistration s_SpritesImage(Game::kSpritesImageName,
                                                 [](managed::Image&) { Game::RegisterSpritesImage(); });

} // namespace

int main(int argc, char** argv)
{
    RuntimeInitialize();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
