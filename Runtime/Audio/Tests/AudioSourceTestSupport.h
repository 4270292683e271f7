#pragma once
// The source tests' fixture: the audio module's (the kit on its manual clock
// with one memory driver) with clips made from WAV bytes built here, sources
// on active game objects, and the mix read back from the memory output.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Audio/AudioChannelOwner.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"

namespace audiosourcetest
{
// A 16-bit mono WAV file of frames samples at rate, sample i = value(i) (-1..1).
inline std::vector<UInt8> MakeWav(int frames, int rate, const std::function<float(int)>& value)
{
    std::vector<UInt8> bytes;
    auto put32 = [&](UInt32 v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<UInt8>(v >> (8 * i)));
    };
    auto put16 = [&](UInt16 v) {
        bytes.push_back(static_cast<UInt8>(v));
        bytes.push_back(static_cast<UInt8>(v >> 8));
    };
    auto text = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    const UInt32 dataBytes = static_cast<UInt32>(frames) * 2;
    text("RIFF");
    put32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(static_cast<UInt32>(rate));
    put32(static_cast<UInt32>(rate) * 2);
    put16(2);
    put16(16);
    text("data");
    put32(dataBytes);
    for (int i = 0; i < frames; ++i)
        put16(static_cast<UInt16>(static_cast<SInt16>(std::lround(std::clamp(value(i), -1.0f, 1.0f) * 32767.0f))));
    return bytes;
}

inline float Square(int i) { return (i % 100) < 50 ? 0.5f : -0.5f; }
inline float Constant(int) { return 0.5f; }

class AudioSourceTest : public audiotest::AudioTest
{
protected:
    void SetUp() override
    {
        audiotest::AudioTest::SetUp();
        ASSERT_NE(nullptr, System());
        // Frames move only when a test mixes them.
        AudioOutputOptions options = GetAudioOutputOptions();
        options.framesPerUpdate = 0;
        SetAudioOutputOptions(options);
        ASSERT_EQ(soundkit::kOK, System()->advance(0));
        GetAudioManager().m_DisableAudio = false;
        GetAudioManager().m_RolloffScale = 1.0f;
        System()->clearMemoryOutput();
    }
    void TearDown() override
    {
        GetAudioManager().m_DisableAudio = false;
        audiotest::AudioTest::TearDown();
        // The other fixtures play channels of no source at full gain.
        SetAudioSourceRolloffFunction(nullptr);
        SetDropAudioChannelFunction(nullptr);
        SetAudioCustomFilterStopSourceHook(nullptr);
    }

    static soundkit::System* System() { return GetAudioManager().GetSystem(); }

    AudioClip& MakeClip(int frames, const std::function<float(int)>& value = &Square, bool threeD = false)
    {
        AudioClip& clip = MakeObject<AudioClip>();
        clip.SetName("tone");
        const std::vector<UInt8> bytes = MakeWav(frames, 44100, value);
        EXPECT_TRUE(clip.InitFromBytes("tone.wav", bytes.data(), bytes.size()));
        clip.SetThreeD(threeD);
        return clip;
    }

    // A source on a new active game object; the clip set before it joins the
    // manager (play on awake off unless asked).
    AudioSource& MakeSource(const char* name, AudioClip* clip = nullptr, const Vector3f& position = Vector3f(0, 0, 0),
                            bool playOnAwake = false)
    {
        return AttachSource(MakeGameObject(name, position), clip, playOnAwake);
    }
    static AudioSource& AttachSource(GameObject& go, AudioClip* clip = nullptr, bool playOnAwake = false)
    {
        AudioSource* source = CreateObjectFromCode<AudioSource>();
        source->m_AudioClip = clip;
        source->m_PlayOnAwake = playOnAwake;
        go.AttachComponent(*source);
        return *source;
    }

    // frames of mix (stereo, interleaved) from the memory output.
    static std::vector<float> Mix(uint32_t frames)
    {
        System()->clearMemoryOutput();
        EXPECT_EQ(soundkit::kOK, System()->advance(frames));
        return System()->getMemoryOutput();
    }
    // Largest absolute sample of frames [first, last) of a stereo mix (channel -1: both).
    static float Peak(const std::vector<float>& mix, size_t first, size_t last, int channel = -1)
    {
        float peak = 0.0f;
        for (size_t frame = first; frame < last && frame * 2 + 1 < mix.size(); ++frame)
            for (int c = 0; c < 2; ++c)
                if (channel < 0 || channel == c)
                    peak = std::max(peak, std::abs(mix[frame * 2 + c]));
        return peak;
    }
    static long FirstSoundingFrame(const std::vector<float>& mix)
    {
        for (size_t i = 0; i < mix.size(); ++i)
            if (std::abs(mix[i]) > 1e-4f)
                return static_cast<long>(i / 2);
        return -1;
    }
    // The log capture afresh (one capture at a time).
    void FreshLog()
    {
        m_Log.reset();
        m_Log = std::make_unique<LogCapture>();
    }
    int Warnings(const std::string& text)
    {
        int count = 0;
        for (const std::string& message : audiotest::Messages(*m_Log, kLogTypeWarning))
            count += message == text ? 1 : 0;
        return count;
    }
    int Errors(const std::string& text)
    {
        int count = 0;
        for (const std::string& message : audiotest::Messages(*m_Log, kLogTypeError))
            count += message == text ? 1 : 0;
        return count;
    }
};
} // namespace audiosourcetest
