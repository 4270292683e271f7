// The sharing manager with its providers against the short-message fake, the attribution component's event call
// and the install tracker's once-per-name events.
#include "Game/Tests/GameLevelTestSupport.h"
#include "Game/Tests/PreferenceJournal.h"
#include "Game/Tests/LanguageTestSupport.h"

#include "Game/Core/GameStrings.h"
#include "Game/Level/GameManager.h"
#include "Game/Services/AttributionComponent.h"
#include "Game/Services/GameCenterGlue.h"
#include "Game/Services/GlueListeners.h"
#include "Game/Services/InstallTracker.h"
#include "Game/Services/ShareManager.h"
#include "Game/Services/SharingProvider.h"

#include "ScriptApi/Device/PlayerPrefs.h"

#include "Classes/Velmo/PluginMessageQueue.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Plugins/ShortMessages.h"
#include "Platform/Plugins/SocialSdk.h"

#include <string>
#include <vector>

namespace share_manager_tests {

using Game::ShareManager;
using Game::SharingProvider;
using managed::Ref;
using plugins::AttributionTracker;
using plugins::ShortMessages;
namespace GS = Game::GameStrings;

Ref<managed::String> Str(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

// Base for the sharing and attribution tests. The short-message fake, the attribution tracker and
// ShareManager keep static state, so each is reset on both sides of a test. Outcomes of plug-in
// calls come back as queued messages, which a test hands over with Frame.
class ShareTest : public Game::Tests::LanguageTest
{
protected:
    // Sets one text of the general section. ShareManagerTest calls it four times in a row and
    // needs all four texts afterwards, so a call must leave the other keys in place.
    void SetGeneral(std::string_view key, std::string_view text)
    {
        SetTexts(Game::GameManager::GeneralSection, {{std::string(key), std::string(text)}});
    }
    void SetUp() override
    {
        LanguageTest::SetUp();
        // Routes what the plug-in fakes post into the engine's message queue, the same queue
        // Deliver empties. Without it the login, compose and request outcomes would not reach the
        // providers.
        plugins::SetMessagePoster(&PostPluginMessage);
        // Hands over whatever an earlier test left in the queue while this test has no manager or
        // provider yet. A leftover login event delivered later could otherwise mark a new provider
        // as logged in.
        Deliver();
        ShortMessages::Reset();
        AttributionTracker::Reset();
        ShareManager::Reset();
    }
    void TearDown() override
    {
        ShareManager::Reset();
        ShortMessages::Reset();
        AttributionTracker::Reset();
        LanguageTest::TearDown();
    }

    static void Deliver() { DeliverPluginMessages(GetPluginMessageQueue()); }
    // Delivering after the step also hands over messages posted during it, so the handlers have
    // run by the time this returns.
    void Frame()
    {
        Step();
        Deliver();
    }
    // Lists the event tokens in the order they were recorded, taking the first argument of each
    // tracker call. A call without arguments gives an empty string, so the size still equals the
    // number of calls.
    static std::vector<std::string> Events()
    {
        std::vector<std::string> tokens;
        for (const plugins::PluginCall& call : AttributionTracker::Journal().Calls())
            tokens.push_back(call.args.empty() ? "" : call.args[0]);
        return tokens;
    }
};

// Configures ShareManager with the event token "Share", so an announcement shows up in Events
// under that name, and supplies the four message texts. In the achievement texts "[T]" marks where
// the title goes.
class ShareManagerTest : public ShareTest
{
protected:
    void SetUp() override
    {
        ShareTest::SetUp();
        const Ref<managed::Hashtable> settings = managed::New<managed::Hashtable>();
        settings->Set(Str("consumerKey"), Str("ck-1"));
        settings->Set(Str("consumerSecret"), Str("cs-SECRET"));
        settings->Set(Str("announceEventToken"), Str("Share"));
        // Done before a manager exists, so that a provider made later by MakeManager finds the key
        // and secret ready when it is initialised.
        ShareManager::Configure(settings);
        SetGeneral(GS::kShareAchievementKeyA, "Unlocked [T]!");
        SetGeneral(GS::kShareAchievementKeyB, "New: [T]");
        SetGeneral(GS::kShareItemThreeKey, "Bought the big one");
        SetGeneral(GS::kShareItemOtherKey, "Bought an item");
        // Gives the events an active instance to go through. Without one they would only be
        // logged, and Events would stay empty.
        Add<Game::AttributionComponent>(MakeGameObject("Attribution"));
    }

    // The manager on its object, beside the provider of type P (none for void).
    template <class P>
    Ref<ShareManager> MakeManager()
    {
        const Ref<VelmoEngine::GameObject> object = MakeGameObject("ShareManager");
        // The provider goes on the object before the manager, so the manager finds it there when
        // it is added. With void there is none to find and the manager falls back to the null
        // provider.
        if constexpr (!std::is_void_v<P>)
            Add<P>(object);
        return Add<ShareManager>(object);
    }

    // Picks the posted messages out of the fake's journal by call name, so initialise and dialog
    // calls do not count as posts.
    static std::vector<std::string> StatusUpdates()
    {
        std::vector<std::string> texts;
        for (const plugins::PluginCall& call : ShortMessages::Journal().Calls())
            if (call.name == "statusUpdate")
                texts.push_back(call.args[0]);
        return texts;
    }
};

TEST_F(ShareManagerTest, WithAProviderThatOverridesNothingAnnouncementsOnlyRecordTheEvent)
{
    const Ref<ShareManager> manager = MakeManager<void>();  // gets the null provider
    ASSERT_TRUE(managed::As<Game::NullSharingProvider>(manager->provider));
    // The plug-in itself says it is logged in, yet IsLoggedIn stays false below: the null provider
    // does not ask it.
    ShortMessages::Answer().loggedIn = true;
    manager->AnnounceAchievement(3);
    manager->AnnounceItem(3);
    manager->AnnounceItem(2);
    manager->Compose(Str("look"));
    manager->Login();
    EXPECT_FALSE(manager->IsLoggedIn());
    // Three announcements and one Compose make four events. Login records none.
    EXPECT_EQ(Events(), (std::vector<std::string>{"Share", "Share", "Share", "Share"}));
    EXPECT_TRUE(ShortMessages::Journal().Calls().empty());

    // The base keeps its flag from the plug-in's login events, and still posts nothing.
    ShortMessages::Answer().loginUser = "ann";
    // The dialog is opened on the fake directly, because this provider's Login does not open it.
    // That call is journalled too, so the journal is cleared next; otherwise the final check for
    // an empty journal would find it.
    ShortMessages::ShowLoginDialog();
    ShortMessages::Journal().Clear();
    // The login event waits in the queue until this frame, and only then does the provider's flag
    // change.
    Frame();
    EXPECT_TRUE(manager->IsLoggedIn());
    EXPECT_TRUE(log.Contains(std::string(GS::kShareLoggedIn) + "ann"));
    manager->AnnounceItem(1);
    EXPECT_TRUE(ShortMessages::Journal().Calls().empty());
}

TEST_F(ShareManagerTest, TheShortMessageProviderIsInitialisedWithTheKeyAndSecret)
{
    MakeManager<Game::ShortMessageProvider>();
    ASSERT_TRUE(ShortMessages::Journal().Last("initialise"));
    EXPECT_EQ(ShortMessages::Journal().Last("initialise")->args, (std::vector<std::string>{"ck-1", "cs-SECRET"}));
    const Ref<managed::Hashtable> settings = managed::New<managed::Hashtable>();
    settings->Set(Str("consumerKey"), Str("ck-2"));
    // These settings carry just the key. The secret from SetUp must survive, and the provider that
    // already exists must be initialised again without being made anew: the arguments go from
    // "ck-1", "cs-SECRET" to "ck-2", "cs-SECRET".
    ShareManager::Configure(settings);
    EXPECT_EQ(ShortMessages::Journal().Last("initialise")->args, (std::vector<std::string>{"ck-2", "cs-SECRET"}));
    EXPECT_FALSE(log.Contains("cs-SECRET"));
}

TEST_F(ShareManagerTest, ItemKindThreeHasItsOwnMessageAndEveryOtherKindTheFourth)
{
    const Ref<ShareManager> manager = MakeManager<Game::ShortMessageProvider>();
    ShortMessages::Answer().loggedIn = true;
    // Kind 3 gets "Bought the big one". 2, 0, 7 and the negative -1 all fall through to "Bought an
    // item", so no kind is rejected. Each call also records its event, which gives five.
    for (const int32_t kind : {3, 2, 0, 7, -1})
        manager->AnnounceItem(kind);
    EXPECT_EQ(StatusUpdates(), (std::vector<std::string>{"Bought the big one", "Bought an item", "Bought an item",
                                                         "Bought an item", "Bought an item"}));
    EXPECT_EQ(Events().size(), 5u);
}

// The fake starts logged out after its reset. Recording the event does not depend on the login,
// while posting the message does.
TEST_F(ShareManagerTest, AnnouncementsWhileLoggedOutRecordTheEventAndPostNothing)
{
    const Ref<ShareManager> manager = MakeManager<Game::ShortMessageProvider>();
    manager->AnnounceItem(3);
    manager->AnnounceAchievement(5);
    EXPECT_TRUE(StatusUpdates().empty());
    EXPECT_EQ(Events(), (std::vector<std::string>{"Share", "Share"}));
}

// No title is supplied here, so "[T]" is replaced by nothing: "Unlocked [T]!" becomes "Unlocked !"
// and "New: [T]" becomes "New: ". The announcement still goes out.
TEST_F(ShareManagerTest, AnAchievementWithoutItsTitleYetIsAnnouncedWithAnEmptyTitle)
{
    const Ref<ShareManager> manager = MakeManager<Game::ShortMessageProvider>();
    ShortMessages::Answer().loggedIn = true;
    // Which of the two messages is used is left open, so the test announces several times and
    // accepts either text each time.
    for (int i = 0; i < 8; ++i)
        manager->AnnounceAchievement(2);
    for (const std::string& text : StatusUpdates())
        EXPECT_TRUE(text == "Unlocked !" || text == "New: ") << text;
    // The loop above would pass on an empty list, so the number of posts is checked as well.
    EXPECT_EQ(StatusUpdates().size(), 8u);
}

TEST_F(ShareManagerTest, AnAchievementIsAnnouncedWithItsTitleInOneOfItsTwoMessages)
{
    const Ref<Game::GameCenterGlue> service = Game::GameCenterGlue::get_Instance();
    service->achievementMetadata = managed::New<Game::GameCenterGlue::MetadataList>();
    const Ref<Game::AchievementMetadataEntry> entry = managed::New<Game::AchievementMetadataEntry>();
    // The title is looked up by service identifier, so the entry has to carry the one belonging to
    // achievement 6, the number announced below.
    entry->identifier = Game::GameCenterGlue::AchievementServiceId(6);
    entry->title = Str("Hoarder");
    service->achievementMetadata->Add(entry);
    const Ref<ShareManager> manager = MakeManager<Game::ShortMessageProvider>();
    ShortMessages::Answer().loggedIn = true;
    for (int i = 0; i < 8; ++i)
        manager->AnnounceAchievement(6);
    // Asserted before the loop, which would otherwise succeed without having compared a single
    // text.
    ASSERT_EQ(StatusUpdates().size(), 8u);
    for (const std::string& text : StatusUpdates())
        EXPECT_TRUE(text == "Unlocked Hoarder!" || text == "New: Hoarder") << text;
}

// The first Login opens the dialog, and the fake answers with a login event for "ann". Once Frame
// has delivered it the provider counts as logged in, so the second Login leaves the dialog count
// at 1.
TEST_F(ShareManagerTest, LoginOpensTheDialogOnlyWhileLoggedOut)
{
    const Ref<ShareManager> manager = MakeManager<Game::ShortMessageProvider>();
    ShortMessages::Answer().loginUser = "ann";
    manager->Login();
    EXPECT_EQ(ShortMessages::Journal().Count("loginDialog"), 1);
    Frame();
    EXPECT_TRUE(log.Contains(std::string(GS::kShareLoggedIn) + "ann"));
    EXPECT_TRUE(manager->IsLoggedIn());
    manager->Login();
    EXPECT_EQ(ShortMessages::Journal().Count("loginDialog"), 1);
    EXPECT_TRUE(Events().empty());  // logging in is no announcement
}

// Nothing logs in here: unlike an announcement, composing does not need a login. The event is
// recorded when the dialog opens, so it stands even though the message is not sent in the end.
TEST_F(ShareManagerTest, ComposeRecordsTheEventThenOpensTheDialogAndItsOutcomeIsLogged)
{
    const Ref<ShareManager> manager = MakeManager<Game::ShortMessageProvider>();
    ShortMessages::Answer().composeSent = false;
    manager->Compose(Str("Look at this"));
    EXPECT_EQ(Events(), (std::vector<std::string>{"Share"}));
    ASSERT_TRUE(ShortMessages::Journal().Last("composeDialog"));
    // The text is the first of three arguments. Compose passes the other two as empty strings.
    EXPECT_EQ(ShortMessages::Journal().Last("composeDialog")->args,
              (std::vector<std::string>{"Look at this", "", ""}));
    // The outcome arrives as a message with this frame, and composeSent = false is logged as the
    // text "False".
    Frame();
    EXPECT_TRUE(log.Contains(std::string(GS::kShareComposeFinished) + "False"));
}

TEST_F(ShareManagerTest, PluginOutcomesAreOnlyLogged)
{
    const Ref<ShareManager> manager = MakeManager<Game::ShortMessageProvider>();
    ShortMessages::Answer().loggedIn = true;
    ShortMessages::Answer().statusError = "duplicate";
    manager->AnnounceItem(1);
    // The first request took its error when it was made, so clearing the field before the frame
    // does not alter that outcome. With no error set, the second request succeeds with
    // statusResult.
    ShortMessages::Answer().statusError.clear();
    ShortMessages::Answer().statusResult = R"({"id":"77"})";
    manager->AnnounceItem(1);
    Frame();
    EXPECT_TRUE(log.Contains(std::string(GS::kShareRequestFailed) + "duplicate"));
    EXPECT_TRUE(log.Contains(std::string(GS::kShareRequestFinished) + R"({"id":"77"})"));
    // Two announcements give exactly two posts, so the failed one is not tried again.
    EXPECT_EQ(StatusUpdates().size(), 2u);
}

TEST_F(ShareManagerTest, ADisabledProviderNoLongerFollowsTheLoginEvents)
{
    // The base provider is used because its logged-in flag comes from the plug-in's events alone.
    // If it still listened after being disabled, "ann" would turn the flag on.
    const Ref<ShareManager> manager = MakeManager<SharingProvider>();
    manager->provider->set_enabled(false);
    ShortMessages::Answer().loginUser = "ann";
    ShortMessages::ShowLoginDialog();
    Frame();
    EXPECT_FALSE(manager->IsLoggedIn());
}

// Adds no attribution component, so each test decides when an active instance exists.
class AttributionTest : public ShareTest
{
};

TEST_F(AttributionTest, WithoutAnActiveInstanceAnEventIsOnlyLogged)
{
    Game::AttributionComponent::RecordEvent(Str("Tok"), nullptr);
    const Ref<Game::AttributionComponent> component = Add<Game::AttributionComponent>(MakeGameObject("Attribution"));
    // A disabled component does not count as the active instance, so "Tok2" is only logged, just
    // as "Tok" was before the component existed.
    component->set_enabled(false);
    Game::AttributionComponent::RecordEvent(Str("Tok2"), nullptr);
    EXPECT_TRUE(log.Contains(std::string(GS::kAttributionNoTracker) + "Tok"));
    EXPECT_TRUE(log.Contains(std::string(GS::kAttributionNoTracker) + "Tok2"));
    EXPECT_TRUE(AttributionTracker::Journal().Calls().empty());

    // Enabling the component again makes it the active instance, and from here events reach the
    // tracker.
    component->set_enabled(true);
    const Ref<Game::AttributionComponent::Parameters> parameters =
        managed::New<Game::AttributionComponent::Parameters>();
    parameters->Set(Str("level"), Str("2"));
    Game::AttributionComponent::RecordEvent(Str("Won"), parameters);
    ASSERT_EQ(AttributionTracker::Journal().Count("recordEvent"), 1);
    // A parameter follows the token as "name=value". Index 0 is this event because the journal was
    // still empty before it.
    EXPECT_EQ(AttributionTracker::Journal().Calls()[0].args, (std::vector<std::string>{"Won", "level=2"}));
}

// Runs of the game on one preferences store: each run starts with the tracker's state unread, as a new process.
TEST_F(AttributionTest, TheInstallTrackerSendsEveryEventOfTheFirstRunAndNoneLater)
{
    Game::Tests::JournalPreferenceStore store;
    // Declared after the store, so it is destroyed first, and the store is no longer installed by
    // the time it goes away.
    Game::Tests::ScopedPreferenceStore installed(store);
    // Adding the install tracker is enough to give events an active instance. No separate
    // AttributionComponent is made here.
    Add<Game::InstallTracker>(MakeGameObject("InstallTracker"));
    const std::string key(GS::kInstallFirstRunKey);
    struct Run
    {
        const char* name;
        std::vector<std::string> sent;
        // Expected journal of the preference store, in order: the value written, then the save.
        std::vector<std::string> written;
    };
    // In the first run all four events are sent, the repeated "L1Won" included, because the run is
    // what is limited and not the token. The key is written as 0 and saved once, not once per
    // event. Later runs find the 0, send nothing and write nothing.
    const Run runs[] = {
        {"first run", {"L1Won", "L1Exit", "L1Won", "L1Next"}, {key + "=0", "save"}},
        {"second run", {}, {}},
        {"third run", {}, {}},
    };
    for (const Run& run : runs)
    {
        SCOPED_TRACE(run.name);
        // Forgets the run state held in memory while the store keeps its contents, so the next
        // event has to read the preference again, as a new process would.
        Game::InstallTracker::ResetForTests();
        AttributionTracker::Reset();
        store.journal.clear();
        for (const char* token : {"L1Won", "L1Exit", "L1Won", "L1Next"})
            Game::InstallTracker::TrackEventOnce(Str(token), nullptr);
        EXPECT_EQ(Events(), run.sent);
        EXPECT_EQ(store.journal, run.written);
        // The default of -1 tells an absent key from a stored 0.
        EXPECT_EQ(VelmoEngine::PlayerPrefs::GetInt(Str(key), -1), 0);
    }
}

TEST_F(AttributionTest, TheInstallTrackerPassesParametersAndLogsWithoutAnActiveInstance)
{
    // The run state is static, so an earlier test may have left it at a later run, in which case
    // nothing would be sent.
    Game::InstallTracker::ResetForTests();
    const Ref<Game::AttributionComponent::Parameters> parameters =
        managed::New<Game::AttributionComponent::Parameters>();
    parameters->Set(Str("level"), Str("1"));
    // No active instance yet: the event is only logged, and the first run goes on.
    Game::InstallTracker::TrackEventOnce(Str("Opened"), nullptr);
    EXPECT_TRUE(log.Contains(std::string(GS::kAttributionNoTracker) + "Opened"));
    Add<Game::InstallTracker>(MakeGameObject("InstallTracker"));
    // Goes out although "Opened" came before it: that event was only logged and did not use up the
    // first run.
    Game::InstallTracker::TrackEventOnce(Str("L1Won"), parameters);
    ASSERT_EQ(AttributionTracker::Journal().Count("recordEvent"), 1);
    EXPECT_EQ(AttributionTracker::Journal().Calls()[0].args, (std::vector<std::string>{"L1Won", "level=1"}));
}

// An empty and a null token are both refused before the run state is read or the preference
// written. If either got further, the first run would be spent and the valid "L1Won" at the end
// could be lost.
TEST_F(AttributionTest, AnEventWithoutATokenIsRefusedAndLeavesTheFirstRunAlone)
{
    Game::Tests::JournalPreferenceStore store;
    Game::Tests::ScopedPreferenceStore installed(store);
    Game::InstallTracker::ResetForTests();
    Add<Game::InstallTracker>(MakeGameObject("InstallTracker"));
    Game::InstallTracker::TrackEventOnce(Str(""), nullptr);
    Game::InstallTracker::TrackEventOnce(nullptr, nullptr);
    EXPECT_TRUE(log.Contains(std::string(GS::kInstallNoToken)));
    EXPECT_TRUE(store.journal.empty());
    // Still unread, so not even the preference lookup has taken place.
    EXPECT_EQ(Game::InstallTracker::firstRunState, Game::InstallTracker::kStateUnread);
    Game::InstallTracker::TrackEventOnce(Str("L1Won"), nullptr);
    EXPECT_EQ(Events(), std::vector<std::string>{"L1Won"});
}

} // namespace share_manager_tests
