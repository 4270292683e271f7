// The game bundle's localisation end to end (Content/Scripts/game-language.txt): the player runs twice on one home
// with a German system language, and the level scene's language show logs its lines (Game/Demo/LanguageShow.cpp).
// The two runs' "Language show: " lines are Fixtures/game-language.txt. The first run's sound is mixed into a WAV
// file: the one-shot asked with sound switched off is silence, the one asked with sound on is the blip.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <sndfile.h>
#include "Classes/Tests/CommandTestSupport.h"
#include "Game/Core/GameStrings.h"
#include "Platform/Apple/Tests/TemporaryFolder.h"

namespace
{
namespace GS = Game::GameStrings;
// The player mixes a refresh's worth of samples each frame, 60 a second; the blip lasts 15 of them.
constexpr double kRefreshSeconds = 1.0 / 60.0;
constexpr int kBlipRefreshes = 15;

// The show's lines, each with its newline.
std::string ShowLines(const std::string& out)
{
    std::string shown;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(GS::kShowPrefix, 0) == 0)
            shown += line + "\n";
    return shown;
}

// The loudest sample of any channel from one refresh for a count of refreshes; -1 when the file cannot be read.
float WavPeak(const std::string& path, int refresh, int count)
{
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return -1.0f;
    std::vector<float> samples(size_t(info.frames) * info.channels);
    const sf_count_t read = sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    const auto at = [&](int r) { return std::clamp<sf_count_t>(sf_count_t(r * kRefreshSeconds * info.samplerate), 0, read); };
    float peak = 0.0f;
    for (size_t i = size_t(at(refresh)) * info.channels; i < size_t(at(refresh + count)) * info.channels; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

commandtest::CommandRun RunGerman(const std::string& home, const std::string& extra)
{
    // The system language comes from LANG; the locale variables that would win over it go.
    return commandtest::RunShellCommand("env -u LC_ALL -u LC_MESSAGES LANG=de_DE.UTF-8 LP_NUM_THREADS=0 " +
                                        std::string(VELMO_PLAYER_COMMAND) + " --home " + home + " --bundle " +
                                        std::string(VELMO_GAME_BUNDLE) + " --script " +
                                        std::string(VELMO_GAME_LANGUAGE_SCRIPT) + extra);
}
} // namespace

TEST(PlayerCommand, TheGameBundleStartsInTheSystemsGermanAndKeepsTheEnglishItSwitchedTo)
{
    const std::string folder = MakeTemporaryFolder("game-language");
    ASSERT_FALSE(folder.empty());
    const std::string home = folder + "/home", wav = folder + "/first.wav";
    const commandtest::CommandRun first = RunGerman(home, " --audio-out " + wav);
    const commandtest::CommandRun second = RunGerman(home, "");
    EXPECT_EQ(first.code, 0) << first.out;
    EXPECT_EQ(second.code, 0) << second.out;

    const std::string shown = "first run, empty home\n" + ShowLines(first.out) + "second run, same home\n" +
                              ShowLines(second.out);
    std::string expected;
    ASSERT_TRUE(commandtest::ReadTextFile(std::string(VELMO_TEST_FIXTURES) + "/game-language.txt", expected)) << "no fixture";
    EXPECT_EQ(shown, expected) << first.out << second.out;
    for (const std::string* out : {&first.out, &second.out})
        EXPECT_EQ(commandtest::ScriptFault(*out), "") << *out;

    // Frame n is mixed as the file's refresh n - 1.
    int off = -1, on = -1;
    const size_t at = first.out.find(GS::kShowFramesLine);
    ASSERT_NE(at, std::string::npos) << first.out;
    const std::string frames = std::string(GS::kShowFramesLine) + "%d" + std::string(GS::kShowFramesAnd) + "%d";
    ASSERT_EQ(std::sscanf(first.out.c_str() + at, frames.c_str(), &off, &on), 2) << first.out;
    EXPECT_EQ(WavPeak(wav, off - 1, kBlipRefreshes), 0.0f) << "the one-shot with sound off played";
    EXPECT_GT(WavPeak(wav, on - 1, kBlipRefreshes), 0.1f) << "the one-shot with sound on is silent";
    std::system(("rm -rf " + folder).c_str());
}
