// Level 0's animation show end to end: the player runs 120 frames; the kept "Dancer" plays its looping position
// clip (built from the demo's description), logs its position every 15 frames and the clip's event, and
// cross-fades to the second clip at frame 60. The "Animation show: " lines must be the fixture's.
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <gtest/gtest.h>
#include "Classes/Tests/CommandTestSupport.h"
#include "Platform/Apple/Tests/TemporaryFolder.h"

TEST(AnimationShow, TheDancersLinesAreTheFixtures)
{
    const std::string folder = MakeTemporaryFolder("animation-show");
    const commandtest::CommandRun run = commandtest::RunShellCommand(
        "LP_NUM_THREADS=0 " + std::string(VELMO_PLAYER_COMMAND) + " --home " + folder + " --frames 120");
    EXPECT_EQ(run.code, 0) << run.out;
    std::string shown;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Animation show: ", 0) == 0)
            shown += line + "\n";
    std::ifstream fixture(std::string(VELMO_TEST_FIXTURES) + "/animation-show.txt");
    ASSERT_TRUE(fixture) << "no fixture";
    const std::string expected((std::istreambuf_iterator<char>(fixture)), std::istreambuf_iterator<char>());
    EXPECT_EQ(shown, expected) << run.out;
    std::system(("rm -rf " + folder).c_str());
}
