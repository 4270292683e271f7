// The module with real scene objects: a restart by new settings remaking
// sources, filters and zones, and the listener's filter and the zones'
// reverb as the bypass flags route a source around them.
#include <cstdio>
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"
#include "Runtime/Scene/AudioInterface.h"

namespace AudioModuleSceneTests
{
using audiosourcetest::AudioSourceTest;

float Tone5k(int i) { return 0.5f * std::sin(2.0f * 3.14159265f * 5000.0f * float(i) / 44100.0f); }

float Rms(const std::vector<float>& mix)
{
    double sum = 0.0;
    for (float v : mix)
        sum += double(v) * v;
    return mix.empty() ? 0.0f : float(std::sqrt(sum / double(mix.size())));
}

std::string GroupName(soundkit::ChannelGroup* group)
{
    char name[64] = {};
    return group != nullptr && group->getName(name, sizeof(name)) == soundkit::kOK ? std::string(name) : std::string();
}

TEST_F(AudioSourceTest, NewSpeakerModeRemakesTheSceneSourcesFiltersAndZones)
{
    AudioManager& manager = GetAudioManager();
    GameObject& ears = MakeGameObject("Ears");
    AddComponent<AudioListener>(ears);
    GameObject& room = MakeGameObject("Room");
    AudioReverbZone& zone = AddComponent<AudioReverbZone>(room);
    zone.m_ReverbPreset = 5;
    zone.Apply();
    // A clip streamed from a file region loads again after the restart (a decoded sample drops its bytes).
    const std::vector<UInt8> bytes = audiosourcetest::MakeWav(44100, 44100, &audiosourcetest::Square);
    const std::string path = ::testing::TempDir() + "module_scene_tone.wav";
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        ASSERT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
    }
    AudioClip& clip = MakeObject<AudioClip>();
    clip.m_Stream = AudioClip::kStreamFromDisc;
    clip.m_3D = false;
    clip.SetExternalData(path.c_str(), 0, static_cast<UInt32>(bytes.size()));
    ASSERT_TRUE(clip.Load());
    GameObject& go = MakeGameObject("Speaker");
    AudioLowPassFilter& lowPass = AddComponent<AudioLowPassFilter>(go);
    lowPass.m_CutoffFrequency = 1234.0f;
    lowPass.m_LowpassResonanceQ = 2.0f;
    lowPass.Push();
    AudioSource& source = AttachSource(go, &clip);
    source.SetLoop(true);
    source.Play();
    RunFrame();
    ASSERT_TRUE(source.IsPlaying());
    ASSERT_NE(nullptr, zone.GetReverb());

    StartCallLog();
    manager.m_DefaultSpeakerMode = 1;
    GetIAudio()->ApplyAudioSettings(0);
    const std::vector<std::string> calls = soundkit::TakeCallLog();
    EXPECT_EQ(1, CountCalls(calls, "System::close"));
    EXPECT_EQ(1, CountCalls(calls, "System::init"));
    EXPECT_EQ(1, CountCalls(calls, "System::createReverb"));
    EXPECT_EQ(1, manager.GetStartedSpeakerMode());

    // The source's groups are back on the new system.
    EXPECT_EQ("Dry Group", GroupName(source.GetDryGroup()));
    EXPECT_EQ("Wet Group", GroupName(source.GetWetGroup()));
    // The filter has a DSP again, with the parameters it had.
    soundkit::DSP* dsp = lowPass.GetExistingDSP();
    ASSERT_NE(nullptr, dsp);
    float cutoff = 0.0f, resonance = 0.0f;
    EXPECT_EQ(soundkit::kOK, dsp->getParameter(AudioLowPassFilter::kParamCutoff, &cutoff));
    EXPECT_EQ(soundkit::kOK, dsp->getParameter(AudioLowPassFilter::kParamResonance, &resonance));
    EXPECT_FLOAT_EQ(1234.0f, cutoff);
    EXPECT_FLOAT_EQ(2.0f, resonance);
    // The zone has its reverb again, on, with its preset's record.
    ASSERT_NE(nullptr, zone.GetReverb());
    bool active = false;
    EXPECT_EQ(soundkit::kOK, zone.GetReverb()->getActive(&active));
    EXPECT_TRUE(active);
    soundkit::ReverbProperties sent{};
    EXPECT_EQ(soundkit::kOK, zone.GetReverb()->getProperties(&sent));
    EXPECT_EQ(0, std::memcmp(GetAudioReverbPreset(5), &sent, sizeof(sent)));

    EXPECT_NE(nullptr, clip.GetSound());

    // Asked again, it plays through its dry group.
    source.Play();
    RunFrame();
    EXPECT_TRUE(source.IsPlaying());
    soundkit::ChannelGroup* group = nullptr;
    EXPECT_EQ(soundkit::kOK, source.GetMainChannel().getChannelGroup(&group));
    EXPECT_EQ(source.GetDryGroup(), group);
    EXPECT_GT(Rms(Mix(4096)), 0.05f);
    source.Stop(true);
    std::remove(path.c_str());
}

TEST_F(AudioSourceTest, ListenerFilterSkipsSourcesBypassingListenerEffects)
{
    GameObject& ears = MakeGameObject("Ears");
    AddComponent<AudioListener>(ears);
    AudioLowPassFilter& lowPass = AddComponent<AudioLowPassFilter>(ears);
    lowPass.m_CutoffFrequency = 500.0f;
    lowPass.Push();
    ASSERT_NE(nullptr, lowPass.GetExistingDSP());
    AudioClip& clip = MakeClip(44100, &Tone5k);

    float levels[2] = {};
    for (const bool bypass : {true, false})
    {
        SCOPED_TRACE(bypass);
        AudioSource& source = MakeSource("Tone", &clip);
        source.SetLoop(true);
        source.SetBypassListenerEffects(bypass);
        source.Play();
        RunFrame();
        Mix(2048); // past the filter's settling
        levels[bypass ? 0 : 1] = Rms(Mix(8192));
        source.Stop(true);
    }
    // Unfiltered the tone keeps its level; the 500 Hz low-pass takes it down by more than 20 dB.
    EXPECT_GT(levels[0], 0.15f);
    EXPECT_LT(levels[1], levels[0] * 0.1f) << levels[0] << " " << levels[1];
}

TEST_F(AudioSourceTest, ZoneTailFollowsAShortClipUnlessTheSourceBypassesZones)
{
    GameObject& ears = MakeGameObject("Ears");
    AddComponent<AudioListener>(ears);
    GameObject& room = MakeGameObject("Hall");
    AudioReverbZone& zone = AddComponent<AudioReverbZone>(room);
    zone.m_ReverbPreset = 11; // a decay of about ten seconds
    zone.Apply();
    ASSERT_NE(nullptr, zone.GetReverb());
    constexpr int kClipFrames = 4410;
    AudioClip& clip = MakeClip(kClipFrames);

    // Bypassing first: the tail of the other would ring into it.
    const struct
    {
        bool bypass;
        bool tail;
    } cases[] = {{true, false}, {false, true}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.bypass);
        AudioSource& source = MakeSource("Clap", &clip);
        source.SetBypassReverbZones(entry.bypass);
        source.Play();
        RunFrame();
        const std::vector<float> mix = Mix(kClipFrames + 22050);
        EXPECT_GT(Peak(mix, 0, kClipFrames), 0.2f);
        const float after = Peak(mix, kClipFrames + 256, kClipFrames + 22050);
        if (entry.tail)
        {
            EXPECT_GT(after, 0.01f);
        }
        else
        {
            EXPECT_LT(after, 1e-4f);
        }
        source.Stop(true);
    }
}
} // namespace AudioModuleSceneTests
