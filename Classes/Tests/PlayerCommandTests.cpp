// The player command end to end: its options, a script of every event kind,
// its log and its dumped frames.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <png.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include "Classes/Tests/CommandTestSupport.h"
#include "Classes/Tests/HumanStagesRun.h"
#include "Classes/Tests/PNGPixels.h"
#include "GuiKit/Markup/Tweens/dfEasingFunctions.h"
#include "Platform/Apple/Tests/TemporaryFolder.h"

namespace
{
using commandtest::CommandRun;

// Runs the command with the arguments (standard error joined to its output),
// from the working folder when one is given.
CommandRun RunCommand(const std::string& arguments, const std::string& workingFolder = "")
{
    // The software rasterizer draws on the player's own thread: its worker
    // threads hold thread-local data of a loaded driver, which the leak
    // checker's stop-the-world at exit can trip over on a busy machine.
    return commandtest::RunShellCommand((workingFolder.empty() ? "" : "cd '" + workingFolder + "' && ") +
                                        "LP_NUM_THREADS=0 " + std::string(VELMO_PLAYER_COMMAND) + " " + arguments);
}

std::string MakeCommandFolder()
{
    return MakeTemporaryFolder("command");
}

std::string WriteFile(const std::string& folder, const char* name, const char* text)
{
    const std::string path = folder + "/" + name;
    std::ofstream(path) << text;
    return path;
}

using commandtest::PNGPixels;
using commandtest::ReadPNGPixels;

// The PNG's size and its centre pixel (RGBA); false when it does not decode.
bool ReadPNGCentre(const std::string& path, unsigned& width, unsigned& height, unsigned char rgba[4])
{
    PNGPixels image;
    if (!ReadPNGPixels(path, image))
        return false;
    width = image.width;
    height = image.height;
    const size_t at = (size_t(height / 2) * width + width / 2) * 4;
    for (int i = 0; i < 4; ++i)
        rgba[i] = static_cast<unsigned char>(image.rgba[at + i]);
    return true;
}

// A pixel (from the top left) within the tolerance (2 unless given) of the colour.
void ExpectPixel(const PNGPixels& image, unsigned x, unsigned y, std::vector<int> rgb, const char* what,
                 int tolerance = 2)
{
    const std::vector<int> got = image.At(x, y);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], rgb[i], tolerance) << what << " at (" << x << ", " << y << ") channel " << i;
}

// The position of text in out after from, npos when absent.
size_t Find(const std::string& out, const char* text, size_t from = 0)
{
    return out.find(text, from);
}
} // namespace

TEST(PlayerCommand, AScriptOfEveryEventKindRunsToItsQuit)
{
    const std::string folder = MakeCommandFolder();
    ASSERT_FALSE(folder.empty());
    const std::string script = WriteFile(folder, "events.txt",
                                         "# every event kind\n"
                                         "at 0 resign\n"
                                         "at 0 activate\n"
                                         "at 20 dump level0\n"
                                         "at 40 resign\n"
                                         "at 41 activate\n"
                                         "at 42 background\n"
                                         "at 42 foreground\n"
                                         "at 42 memwarn\n"
                                         "at 44 touch 1 began 10 20\n"
                                         "at 44 touch 1 ended 10 20\n"
                                         "at 45 accel 0.1 0.2 -1\n"
                                         "at 46 rotate 3\n"
                                         "at 46 accel 0.1 0.2 -1\n"
                                         "at 47 kbd-text hi there\n"
                                         "at 47 kbd-done\n"
                                         "at 47 dump landscape\n"
                                         "at 48 screen-connect 1024x768\n"
                                         "at 49 screen-disconnect\n"
                                         "at 49 rotate 1\n"
                                         "at 50 dump level1\n"
                                         "at 52 kbd-cancel\n"
                                         "at 80 quit\n");
    const CommandRun run = RunCommand("--home " + folder + "/home --script " + script + " --dump " + folder +
                               " --screen 160x240@1");
    EXPECT_EQ(run.code, 0) << run.out;
    const std::string& out = run.out;

    // The start road, then a resign before the game shows that pauses nothing.
    const size_t registered = Find(out, "-> registered mono modules 0x");
    const size_t launched = Find(out, "-> applicationDidFinishLaunching()");
    const size_t resigned = Find(out, "-> applicationWillResignActive()");
    const size_t started = Find(out, "Level 0 started; target frame rate 60");
    ASSERT_NE(registered, std::string::npos) << out;
    EXPECT_LT(registered, launched);
    EXPECT_LT(launched, resigned);
    EXPECT_LT(resigned, started);
    EXPECT_EQ(Find(out, "OnApplicationPause true"), Find(out, "OnApplicationPause true", Find(out, "Level 1 (Arena) started")))
        << "a pause before the game showed";

    // Level 1 after 30 frames; the resign at 40 pauses it, the activation resumes it.
    const size_t level1 = Find(out, "Level 1 (Arena) started: SGUI_Menu");
    const size_t paused = Find(out, "SGUI_Menu: OnApplicationPause true", level1);
    const size_t resumed = Find(out, "SGUI_Menu: OnApplicationPause false", paused);
    ASSERT_NE(level1, std::string::npos) << out;
    EXPECT_NE(paused, std::string::npos) << out;
    EXPECT_NE(resumed, std::string::npos) << out;
    EXPECT_NE(Find(out, "Starter: OnApplicationPause true", level1), std::string::npos)
        << "the kept object of level 0 is gone";

    // The three life-cycle messages arrive after the events of their refresh, in order.
    const size_t memwarn = Find(out, "WARNING -> applicationDidReceiveMemoryWarning()");
    const size_t background = Find(out, "SGUI_Menu: ApplicationWillGoBackground", memwarn);
    const size_t foreground = Find(out, "SGUI_Menu: ApplicationBackFromBackground", background);
    const size_t warning = Find(out, "GameManager: iOSMemoryWarningReceiver", foreground);
    EXPECT_NE(background, std::string::npos) << out;
    EXPECT_NE(foreground, std::string::npos) << out;
    EXPECT_NE(warning, std::string::npos) << out;

    // The touch began and ended in one refresh: Began in its frame, Ended in the next, in pixels from the bottom.
    const size_t began = Find(out, "Touch 0 phase 0 at (10, 220) taps 1");
    EXPECT_NE(began, std::string::npos) << out;
    EXPECT_NE(Find(out, "Touch 0 phase 3 at (10, 220) taps 1", began), std::string::npos) << out;
    EXPECT_NE(Find(out, "Demo run 1"), std::string::npos) << out;
    EXPECT_NE(Find(out, "Event at refresh 49: screen-disconnect"), std::string::npos);
    EXPECT_EQ(Find(out, "not delivered"), std::string::npos) << out;

    // The accelerometer's samples are turned to the screen as the game view is laid out.
    EXPECT_NE(Find(out, "queued (0.1, 0.2, -1) in orientation 1"), std::string::npos) << out;
    EXPECT_NE(Find(out, "queued (-0.2, 0.1, -1) in orientation 3"), std::string::npos) << out;
    // Each rotation turns the game view and rebuilds its surface at the new size.
    const size_t landscape = Find(out, "rotated to 3: surface 240x160");
    EXPECT_NE(landscape, std::string::npos) << out;
    EXPECT_NE(Find(out, "rotated to 1: surface 160x240", landscape), std::string::npos) << out;
    // Level 1's keyboards: the first ends done with the typed text, the second cancelled with its own.
    const size_t firstKeyboard = Find(out, "Keyboard 1 opened");
    const size_t done = Find(out, "Keyboard 1 done: hi there", firstKeyboard);
    EXPECT_NE(done, std::string::npos) << out;
    EXPECT_NE(Find(out, "Keyboard 2 cancelled: name 2", Find(out, "Keyboard 2 opened", done)), std::string::npos) << out;
    // One unpresented frame at the start and one for each resizing rotation.
    int run_frames = 0, presented = 0;
    const size_t summary = Find(out, "Summary: ");
    ASSERT_NE(summary, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + summary, "Summary: %d frames run, %d presented", &run_frames, &presented), 2);
    EXPECT_EQ(run_frames - presented, 3) << out;
    EXPECT_NE(Find(out, "ended by a script's quit"), std::string::npos) << out;
    EXPECT_NE(Find(out, "-> applicationWillTerminate()"), std::string::npos);

    // Each level's frames are cleared to its script's colour, at the screen's pixel size.
    const struct
    {
        const char* file;
        unsigned char rgb[3];
        unsigned width, height;
    } dumps[] = {{"/level0.png", {0, 0, 255}, 160, 240}, {"/landscape.png", {0, 255, 0}, 240, 160},
                 {"/level1.png", {0, 255, 0}, 160, 240}};
    for (const auto& dump : dumps)
    {
        unsigned width = 0, height = 0;
        unsigned char rgba[4] = {};
        ASSERT_TRUE(ReadPNGCentre(folder + dump.file, width, height, rgba)) << dump.file;
        EXPECT_EQ(width, dump.width) << dump.file;
        EXPECT_EQ(height, dump.height) << dump.file;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(rgba[i], dump.rgb[i], 1) << dump.file << " channel " << i;
    }
    std::system(("rm -rf " + folder).c_str());
}

TEST(PlayerCommand, RunsItsFramesAndKeepsThePreferencesOfARunForTheNext)
{
    const std::string folder = MakeCommandFolder();
    for (const char* run_line : {"Demo run 1", "Demo run 2"})
    {
        const CommandRun run = RunCommand("--home " + folder + " --frames 40");
        EXPECT_EQ(run.code, 0) << run.out;
        EXPECT_NE(run.out.find("Summary: 40 frames run, 39 presented"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("ended by the frame count"), std::string::npos);
        EXPECT_NE(run.out.find(run_line), std::string::npos) << run.out;
        // The graphics start finds the error shader and the default sprite material in the bundle's
        // built-in resources.
        EXPECT_EQ(run.out.find("could not be loaded"), std::string::npos) << run.out;
    }
    std::system(("rm -rf " + folder).c_str());
}

TEST(PlayerCommand, AudioOutWritesTheMixedFramesAndSaysHowMany)
{
    const std::string folder = MakeCommandFolder();
    const std::string wav = folder + "/out.wav";
    const CommandRun run = RunCommand("--home " + folder + " --frames 40 --audio-out " + wav);
    EXPECT_EQ(run.code, 0) << run.out;
    // Headless: 735 frames mixed per frame run.
    EXPECT_NE(run.out.find("Audio: 29400 frames written to " + wav), std::string::npos) << run.out;
    struct stat info = {};
    ASSERT_EQ(stat(wav.c_str(), &info), 0);
    EXPECT_GE(info.st_size, 29400 * 4);
    // Without the option nothing about sound is printed.
    const CommandRun quiet = RunCommand("--home " + folder + " --frames 2");
    EXPECT_EQ(quiet.out.find("Audio:"), std::string::npos) << quiet.out;
    std::system(("rm -rf " + folder).c_str());
}

TEST(PlayerCommand, BadOptionsAndScriptLinesExitWithTwoBeforeTheStart)
{
    const std::string folder = MakeCommandFolder();
    const std::string bad = WriteFile(folder, "bad.txt", "at 1 quit\n\n# fine\nat 2 jump\n");
    const struct
    {
        std::string arguments;
        const char* message;
    } cases[] = {
        {"--frames x", "usage: velmo"},
        {"--screen 320x480", "usage: velmo"},
        {"--nonsense", "usage: velmo"},
        {"--script", "usage: velmo"},
        {"--script " + bad, "bad.txt:4: unknown event 'jump'"},
        {"--script " + folder + "/missing.txt", "cannot read the script"},
    };
    for (const auto& c : cases)
    {
        const CommandRun run = RunCommand(c.arguments);
        EXPECT_EQ(run.code, 2) << c.arguments;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.arguments << ": " << run.out;
        EXPECT_EQ(run.out.find("applicationDidFinishLaunching"), std::string::npos) << c.arguments;
    }
    const CommandRun help = RunCommand("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--screen WxH@S"), std::string::npos);
    std::system(("rm -rf " + folder).c_str());
}

TEST(PlayerCommand, AMissingBundleFailsTheStartWithOne)
{
    const std::string folder = MakeCommandFolder();
    const CommandRun run = RunCommand("--home " + folder + " --bundle " + folder + "/nothing");
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_NE(run.out.find("   engine intialization failed\n"), std::string::npos) << run.out;
    std::system(("rm -rf " + folder).c_str());
}

// --level starts at the first level of the name (any case) after the main data's managers: level 0's kept starter
// never starts, so nothing loads level 1 at frame 30. A name the bundle lacks fails the start with 1, naming the
// bundle's levels; no value is a bad option.
TEST(PlayerCommand, LevelStartsAtTheNamedLevelAndANameTheBundleLacksFailsTheStart)
{
    const std::string folder = MakeCommandFolder();
    const struct
    {
        const char* level;
        int code;
        const char* message;
    } cases[] = {
        {"Sprites", 0, "Summary: 40 frames run, 39 presented, 0 dumps, level 3 (Sprites)"},
        {"guidemo", 0, "level 4 (GuiDemo); ended by the frame count"},
        {"Nowhere", 1, "velmo: the bundle has no level named 'Nowhere' (its levels: Demo, Arena, Text, Sprites, GuiDemo, Animator, Particles)"},
        {"", 2, "usage: velmo"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        const CommandRun run = RunCommand("--home " + folder + "/home --frames 40 --level " + c.level);
        EXPECT_EQ(run.code, c.code) << run.out;
        EXPECT_NE(Find(run.out, c.message), std::string::npos) << run.out;
        EXPECT_EQ(Find(run.out, "Demo run "), std::string::npos) << "level 0's starter started";
        EXPECT_EQ(Find(run.out, "Loading level 1"), std::string::npos);
    }
    std::system(("rm -rf " + folder).c_str());
}

TEST(PlayerCommand, ARelativeBundleAndHomeAreTakenFromTheWorkingFolder)
{
    const std::string folder = MakeCommandFolder();
    const std::string program = VELMO_PLAYER_COMMAND;
    const std::string bundle = program.substr(0, program.rfind('/'));
    const std::string parent = bundle.substr(0, bundle.rfind('/'));
    const struct
    {
        std::string workingFolder;
        std::string arguments;
    } cases[] = {
        {bundle, "--bundle . --home " + folder + "/a"},
        {parent, "--bundle ./" + bundle.substr(parent.size() + 1) + "/ --home " + folder + "/b"},
        {folder, "--bundle " + bundle + " --home c"},
    };
    for (const auto& c : cases)
    {
        const CommandRun run = RunCommand(c.arguments + " --frames 5", c.workingFolder);
        EXPECT_EQ(run.code, 0) << c.arguments << ": " << run.out;
        EXPECT_NE(run.out.find("Summary: 5 frames run"), std::string::npos) << c.arguments << ": " << run.out;
    }
    // The preferences went to the homes, the relative one below the working folder.
    for (const char* home : {"/a", "/b", "/c"})
        EXPECT_EQ(access((folder + home + "/Library/Preferences").c_str(), F_OK), 0) << home;
    std::system(("rm -rf " + folder).c_str());
}

TEST(PlayerCommand, OnLevelTwoARotationRebuildsTheSurfacesAndTheFramesShowTurned)
{
    const std::string folder = MakeCommandFolder();
    const std::string script = WriteFile(folder, "turn.txt",
                                         "at 40 rotate 4\n"
                                         "at 41 dump turned\n"
                                         "at 42 rotate 2\n"
                                         "at 43 dump upside\n"
                                         "at 45 quit\n");
    const CommandRun run = RunCommand("--home " + folder + "/home --sysver 6.0 --script " + script + " --dump " + folder +
                                      " --screen 160x240@2");
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(Find(run.out, "Creating OpenGLES2.0 graphics device"), std::string::npos) << run.out;
    EXPECT_NE(Find(run.out, "rotated to 4: surface 480x320"), std::string::npos) << run.out;
    EXPECT_NE(Find(run.out, "rotated to 2: surface 320x480"), std::string::npos) << run.out;
    const struct
    {
        const char* file;
        unsigned width, height;
    } dumps[] = {{"/turned.png", 480, 320}, {"/upside.png", 320, 480}};
    for (const auto& dump : dumps)
    {
        unsigned width = 0, height = 0;
        unsigned char rgba[4] = {};
        ASSERT_TRUE(ReadPNGCentre(folder + dump.file, width, height, rgba)) << dump.file;
        EXPECT_EQ(width, dump.width) << dump.file;
        EXPECT_EQ(height, dump.height) << dump.file;
        EXPECT_NEAR(rgba[1], 255, 1) << dump.file; // level 1's green
    }
    std::system(("rm -rf " + folder).c_str());
}

// Level 0's MeshBuilder makes a mesh through the managed Mesh API and logs
// the bounds the engine computed from its vertices.
TEST(PlayerCommand, TheDemoBuildsAMeshFromAScriptAndLogsItsBounds)
{
    const std::string folder = MakeCommandFolder();
    ASSERT_FALSE(folder.empty());
    const CommandRun run = RunCommand("--home " + folder + "/home --frames 5 --screen 160x240@1");
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(Find(run.out, "Mesh from a script: 5 vertices, 4 triangles, bounds Center: (0.0, 1.0, 0.0), "
                            "Extents: (2.0, 1.0, 1.0)"),
              std::string::npos)
        << run.out;
    std::system(("rm -rf " + folder).c_str());
}

// Level 0's Patrol sends the tower boxed waypoints from a table ("MoveTo"), reads its position back through the
// getter found by name and lists its children through the Transform's enumerator; the tower ends where it began.
TEST(PlayerCommand, TheDemoPatrolMovesTheTowerByMessageAndReadsItBackByName)
{
    const std::string folder = MakeCommandFolder();
    ASSERT_FALSE(folder.empty());
    const CommandRun run = RunCommand("--home " + folder + "/home --frames 5 --screen 160x240@1");
    EXPECT_EQ(run.code, 0) << run.out;
    const size_t a = Find(run.out, "Patrol: waypoint A (0.0, 1.0, 2.0) reached, tower at (0.0, 1.0, 2.0) by name");
    const size_t b = Find(run.out, "Patrol: waypoint B (0.0, 1.0, 4.0) reached, tower at (0.0, 1.0, 4.0) by name");
    const size_t home =
        Find(run.out, "Patrol: waypoint Home (-2.0, 1.0, 2.0) reached, tower at (-2.0, 1.0, 2.0) by name");
    const size_t children = Find(run.out, "Patrol: the tower's children: Muzzle");
    ASSERT_NE(a, std::string::npos) << run.out;
    ASSERT_NE(b, std::string::npos) << run.out;
    ASSERT_NE(home, std::string::npos) << run.out;
    ASSERT_NE(children, std::string::npos) << run.out;
    EXPECT_LT(a, b);
    EXPECT_LT(b, home);
    EXPECT_LT(home, children);
    EXPECT_EQ(Find(run.out, "Patrol: waypoint A", a + 1), std::string::npos) << "the patrol runs once";
    EXPECT_EQ(Find(run.out, " missed, tower at "), std::string::npos) << run.out;
    std::system(("rm -rf " + folder).c_str());
}

// Level 1's tween show, in the order the frames bring it: the stored tween along the path "intro" and the
// TweenShow script's value tween, relative move facing along and paused recoil log where they ended, as the
// fixture has it.
TEST(PlayerCommand, TheDemoTweensEndWhereTheFixtureSays)
{
    const std::string folder = MakeCommandFolder();
    ASSERT_FALSE(folder.empty());
    const CommandRun run = RunCommand("--home " + folder + "/home --frames 300 --screen 160x240@1");
    EXPECT_EQ(run.code, 0) << run.out;
    std::string shown;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Tween show: ", 0) == 0)
            shown += line + "\n";
    std::ifstream fixture(std::string(VELMO_TEST_FIXTURES) + "/tween-show.txt");
    ASSERT_TRUE(fixture) << "no fixture";
    const std::string expected((std::istreambuf_iterator<char>(fixture)), std::istreambuf_iterator<char>());
    EXPECT_EQ(shown, expected) << run.out;
    EXPECT_EQ(Find(run.out, "Tweener."), std::string::npos) << run.out;
    std::system(("rm -rf " + folder).c_str());
}

// Level 0's TextureShot reads the builder-made texture (bottom-left blue,
// top-right green: the PNG's rows are top first, the texture's bottom first),
// writes it to the documents folder as PNG and asks for a screenshot at twice
// the screen's size, which shows level 0's clear colour.
TEST(PlayerCommand, TheDemoTextureIsReadAndWrittenToTheDocumentsBesideATwiceSizeScreenshot)
{
    const std::string folder = MakeCommandFolder();
    ASSERT_FALSE(folder.empty());
    const CommandRun run = RunCommand("--home " + folder + "/home --frames 10 --screen 160x240@1");
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(Find(run.out, "Texture quadrants 16x16: pixel (0, 0) (0.000, 0.000, 1.000, 1.000), pixel (15, 15) "
                            "(0.000, 1.000, 0.000, 1.000)"),
              std::string::npos)
        << run.out;
    EXPECT_NE(Find(run.out, "Screenshot requested: shot.png at super size 2"), std::string::npos) << run.out;
    // WWW.texture of the written file: the shell installed the texture module's maker.
    EXPECT_NE(Find(run.out, "Downloaded texture quadrants.png: 16x16"), std::string::npos) << run.out;
    unsigned width = 0, height = 0;
    unsigned char centre[4] = {};
    ASSERT_TRUE(ReadPNGCentre(folder + "/home/Documents/quadrants.png", width, height, centre)) << run.out;
    EXPECT_EQ(width, 16u);
    EXPECT_EQ(height, 16u);
    // Pixel (8, 8) from the top: the bottom-right quadrant, yellow.
    EXPECT_EQ(std::vector<int>(centre, centre + 4), (std::vector<int>{255, 255, 0, 255}));

    ASSERT_TRUE(ReadPNGCentre(folder + "/home/Documents/shot.png", width, height, centre)) << run.out;
    EXPECT_EQ(width, 320u);
    EXPECT_EQ(height, 480u);
    EXPECT_EQ(std::vector<int>(centre, centre + 4), (std::vector<int>{0, 0, 255, 255})) << "level 0's clear colour";
    // The shot is the camera's frame at twice the size: the tower's shadow darkens the lit ground.
    PNGPixels shot;
    ASSERT_TRUE(ReadPNGPixels(folder + "/home/Documents/shot.png", shot));
    ExpectPixel(shot, 0, 0, {0, 0, 255}, "clear colour");
    EXPECT_GT(shot.At(230, 340)[0] - shot.At(140, 340)[0], 60) << "lit ground, then shadow";
    ExpectPixel(shot, 60, 80, {148, 148, 148}, "the top view's ground on the screen quad");
    ExpectPixel(shot, 60, 40, {128, 0, 0}, "the top camera's clear colour on the screen quad");
    EXPECT_GT(shot.At(244, 198)[0], 100) << "the lamp's halo";
}

// The demo's levels render through their cameras (160x240 points at scale 1).
// Level 0: the main camera's clear colour above the horizon, the ground lit by
// the sun and darker in the turning tower's shadow, the screen quad showing
// the top camera's texture (the ground in the middle, the top camera's dark
// red round it) and the lamp's halo over the clear colour. Level 1: the
// overlay camera's yellow square over the main camera's green.
TEST(PlayerCommand, TheDemoLevelsRenderThroughTheirCameras)
{
    const std::string folder = MakeCommandFolder();
    ASSERT_FALSE(folder.empty());
    const std::string script = WriteFile(folder, "frames.txt", "at 20 dump level0\nat 50 dump level1\nat 55 quit\n");
    const CommandRun run = RunCommand("--home " + folder + "/home --script " + script + " --dump " + folder +
                                      " --screen 160x240@1");
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(Find(run.out, "Stage built: ground, tower and the top view's screen"), std::string::npos) << run.out;
    EXPECT_NE(Find(run.out, "Overlay square on layer 9"), std::string::npos) << run.out;

    PNGPixels level0, level1;
    ASSERT_TRUE(ReadPNGPixels(folder + "/level0.png", level0)) << run.out;
    ASSERT_TRUE(ReadPNGPixels(folder + "/level1.png", level1)) << run.out;
    ASSERT_EQ(level0.width, 160u);
    ASSERT_EQ(level0.height, 240u);
    ExpectPixel(level0, 0, 0, {0, 0, 255}, "clear colour");
    ExpectPixel(level0, 115, 170, {148, 148, 148}, "lit ground");
    EXPECT_LT(level0.At(70, 170)[0], level0.At(115, 170)[0] - 60) << "the tower's shadow";
    ExpectPixel(level0, 30, 40, {148, 148, 148}, "the top view's ground on the screen quad");
    ExpectPixel(level0, 30, 20, {128, 0, 0}, "the top camera's clear colour on the screen quad");
    EXPECT_GT(level0.At(122, 99)[0], 100) << "the lamp's halo";
    ExpectPixel(level0, 150, 99, {0, 0, 255}, "clear colour beside the halo");

    ExpectPixel(level1, 0, 0, {0, 255, 0}, "level 1's clear colour");
    ExpectPixel(level1, 140, 24, {255, 255, 0}, "the overlay camera's square");
    std::system(("rm -rf " + folder).c_str());
}

namespace
{
// A single-line text of the text level as it should land on the screen: the
// box of its line (advances by line spacing, in font pixels, scaled by the
// character size and the font's 0.1 units a pixel) centred on its position
// (anchor middle centre), projected by the level's camera (at the origin,
// looking along +z, 60 degrees high) onto the screen.
struct ScreenBox
{
    double left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(double x, double y, double margin) const
    {
        return x >= left - margin && x <= right + margin && y >= top - margin && y <= bottom + margin;
    }
};

// The pixels `picked` accepts, counted inside box (within margin) and outside it; the first outside is named.
struct BoxPixelCount
{
    int inside = 0, outside = 0;
    std::string firstOutside;
};

template<class Picked>
BoxPixelCount CountPixelsAgainstBox(const PNGPixels& image, const ScreenBox& box, double margin, Picked picked)
{
    BoxPixelCount count;
    for (unsigned y = 0; y < image.height; ++y)
        for (unsigned x = 0; x < image.width; ++x)
        {
            if (!picked(image.At(x, y)))
                continue;
            if (box.Contains(x + 0.5, y + 0.5, margin))
                ++count.inside;
            else if (count.outside++ == 0)
                count.firstOutside = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    return count;
}

// The sum of the advances of text (rounded to pixels, as the font engine
// does) at size; 0 when the face does not open.
double AdvanceSum(const char* fontFile, int size, const char* text)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    double sum = 0;
    if (FT_Init_FreeType(&library) != 0)
        return 0;
    if (FT_New_Face(library, fontFile, 0, &face) == 0 && FT_Set_Char_Size(face, 0, FT_F26Dot6(size) * 64, 72, 72) == 0)
        for (const char* c = text; *c != '\0'; ++c)
            if (FT_Load_Char(face, FT_ULong(static_cast<unsigned char>(*c)), FT_LOAD_NO_HINTING) == 0)
                sum += double((face->glyph->advance.x + 32) >> 6);
    if (face != nullptr)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return sum;
}

struct ScreenPoint
{
    double x, y;
};

// A point before the camera (at the origin, looking along +z, 60 degrees high) on the screen, in pixels from
// the top left.
ScreenPoint ProjectPoint(double x, double y, double z, unsigned screenWidth, unsigned screenHeight)
{
    const double tangent = std::tan(30.0 * 3.14159265358979 / 180.0);
    const double aspect = double(screenWidth) / double(screenHeight);
    return {(x / (z * tangent * aspect) + 1.0) * 0.5 * screenWidth, (1.0 - y / (z * tangent)) * 0.5 * screenHeight};
}

ScreenBox ProjectTextBox(double x, double y, double z, double widthPixels, double lineSpacing, double characterSize,
                         unsigned screenWidth, unsigned screenHeight)
{
    const double scale = characterSize * 0.1;
    const double halfWidth = widthPixels * scale * 0.5, halfHeight = lineSpacing * scale * 0.5;
    const ScreenPoint topLeft = ProjectPoint(x - halfWidth, y + halfHeight, z, screenWidth, screenHeight);
    const ScreenPoint bottomRight = ProjectPoint(x + halfWidth, y - halfHeight, z, screenWidth, screenHeight);
    return ScreenBox{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}
} // namespace

TEST(PlayerCommand, TheTextLevelDrawsEachTextInsideItsProjectedBounds)
{
    const std::string folder = MakeCommandFolder();
    ASSERT_FALSE(folder.empty());
    const CommandRun run =
        RunCommand("--home " + folder + "/home --script " + std::string(VELMO_TEXT_SCRIPT) + " --dump " + folder);
    EXPECT_EQ(run.code, 0) << run.out;
    const std::string& out = run.out;
    EXPECT_NE(Find(out, "Loading level 2 (Text)"), std::string::npos) << out;
    EXPECT_NE(Find(out, "Text stage: Builtin Text drawn with \"builtin text\""), std::string::npos) << out;
    EXPECT_NE(Find(out, "Text stage: Bold Text drawn with \"bold text\""), std::string::npos) << out;
    // No error: the engine reports its errors with their source file (the
    // scripts' logs all come from the one Debug line), and none of the texts'
    // own messages shows.
    for (size_t at = Find(out, "(Filename: "); at != std::string::npos; at = Find(out, "(Filename: ", at + 1))
        EXPECT_EQ(out.compare(at, 27, "(Filename: VelmoEngineDebug"), 0) << out.substr(at > 200 ? at - 200 : 0, 300);
    for (const char* error : {"TextMesh has no font", "TextMesh text is not valid UTF-8", "Failed to generate dynamic font",
                              "Font does not contain font names!", "TextStage: no renderer", "could not be loaded"})
        EXPECT_EQ(Find(out, error), std::string::npos) << error;

    PNGPixels image;
    ASSERT_TRUE(ReadPNGPixels(folder + "/text.png", image));
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 960u);
    // The level's two texts (Content/Data/level1.json): the built-in font
    // (Liberation Sans at 16, line 18.4 pixels) and DejaVu Sans Bold at 32
    // (line 37.25), the markup taking no room.
    const double builtinWidth =
        AdvanceSum("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 16, "Velmo");
    const double boldWidth = AdvanceSum("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 32, "Bold text");
    ASSERT_GT(builtinWidth, 0);
    ASSERT_GT(boldWidth, 0);
    const ScreenBox boxes[2] = {ProjectTextBox(0, 2.5, 10, builtinWidth, 18.3984375, 1.0, image.width, image.height),
                                ProjectTextBox(0, -2, 10, boldWidth, 37.25, 0.25, image.width, image.height)};
    // Glyph ink may overhang its advance a little (and the bold style widens it).
    const double margin = 4.0;
    const std::vector<int> background = image.At(0, 0);
    int covered[2] = {0, 0}, outside = 0;
    std::string firstOutside;
    for (unsigned y = 0; y < image.height; ++y)
        for (unsigned x = 0; x < image.width; ++x)
        {
            const std::vector<int> pixel = image.At(x, y);
            bool isCovered = false;
            for (int i = 0; i < 3; ++i)
                isCovered = isCovered || std::abs(pixel[i] - background[i]) > 24;
            if (!isCovered)
                continue;
            bool inside = false;
            for (int t = 0; t < 2; ++t)
                if (boxes[t].Contains(x + 0.5, y + 0.5, margin))
                {
                    ++covered[t];
                    inside = true;
                }
            if (!inside && outside++ == 0)
                firstOutside = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    EXPECT_EQ(outside, 0) << "covered pixels outside the texts' bounds, the first at " << firstOutside;
    // Each text drew: a good share of its box is covered.
    for (int t = 0; t < 2; ++t)
    {
        const double area = (boxes[t].right - boxes[t].left) * (boxes[t].bottom - boxes[t].top);
        EXPECT_GT(covered[t], int(area * 0.05)) << "text " << t << " covers " << covered[t] << " of " << area;
    }
    std::system(("rm -rf " + folder).c_str());
}

// The sprite level (Content/Data/level2.json), tapped through Content/Scripts/sprites.txt: the button's message
// reaches the screen's script once, and the three frames show the animated atlas frames, the button's state
// texture and the title's new text.
TEST(PlayerCommand, TheSpriteLevelsButtonIsTappedOnceAndItsFramesShowTheSprites)
{
    const std::string folder = MakeCommandFolder();
    ASSERT_FALSE(folder.empty());
    const CommandRun run =
        RunCommand("--home " + folder + "/home --script " + std::string(VELMO_SPRITES_SCRIPT) + " --dump " + folder);
    EXPECT_EQ(run.code, 0) << run.out;
    const std::string& out = run.out;
    EXPECT_NE(Find(out, "Loading level 3 (Sprites)"), std::string::npos) << out;
    EXPECT_NE(Find(out, "Sprite show: ready"), std::string::npos) << out;
    const char* const tapLine = "Sprite show: Play_Up reached Screen with Title (tap 1)";
    const size_t tap = Find(out, tapLine);
    EXPECT_NE(tap, std::string::npos) << out;
    EXPECT_EQ(Find(out, "Play_Up", tap + std::strlen(tapLine)), std::string::npos)
        << "the message came more than once: " << out;
    // No error: the engine reports its errors with their source file, the scripts' logs all come from the one
    // Debug line.
    for (size_t at = Find(out, "(Filename: "); at != std::string::npos; at = Find(out, "(Filename: ", at + 1))
        EXPECT_EQ(out.compare(at, 27, "(Filename: VelmoEngineDebug"), 0) << out.substr(at > 200 ? at - 200 : 0, 300);

    // Three dumps on the virtual clock: the spinner (frames of 0.25 s, each a flat colour with a white quarter)
    // shows green, then yellow; the button is grey, orange while held, grey again; the title is there in each,
    // narrower once it reads "Tapped 1".
    struct Dump
    {
        const char* name;
        std::vector<int> spinner;
        std::vector<int> button;
    } dumps[] = {{"sprites", {40, 200, 40}, {150, 150, 150}},
                 {"sprites-pressed", {230, 200, 30}, {255, 140, 0}},
                 {"sprites-tapped", {230, 200, 30}, {150, 150, 150}}};
    int titlePixels[3] = {0, 0, 0};
    for (int d = 0; d < 3; ++d)
    {
        PNGPixels image;
        ASSERT_TRUE(ReadPNGPixels(folder + "/" + dumps[d].name + ".png", image)) << dumps[d].name;
        ASSERT_EQ(image.width, 640u);
        ASSERT_EQ(image.height, 960u);
        ExpectPixel(image, 5, 5, {26, 38, 76}, "the main camera's clear colour");
        // The spinner: 96 units (192 pixels) square around (-80, 120), its frame's marker in one quarter; the
        // quarters above left and below right are the frame's colour in both frames shown.
        ExpectPixel(image, 100, 180, dumps[d].spinner, dumps[d].name);
        ExpectPixel(image, 220, 300, dumps[d].spinner, dumps[d].name);
        ExpectPixel(image, 320, 680, dumps[d].button, dumps[d].name);
        for (unsigned y = 400; y < 480; ++y)
            for (unsigned x = 120; x < 520; ++x)
            {
                const std::vector<int> pixel = image.At(x, y);
                titlePixels[d] += pixel[0] + pixel[1] + pixel[2] > 600 ? 1 : 0;
            }
    }
    EXPECT_GT(titlePixels[0], 500);
    EXPECT_EQ(titlePixels[1], titlePixels[0]);
    EXPECT_GT(titlePixels[2], 200);
    EXPECT_LT(titlePixels[2], titlePixels[0]);
    std::system(("rm -rf " + folder).c_str());
}

// Level 1's UI screen (Content/Data/level0.json's UI root), dumped through Content/Scripts/ui.txt on a 320 x 480
// screen at scale 1: the root is pixel-perfect, so a virtual pixel is a screen pixel from the top left. The UI
// atlas (Content/Textures/ui-atlas.png, point-sampled) has "plain" grey 200, "frame" white with a grey 100 inside
// (rows and columns 2..5 of 8), "select" and the block font's glyphs white; each control's pixel is the texel
// times its vertex colour (the control's colours in the level).
TEST(PlayerCommand, TheUiScreenShowsEachControlInItsAtlasTexelTimesItsColour)
{
    const std::string folder = MakeCommandFolder();
    ASSERT_FALSE(folder.empty());
    const CommandRun run = RunCommand("--home " + folder + "/home --screen 320x480@1 --script " +
                                      std::string(VELMO_UI_SCRIPT) + " --dump " + folder);
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(Find(run.out, "UI: drawn: "), std::string::npos) << run.out;
    PNGPixels image;
    ASSERT_TRUE(ReadPNGPixels(folder + "/ui.png", image)) << run.out;
    ASSERT_EQ(image.width, 320u);
    ASSERT_EQ(image.height, 480u);
    // Texel t times colour c, as the blend writes it.
    auto times = [](int texel, std::vector<int> colour) {
        for (int& c : colour)
            c = int(std::lround(texel * c / 255.0));
        return colour;
    };
    const std::vector<int> scene = image.At(300, 300); // the level behind the UI, far from every control
    struct Pixel
    {
        unsigned x, y;
        std::vector<int> rgb;
        const char* what;
    } pixels[] = {
        // The panel at (0, 250), 120 x 160 once the demo resized it (its frame stretched 15 x 20 to a texel), and
        // the three buttons its flow layout stacks at y 250, 278 and 306 (60 x 24, "plain" in their normal colours).
        {5, 255, times(200, {255, 160, 0}), "the Play button"},
        {5, 283, times(200, {128, 255, 128}), "the Options button"},
        {5, 311, times(200, {255, 96, 96}), "the Quit button"},
        {105, 330, times(255, {80, 120, 200}), "the panel's border"},
        {60, 350, times(100, {80, 120, 200}), "the panel inside its border"},
        // The Play caption, white glyphs centred in the button: 27 pixels of advances (4 x 7 less the P-l
        // kerning of 1) from x 16, rows 259..264; P and l touch, a gap follows l.
        {17, 262, times(255, {255, 255, 255}), "the caption's P"},
        {22, 262, times(255, {255, 255, 255}), "the caption's l, kerned against the P"},
        {28, 262, times(200, {255, 160, 0}), "the caption after its l"},
        // The localized label at (0, 420): the Spanish "Jugar", five glyphs of 6 x 6 every 7 pixels, 2 below the
        // label's top, white times its cyan; between glyphs and past the fifth the level shows through.
        {2, 424, times(255, {0, 255, 255}), "the label's first glyph"},
        {30, 426, times(255, {0, 255, 255}), "the label's fifth glyph"},
        {6, 424, scene, "the label between its glyphs"},
        {37, 424, scene, "the label past \"Jugar\""},
        // The list at (130, 250), 100 x 84 in "plain" times (64, 64, 128); rows of 16, the second selected
        // ("select" in the same colour); each row's glyphs yellow from the row's left, 2 below its top.
        {200, 290, times(200, {64, 64, 128}), "an unselected row"},
        {200, 274, times(255, {64, 64, 128}), "the selected row"},
        {132, 270, times(255, {255, 255, 0}), "the selected row's first glyph"},
        {136, 270, times(255, {64, 64, 128}), "the selected row between its glyphs"},
        {133, 254, times(255, {255, 255, 0}), "the first row's first glyph"},
        // The scroll panel at (130, 350), 100 x 54, black "plain", clipping its six labels of 12 stacked down:
        // the fifth is cut at the panel's bottom edge (y 404), the sixth (y 410..422) is not drawn.
        {225, 370, times(200, {0, 0, 0}), "the scroll panel's margin beside its labels"},
        {200, 352, times(200, {255, 0, 0}), "the first score's background"},
        {200, 403, times(200, {255, 0, 255}), "the fifth score inside the edge"},
        {200, 405, scene, "the fifth score past the edge"},
        {200, 416, scene, "the sixth score"},
    };
    EXPECT_NE(scene, times(200, {255, 0, 255}));
    for (const Pixel& pixel : pixels)
        ExpectPixel(image, pixel.x, pixel.y, pixel.rgb, pixel.what, 1);
    std::system(("rm -rf " + folder).c_str());
}

// Level 1's rich-text label, dumped by the same script as markup.png: the markup-built panel at (20, 76), 280 x 160.
// Its icon (the UI atlas's "icon", point-sampled at one texel a pixel: 10 x 10 quadrants) is drawn in the image
// tag's colour (255, 224, 192): each quadrant is found whole as texel times that colour, in atlas order. The label's
// rectangle is the committed crop (Fixtures/markup-label.png), every channel within 1.
TEST(PlayerCommand, TheMarkupLabelDrawsItsIconInTheTagsColourAndMatchesItsCrop)
{
    const std::string folder = MakeCommandFolder();
    ASSERT_FALSE(folder.empty());
    const CommandRun run = RunCommand("--home " + folder + "/home --screen 320x480@1 --script " +
                                      std::string(VELMO_UI_SCRIPT) + " --dump " + folder);
    EXPECT_EQ(run.code, 0) << run.out;
    PNGPixels image, crop;
    ASSERT_TRUE(ReadPNGPixels(folder + "/markup.png", image)) << run.out;
    ASSERT_TRUE(ReadPNGPixels(std::string(VELMO_TEST_FIXTURES) + "/markup-label.png", crop));
    ASSERT_EQ(image.width, 320u);
    ASSERT_EQ(image.height, 480u);
    const unsigned left = 20, top = 76;
    ASSERT_EQ(crop.width, 280u);
    ASSERT_EQ(crop.height, 160u);

    auto near = [](const std::vector<int>& a, const std::vector<int>& b) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > 1)
                return false;
        return true;
    };
    auto times = [](std::vector<int> texel) {
        const int colour[] = {255, 224, 192};
        for (int i = 0; i < 3; ++i)
            texel[i] = int(std::lround(texel[i] * colour[i] / 255.0));
        return texel;
    };
    const std::vector<int> quadrants[2][2] = {{times({230, 60, 40}), times({60, 200, 80})},
                                              {times({50, 90, 230}), times({250, 210, 40})}};
    // The icon's top-left: the first pixel of the label in the red quadrant's colour, reading rows down.
    unsigned iconX = 0, iconY = 0;
    bool found = false;
    for (unsigned y = top; y < top + 160 && !found; ++y)
        for (unsigned x = left; x < left + 280 && !found; ++x)
            if (near(image.At(x, y), quadrants[0][0]))
            {
                iconX = x;
                iconY = y;
                found = true;
            }
    ASSERT_TRUE(found) << "no icon pixel in the label";
    ASSERT_LE(iconX + 20, left + 280u);
    ASSERT_LE(iconY + 20, top + 160u);
    int wrong = 0;
    for (unsigned y = 0; y < 20; ++y)
        for (unsigned x = 0; x < 20; ++x)
            if (!near(image.At(iconX + x, iconY + y), quadrants[y / 10][x / 10]) && ++wrong <= 5)
                ADD_FAILURE() << "icon pixel (" << x << ", " << y << ") at (" << iconX + x << ", " << iconY + y
                              << ")";
    EXPECT_EQ(wrong, 0);

    int differing = 0;
    for (unsigned y = 0; y < crop.height; ++y)
        for (unsigned x = 0; x < crop.width; ++x)
            if (!near(image.At(left + x, top + y), crop.At(x, y)) && ++differing <= 5)
                ADD_FAILURE() << "the label's pixel (" << x << ", " << y << ") is not the crop's";
    EXPECT_EQ(differing, 0);
    std::system(("rm -rf " + folder).c_str());
}

// Level 1's UI by touch (Content/Scripts/ui-input.txt on the same screen): a finger on the Play button (x 0..60,
// y 250..274) from refresh 40 to 44. While it is held the button draws "plain" in its pressed colour; once it lifts
// the button holds the focus the press gave it and draws its focus colour; the other buttons keep theirs and the
// caption stays white. The UiDemo script logs the one click.
TEST(PlayerCommand, ATapOnThePlayButtonShowsItsPressedThenItsFocusColourAndLogsOneClick)
{
    const std::string folder = MakeCommandFolder();
    ASSERT_FALSE(folder.empty());
    const CommandRun run = RunCommand("--home " + folder + "/home --screen 320x480@1 --script " +
                                      std::string(VELMO_UI_INPUT_SCRIPT) + " --dump " + folder);
    EXPECT_EQ(run.code, 0) << run.out;
    const char* const clickLine = "UI: click on Play, 1 click(s)\n";
    const size_t lifted = Find(run.out, "Event at refresh 44: touch");
    ASSERT_NE(lifted, std::string::npos) << run.out;
    const size_t click = Find(run.out, clickLine, lifted);
    EXPECT_NE(click, std::string::npos) << "no click after the finger lifted: " << run.out;
    if (click != std::string::npos)
        EXPECT_EQ(Find(run.out, "UI: click on ", click + 1), std::string::npos) << "more than one click: " << run.out;
    auto times = [](int texel, std::vector<int> colour) {
        for (int& c : colour)
            c = int(std::lround(texel * c / 255.0));
        return colour;
    };
    const struct
    {
        const char* frame;
        std::vector<int> play;
    } frames[] = {
        {"ui-pressed", times(200, {40, 200, 40})},
        {"ui-released", times(200, {160, 80, 255})},
    };
    for (const auto& frame : frames)
    {
        SCOPED_TRACE(frame.frame);
        PNGPixels image;
        ASSERT_TRUE(ReadPNGPixels(folder + "/" + frame.frame + ".png", image)) << run.out;
        ASSERT_EQ(image.width, 320u);
        ASSERT_EQ(image.height, 480u);
        ExpectPixel(image, 5, 255, frame.play, "the Play button", 1);
        ExpectPixel(image, 55, 270, frame.play, "the Play button's far corner", 1);
        ExpectPixel(image, 17, 262, {255, 255, 255}, "the caption's P", 1);
        ExpectPixel(image, 5, 283, times(200, {128, 255, 128}), "the Options button", 1);
    }
    std::system(("rm -rf " + folder).c_str());
}

namespace tweenframes
{
// Headless, the link's clock goes 1/60 s a refresh (a sum of doubles, as the player adds them) from 0 at the start;
// the frame the player runs at refresh r reads it as the engine's real time, a float.
float RealTimeAtRefresh(int refresh)
{
    double clock = 0.0;
    for (int r = 1; r <= refresh; ++r)
        clock += 1.0 / 60.0;
    return float(clock);
}

// The refresh whose real time the log wrote, to the millisecond, in "<name> TweenStarted at <seconds> s"; 0 when
// absent.
int StartRefresh(const std::string& out, const std::string& name)
{
    const std::string head = "Tweens: " + name + " TweenStarted at ";
    const size_t at = out.find(head);
    if (at == std::string::npos)
        return 0;
    const double seconds = std::atof(out.c_str() + at + head.size());
    for (int r = 1; r < 1000; ++r)
        if (std::fabs(RealTimeAtRefresh(r) - seconds) < 0.0006)
            return r;
    return 0;
}
} // namespace tweenframes

// Level 1's tweens and score (Content/Scripts/ui-tweens.txt on the same screen). The panel "Slider" (24 x 24 in the
// atlas's "frame": two texels, 6 pixels, of white times its colour round grey 100 times its colour) is 300 down in
// its track, whose origin is 132 down: its rows are 432..455. Its group starts with the level: the slide waits 0.5 s
// of real time, then runs x from 10 to 170 in 1 s with QuadInOut; the fade then takes its opacity from 1 to 0.5 in
// 0.5 s. The log's TweenStarted lines give the refreshes the two tweens started in; from those the test takes each
// dumped frame's x and opacity the way the tweens work them out (float real time, the delay over once it is reached,
// the eased share of the pass, the float lerp). The first pixel of the panel's row in its border colour (blended
// over what tweens-30.png shows there, where the panel is not yet) is at that x within 1, inside the border too, and
// the border and the inside are that blend within 1. The score label (130, 460, 100 x 20, in the engine font) is its
// frame's crop, "Score: 1" to "Score: 4" top to bottom in Fixtures/tweens-score.png, every channel within 1.
TEST(PlayerCommand, TheSlidingPanelEasesAndFadesOnRealTimeAndTheScoreLabelMatchesItsCrops)
{
    const std::string folder = MakeCommandFolder();
    ASSERT_FALSE(folder.empty());
    const CommandRun run = RunCommand("--home " + folder + "/home --screen 320x480@1 --script " +
                                      std::string(VELMO_UI_TWEENS_SCRIPT) + " --dump " + folder);
    EXPECT_EQ(run.code, 0) << run.out;
    const int slideStart = tweenframes::StartRefresh(run.out, "Slide");
    const int fadeStart = tweenframes::StartRefresh(run.out, "Fade");
    ASSERT_GT(slideStart, 0) << run.out;
    ASSERT_GT(fadeStart, slideStart) << run.out;
    // The slide's pass begins in the first frame whose real time reaches its start plus the delay.
    using tweenframes::RealTimeAtRefresh;
    const float delayUntil = RealTimeAtRefresh(slideStart) + 0.5f;
    int passStart = slideStart;
    while (RealTimeAtRefresh(passStart) < delayUntil)
        ++passStart;

    PNGPixels crops;
    ASSERT_TRUE(ReadPNGPixels(std::string(VELMO_TEST_FIXTURES) + "/tweens-score.png", crops));
    ASSERT_EQ(crops.width, 100u);
    ASSERT_EQ(crops.height, 80u);
    auto near = [](const std::vector<int>& a, const std::vector<int>& b) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > 1)
                return false;
        return true;
    };
    const std::vector<int> colour = {240, 160, 32};
    // Texel t times the panel's colour at opacity a over what is behind.
    auto blend = [&colour](int texel, float opacity, const std::vector<int>& behind) {
        std::vector<int> out(3);
        for (int i = 0; i < 3; ++i)
            out[i] = int(std::lround(texel * colour[i] / 255.0 * opacity + behind[i] * (1.0 - opacity)));
        return out;
    };
    const struct
    {
        const char* frame;
        int refresh;
    } frames[] = {{"tweens-30", 61}, {"tweens-60", 91}, {"tweens-90", 121}, {"tweens-120", 151}};
    PNGPixels before;
    ASSERT_TRUE(ReadPNGPixels(folder + "/tweens-30.png", before)) << run.out;
    const unsigned row = 444, top = 432;
    for (size_t f = 0; f < std::size(frames); ++f)
    {
        SCOPED_TRACE(frames[f].frame);
        PNGPixels image;
        ASSERT_TRUE(ReadPNGPixels(folder + "/" + frames[f].frame + ".png", image)) << run.out;
        ASSERT_EQ(image.width, 320u);
        ASSERT_EQ(image.height, 480u);
        const float now = RealTimeAtRefresh(frames[f].refresh);
        const float elapsed = std::min(now - RealTimeAtRefresh(passStart), 1.0f);
        const float eased = GuiKit::dfEaseLibrary::QuadInOut(0.0f, 1.0f, frames[f].refresh < passStart ? 0.0f : elapsed);
        const float x = 10.0f + (170.0f - 10.0f) * eased;
        const float opacity =
            frames[f].refresh < fadeStart
                ? 1.0f
                : 1.0f + (0.5f - 1.0f) * (std::min(now - RealTimeAtRefresh(fadeStart), 0.5f) / 0.5f);
        // The border's colour over what the first frame shows at the expected left edge.
        const unsigned edge = unsigned(std::lround(x));
        const std::vector<int> border = blend(255, opacity, before.At(edge + 2, row));
        unsigned found = 0;
        for (unsigned px = 0; px < 240 && !found; ++px)
            if (near(image.At(px, row), border))
                found = px;
        EXPECT_NEAR(double(found), double(x), 1.0) << "the panel's left border, at " << now << " s";
        ExpectPixel(image, edge + 2, top + 1, border, "the panel's top left border", 1);
        ExpectPixel(image, edge + 12, row, blend(100, opacity, before.At(edge + 12, row)), "inside the panel", 1);

        int differing = 0;
        for (unsigned y = 0; y < 20; ++y)
            for (unsigned px = 0; px < 100; ++px)
                if (!near(image.At(130 + px, 460 + y), crops.At(px, unsigned(20 * f) + y)) && ++differing <= 5)
                    ADD_FAILURE() << "the score label's pixel (" << px << ", " << y << ") is not the crop's";
        EXPECT_EQ(differing, 0);
    }
    std::system(("rm -rf " + folder).c_str());
}

// The immediate-mode GUI's level through Content/Scripts/gui.txt on a 480 x 320 screen at scale 1: the field
// typed into through the on-screen keyboard, the window's "Greet" held and released, the kit's "Play show" tapped,
// the window's slider thumb and its scroll view's scrollbar thumb dragged, the screen badge tapped.
// The log has the one greeting with the typed text and the tween event's begin and finish, and no exception (a
// missing engine call among them); its "GUI" lines are the fixture's (the slider's values, one badge click after
// them). Each frame is its fixture within 1 per channel; besides, the window (200, 140, 240 wide) is drawn over
// the clear colour, "Greet" (208, 216, 224 x 24) is darker while held, and the kit's rotated atlas frame
// "flag.png" (16 x 8 at four times, at (40, 230)) shows upright: two white rows on top, orange left, violet right,
// nothing around it. The GUI layer's badge (the 24 x 12 "markup-badge" drawn 48 x 24 at (216, 36)) shows violet
// with a white middle third on every frame; the slider's thumb is at the left end and the scrollbar's at the
// top until the drags move them; the score text is partway from white to gold at first and gold after its 1 s
// tint.
TEST(PlayerCommand, TheGuiLevelsWindowTakesTypedTextAndItsButtonGreetsWithIt)
{
    const std::string folder = MakeCommandFolder();
    ASSERT_FALSE(folder.empty());
    const CommandRun run = RunCommand("--home " + folder + "/home --level GuiDemo --screen 480x320@1 --script " +
                                      std::string(VELMO_GUI_SCRIPT) + " --dump " + folder);
    EXPECT_EQ(run.code, 0) << run.out;
    const std::string& out = run.out;
    const size_t greeting = Find(out, "GUI button clicked: Velmo\n");
    EXPECT_NE(greeting, std::string::npos) << out;
    EXPECT_EQ(Find(out, "GUI button clicked", greeting + 1), std::string::npos) << "more than one greeting: " << out;
    const size_t began = Find(out, "GUI: show began", greeting);
    EXPECT_NE(began, std::string::npos) << out;
    EXPECT_NE(Find(out, "GUI: show finished", began), std::string::npos) << out;
    EXPECT_EQ(Find(out, "Exception"), std::string::npos) << out;
    std::string shown;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("GUI", 0) == 0)
            shown += line + "\n";
    std::ifstream logFixture(std::string(VELMO_TEST_FIXTURES) + "/gui-log.txt");
    ASSERT_TRUE(logFixture) << "no log fixture";
    EXPECT_EQ(shown, std::string((std::istreambuf_iterator<char>(logFixture)), std::istreambuf_iterator<char>()));
    const size_t badge = Find(out, "GUI badge clicked\n");
    EXPECT_NE(badge, std::string::npos) << out;
    EXPECT_EQ(Find(out, "GUI badge clicked", badge + 1), std::string::npos) << "more than one badge click: " << out;
    EXPECT_EQ(Find(out, "GUI slider: ", badge), std::string::npos) << "the slider moved by the badge's tap: " << out;

    const std::vector<int> clear = {38, 51, 64};
    PNGPixels frames[4];
    const char* const names[] = {"gui", "gui-typed", "gui-pressed", "gui-scrolled"};
    for (int f = 0; f < 4; ++f)
    {
        SCOPED_TRACE(names[f]);
        PNGPixels& image = frames[f];
        ASSERT_TRUE(ReadPNGPixels(folder + "/" + names[f] + ".png", image)) << out;
        PNGPixels fixture;
        ASSERT_TRUE(ReadPNGPixels(std::string(VELMO_TEST_FIXTURES) + "/" + names[f] + ".png", fixture));
        ASSERT_EQ(image.width, 480u);
        ASSERT_EQ(image.height, 320u);
        ASSERT_EQ(fixture.width, image.width);
        ASSERT_EQ(fixture.height, image.height);
        int differing = 0;
        for (unsigned y = 0; y < image.height; ++y)
            for (unsigned x = 0; x < image.width; ++x)
            {
                const std::vector<int> got = image.At(x, y), want = fixture.At(x, y);
                bool near = true;
                for (int i = 0; i < 3; ++i)
                    near = near && std::abs(got[i] - want[i]) <= 1;
                if (!near && ++differing <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is not the fixture's";
            }
        EXPECT_EQ(differing, 0);

        ExpectPixel(image, 470, 300, clear, "the clear colour", 1);
        ExpectPixel(image, 445, 175, clear, "right of the window", 1);
        const std::vector<int> window = image.At(205, 175);
        EXPECT_GT(std::abs(window[0] - clear[0]) + std::abs(window[1] - clear[1]) + std::abs(window[2] - clear[2]), 30)
            << "the window's background";
        ExpectPixel(image, 48, 246, {255, 140, 0}, "the flag's left", 1);
        ExpectPixel(image, 88, 246, {150, 60, 200}, "the flag's right", 1);
        ExpectPixel(image, 72, 232, {255, 255, 255}, "the flag's top rows", 1);
        for (const auto& [x, y] : {std::pair{39u, 246u}, {104u, 246u}, {48u, 229u}, {88u, 262u}})
            ExpectPixel(image, x, y, clear, "around the flag", 1);
        ExpectPixel(image, 240, 48, {255, 255, 255}, "the badge's middle", 1);
        ExpectPixel(image, 217, 37, {150, 60, 200}, "the badge's left", 1);
        ExpectPixel(image, 262, 58, {150, 60, 200}, "the badge's right", 1);
        for (const auto& [x, y] : {std::pair{215u, 48u}, {264u, 48u}, {240u, 35u}, {240u, 60u}})
            ExpectPixel(image, x, y, clear, "around the badge", 1);
    }
    auto sum = [](const std::vector<int>& c) { return c[0] + c[1] + c[2]; };
    EXPECT_LT(sum(frames[2].At(215, 235)) + 20, sum(frames[1].At(215, 235))) << "Greet while held";
    // The thumbs, light over their dark tracks: the slider's 100 to the right and the scrollbar's 20 down after
    // the drags.
    for (int f = 0; f < 4; ++f)
    {
        const bool dragged = f == 3;
        EXPECT_GT(sum(frames[f].At(dragged ? 313 : 213, 249)), sum(frames[f].At(dragged ? 213 : 313, 249)) + 300)
            << names[f] << ": the slider's thumb";
        EXPECT_GT(sum(frames[f].At(424, dragged ? 288 : 268)), sum(frames[f].At(424, dragged ? 268 : 288)) + 300)
            << names[f] << ": the scrollbar's thumb";
    }
    // The score text's brightest pixel, where a glyph covers it whole: the tint at the frame's time.
    auto brightest = [&sum](const PNGPixels& image) {
        std::vector<int> found = {0, 0, 0};
        for (unsigned y = 20; y < 44; ++y)
            for (unsigned x = 320; x < 400; ++x)
                if (sum(image.At(x, y)) > sum(found))
                    found = image.At(x, y);
        return found;
    };
    EXPECT_GT(brightest(frames[0])[2], 150) << "the score, barely tinted";
    const std::vector<int> gold = brightest(frames[3]);
    EXPECT_EQ(gold, (std::vector<int>{255, 191, 51})) << gold[0] << ", " << gold[1] << ", " << gold[2];
    std::system(("rm -rf " + folder).c_str());
}

namespace
{
// The Animator level's clips (Content/Data/animator.json): Bone's local position, linear between the keys (each
// key's slopes are those of the lines beside it), every clip one second long and looping.
struct ClipKey
{
    double time, x, y;
};
constexpr ClipKey kIdleKeys[] = {{0, 0, 1}, {0.5, 0, 1.5}, {1, 0, 1}};
constexpr ClipKey kWalkKeys[] = {{0, 0, 1}, {0.25, 1, 1}, {0.75, -1, 1}, {1, 0, 1}};
constexpr ClipKey kRunKeys[] = {{0, 0, 1.5}, {0.25, 2, 1.5}, {0.75, -2, 1.5}, {1, 0, 1.5}};

struct BonePosition
{
    double x = 0, y = 0;
};

template <size_t N>
BonePosition SampleClip(const ClipKey (&keys)[N], double time)
{
    time -= std::floor(time);
    for (size_t k = 1; k < N; ++k)
        if (time <= keys[k].time)
        {
            const double f = (time - keys[k - 1].time) / (keys[k].time - keys[k - 1].time);
            return {keys[k - 1].x + (keys[k].x - keys[k - 1].x) * f, keys[k - 1].y + (keys[k].y - keys[k - 1].y) * f};
        }
    return {keys[N - 1].x, keys[N - 1].y};
}

BonePosition Mix(BonePosition a, BonePosition b, double weightOfB)
{
    return {a.x + (b.x - a.x) * weightOfB, a.y + (b.y - a.y) * weightOfB};
}

// What the script sees after frame f's passes. The Animator first steps as the level loads (it turns visible with
// the frame's 0.02 s), the player's first two frames take 0.02 s each and every later one a refresh (1/60 s), so
// Idle's time after frame f is 0.06 + (f - 2) / 60. The script sets "Speed" 0.5 before frame 30's first pass: the
// transition to Move starts in that pass (a quarter of Idle's second: 1/15 of it a frame) and Move starts at time 0
// (half Walk, half Run), so Move is the state from frame 45. "Speed" 0 at frame 90 starts the way back (Move then
// plays Walk alone) from Idle's time 0.
struct AnimatorFrame
{
    const char* state;
    BonePosition bone;
};

AnimatorFrame ExpectedAnimatorFrame(int frame)
{
    const double refresh = 1.0 / 60.0;
    auto move = [&](int f, double speed) {
        const double time = (f - 30) * refresh;
        return Mix(SampleClip(kWalkKeys, time), SampleClip(kRunKeys, time), speed);
    };
    const double idleTime = 0.06 + (frame - 2) * refresh;
    if (frame < 30)
        return {"Idle", SampleClip(kIdleKeys, idleTime)};
    if (frame < 45)
        return {"Idle", Mix(SampleClip(kIdleKeys, idleTime), move(frame, 0.5), (frame - 29) / 15.0)};
    if (frame < 90)
        return {"Move", move(frame, 0.5)};
    const BonePosition idle = SampleClip(kIdleKeys, (frame - 90) * refresh);
    if (frame < 105)
        return {"Move", Mix(move(frame, 0.0), idle, (frame - 89) / 15.0)};
    return {"Idle", idle};
}

// Bone's cube (a unit cube round the position, Root at the origin) as the level's camera shows it: at (0, 1, -8),
// looking along +z, 60 degrees high.
ScreenBox ProjectBoneCube(BonePosition bone, unsigned screenWidth, unsigned screenHeight)
{
    ScreenBox box{1e9, 1e9, -1e9, -1e9};
    for (int corner = 0; corner < 8; ++corner)
    {
        const double x = bone.x + ((corner & 1) ? 0.5 : -0.5), y = bone.y - 1.0 + ((corner & 2) ? 0.5 : -0.5);
        const double z = 8.0 + ((corner & 4) ? 0.5 : -0.5);
        const ScreenPoint p = ProjectPoint(x, y, z, screenWidth, screenHeight);
        box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x), std::max(box.bottom, p.y)};
    }
    return box;
}
} // namespace

// The Animator level (Content/Data/animator.json, Content/Scripts/animator.txt): the script's lines give the
// state and Bone's position every 15 frames as the clips and the transitions make them, and Walk's event once as
// Walk's time passes 0.5 s; its 20th and 75th frames show Bone's orange cube inside its projected
// rectangle, and nowhere else.
TEST(PlayerCommand, TheAnimatorLevelBlendsIdleIntoMoveAndBackAsItsSpeedSays)
{
    const std::string folder = MakeCommandFolder();
    ASSERT_FALSE(folder.empty());
    const CommandRun run = RunCommand("--home " + folder + "/home --level Animator --frames 150 --script " +
                                      std::string(VELMO_ANIMATOR_SCRIPT) + " --dump " + folder);
    EXPECT_EQ(run.code, 0) << run.out;
    const std::string& out = run.out;
    for (const char* error : {"Exception", "is corrupt", "has invalid sample data", "Animator has no controller",
                              "Animator parameter", "animator: "})
        EXPECT_EQ(Find(out, error), std::string::npos) << error << "\n" << out;

    std::vector<int> frames, events;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("animator ", 0) != 0)
            continue;
        int frame = 0;
        char state[16] = {};
        double x = 0, y = 0, z = 0;
        if (std::sscanf(line.c_str(), "animator %d event %15s", &frame, state) == 2)
        {
            EXPECT_STREQ(state, "OnStep") << line;
            events.push_back(frame);
            continue;
        }
        ASSERT_EQ(std::sscanf(line.c_str(), "animator %d %15s (%lf, %lf, %lf)", &frame, state, &x, &y, &z), 5) << line;
        const AnimatorFrame want = ExpectedAnimatorFrame(frame);
        EXPECT_STREQ(state, want.state) << line;
        EXPECT_NEAR(x, want.bone.x, 0.011) << line;
        EXPECT_NEAR(y, want.bone.y, 0.011) << line;
        EXPECT_EQ(z, 0.0) << line;
        frames.push_back(frame);
    }
    EXPECT_EQ(frames, (std::vector<int>{15, 30, 45, 60, 75, 90, 105, 120, 135, 150})) << out;
    // Walk reaches 0.5 s 30 refreshes after Move started; the float sum of the refreshes may land a hair short.
    ASSERT_EQ(events.size(), 1u) << out;
    EXPECT_GE(events[0], 60) << out;
    EXPECT_LE(events[0], 61) << out;

    const struct
    {
        const char* name;
        int frame;
    } dumps[] = {{"animator-idle", 20}, {"animator-move", 75}};
    for (const auto& dump : dumps)
    {
        SCOPED_TRACE(dump.name);
        // The player counts the frames before the one it writes.
        const std::string dumped =
            "Dumped frame " + std::to_string(dump.frame - 1) + " to " + folder + "/" + dump.name + ".png\n";
        EXPECT_NE(Find(out, dumped.c_str()), std::string::npos) << dumped << out;
        PNGPixels image;
        ASSERT_TRUE(ReadPNGPixels(folder + "/" + dump.name + ".png", image)) << out;
        ASSERT_EQ(image.width, 640u);
        ASSERT_EQ(image.height, 960u);
        const ScreenBox box = ProjectBoneCube(ExpectedAnimatorFrame(dump.frame).bone, image.width, image.height);
        const BoxPixelCount orange = CountPixelsAgainstBox(image, box, 1.5, [](const std::vector<int>& pixel) {
            return pixel[0] >= pixel[1] + 40 && pixel[0] >= pixel[2] + 80;
        });
        EXPECT_EQ(orange.outside, 0) << "orange outside Bone's rectangle, the first at " << orange.firstOutside;
        const double area = (box.right - box.left) * (box.bottom - box.top);
        EXPECT_GT(orange.inside, int(area * 0.6)) << orange.inside << " orange pixels of " << area;
    }
    std::system(("rm -rf " + folder).c_str());
}

namespace
{
// The level's description beside its script (Content/Data/animator.json, Content/Scripts/animator.txt).
std::string AnimatorLevelDescription()
{
    std::string path = VELMO_ANIMATOR_SCRIPT;
    return path.substr(0, path.rfind("/Scripts/")) + "/Data/animator.json";
}

// HumanDemo's right-hand cube (the built-in unit cube scaled to 0.2, 0.05 along the hand's x) as the level's
// camera shows it: at (0, 1, -8), looking along +z, 60 degrees high.
ScreenBox ProjectHandCube(const tavrin::math::xform& hand, unsigned screenWidth, unsigned screenHeight)
{
    using tavrin::math::float4;
    namespace xmath = tavrin::animation::xmath;
    ScreenBox box{1e9, 1e9, -1e9, -1e9};
    for (int corner = 0; corner < 8; ++corner)
    {
        const float4 local(0.05f + ((corner & 1) ? 0.1f : -0.1f), (corner & 2) ? 0.1f : -0.1f,
                           (corner & 4) ? 0.1f : -0.1f, 0.0f);
        const float4 p = xmath::Add(hand.t, xmath::Rotate(hand.q, xmath::Mul(hand.s, local)));
        const ScreenPoint s = ProjectPoint(p.x, p.y - 1.0, p.z + 8.0, screenWidth, screenHeight);
        box = {std::min(box.left, s.x), std::min(box.top, s.y), std::max(box.right, s.x), std::max(box.bottom, s.y)};
    }
    return box;
}
} // namespace

// The Animator level's HumanDemo (Content/Data/animator.json): its script's OnAnimatorIK lines give layer 0 and the
// right hand where the test's own run of the humanoid stages puts it on the same avatar and clip, every 15
// frames; the 90th frame shows the green right-hand cube inside its projected rectangle, and nowhere else.
TEST(PlayerCommand, TheAnimatorLevelsHumanWavesItsRightArmOnItsIKLayer)
{
    humanrun::HumanStagesRun stages;
    std::string problem;
    ASSERT_TRUE(stages.Build(AnimatorLevelDescription(), problem)) << problem;
    const std::vector<humanrun::HandFrame> expected = stages.Run(150);

    const std::string folder = MakeCommandFolder();
    ASSERT_FALSE(folder.empty());
    const CommandRun run = RunCommand("--home " + folder + "/home --level Animator --frames 150 --script " +
                                      std::string(VELMO_ANIMATOR_SCRIPT) + " --dump " + folder);
    EXPECT_EQ(run.code, 0) << run.out;
    const std::string& out = run.out;
    for (const char* error : {"Exception", "is refused", "lacks the human bone", "human: "})
        EXPECT_EQ(Find(out, error), std::string::npos) << error << "\n" << out;

    std::vector<int> frames;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("human ", 0) != 0)
            continue;
        int frame = 0, layer = -1;
        double x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "human %d ik %d (%lf, %lf, %lf)", &frame, &layer, &x, &y, &z), 5) << line;
        ASSERT_GE(frame, 0);
        ASSERT_LT(size_t(frame), expected.size());
        EXPECT_EQ(layer, 0) << line;
        const tavrin::math::float4& want = expected[frame].hand.t;
        EXPECT_NEAR(x, want.x, 1e-3) << line;
        EXPECT_NEAR(y, want.y, 1e-3) << line;
        EXPECT_NEAR(z, want.z, 1e-3) << line;
        frames.push_back(frame);
    }
    EXPECT_EQ(frames, (std::vector<int>{15, 30, 45, 60, 75, 90, 105, 120, 135, 150})) << out;
    // The arm waves while the feet stay put: on the ground where the hierarchy stands them (0.05 above its root),
    // less the stretch the straight legs take from their foot goals (a 5 % stretch starts at 95 % of their reach).
    EXPECT_GT(std::fabs(expected[90].hand.t.x - expected[60].hand.t.x), 0.1);
    for (const humanrun::HandFrame& frame : expected)
        for (int f = 0; f < 2; ++f)
        {
            EXPECT_NEAR(frame.feet[f].x, expected[0].feet[f].x, 1e-3f);
            EXPECT_NEAR(frame.feet[f].y, expected[0].feet[f].y, 1e-3f);
            EXPECT_NEAR(frame.feet[f].z, 0.0f, 1e-3f);
            EXPECT_NEAR(frame.feet[f].x, f == 0 ? -0.1f : 0.1f, 1e-3f);
            EXPECT_NEAR(frame.feet[f].y, -3.25f - 0.9f * 0.0125f, 1e-3f);
        }

    const std::string dumped = "Dumped frame 89 to " + folder + "/animator-human.png\n";
    EXPECT_NE(Find(out, dumped.c_str()), std::string::npos) << dumped << out;
    PNGPixels image;
    ASSERT_TRUE(ReadPNGPixels(folder + "/animator-human.png", image)) << out;
    const ScreenBox box = ProjectHandCube(expected[90].hand, image.width, image.height);
    const BoxPixelCount green = CountPixelsAgainstBox(image, box, 1.5, [](const std::vector<int>& pixel) {
        return pixel[1] >= pixel[0] + 60 && pixel[1] >= pixel[2] + 60;
    });
    EXPECT_EQ(green.outside, 0) << "green outside the right-hand cube's rectangle, the first at " << green.firstOutside;
    const double area = (box.right - box.left) * (box.bottom - box.top);
    EXPECT_GT(green.inside, int(area * 0.5)) << green.inside << " green pixels of " << area;
    std::system(("rm -rf " + folder).c_str());
}

// The dump folder is made with its parents. A frame that cannot be written is an error naming its file instead
// of "Dumped frame", counts as no dump and fails the run: a folder that cannot be made (under /proc), a file name
// taken by a folder.
TEST(PlayerCommand, DumpsMakeTheirFolderAndAFrameNotWrittenFailsTheRun)
{
    const std::string folder = MakeCommandFolder();
    ASSERT_FALSE(folder.empty());
    const std::string script = WriteFile(folder, "dumps.txt", "at 5 dump first\nat 6 dump second\nat 8 quit\n");
    ASSERT_EQ(mkdir((folder + "/taken").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((folder + "/taken/first.png").c_str(), 0755), 0);
    const struct
    {
        std::string dump;
        int code;
        bool written[2];
    } cases[] = {
        {folder + "/made/for/dumps", 0, {true, true}},
        {"/proc/velmo-none/dumps", 1, {false, false}},
        {folder + "/taken", 1, {false, true}},
    };
    for (const auto& c : cases)
    {
        const CommandRun run = RunCommand("--home " + folder + "/home --script " + script + " --dump " + c.dump);
        EXPECT_EQ(run.code, c.code) << run.out;
        const int dumps = int(c.written[0]) + int(c.written[1]);
        EXPECT_NE(Find(run.out, (", " + std::to_string(dumps) + " dumps, ").c_str()), std::string::npos) << run.out;
        const char* const names[] = {"first", "second"};
        for (int n = 0; n < 2; ++n)
        {
            const std::string file = c.dump + "/" + names[n] + ".png";
            const size_t named = Find(run.out, (" to " + file).c_str());
            ASSERT_NE(named, std::string::npos) << file << ": " << run.out;
            const size_t line = run.out.rfind('\n', named) + 1;
            const std::string head = run.out.substr(line, named - line);
            PNGPixels image;
            if (c.written[n])
            {
                EXPECT_EQ(head.rfind("Dumped frame ", 0), 0u) << head;
                EXPECT_TRUE(ReadPNGPixels(file, image)) << file;
            }
            else
                EXPECT_EQ(head.rfind("velmo: frame ", 0), 0u) << head;
        }
        EXPECT_EQ(Find(run.out, "Presenting failed"), std::string::npos) << run.out;
    }
    std::system(("rm -rf " + folder).c_str());
}

namespace particlesrun
{
// The Particles level with its script (Content/Scripts/particles.txt, beside the Animator's) on a 320 x 480
// screen, its home and its dumped frames in the folder.
CommandRun RunParticlesLevel(const std::string& folder)
{
    const std::string animatorScript = VELMO_ANIMATOR_SCRIPT;
    const std::string script = animatorScript.substr(0, animatorScript.rfind('/')) + "/particles.txt";
    return RunCommand("--home " + folder + "/home --level Particles --screen 320x480@1 --script " + script +
                      " --dump " + folder);
}

// The probe's lines ("particles ...", "bouncer ..."), in order.
std::string ProbeLines(const std::string& out)
{
    std::string probe;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("particles ", 0) == 0 || line.rfind("bouncer ", 0) == 0)
            probe += line + "\n";
    return probe;
}
} // namespace particlesrun

// The Particles level (Content/Data/particles.json, Content/Scripts/particles.txt): its probe's lines give each
// system's flags at fixed frames as the play control makes them (Burst waits, plays at 10 and ends with its
// one-second cycle and its one-second particles; Fountain pauses at 60, resumes at 90 and, stopped at 120, lives on
// until its last particle dies; Bouncer and Splash loop throughout), their particle counts, Bouncer's lowest
// particle over the ground, and Splash's particles reaching the Box.
TEST(PlayerCommand, TheParticlesLevelPlaysPausesAndStopsItsSystemsAndSplashHitsTheBox)
{
    const std::string folder = MakeCommandFolder();
    ASSERT_FALSE(folder.empty());
    const CommandRun run = particlesrun::RunParticlesLevel(folder);
    EXPECT_EQ(run.code, 0) << run.out;
    const std::string& out = run.out;
    EXPECT_NE(Find(out, "level 6 (Particles); ended by a script's quit"), std::string::npos) << out;
    for (const char* error : {"Exception", "is corrupt", "particles: ", "sub-steps"})
        EXPECT_EQ(Find(out, error), std::string::npos) << error << "\n" << out;

    const char* const expected[] = {
        {"particles 5 Burst alive 0 playing 0 paused 0"},    {"particles 5 Fountain alive 1 playing 1 paused 0"},
        {"particles 10 play Burst"},                         {"particles 30 Burst alive 1 playing 1 paused 0"},
        {"particles 60 pause Fountain"},                     {"particles 75 Fountain alive 1 playing 0 paused 1"},
        {"particles 75 Burst alive 0 playing 0 paused 0"},   {"particles 90 play Fountain"},
        {"particles 100 Fountain alive 1 playing 1 paused 0"}, {"particles 120 stop Fountain"},
        {"particles 130 Fountain alive 1 playing 1 paused 0"}, {"particles 200 Fountain alive 0 playing 0 paused 0"},
        {"particles 200 Bouncer alive 1 playing 1 paused 0"}, {"particles 200 Splash alive 1 playing 1 paused 0"},
        // Counts (fixed seeds, 1/60 s frames): the whole burst, then none a second on; the paused fountain keeps its
        // second's worth of 30; stopped, it loses its oldest; the loopers at rate x lifetime.
        {"particles 30 Burst count 40 alive 1"},     {"particles 75 Burst count 0 alive 0"},
        {"particles 75 Fountain count 30 alive 1"},  {"particles 130 Fountain count 25 alive 1"},
        {"particles 200 Fountain count 0 alive 0"},  {"particles 200 Bouncer count 30 alive 1"},
        {"particles 200 Splash count 40 alive 1"},
    };
    for (const char* line : expected)
        EXPECT_NE(Find(out, line), std::string::npos) << line << "\n" << out;

    // Bouncer starts 3 up; once fallen (by frame 75) its lowest particle rests on or bounces above the ground,
    // never sinking through it (0.05 is its particles' radius).
    int bouncerLines = 0;
    {
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
        {
            int frame = 0;
            float lowest = 0.0f;
            if (std::sscanf(line.c_str(), "bouncer %d lowest %f", &frame, &lowest) != 2)
                continue;
            ++bouncerLines;
            SCOPED_TRACE(line);
            if (frame < 30)
                EXPECT_GT(lowest, 2.0f);
            else if (frame >= 75)
            {
                EXPECT_GE(lowest, -0.05f);
                EXPECT_LT(lowest, 1.0f);
            }
        }
    }
    EXPECT_EQ(bouncerLines, 6) << out;

    // Splash starts 3 above the Box's top, falling at 3 per second under gravity: about half a second.
    int first = 0, frames = 0;
    char other[32] = {};
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
    {
        int frame = 0, count = 0;
        if (std::sscanf(line.c_str(), "particles %d OnParticleCollision %31s", &frame, other) == 2)
            first = frame;
        else if (std::sscanf(line.c_str(), "particles %d Splash collision frames %d", &frame, &count) == 2)
            frames = count;
    }
    EXPECT_STREQ(other, "Box") << out;
    EXPECT_GT(first, 10) << out;
    EXPECT_LT(first, 60) << out;
    // A particle every third frame, each hitting once or twice: many frames, not all.
    EXPECT_GE(frames, 20) << out;
    EXPECT_LE(frames, 200 - first + 1) << out;
    std::system(("rm -rf " + folder).c_str());
}

// The Particles level's frames (Content/Scripts/particles.txt): the probe's frames 30 (Burst mid-flight, the
// fountain rising, the tracer's trail over the top of its circle), 90 (the fountain's particles fading to blue and
// growing, Bouncer's above the ground, Splash on the Box) and 150 (the stopped fountain's last particles, the trail
// half a turn on) are the committed ones in Fixtures/particles/, every channel within 1. Fixed seeds and the
// link's fixed clock: a second run logs the same probe lines and draws the same pixels.
TEST(PlayerCommand, TheParticlesLevelsFramesMatchTheirFixturesAndASecondRunDrawsTheSame)
{
    const std::string folder = MakeCommandFolder();
    ASSERT_FALSE(folder.empty());
    const std::string runFolders[2] = {folder + "/first", folder + "/second"};
    CommandRun runs[2];
    for (int r = 0; r < 2; ++r)
    {
        runs[r] = particlesrun::RunParticlesLevel(runFolders[r]);
        ASSERT_EQ(runs[r].code, 0) << runs[r].out;
    }
    EXPECT_FALSE(particlesrun::ProbeLines(runs[0].out).empty()) << runs[0].out;
    EXPECT_EQ(particlesrun::ProbeLines(runs[0].out), particlesrun::ProbeLines(runs[1].out));

    auto near = [](const PNGPixels& image, const PNGPixels& fixture, unsigned x, unsigned y) {
        const size_t at = (size_t(y) * image.width + x) * 4;
        for (size_t i = at; i < at + 4; ++i)
            if (std::abs(int(static_cast<unsigned char>(image.rgba[i])) -
                         int(static_cast<unsigned char>(fixture.rgba[i]))) > 1)
                return false;
        return true;
    };
    const struct
    {
        const char* name;
        int frame;
    } dumps[] = {{"particles-30", 30}, {"particles-90", 90}, {"particles-150", 150}};
    for (const auto& dump : dumps)
    {
        SCOPED_TRACE(dump.name);
        PNGPixels images[2];
        for (int r = 0; r < 2; ++r)
        {
            // The player counts the frames before the one it writes.
            const std::string path = runFolders[r] + "/" + dump.name + ".png";
            const std::string dumped = "Dumped frame " + std::to_string(dump.frame - 1) + " to " + path + "\n";
            EXPECT_NE(Find(runs[r].out, dumped.c_str()), std::string::npos) << dumped << runs[r].out;
            ASSERT_TRUE(ReadPNGPixels(path, images[r])) << runs[r].out;
            ASSERT_EQ(images[r].width, 320u);
            ASSERT_EQ(images[r].height, 480u);
        }
        EXPECT_TRUE(images[0].rgba == images[1].rgba) << "the second run drew other pixels";

        PNGPixels fixture;
        ASSERT_TRUE(ReadPNGPixels(std::string(VELMO_TEST_FIXTURES) + "/particles/" + dump.name + ".png", fixture));
        ASSERT_EQ(fixture.width, 320u);
        ASSERT_EQ(fixture.height, 480u);
        int differing = 0;
        for (unsigned y = 0; y < fixture.height; ++y)
            for (unsigned x = 0; x < fixture.width; ++x)
                if (!near(images[0], fixture, x, y) && ++differing <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is not the fixture's";
        EXPECT_EQ(differing, 0);
    }
    std::system(("rm -rf " + folder).c_str());
}

// The game's bundle from its start scene (Content/Scripts/game-level.txt, no other option but the home): the start
// scene's loader opens the menu, whose driver selects level index 2 and loads the level scene through the loading
// scene; the level's driver starts the level, calls the second wave early, reports the live list empty after the
// last wave has spawned and resumes the game after the application pause. Its "Game: " lines (each state change
// and event with its frame, each wave's statistics, the early bonus, the rewards, LevelCompleted) are the
// fixture's, and nothing raised on the way.
TEST(PlayerCommand, TheGameBundlePlaysLevelTwoFromItsStartSceneToTheLevelsEnd)
{
    const std::string folder = MakeCommandFolder();
    ASSERT_FALSE(folder.empty());
    const CommandRun run = RunCommand("--home " + folder + "/home --bundle " + std::string(VELMO_GAME_BUNDLE) +
                                      " --frames 1300 --script " + std::string(VELMO_GAME_SCRIPT));
    EXPECT_EQ(run.code, 0) << run.out;
    std::string shown;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Game: ", 0) == 0)
            shown += line + "\n";
    std::ifstream fixture(std::string(VELMO_TEST_FIXTURES) + "/game-level.txt");
    ASSERT_TRUE(fixture) << "no fixture";
    const std::string expected((std::istreambuf_iterator<char>(fixture)), std::istreambuf_iterator<char>());
    EXPECT_EQ(shown, expected) << run.out;
    EXPECT_EQ(Find(run.out, "Exception"), std::string::npos) << run.out;
    EXPECT_EQ(Find(run.out, "The referenced script on this Behaviour is missing"), std::string::npos) << run.out;
    std::system(("rm -rf " + folder).c_str());
}
