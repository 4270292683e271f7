// The game bundle's fights end to end (Content/Scripts/combat-win.txt and combat-lose.txt): the level scene's
// CombatPlayer builds a tower on each slot a finger taps and logs the level's start, every build, death and escape
// and the level's end (Game/Demo/CombatPlayer.cpp). The win plays level index 2 with three towers, the loss level
// index 3, selected by the home's user defaults, with one. Their books must balance: every enemy the waves spawn
// is killed or escapes, and the wallet ends at the start's coins less the builds plus the kills' rewards and the
// bonuses the level's driver logged. A lost level ends with enemies still walking: they are counted as left. Each frame dumped after the level's first shows something else.
// The kinds run (Content/Scripts/combat-kinds.txt, level index 4) plays every enemy kind against towers of kinds 0 to 8
// with one unit of each power-up; its per-kind tallies add up to the end line's counts.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>
#include <gtest/gtest.h>
#include "Classes/Tests/CommandTestSupport.h"
#include "Classes/Tests/PNGPixels.h"
#include "Game/Combat/CombatStrings.h"
#include "Game/Core/GameStrings.h"
#include "Game/Screens/ScreenTexts.h"
#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Platform/Apple/UserDefaults.h"

namespace
{
namespace CS = Game::CombatStrings;

// What a run's "Combat: " lines and the driver's bonus lines add up to.
struct CombatBook
{
    int level = -1, startLives = -1, startCoins = -1, spawns = -1;
    int builds = 0, costs = 0, deaths = 0, rewards = 0, escapes = 0, bonuses = 0;
    bool ended = false;
    std::string outcome;
    int lives = -1, coins = -1, kills = -1, escaped = -1, left = -1, spawned = -1, towers = -1;
    std::string lines;
};

int CombatNumber(const std::string& line, const std::string& key)
{
    const size_t at = line.find(key);
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + key.size());
}

CombatBook ReadCombatBook(const std::string& out)
{
    CombatBook book;
    const std::string prefix(CS::kPlayerPrefix);
    const std::regex earlyBonus("^Game: .*the driver calls the next wave .* early: bonus (-?[0-9]+) coins");
    const std::regex flyerPay("^Game: .*the flyer pays (-?[0-9]+) coins");
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
    {
        std::smatch match;
        if (std::regex_search(line, match, earlyBonus) || std::regex_search(line, match, flyerPay))
        {
            book.bonuses += std::atoi(match[1].str().c_str());
            continue;
        }
        if (line.rfind(prefix, 0) != 0)
            continue;
        book.lines += line + "\n";
        const std::string what = line.substr(prefix.size());
        if (what.rfind(CS::kPlayerBegins, 0) == 0)
        {
            book.level = CombatNumber(what, std::string(CS::kPlayerBegins));
            book.startLives = CombatNumber(what, std::string(CS::kPlayerLives));
            book.startCoins = CombatNumber(what, std::string(CS::kPlayerCoins));
            book.spawns = CombatNumber(what, std::string(CS::kPlayerSpawns));
        }
        else if (what.rfind(CS::kPlayerBuild, 0) == 0)
        {
            ++book.builds;
            book.costs += CombatNumber(what, std::string(CS::kPlayerCost));
        }
        else if (what.rfind(CS::kPlayerDeath, 0) == 0)
        {
            ++book.deaths;
            book.rewards += CombatNumber(what, std::string(CS::kPlayerReward));
        }
        else if (what.rfind(CS::kPlayerEscape, 0) == 0)
            ++book.escapes;
        else if (what.rfind(CS::kPlayerEnds, 0) == 0)
        {
            book.ended = true;
            const std::string rest = what.substr(CS::kPlayerEnds.size());
            book.outcome = rest.substr(0, rest.find(','));
            book.lives = CombatNumber(rest, std::string(CS::kPlayerLives));
            book.coins = CombatNumber(rest, std::string(CS::kPlayerCoins));
            book.kills = CombatNumber(rest, std::string(CS::kPlayerKills));
            book.escaped = CombatNumber(rest, std::string(CS::kPlayerEscapes));
            book.left = CombatNumber(rest, std::string(CS::kPlayerLeft));
            book.spawned = CombatNumber(rest, std::string(CS::kPlayerSpawned));
            book.towers = CombatNumber(rest, std::string(CS::kPlayerTowers));
        }
    }
    return book;
}

// The rows of the 320 x 480 screen at scale 2 that the level's turning banner sweeps (at (0, 2, 10), 2 units
// wide): it differs from frame to frame whatever the fight does.
constexpr size_t kCombatBannerTop = 250, kCombatBannerBottom = 380;

// How many pixels of two frames of one size, the banner's rows aside, differ by more than 8 in a channel.
size_t DifferingPixels(const commandtest::PNGPixels& a, const commandtest::PNGPixels& b)
{
    size_t differing = 0;
    for (size_t at = 0; at + 3 < a.rgba.size() && at + 3 < b.rgba.size(); at += 4)
    {
        const size_t row = at / 4 / a.width;
        if (row >= kCombatBannerTop && row < kCombatBannerBottom)
            continue;
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(static_cast<unsigned char>(a.rgba[at + c])) -
                         int(static_cast<unsigned char>(b.rgba[at + c]))) > 8)
            {
                ++differing;
                break;
            }
    }
    return differing;
}

struct CombatCase
{
    const char* name;
    const char* script;
    int level;          // the level index the menu selects (-1: the default, no user defaults written)
    const char* outcome;
    int towers;
    int startLives;
    int spawns;
    int left;           // enemies still walking when the level ended (-1: any; a lost level ends mid-wave)
    std::vector<std::string> frames; // after the first, "combat-begin"
};

class CombatRun : public ::testing::TestWithParam<CombatCase>
{
};

commandtest::CommandRun RunCombatScript(const std::string& home, const std::string& dump, const char* script)
{
    return commandtest::RunShellCommand("LP_NUM_THREADS=0 " + std::string(VELMO_PLAYER_COMMAND) + " --home " + home +
                                        " --bundle " + std::string(VELMO_GAME_BUNDLE) + " --frames 2400 --dump " + dump +
                                        " --script " + std::string(script));
}
} // namespace

TEST_P(CombatRun, TheFightEndsAsPlannedAndItsBooksBalance)
{
    const CombatCase& c = GetParam();
    const std::string folder = MakeTemporaryFolder((std::string("combat-") + c.name).c_str());
    ASSERT_FALSE(folder.empty());
    const std::string home = folder + "/home";
    {
        // A player who has seen the combo hint (it would pause the fight at the first combo) and, for the loss,
        // the menu's saved selection, as an earlier visit leaves them.
        const std::string preferences = home + "/Library/Preferences";
        std::filesystem::create_directories(preferences);
        apple::UserDefaults defaults(preferences + "/com.velmo.game.json");
        defaults.SetInteger(std::string(Game::GameStrings::kComboHintPref), 1);
        if (c.level >= 0)
            defaults.SetInteger(std::string(Game::ScreenTexts::kSelectedLevelKey), c.level);
        ASSERT_TRUE(defaults.Synchronize());
    }
    const commandtest::CommandRun run = RunCombatScript(home, folder + "/frames", c.script);
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(commandtest::ScriptFault(run.out), "") << run.out;

    const CombatBook book = ReadCombatBook(run.out);
    EXPECT_EQ(book.level, c.level >= 0 ? c.level : 2) << book.lines;
    EXPECT_EQ(book.startLives, c.startLives) << book.lines;
    EXPECT_EQ(book.spawns, c.spawns) << book.lines;
    ASSERT_TRUE(book.ended) << run.out;
    EXPECT_EQ(book.outcome, c.outcome) << book.lines;
    if (std::string(c.outcome) == std::string(CS::kPlayerWon))
        EXPECT_GT(book.lives, 0) << book.lines;
    else
        EXPECT_EQ(book.lives, 0) << book.lines;
    // Both levels' data start the wallet at 100; each bolt tower (kind 0) is paid its catalogue price, 10.
    EXPECT_EQ(book.startCoins, 100) << book.lines;
    EXPECT_EQ(book.costs, 10 * c.towers) << book.lines;
    EXPECT_EQ(book.towers, c.towers) << book.lines;
    EXPECT_EQ(book.builds, c.towers) << book.lines;
    // The towers fire: even the lost level's single tower kills some before the walkers break through.
    EXPECT_GT(book.kills, 0) << book.lines;
    EXPECT_GT(book.rewards, 0) << book.lines;
    EXPECT_EQ(book.kills, book.deaths) << book.lines;
    EXPECT_EQ(book.escaped, book.escapes) << book.lines;
    // Every enemy the waves hold went on the board, and each was killed, escaped or was still walking at the end.
    EXPECT_EQ(book.spawned, book.spawns) << book.lines;
    EXPECT_EQ(book.kills + book.escaped + book.left, book.spawned) << book.lines;
    if (c.left >= 0)
        EXPECT_EQ(book.left, c.left) << book.lines;
    EXPECT_EQ(book.coins, book.startCoins - book.costs + book.rewards + book.bonuses) << book.lines;

    commandtest::PNGPixels first;
    ASSERT_TRUE(commandtest::ReadPNGPixels(folder + "/frames/combat-begin.png", first)) << run.out;
    for (const std::string& name : c.frames)
    {
        commandtest::PNGPixels frame;
        ASSERT_TRUE(commandtest::ReadPNGPixels(folder + "/frames/" + name + ".png", frame)) << name;
        ASSERT_EQ(frame.width, first.width) << name;
        ASSERT_EQ(frame.height, first.height) << name;
        // Towers, enemies or effects stand where the first frame had none: more than a small sphere's pixels.
        EXPECT_GT(DifferingPixels(first, frame), 1000u) << name;
    }
    std::system(("rm -rf " + folder).c_str());
}

INSTANTIATE_TEST_SUITE_P(
    PlayerCommand, CombatRun,
    ::testing::Values(CombatCase{"win", VELMO_COMBAT_WIN_SCRIPT, -1, "won", 3, 20, 18, 0,
                                 {"combat-wave0", "combat-wave1", "combat-wave2", "combat-end"}},
                      CombatCase{"lose", VELMO_COMBAT_LOSE_SCRIPT, 3, "lost", 1, 10, 20, -1,
                                 {"combat-wave0", "combat-wave1", "combat-end"}}),
    [](const ::testing::TestParamInfo<CombatCase>& info) { return std::string(info.param.name); });

namespace
{
// The kinds run's lines beyond the book: each enemy kind's tally and the power-ups' grants, activations and ends.
struct KindsLog
{
    struct Tally
    {
        int spawned = -1, kills = -1, escapes = -1;
    };
    std::map<int, Tally> tallies;
    std::map<int, int> granted, activated, finished;
    std::vector<int> rewoundTo;
};

KindsLog ReadKindsLog(const std::string& out)
{
    KindsLog log;
    const std::string prefix(CS::kPlayerPrefix);
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind(prefix, 0) != 0)
            continue;
        const std::string what = line.substr(prefix.size());
        auto ends = [&](std::string_view tail) {
            return what.size() >= tail.size() && what.compare(what.size() - tail.size(), tail.size(), tail) == 0;
        };
        if (what.rfind(CS::kPlayerKindTally, 0) == 0)
        {
            const int kind = std::atoi(what.c_str() + CS::kPlayerKindTally.size());
            log.tallies[kind] = {CombatNumber(what, std::string(CS::kPlayerTallySpawned)),
                                 CombatNumber(what, std::string(CS::kPlayerKills)),
                                 CombatNumber(what, std::string(CS::kPlayerEscapes))};
        }
        else if (what.rfind(CS::kPlayerPowerUp, 0) == 0)
        {
            const int kind = std::atoi(what.c_str() + CS::kPlayerPowerUp.size());
            if (what.find(CS::kPlayerGranted) != std::string::npos)
                ++log.granted[kind];
            else if (ends(CS::kPlayerActivated))
                ++log.activated[kind];
            else if (ends(CS::kPlayerFinished))
                ++log.finished[kind];
        }
        else if (what.rfind(CS::kPlayerRewound, 0) == 0)
            log.rewoundTo.push_back(std::atoi(what.c_str() + CS::kPlayerRewound.size()));
    }
    return log;
}
} // namespace

// Level index 4 (Content/Scripts/combat-kinds.txt): every enemy kind walks, towers of kinds 0 to 8 stand on eleven
// slots, the player holds one unit of each power-up, and the level is won.
TEST(CombatKindsRun, EveryKindPlaysAndTheLevelIsWon)
{
    const std::string folder = MakeTemporaryFolder("combat-kinds");
    ASSERT_FALSE(folder.empty());
    const std::string home = folder + "/home";
    {
        const std::string preferences = home + "/Library/Preferences";
        std::filesystem::create_directories(preferences);
        apple::UserDefaults defaults(preferences + "/com.velmo.game.json");
        defaults.SetInteger(std::string(Game::GameStrings::kComboHintPref), 1);
        defaults.SetInteger(std::string(Game::ScreenTexts::kSelectedLevelKey), 4);
        ASSERT_TRUE(defaults.Synchronize());
    }
    const commandtest::CommandRun run = RunCombatScript(home, folder + "/frames", VELMO_COMBAT_KINDS_SCRIPT);
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(commandtest::ScriptFault(run.out), "") << run.out;

    const CombatBook book = ReadCombatBook(run.out);
    EXPECT_EQ(book.level, 4) << book.lines;
    EXPECT_EQ(book.startLives, 30) << book.lines;
    ASSERT_TRUE(book.ended) << run.out;
    EXPECT_EQ(book.outcome, std::string(CS::kPlayerWon)) << book.lines;
    EXPECT_GT(book.lives, 0) << book.lines;
    // Towers of every kind: the link and beam towers twice, for their links.
    EXPECT_EQ(book.builds, 11) << book.lines;
    EXPECT_EQ(book.towers, 11) << book.lines;
    EXPECT_GT(book.kills, 0) << book.lines;

    const KindsLog kinds = ReadKindsLog(run.out);
    // Every kind the waves hold went on the board; the tallies add up to the end line's counts.
    for (int kind : {1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 15, 16, 22})
    {
        ASSERT_TRUE(kinds.tallies.count(kind)) << kind << "\n" << book.lines;
        EXPECT_GT(kinds.tallies.at(kind).spawned, 0) << kind;
    }
    // The splitter's two children land, walk on and leave the board.
    ASSERT_TRUE(kinds.tallies.count(10)) << book.lines;
    EXPECT_EQ(kinds.tallies.at(10).spawned, 2) << book.lines;
    EXPECT_EQ(kinds.tallies.at(10).kills + kinds.tallies.at(10).escapes, 2) << book.lines;
    int spawned = 0, kills = 0, escapes = 0;
    for (const auto& [kind, tally] : kinds.tallies)
    {
        spawned += tally.spawned;
        kills += tally.kills;
        escapes += tally.escapes;
    }
    EXPECT_EQ(spawned, book.spawned) << book.lines;
    EXPECT_EQ(kills, book.kills) << book.lines;
    EXPECT_EQ(escapes, book.escaped) << book.lines;
    for (int kind = 0; kind < 6; ++kind)
        EXPECT_EQ(kinds.granted.count(kind) ? kinds.granted.at(kind) : 0, 1) << kind << "\n" << book.lines;
    // The boost, the rewind, the freeze-all, the tile spin and the chained strike run to their ends; the extra lives
    // come last, when the level may have ended already (or its end cancels them).
    auto count = [](const std::map<int, int>& of, int kind) { return of.count(kind) ? of.at(kind) : 0; };
    for (int kind : {5, 0, 3, 1, 2})
    {
        EXPECT_EQ(count(kinds.activated, kind), 1) << kind << "\n" << book.lines;
        EXPECT_EQ(count(kinds.finished, kind), 1) << kind << "\n" << book.lines;
    }
    // Used in the last wave, the rewind goes one wave back, once.
    EXPECT_EQ(kinds.rewoundTo, std::vector<int>{1}) << book.lines;
    EXPECT_LE(count(kinds.activated, 4), 1) << book.lines;
    EXPECT_LE(count(kinds.finished, 4), count(kinds.activated, 4)) << book.lines;

    commandtest::PNGPixels first;
    ASSERT_TRUE(commandtest::ReadPNGPixels(folder + "/frames/kinds-begin.png", first)) << run.out;
    for (const std::string name : {"kinds-towers", "kinds-wave1", "kinds-wave2", "kinds-end"})
    {
        commandtest::PNGPixels frame;
        ASSERT_TRUE(commandtest::ReadPNGPixels(folder + "/frames/" + name + ".png", frame)) << name;
        ASSERT_EQ(frame.width, first.width) << name;
        EXPECT_GT(DifferingPixels(first, frame), 1000u) << name;
    }
    std::system(("rm -rf " + folder).c_str());
}
