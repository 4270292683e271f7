// Level 1's UI root end to end: the player loads the root, its atlas and the panel's flow layout of three buttons,
// a check box, a slider and a label; the UiDemo script logs the laid-out tree, the resized panel, the enabled
// states, a click, the slider's stepped value and the vertex counts in render order. Its "UI: " lines are the
// fixture's.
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
TEST(UiDemo, TheUiLinesAreTheFixtures)
{
    const std::string folder = MakeTemporaryFolder("ui-demo");
    const commandtest::CommandRun run = commandtest::RunShellCommand(
        "LP_NUM_THREADS=0 " + std::string(VELMO_PLAYER_COMMAND) + " --home " + folder + " --frames 60");
    EXPECT_EQ(run.code, 0) << run.out;
    std::string shown;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("UI: ", 0) == 0)
            shown += line + "\n";
    std::ifstream fixture(std::string(VELMO_TEST_FIXTURES) + "/ui-demo.txt");
    ASSERT_TRUE(fixture) << "no fixture";
    const std::string expected((std::istreambuf_iterator<char>(fixture)), std::istreambuf_iterator<char>());
    EXPECT_EQ(shown, expected) << run.out;
    std::system(("rm -rf " + folder).c_str());
}
} // namespace uidemotest
