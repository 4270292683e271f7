#pragma once
// The filters' and zones' test fixture: the audio module's (the kit on its
// manual clock with a memory driver, the manager started) with the kit's call
// log on for each test and filters made on active game objects.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"

namespace audiofiltertest
{
inline int CountCalls(const std::vector<std::string>& log, const std::string& name)
{
    return static_cast<int>(std::count(log.begin(), log.end(), name));
}

class AudioFilterTest : public audiotest::AudioTest
{
protected:
    void SetUp() override
    {
        audiotest::AudioTest::SetUp();
        ASSERT_NE(nullptr, GetSystem());
        StartCallLog();
    }

    static soundkit::System* GetSystem() { return GetAudioManager().GetSystem(); }

    // A component on an active game object; disabled before it is attached when asked.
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
