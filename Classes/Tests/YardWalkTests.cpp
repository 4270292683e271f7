// Level 1's yard end to end: the player loads the yard's navigation mesh with the level, the carving wall cuts it,
// and the Walker's agent walks from (52, 0) to (68, 0) around the wall. The test reads the walker's log: it
// arrives, every logged point stays out of the wall (x 59.5..60.5, z -6..6), and the walk leaves the straight way.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Classes/Tests/CommandTestSupport.h"
#include "Platform/Apple/Tests/TemporaryFolder.h"

namespace yardwalktest
{
struct Point
{
    float x, z;
};

TEST(YardWalk, TheWalkerArrivesAroundTheWall)
{
    const std::string folder = MakeTemporaryFolder("yard-walk");
    const commandtest::CommandRun run = commandtest::RunShellCommand(
        "LP_NUM_THREADS=0 " + std::string(VELMO_PLAYER_COMMAND) + " --home " + folder + " --frames 600");
    EXPECT_EQ(run.code, 0) << run.out;
    std::vector<Point> points;
    int arrivedAfter = -1;
    bool started = false;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
    {
        Point p;
        int frames = 0;
        if (line.rfind("Walker from (52.00, 0.00) to (68.00, 0.00)", 0) == 0)
            started = line.find("refused") == std::string::npos;
        else if (std::sscanf(line.c_str(), "Walker at (%f, %f)", &p.x, &p.z) == 2)
            points.push_back(p);
        else if (std::sscanf(line.c_str(), "Walker arrived after %d frames", &frames) == 1)
            arrivedAfter = frames;
    }
    ASSERT_TRUE(started) << run.out;
    EXPECT_GT(arrivedAfter, 0) << run.out;
    ASSERT_FALSE(points.empty()) << run.out;
    bool offTheStraightWay = false;
    for (const Point& p : points)
    {
        EXPECT_FALSE(p.x >= 59.5f && p.x <= 60.5f && p.z >= -6.0f && p.z <= 6.0f)
            << "a point inside the wall: (" << p.x << ", " << p.z << ")";
        offTheStraightWay = offTheStraightWay || std::abs(p.z) > 6.0f;
    }
    EXPECT_TRUE(offTheStraightWay) << "the walker went through the wall's place";
    // Every 20 frames until it arrived.
    EXPECT_EQ(int(points.size()), arrivedAfter / 20);
    std::system(("rm -rf " + folder).c_str());
}
} // namespace yardwalktest
