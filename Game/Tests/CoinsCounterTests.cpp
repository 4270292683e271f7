// The in-level wallet at a level's start: the level data's starting coins replace the amount, without the event
// that earning or spending raises.
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Level/LevelData.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Screens/Hud/CoinsCounter.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace coins_counter_tests {

using managed::Ref;

struct CoinsChangeCount final : managed::Object
{
    int32_t count = 0;
    void Add() { ++count; }
};

class CoinsCounterTest : public Game::Tests::GameLevelTest
{
};

TEST_F(CoinsCounterTest, ALevelsStartSetsItsStartingCoinsWithoutTheChangeEvent)
{
    const Ref<Game::LevelsManager> levels = Make<Game::LevelsManager>("LevelsManager");
    const Ref<Game::CoinsCounter> counter = Make<Game::CoinsCounter>("Coins");
    Step();
    levels->levelData = managed::New<Game::LevelData>();
    levels->levelData->startingCoins = 100;
    counter->SetCoins(35);
    const Ref<CoinsChangeCount> changes = managed::New<CoinsChangeCount>();
    counter->add_CoinsChanged(Game::CoinsCounter::Handler::Bind<&CoinsChangeCount::Add>(changes));

    counter->OnLevelBegun();
    EXPECT_EQ(counter->GetCoins(), 100);
    EXPECT_EQ(changes->count, 0);

    // Without level data the amount starts at nothing.
    levels->levelData = nullptr;
    counter->OnLevelBegun();
    EXPECT_EQ(counter->GetCoins(), 0);
}

} // namespace coins_counter_tests
