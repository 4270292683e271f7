// The game bundle's tutorial level end to end (Content/Scripts/tutorial.txt): a home whose saved selection is level
// index 0 plays Content/Game/Levels/level00.json. The level's driver puts the camera at the first tile before the
// start and logs the tutorial's steps and the milestones the attribution service is told as they come; the lines
// the run logs match the fixture, and the frames show the camera's flight (each frame of it differs from the
// next and from the play view), the HUD's intro (its counters coming in one by one) and the BuildTower step's
// panel, gone once the tapped slot holds the tower.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Classes/Tests/CommandTestSupport.h"
#include "Classes/Tests/PNGPixels.h"
#include "Game/Core/GameStrings.h"
#include "Game/Screens/ScreenTexts.h"
#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Platform/Apple/UserDefaults.h"

namespace
{

// The rows of the 320 x 480 screen at scale 2 that hold the HUD's counters (its coins, lives and wave panels).
constexpr size_t kTutorialCounterRows = 70;
// The rows of the tutorial's panel (64 points tall, 80 points from the top).
constexpr size_t kTutorialPanelTop = 100, kTutorialPanelBottom = 220;

// How many pixels of two frames of one size differ by more than 8 in a channel, in the rows from top to bottom
// (all rows by default).
size_t TutorialDifferingPixels(const commandtest::PNGPixels& a, const commandtest::PNGPixels& b, size_t top = 0,
                               size_t bottom = SIZE_MAX)
{
    size_t differing = 0;
    for (size_t at = 0; at + 3 < a.rgba.size() && at + 3 < b.rgba.size(); at += 4)
    {
        const size_t row = at / 4 / a.width;
        if (row < top || row >= bottom)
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

std::string TutorialLines(const std::string& out)
{
    std::string shown;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Game: ", 0) == 0)
            shown += line + "\n";
    return shown;
}

} // namespace

TEST(TutorialRun, LevelZeroFliesTheCameraHomeAndLogsTheTutorialsStepsAsTheFixtureSays)
{
    const std::string folder = MakeTemporaryFolder("tutorial");
    ASSERT_FALSE(folder.empty());
    const std::string home = folder + "/home";
    {
        // The menu's saved selection, as an earlier visit leaves it; the combo hint seen (it would pause the level).
        const std::string preferences = home + "/Library/Preferences";
        std::filesystem::create_directories(preferences);
        apple::UserDefaults defaults(preferences + "/com.velmo.game.json");
        defaults.SetInteger(std::string(Game::GameStrings::kComboHintPref), 1);
        defaults.SetInteger(std::string(Game::ScreenTexts::kSelectedLevelKey), 0);
        ASSERT_TRUE(defaults.Synchronize());
    }
    const commandtest::CommandRun run = commandtest::RunShellCommand(
        "LP_NUM_THREADS=0 " + std::string(VELMO_PLAYER_COMMAND) + " --home " + home + " --bundle " +
        std::string(VELMO_GAME_BUNDLE) + " --dump " + folder + "/frames --script " + std::string(VELMO_TUTORIAL_SCRIPT));
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(commandtest::ScriptFault(run.out), "") << run.out;
    EXPECT_EQ(run.out.find("Exception"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("The referenced script on this Behaviour is missing"), std::string::npos) << run.out;

    std::ifstream fixture(std::string(VELMO_TEST_FIXTURES) + "/tutorial-run.txt");
    ASSERT_TRUE(fixture) << "no fixture";
    const std::string expected((std::istreambuf_iterator<char>(fixture)), std::istreambuf_iterator<char>());
    EXPECT_EQ(TutorialLines(run.out), expected) << run.out;

    // The flight: its start, its middle and the play view after it are three different pictures of the board.
    const std::vector<std::string> flight = {"tutorial-flight-start", "tutorial-flight", "tutorial-hud"};
    std::vector<commandtest::PNGPixels> frames(flight.size());
    for (size_t i = 0; i < flight.size(); ++i)
        ASSERT_TRUE(commandtest::ReadPNGPixels(folder + "/frames/" + flight[i] + ".png", frames[i])) << flight[i];
    for (size_t i = 0; i + 1 < frames.size(); ++i)
    {
        ASSERT_EQ(frames[i].width, frames[i + 1].width);
        ASSERT_EQ(frames[i].height, frames[i + 1].height);
        EXPECT_GT(TutorialDifferingPixels(frames[i], frames[i + 1]), 1000u) << flight[i] << " and " << flight[i + 1];
    }
    // The HUD's intro: a few frames after the level began some of its counters at the top are still to come.
    commandtest::PNGPixels intro;
    ASSERT_TRUE(commandtest::ReadPNGPixels(folder + "/frames/tutorial-hud-intro.png", intro));
    ASSERT_EQ(intro.width, frames[2].width);
    EXPECT_GT(TutorialDifferingPixels(intro, frames[2], 0, kTutorialCounterRows), 500u);
    // The BuildTower step's panel stands at the top of the screen until the tower is built.
    commandtest::PNGPixels step, built;
    ASSERT_TRUE(commandtest::ReadPNGPixels(folder + "/frames/tutorial-build-step.png", step));
    ASSERT_TRUE(commandtest::ReadPNGPixels(folder + "/frames/tutorial-built.png", built));
    ASSERT_EQ(step.width, built.width);
    EXPECT_GT(TutorialDifferingPixels(step, built, kTutorialPanelTop, kTutorialPanelBottom), 20000u);
    commandtest::PNGPixels menu;
    EXPECT_TRUE(commandtest::ReadPNGPixels(folder + "/frames/tutorial-menu.png", menu));
    std::system(("rm -rf " + folder).c_str());
}
