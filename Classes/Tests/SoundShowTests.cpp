// The demo's sound end to end: the player mixes 180 frames of level 0's sound show into a WAV file, which is read
// back here: its length, the one-shot blip at the start, silence until the delayed chime, the chime after a second.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <sndfile.h>
#include "Classes/Tests/CommandTestSupport.h"
#include "Platform/Apple/Tests/TemporaryFolder.h"

namespace
{
struct SoundShowWav
{
    int frames = 0, channels = 0, rate = 0;
    std::vector<float> samples; // interleaved
    // The loudest sample magnitude of any channel between the two times (seconds).
    float Peak(double from, double to) const
    {
        const int begin = std::clamp(int(from * rate), 0, frames), end = std::clamp(int(to * rate), 0, frames);
        float peak = 0.0f;
        for (size_t i = size_t(begin) * channels; i < size_t(end) * channels; ++i)
            peak = std::max(peak, std::fabs(samples[i]));
        return peak;
    }
};

bool ReadSoundShowWav(const std::string& path, SoundShowWav& out)
{
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return false;
    out.frames = int(info.frames);
    out.channels = info.channels;
    out.rate = info.samplerate;
    out.samples.resize(size_t(info.frames) * info.channels);
    const sf_count_t read = sf_readf_float(file, out.samples.data(), info.frames);
    sf_close(file);
    return read == info.frames;
}

TEST(SoundShow, TheMixedFileHoldsTheBlipThenSilenceThenTheDelayedChime)
{
    const std::string folder = MakeTemporaryFolder("sound-show");
    const std::string wav = folder + "/out.wav";
    const commandtest::CommandRun run = commandtest::RunShellCommand(
        "LP_NUM_THREADS=0 " + std::string(VELMO_PLAYER_COMMAND) + " --home " + folder + " --frames 180 --audio-out " + wav);
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find("Audio: 132300 frames written to " + wav), std::string::npos) << run.out;
    // The script's reports: the clips' lengths, and the chime playing between its start and its end.
    EXPECT_NE(run.out.find("Sound show: started; blip "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("clip.length 0.25; chime"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Sound show: frame 75: "), std::string::npos) << run.out;
    const size_t frame75 = run.out.find("Sound show: frame 75: ");
    if (frame75 != std::string::npos)
    {
        EXPECT_NE(run.out.find("chime isPlaying true", frame75), std::string::npos) << run.out;
    }
    EXPECT_NE(run.out.find("clip.length 0.50"), std::string::npos) << run.out;

    SoundShowWav sound;
    ASSERT_TRUE(ReadSoundShowWav(wav, sound)) << wav;
    EXPECT_EQ(sound.frames, 180 * 735);
    EXPECT_EQ(sound.rate, 44100);
    ASSERT_GT(sound.channels, 0);
    const struct
    {
        double from, to;
        bool sounding;
    } spans[] = {{0.0, 0.3, true}, {0.35, 1.0, false}, {1.1, 3.0, true}};
    for (const auto& span : spans)
    {
        const float peak = sound.Peak(span.from, span.to);
        if (span.sounding)
            EXPECT_GT(peak, 0.05f) << span.from << " s to " << span.to << " s";
        else
            EXPECT_LT(peak, 0.001f) << span.from << " s to " << span.to << " s";
    }
    std::system(("rm -rf " + folder).c_str());
}
} // namespace
