/*
 * Runs the audio listener and the audio module against a started kit. The listener tests put
 * components on game objects, drive the manager's frame and fixed updates, and then count the
 * listener calls in the kit's log or measure the level of the mix. The module tests go through the
 * interface that GetIAudio returns and look for the effect on the manager. Fake zones and sources
 * are locals that the manager's lists link to, so each test takes them out again before it ends.
 */
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"

namespace audiotest
{
namespace
{
class AudioListenerTest : public AudioTest
{
};

// Listeners are kept in the order in which they were added, and the last one is the active one.
// Being active does not silence the others: each still sends its attributes.
TEST_F(AudioListenerTest, TwoListenersBothSendAndTheLaterDecides)
{
    GameObject& first = MakeGameObject("First", Vector3f(1, 0, 0));
    AudioListener& a = AddComponent<AudioListener>(first);
    GameObject& second = MakeGameObject("Second", Vector3f(2, 0, 0));
    AudioListener& b = AddComponent<AudioListener>(second);
    AudioManager& manager = GetAudioManager();
    EXPECT_EQ(manager.GetListeners().Count(), 2u);
    EXPECT_EQ(manager.GetActiveListener(), &b);

    StartCallLog();
    manager.UpdateAudio();
    // One call for each listener from a single frame update.
    EXPECT_EQ(CountCalls(soundkit::TakeCallLog(), "System::set3DListenerAttributes"), 2);
    EXPECT_EQ(a.GetUpdateMode(), AudioListener::kUpdateModeFrame);

    // Disabled, the first leaves the list; enabled again it comes last and decides.
    a.SetEnabled(false);
    EXPECT_EQ(manager.GetListeners().Count(), 1u);
    a.SetEnabled(true);
    EXPECT_EQ(manager.GetActiveListener(), &a);
}

// The rigidbody sits on the parent, so the listener has to look up the hierarchy to find that it
// moves on fixed steps.
TEST_F(AudioListenerTest, AListenerUnderARigidbodyUpdatesOnFixedStepsOnly)
{
    GameObject& body = MakeGameObject("Body");
    AddComponent<TestRigidbody>(body);
    GameObject& head = MakeGameObject("Head", Vector3f(0, 1, 0), Quaternionf::identity(), &TransformOf(body));
    AudioListener& listener = AddComponent<AudioListener>(head);
    AudioManager& manager = GetAudioManager();

    StartCallLog();
    manager.UpdateAudio();
    // The frame update must leave this listener alone; sending in both updates would place it
    // twice, at positions from different steps.
    EXPECT_EQ(CountCalls(soundkit::TakeCallLog(), "System::set3DListenerAttributes"), 0);
    EXPECT_EQ(listener.GetUpdateMode(), AudioListener::kUpdateModeFixed);
    manager.FixedUpdateAudio();
    EXPECT_EQ(CountCalls(soundkit::TakeCallLog(), "System::set3DListenerAttributes"), 1);
}

TEST_F(AudioListenerTest, TheLastPositionFollowsTheTransform)
{
    GameObject& go = MakeGameObject("Ears", Vector3f(3, 0, 0));
    AudioListener& listener = AddComponent<AudioListener>(go);
    // Already right before any update has run, so adding the component records the position
    // itself.
    EXPECT_EQ(listener.GetLastPosition(), Vector3f(3, 0, 0));
    TransformOf(go).SetPosition(Vector3f(4, 5, 6));
    RunFrame();
    EXPECT_EQ(listener.GetLastPosition(), Vector3f(4, 5, 6));
}

TEST_F(AudioListenerTest, ItsFiltersActOnTheFXGroupsOnly)
{
    AudioManager& manager = GetAudioManager();
    GameObject& go = MakeGameObject("Ears");
    AddComponent<AudioListener>(go);
    // Added after the listener: "OnDidAddComponent" brings it in.
    AudioLowPassFilter& lowPass = AddComponent<AudioLowPassFilter>(go);
    lowPass.m_CutoffFrequency = 500.0f;
    // The cutoff was written straight to the field, which does not reach the DSP until it is
    // pushed.
    lowPass.Push();
    ASSERT_NE(lowPass.GetExistingDSP(), nullptr);

    // 5 kHz is ten times the cutoff set above, far enough into the filtered range for a clear
    // difference in level.
    soundkit::Sound* sound = MakeSine(5000.0f);
    const struct
    {
        soundkit::ChannelGroup* group;
        bool filtered;
    } cases[] = {
        {manager.GetChannelGroupNoFXUseVolume(), false},
        {manager.GetChannelGroupFXUseVolume(), true},
        {manager.GetChannelGroupFXIgnoreVolume(), true},
        {manager.GetChannelGroupNoFXIgnoreVolume(), false},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.filtered);
        // Starts paused so that the channel is in its group before anything is heard; otherwise
        // the first samples could be mixed through another group.
        soundkit::Channel channel = manager.PlaySound(sound, true);
        ASSERT_EQ(channel.setChannelGroup(entry.group), soundkit::kOK);
        channel.setPaused(false);
        MixRms(2048); // past the filter's settling
        // The two limits below, 0.2 and 0.02, are a factor of ten apart, which is 20 dB.
        const float rms = MixRms(8192);
        // Unfiltered the sine keeps its level (16000/32768/sqrt 2 per channel, panned centre);
        // 500 Hz low-pass takes a 5 kHz tone down by more than 20 dB.
        if (entry.filtered)
            EXPECT_LT(rms, 0.02f);
        else
            EXPECT_GT(rms, 0.2f);
        // Without this the tone would go on playing into the next row and be measured there too.
        channel.stop();
    }
    sound->release();

    // Close releases the filter's DSP; the restart brings a new one back.
    manager.CloseAudioSystem();
    EXPECT_EQ(lowPass.GetExistingDSP(), nullptr);
    // The same component gets a new DSP without being attached or enabled again.
    manager.ReloadAudioSystem();
    EXPECT_NE(lowPass.GetExistingDSP(), nullptr);
}

class ModuleTest : public AudioTest
{
};

TEST_F(ModuleTest, TheModuleIsInstalledAndItsClassesHaveTheirBases)
{
    IAudio* audio = GetIAudio();
    ASSERT_NE(audio, nullptr);
    // The cast shows that the installed object is the real module and not another implementation
    // of the interface.
    EXPECT_NE(dynamic_cast<AudioModule*>(audio), nullptr);
    // Each row gives an ID, its name and the ID of its direct base. The two abstract rows, 180 and
    // 181, are themselves the bases of other rows; the reverb zone derives from 8 directly and so
    // is not a filter.
    const struct
    {
        int classID;
        const char* name;
        int base;
        bool isAbstract;
    } classes[] = {
        {11, "AudioManager", 6, false},
        {81, "AudioListener", 180, false},
        {82, "AudioSource", 180, false},
        {83, "AudioClip", 130, false},
        {180, "AudioBehaviour", 8, true},
        {164, "AudioReverbFilter", 181, false},
        {165, "AudioHighPassFilter", 181, false},
        {166, "AudioChorusFilter", 181, false},
        {167, "AudioReverbZone", 8, false},
        {168, "AudioEchoFilter", 181, false},
        {169, "AudioLowPassFilter", 181, false},
        {170, "AudioDistortionFilter", 181, false},
        {181, "AudioFilter", 8, true},
    };
    for (const auto& entry : classes)
    {
        SCOPED_TRACE(entry.name);
        const ClassInfo* info = FindClassInfo(entry.classID);
        // Stops the test here, since the next checks read through the pointer.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->className, entry.name);
        EXPECT_EQ(GetSuperClassID(entry.classID), entry.base);
        EXPECT_EQ(info->isAbstract, entry.isAbstract);
    }
}

TEST_F(ModuleTest, ApplyingSettingsWithANewSpeakerModeRestartsAndRemakesZonesAndListeners)
{
    AudioManager& manager = GetAudioManager();
    FakeZone zone;
    manager.AddReverbZone(zone);
    GameObject& go = MakeGameObject("Ears");
    AddComponent<AudioListener>(go);

    StartCallLog();
    GetIAudio()->ApplyAudioSettings(0);
    // Nothing has changed yet, so applying the settings must not interrupt the sound with a
    // restart.
    EXPECT_EQ(CountCalls(soundkit::TakeCallLog(), "System::close"), 0);

    manager.m_DefaultSpeakerMode = 1;
    GetIAudio()->ApplyAudioSettings(0);
    // Taken once and kept, because taking the log empties it and two counts are needed.
    const std::vector<std::string> calls = soundkit::TakeCallLog();
    EXPECT_EQ(CountCalls(calls, "System::close"), 1);
    EXPECT_EQ(CountCalls(calls, "System::init"), 1);
    EXPECT_EQ(manager.GetStartedSpeakerMode(), 1);
    // Starts from a mode that is not expected, so a query that writes nothing cannot pass.
    soundkit::SpeakerMode mode = soundkit::kSpeakerModeRaw;
    manager.GetSystem()->getSpeakerMode(&mode);
    EXPECT_EQ(mode, soundkit::kSpeakerModeMono);
    EXPECT_EQ(zone.releases, 0); // not in the registry: the zone class releases through it
    EXPECT_EQ(zone.recreates, 1);
    AudioManager::RemoveReverbZone(zone);
}

TEST_F(ModuleTest, PauseAndUpdateGoThroughTheSlots)
{
    AudioManager& manager = GetAudioManager();
    FakeSource source(manager);
    manager.AddPlayingSource(source);
    IAudio& audio = *GetIAudio();
    // Each slot must reach only its own kind of update: after one call of each, both counters
    // stand at 1.
    audio.Update();
    audio.FixedUpdate();
    EXPECT_EQ(source.m_FrameUpdates, 1);
    EXPECT_EQ(source.m_FixedUpdates, 1);
    audio.SetPause(true);
    EXPECT_TRUE(manager.IsPaused());
    audio.SetPause(true); // the same state again: nothing
    EXPECT_EQ(source.m_OneShotPauses, 1);
    audio.SetPause(false);
    EXPECT_FALSE(manager.IsPaused());
    AudioManager::RemoveSource(source);
}
} // namespace
} // namespace audiotest
