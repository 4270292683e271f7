// The game bundle's board end to end (Content/Scripts/game-board.txt): the player runs twice on one home, and the
// level scene's board show logs the turnable tile's turn and the game's freeze count, the three kills with their
// coins, the one-time combo hint, the counted chain and the achievement it unlocks (Game/Demo/BoardShow.cpp). The
// two runs' "Board show: " lines are Fixtures/game-board.txt: the second run shows neither the hint nor a new
// unlock. The first run's frames before and after the turn show the tile lying, then standing.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Classes/Tests/CommandTestSupport.h"
#include "Classes/Tests/PNGPixels.h"
#include "Game/Core/GameStrings.h"
#include "Platform/Apple/Tests/TemporaryFolder.h"

namespace
{
namespace GS = Game::GameStrings;

// The frames are the 320 x 480 screen at scale 2. The tile's centre, and one point 1.2 units of the tile's depth
// (83.1 pixels a unit) along each screen axis: inside the bar 3 units long, outside its 0.6 width.
constexpr unsigned kBoardTileX = 320, kBoardTileY = 688, kBoardReach = 100;
// The tile's material colour and the camera's background, in bytes.
const std::vector<int> kBoardTileColour = {242, 140, 26};
const std::vector<int> kBoardBackground = {5, 41, 0};

using BoardFrame = commandtest::PNGPixels;

bool Near(const std::vector<int>& got, const std::vector<int>& want)
{
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > 1)
            return false;
    return true;
}

// "lies" (along the screen's x), "stands" (along y), or what the three pixels were.
std::string TilePose(const BoardFrame& frame)
{
    const std::vector<int> centre = frame.At(kBoardTileX, kBoardTileY);
    const std::vector<int> right = frame.At(kBoardTileX + kBoardReach, kBoardTileY);
    const std::vector<int> above = frame.At(kBoardTileX, kBoardTileY - kBoardReach);
    if (Near(centre, kBoardTileColour) && Near(right, kBoardTileColour) && Near(above, kBoardBackground))
        return "lies";
    if (Near(centre, kBoardTileColour) && Near(above, kBoardTileColour) && Near(right, kBoardBackground))
        return "stands";
    std::ostringstream seen;
    for (const std::vector<int>* pixel : {&centre, &right, &above})
        seen << "(" << (*pixel)[0] << ", " << (*pixel)[1] << ", " << (*pixel)[2] << ") ";
    return seen.str();
}

std::string BoardLines(const std::string& out)
{
    std::string shown;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(GS::kBoardPrefix, 0) == 0)
            shown += line + "\n";
    return shown;
}

commandtest::CommandRun RunBoard(const std::string& home, const std::string& dump)
{
    return commandtest::RunShellCommand("LP_NUM_THREADS=0 " + std::string(VELMO_PLAYER_COMMAND) + " --home " + home +
                                        " --bundle " + std::string(VELMO_GAME_BUNDLE) + " --frames 1300 --dump " + dump +
                                        " --script " + std::string(VELMO_GAME_BOARD_SCRIPT));
}
} // namespace

TEST(PlayerCommand, TheGameBundlesBoardTurnsATileDropsCoinsAndCountsAComboWithItsHintAndUnlockOnce)
{
    const std::string folder = MakeTemporaryFolder("game-board");
    ASSERT_FALSE(folder.empty());
    const std::string home = folder + "/home";
    const commandtest::CommandRun first = RunBoard(home, folder + "/first");
    const commandtest::CommandRun second = RunBoard(home, folder + "/second");
    EXPECT_EQ(first.code, 0) << first.out;
    EXPECT_EQ(second.code, 0) << second.out;

    const std::string shown = "first run, empty home\n" + BoardLines(first.out) + "second run, same home\n" +
                              BoardLines(second.out);
    std::string expected;
    ASSERT_TRUE(commandtest::ReadTextFile(std::string(VELMO_TEST_FIXTURES) + "/game-board.txt", expected)) << "no fixture";
    EXPECT_EQ(shown, expected) << first.out << second.out;
    for (const std::string* out : {&first.out, &second.out})
        EXPECT_EQ(commandtest::ScriptFault(*out), "") << *out;

    BoardFrame rest, turned;
    ASSERT_TRUE(commandtest::ReadPNGPixels(folder + "/first/board-rest.png", rest)) << first.out;
    ASSERT_TRUE(commandtest::ReadPNGPixels(folder + "/first/board-turned.png", turned)) << first.out;
    ASSERT_EQ(rest.width, 640u);
    ASSERT_EQ(rest.height, 960u);
    ASSERT_EQ(turned.width, 640u);
    ASSERT_EQ(turned.height, 960u);
    EXPECT_EQ(TilePose(rest), "lies");
    EXPECT_EQ(TilePose(turned), "stands");
    std::system(("rm -rf " + folder).c_str());
}
