// Per-wave checkpoints on the real engine: what a record takes at a wave's start (lives, coins, a copy of the
// combo counts, each tile's towers), its slot lookup, and the game manager's list of records.
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Board/ComboManager.h"
#include "Game/Board/RotatingTile.h"
#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/PlayWaveStatistics.h"
#include "Game/Level/TileSlotController.h"
#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Screens/Hud/HudReferences.h"

#include <string>
#include <vector>

namespace wave_statistics_tests {

using Game::BaseTower;
using Game::BuildSlot;
using Game::PlayWaveStatistics;
using managed::Ref;
namespace ve = VelmoEngine;

class WaveStatisticsTest : public Game::Tests::GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        levels = Make<Game::LevelsManager>("LevelsManager");
        lives = Make<Game::LivesController>("LivesController");
        const Ref<Game::HudReferences> hud = Make<Game::HudReferences>("HudReferences");
        counter = Make<Game::CoinsCounter>("Coins");
        hud->coinsCounter = counter;
        combos = Make<Game::ComboManager>("ComboManager");
        tiles = Make<Game::RotatingTileManager>("RotatingTileManager");
        // Level 1's layout: tile 0 with towers on slots 0 and 2 of three, tile 1 with one free slot.
        tiles->layouts = Game::RotatingTileManager::LayoutArray::Create(2);
        for (int32_t level = 0; level < 2; ++level)
        {
            (*tiles->layouts)[level] = managed::New<Game::TileLayout>();
            (*tiles->layouts)[level]->tiles = Game::TileLayout::TileArray::Create(level == 1 ? 2 : 0);
        }
        MakeTile(0, {{3, 1}, {-1, 0}, {5, 0}});
        MakeTile(1, {{-1, 0}});
        Step();
        levels->levelIndex = 1;
        lives->SetLives(7);
        counter->SetCoins(120);
        combos->GetComboCounts()->Set(managed::String::FromUtf8("2"), 3);
    }

    // A tile of level 1 at index; each slot a tower's kind and level, kind -1 for a free slot.
    void MakeTile(int32_t index, std::vector<std::pair<int32_t, int32_t>> slotTowers)
    {
        const Ref<ve::GameObject> object = MakeGameObject("Tile" + std::to_string(index));
        (*(*tiles->layouts)[1]->tiles)[index] = Add<Game::RotatingTile>(object);
        const Ref<Game::TileSlotController> controller = Add<Game::TileSlotController>(object);
        controller->slots = managed::Array<Ref<BuildSlot>>::Create(static_cast<int32_t>(slotTowers.size()));
        for (size_t i = 0; i < slotTowers.size(); ++i)
        {
            const Ref<ve::GameObject> slotObject = MakeChild(object, "slot" + std::to_string(i));
            const Ref<BuildSlot> slot = Add<BuildSlot>(slotObject);
            (*controller->slots)[static_cast<int32_t>(i)] = slot;
            if (slotTowers[i].first < 0)
                continue;
            // Parked: a tower's start would put it back at level -1.
            const Ref<ve::GameObject> towerObject = MakeChild(object, "tower" + std::to_string(i));
            towerObject->SetActive(false);
            const Ref<BaseTower> tower = Add<BaseTower>(towerObject);
            tower->kind = slotTowers[i].first;
            tower->level = slotTowers[i].second;
            slot->SetTower(tower);
            built.push_back(tower);
        }
    }

    Ref<Game::LevelsManager> levels;
    Ref<Game::LivesController> lives;
    Ref<Game::CoinsCounter> counter;
    Ref<Game::ComboManager> combos;
    Ref<Game::RotatingTileManager> tiles;
    std::vector<Ref<BaseTower>> built;
};

TEST_F(WaveStatisticsTest, ARecordTakesLivesCoinsAndEveryTilesTowersOfTheLevel)
{
    const Ref<PlayWaveStatistics> record = managed::New<PlayWaveStatistics>(4);
    EXPECT_EQ(record->wave, 4);
    EXPECT_EQ(record->lives, 7);
    EXPECT_EQ(record->coins, 120);
    ASSERT_EQ(record->towersByTile->GetCount(), 2);
    // A tile without towers still has its (empty) list.
    Ref<PlayWaveStatistics::SlotList> empty;
    ASSERT_TRUE(record->towersByTile->TryGetValue(managed::String::FromUtf8("1"), empty));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetCount(), 0);

    const Ref<Game::TowerSlot> first = record->GetTowerSlot(0, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->tower.Get(), built[0].Get());
    EXPECT_EQ(first->towerKind, 3);
    EXPECT_EQ(first->towerLevel, 1);
    const Ref<Game::TowerSlot> third = record->GetTowerSlot(0, 2);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->towerKind, 5);
    EXPECT_EQ(third->slotIndex, 2);
    // Free slots, a tile's free slot, a tile the level lacks: none.
    EXPECT_FALSE(record->GetTowerSlot(0, 1));
    EXPECT_FALSE(record->GetTowerSlot(1, 0));
    EXPECT_FALSE(record->GetTowerSlot(5, 0));

    // An upgrade after the wave start leaves the record's level as it was.
    built[0]->level = 2;
    EXPECT_EQ(record->GetTowerSlot(0, 0)->towerLevel, 1);
}

TEST_F(WaveStatisticsTest, ATileDestroyedBeforeTheWaveStartGetsAnEmptyListAndTheOthersStillCount)
{
    ve::Object::DestroyImmediate(Ref<ve::Object>((*(*tiles->layouts)[1]->tiles)[0]));
    const Ref<PlayWaveStatistics> record = managed::New<PlayWaveStatistics>(1);
    Ref<PlayWaveStatistics::SlotList> gone;
    ASSERT_TRUE(record->towersByTile->TryGetValue(managed::String::FromUtf8("0"), gone));
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->GetCount(), 0);
    EXPECT_EQ(record->towersByTile->GetCount(), 2);
    EXPECT_EQ(record->lives, 7);
}

TEST_F(WaveStatisticsTest, ARecordKeepsTheWaveStartsComboCountsWhileTheManagerCountsOn)
{
    const Ref<PlayWaveStatistics> record = managed::New<PlayWaveStatistics>(0);
    const Ref<Game::ComboManager::CountMap>& counts = combos->GetComboCounts();
    counts->Set(managed::String::FromUtf8("2"), 5);
    counts->Set(managed::String::FromUtf8("4"), 1);
    ASSERT_TRUE(record->comboCounts);
    EXPECT_NE(record->comboCounts.Get(), counts.Get());
    EXPECT_EQ(record->comboCounts->GetCount(), 1);
    EXPECT_EQ(record->comboCounts->Get(managed::String::FromUtf8("2")), 3);

    // A rewind hands the record's counts back: the wave start's.
    combos->SetComboCounts(record->comboCounts);
    EXPECT_EQ(combos->GetComboCounts()->Get(managed::String::FromUtf8("2")), 3);
    EXPECT_FALSE(combos->GetComboCounts()->ContainsKey(managed::String::FromUtf8("4")));
}

TEST_F(WaveStatisticsTest, TheGameManagerAnswersTheEarlierOfTwoRecordsAndNoneAfterBeginLevel)
{
    const Ref<Game::GameManager> game = Make<Game::GameManager>("GameManager");
    Step();
    game->BeginLevel();
    EXPECT_FALSE(game->GetWaveStatistics(0));
    lives->SetLives(7);
    game->OnWaveStarted(0);
    lives->SetLives(5);
    game->OnWaveStarted(1);
    // The wave started again after a rewind.
    lives->SetLives(2);
    game->OnWaveStarted(1);
    ASSERT_TRUE(game->GetWaveStatistics(0));
    EXPECT_EQ(game->GetWaveStatistics(0)->lives, 7);
    ASSERT_TRUE(game->GetWaveStatistics(1));
    EXPECT_EQ(game->GetWaveStatistics(1)->lives, 5);
    EXPECT_FALSE(game->GetWaveStatistics(2));

    game->BeginLevel();
    EXPECT_FALSE(game->GetWaveStatistics(0));
    EXPECT_FALSE(game->GetWaveStatistics(1));
}

} // namespace wave_statistics_tests
