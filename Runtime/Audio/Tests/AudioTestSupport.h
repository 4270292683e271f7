#pragma once
// The audio module's test fixture: the engine's classes with the module's,
// the sound kit on its manual clock with one memory driver, and the global
// audio manager started by its first PostLoad (each update mixes 735
// frames, as the player does). Frames run as the player runs them: per
// fixed step the audio fixed update, then the audio update.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioRegistration.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"

namespace audiotest
{
// Class 54 for the update-mode rule: the physics module is not linked here.
class TestRigidbody : public Component
{
    DECLARE_OBJECT_CLASS(TestRigidbody, Component, kRigidbodyClassID)
public:
    TestRigidbody(MemLabelId label, int mode) : Component(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS_INLINE(TestRigidbody)
inline scenetest::SceneTestClass<TestRigidbody> s_TestRigidbody;

inline soundkit::DriverInfo MemoryDriver(soundkit::SpeakerMode mode = soundkit::kSpeakerModeStereo)
{
    soundkit::DriverInfo driver;
    driver.name = "Memory";
    driver.speakerMode = mode;
    driver.output = soundkit::kOutputMemory;
    return driver;
}

// The tests' output: the manual clock and the memory driver.
inline void UseTestOutput()
{
    AudioOutputOptions options;
    options.manualClock = true;
    options.framesPerUpdate = 0;
    SetAudioOutputOptions(options);
    soundkit::SetDrivers({MemoryDriver()});
}

inline void EnsureAudioRuntime()
{
    // Each test's next start is on the manual clock, whatever a fixture that ran before chose.
    AudioOutputOptions options;
    options.manualClock = true;
    options.framesPerUpdate = 0;
    SetAudioOutputOptions(options);
    static bool done = false;
    if (done)
        return;
    done = true;
    UseTestOutput();
    scenetest::EnsureModuleRuntime<&DeclareAudioClasses>();
}

// Starts the manager's kit again on the tests' output when an earlier test
// left it elsewhere (real time, other drivers, stopped).
inline void RestoreTestOutput()
{
    const std::vector<soundkit::DriverInfo> drivers = soundkit::GetDrivers();
    const bool sameDrivers = drivers.size() == 1 && drivers[0].output == soundkit::kOutputMemory;
    UseTestOutput();
    AudioManager& manager = GetAudioManager();
    soundkit::System* system = manager.GetSystem();
    if (system != nullptr && sameDrivers && system->advance(0) == soundkit::kOK &&
        manager.GetChannelGroupFXUseVolume() != nullptr)
        return;
    manager.CloseAudioSystem();
    manager.InitializeAudioSystem();
}

// Errors and warnings the central log received.
inline std::vector<std::string> Messages(LogCapture& log, LogType type)
{
    std::vector<std::string> out;
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.type == type)
            out.push_back(entry.message);
    return out;
}

class AudioTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override
    {
        EnsureAudioRuntime();
        soundkit::ClearInjectedFailures();
        soundkit::SetCallLogging(false);
        RestoreTestOutput();
        StartFrameClock(0.02f);
        GetTimeManager().ResetTime();
        m_Log = std::make_unique<LogCapture>();
    }
    void TearDown() override
    {
        DestroyObjects();
        soundkit::ClearInjectedFailures();
        soundkit::SetCallLogging(false);
        // Every test leaves the manager as it found it: running on the memory driver.
        AudioManager& manager = GetAudioManager();
        if (manager.IsPaused())
            manager.SetPause(false);
        const bool restart = manager.m_DefaultSpeakerMode != 2 || manager.m_DSPBufferSize != 0;
        manager.m_DefaultSpeakerMode = 2;
        manager.m_DSPBufferSize = 0;
        if (restart)
            manager.CloseAudioSystem();
        RestoreTestOutput();
        m_Log.reset();
        SetTimeSinceStartupOverride(nullptr);
    }

    void RunFrame() override
    {
        TimeManager& time = GetTimeManager();
        time.Update();
        while (time.StepFixedTime())
            GetAudioManager().FixedUpdateAudio();
        GetAudioManager().UpdateAudio();
        scenetest::s_FrameClock += kFrameTime;
    }

    // Starts the calls' log afresh.
    static void StartCallLog()
    {
        soundkit::SetCallLogging(true);
        soundkit::TakeCallLog();
    }
    static int CountCalls(const std::vector<std::string>& log, const std::string& name)
    {
        int count = 0;
        for (const std::string& call : log)
            count += call == name ? 1 : 0;
        return count;
    }

    // A mono 16-bit tone of frames samples, made on the manager's system.
    soundkit::Sound* MakeTone(uint32_t frames, bool loop)
    {
        m_Samples.assign(frames, 0);
        for (uint32_t i = 0; i < frames; ++i)
            m_Samples[i] = static_cast<int16_t>((i % 100) < 50 ? 8000 : -8000);
        soundkit::CreateSoundExInfo info;
        info.length = frames * 2;
        info.numChannels = 1;
        info.defaultFrequency = 44100;
        info.format = soundkit::kFormatPCM16;
        soundkit::Sound* sound = nullptr;
        const uint32_t mode = soundkit::kModeOpenMemory | soundkit::kModeOpenRaw | soundkit::kModeCreateSample |
                              soundkit::kMode2D | (loop ? soundkit::kModeLoopNormal : soundkit::kModeLoopOff);
        EXPECT_EQ(GetAudioManager().GetSystem()->createSound(reinterpret_cast<const char*>(m_Samples.data()), mode,
                                                              &info, &sound),
                  soundkit::kOK);
        return sound;
    }

    // A looping mono 16-bit sine of frequency Hz (one second), made on the manager's system.
    soundkit::Sound* MakeSine(float frequency)
    {
        m_Samples.assign(44100, 0);
        for (size_t i = 0; i < m_Samples.size(); ++i)
            m_Samples[i] = static_cast<int16_t>(16000.0 * std::sin(2.0 * M_PI * frequency * double(i) / 44100.0));
        soundkit::CreateSoundExInfo info;
        info.length = static_cast<uint32_t>(m_Samples.size() * 2);
        info.numChannels = 1;
        info.defaultFrequency = 44100;
        info.format = soundkit::kFormatPCM16;
        soundkit::Sound* sound = nullptr;
        const uint32_t mode = soundkit::kModeOpenMemory | soundkit::kModeOpenRaw | soundkit::kModeCreateSample |
                              soundkit::kMode2D | soundkit::kModeLoopNormal;
        EXPECT_EQ(GetAudioManager().GetSystem()->createSound(reinterpret_cast<const char*>(m_Samples.data()), mode,
                                                              &info, &sound),
                  soundkit::kOK);
        return sound;
    }
    // The RMS of the memory output over frames mixed from now.
    static float MixRms(uint32_t frames)
    {
        soundkit::System* system = GetAudioManager().GetSystem();
        system->clearMemoryOutput();
        system->advance(frames);
        const std::vector<float> mix = system->getMemoryOutput();
        double sum = 0.0;
        for (float v : mix)
            sum += double(v) * v;
        return mix.empty() ? 0.0f : float(std::sqrt(sum / double(mix.size())));
    }

    std::unique_ptr<LogCapture> m_Log;
    std::vector<int16_t> m_Samples;
};

// A source as the manager sees it: a channel and the flags the lists read.
class FakeSource : public AudioSourceLink
{
public:
    explicit FakeSource(AudioManager& manager) : m_Manager(manager) {}
    bool IsPlayingForPause() override { return m_Playing; }
    void PauseAsByScript() override
    {
        m_PausedByScript = true;
        m_Channel.setPaused(true);
    }
    bool IsPausedByScript() const override { return m_PausedByScript; }
    void PlayResume() override
    {
        m_PausedByScript = false;
        m_StartTime = 0.0;
        m_Manager.AddWaitingSource(*this);
    }
    void PauseOneShots() override { ++m_OneShotPauses; }
    void UnpauseOneShots() override { ++m_OneShotUnpauses; }
    bool GetIgnoreListenerPause() const override { return m_IgnoreListenerPause; }
    soundkit::Channel GetMainChannel() override { return m_Channel; }
    double GetWaitingStartTime() const override { return m_StartTime; }
    void NoteStartDelaySet() override { m_StartDelaySet = true; }
    void StopAndReleaseGroups() override { m_Channel.stop(); }
    void PostLoadForReload() override {}
    void FrameUpdate() override { ++m_FrameUpdates; }
    void FixedStepUpdate() override { ++m_FixedUpdates; }

    AudioManager& m_Manager;
    soundkit::Channel m_Channel;
    double m_StartTime = 0.0;
    bool m_Playing = true;
    bool m_PausedByScript = false;
    bool m_IgnoreListenerPause = false;
    bool m_StartDelaySet = false;
    int m_OneShotPauses = 0, m_OneShotUnpauses = 0, m_FrameUpdates = 0, m_FixedUpdates = 0;
};

class FakeZone : public AudioReverbZoneNode
{
public:
    void ZoneUpdate() override { ++updates; }
    void ZoneRecreate() override { ++recreates; }
    void ZoneRelease() override { ++releases; }
    int updates = 0, recreates = 0, releases = 0;
};
} // namespace audiotest
