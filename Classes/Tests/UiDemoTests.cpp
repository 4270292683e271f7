// Level 1's UI root end to end: the player loads the root, its atlas and the panel's flow layout of three buttons,
// a check box, a slider and a label; the UiDemo script logs the laid-out tree, the resized panel, the enabled
// states, a click, the slider's stepped value and the vertex counts in render order. Its "UI: " lines are the
// fixture's. The gesture panel's script logs what its gestures recognise from a scripted run of touches.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <gtest/gtest.h>
#include "Classes/Tests/CommandTestSupport.h"
#include "Platform/Apple/Tests/TemporaryFolder.h"

namespace uidemotest
{
// The player's log lines that start with prefix, each with its line feed.
std::string LinesStartingWith(const std::string& out, const std::string& prefix)
{
    std::string shown;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            shown += line + "\n";
    return shown;
}

// The player's lines starting with prefix from a run with the options (given the run's temporary folder), against
// the fixture file's text.
void ExpectLinesAreTheFixtures(std::string (*options)(const std::string& folder), const std::string& prefix,
                               const char* fixtureName)
{
    const std::string folder = MakeTemporaryFolder("ui-demo");
    const commandtest::CommandRun run = commandtest::RunShellCommand(
        "LP_NUM_THREADS=0 " + std::string(VELMO_PLAYER_COMMAND) + " --home " + folder + " " + options(folder));
    EXPECT_EQ(run.code, 0) << run.out;
    const std::string shown = LinesStartingWith(run.out, prefix);
    std::ifstream fixture(std::string(VELMO_TEST_FIXTURES) + "/" + fixtureName);
    ASSERT_TRUE(fixture) << "no fixture";
    const std::string expected((std::istreambuf_iterator<char>(fixture)), std::istreambuf_iterator<char>());
    EXPECT_EQ(shown, expected) << run.out;
    std::system(("rm -rf " + folder).c_str());
}

TEST(UiDemo, TheUiLinesAreTheFixtures)
{
    ExpectLinesAreTheFixtures([](const std::string&) { return std::string("--frames 60"); }, "UI: ", "ui-demo.txt");
}

// Level 1's gesture panel by touch (Content/Scripts/ui-gestures.txt): a tap, a hold of a second, a drag of 60 pixels and
// two fingers spreading. Its script's "UI: gesture " lines (each message with its state, a pan's Delta, a resize's
// SizeDelta) are the fixture's.
TEST(UiDemo, TheGesturePanelsLinesAreTheFixtures)
{
    ExpectLinesAreTheFixtures(
        [](const std::string& folder) {
            return "--screen 320x480@1 --script " + std::string(VELMO_UI_GESTURES_SCRIPT) + " --dump " + folder;
        },
        "UI: gesture ", "ui-gestures.txt");
}
// Level 1's rich-text label on the UI screen's script: its MarkupLog's "UI: markup " lines (each buffer's material
// and vertex count in gather order, then the totals) are the fixture's.
TEST(UiDemo, TheMarkupLabelsBuffersAreTheFixtures)
{
    ExpectLinesAreTheFixtures(
        [](const std::string& folder) {
            return "--screen 320x480@1 --script " + std::string(VELMO_UI_SCRIPT) + " --dump " + folder;
        },
        "UI: markup ", "ui-markup.txt");
}
// Level 1's tweens and score (Content/Scripts/ui-tweens.txt): the score script's counts, the score label's text at
// each OnTextChanged, and the panel's TweenStarted and TweenCompleted (its group's and each tween's) with the real
// time and the panel's position: the "Tweens: " lines are the fixture's.
TEST(UiDemo, TheTweenAndScoreLinesAreTheFixtures)
{
    ExpectLinesAreTheFixtures(
        [](const std::string& folder) {
            return "--screen 320x480@1 --script " + std::string(VELMO_UI_TWEENS_SCRIPT) + " --dump " + folder;
        },
        "Tweens: ", "ui-tweens.txt");
}
} // namespace uidemotest
