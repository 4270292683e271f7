/*
 * Tests the audio manager from starting the kit, with its driver, speaker mode and error texts, to
 * the lists in which sources wait, play and pause. Many settings are read only when the system
 * starts, so tests change them between CloseAudioSystem and InitializeAudioSystem. The manager,
 * the kit's driver list and the injected failures are shared state, and several tests put them
 * back at their end. The kit's clock is moved by hand with advance, which lets start and end
 * delays be compared to the exact sample.
 */
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include <limits>
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/Audio/AudioSettings.h"
#include "Runtime/Core/Memory/MemLabel.h"

namespace audiotest
{
namespace
{
class AudioManagerTest : public AudioTest
{
};

// One failing kit call, the message prefix it must log, and the conditions under which startup
// gets as far as that call.
struct StartupFailure
{
    const char* call;
    const char* prefix;
    int drivers;        // the machine's drivers for the start
    int dspBufferSize;  // the setting
};

// The last two numbers of a row matter only where a call depends on them: the setOutput row starts
// without a driver, and the setDSPBufferSize row needs a size other than 0. The getDriver and
// getDriverCaps rows share one prefix, so the log alone does not tell them apart; the call log
// does.
const StartupFailure kStartupFailures[] = {
    {"System::getNumDrivers", "FMOD failed to get number of drivers ... ", 1, 0},
    {"System::setOutput", "FMOD failed to initialize nosound device ... ", 0, 0},
    {"System::getDriver", "FMOD failed to get driver capabilities ... ", 1, 0},
    {"System::getDriverCaps", "FMOD failed to get driver capabilities ... ", 1, 0},
    {"System::setDSPBufferSize", "FMOD failed to set DSP Buffer size ... ", 1, 512},
    {"System::init", "FMOD failed to initialize ... ", 1, 0},
    {"System::setStreamBufferSize", "FMOD failed to initialize ... ", 1, 0},
    {"System::setCallback", "FMOD failed to setup system callbacks ... ", 1, 0},
    {"System::set3DRolloffCallback", "FMOD failed to setup channel callbacks ... ", 1, 0},
    {"System::getMasterChannelGroup", "FMOD failed to setup channel groups ... ", 1, 0},
    {"System::createChannelGroup", "FMOD failed to setup channel groups ... ", 1, 0},
    {"ChannelGroup::addGroup", "FMOD failed to setup channel groups ... ", 1, 0},
};

TEST_F(AudioManagerTest, EachStartupStepFailingLogsItsPrefixAndTheKitTextAndStopsThere)
{
    AudioManager& manager = GetAudioManager();
    for (const StartupFailure& failure : kStartupFailures)
    {
        SCOPED_TRACE(failure.call);
        // The system has to be down before each row, or the settings below would not be part of a
        // new start.
        manager.CloseAudioSystem();
        soundkit::SetDrivers(failure.drivers != 0 ? std::vector<soundkit::DriverInfo>{MemoryDriver()}
                                                  : std::vector<soundkit::DriverInfo>{});
        manager.m_DSPBufferSize = failure.dspBufferSize;
        // Cleared after the driver change and just before the start, so that the message list
        // compared below holds the start's messages alone.
        m_Log->Clear();
        StartCallLog();
        soundkit::InjectFailure(failure.call, soundkit::kErrInternal);
        EXPECT_FALSE(manager.InitializeAudioSystem());
        const std::vector<std::string> calls = soundkit::TakeCallLog();
        ASSERT_FALSE(calls.empty());
        // The failing call must be the last one logged, which shows that startup stopped there and
        // made no further kit calls.
        EXPECT_EQ(calls.back(), failure.call);
        const std::string expected = std::string(failure.prefix) + KitErrorText(soundkit::kErrInternal);
        // Compares the whole list, so a second error caused by the first would fail as well.
        EXPECT_EQ(Messages(*m_Log, kLogTypeError), std::vector<std::string>{expected});
        EXPECT_EQ(manager.GetLastErrorText(), expected);
        EXPECT_EQ(manager.GetLastErrorCode(), soundkit::kErrInternal);
        // Keeps this row's failure from reaching the next start.
        soundkit::ClearInjectedFailures();
        soundkit::SetCallLogging(false);
    }
    manager.m_DSPBufferSize = 0;
    soundkit::SetDrivers({MemoryDriver()});
    manager.CloseAudioSystem();
    // After twelve failed starts the same manager must still come up once the conditions are
    // normal again.
    EXPECT_TRUE(manager.InitializeAudioSystem());
}

TEST_F(AudioManagerTest, WithoutADriverTheNoSoundOutputPlays)
{
    AudioManager& manager = GetAudioManager();
    manager.CloseAudioSystem();
    soundkit::SetDrivers({});
    ASSERT_TRUE(manager.InitializeAudioSystem());
    // Starts from a value other than the expected one, so that a query that writes nothing is
    // noticed.
    soundkit::OutputType output = soundkit::kOutputAutoDetect;
    ASSERT_EQ(manager.GetSystem()->getOutput(&output), soundkit::kOK);
    EXPECT_EQ(output, soundkit::kOutputNoSound);

    soundkit::Sound* sound = MakeTone(44100, false);
    soundkit::Channel channel = manager.PlaySound(sound, false);
    ASSERT_FALSE(channel.IsNull());
    // Moves the kit on by 1024 samples. The position must grow although nothing is heard, so
    // sounds also run to their end without a device.
    manager.GetSystem()->advance(1024);
    bool playing = false;
    EXPECT_EQ(channel.isPlaying(&playing), soundkit::kOK);
    EXPECT_TRUE(playing);
    uint32_t position = 0;
    EXPECT_EQ(channel.getPosition(&position, soundkit::kTimeUnitPCM), soundkit::kOK);
    EXPECT_GT(position, 0u);
    sound->release();
    EXPECT_TRUE(Messages(*m_Log, kLogTypeError).empty());
}

TEST_F(AudioManagerTest, ARefusedSpeakerModeFallsBackToStereoAndAnUnchangedSettingDoesNotRestart)
{
    AudioManager& manager = GetAudioManager();
    manager.CloseAudioSystem();
    // A driver of mode 6, which the kit does not take.
    soundkit::SetDrivers({MemoryDriver(static_cast<soundkit::SpeakerMode>(6))});
    // The driver has the same mode, so the driver does not lower the setting; it is the kit's
    // refusal that leads to stereo.
    manager.m_DefaultSpeakerMode = 6;
    ASSERT_TRUE(manager.InitializeAudioSystem());
    EXPECT_EQ(Messages(*m_Log, kLogTypeWarning),
              std::vector<std::string>{"FMOD could not set speaker mode to the one specified in the project settings. "
                                       "Falling back to stereo."});
    soundkit::SpeakerMode mode = soundkit::kSpeakerModeRaw;
    manager.GetSystem()->getSpeakerMode(&mode);
    EXPECT_EQ(mode, soundkit::kSpeakerModeStereo);
    // The manager remembers the mode it was asked for, not the stereo it fell back to. PostLoad
    // below compares against this value: 6 equals 6, so there is no restart. With the fallback
    // stored, every PostLoad would see a change and restart.
    EXPECT_EQ(manager.GetStartedSpeakerMode(), 6);

    StartCallLog();
    manager.PostLoad(0);
    const std::vector<std::string> calls = soundkit::TakeCallLog();
    EXPECT_EQ(CountCalls(calls, "System::close"), 0);
    // Settings that need no restart are still sent to the kit.
    EXPECT_EQ(CountCalls(calls, "System::set3DSettings"), 1);
}

struct SpeakerChoice
{
    int setting;
    soundkit::SpeakerMode driverMode;
    soundkit::SpeakerMode kitMode;
};

TEST_F(AudioManagerTest, TheSpeakerModeIsTheSettingUnlessTheDriverHasLess)
{
    // The lesser of setting and driver wins: setting 1 on a stereo driver gives mono, and setting
    // 2 on a mono driver gives mono too. Setting 7 is the exception and stays stereo matrix even
    // on a mono driver.
    const SpeakerChoice choices[] = {
        {2, soundkit::kSpeakerModeStereo, soundkit::kSpeakerModeStereo},
        {1, soundkit::kSpeakerModeStereo, soundkit::kSpeakerModeMono},
        {2, soundkit::kSpeakerModeMono, soundkit::kSpeakerModeMono},
        {7, soundkit::kSpeakerModeMono, soundkit::kSpeakerModeStereoMatrix},
    };
    AudioManager& manager = GetAudioManager();
    for (const SpeakerChoice& choice : choices)
    {
        SCOPED_TRACE(choice.setting);
        manager.CloseAudioSystem();
        soundkit::SetDrivers({MemoryDriver(choice.driverMode)});
        manager.m_DefaultSpeakerMode = choice.setting;
        ASSERT_TRUE(manager.InitializeAudioSystem());
        soundkit::SpeakerMode mode = soundkit::kSpeakerModeRaw;
        manager.GetSystem()->getSpeakerMode(&mode);
        EXPECT_EQ(mode, choice.kitMode);
        // The driver's own mode is kept apart from the chosen one, so it is the same whichever of
        // the two won.
        EXPECT_EQ(manager.GetDriverSpeakerMode(), choice.driverMode);
    }
}

TEST_F(AudioManagerTest, ADeviceChangeTheKitCannotFollowLogsTheText)
{
    AudioManager& manager = GetAudioManager();
    ASSERT_NE(manager.GetSystem(), nullptr);
    // Set before the driver list changes, because the manager reacts within SetDrivers itself; no
    // update is run before the message is checked.
    soundkit::InjectFailure("System::setDriver", soundkit::kErrOutputInit);
    soundkit::SetDrivers({MemoryDriver(), MemoryDriver()});
    const std::string expected =
        std::string("Default audio device was changed, but the audio system failed to initialize it (") +
        KitErrorText(soundkit::kErrOutputInit) +
        "). This may be because the audio device that Velmo was started on and the device switched to have "
        "different sampling rates or speaker configurations. To get sound back you can either adjust the sampling "
        "rate on the new device (on Windows using the control panel, on Mac via the Audio MIDI Setup application), "
        "switch back to the old device or restart Velmo.";
    EXPECT_EQ(Messages(*m_Log, kLogTypeError), std::vector<std::string>{expected});

    // A change the kit follows says nothing.
    m_Log->Clear();
    // Nothing clears the injected failure first, so this relies on the first change having used it
    // up.
    soundkit::SetDrivers({MemoryDriver()});
    EXPECT_TRUE(Messages(*m_Log, kLogTypeError).empty());
}

TEST_F(AudioManagerTest, TheSessionRecordFollowsThePlayersTwoSwitches)
{
    // Recording decides the category: it gives 4 with or without the override, which by itself
    // gives 2. Mixing with other audio depends on the override alone, so the last row has category
    // 4 and no mixing.
    const struct
    {
        bool overrideMusic, prepareRecording;
        int category;
        bool mixWithOthers;
    } cases[] = {
        {false, false, 1, true},
        {true, false, 2, false},
        {false, true, 4, true},
        {true, true, 4, false},
    };
    AudioManager& manager = GetAudioManager();
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.category);
        SetAudioSettings({.overrideIPodMusic = entry.overrideMusic, .prepareIOSForRecording = entry.prepareRecording});
        // The session record is filled in at startup, so each row needs a restart to show its
        // switches.
        manager.CloseAudioSystem();
        ASSERT_TRUE(manager.InitializeAudioSystem());
        EXPECT_EQ(manager.GetSessionRecord().category, entry.category);
        EXPECT_EQ(manager.GetSessionRecord().mixWithOtherAudio, entry.mixWithOthers);
        EXPECT_FALSE(manager.GetSessionRecord().forceSpeakerOutput);
    }
    // Puts the player's default switches back for whatever starts the system next.
    SetAudioSettings(AudioSettings());
}

TEST_F(AudioManagerTest, KitMemoryGoesUnderItsLabels)
{
    const struct
    {
        uint32_t type;
        const char* label;
    } cases[] = {
        {soundkit::kMemoryNormal, "FMOD"},       {soundkit::kMemoryStreamFile, "FMODStream"},
        {soundkit::kMemoryStreamDecode, "FMODStream"}, {soundkit::kMemorySampleData, "FMODSample"},
        {soundkit::kMemoryDSPBuffer, "FMODExtraDSP"}, {0x10004u, "FMODSample"},
        {0x3u, "FMOD"},                           {0x10u, "FMOD"},
    };
    // The label decides under which heading the kit's memory is counted. The names are C strings,
    // so their text is compared and not their addresses.
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.type);
        EXPECT_STREQ(GetMemLabelName(AudioKitMemoryLabel(entry.type)), entry.label);
    }
}

TEST_F(AudioManagerTest, SettingsGoToTheGroupsAndTheKit)
{
    AudioManager& manager = GetAudioManager();
    manager.m_Volume = 0.25f;
    // The groups take the volume here; writing the field alone does not reach them.
    manager.PostLoad(0);
    float volume = 0.0f;
    manager.GetChannelGroupFXUseVolume()->getVolume(&volume);
    EXPECT_FLOAT_EQ(volume, 0.25f);
    manager.GetChannelGroupNoFXUseVolume()->getVolume(&volume);
    EXPECT_FLOAT_EQ(volume, 0.25f);
    manager.GetChannelGroupFXIgnoreVolume()->getVolume(&volume);
    // A group that ignores the volume has to stay at full level.
    EXPECT_FLOAT_EQ(volume, 1.0f);
    EXPECT_FLOAT_EQ(manager.GetAppliedVolume(), 0.25f);
    // Put back through PostLoad too, so that the groups and the field agree again.
    manager.m_Volume = 1.0f;
    manager.PostLoad(0);
}

// Follows one source through waiting, playing, paused and waiting again, and checks that its
// scheduled start and end move by exactly the time spent paused. A second source that has only
// one-shots takes the other path: its one-shots pause, but the source does not.
TEST_F(AudioManagerTest, PauseAndResumeMoveAWaitingSourcesDelaysByThePausedTime)
{
    AudioManager& manager = GetAudioManager();
    soundkit::System* system = manager.GetSystem();
    ASSERT_NE(system, nullptr);
    soundkit::Sound* sound = MakeTone(4410, true);
    FakeSource source(manager);
    // Begins paused, because the manager unpauses the channel itself once it has set the start
    // delay.
    source.m_Channel = manager.PlaySound(sound, true);
    ASSERT_FALSE(source.m_Channel.IsNull());
    // Not playing itself, only its one-shots: it stays in the playing list.
    FakeSource oneShots(manager);
    oneShots.m_Playing = false;
    manager.AddPlayingSource(oneShots);
    source.m_StartTime = 2.0; // on the audio timeline
    manager.AddWaitingSource(source);
    // Takes the source from the waiting list, turns its start time into a delay on the kit's
    // clock, and appends it to the playing list.
    manager.UpdateAudio();
    EXPECT_TRUE(source.m_StartDelaySet);
    uint64_t start = 0;
    source.m_Channel.getDelay(soundkit::kDelayDSPClockStart, &start);
    // 2.0 seconds at 44100 samples per second are 88200. The kit's clock runs on while the manager
    // is paused but the audio timeline does not, so the time paused so far is added.
    const uint64_t scheduled = 88200 + manager.GetAccumulatedPauseTime();
    EXPECT_EQ(start, scheduled);
    source.m_Channel.setDelay(soundkit::kDelayDSPClockEnd, scheduled + 1000);
    EXPECT_TRUE(manager.GetWaitingSources().IsEmpty());
    EXPECT_EQ(manager.GetPlayingSources().Back(), &source.m_SourceNode);

    // Read before pausing rather than taken as 0, since earlier pauses may already have added to
    // it.
    const UInt64 pausedBefore = manager.GetAccumulatedPauseTime();
    manager.SetPause(true);
    EXPECT_TRUE(manager.IsPaused());
    EXPECT_TRUE(source.m_PausedByScript);
    EXPECT_EQ(source.m_OneShotPauses, 1);
    EXPECT_EQ(oneShots.m_OneShotPauses, 1);
    // A source that does not play itself must not be marked, or it would be taken for one to start
    // again on resume.
    EXPECT_FALSE(oneShots.m_PausedByScript);
    EXPECT_EQ(manager.GetPausedSources().Count(), 1u);
    EXPECT_EQ(manager.GetPausedSources().Front(), &source.m_SourceNode);
    // The pause lasts 3000 samples, the amount by which both delays and the accumulated pause time
    // must grow.
    system->advance(3000);
    manager.SetPause(false);
    source.m_Channel.getDelay(soundkit::kDelayDSPClockStart, &start);
    EXPECT_EQ(start, scheduled + 3000);
    uint64_t end = 0;
    source.m_Channel.getDelay(soundkit::kDelayDSPClockEnd, &end);
    // The end was set 1000 samples after the start, so it moves from scheduled + 1000 to scheduled
    // + 4000 and the length stays the same.
    EXPECT_EQ(end, scheduled + 4000);
    EXPECT_EQ(manager.GetAccumulatedPauseTime(), pausedBefore + 3000);
    EXPECT_EQ(oneShots.m_OneShotUnpauses, 1);
    // Played again with start time 0: it waits for the next update, which unpauses it.
    EXPECT_EQ(manager.GetWaitingSources().Front(), &source.m_WaitingNode);
    manager.UpdateAudio();
    bool paused = true;
    source.m_Channel.getPaused(&paused);
    EXPECT_FALSE(paused);
    EXPECT_EQ(manager.GetPlayingSources().Back(), &source.m_SourceNode);
    // Both sources are locals linked into the manager's lists and have to leave before they are
    // destroyed.
    AudioManager::RemoveSource(source);
    AudioManager::RemoveSource(oneShots);
    sound->release();
}

TEST_F(AudioManagerTest, AWaitingSourceStartsFromNowOrPausedByScriptOrPlayer)
{
    AudioManager& manager = GetAudioManager();
    soundkit::Sound* sound = MakeTone(4410, true);
    uint64_t now = 0;
    // Nothing advances the clock between here and the update, so this is the very value the
    // manager adds to.
    manager.GetSystem()->getDSPClock(&now);

    FakeSource fromNow(manager), byScript(manager), ignoring(manager);
    for (FakeSource* source : {&fromNow, &byScript, &ignoring})
    {
        source->m_Channel = manager.PlaySound(sound, true);
        manager.AddWaitingSource(*source);
    }
    // A negative start time counts from now: -0.5 means half a second ahead, or 22050 samples.
    fromNow.m_StartTime = -0.5;
    byScript.m_PausedByScript = true;
    ignoring.m_IgnoreListenerPause = true;
    manager.UpdateAudio();
    uint64_t start = 0;
    fromNow.m_Channel.getDelay(soundkit::kDelayDSPClockStart, &start);
    EXPECT_EQ(start, now + 22050);
    EXPECT_FALSE(byScript.m_StartDelaySet);
    // The source paused by script goes from waiting straight to the paused list without a start
    // delay; the other two start playing.
    EXPECT_EQ(manager.GetPausedSources().Count(), 1u);
    EXPECT_EQ(manager.GetPlayingSources().Count(), 2u);

    // While the player is paused, only a source that ignores it plays.
    manager.SetPause(true);
    // Puts all three back to the same plain state, so the listener pause flag is the only thing in
    // which they still differ. The script flag has to be cleared because pausing the player sets
    // it on sources too.
    for (FakeSource* source : {&fromNow, &byScript, &ignoring})
    {
        source->m_Playing = false;
        source->m_PausedByScript = false;
        source->m_StartTime = 0.0;
        manager.AddWaitingSource(*source);
    }
    manager.UpdateAudio();
    // Begins with the value not expected later for fromNow; the query for the ignoring source must
    // leave it false.
    bool paused = false;
    ignoring.m_Channel.getPaused(&paused);
    EXPECT_FALSE(paused);
    fromNow.m_Channel.getPaused(&paused);
    EXPECT_TRUE(paused);
    manager.SetPause(false);
    for (FakeSource* source : {&fromNow, &byScript, &ignoring})
        AudioManager::RemoveSource(*source);
    sound->release();
}

// Turning a double that is too large into a 64-bit integer is undefined in C++, so the manager has
// to limit start times before converting them.
TEST_F(AudioManagerTest, StartTimesOutOfRangeSaturate)
{
    AudioManager& manager = GetAudioManager();
    soundkit::Sound* sound = MakeTone(4410, true);
    const uint64_t kMax = std::numeric_limits<uint64_t>::max();
    const struct
    {
        double start;
        bool fromNow;     // else: absolute
        uint64_t offset;  // added to now, or the absolute clock
    } cases[] = {
        {1e30, false, kMax},
        {-1e30, true, kMax},
        {std::numeric_limits<double>::quiet_NaN(), true, 0},
        {-std::numeric_limits<double>::infinity(), true, kMax},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.start);
        FakeSource source(manager);
        source.m_Channel = manager.PlaySound(sound, true);
        source.m_StartTime = entry.start;
        uint64_t now = 0;
        // Read again in each row, as the expected start is relative to the clock at that moment.
        manager.GetSystem()->getDSPClock(&now);
        manager.AddWaitingSource(source);
        manager.UpdateAudio();
        uint64_t start = 1;
        source.m_Channel.getDelay(soundkit::kDelayDSPClockStart, &start);
        // The greatest value is used as it is, since adding now to it would wrap around to now -
        // 1.
        const uint64_t expected =
            entry.fromNow ? (entry.offset == kMax ? kMax : now + entry.offset) : entry.offset;
        EXPECT_EQ(start, expected);
        source.m_Channel.stop();
        AudioManager::RemoveSource(source);
    }
    sound->release();
}

// Counts how often the manager asks the scripting side to drop its sample array pool.
class PoolHooks final : public AudioScriptingHooks
{
public:
    void DropSampleArrayPool() override { ++drops; }
    int drops = 0;
};

// Closing drops the pool even when no system is running. The sources and zones added meanwhile
// stay in their lists, untouched, until a system exists again.
TEST_F(AudioManagerTest, WithoutASystemEveryCallDoesNothingAndThePoolIsDroppedAnyway)
{
    AudioManager& manager = GetAudioManager();
    PoolHooks hooks;
    // Installed before the close, so that this first close is counted.
    SetAudioScriptingHooks(&hooks);
    manager.CloseAudioSystem();
    EXPECT_EQ(hooks.drops, 1);
    EXPECT_EQ(manager.GetSystem(), nullptr);
    EXPECT_EQ(manager.GetChannelGroupFXUseVolume(), nullptr);

    FakeSource source(manager);
    manager.AddWaitingSource(source);
    FakeZone zone;
    manager.AddReverbZone(zone);
    StartCallLog();
    manager.UpdateAudio();
    manager.FixedUpdateAudio();
    manager.RunKitUpdate();
    manager.SetPause(true);
    manager.SetPause(false);
    EXPECT_TRUE(manager.PlaySound(nullptr, false).IsNull());
    manager.CloseAudioSystem();
    // Covers everything since StartCallLog: updates, pausing, playing and the second close must
    // not reach the kit at all.
    EXPECT_TRUE(soundkit::TakeCallLog().empty());
    // The second close found no system and still dropped the pool.
    EXPECT_EQ(hooks.drops, 2);
    EXPECT_EQ(zone.updates, 0);
    EXPECT_EQ(source.m_FrameUpdates, 0);
    // The update did not take the source out of the waiting list, so a later start could still
    // play it.
    EXPECT_EQ(manager.GetWaitingSources().Front(), &source.m_WaitingNode);
    AudioManager::RemoveSource(source);
    AudioManager::RemoveReverbZone(zone);
    // The hooks object is a local, so the manager must not keep pointing to it after the test.
    SetAudioScriptingHooks(nullptr);

    // The next PostLoad starts it again and clears the paused flag.
    manager.PostLoad(0);
    EXPECT_NE(manager.GetSystem(), nullptr);
    EXPECT_FALSE(manager.IsPaused());
}

TEST_F(AudioManagerTest, ZonesUpdateEachFrameAndAreRecreatedOnReload)
{
    AudioManager& manager = GetAudioManager();
    FakeZone zone;
    manager.AddReverbZone(zone);
    manager.UpdateAudio();
    manager.FixedUpdateAudio();
    // One frame update and one fixed update together give a single zone update, so zones are not
    // updated twice in a frame.
    EXPECT_EQ(zone.updates, 1);
    // Kit objects do not survive the restart, so each zone still in the list is told once to make
    // its own again.
    manager.ReloadAudioSystem();
    EXPECT_EQ(zone.recreates, 1);
    EXPECT_NE(manager.GetSystem(), nullptr);
    AudioManager::RemoveReverbZone(zone);
    EXPECT_TRUE(manager.GetReverbZones().IsEmpty());
}

// The object with the rigidbody and everything below it gets mode 1, and an object with none above
// it gets 2. The grandchild shows that the search goes on past the direct parent.
TEST_F(AudioManagerTest, TheUpdateModeIsFixedUnderARigidbody)
{
    GameObject& body = MakeGameObject("Body");
    AddComponent<TestRigidbody>(body);
    GameObject& child = MakeGameObject("Child", Vector3f(0, 0, 0), Quaternionf::identity(), &TransformOf(body));
    GameObject& grandChild = MakeGameObject("GrandChild", Vector3f(0, 0, 0), Quaternionf::identity(), &TransformOf(child));
    GameObject& free = MakeGameObject("Free");
    EXPECT_EQ(AudioManager::GetUpdateMode(body), 1);
    EXPECT_EQ(AudioManager::GetUpdateMode(child), 1);
    EXPECT_EQ(AudioManager::GetUpdateMode(grandChild), 1);
    EXPECT_EQ(AudioManager::GetUpdateMode(free), 2);
}
} // namespace
} // namespace audiotest
