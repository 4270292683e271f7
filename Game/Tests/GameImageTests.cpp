/*
 * Checks that registering the game's managed image makes its level-flow classes findable by
 * namespace and name, with the Sprites image present as well.
 */
#include "Game/Level/GameImage.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelController.h"
#include "Game/Level/LevelsManager.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

#include <gtest/gtest.h>

namespace {

TEST(GameImage, DeclaresTheLevelFlowOverTheSpriteKitsImage)
{
    // Registration has to bear repeating, so the lookups below run after a second call.
    Game::RegisterGameImage();
    Game::RegisterGameImage();
    managed::Image* image = managed::Image::Find(Game::kGameImageName);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->FindClass("Game", "GameManager"), managed::ClassOf<Game::GameManager>());
    EXPECT_EQ(image->FindClass("Game", "LevelsManager"), managed::ClassOf<Game::LevelsManager>());
    EXPECT_EQ(image->FindClass("Game", "LevelController"), managed::ClassOf<Game::LevelController>());
    EXPECT_NE(managed::Image::Find("Sprites"), nullptr);
}

} // namespace
