#pragma once
// The sprite kit's tests: the kit's image registered (and the engine API's before it).

#include "Game/Sprites/SpritesImage.h"

#include <gtest/gtest.h>

namespace Game::Tests {

class SpritesTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterSpritesImage(); }
};

} // namespace Game::Tests
