/*
 * Drives the enemy manager through the combat fixture and checks its lookups, data reading, pools,
 * live list and range queries. Most tests register kinds as identifier, type and pool size, then
 * load tuning JSON, which is matched against the kinds already registered, then prepare a level,
 * which fills the pools that Spawn draws from. Keep that order when adding a case. Stat lookups go
 * by enemy type while Spawn and PrepareLevel take the kind identifier, so the two numbers differ
 * on purpose in many tables. Errors counts logged errors containing the given text, and
 * log.Clear() drops what the setup logged before an exact count is taken.
 */
#include "Game/Combat/Tests/CombatTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using managed::Ref;
using Game::BaseEnemy;
using VelmoEngine::Vector3;

class EnemyManagerTest : public Game::Tests::CombatTest
{
protected:
    Ref<managed::String> Key(const char* key) { return managed::String::FromUtf8(key); }
};

TEST_F(EnemyManagerTest, UnknownTypesAnswerNeutrally)
{
    // The test registers no kinds and loads no data of its own. Each query has its own neutral
    // answer: 0 for a speed, -1 for an identifier, null for an enemy.
    EXPECT_EQ(0.0f, enemies->GetEnemySpeed(26, Key("a")));
    EXPECT_EQ(-1, enemies->GetKindId(30));
    EXPECT_EQ(nullptr, enemies->GetNearestEnemy({0.0f, 0.0f, 0.0f}, 10.0f));
    EXPECT_EQ(0, Errors("EnemyManager"));
}

// The game's own data, read for the level scene's kinds (identifier, type): every kind reads without an error.
TEST_F(EnemyManagerTest, ShippedDataReadsEveryKind)
{
    // lexically_normal folds the ".." steps as text without touching the disk, so a failed open
    // below prints a readable path.
    const std::filesystem::path file =
        (std::filesystem::path(VELMO_TEST_FIXTURES) / "../../../../Content/Game/EnemyData.json").lexically_normal();
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    std::stringstream text;
    text << in.rdbuf();
    // Identifier and type part ways here: kind 4 has type 12 and kind 22 has type 15, which is why
    // GetKindId(15) must give 22 below. The type list in the health loop repeats the types of this
    // table, so a kind added here needs its type added there too.
    UseKinds({{1, 0, 1}, {2, 1, 1}, {3, 2, 1}, {4, 12, 1}, {5, 3, 1}, {6, 6, 1}, {7, 22, 1}, {8, 4, 1}, {9, 9, 1},
              {10, 10, 1}, {14, 5, 1}, {15, 16, 1}, {16, 17, 1}, {22, 15, 1}});
    UseEnemyData(text.str());
    EXPECT_EQ(0, Errors(""));
    EXPECT_EQ(1, enemies->GetKindId(0));
    EXPECT_EQ(2, enemies->GetKindId(1));
    EXPECT_EQ(22, enemies->GetKindId(15));
    // Just the order of the two speeds is checked, so retuning the data keeps this passing as long
    // as type 1 stays faster than type 0.
    EXPECT_GT(enemies->GetEnemySpeed(1, Key("a")), enemies->GetEnemySpeed(0, Key("a")));
    for (int32_t type : {0, 1, 2, 12, 3, 6, 22, 4, 9, 10, 5, 16, 17, 15})
        EXPECT_GT(enemies->GetEnemyHealth(type, Key("a")), 0.0f) << type;
    // The kinds' lists: the tower stunner's schedule, the splitter's child, the summoner's calls, the burrower's
    // steps and thresholds.
    ASSERT_TRUE(enemies->GetType22Floats());
    // Unlike the speed and health checks, the counts of 2 and the child's identifier 10 are tied
    // to the exact content of the data file and have to change with it.
    EXPECT_EQ(2, enemies->GetType22Floats()->GetCount());
    ASSERT_TRUE(enemies->GetSpawnRefs(9));
    EXPECT_EQ(10, (*enemies->GetSpawnRefs(9))[0]->id);
    EXPECT_TRUE(enemies->CanSummonerCall(1));
    ASSERT_TRUE(enemies->GetTimedSteps(12));
    EXPECT_EQ(2, enemies->GetTimedSteps(12)->GetCount());
    EXPECT_GT(enemies->GetAbilityRate(4, Key("a")), 0.0f);
}

TEST_F(EnemyManagerTest, ReadsTheKindsTuning)
{
    UseKinds({{1, 0, 2}, {2, 1, 2}});
    UseEnemyData(TwoKindsData());
    // Small whole numbers are exact in a float, so plain equality is enough. The arguments are
    // types: type 1 is kind 2, which supplies the armour, reward and damage read below.
    EXPECT_EQ(2.0f, enemies->GetEnemySpeed(0, Key("a")));
    EXPECT_EQ(100.0f, enemies->GetEnemyHealth(0, Key("a")));
    EXPECT_EQ(8.0f, enemies->GetEnemyArmour(1, Key("a")));
    EXPECT_EQ(3, enemies->GetEnemyReward(1, Key("a")));
    EXPECT_EQ(2, enemies->GetEnemyDamage(1, Key("a")));
    EXPECT_EQ(2, enemies->GetKindId(1));
    EXPECT_EQ(0, Errors(""));
}

// A bare JSON number counts as missing: the entry is skipped with one error naming the asset and the entry; the
// other kind loads.
TEST_F(EnemyManagerTest, BadEntryIsSkippedWithOneError)
{
    UseKinds({{1, 0, 2}, {2, 1, 2}});
    UseEnemyData(R"({"enemies": {"kinds": [
        {"id": "1", "stats": [{"id": "a", "health": 100, "speed": "2", "reward": "5", "growth": "1", "damage": "1"}]},
        {"id": "2", "stats": [{"id": "a", "health": "50", "speed": "4", "reward": "3", "growth": "1", "damage": "2"}]}
        ]}})");
    // The path in the message counts from zero, so kinds[0].stats[0] is the first tuning row of
    // the first entry.
    EXPECT_EQ(1, Errors("EnemyData: entry skipped: enemies.kinds[0].stats[0].health"));
    // The kind was registered by UseKinds, yet its type answers -1 like an unknown one: without a
    // loaded entry the type lookup does not find it.
    EXPECT_EQ(-1, enemies->GetKindId(0));
    EXPECT_EQ(4.0f, enemies->GetEnemySpeed(1, Key("a")));
}

TEST_F(EnemyManagerTest, MissingRequiredValuesSkipTheEntry)
{
    // Each case has a single defect; the second, which carries no label, lacks the entry's id. A
    // bad optional value or a bad spawn rejects the whole entry just as a missing required one
    // does.
    const char* cases[] = {
        R"({"id": "1"})",                                                                   // no tuning list
        R"({"stats": [{"id": "a", "health": "1", "speed": "1", "reward": "1", "growth": "1", "damage": "1"}]})",
        R"({"id": "1", "stats": [{"id": "a", "health": "1", "speed": "1", "reward": "1.5", "growth": "1",
            "damage": "1"}]})",                                                              // a fraction for an int
        R"({"id": "1", "stats": [{"id": "a", "health": "1", "speed": "1", "reward": "1", "growth": "1",
            "damage": "1", "armour": 3}]})",                                                 // optional, but bare
        R"({"id": "1", "stats": [{"id": "a", "health": "1", "speed": "1", "reward": "1", "growth": "1",
            "damage": "1"}], "spawns": [{"id": "2"}]})",                                     // a spawn without stat
    };
    for (const char* entry : cases)
    {
        SCOPED_TRACE(entry);
        // Both lookups are emptied so that a kind left from an earlier pass cannot answer
        // GetKindId(0) in this one.
        enemies->kindsById->Clear();
        enemies->kindsByType->Clear();
        UseKinds({{1, 0, 1}});
        // Cleared in each pass, or the count of exactly one error would add up over the cases.
        log.Clear();
        UseEnemyData(std::string(R"({"enemies": {"kinds": [)") + entry + "]}}");
        EXPECT_EQ(1, Errors("entry skipped"));
        EXPECT_EQ(-1, enemies->GetKindId(0));
    }
}

TEST_F(EnemyManagerTest, UnknownIdOrStatKeyGivesNeutralWithOneError)
{
    UseKinds({{1, 0, 2}});
    UseEnemyData(TwoKindsData());
    // The data holds entries for two kinds while one is registered, so loading may log a mismatch;
    // the counts below are for the lookups alone.
    log.Clear();
    EXPECT_EQ(0.0f, enemies->GetEnemySpeed(0, Key("zz")));
    EXPECT_EQ(1, Errors("no tuning for stat key zz"));
    EXPECT_EQ(0, enemies->GetEnemyReward(5, Key("a")));
    EXPECT_EQ(1, Errors("no enemy kind of type 5"));
    // The pool request is refused with an error about the kind, where the reward lookup above
    // complains about the type.
    EXPECT_EQ(nullptr, enemies->GetPooledEnemy(7, Key("a"), 0));
    EXPECT_EQ(1, Errors("unknown enemy kind 7"));
}

// Four entries for three kinds: the fourth is ignored although it names a kind; the mismatch is logged once.
TEST_F(EnemyManagerTest, EntriesBeyondTheKindsAreIgnored)
{
    UseKinds({{1, 0, 1}, {2, 1, 1}, {3, 2, 1}});
    UseEnemyData(R"({"enemies": {"kinds": [
        {"id": "3", "stats": [{"id": "a", "health": "1", "speed": "1", "reward": "1", "growth": "1", "damage": "1"}]},
        {"id": "1", "stats": [{"id": "a", "health": "1", "speed": "1", "reward": "1", "growth": "1", "damage": "1"}]},
        {"id": "9", "stats": [{"id": "a", "health": "1", "speed": "1", "reward": "1", "growth": "1", "damage": "1"}]},
        {"id": "2", "stats": [{"id": "a", "health": "1", "speed": "1", "reward": "1", "growth": "1", "damage": "1"}]}
        ]}})");
    // Position decides, not the identifier: with three kinds the first three entries (3, 1, 9) are
    // read and the fourth (2) is dropped. Entry 9 fits no kind, so types 0 and 2 resolve while
    // type 1 stays at -1. The entries need not come in the order of the kinds.
    EXPECT_EQ(1, Errors("do not match"));
    EXPECT_EQ(1, enemies->GetKindId(0));
    EXPECT_EQ(3, enemies->GetKindId(2));
    EXPECT_EQ(-1, enemies->GetKindId(1));
}

TEST_F(EnemyManagerTest, HealthGrowsLinearlyWithAppearances)
{
    UseKinds({{1, 0, 1}});
    UseEnemyData(TwoKindsData());
    const Ref<Game::EnemyKindEntry> kind = (*enemies->kinds)[0];
    // Each appearance adds 50 to the base of 100, so three give 100 + 3 x 50 = 250. Growth that
    // compounded by half would give 337.5 instead.
    for (const auto& [appearances, health] : {std::pair{0, 100.0f}, {1, 150.0f}, {3, 250.0f}})
    {
        // The count is changed between calls without reloading the data, so health has to be
        // worked out at each lookup and not cached.
        kind->appearances = appearances;
        EXPECT_EQ(health, enemies->GetEnemyHealth(0, Key("a")));
    }
}

TEST_F(EnemyManagerTest, PoolsForTheLevelsKinds)
{
    UseKinds({{3, 0, 2}, {9, 1, 1}, {11, 2, 1}, {13, 3, 1}});
    // Kinds 3 and 9 are listed and filled to their pool sizes. Of the two kinds not listed, 11
    // still gets its pool of 1 while 13 stays empty.
    PrepareLevel({3, 9});
    EXPECT_EQ(2, (*enemies->kinds)[0]->pool->GetCount());
    EXPECT_EQ(1, (*enemies->kinds)[1]->pool->GetCount());
    EXPECT_EQ(1, (*enemies->kinds)[2]->pool->GetCount());
    EXPECT_EQ(0, (*enemies->kinds)[3]->pool->GetCount());
}

// A later level in the same scene needs a kind the first left out: its empty pool is filled, so it spawns.
TEST_F(EnemyManagerTest, SecondLevelFillsAnEmptyPool)
{
    UseKinds({{1, 0, 2}, {2, 1, 2}});
    UseEnemyData(TwoKindsData());
    PrepareLevel({1});
    ASSERT_EQ(0, (*enemies->kinds)[1]->pool->GetCount());
    PrepareLevel({2});
    EXPECT_EQ(2, (*enemies->kinds)[1]->pool->GetCount());
    // Still 2 and not 4: preparing another level leaves a pool that was already filled as it is.
    EXPECT_EQ(2, (*enemies->kinds)[0]->pool->GetCount());
    Ref<BaseEnemy> runner = Spawn(2);
    ASSERT_TRUE(runner);
    EXPECT_EQ(1, runner->enemyType);
    EXPECT_TRUE(runner->alive);
}

TEST_F(EnemyManagerTest, EmptyPoolSpawnsNothingLogged)
{
    UseKinds({{1, 0, 2}, {2, 1, 2}});
    UseEnemyData(TwoKindsData());
    PrepareLevel({1});
    log.Clear();
    // Kind 2 is registered and tuned, but the level did not list it, so its pool is empty. An
    // empty pool does not grow on demand, unlike the used-up one in the next test, and nothing may
    // enter the live list.
    EXPECT_EQ(nullptr, Spawn(2));
    EXPECT_EQ(1, Errors("no enemy to spawn for kind 2"));
    EXPECT_EQ(0, enemies->liveEnemies->GetCount());
}

TEST_F(EnemyManagerTest, FullPoolGrowsByOne)
{
    UseKinds({{1, 0, 3}});
    UseEnemyData(TwoKindsData());
    PrepareLevel({1});
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Spawn(1));
    log.Clear();
    // All three members are alive, so the fourth request adds one at the end of the pool, at index
    // 3. The enemy is delivered and the shortage is logged as well.
    Ref<BaseEnemy> fourth = Spawn(1);
    ASSERT_TRUE(fourth);
    EXPECT_EQ(4, (*enemies->kinds)[0]->pool->GetCount());
    EXPECT_EQ(fourth, (*(*enemies->kinds)[0]->pool)[3]);
    EXPECT_EQ(1, Errors("Enemy pool of type 0 too small"));
}

TEST_F(EnemyManagerTest, NearestAndRangeQueries)
{
    UseKinds({{1, 0, 3}});
    UseEnemyData(TwoKindsData());
    PrepareLevel({1});
    Ref<BaseEnemy> a = Spawn(1);
    Ref<BaseEnemy> b = Spawn(1);
    Ref<BaseEnemy> c = Spawn(1);
    // From the origin, a and b both stand at distance 1 and c at 3, which sets up the tie and the
    // exact-range cases.
    a->get_transform()->set_position({1.0f, 0.0f, 0.0f});
    b->get_transform()->set_position({-1.0f, 0.0f, 0.0f});
    c->get_transform()->set_position({3.0f, 0.0f, 0.0f});
    // Ties keep the earlier enemy; an enemy exactly at the range never counts.
    EXPECT_EQ(a, enemies->GetNearestEnemy({0.0f, 0.0f, 0.0f}, 5.0f));
    EXPECT_EQ(nullptr, enemies->GetNearestEnemy({0.0f, 0.0f, 0.0f}, 1.0f));
    Ref<Game::EnemyManager::EnemyList> exclude = managed::New<Game::EnemyManager::EnemyList>();
    exclude->Add(a);
    EXPECT_EQ(b, enemies->GetNearestEnemy({0.0f, 0.0f, 0.0f}, 5.0f, exclude));
    // a and b count at distance 1; c lies at exactly 3 and is left out.
    EXPECT_EQ(2, enemies->GetEnemiesInRange({0.0f, 0.0f, 0.0f}, 3.0f)->GetCount());
    // A dead enemy still listed: the nearest query finds it, the range query does not.
    a->alive = false;
    EXPECT_EQ(a, enemies->GetNearestEnemy({0.0f, 0.0f, 0.0f}, 5.0f));
    EXPECT_EQ(1, enemies->GetEnemiesInRange({0.0f, 0.0f, 0.0f}, 3.0f)->GetCount());
    // The segment (-2, 0)-(2, 0) of width 0.5 holds b only (a is not alive, c lies beyond its end).
    Ref<Game::EnemyManager::EnemyList> onSegment = enemies->GetEnemiesOnSegment({-2.0f, 0.0f}, {2.0f, 0.0f}, 0.5f);
    ASSERT_EQ(1, onSegment->GetCount());
    EXPECT_EQ(b, (*onSegment)[0]);
}

TEST_F(EnemyManagerTest, QueriesFollowAnEnemyThroughParkAndSpawnAgain)
{
    // With a pool of one, the later Spawn has to hand back the same enemy.
    UseKinds({{1, 0, 1}});
    UseEnemyData(TwoKindsData());
    PrepareLevel({1});
    Ref<BaseEnemy> a = Spawn(1);
    ASSERT_TRUE(a);
    a->get_transform()->set_position({1.0f, 0.0f, 0.0f});
    EXPECT_EQ(a, enemies->GetNearestEnemy({0.0f, 0.0f, 0.0f}, 2.0f));
    a->Deactivate();
    enemies->RemoveLiveEnemy(a);
    // Parked and put back in the live list by hand: still read where it stands (at the manager).
    enemies->liveEnemies->Add(a);
    a->alive = true;
    EXPECT_EQ(a, enemies->GetNearestEnemy(enemies->get_transform()->get_position(), 0.5f));
    // Takes back the entry made by hand. Spawn lists the enemy again, and a second entry would
    // make the counts of 1 below come out as 2.
    enemies->liveEnemies->Clear();
    a->alive = false;
    // The same pool member spawned again and moved: every query reads its new place, and so does its body.
    ASSERT_EQ(a, Spawn(1));
    a->get_transform()->set_position({-4.0f, 2.0f, 0.0f});
    EXPECT_EQ(a, enemies->GetNearestEnemy({-4.0f, 2.0f, 0.0f}, 0.5f));
    EXPECT_EQ(1, enemies->GetEnemiesInRange({-4.0f, 2.5f, 0.0f}, 1.0f)->GetCount());
    EXPECT_EQ(1, enemies->GetEnemiesOnSegment({-5.0f, 2.0f}, {-3.0f, 2.0f}, 0.5f)->GetCount());
    ASSERT_TRUE(a->get_Movement());
    const VelmoEngine::Vector3 body = a->get_Movement()->get_transform()->get_position();
    // The path state holds a position beside the transform's, and moving the enemy's transform
    // must leave the two identical.
    const VelmoEngine::Vector3 kept = a->get_Movement()->GetPathState()->position;
    EXPECT_EQ(body.x, kept.x);
    EXPECT_EQ(body.y, kept.y);
}

TEST_F(EnemyManagerTest, Type15MarkersCycleFromOne)
{
    enemies->type15Markers = Game::EnemyManager::MarkerArray::Create(
        {Make<Game::PathMarker>("P0"), Make<Game::PathMarker>("P1"), Make<Game::PathMarker>("P2"),
         Make<Game::PathMarker>("P3")});
    std::string seen;
    for (int i = 0; i < 5; ++i)
    {
        Ref<Game::PathMarker> marker = enemies->NextType15Marker();
        seen += marker->get_gameObject()->get_name()->ToUtf8() + " ";
    }
    // The marker at index 0 is never handed out: the cycle starts at 1 and returns to 1 after 3.
    EXPECT_EQ("P1 P2 P3 P1 P2 ", seen);
}

TEST_F(EnemyManagerTest, SeenFlagsSaveOnAWinWithLivesAndReloadOnQuit)
{
    UseKinds({{1, 0, 1}});
    UseEnemyData(TwoKindsData());
    enemies->MarkEnemySeen(1);
    // A win with no lives left does not save, so quitting restores the earlier flags and the mark
    // is lost. It has to be set again before the second win, which has 3 lives and keeps it.
    lives->SetLives(0);
    enemies->OnLevelCompleted();
    enemies->OnLevelQuit();
    EXPECT_FALSE(enemies->IsEnemySeen(1));
    enemies->MarkEnemySeen(1);
    lives->SetLives(3);
    enemies->OnLevelCompleted();
    enemies->OnLevelQuit();
    EXPECT_TRUE(enemies->IsEnemySeen(1));
}

} // namespace
