// The sound manager: the persisted switch and its events, the play members gated by it, the missing-source
// reports; the sound-event player beside it.
#include "Game/Tests/GameLevelTestSupport.h"
#include "Game/Tests/PreferenceJournal.h"

#include "Game/Core/GameStrings.h"
#include "Game/Core/SoundEventPlayer.h"
#include "Game/Core/SoundManager.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Prelude.h"

#include "Classes/Velmo/PlayerPrefs.h"
#include "Platform/Apple/InfoPlist.h"
#include "Platform/Apple/Tests/ScopedEnvironment.h"
#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Platform/Apple/UserDirectories.h"
#include "Platform/Apple/UserDefaults.h"
#include "Runtime/Audio/AudioSource.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sound_manager_tests {

namespace ve = VelmoEngine;
namespace GS = Game::GameStrings;
using Game::Tests::GameLevelTest;
using Game::Tests::JournalPreferenceStore;
using Game::Tests::ScopedPreferenceStore;
using managed::Ref;

// A managed object, since the Func made by Counting binds its target through a managed reference.
// A test keeps its own Ref to the counter and reads count directly after the events were raised.
class RaiseCounter final : public managed::Object
{
public:
    void Count() { ++count; }
    int32_t count = 0;
};

// Holds the helpers but makes no manager. The manager takes the stored switch at wake-up, so a
// test that needs a certain stored value has to write it first and create the manager afterwards;
// such tests build on this class.
class SoundTest : public GameLevelTest
{
protected:
    // Clips made here differ in nothing but their name and identity, so the tests tell them apart
    // by object pointer or by instance id.
    Ref<ve::AudioClip> MakeClip(const char* name)
    {
        return ve::AudioClip::Create(managed::String::FromUtf8(name), 44100, 1, 44100, false, false);
    }

    // The instance ids of the clips of the one-shots playing on source, oldest first.
    static std::vector<int32_t> OneShots(const Ref<ve::AudioSource>& source)
    {
        std::vector<int32_t> clips;
        // Script objects and native ones share an instance id, which is the way across to the
        // native source, where the list of one-shots is read. An id that resolves to nothing, or
        // to another type, casts to null and gives an empty list.
        auto* native = dynamic_cast<::AudioSource*>(::Object::IDToPointer(source->GetInstanceID()));
        if (native != nullptr)
            for (const ::AudioSource::OneShot* shot : native->GetOneShots())
                clips.push_back(shot->clip.GetInstanceID());
        return clips;
    }

    // The level of the one log entry holding text; none when no entry or more than one does.
    std::optional<LogType> LevelOf(std::string_view text)
    {
        // Each match overwrites the level, so the count decides at the end whether that level
        // means anything.
        std::optional<LogType> level;
        int found = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            if (entry.message.find(text) != std::string::npos)
            {
                level = entry.type;
                ++found;
            }
        // Two matching entries give none, just as zero matches do. A report written twice
        // therefore fails a comparison with the expected level instead of passing on the last
        // entry's.
        return found == 1 ? level : std::nullopt;
    }

    // Each call builds a new Func. A test that removes its handler again keeps one Func in a
    // variable and hands that same one to add and remove.
    static Ref<managed::Func<void()>> Counting(const Ref<RaiseCounter>& counter)
    {
        return managed::Func<void()>::Bind<&RaiseCounter::Count>(counter);
    }
};

// A manager with its own source and a second object whose source the calls name.
class SoundManagerTest : public SoundTest
{
protected:
    // The manager gets its own source by assignment to audioSource. The speaker's source is a
    // separate one, reachable both directly as source and through its object, so calls by source
    // and calls by object can be checked on the same component.
    void SetUp() override
    {
        SoundTest::SetUp();
        holder = MakeGameObject("SoundManager");
        own = Add<ve::AudioSource>(holder);
        sounds = Add<Game::SoundManager>(holder);
        sounds->audioSource = own;
        speaker = MakeGameObject("Speaker");
        source = Add<ve::AudioSource>(speaker);
    }
    Ref<ve::GameObject> holder;
    Ref<ve::AudioSource> own;
    Ref<Game::SoundManager> sounds;
    Ref<ve::GameObject> speaker;
    Ref<ve::AudioSource> source;
};

// Both checks run without a frame step, so the instance and the default are in place as soon as
// the component has been added. The default holds because no value was stored before.
TEST_F(SoundManagerTest, IsTheScenesSingleInstanceAndOnByDefault)
{
    EXPECT_EQ(Game::SoundManager::get_Instance().Get(), sounds.Get());
    EXPECT_TRUE(sounds->get_IsSoundOn());
}

// Exactly 1 means on; other stored numbers, such as 2 or -1, mean off, and an absent key means on.
// Each case makes a fresh manager, as an existing one does not look at the store again.
TEST_F(SoundTest, TheSwitchIsReadAtWakeUpAndOnlyThen)
{
    struct Case
    {
        const char* name;
        std::optional<int32_t> stored;
        bool on;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, true}, {"1", 1, true}, {"0", 0, false}, {"2", 2, false}, {"-1", -1, false},
    };
    const Ref<managed::String> key = managed::String::FromUtf8(GS::kSoundOnKey);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case ends by writing the opposite value under this key. Deleting it first lets a
        // case without a stored value start from a truly absent key, whatever ran before it.
        ve::PlayerPrefs::DeleteKey(key);
        if (c.stored)
            ve::PlayerPrefs::SetInt(key, *c.stored);
        const Ref<Game::SoundManager> sounds = Make<Game::SoundManager>("SoundManager");
        // The fields are read before the getter is called. The getter can load the switch by
        // itself, so calling it first would hide whether the wake-up had done so.
        EXPECT_TRUE(sounds->isSoundOnLoaded);
        EXPECT_EQ(sounds->isSoundOn, c.on);
        // Read once: a later change of the stored value is not seen.
        ve::PlayerPrefs::SetInt(key, c.on ? 0 : 1);
        // For the stored value 2 the switch is off, then 1 is written, and the getter still has to
        // answer off.
        EXPECT_EQ(sounds->get_IsSoundOn(), c.on);
        // Destroyed at once rather than at the end of a frame, so the next case does not make its
        // manager beside this one.
        ve::Object::DestroyImmediate(Ref<ve::Object>(sounds->get_gameObject()));
    }
}

TEST_F(SoundTest, AManagerNotYetAwakeReadsTheSwitchOnFirstUse)
{
    ve::PlayerPrefs::SetInt(managed::String::FromUtf8(GS::kSoundOnKey), 0);
    // Created without a game object, so no wake-up runs and the fields keep their initial values.
    const Ref<Game::SoundManager> sounds = managed::New<Game::SoundManager>();
    // True is the field's initial value here, not the stored one: the stored 0 is seen by the
    // first getter call below, which turns the field off and marks it loaded.
    EXPECT_TRUE(sounds->isSoundOn);
    EXPECT_FALSE(sounds->isSoundOnLoaded);
    EXPECT_FALSE(sounds->get_IsSoundOn());
    EXPECT_TRUE(sounds->isSoundOnLoaded);
}

// All four transitions are covered, including the two that change nothing: setting on while
// already on still writes, saves and raises the enabled event once.
TEST_F(SoundTest, SettingTheSwitchWritesSavesAndRaisesEvenWhenItHoldsTheValue)
{
    struct Case
    {
        bool from;
        bool to;
    };
    const Case cases[] = {{true, true}, {true, false}, {false, false}, {false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.from ? "on" : "off") + " set " + (c.to ? "on" : "off"));
        // Declared before the scoped installation, so it is destroyed after it and the installed
        // store stays valid for as long as it is in use.
        JournalPreferenceStore store;
        store.SetInt(std::string(GS::kSoundOnKey).c_str(), c.from ? 1 : 0);
        // Drops the entry left by seeding the key, so the journal compared below starts with what
        // the manager itself writes.
        store.journal.clear();
        ScopedPreferenceStore installed(store);
        // Made after the store is installed, since its wake-up reads the seeded value from
        // whichever store is current.
        const Ref<Game::SoundManager> sounds = Make<Game::SoundManager>("SoundManager");
        const Ref<RaiseCounter> enabled = managed::New<RaiseCounter>();
        const Ref<RaiseCounter> disabled = managed::New<RaiseCounter>();
        sounds->add_SoundEnabled(Counting(enabled));
        sounds->add_SoundDisabled(Counting(disabled));

        sounds->set_IsSoundOn(c.to);
        EXPECT_EQ(sounds->get_IsSoundOn(), c.to);
        // The whole journal is compared, so order and number count: one write of the key, then one
        // save. Switching off gives the key with "=0" followed by "save". A save ahead of the
        // write, or a second write, would fail here.
        EXPECT_EQ(store.journal, (std::vector<std::string>{std::string(GS::kSoundOnKey) + (c.to ? "=1" : "=0"), "save"}));
        // The new value picks the event, and the other one must stay silent, so the two counts add
        // up to one in each case.
        EXPECT_EQ(enabled->count, c.to ? 1 : 0);
        EXPECT_EQ(disabled->count, c.to ? 0 : 1);
        ve::Object::DestroyImmediate(Ref<ve::Object>(sounds->get_gameObject()));
    }
}

TEST_F(SoundManagerTest, RemovedHandlersAreNotCalledAndNoHandlersIsFine)
{
    // Switches both ways before a handler is added, so both events are raised while empty.
    sounds->set_IsSoundOn(false);
    sounds->set_IsSoundOn(true);
    const Ref<RaiseCounter> counter = managed::New<RaiseCounter>();
    const Ref<managed::Func<void()>> handler = Counting(counter);
    // One handler sits on both events, so a single count covers both removals. Switching off once
    // gives 1; after the removal, switching on and off again would bring it to 2 if either event
    // had kept the handler.
    sounds->add_SoundEnabled(handler);
    sounds->add_SoundDisabled(handler);
    sounds->set_IsSoundOn(false);
    sounds->remove_SoundEnabled(handler);
    sounds->remove_SoundDisabled(handler);
    sounds->set_IsSoundOn(true);
    sounds->set_IsSoundOn(false);
    EXPECT_EQ(counter->count, 1);
}

// A source that is already playing keeps its clip unless restart is true. PlayClipOnObject called
// without that argument behaves as with false, and Play has no such argument and never switches
// here.
TEST_F(SoundManagerTest, PlayClipRestartsOnlyWhenAsked)
{
    const Ref<ve::AudioClip> first = MakeClip("first");
    const Ref<ve::AudioClip> second = MakeClip("second");
    struct Case
    {
        const char* name;
        std::function<void()> call;
        bool switched;
    };
    const Case cases[] = {
        {"PlayClip, no restart", [&] { sounds->PlayClip(source, second, false); }, false},
        {"Play", [&] { sounds->Play(source, second); }, false},
        {"PlayClipOnObject", [&] { sounds->PlayClipOnObject(speaker, second); }, false},
        {"PlayClip, restart", [&] { sounds->PlayClip(source, second, true); }, true},
        {"PlayClipOnObject, restart", [&] { sounds->PlayClipOnObject(speaker, second, true); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Needed between cases: after a restart case the source is playing the second clip, and
        // Play on a playing source would not put the first one back.
        source->Stop();
        sounds->Play(source, first);
        ASSERT_TRUE(source->get_isPlaying());
        c.call();
        EXPECT_TRUE(source->get_isPlaying());
        EXPECT_EQ(source->get_clip().Get(), (c.switched ? second : first).Get());
    }
    EXPECT_EQ(log.Count(), 0u) << log.Console();
}

TEST_F(SoundManagerTest, PauseStopAndPlayTheSourceAsItIs)
{
    // Gives the source a clip, which PlaySource below starts again without being told one. The
    // playing flag reads false after a pause as well as after a stop, so it shows that the source
    // went quiet, not which of the two happened.
    sounds->PlayClip(source, MakeClip("loop"), false);
    sounds->StopSource(source);
    EXPECT_FALSE(source->get_isPlaying());
    sounds->PlaySource(source);
    EXPECT_TRUE(source->get_isPlaying());
    sounds->PauseSource(source);
    EXPECT_FALSE(source->get_isPlaying());
}

TEST_F(SoundManagerTest, OneShotsPlayOnTheGivenTheObjectsOrTheOwnSource)
{
    const Ref<ve::AudioClip> clip = MakeClip("click");
    const int32_t id = clip->GetInstanceID();
    sounds->PlayOneShotDefault(clip);
    EXPECT_EQ(OneShots(own), std::vector<int32_t>{id});
    sounds->PlayOneShot(source, clip);
    sounds->PlayOneShotOnObject(speaker, clip);
    // Two entries with the same id: the call by source and the call by object reached the same
    // component, and the second one-shot was added beside the first instead of replacing it.
    EXPECT_EQ(OneShots(source), (std::vector<int32_t>{id, id}));
    EXPECT_EQ(log.Count(), 0u) << log.Console();

    // No own source: nothing, and nothing said.
    sounds->audioSource = nullptr;
    sounds->PlayOneShotDefault(clip);
    // The counts stay at 1 and 2, so the call neither used the manager's former source nor fell
    // back on another one.
    EXPECT_EQ(OneShots(own).size(), 1u);
    EXPECT_EQ(OneShots(source).size(), 2u);
    EXPECT_EQ(log.Count(), 0u) << log.Console();
}

// The calls fall into two groups. Those aimed at idleSource would show up as something starting,
// those aimed at the looping source as a stop, a pause or a change of clip; the same checks after
// each call cover both.
TEST_F(SoundManagerTest, WithSoundOffNothingStartsAndNothingStops)
{
    const Ref<ve::AudioClip> loop = MakeClip("loop");
    const Ref<ve::AudioClip> other = MakeClip("other");
    // Started while sound is still on, as the manager would start nothing afterwards. Looping
    // keeps the source from running out by itself, so a source that falls quiet below was stopped
    // by a call.
    sounds->PlayClip(source, loop, false);
    source->set_loop(true);
    sounds->set_IsSoundOn(false);
    const Ref<ve::GameObject> mute = MakeGameObject("Mute");
    const Ref<ve::GameObject> idle = MakeGameObject("Idle");
    const Ref<ve::AudioSource> idleSource = Add<ve::AudioSource>(idle);
    struct Case
    {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"PlayOneShotDefault", [&] { sounds->PlayOneShotDefault(other); }},
        {"PlayOneShot", [&] { sounds->PlayOneShot(idleSource, other); }},
        {"PlayOneShotOnObject", [&] { sounds->PlayOneShotOnObject(idle, other); }},
        {"Play", [&] { sounds->Play(idleSource, other); }},
        {"PlayClip, restart", [&] { sounds->PlayClip(source, other, true); }},
        {"PlayClipOnObject, restart", [&] { sounds->PlayClipOnObject(speaker, other, true); }},
        {"PlaySource", [&] { sounds->PlaySource(idleSource); }},
        // Off means no stop and no pause either: a looping source keeps playing.
        {"StopSource", [&] { sounds->StopSource(source); }},
        {"PauseSource", [&] { sounds->PauseSource(source); }},
        // Nothing is looked at, so nothing is missing.
        {"PlayOneShotOnObject, no source", [&] { sounds->PlayOneShotOnObject(mute, other); }},
        {"PlayClipOnObject, no source", [&] { sounds->PlayClipOnObject(mute, other); }},
        {"PlaySource, none", [&] { sounds->PlaySource(nullptr); }},
        {"StopSource, none", [&] { sounds->StopSource(nullptr); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.call();
        // Checked from the first case on, so this also shows that switching off does not itself
        // stop what is playing.
        EXPECT_TRUE(source->get_isPlaying());
        EXPECT_EQ(source->get_clip().Get(), loop.Get());
        EXPECT_FALSE(idleSource->get_isPlaying());
        EXPECT_TRUE(OneShots(idleSource).empty());
        EXPECT_TRUE(OneShots(own).empty());
    }
    EXPECT_EQ(log.Count(), 0u) << log.Console();

    // Switched back on, the same calls work again.
    sounds->set_IsSoundOn(true);
    // The same StopSource call that did nothing above takes effect now, which shows that it was
    // the switch that held it back.
    sounds->StopSource(source);
    EXPECT_FALSE(source->get_isPlaying());
}

TEST_F(SoundManagerTest, MissingSourcesAreReportedAtTheirLevels)
{
    const Ref<ve::AudioClip> clip = MakeClip("clip");
    const Ref<ve::GameObject> mute = MakeGameObject("Mute");
    // A source destroyed with its object counts as missing too.
    const Ref<ve::GameObject> gone = MakeGameObject("Gone");
    // The Ref still points to the managed object after the engine object is gone, so it is not a
    // null reference. The manager has to treat both kinds as no source.
    const Ref<ve::AudioSource> destroyed = Add<ve::AudioSource>(gone);
    ve::Object::DestroyImmediate(Ref<ve::Object>(gone));
    const std::string oneShotOnObject =
        std::string(GS::kSoundOneShotNoSourceHead) + "Mute" + std::string(GS::kSoundOneShotNoSourceTail);
    const std::string clipOnObject = std::string(GS::kSoundClipNoSource) + "Mute";
    struct Case
    {
        const char* name;
        // Receives the source under test. The two calls by object ignore it and name the object
        // without a source instead, so they simply run twice with the same result.
        std::function<void(const Ref<ve::AudioSource>&)> call;
        std::string line;
        LogType level;
    };
    // The level depends on the call: a warning for a one-shot on an object, a plain log line for
    // PlaySource and PauseSource, an error for the others. Play and PlayClip are expected to give
    // the same text.
    const Case cases[] = {
        {"PlayOneShotOnObject", [&](const Ref<ve::AudioSource>&) { sounds->PlayOneShotOnObject(mute, clip); },
         oneShotOnObject, kLogTypeWarning},
        {"PlayClipOnObject", [&](const Ref<ve::AudioSource>&) { sounds->PlayClipOnObject(mute, clip, true); },
         clipOnObject, kLogTypeError},
        {"PlaySource", [&](const Ref<ve::AudioSource>& s) { sounds->PlaySource(s); },
         std::string(GS::kSoundPlayNoSource), kLogTypeLog},
        {"PauseSource", [&](const Ref<ve::AudioSource>& s) { sounds->PauseSource(s); },
         std::string(GS::kSoundPauseNoSource), kLogTypeLog},
        // The members that need a source say so as errors rather than fail.
        {"PlayOneShot", [&](const Ref<ve::AudioSource>& s) { sounds->PlayOneShot(s, clip); },
         std::string(GS::kSoundOneShotNoSource), kLogTypeError},
        {"Play", [&](const Ref<ve::AudioSource>& s) { sounds->Play(s, clip); },
         std::string(GS::kSoundPlayClipNoSource), kLogTypeError},
        {"PlayClip", [&](const Ref<ve::AudioSource>& s) { sounds->PlayClip(s, clip, true); },
         std::string(GS::kSoundPlayClipNoSource), kLogTypeError},
        {"StopSource", [&](const Ref<ve::AudioSource>& s) { sounds->StopSource(s); },
         std::string(GS::kSoundStopNoSource), kLogTypeError},
    };
    for (const Case& c : cases)
        for (const Ref<ve::AudioSource>& missing : {Ref<ve::AudioSource>(), destroyed})
        {
            SCOPED_TRACE(c.name);
            // Emptied for each call, so the count of one below belongs to this call alone.
            log.Clear();
            c.call(missing);
            EXPECT_EQ(log.Count(), 1u) << log.Console();
            EXPECT_EQ(LevelOf(c.line), std::optional<LogType>(c.level)) << log.Console();
        }
    // None of the calls fell back on the manager's own source.
    EXPECT_TRUE(OneShots(own).empty());
}

// Two runs of the player on one home: each installs the shell's store over the home's preferences file as the
// player does at start-up; what the first saves, the second reads at its manager's wake-up.
TEST_F(SoundTest, TheSwitchSurvivesARestartOnTheSameHome)
{
    TemporaryFolder home("sound-home");
    // A failed assertion leaves the test at once. It stands ahead of the changes to process-wide
    // state, so there is nothing to put back on that path.
    ASSERT_FALSE(home.Path().empty());
    ScopedEnvironment environment("VELMO_LIBRARY_PATH", nullptr);
    environment.Set("VELMO_BUNDLE_PATH", home.Path().c_str());
    apple::SetHomeDirectory(home.Path());
    apple::ResetMainBundleInfo();
    // Each run installs another store in its place, so the one found here is kept and restored at
    // the end.
    PreferenceStore* const previous = GetPreferenceStore();
    const auto run = [&](const std::function<void(const Ref<Game::SoundManager>&)>& body) {
        // Drops the preferences object held in memory before the store is installed again. Without
        // this the second run could find the value there and the file would not be tested.
        apple::UserDefaults::ResetStandard();
        InstallPlayerPrefsStore();
        const Ref<Game::SoundManager> sounds = Make<Game::SoundManager>("SoundManager");
        body(sounds);
        ve::Object::DestroyImmediate(Ref<ve::Object>(sounds->get_gameObject()));
    };
    run([](const Ref<Game::SoundManager>& sounds) { EXPECT_TRUE(sounds->get_IsSoundOn()) << "an empty home"; });
    // An empty home reads as on, so each value here differs from the one before it. A save that
    // did not reach the file would leave the old value, and the reading run would see it.
    for (const bool on : {false, true, false})
    {
        SCOPED_TRACE(on ? "on" : "off");
        run([&](const Ref<Game::SoundManager>& sounds) { sounds->set_IsSoundOn(on); });
        run([&](const Ref<Game::SoundManager>& sounds) { EXPECT_EQ(sounds->get_IsSoundOn(), on); });
    }
    // What carried the switch over is the home's preferences file.
    std::error_code error;
    EXPECT_FALSE(std::filesystem::is_empty(apple::GetPreferencesDirectory(), error)) << error.message();
    // Searching backwards from position 0 can match nowhere but at the start, so this asks whether
    // the path begins with the temporary home.
    EXPECT_EQ(apple::GetPreferencesDirectory().rfind(home.Path(), 0), 0u);
    // The store, the preferences, the bundle information and the home directory outlive the test,
    // so they are set back here for whatever runs next.
    SetPreferenceStore(previous);
    apple::UserDefaults::ResetStandard();
    apple::ResetMainBundleInfo();
    apple::SetHomeDirectory("");
}

// ---- Sound-event player ----

TEST_F(SoundTest, TheSoundEventPlayerPlaysTheClipsItHas)
{
    const Ref<ve::AudioClip> first = MakeClip("first");
    const Ref<ve::AudioClip> third = MakeClip("third");
    const Ref<ve::GameObject> object = MakeGameObject("Door");
    const Ref<Game::SoundEventPlayer> player = Add<Game::SoundEventPlayer>(object);
    // The second slot stays empty, which is the case PlaySecond meets below.
    player->firstClip = first;
    player->thirdClip = third;
    player->PlayFirst();  // before Start: no source yet, nothing
    // The frame runs Start, which looks for a source on the object and adds one if there is none.
    Step();
    const Ref<ve::AudioSource> source = object->GetComponent<ve::AudioSource>();
    ASSERT_TRUE(ve::prelude::IsSome(source)) << "Start adds a source";
    player->PlaySecond();
    EXPECT_TRUE(OneShots(source).empty()) << "no second clip: nothing";
    player->PlayThird();
    player->PlayFirst();
    // Third before first, in the order of the calls. The single entry for the first clip also
    // shows that the call made before Start was dropped, not kept for later.
    EXPECT_EQ(OneShots(source), (std::vector<int32_t>{third->GetInstanceID(), first->GetInstanceID()}));
    EXPECT_EQ(log.Count(), 0u) << log.Console();

    // A source already there is the one used.
    const Ref<ve::GameObject> speaker = MakeGameObject("Speaker");
    // Added before the player, so Start finds it. The count of one after the frame shows that no
    // second source was put beside it.
    const Ref<ve::AudioSource> present = Add<ve::AudioSource>(speaker);
    const Ref<Game::SoundEventPlayer> second = Add<Game::SoundEventPlayer>(speaker);
    second->secondClip = first;
    Step();
    EXPECT_EQ(speaker->GetComponents(managed::TypeOf<ve::AudioSource>())->GetLength(), 1);
    second->PlaySecond();
    EXPECT_EQ(OneShots(present), std::vector<int32_t>{first->GetInstanceID()});
}

} // namespace sound_manager_tests
