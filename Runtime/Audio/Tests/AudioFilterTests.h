#pragma once
// The filters' and zones' test fixture: the audio classes declared, the
// manager started on the kit's manual clock with a memory driver, and game
// objects made from code. The kit's call log is on for each test.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioRegistration.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"

namespace audiofiltertest
{
inline void DeclareClassesForFilterTests()
{
    DeclareAudioClasses();
    DeclareAudioFilterClasses();
}

// Once per process: the memory driver and the manual clock before the
// manager starts the kit.
inline void EnsureAudioFilterRuntime()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    soundkit::DriverInfo driver;
    driver.name = "Memory";
    driver.speakerMode = soundkit::kSpeakerModeStereo;
    driver.output = soundkit::kOutputMemory;
    soundkit::SetDrivers({driver});
    AudioOutputOptions options;
    options.manualClock = true;
    SetAudioOutputOptions(options);
    scenetest::EnsureModuleRuntime<&DeclareClassesForFilterTests>();
}

inline int CountCalls(const std::vector<std::string>& log, const std::string& name)
{
    return static_cast<int>(std::count(log.begin(), log.end(), name));
}

class AudioFilterTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override
    {
        EnsureAudioFilterRuntime();
        ASSERT_NE(nullptr, GetSystem());
        soundkit::ClearInjectedFailures();
        soundkit::SetCallLogging(true);
        soundkit::TakeCallLog();
    }
    void TearDown() override
    {
        DestroyObjects();
        soundkit::SetCallLogging(false);
        soundkit::TakeCallLog();
        soundkit::ClearInjectedFailures();
    }
    void RunFrame() override { GetAudioManager().UpdateAudio(); }

    static soundkit::System* GetSystem() { return GetAudioManager().GetSystem(); }

    // A component of className on an active game object; disabled first when asked.
    template<class T>
    T& AddFilter(GameObject& go, bool enabled = true)
    {
        T* component = CreateObjectFromCode<T>();
        if (!enabled)
            component->SetEnabled(false);
        go.AttachComponent(*component);
        return *component;
    }

    static float Parameter(soundkit::DSP* dsp, int index)
    {
        float value = -12345.0f;
        EXPECT_EQ(soundkit::kOK, dsp->getParameter(index, &value));
        return value;
    }
    static bool Bypassed(soundkit::DSP* dsp)
    {
        bool bypass = false;
        EXPECT_EQ(soundkit::kOK, dsp->getBypass(&bypass));
        return bypass;
    }
};
} // namespace audiofiltertest
