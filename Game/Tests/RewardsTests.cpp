// The reward giver on the real engine: the level, savings and combo rewards of a won level from the rewards JSON,
// and bad rewards text refused with one error while the tables read before stay.
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Board/ComboManager.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Core/GameStrings.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/RewardGiver.h"
#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/ScreenTexts.h"
#include "Game/Screens/Shop/ShopScreen.h"

#include "ScriptApi/Device/PlayerPrefs.h"

#include <string>
#include <vector>

namespace rewards_tests {

using Game::RewardGiver;
using managed::Ref;
namespace GS = Game::GameStrings;

// Rewards text with the given tables (each the inside of its object).
std::string RewardsJson(const std::string& life, const std::string& coins, const std::string& combo)
{
    // The braces of each table are added here, so an argument holds only key and value pairs, and
    // an empty one still gives a valid, empty object.
    return "{\"rewards\": {\"life\": {" + life + "}, \"coins\": {" + coins + "}, \"combo\": {" + combo + "}}}";
}

// The numbers are written as JSON strings. Level 2 stands twice on purpose: a lookup that let the
// later entry win would give 99 instead of 7.
const std::string kLife = R"("default": "10", "entries": [{"level": "2", "value": "7"}, {"level": "2", "value": "99"}])";
// Level 4 has a cap and a multiplier of its own; the other levels used here fall back to a cap of
// 50 and a tenth of the coins held.
const std::string kCoins = R"("defaultCap": "50", "mult": "0.1", "entries": [{"level": "4", "cap": "500", "mult": "0.01"}])";
const std::string kCombo = R"("default": "5", "entries": [{"kind": "2", "value": "20"}])";

class RewardsTest : public Game::Tests::GameLevelTest
{
protected:
    // The giver is made last, after the components it works with, and the step lets them all
    // start. The log is cleared at the end, so a test counts only the messages it causes itself.
    void SetUp() override
    {
        GameLevelTest::SetUp();
        levels = Make<Game::LevelsManager>("LevelsManager");
        lives = Make<Game::LivesController>("LivesController");
        hud = Make<Game::HudReferences>("HudReferences");
        counter = Make<Game::CoinsCounter>("Coins");
        hud->coinsCounter = counter;
        combos = Make<Game::ComboManager>("ComboManager");
        giver = Make<RewardGiver>("GameManager");
        Step();
        levels->levelIndex = 2;
        log.Clear();
    }

    // For text that must parse. The cases with bad text call ParseRewards directly, because there
    // the false result is what they check.
    void Parse(const std::string& text)
    {
        ASSERT_TRUE(giver->ParseRewards(text, std::string(GS::kRewardsResource))) << log.Console();
    }
    // Writes the counts straight into the combo manager's own map, so no kills have to be played.
    // Clearing first keeps the kinds of one case out of the next; the keys are the kinds as text.
    void SetCombos(std::vector<std::pair<std::string, int32_t>> counts)
    {
        const Ref<Game::ComboManager::CountMap>& map = combos->GetComboCounts();
        map->Clear();
        for (const auto& [kind, count] : counts)
            map->Set(managed::String::FromUtf8(kind), count);
    }

    Ref<Game::LevelsManager> levels;
    Ref<Game::HudReferences> hud;
    Ref<Game::LivesController> lives;
    Ref<Game::CoinsCounter> counter;
    Ref<Game::ComboManager> combos;
    Ref<RewardGiver> giver;
};

TEST_F(RewardsTest, EachPartOfTheRewardFollowsItsTable)
{
    struct Case
    {
        const char* name;
        // Here held is the number of coins in the level's counter, not the player's saved coins.
        int32_t level, lives, held;
        std::vector<std::pair<std::string, int32_t>> combos;
        int32_t levelReward, coinsReward, comboReward;
    };
    const std::vector<Case> cases = {
        // 3 lives at the default value 10.
        {"three lives", 0, 3, 0, {}, 30, 0, 0},
        // 0.1 of 155 under the cap of 50; 900 reaches it.
        {"a share of the coins", 0, 0, 155, {}, 0, 15, 0},
        {"the cap", 0, 0, 900, {}, 0, 50, 0},
        // 1499 x 0.01 = 14.99: truncated.
        {"truncated", 4, 0, 1499, {}, 0, 14, 0},
        // 3 combos of kind 2 at 20, 1 of kind 5 at the default 5.
        {"combos", 0, 0, 0, {{"2", 3}, {"5", 1}}, 0, 0, 65},
        // Two entries for level 2: the first, 7.
        {"the first of two entries", 2, 3, 0, {}, 21, 0, 0},
    };
    Parse(RewardsJson(kLife, kCoins, kCombo));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        levels->levelIndex = c.level;
        lives->SetLives(c.lives);
        counter->SetCoins(c.held);
        SetCombos(c.combos);
        // The same giver serves all the cases, so each grant has to work out its parts afresh:
        // after the 30 of the first case, the second expects a level reward of 0, which a running
        // sum would miss.
        giver->GrantRewards();
        EXPECT_EQ(giver->LevelReward(), c.levelReward);
        EXPECT_EQ(giver->CoinsRewardAmount(), c.coinsReward);
        EXPECT_EQ(giver->ComboRewardAmount(), c.comboReward);
        EXPECT_EQ(giver->TotalReward(), c.levelReward + c.coinsReward + c.comboReward);
    }
    // These lookups give the value of a single life or combo, before it is multiplied by a count.
    // Level 9 and kind 3 have no entry and get the defaults, 10 and 5.
    EXPECT_EQ(giver->GetLevelReward(2), 7);
    EXPECT_EQ(giver->GetLevelReward(9), 10);
    EXPECT_EQ(giver->GetComboCoins(2), 20);
    EXPECT_EQ(giver->GetComboCoins(3), 5);
}

TEST_F(RewardsTest, TheTotalGoesToThePlayersCoinsThroughTheShopScreenAndNothingEarnedWritesNothing)
{
    struct Case
    {
        const char* name;
        int32_t lives, held, before;  // before: the player's coins, -1 for none saved yet
        int32_t after;                // -1: the key stays unwritten
    };
    // The share is 0.1 x 155 = 15.5, cut to 15, so the first case pays 30 + 15 = 45 on top of 40
    // and ends at 85.
    const std::vector<Case> cases = {
        // 3 x 10 for the lives, 15 of the 155 held.
        {"a won level", 3, 155, 40, 40 + 45},
        {"the first coins", 3, 0, -1, 30},
        {"nothing earned", 0, 0, -1, -1},
    };
    Parse(RewardsJson(kLife, kCoins, kCombo));
    const Ref<managed::String> key = managed::String::FromUtf8(Game::ScreenTexts::kPlayerCoinsKey);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Preferences outlast a case, so the key is removed first. Reading it back with -1 as the
        // fallback then tells a key that was never written from a saved 0.
        VelmoEngine::PlayerPrefs::DeleteKey(key);
        if (c.before >= 0)
            VelmoEngine::PlayerPrefs::SetInt(key, c.before);
        hud->shopScreen = Make<Game::ShopScreen>("ShopScreen");
        // With its own reference cleared, the giver has to come by the screen just made and set on
        // the HUD references.
        giver->shopScreen = nullptr;
        levels->levelIndex = 0;
        lives->SetLives(c.lives);
        counter->SetCoins(c.held);
        giver->GrantRewards();
        EXPECT_EQ(VelmoEngine::PlayerPrefs::GetInt(key, -1), c.after);
    }
}

// Neither the giver nor the HUD references hold a shop screen here, as SetUp sets none. The reward
// is still worked out, so TotalReward gives 30 although nothing is paid.
TEST_F(RewardsTest, AWonLevelWithoutAShopScreenIsOneWarningNamingTheCoinsNotPaid)
{
    Parse(RewardsJson(kLife, kCoins, kCombo));
    giver->shopScreen = nullptr;
    levels->levelIndex = 0;
    lives->SetLives(3);
    counter->SetCoins(0);
    log.Clear();
    giver->GrantRewards();
    EXPECT_EQ(giver->TotalReward(), 30);
    EXPECT_EQ(log.Count(), 1u) << log.Console();
    // The warning ends with the unpaid amount: 3 lives x 10, with no coins held and no combos
    // counted.
    EXPECT_TRUE(log.Contains(std::string(GS::kRewardsResource) + ": " + std::string(GS::kRewardsNoShop) + "30"));
    // Nothing won: nothing to pay, no warning.
    lives->SetLives(0);
    log.Clear();
    giver->GrantRewards();
    EXPECT_EQ(log.Count(), 0u) << log.Console();
}

// Leaving out the entries is allowed and logs nothing, while a missing defaultCap is an error in
// the bad text test below.
TEST_F(RewardsTest, StartLoadsTheRewardsResourceAndTablesWithoutEntriesKeepTheirDefaults)
{
    log.Clear();
    const std::string text = RewardsJson(R"("default": "4")", R"("defaultCap": "8", "mult": "0.5")", R"("default": "3")");
    // The resource has to be in place before the step, since the new giver reads it when it
    // starts.
    SetResource(std::string(GS::kRewardsResource), MakeTextAsset(text, "rewards"));
    Ref<RewardGiver> loaded = Make<RewardGiver>("Loaded");
    Step();
    EXPECT_EQ(loaded->GetLevelReward(2), 4);
    EXPECT_EQ(loaded->GetComboCoins(1), 3);
    EXPECT_EQ(loaded->coinsRewards->GetCap(), 8);
    EXPECT_FLOAT_EQ(loaded->coinsRewards->GetMultiplier(), 0.5f);
    EXPECT_EQ(log.Count(), 0u) << log.Console();
}

TEST_F(RewardsTest, BadRewardsTextIsOneErrorNamingAssetAndPathAndTheTablesStay)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string error;
    };
    const std::string head = std::string(GS::kRewardsResource) + ": ";
    // An error names the path down to the value that failed, with list positions counted from 0.
    // Text that is no JSON at all has no path, so its message follows the asset's name directly.
    const std::vector<Case> cases = {
        {"not JSON", "{\"rewards\": ", head + std::string(GS::kJsonNotJson)},
        {"no rewards object", "{\"prizes\": {}}", head + "rewards: " + std::string(GS::kJsonMissing)},
        {"a missing key", RewardsJson(kLife, R"("mult": "0.1")", kCombo),
         head + "rewards.coins.defaultCap: " + std::string(GS::kJsonMissing)},
        {"a non-number", RewardsJson(kLife, kCoins, R"("default": "five")"),
         head + "rewards.combo.default: " + std::string(GS::kJsonNotInteger)},
        {"a fraction in an integer",
         RewardsJson(R"("default": "10", "entries": [{"level": "1", "value": "2.5"}])", kCoins, kCombo),
         head + "rewards.life.entries[0].value: " + std::string(GS::kJsonNotInteger)},
        {"a multiplier that is no number", RewardsJson(kLife, R"("defaultCap": "50", "mult": "half")", kCombo),
         head + "rewards.coins.mult: " + std::string(GS::kJsonNotNumber)},
        {"entries that are no list", RewardsJson(kLife, kCoins, R"("default": "5", "entries": {})"),
         head + "rewards.combo.entries: " + std::string(GS::kJsonNotList)},
    };
    // Good tables go in first, so that there is something for a refused text to leave alone.
    Parse(RewardsJson(kLife, kCoins, kCombo));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.Clear();
        EXPECT_FALSE(giver->ParseRewards(c.text, std::string(GS::kRewardsResource)));
        EXPECT_EQ(log.Count(), 1u) << log.Console();
        EXPECT_TRUE(log.Contains(c.error)) << log.Console();
        // A table replaced in spite of the error would show here: the text with the fraction has
        // no entry for level 2 and would give 10 instead of 7, and the one with the bad list has
        // none for kind 2 and would give 5 instead of 20.
        EXPECT_EQ(giver->GetLevelReward(2), 7);
        EXPECT_EQ(giver->GetComboCoins(2), 20);
        EXPECT_EQ(giver->coinsRewards->GetCap(9), 50);
    }
}

TEST_F(RewardsTest, AMissingRewardsResourceIsOneErrorAndPaysNothing)
{
    // No resource was set, and the log was cleared at the end of SetUp, so the one error counted
    // comes from this call.
    giver->LoadRewards();
    EXPECT_EQ(log.Count(), 1u) << log.Console();
    EXPECT_TRUE(log.Contains(std::string(GS::kRewardsResource) + ": " + std::string(GS::kRewardsNoText)));
    lives->SetLives(3);
    counter->SetCoins(100);
    // Without tables there are no defaults either: 3 lives and 100 coins are worth 0.
    giver->GrantRewards();
    EXPECT_EQ(giver->TotalReward(), 0);
}

} // namespace rewards_tests
