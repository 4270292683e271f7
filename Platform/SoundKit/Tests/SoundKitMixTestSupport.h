/*
 * Supplies sounds whose samples are computed from the frame index, so a test can work out the
 * expected output without audio files. A FuncSound opens a Voice for a reader and deletes it when
 * it is handed back; the voice takes its format and samples from the sound, which therefore must
 * outlive it. MixFixture starts a System for each test and releases it afterwards, and its helpers
 * reduce the recorded interleaved samples to one channel, a level or a count.
 */
#pragma once
// Test sounds for the mixer tests (a sine, a ramp, a stream of either) and
// a started system on the manual clock with the memory output.
#include "Platform/SoundKit/SoundKitInternal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

namespace soundkit_mixtest
{
using namespace soundkit;

// Frames made by a function of the frame index; random access or a stream.
class FuncSound : public KitSound
{
public:
    FuncSound(std::function<float(uint64_t, int)> f, uint64_t frames, int channels, bool stream, float rate = 44100.0f)
        : m_F(std::move(f)), m_Frames(frames), m_Channels(channels), m_Stream(stream), m_Rate(rate)
    {
    }

    // Each voice has its own cursor, so several can read one sound without disturbing each other.
    class Voice : public VoiceSource
    {
    public:
        explicit Voice(FuncSound* s) : m_S(s) {}
        int Channels() const override { return m_S->m_Channels; }
        float Frequency() const override { return m_S->m_Rate; }
        uint64_t LengthFrames() const override { return m_S->m_Frames; }
        bool RandomAccess() const override { return !m_S->m_Stream; }
        // Leaves the cursor alone and pads with zeros past the end: reading 4 frames at frame 8 of
        // a 10-frame sound gives two real frames and two silent ones.
        void ReadAt(uint64_t frame, uint32_t count, float* out) override
        {
            for (uint32_t i = 0; i < count; ++i)
                for (int c = 0; c < m_S->m_Channels; ++c)
                    out[i * m_S->m_Channels + c] = frame + i < m_S->m_Frames ? m_S->m_F(frame + i, c) : 0.0f;
        }
        // Returns the frames written and leaves the rest of the buffer untouched. With 2 frames
        // left and 4 asked for it returns 2 and sets ended, which is also set when a read stops
        // exactly on the last frame.
        uint32_t ReadNext(float* out, uint32_t count, bool* ended) override
        {
            uint32_t n = 0;
            while (n < count && m_Cursor < m_S->m_Frames)
            {
                for (int c = 0; c < m_S->m_Channels; ++c)
                    out[n * m_S->m_Channels + c] = m_S->m_F(m_Cursor, c);
                ++n;
                ++m_Cursor;
            }
            *ended = m_Cursor >= m_S->m_Frames;
            return n;
        }
        // Accepts a position past the end too; the next sequential read then returns 0 frames and
        // reports the end.
        bool Seek(uint64_t frame) override
        {
            m_Cursor = frame;
            return true;
        }
        uint64_t m_Cursor = 0;
        FuncSound* m_S;
    };

    bool IsStream() const override { return m_Stream; }
    VoiceSource* OpenVoice() override
    {
        ++opened;
        return new Voice(this);
    }
    void CloseVoice(VoiceSource* voice) override
    {
        ++closed;
        delete voice;
    }
    // Produces no data; the count only lets a test see that read-ahead was requested.
    void FillAhead() override { ++fills; }
    // The object deletes itself, so it must come from new and not be used afterwards.
    void Destroy() override { delete this; }

    std::atomic<int> opened{0}, closed{0}, fills{0};

private:
    std::function<float(uint64_t, int)> m_F;
    uint64_t m_Frames;
    int m_Channels;
    bool m_Stream;
    float m_Rate;
};

// The 44100 in the formula matches the default rate of FuncSound; changing one without the other
// would shift the pitch.
inline FuncSound* MakeSine(System* system, float hz, uint64_t frames, bool stream = false, uint32_t mode = kModeLoopOff)
{
    auto* s = new FuncSound([hz](uint64_t i, int) { return float(std::sin(2.0 * M_PI * hz * double(i) / 44100.0)); },
                            frames, 1, stream);
    s->mode = mode;
    RegisterSound(system, s);
    return s;
}

inline FuncSound* MakeConstant(System* system, float value, uint64_t frames, uint32_t mode = kModeLoopOff)
{
    auto* s = new FuncSound([value](uint64_t, int) { return value; }, frames, 1, false);
    s->mode = mode;
    RegisterSound(system, s);
    return s;
}

// Channels are stopped before the sound is deleted because their voices point into it.
inline void FreeSound(System* system, FuncSound* s)
{
    StopChannelsPlaying(system, s);
    UnregisterSound(system, s);
    s->Destroy();
}

// A started system: manual clock, memory output, stereo unless told.
class MixFixture : public ::testing::Test
{
protected:
    void SetUp() override { Start(kSpeakerModeStereo); }
    void TearDown() override
    {
        // The pointer is still null if creation failed in Start.
        if (system)
        {
            EXPECT_EQ(system->release(), kOK);
        }
        system = nullptr;
        // These two resets take no system, so they are done here to keep one test's settings from
        // reaching the next.
        ClearInjectedFailures();
        SetCallLogging(false);
    }
    // Output, speaker mode, block size and clock are all chosen before init. It overwrites the
    // system pointer, so a test that wants another mode has to release the current system first.
    void Start(SpeakerMode mode, uint32_t block = 1024)
    {
        ASSERT_EQ(System_Create(&system), kOK);
        ASSERT_EQ(system->setOutput(kOutputMemory), kOK);
        ASSERT_EQ(system->setSpeakerMode(mode), kOK);
        ASSERT_EQ(system->setDSPBufferSize(block, 4), kOK);
        ASSERT_EQ(system->setManualClock(true), kOK);
        ASSERT_EQ(system->init(100, 0, nullptr), kOK);
    }
    // The output's channel c (stereo: 0 left, 1 right).
    std::vector<float> Out(int c, int channels = 2) const
    {
        std::vector<float> all = system->getMemoryOutput();
        std::vector<float> one;
        for (size_t i = size_t(c); i < all.size(); i += size_t(channels))
            one.push_back(all[i]);
        return one;
    }
    // The end is clamped to the vector's size, and an empty range gives 0 instead of dividing by
    // zero.
    static double Rms(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX)
    {
        to = std::min(to, v.size());
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += double(v[i]) * v[i];
        return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
    }
    // Zero counts as positive, so 1, 0, -1, -1, 1 has two crossings: 0 to -1 and -1 to 1.
    static int ZeroCrossings(const std::vector<float>& v)
    {
        int n = 0;
        for (size_t i = 1; i < v.size(); ++i)
            n += (v[i - 1] < 0.0f) != (v[i] < 0.0f) ? 1 : 0;
        return n;
    }

    System* system = nullptr;
};

} // namespace soundkit_mixtest
