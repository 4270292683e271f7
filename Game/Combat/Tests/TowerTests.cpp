// The towers and their manager on the combat fixture: the pools of the offered kinds, taking towers in pool order,
// the statistics from the catalogue, the sell value, the shot-sound limiter, the shared pause and freeze flag with
// a panel open, the introduction flags, and the targeting pass nearest to the goal.
#include "Game/Combat/Tests/CombatTestSupport.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Projectiles/Projectile.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Combat/Towers/ItemCatalog.h"
#include "Game/Combat/Towers/TowerKinds.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Screens/Advice/AdviceManager.h"

#include "Platform/Managed/Cast.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Device/PlayerPrefs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using Game::BaseEnemy;
using Game::BaseTower;
using Game::TowerManager;
using managed::Ref;
using VelmoEngine::Vector3;
namespace TowerStr = Game::CombatStrings;

// Kinds 0 and 1 as the bundle's catalogue has them, kind 0 at 30 coins.
constexpr const char* kCatalogue = R"({"market": {"items": [
  {"uid": "0", "price": "30", "unlock": "0", "slotno": "0", "title": "A", "description_textid": "B",
   "tip_text_item_id": "C", "range_in_units": "2.5", "fire_rate_value": "1.0", "projectile_speed": "8.0",
   "damage": {"vs_enemy": "-1", "hit_value": "10"},
   "upgrade": [{"price": "15", "range_in_units": "2.75", "level_damage_scale": "1.5"},
               {"price": "25", "range_in_units": "3.0", "level_damage_scale": "2.0"}]},
  {"uid": "1", "price": "20", "unlock": "0", "slotno": "1", "title": "A", "description_textid": "B",
   "tip_text_item_id": "C", "range_in_units": "2.0", "fire_rate_value": "1.5", "projectile_speed": "6.0",
   "damage": {"vs_enemy": "-1", "hit_value": "4"}, "upgrade": []}]}})";

// Gives each test two priced kinds, nine tower prefabs and 1000 coins. A test first calls Offer,
// then PrepareTowerPools, and only then takes towers; TakeBuilt adds the frame and the Build that
// a slot would supply.
class TowerTest : public Game::Tests::CombatTest
{
protected:
    void SetUp() override
    {
        CombatTest::SetUp();
        towers = TowerManager::get_Instance();
        catalog = Game::ItemCatalog::get_Instance();
        // Emptied first, so the figures the tests expect come from kCatalogue and not from entries
        // the instance already held.
        catalog->entries->Clear();
        ASSERT_TRUE(catalog->ReadCatalogue(managed::String::FromUtf8(kCatalogue))) << log.Console();
        towers->catalog = catalog;
        // Every kind's prefab is "Tower<kind>"; the projectile prefab is shared.
        towers->towerPrefabNames = TowerManager::NameArray::Create(TowerManager::kKindCount);
        // Prefabs exist for all nine kinds although only kinds 0 and 1 have a price, so a test can
        // pool a kind that has no catalogue entry.
        for (int32_t kind = 0; kind < TowerManager::kKindCount; ++kind)
        {
            (*towers->towerPrefabNames)[kind] = managed::String::FromUtf8("Tower" + std::to_string(kind));
            MakeTowerPrefab(kind);
        }
        // CreateProjectiles refuses a prefab without a Projectile component, so the shell needs
        // one. Its resource name has to match the projectileKey that MakeTowerPrefab writes.
        Ref<VelmoEngine::GameObject> shell = MakeGameObject("Bolt");
        shell->SetActive(false);
        Add<Game::Projectile>(shell);
        SetResource(std::string(TowerStr::kProjectilePrefabFolder) + "Bolt", shell);
        // The pool size behind the fours in the tests: four towers of kind 0 cost 4 * 30 = 120 of
        // the 1000 coins.
        towers->towersPerKind = 4;
        coins->SetCoins(1000);
        log.Clear();
    }

    // Kind 2 becomes a SelectiveTower, which the test with excluded enemies relies on. The
    // resource name repeats the one SetUp puts in towerPrefabNames; if the two differ, the pools
    // cannot find the prefab.
    void MakeTowerPrefab(int32_t kind)
    {
        Ref<VelmoEngine::GameObject> root = MakeGameObject("Prefab" + std::to_string(kind));
        root->SetActive(false);
        Ref<BaseTower> tower = kind == 2 ? Ref<BaseTower>(Add<Game::SelectiveTower>(root)) : Add<BaseTower>(root);
        tower->kind = kind;
        tower->projectileKey = managed::String::FromUtf8("Bolt");
        SetResource(std::string(TowerStr::kTowerPrefabFolder) + "Tower" + std::to_string(kind), root);
    }

    // Replaces the list instead of adding to it, so a second call forgets the kinds of the first.
    // The pools do not change until PrepareTowerPools runs again.
    void Offer(std::initializer_list<int32_t> kinds)
    {
        levels->levelData->availableItems = managed::New<Game::LevelData::IntList>();
        for (int32_t kind : kinds)
            levels->levelData->availableItems->Add(kind);
    }

    // Indexes the pools unchecked, as PoolTower does: both need PrepareTowerPools to have run and
    // a kind from 0 to 8.
    int32_t PoolSize(int32_t kind) const { return (*towers->pools)[kind]->towers->GetCount(); }
    Ref<BaseTower> PoolTower(int32_t kind, int32_t i) const { return (*(*towers->pools)[kind]->towers)[i]; }

    // A taken tower built where it stands, as its slot would build it.
    Ref<BaseTower> TakeBuilt(int32_t kind)
    {
        Ref<BaseTower> tower = towers->TakeTower(kind);
        if (tower)
        {
            // One frame lets the engine run Start, which makes the projectile pool, before Build.
            // Without it the tower could not shoot in a test that calls UpdateTargeting directly.
            Step();
            tower->Build(nullptr, nullptr);
        }
        return tower;
    }

    Ref<TowerManager> towers;
    Ref<Game::ItemCatalog> catalog;
};

TEST_F(TowerTest, PoolsHoldTheOfferedKindsInactiveAndASecondPreparationReplacesTheFirst)
{
    // Kind 3 has no catalogue entry and its pool is still filled: the price matters when a tower
    // is taken, not when the pools are made.
    Offer({0, 3});
    towers->PrepareTowerPools();
    ASSERT_EQ(towers->pools->GetCount(), TowerManager::kKindCount);
    for (int32_t kind = 0; kind < TowerManager::kKindCount; ++kind)
        EXPECT_EQ(PoolSize(kind), kind == 0 || kind == 3 ? 4 : 0) << kind;
    for (int32_t i = 0; i < 4; ++i)
    {
        // Waiting towers are inactive children of the manager, the same state in which Remove
        // leaves a tower.
        EXPECT_FALSE(PoolTower(3, i)->get_gameObject()->get_activeSelf());
        EXPECT_EQ(PoolTower(3, i)->get_transform()->get_parent().Get(), towers->get_transform().Get());
    }

    // The reference is kept across the second preparation, so the test can ask afterwards whether
    // the engine object behind it is gone.
    const Ref<BaseTower> first = PoolTower(0, 0);
    Offer({1});
    towers->PrepareTowerPools();
    // Destruction takes effect with the frame, so the check on the first tower has to come after
    // this step.
    Step();
    EXPECT_EQ(towers->pools->GetCount(), TowerManager::kKindCount) << "nine pools, not eighteen";
    EXPECT_EQ(PoolSize(0), 0);
    EXPECT_EQ(PoolSize(1), 4);
    EXPECT_TRUE(VelmoEngine::IsNone(first)) << "the earlier preparation's towers are destroyed";
}

TEST_F(TowerTest, TakingGoesInPoolOrderSkipsStandingTowersAndPaysOnlyForAFreeOne)
{
    Offer({0});
    towers->PrepareTowerPools();
    std::vector<Ref<BaseTower>> taken;
    for (int32_t i = 0; i < 4; ++i)
        taken.push_back(towers->TakeTower(0));
    // Four takes walk the positions 0, 1, 2, 3, and the position then wraps from 4 back to 0.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(taken[i].Get(), PoolTower(0, i).Get()) << i;
    EXPECT_EQ(towers->GetPoolPosition(0), 0);
    EXPECT_EQ(coins->GetCoins(), 1000 - 4 * 30);

    // Every tower stands: none, and nothing paid.
    EXPECT_FALSE(towers->TakeTower(0));
    EXPECT_EQ(coins->GetCoins(), 880);

    // Only position 1 is free now. The search starts at 0, finds that tower standing, takes the
    // one at 1 and leaves the position at 2.
    taken[1]->RemoveNow();
    EXPECT_EQ(towers->TakeTower(0).Get(), taken[1].Get()) << "the standing first tower is skipped";
    EXPECT_EQ(towers->GetPoolPosition(0), 2);

    // No pool for the kind, and too few coins: none, nothing paid.
    EXPECT_FALSE(towers->TakeTower(1));
    // Kind 12 lies outside the nine kinds and has to be refused without indexing past the pools.
    EXPECT_FALSE(towers->TakeTower(12));
    // A tower is freed first, so that the refusal can come only from the purse: 29 coins are one
    // short of the price of 30.
    taken[2]->RemoveNow();
    coins->SetCoins(29);
    EXPECT_FALSE(towers->TakeTower(0));
    EXPECT_EQ(coins->GetCoins(), 29);
}

TEST_F(TowerTest, TakenKindsMakeTheUsedKindsTextAndTheEventsNameTheTower)
{
    // Kinds with a price in the catalogue: a kind without one is never paid for.
    Offer({0, 1});
    towers->PrepareTowerPools();
    // Plain pointers are enough here, because they serve only to compare identities while the
    // pools hold the towers.
    std::vector<BaseTower*> events;
    towers->add_TowerTaken(TowerManager::TowerHandler::FromCallable([&](Ref<BaseTower> t) { events.push_back(t.Get()); }));
    towers->add_TowerReturned(
        TowerManager::TowerHandler::FromCallable([&](Ref<BaseTower> t) { events.push_back(t.Get()); }));
    EXPECT_EQ(towers->GetUsedKindsText()->ToUtf8(), "");
    const Ref<BaseTower> a = towers->TakeTower(1);
    towers->TakeTower(0);
    towers->TakeTower(1);
    // Each kind appears once, in the order of its first taking and with a comma before it; the
    // second tower of kind 1 adds nothing.
    EXPECT_EQ(towers->GetUsedKindsText()->ToUtf8(), ",1,0");
    ASSERT_TRUE(a);
    a->RemoveNow();
    // Three takings and one return. The takes whose result is ignored raise the event too, so the
    // return is at index 3.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], a.Get());
    EXPECT_EQ(events[3], a.Get()) << "returned";
    EXPECT_FALSE(a->get_gameObject()->get_activeSelf());
}

TEST_F(TowerTest, StatisticsComeFromTheCatalogueEntryAndItsLevels)
{
    // Upgrade levels count from 0, so level 1 is the second record with its price of 25, and level
    // -1 stands for the tower without upgrades.
    EXPECT_EQ(towers->GetBuildCost(0), 30);
    EXPECT_EQ(towers->GetUpgradeCount(0), 2);
    EXPECT_EQ(towers->GetUpgradeCost(0, 1), 25);
    EXPECT_EQ(towers->GetUpgradeCost(0, 2), -1) << "no further upgrade";
    EXPECT_FLOAT_EQ(towers->GetRange(0, -1), 2.5f) << "level -1: the entry's range";
    EXPECT_FLOAT_EQ(towers->GetRange(0, 0), 2.75f);
    EXPECT_FLOAT_EQ(towers->GetRange(0, 2), 2.5f) << "a level equal to the record count: the entry's";
    // The catalogue gives no amount for enemy type 5, so the amount under -1 counts: 10 times the
    // factor 2.0 of level 1 is 20.
    EXPECT_FLOAT_EQ(towers->GetDamage(0, 5, 1), 20.0f) << "the amount under -1, times the level's factor";
    EXPECT_FLOAT_EQ(towers->GetDamage(0, 5, -1), 10.0f);
    EXPECT_FLOAT_EQ(towers->GetFireRate(1), 1.5f);
    // A kind past the catalogue: the table's defaults.
    EXPECT_EQ(towers->GetBuildCost(7), -1);
    EXPECT_EQ(towers->GetUpgradeCount(7), 0);
    EXPECT_FLOAT_EQ(towers->GetFireRate(7), 1.0f);
    EXPECT_FLOAT_EQ(towers->GetProjectileSpeed(7), 1.0f);
    EXPECT_FLOAT_EQ(towers->GetStatusFactor(7, 0), 1.0f);
    EXPECT_FLOAT_EQ(towers->GetRange(7, 0), 0.0f);
}

TEST_F(TowerTest, TheSellValueIsThreeQuartersTruncatedAndSetLevelLeavesTheBuildCostOut)
{
    struct Case
    {
        float invested;
        int32_t value;
    };
    // Three quarters of 30 are 22.5 and give 22; of 150 they are 112.5 and give 112. A sum too
    // large for the integer ends at its maximum instead of overflowing.
    for (const Case& c : std::vector<Case>{{30.0f, 22}, {0.0f, 0}, {150.0f, 112}, {1e12f, std::numeric_limits<int32_t>::max()}})
        EXPECT_EQ(TowerManager::SellValueOf(c.invested), c.value) << c.invested;

    Offer({0});
    towers->PrepareTowerPools();
    const Ref<BaseTower> tower = TakeBuilt(0);
    ASSERT_TRUE(tower);
    EXPECT_EQ(tower->get_InvestedCoins(), 30);
    EXPECT_EQ(tower->SellValue(), 22);
    // SetLevel replaces the 30 coins noted by Build with the sum of the level prices, while
    // Upgrade would add to them.
    tower->SetLevel(1);
    EXPECT_EQ(tower->get_InvestedCoins(), 15 + 25) << "the level costs 0 to 1, without the build cost";
    EXPECT_FLOAT_EQ(tower->get_Range(), 3.0f);
}

TEST_F(TowerTest, AtMostFourShotSoundsStartInHalfASecond)
{
    std::vector<bool> answers;
    // All five attempts fall in the same frame, so no time passes that could free a place for the
    // fifth.
    for (int32_t i = 0; i < 5; ++i)
        answers.push_back(towers->TryStartShotSound());
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true, true, false}));
    // The fixture runs at half speed: 1.2 s of frames are 0.6 s of game time.
    StepSeconds(1.2);
    EXPECT_TRUE(towers->TryStartShotSound());
}

TEST_F(TowerTest, PauseAndFreezeShareOneFlagAndAnOpenPanelHoldsThePause)
{
    Offer({0});
    towers->PrepareTowerPools();
    const Ref<BaseTower> tower = TakeBuilt(0);
    ASSERT_TRUE(tower);

    towers->PauseAllTowers();
    EXPECT_TRUE(tower->IsPaused());
    // The tower is already paused when the freeze comes. Both go through HoldAll and write the
    // same flag, so the single unfreeze below also ends the earlier pause.
    towers->FreezeAllTowers();
    towers->UnfreezeAllTowers();
    EXPECT_FALSE(tower->IsPaused()) << "either resumption ends either pause";
    EXPECT_FALSE(towers->get_TowersPaused());

    towers->PauseAllTowers();
    towers->OnPanelOpened();
    towers->ResumeAllTowers();
    EXPECT_TRUE(tower->IsPaused()) << "no resumption while a panel is open";
    // Closing the panel resumes the towers by itself; no second call of ResumeAllTowers is needed.
    towers->OnPanelClosed();
    EXPECT_FALSE(tower->IsPaused());
}

TEST_F(TowerTest, IntroductionFlagsAreLoadedWhenALevelIsLeftAndIntroducedKindsScheduleNothing)
{
    Offer({0, 1});
    VelmoEngine::PlayerPrefs::SetInt(managed::String::FromUtf8(std::string(TowerStr::kTowerIntroPrefix) + "0"), 1);
    EXPECT_FALSE(towers->IsKindIntroduced(0)) << "not loaded when the manager awakes";
    (*towers->kindIntroduced)[5] = true;
    // Leaving the level reads the flags again from the saved preferences: kind 0 was saved above,
    // while kind 5 was set in memory only.
    towers->OnLevelLeft();
    EXPECT_TRUE(towers->IsKindIntroduced(0));
    EXPECT_FALSE(towers->IsKindIntroduced(5)) << "a flag never saved is dropped";

    // Both offered kinds introduced: nothing is scheduled and the menu is on at once.
    (*towers->kindIntroduced)[1] = true;
    towers->adviceManager = Make<Game::AdviceManager>("Advice");
    // Switched off first, so that finding the menu enabled afterwards proves OnLevelBegun did it.
    towers->DisableMenu();
    towers->OnLevelBegun();
    EXPECT_TRUE(towers->IsMenuEnabled());
    EXPECT_EQ(towers->pendingIntroKind, -1);
}

TEST_F(TowerTest, WithThreeEnemiesInRangeTheTowerShootsTheOneNearestTheGoal)
{
    UseKinds({{1, 0, 3, "Walker"}});
    UseEnemyData(TwoKindsData());
    PrepareLevel({1});
    std::vector<Ref<BaseEnemy>> walkers;
    // Ten frames between the spawns give the walkers different distances to the goal, the first
    // one the shortest.
    for (int32_t i = 0; i < 3; ++i)
    {
        walkers.push_back(Spawn(1));
        Step(10);
    }
    for (const Ref<BaseEnemy>& walker : walkers)
        ASSERT_TRUE(walker);

    Offer({0});
    towers->PrepareTowerPools();
    const Ref<BaseTower> tower = TakeBuilt(0);
    ASSERT_TRUE(tower);
    tower->get_transform()->set_position(kGateStart);
    // Written after Build, which sets the range from the catalogue and would overwrite an earlier
    // value. At 100 the range covers all three walkers.
    tower->range = 100.0f;
    tower->UpdateTargeting();

    const Ref<BaseEnemy> chosen = tower->GetTarget();
    ASSERT_TRUE(chosen);
    // Measured with the same arguments a tower of kind 0 uses for an enemy that carries the
    // penalty, so both sides compare like with like.
    for (const Ref<BaseEnemy>& walker : walkers)
        EXPECT_LE(chosen->get_Movement()->DistanceToGoal(true, 0), walker->get_Movement()->DistanceToGoal(true, 0));
    EXPECT_EQ(chosen.Get(), walkers[0].Get()) << "the first spawned has walked farthest";
    EXPECT_EQ(tower->get_ProjectilesInFlight()->GetCount(), 1);
    EXPECT_EQ(tower->GetPoolCount(), BaseTower::kProjectileCount);
    EXPECT_FALSE(tower->searchEveryFrame);

    // The sixteenth launch takes pool projectile 0 again, still in flight: it stands twice in the list.
    for (int32_t i = 1; i < BaseTower::kProjectileCount + 1; ++i)
        tower->Shoot();
    // One shot came from UpdateTargeting and fifteen from the loop. No frame runs between them, so
    // no projectile has landed and the list holds sixteen entries for fifteen projectiles.
    const Ref<BaseTower::ProjectileList>& flying = tower->get_ProjectilesInFlight();
    ASSERT_EQ(flying->GetCount(), BaseTower::kProjectileCount + 1);
    EXPECT_EQ((*flying)[BaseTower::kProjectileCount].Get(), (*flying)[0].Get());
}

TEST_F(TowerTest, WithNobodyInRangeTheQueryRunsEveryFrameAndTheTimerRestarts)
{
    Offer({0});
    towers->PrepareTowerPools();
    const Ref<BaseTower> tower = TakeBuilt(0);
    ASSERT_TRUE(tower);
    // Far outside the path, where the range of 2.5 reaches nobody.
    tower->get_transform()->set_position(Vector3(50.0f, 50.0f, 0.0f));
    for (int32_t frame = 0; frame < 3; ++frame)
    {
        Step();
        EXPECT_FALSE(tower->GetTarget());
        EXPECT_TRUE(tower->searchEveryFrame);
        // Each fruitless pass sets the timer back to 0, and searchEveryFrame lets the next frame
        // look again without waiting for the period.
        EXPECT_EQ(tower->fireTimer, 0.0f) << frame;
    }
    EXPECT_EQ(tower->get_ProjectilesInFlight()->GetCount(), 0);
}

TEST_F(TowerTest, ASelectiveTowerWithOnlyExcludedEnemiesInRangeWaitsAFullPeriod)
{
    UseKinds({{1, 6, 2, "Walker"}});
    UseEnemyData(TwoKindsData());
    PrepareLevel({1});
    ASSERT_TRUE(Spawn(1));
    Step(5);
    ASSERT_TRUE(Spawn(1));

    // Kind 2 gets a free catalogue entry with the default statistics: a kind without one is never paid for.
    catalog->entries->Add(managed::New<Game::ItemCatalogEntry>());
    // Kind 2 is the one whose prefab carries a SelectiveTower. The entry added above follows those
    // of kinds 0 and 1 and so stands at index 2.
    Offer({2});
    towers->PrepareTowerPools();
    const Ref<BaseTower> tower = TakeBuilt(2);
    ASSERT_TRUE(tower);
    tower->get_transform()->set_position(kGateStart);
    tower->range = 100.0f;
    tower->UpdateTargeting();
    EXPECT_FALSE(tower->GetTarget());
    // The flag follows the list of enemies found, not the choice made from it, so the next look
    // waits the full 1 / fireRate.
    EXPECT_FALSE(tower->searchEveryFrame) << "enemies were in range";
    EXPECT_EQ(tower->get_ProjectilesInFlight()->GetCount(), 0);
}

} // namespace

TEST_F(TowerTest, ATowerBuiltBeforeItsFirstStartKeepsItsPrefabsScale)
{
    const Ref<VelmoEngine::GameObject> prefab =
        managed::As<VelmoEngine::GameObject>(VelmoEngine::Resources::Load(managed::String::FromUtf8(
            std::string(TowerStr::kTowerPrefabFolder) + "Tower0")));
    ASSERT_TRUE(prefab);
    // Changed before the pools are prepared, because the towers are copies of the prefab and take
    // over the scale it has at that moment.
    prefab->get_transform()->set_localScale(VelmoEngine::Vector3(0.5f, 0.5f, 0.5f));
    Offer({0});
    towers->PrepareTowerPools();
    // A slot builds the taken tower in the same frame, before the engine starts it.
    const Ref<BaseTower> tower = towers->TakeTower(0);
    ASSERT_TRUE(tower);
    // No Step comes before this Build, unlike in TakeBuilt. The scale it restores must therefore
    // have been recorded in Awake; one recorded in Start would come too late.
    tower->Build(nullptr, nullptr);
    const VelmoEngine::Vector3 scale = tower->get_transform()->get_localScale();
    EXPECT_FLOAT_EQ(scale.x, 0.5f);
    EXPECT_FLOAT_EQ(scale.y, 0.5f);
    // Now Start runs, after Build, and must leave the scale as it is.
    Step();
    EXPECT_FLOAT_EQ(tower->get_transform()->get_localScale().x, 0.5f);
}
