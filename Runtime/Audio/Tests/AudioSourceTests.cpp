// The source's data, setters, routing, filters and play rules over the kit.
#include <cmath>
#include <limits>
#include "Runtime/Audio/AudioChannelOwner.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"

namespace AudioSourceTests
{
using audiosourcetest::AudioSourceTest;

// NaN fails every ordered comparison, so a plain range test lets it through. The clamps and guards
// tested with it have to catch it explicitly.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A script component (class 114 here: the scripting module is not linked).
class TestScriptBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(TestScriptBehaviour, Behaviour, kMonoBehaviourClassID)
public:
    // The constructor only forwards to Behaviour, so the component has no audio behaviour of its
    // own. ScriptFilterHooks is what makes it a filter.
    TestScriptBehaviour(MemLabelId label, int mode) : Behaviour(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS_INLINE(TestScriptBehaviour)
inline scenetest::SceneTestClass<TestScriptBehaviour> s_TestScriptBehaviour;

// Every script component is a script filter with a record of its own.
class ScriptFilterHooks : public AudioScriptingHooks
{
public:
    // The records own their filters. A test that destroys one itself has to take it out of records
    // as well, or it would be destroyed a second time here.
    ~ScriptFilterHooks() override
    {
        for (auto& entry : records)
            DestroyAudioCustomFilter(entry.second);
    }
    // Looks the behaviour up by address. With create false nothing is built: an unknown behaviour
    // gives null, and a known one gives only a DSP it already has. With create true the first call
    // makes the record and later calls reuse it, so a behaviour has one filter however often it is
    // asked for.
    soundkit::DSP* GetBehaviourFilterDSP(Object& behaviour, bool create) override
    {
        for (auto& entry : records)
            if (entry.first == &behaviour)
                return create ? GetAudioCustomFilterDSP(entry.second) : GetExistingAudioCustomFilterDSP(entry.second);
        if (!create)
            return nullptr;
        records.push_back({&behaviour, CreateAudioCustomFilter(behaviour)});
        return GetAudioCustomFilterDSP(records.back().second);
    }
    // Pairs of behaviour and custom filter in the order of their creation, which lets a test with
    // a single script reach its filter as records[0].
    std::vector<std::pair<Object*, void*>> records;
};

TEST_F(AudioSourceTest, ClassIsRegisteredOnAudioBehaviour)
{
    // The literal pins the number itself. Comparing two constants would still pass if both were
    // changed together.
    EXPECT_EQ(82, AudioSource::kClassID);
    EXPECT_TRUE(IsDerivedFromClassID(kAudioSourceClassID, kAudioBehaviourClassID));
    EXPECT_EQ(kAudioSourceClassID, StringToClassID("AudioSource"));
}

// Builds the type tree of a source and compares the names of its children as one vector, so a
// missing, extra or reordered field fails. m_GameObject is filtered out before the comparison.
TEST_F(AudioSourceTest, FieldsInTransferOrderWithVersionAndFlags)
{
    AudioSource& source = MakeObject<AudioSource>();
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    source.TransferTypeTree(builder);
    EXPECT_EQ(3, tree.m_Version);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        if (child.m_Name != "m_GameObject")
            names.push_back(child.m_Name.c_str());
    const std::vector<std::string> expected = {
        "m_Enabled", "m_audioClip", "m_PlayOnAwake", "m_Volume", "m_Pitch", "Loop", "Mute", "Priority",
        "DopplerLevel", "MinDistance", "MaxDistance", "Pan2D", "rolloffMode", "BypassEffects",
        "BypassListenerEffects", "BypassReverbZones", "rolloffCustomCurve", "panLevelCustomCurve",
        "spreadCustomCurve"};
    EXPECT_EQ(expected, names);
    // These checks sit behind name tests and would pass silently if a field were absent; the list
    // comparison above is what reports that case.
    for (const TypeTree& child : tree.m_Children)
    {
        // The mask looks at this single bit, so other flags on the field do not matter.
        if (child.m_Name == "m_PlayOnAwake")
            EXPECT_EQ(2048u, child.m_MetaFlag & 2048u);
        if (child.m_Name == "m_audioClip")
            EXPECT_EQ("PPtr<AudioClip>", std::string(child.m_Type.c_str()));
        if (child.m_Name == "spreadCustomCurve")
            EXPECT_EQ("AnimationCurve", std::string(child.m_Type.c_str()));
    }
}

// Writes out-of-range values straight into the public fields, past the setters, then lets
// CheckConsistency repair them. Each row reads back one value, while the fields it leaves alone
// hold what Reset gave them.
TEST_F(AudioSourceTest, CheckConsistencyKeepsEachFieldInItsRange)
{
    struct Case
    {
        const char* name;
        std::function<void(AudioSource&)> set;
        // Returns float for every row, so integer fields and key counts share the expected column
        // with the real float fields.
        std::function<float(AudioSource&)> get;
        float expected;
    };
    // Out-of-range numbers go to the nearest limit, such as pitch 5 to 3 and priority -1 to 0,
    // while a NaN volume becomes 0. A maximum at or below the minimum is expected at the minimum
    // plus 1e-6. An emptied rolloff curve comes back with two keys.
    const Case cases[] = {
        {"volume 2", [](AudioSource& s) { s.m_Volume = 2; }, [](AudioSource& s) { return s.m_Volume; }, 1},
        {"volume NaN", [](AudioSource& s) { s.m_Volume = kNaN; }, [](AudioSource& s) { return s.m_Volume; }, 0},
        {"pitch 5", [](AudioSource& s) { s.m_Pitch = 5; }, [](AudioSource& s) { return s.m_Pitch; }, 3},
        {"pitch -4", [](AudioSource& s) { s.m_Pitch = -4; }, [](AudioSource& s) { return s.m_Pitch; }, -3},
        {"priority 300", [](AudioSource& s) { s.m_Priority = 300; }, [](AudioSource& s) { return (float)s.m_Priority; }, 255},
        {"priority -1", [](AudioSource& s) { s.m_Priority = -1; }, [](AudioSource& s) { return (float)s.m_Priority; }, 0},
        {"doppler 6", [](AudioSource& s) { s.m_DopplerLevel = 6; }, [](AudioSource& s) { return s.m_DopplerLevel; }, 5},
        {"min -2", [](AudioSource& s) { s.m_MinDistance = -2; }, [](AudioSource& s) { return s.m_MinDistance; }, 0},
        {"max below min", [](AudioSource& s) { s.m_MinDistance = 10; s.m_MaxDistance = 5; },
         [](AudioSource& s) { return s.m_MaxDistance; }, 10.0f + 1e-6f},
        {"max at min", [](AudioSource& s) { s.m_MinDistance = 2; s.m_MaxDistance = 2; },
         [](AudioSource& s) { return s.m_MaxDistance; }, 2.0f + 1e-6f},
        {"rolloff curve empty", [](AudioSource& s) { s.m_RolloffCustomCurve.m_Curve.clear(); },
         [](AudioSource& s) { return (float)s.m_RolloffCustomCurve.GetKeyCount(); }, 2},
        {"pan curve single key 2", [](AudioSource& s) {
             // The default key has to go first, so that key 0 is the out-of-range one. Its value 2
             // is then expected to be cut to 1.
             s.m_PanLevelCustomCurve.m_Curve.clear();
             s.m_PanLevelCustomCurve.AddKey(AnimationCurve::Keyframe(0.5f, 2.0f));
         },
         [](AudioSource& s) { return s.m_PanLevelCustomCurve.GetKey(0).value; }, 1},
        {"spread curve single key -1", [](AudioSource& s) {
             // The same for the lower end: the only key holds -1 and is expected to be raised to
             // 0.
             s.m_SpreadCustomCurve.m_Curve.clear();
             s.m_SpreadCustomCurve.AddKey(AnimationCurve::Keyframe(0.0f, -1.0f));
         },
         [](AudioSource& s) { return s.m_SpreadCustomCurve.GetKey(0).value; }, 0},
    };
    for (const Case& c : cases)
    {
        // A new object for each row keeps one row's bad value from reaching the next.
        AudioSource& source = MakeObject<AudioSource>();
        source.Reset();
        c.set(source);
        source.CheckConsistency();
        EXPECT_FLOAT_EQ(c.expected, c.get(source)) << c.name;
    }
}

// Dirties plain numbers, the cone settings and a curve, then expects a single Reset to bring all
// of them back.
TEST_F(AudioSourceTest, ResetRestoresTheDefaultsAndTheCurves)
{
    AudioSource& source = MakeObject<AudioSource>();
    source.m_Volume = 0.2f;
    source.m_Priority = 3;
    source.m_MaxDistance = 9;
    source.SetConeSettings(10, 20, 0.5f);
    // Adds a key to the curve instead of replacing it. The count of 1 checked below then shows
    // that Reset rebuilds the curve and does not just add its default key to what is there.
    source.m_PanLevelCustomCurve.AddKey(AnimationCurve::Keyframe(0.7f, 0.1f));
    source.Reset();
    EXPECT_EQ(1.0f, source.m_Volume);
    EXPECT_EQ(128, source.m_Priority);
    EXPECT_EQ(500.0f, source.m_MaxDistance);
    EXPECT_EQ(360.0f, source.m_ConeInsideAngle);
    EXPECT_EQ(1.0f, source.m_ConeOutsideVolume);
    EXPECT_TRUE(source.m_PlayOnAwake);
    // The default rolloff curve falls from 1 at its first key to 0 at its last. The count is
    // asserted because GetKey(1) is read next.
    ASSERT_EQ(2, source.m_RolloffCustomCurve.GetKeyCount());
    EXPECT_EQ(1.0f, source.m_RolloffCustomCurve.GetKey(0).value);
    EXPECT_EQ(0.0f, source.m_RolloffCustomCurve.GetKey(1).value);
    ASSERT_EQ(1, source.m_PanLevelCustomCurve.GetKeyCount());
    EXPECT_EQ(1.0f, source.m_PanLevelCustomCurve.GetKey(0).value);
    ASSERT_EQ(1, source.m_SpreadCustomCurve.GetKeyCount());
    EXPECT_EQ(0.0f, source.m_SpreadCustomCurve.GetKey(0).value);
}

// Whichever setter is called, the maximum ends up no smaller than the minimum: a maximum of 4
// under a minimum of 10 becomes 10, and raising the minimum to 20 pulls that 10 up to 20. A
// negative minimum becomes 0.
TEST_F(AudioSourceTest, DistanceSettersKeepMaxAtLeastMin)
{
    AudioSource& source = MakeObject<AudioSource>();
    source.SetMinDistance(10);
    source.SetMaxDistance(4);
    EXPECT_EQ(10.0f, source.m_MaxDistance); // the setter gives the minimum, not min + 1e-6
    source.SetMinDistance(-3);
    EXPECT_EQ(0.0f, source.m_MinDistance);
    source.SetMinDistance(20);
    EXPECT_EQ(20.0f, source.m_MaxDistance);
    // No frame has run here, so the setter itself must have published the new distance to the
    // snapshot.
    EXPECT_EQ(20.0f, source.GetRolloffSnapshot()->maxDistance);
}

// RolloffGain works on a snapshot alone, so the formulas can be tested without a source, a channel
// or a mix. The rows cover three modes plus an unknown one, with the edges of each.
TEST_F(AudioSourceTest, RolloffGainByMode)
{
    struct Case
    {
        int mode;
        float minDistance, maxDistance, scale, distance, expected;
    };
    // Mode 0 is min / (min + scale x (d - min)), so min 1 and d 4 give 1/4. Mode 1 falls linearly:
    // between 1 and 11, d 6 gives (11 - 6) / 10 = 0.5. Mode 2 reads the curve at d / max, so 250 /
    // 500 gives 0.5, and a maximum of 0 gives full gain. The unknown mode 7 also gives full gain.
    const Case cases[] = {
        {0, 1, 500, 1, 0, 1},         // 1e-6 below, clamped to 1
        {0, 0, 500, 1, 0, 0},         // no minimum: silent
        {0, 1, 500, 1, 4, 0.25f},
        {0, 1, 500, 2, 3, 0.2f},      // 1 / (1 + 2 x 2)
        {0, 2, 500, 2, 1, 1},         // inside the minimum the scale does nothing
        {1, 1, 11, 1, 6, 0.5f},
        {1, 1, 11, 1, 20, 0},
        {1, 1, 11, 1, 0, 1},
        {1, 5, 5, 1, 3, 1},           // no span: full
        {2, 1, 500, 1, 250, 0.5f},    // default curve (0,1)-(1,0)
        {2, 1, 500, 1, 1000, 0},
        {2, 0, 0, 1, 3, 1},
        {7, 1, 500, 1, 300, 1},
    };
    for (const Case& c : cases)
    {
        AudioSourceRolloffSnapshot snapshot;
        snapshot.mode = c.mode;
        snapshot.minDistance = c.minDistance;
        snapshot.maxDistance = c.maxDistance;
        snapshot.scale = c.scale;
        // A straight line from (0, 1) to (1, 0).
        AnimationCurve::Keyframe a(0.0f, 1.0f), b(1.0f, 0.0f);
        // The slope between the keys is (0 - 1) / (1 - 0) = -1. Giving both tangents that value
        // keeps the segment free of any bend.
        a.outSlope = b.inSlope = -1.0f;
        snapshot.curve.AddKey(a);
        snapshot.curve.AddKey(b);
        EXPECT_NEAR(c.expected, AudioSource::RolloffGain(snapshot, c.distance), 1e-5f)
            << "mode " << c.mode << " d " << c.distance;
    }
}

// Rolloff is handed only a channel and has to get from its owner to the source's snapshot. A
// one-shot is owned through its own record, so both kinds of channel are checked and must lead to
// the same source.
TEST_F(AudioSourceTest, RolloffFindsTheSourceOfMainAndOneShotChannels)
{
    AudioClip& clip = MakeClip(44100, &audiosourcetest::Square, true);
    AudioSource& source = MakeSource("Source", &clip);
    source.SetRolloffMode(AudioSource::kRolloffLinear);
    source.SetMinDistance(0);
    source.SetMaxDistance(10);
    source.Play();
    source.PlayOneShot(clip, 0.5f);
    ASSERT_FALSE(source.GetChannel().IsNull());
    ASSERT_EQ(1u, source.GetOneShots().size());
    EXPECT_EQ(&source, AudioSource::OwnerOfChannel(source.GetChannel()));
    EXPECT_EQ(&source, AudioSource::OwnerOfChannel(source.GetOneShots()[0]->channel));
    // Linear from 0 to 10 at distance 2.5 gives (10 - 2.5) / 10 = 0.75. The one-shot's volume of
    // 0.5 plays no part in its rolloff.
    EXPECT_FLOAT_EQ(0.75f, AudioSource::Rolloff(source.GetChannel(), 2.5f));
    EXPECT_FLOAT_EQ(0.75f, AudioSource::Rolloff(source.GetOneShots()[0]->channel, 2.5f));
    EXPECT_EQ(0.0f, AudioSource::Rolloff(soundkit::Channel(), 2.5f)); // no owner
    // The manager's scale is part of the snapshot, republished by the next update.
    GetAudioManager().m_RolloffScale = 3.0f;
    RunFrame();
    // The scale needs no resetting here, since the fixture's SetUp puts it back to 1 before each
    // test.
    EXPECT_EQ(3.0f, source.GetRolloffSnapshot()->scale);
}

// Native and script callers have separate entry points with the same guard. Both keep the old
// pitch on NaN or infinity, but SetPitch logs an error and ScriptSetPitch a warning with its own
// wording.
TEST_F(AudioSourceTest, PitchGuardsOnBothSides)
{
    struct Case
    {
        float pitch;
        bool script;
        // A null text means that no message of that kind may appear in the row.
        const char* error;
        const char* warning;
    };
    const Case cases[] = {
        {kInf, false, "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", nullptr},
        {-kInf, false, "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", nullptr},
        {kNaN, false, "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", nullptr},
        {kInf, true, nullptr, "Attempt to set pitch to infinite value from script ignored!"},
        {kNaN, true, nullptr, "Attempt to set pitch to NaN value from script ignored!"},
    };
    for (const Case& c : cases)
    {
        AudioSource& source = MakeObject<AudioSource>();
        source.SetPitch(1.5f);
        // Starts the capture after the valid SetPitch, so the counts below cover just the one call
        // under test.
        FreshLog();
        if (c.script)
            source.ScriptSetPitch(c.pitch);
        else
            source.SetPitch(c.pitch);
        EXPECT_EQ(1.5f, source.GetPitch());
        // The second conditional is needed because Errors takes a std::string, which must not be
        // built from a null pointer. The same holds for Warnings.
        EXPECT_EQ(c.error != nullptr ? 1 : 0, c.error != nullptr ? Errors(c.error) : 0);
        EXPECT_EQ(c.warning != nullptr ? 1 : 0, c.warning != nullptr ? Warnings(c.warning) : 0);
        // Counting all messages as well catches an additional one with a different text, which the
        // exact match above would miss.
        EXPECT_EQ(c.error != nullptr ? 1u : 0u, audiotest::Messages(*m_Log, kLogTypeError).size());
        EXPECT_EQ(c.warning != nullptr ? 1u : 0u, audiotest::Messages(*m_Log, kLogTypeWarning).size());
    }
}

// Seconds are turned into a 32-bit sample position through the clip's rate: 0.5 s x 44100 = 22050.
// Converting a double that does not fit the unsigned type is undefined in C++, so negative, NaN
// and huge inputs have to be saturated before the cast.
TEST_F(AudioSourceTest, SetTimeSaturatesAndReadsBack)
{
    struct Case
    {
        double seconds;
        UInt32 samples;
    };
    const Case cases[] = {
        {-1.5, 0},
        {0.5, 22050},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {1e12, 0xffffffffu},
    };
    AudioClip& clip = MakeClip(44100);
    AudioSource& source = MakeSource("Source", &clip);
    for (const Case& c : cases)
    {
        source.SetSecPosition(c.seconds);
        EXPECT_EQ(c.samples, source.GetNextPlaySamplePosition()) << c.seconds;
    }
    // The table left the position at its largest value, so a normal one is set before reading
    // back: 22050 / 44100 = 0.5 s.
    source.SetSecPosition(0.5);
    EXPECT_FLOAT_EQ(0.5f, source.GetSecPosition());
    // Without a clip: 0.
    AudioSource& bare = MakeSource("Bare");
    bare.SetSecPosition(2.0);
    EXPECT_EQ(0u, bare.GetNextPlaySamplePosition());
    EXPECT_EQ(0.0f, bare.GetSecPosition());
    // The main channel moves: -1.5 s saturates to 0 ms.
    source.SetSecPosition(0.25);
    // Play begins at the position stored by the call before it, not at the start of the clip.
    source.Play();
    Mix(1024);
    // The 1024 mixed frames add 1024 / 44100 = 0.0232 s to the 0.25 s start, so about 0.273 s is
    // expected.
    EXPECT_NEAR(0.25f + 1024.0f / 44100.0f, source.GetSecPosition(), 0.002f);
    source.SetSecPosition(-1.5);
    EXPECT_NEAR(0.0f, source.GetSecPosition(), 0.002f);
}

// Two separate reasons for not playing, each tried with both ways to play. A disabled source
// warns, while audio switched off in the manager stays quiet. Neither may leave a channel or a
// one-shot record behind.
TEST_F(AudioSourceTest, DisabledSourcesAndDisabledAudioPlayNothing)
{
    struct Case
    {
        const char* name;
        bool enabled;
        bool disableAudio;
        bool oneShot;
        int warnings;
    };
    const Case cases[] = {
        {"disabled Play", false, false, false, 1},
        {"disabled PlayOneShot", false, false, true, 1},
        {"audio off Play", true, true, false, 0},
        {"audio off PlayOneShot", true, true, true, 0},
    };
    AudioClip& clip = MakeClip(4410);
    for (const Case& c : cases)
    {
        // The source is made and attached while audio is on; the conditions under test are applied
        // only afterwards.
        AudioSource& source = MakeSource(c.name, &clip);
        source.SetEnabled(c.enabled);
        GetAudioManager().m_DisableAudio = c.disableAudio;
        FreshLog();
        if (c.oneShot)
            source.PlayOneShot(clip);
        else
            source.Play();
        EXPECT_TRUE(source.GetChannel().IsNull()) << c.name;
        EXPECT_TRUE(source.GetOneShots().empty()) << c.name;
        EXPECT_FALSE(source.IsPlaying()) << c.name;
        EXPECT_EQ(c.warnings, Warnings("Can not play a disabled audio source")) << c.name;
        // Switched back within the loop so that the next row's source is again created with audio
        // on.
        GetAudioManager().m_DisableAudio = false;
    }
}

// Play has two meanings depending on state. The channel handle tells them apart: unchanged after a
// resume, different after a restart.
TEST_F(AudioSourceTest, PlayOnPausedResumesAndOnPlayingRestarts)
{
    AudioClip& clip = MakeClip(44100);
    AudioSource& source = MakeSource("Source", &clip);
    source.Play();
    ASSERT_TRUE(source.IsPlaying());
    Mix(4410);
    source.Pause();
    EXPECT_FALSE(source.IsPlaying());
    const soundkit::Channel paused = source.GetChannel();
    const float at = source.GetSecPosition();
    // 4410 frames at 44100 Hz are 0.1 s; the bound sits a little lower to allow for rounding of
    // the position.
    EXPECT_GT(at, 0.09f);
    source.Play();
    EXPECT_EQ(paused, source.GetChannel());
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_FLOAT_EQ(at, source.GetSecPosition());
    source.Play(); // playing: a new channel from the next-play position (0)
    EXPECT_NE(paused, source.GetChannel());
    EXPECT_NEAR(0.0f, source.GetSecPosition(), 0.001f);
}

// Restarting replaces the main channel and leaves the one-shot records alone, while Stop(true)
// ends both kinds and takes the source off the manager's list.
TEST_F(AudioSourceTest, OneShotsOutliveTheMainChannelsRestartButNotStop)
{
    AudioClip& clip = MakeClip(44100);
    AudioSource& source = MakeSource("Source", &clip);
    source.Play();
    source.PlayOneShot(clip, 0.5f);
    source.PlayOneShot(clip, 0.25f);
    ASSERT_EQ(2u, source.GetOneShots().size());
    // Copies the handle out of the record, because Stop removes the record and the channel still
    // has to be queried afterwards.
    soundkit::Channel first = source.GetOneShots()[0]->channel;
    source.Play(); // restarts the main channel only
    ASSERT_EQ(2u, source.GetOneShots().size());
    bool playing = false;
    EXPECT_EQ(soundkit::kOK, first.isPlaying(&playing));
    EXPECT_TRUE(playing);
    // A one-shot's channel carries its record's address with the lowest bit set. An aligned
    // address has that bit clear, so it is free to serve as a mark.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(source.GetOneShots()[0]) | 1u, GetAudioChannelOwner(first));
    source.Stop(true);
    EXPECT_TRUE(source.GetOneShots().empty());
    EXPECT_TRUE(source.GetChannel().IsNull());
    // The kept handle must have gone stale. That shows the channel itself was ended and not merely
    // dropped from the source's list.
    EXPECT_EQ(soundkit::kErrInvalidHandle, first.isPlaying(&playing));
    EXPECT_FALSE(source.m_SourceNode.IsInList());
}

// Mixing past the end finishes the sound, but the source lets go of the record only in the
// manager's update. With framesPerUpdate at 0 the update mixes nothing itself, so Mix has to come
// first: 4096 frames against a clip of 1000.
TEST_F(AudioSourceTest, FinishedOneShotsLeaveOnTheUpdate)
{
    AudioClip& clip = MakeClip(1000);
    AudioSource& source = MakeSource("Source", &clip);
    source.PlayOneShot(clip);
    ASSERT_TRUE(source.m_SourceNode.IsInList());
    Mix(4096);
    RunFrame();
    EXPECT_TRUE(source.GetOneShots().empty());
    EXPECT_FALSE(source.m_SourceNode.IsInList());
}

// Drops the channels one at a time through their owner values, as opposed to calling Stop. The
// source must stay on the manager's list until its last channel is gone.
TEST_F(AudioSourceTest, DroppedChannelsEndLikeStop)
{
    AudioClip& clip = MakeClip(44100);
    AudioSource& source = MakeSource("Source", &clip);
    source.Play();
    source.PlayOneShot(clip);
    // A copy is taken because dropping the channel removes the record that holds it.
    soundkit::Channel oneShot = source.GetOneShots()[0]->channel;
    DropAudioChannel(GetAudioChannelOwner(oneShot), oneShot);
    EXPECT_TRUE(source.GetOneShots().empty());
    EXPECT_TRUE(source.m_SourceNode.IsInList()); // the main channel still plays
    soundkit::Channel main = source.GetChannel();
    DropAudioChannel(GetAudioChannelOwner(main), main);
    EXPECT_TRUE(source.GetChannel().IsNull());
    EXPECT_FALSE(source.m_SourceNode.IsInList());
}

// Only a real change of clip stops the source. Assigning the clip it already has must leave the
// playing channels untouched.
TEST_F(AudioSourceTest, SetClipStopsEverythingFirst)
{
    AudioClip& a = MakeClip(44100);
    AudioClip& b = MakeClip(44100);
    AudioSource& source = MakeSource("Source", &a);
    source.Play();
    source.PlayOneShot(a);
    source.SetAudioClip(&a); // the same clip: nothing
    EXPECT_FALSE(source.GetChannel().IsNull());
    source.SetAudioClip(&b);
    EXPECT_TRUE(source.GetChannel().IsNull());
    EXPECT_TRUE(source.GetOneShots().empty());
    EXPECT_EQ(&b, source.GetAudioClip());
}

TEST_F(AudioSourceTest, PlayOnAwakeWhenAdded)
{
    AudioClip& clip = MakeClip(44100);
    // Joining the game object is what triggers the play, so MakeSource sets the clip and the flag
    // before it attaches the component.
    EXPECT_TRUE(MakeSource("Awake", &clip, Vector3f(0, 0, 0), true).IsPlaying());
    EXPECT_FALSE(MakeSource("Asleep", &clip, Vector3f(0, 0, 0), false).IsPlaying());
    AudioSource& source = MakeSource("Toggled", &clip, Vector3f(0, 0, 0), true);
    source.SetEnabled(false);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_TRUE(source.GetChannel().IsNull());
    // Enabling counts as waking: with the play-on-awake flag set, the source plays again without a
    // call to Play.
    source.SetEnabled(true);
    EXPECT_TRUE(source.IsPlaying());
}

// Without a clip, Play looks at the game object's filters in component order. A script filter in
// front becomes the sound generator, a built-in one in front gives a warning with the object's
// name, and no filter at all gives silence without a warning.
TEST_F(AudioSourceTest, WithoutClipTheFirstFilterDecides)
{
    ScriptFilterHooks hooks;
    // The hooks are a local object registered by address, so they must be unregistered before this
    // function returns.
    SetAudioScriptingHooks(&hooks);
    {
        GameObject& go = MakeGameObject("Builtin first");
        AddComponent<AudioLowPassFilter>(go);
        AudioSource& source = AttachSource(go);
        source.Play();
        EXPECT_TRUE(source.GetChannel().IsNull());
        EXPECT_EQ(1, Warnings("Only custom filters can be played. Please add a custom filter or an audioclip to the "
                              "audiosource (Builtin first)."));
    }
    {
        GameObject& go = MakeGameObject("Script first");
        TestScriptBehaviour& script = AddComponent<TestScriptBehaviour>(go);
        AddComponent<AudioLowPassFilter>(go);
        AudioSource& source = AttachSource(go);
        source.Play();
        ASSERT_FALSE(source.GetChannel().IsNull());
        ASSERT_EQ(1u, hooks.records.size());
        EXPECT_EQ(&script, hooks.records[0].first);
        EXPECT_EQ(GetAudioCustomFilterDSP(hooks.records[0].second), source.GetGeneratorDSP());
        // While it is played, the filter holds the address of its source, and Stop has to clear it
        // again. This link is how destroying the filter can reach and stop the source.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&source), GetAudioCustomFilterPlayingSource(hooks.records[0].second));
        source.Stop(true);
        EXPECT_EQ(nullptr, source.GetGeneratorDSP());
        EXPECT_EQ(0u, GetAudioCustomFilterPlayingSource(hooks.records[0].second));
        // Destroying the filter stops the source that plays it.
        source.Play();
        ASSERT_FALSE(source.GetChannel().IsNull());
        DestroyAudioCustomFilter(hooks.records[0].second);
        // The record's filter is already destroyed, so the entry must go before the destructor of
        // hooks walks the list.
        hooks.records.clear();
        EXPECT_TRUE(source.GetChannel().IsNull());
        EXPECT_EQ(nullptr, source.GetGeneratorDSP());
    }
    {
        GameObject& go = MakeGameObject("No filter");
        AudioSource& source = AttachSource(go);
        source.Play();
        EXPECT_TRUE(source.GetChannel().IsNull());
    }
    // The log was not restarted in this test, so the total covers all three blocks: only the
    // built-in filter warned.
    EXPECT_EQ(1u, audiotest::Messages(*m_Log, kLogTypeWarning).size());
    // The objects go while the hooks are still registered, and only then are the hooks taken away.
    DestroyObjects();
    SetAudioScriptingHooks(nullptr);
}

// Finds out which path the sound takes by muting the wet group. With effects on, the mix falls
// silent, so the sound runs through that group; with effects bypassed it stays audible and the
// filter is inactive.
TEST_F(AudioSourceTest, BuiltInFiltersJoinTheWetGroupAndFollowBypassEffects)
{
    AudioClip& clip = MakeClip(44100, &audiosourcetest::Constant);
    GameObject& go = MakeGameObject("Filtered");
    AudioSource& source = AttachSource(go, &clip);
    AudioLowPassFilter& lowPass = AddComponent<AudioLowPassFilter>(go); // after the source: "OnDidAddComponent"
    // The cutoff is set high so that the filter barely alters the level and the peaks reflect the
    // routing alone.
    lowPass.m_CutoffFrequency = 22000;
    lowPass.Push();
    struct Case
    {
        bool bypass;
        bool active;
        bool silentWithWetMuted;
    };
    // The last row repeats the first to show that switching the bypass off brings the filter back.
    const Case cases[] = {{false, true, true}, {true, false, false}, {false, true, true}};
    for (const Case& c : cases)
    {
        source.SetBypassEffects(c.bypass);
        source.Play();
        // Starts as the opposite of the expected value, so a getActive that wrote nothing would
        // fail the check.
        bool active = !c.active;
        ASSERT_EQ(soundkit::kOK, lowPass.GetDSP()->getActive(&active));
        EXPECT_EQ(c.active, active) << c.bypass;
        ASSERT_NE(nullptr, source.GetWetGroup());
        source.GetWetGroup()->setVolume(0.0f);
        const std::vector<float> mix = Mix(2048);
        EXPECT_EQ(c.silentWithWetMuted, Peak(mix, 0, 2048) < 1e-4f) << c.bypass;
        // Turning the group up again must bring the sound back, which proves that any silence
        // above came from the mute and not from a stopped channel.
        source.GetWetGroup()->setVolume(1.0f);
        EXPECT_GT(Peak(Mix(2048), 0, 2048), 0.1f) << c.bypass;
    }
}

// Deactivating the game object gives up both groups and the channel. They are not kept for later,
// so playing after reactivation needs new ones.
TEST_F(AudioSourceTest, DeactivationReleasesTheGroupsAndRoutingMakesThemAgain)
{
    AudioClip& clip = MakeClip(44100);
    AudioSource& source = MakeSource("Source", &clip);
    source.Play();
    ASSERT_NE(nullptr, source.GetDryGroup());
    source.GetGameObject()->Deactivate(0);
    EXPECT_EQ(nullptr, source.GetDryGroup());
    EXPECT_EQ(nullptr, source.GetWetGroup());
    EXPECT_TRUE(source.GetChannel().IsNull());
    source.GetGameObject()->Activate();
    // MakeSource leaves play on awake off, so activation alone starts nothing.
    source.Play();
    EXPECT_NE(nullptr, source.GetDryGroup());
    EXPECT_TRUE(source.IsPlaying());
}

// The delay is stored as a negative start time, meaning that long from now, and 0 starts at once.
// ScriptPlay counts in samples, so 44100 becomes -1 s and brings the deprecation warning;
// PlayDelayed counts in seconds, so 2 becomes -2. Negative delays become 0.
TEST_F(AudioSourceTest, ScriptPlayDelayTakesSamplesRelativeToNow)
{
    struct Case
    {
        const char* name;
        std::function<void(AudioSource&)> play;
        double startTime;
        int warnings;
    };
    const Case cases[] = {
        {"Play(0)", [](AudioSource& s) { s.ScriptPlay(0); }, 0.0, 0},
        {"Play(44100)", [](AudioSource& s) { s.ScriptPlay(44100); }, -1.0, 1},
        {"PlayDelayed(-3)", [](AudioSource& s) { s.PlayDelayed(-3); }, 0.0, 0},
        {"PlayDelayed(-1)", [](AudioSource& s) { s.PlayDelayed(-1); }, 0.0, 0},
        {"PlayDelayed(2)", [](AudioSource& s) { s.PlayDelayed(2); }, -2.0, 0},
    };
    AudioClip& clip = MakeClip(44100);
    for (const Case& c : cases)
    {
        AudioSource& source = MakeSource(c.name, &clip);
        FreshLog();
        c.play(source);
        EXPECT_NEAR(c.startTime, source.GetWaitingStartTime(), 1e-9) << c.name;
        // A source still waiting for its start already counts as playing.
        EXPECT_TRUE(source.IsPlaying()) << c.name;
        EXPECT_EQ(c.warnings,
                  Warnings("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!"))
            << c.name;
    }
}

TEST_F(AudioSourceTest, ManagerPauseMovesADelayedStartByThePausedTime)
{
    AudioClip& clip = MakeClip(44100, &audiosourcetest::Constant);
    AudioSource& source = MakeSource("Delayed", &clip);
    // Moves the DSP clock off zero, so a start computed from zero instead of from the current
    // clock would show.
    Mix(1024);
    uint64_t now = 0;
    ASSERT_EQ(soundkit::kOK, System()->getDSPClock(&now));
    source.PlayDelayed(1.0f);
    RunFrame(); // the manager sets the start delay
    uint64_t start = 0;
    ASSERT_EQ(soundkit::kOK, source.GetChannel().getDelay(soundkit::kDelayDSPClockStart, &start));
    // One second of delay is 44100 ticks of the DSP clock, counted from the clock read before
    // PlayDelayed.
    EXPECT_EQ(now + 44100u, start);
    EXPECT_TRUE(source.HasStartDelay());
    GetAudioManager().SetPause(true);
    EXPECT_FALSE(source.IsPlaying());
    // The DSP clock runs on while the manager is paused. Without the correction, half of the
    // one-second delay would be used up here.
    Mix(22050);
    GetAudioManager().SetPause(false);
    ASSERT_EQ(soundkit::kOK, source.GetChannel().getDelay(soundkit::kDelayDSPClockStart, &start));
    // The paused 22050 frames are added to the start, so the full 44100 frames still lie ahead
    // when the pause ends.
    EXPECT_EQ(now + 44100u + 22050u, start);
    EXPECT_TRUE(source.IsPlaying());
    // Sound starts at the moved clock, to the frame.
    EXPECT_EQ(44100, FirstSoundingFrame(Mix(45000)));
}
} // namespace AudioSourceTests

namespace AudioSourceRoutingTests
{
using audiosourcetest::AudioSourceTest;

// The two flags are independent. Bypassing listener effects takes the sound out of the FX group,
// seen by muting that group, and bypassing reverb zones changes the channel's Room value. All four
// combinations are tried.
TEST_F(AudioSourceTest, BypassFlagsPickTheTargetGroupAndTheReverbSend)
{
    struct Case
    {
        bool bypassListenerEffects;
        bool bypassReverbZones;
        bool silentWithFXMuted;
        int room;
    };
    const Case cases[] = {
        {false, false, true, 0},
        {true, false, false, 0},
        {false, true, true, -10000},
        {true, true, false, -10000},
    };
    AudioClip& clip = MakeClip(44100, &audiosourcetest::Constant);
    AudioSource& source = MakeSource("Routed", &clip);
    soundkit::ChannelGroup* fx = GetAudioManager().GetChannelGroupFXUseVolume();
    for (const Case& c : cases)
    {
        source.SetBypassListenerEffects(c.bypassListenerEffects);
        source.SetBypassReverbZones(c.bypassReverbZones);
        source.Play();
        source.PlayOneShot(clip);
        // One-shots must be routed like the main channel, so the same checks run on both; back()
        // is the one just started.
        for (soundkit::Channel channel : {source.GetChannel(), source.GetOneShots().back()->channel})
        {
            soundkit::ReverbChannelProperties reverb;
            // No row expects 123, so a getter that left the structure unwritten would fail.
            reverb.Room = 123;
            ASSERT_EQ(soundkit::kOK, channel.getReverbProperties(&reverb));
            EXPECT_EQ(c.room, reverb.Room);
            EXPECT_EQ(0, reverb.Direct);
        }
        fx->setVolume(0.0f);
        EXPECT_EQ(c.silentWithFXMuted, Peak(Mix(2048), 0, 2048) < 1e-4f) << c.bypassListenerEffects;
        fx->setVolume(1.0f);
        // The source is reused, and a one-shot left running from this row would sound in the next
        // row's mix.
        source.Stop(true);
    }
}

// The clip lasts 1000 frames, so sound between 7000 and 8192 can only come from looping. The third
// row sets loop on the source and still expects its one-shot to end.
TEST_F(AudioSourceTest, LoopKeepsTheMainChannelGoingOneShotsNever)
{
    struct Case
    {
        bool loop;
        bool oneShot;
        bool soundAtTheEnd;
    };
    const Case cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    AudioClip& clip = MakeClip(1000, &audiosourcetest::Constant);
    for (const Case& c : cases)
    {
        AudioSource& source = MakeSource("Looper", &clip);
        source.SetLoop(c.loop);
        if (c.oneShot)
            source.PlayOneShot(clip);
        else
            source.Play();
        const std::vector<float> mix = Mix(8192);
        EXPECT_GT(Peak(mix, 0, 900), 0.1f);
        EXPECT_EQ(c.soundAtTheEnd, Peak(mix, 7000, 8192) > 0.1f) << c.loop << c.oneShot;
        // Ends the looping source, which would otherwise be heard in the mixes of the later rows.
        source.Stop(true);
    }
}

// The changes are made while the one-shot is already sounding, so they must reach running channels
// and not just the next play.
TEST_F(AudioSourceTest, VolumeScalesOneShotsAndMuteSilencesAll)
{
    AudioClip& clip = MakeClip(44100, &audiosourcetest::Constant);
    AudioSource& source = MakeSource("Level", &clip);
    source.PlayOneShot(clip, 0.5f);
    // The window skips the first 100 frames, so a level change still settling there cannot set the
    // peak.
    const float half = Peak(Mix(2048), 100, 2048);
    source.SetVolume(0.5f);
    EXPECT_NEAR(half * 0.5f, Peak(Mix(2048), 100, 2048), 0.01f);
    source.SetMute(true);
    EXPECT_LT(Peak(Mix(2048), 100, 2048), 1e-4f);
}

// A reload ends the main channel and the one-shots without a call to Stop, but the source itself
// lives on and can play again in the new system.
TEST_F(AudioSourceTest, ReloadRemakesThePlayingSourcesGroups)
{
    AudioClip& clip = MakeClip(44100, &audiosourcetest::Constant);
    AudioSource& source = MakeSource("Survivor", &clip);
    source.Play();
    source.PlayOneShot(clip);
    GetAudioManager().ReloadAudioSystem();
    // Asserted because Mix below calls through this pointer.
    ASSERT_NE(nullptr, System());
    EXPECT_TRUE(source.GetChannel().IsNull());
    EXPECT_TRUE(source.GetOneShots().empty());
    EXPECT_NE(nullptr, source.GetDryGroup()); // the reload's PostLoad routed it again
    // A clip of the new system (this one's bytes went into the old system's sample).
    source.SetAudioClip(&MakeClip(44100, &audiosourcetest::Constant));
    source.Play();
    ASSERT_FALSE(source.GetChannel().IsNull());
    EXPECT_GT(Peak(Mix(2048), 100, 2048), 0.1f);
}
} // namespace AudioSourceRoutingTests

namespace AudioSourceFilterTests
{
using audiosourcetest::AudioSourceTest;

// The filter is added to a source that is already sounding and must take effect without another
// Play.
TEST_F(AudioSourceTest, AFilterAddedWhilePlayingJoinsTheSource)
{
    AudioClip& clip = MakeClip(44100, &audiosourcetest::Square);
    AudioSource& source = MakeSource("Late filter", &clip);
    source.SetLoop(true);
    source.Play();
    // The unfiltered peak, taken from the second half of the mix, is the reference for both
    // filtered measurements.
    const float open = Peak(Mix(4096), 2048, 4096);
    EXPECT_GT(open, 0.2f);
    AudioLowPassFilter& lowPass = AddComponent<AudioLowPassFilter>(*source.GetGameObject());
    // The square repeats every 100 frames, 441 Hz at this rate, far above a 10 Hz cutoff. The peak
    // must fall below a twentieth, measured in the second half so that the filter has time to
    // settle.
    lowPass.m_CutoffFrequency = 10.0f;
    lowPass.Push();
    EXPECT_LT(Peak(Mix(8192), 4096, 8192), open * 0.05f);
    // Stopped, the filter leaves the source's chain; the next play takes it again.
    source.Stop(true);
    source.Play();
    EXPECT_LT(Peak(Mix(8192), 4096, 8192), open * 0.05f);
}

// Closing the system while the source plays must leave it with no channel, one-shot, group or list
// entry, since all of these belonged to the closed system.
TEST_F(AudioSourceTest, CloseStopsAndForgetsTheGroups)
{
    AudioClip& clip = MakeClip(44100);
    AudioSource& source = MakeSource("Closing", &clip);
    source.Play();
    source.PlayOneShot(clip);
    GetAudioManager().CloseAudioSystem();
    EXPECT_TRUE(source.GetChannel().IsNull());
    EXPECT_TRUE(source.GetOneShots().empty());
    EXPECT_EQ(nullptr, source.GetDryGroup());
    EXPECT_EQ(nullptr, source.GetWetGroup());
    EXPECT_FALSE(source.m_SourceNode.IsInList());
    source.Play(); // no system: nothing, no crash
    EXPECT_TRUE(source.GetChannel().IsNull());
    // Brings a system back for whatever follows this test; the fixture's SetUp asserts that there
    // is one.
    GetAudioManager().InitializeAudioSystem();
}
} // namespace AudioSourceFilterTests
