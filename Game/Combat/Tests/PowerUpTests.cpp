// The power-ups' common life cycle and their manager; the extra lives, the tower boost and the rewind.
#include "Game/Combat/Tests/PowerUpTestSupport.h"

#include "Game/Combat/PowerUps/BasePowerUp.h"
#include "Game/Combat/PowerUps/PowerUpKind.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"

#include <gtest/gtest.h>

namespace {

using managed::Ref;

class PowerUpBaseTest : public Game::Tests::PowerUpTest {};

TEST_F(PowerUpBaseTest, AnEntryIsFoundByItsPowerUpsKind)
{
    Ref<Game::BasePowerUp> boost = MakePowerUp<Game::BasePowerUp>(5, 2.0f);
    ASSERT_TRUE(boost);
    EXPECT_EQ(boost->Kind(), 5);
    EXPECT_EQ(Game::PowerUpKindName(0), "Rewind");
}

} // namespace
