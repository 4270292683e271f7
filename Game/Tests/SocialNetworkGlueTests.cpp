// The social-network glue against the SDK fake: posts only while logged in, stories after a granted permission,
// the answer serving the latest request, the score message and its login, results logged and attributed.
#include "Game/Tests/LanguageTestSupport.h"

#include "Game/Core/GameStrings.h"
#include "Game/Level/GameManager.h"
#include "Game/Services/AttributionComponent.h"
#include "Game/Services/GameCenterGlue.h"
#include "Game/Services/GlueListeners.h"
#include "Game/Services/SocialNetworkGlue.h"
#include "Game/Services/SocialSdkListener.h"

#include "Classes/Velmo/PluginMessageQueue.h"
#include "Platform/Plugins/SocialSdk.h"

#include <string>
#include <tuple>
#include <vector>

namespace social_glue_tests {

using Game::SocialNetworkGlue;
using Game::SocialSdkListener;
using managed::Ref;
using plugins::AttributionTracker;
using plugins::PluginCall;
using Sdk = plugins::SocialSdk;
namespace GS = Game::GameStrings;

Ref<managed::String> Str(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

// Only the first entry of the list decides. The "0" in the second one must not withdraw the grant,
// and a grant found only in a second entry does not count, as the table of odd answers below
// shows.
constexpr const char* kGranted = R"({"data":[{"publish_stories":"1"},{"publish_stories":"0"}]})";
// A distinctive text, so that a search of the log for it cannot match by chance.
constexpr const char* kToken = "tok-SECRET-42";

// The fake SDK answers through the plugin message queue, so a request is in the journal at once
// but its answer reaches the glue only when the queue is delivered. Tests can therefore check the
// state between the two.
class SocialGlueTest : public Game::Tests::LanguageTest
{
protected:
    void SetUp() override
    {
        LanguageTest::SetUp();
        // Routes the plugins' answers into the queue that Deliver empties.
        plugins::SetMessagePoster(&PostPluginMessage);
        // Messages left in the queue by an earlier test are handed over before the resets below,
        // so they cannot touch this test's state.
        Deliver();
        Sdk::Reset();
        AttributionTracker::Reset();
        SocialNetworkGlue::Reset();
        const Ref<managed::Hashtable> settings = managed::New<managed::Hashtable>();
        for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
                 {"achievementStoryPath", "me/game:unlock"}, {"itemStoryPath", "me/game:buy"},
                 {"levelStoryPath", "me/game:complete"}, {"permissionsPath", "me/permissions"},
                 {"achievementObjectAddress", "https://game.example/a"}, {"itemObjectAddress", "https://game.example/i"},
                 {"levelObjectAddress", "https://game.example/l"}, {"loginScope", "publish_stories"},
                 {"feedLink", "https://game.example"}, {"feedPicture", "https://game.example/icon.png"},
                 {"postEventToken", "Posted"}})
            settings->Set(Str(key), Str(value));
        // The settings stay in the glue's statics until Reset, and a later Configure changes
        // single keys on top of them.
        SocialNetworkGlue::Configure(settings);
        // The prepared answers hold for every request until a test overwrites them. By default the
        // permission is granted and posts succeed; each test sets loggedIn itself.
        Sdk::Answer().accessToken = kToken;
        Sdk::Answer().userId = "player-9";
        Sdk::Answer().getText = kGranted;
        Sdk::Answer().postText = "story-1";
        Sdk::Answer().feedText = "feed-1";
        // ShareScore fills [S] with the score, [W] with the world and [L] with the level.
        SetTexts(Game::GameManager::GeneralSection,
                 {{std::string(GS::kSocialScoreKey), "Scored [S] in world [W], level [L]!"}});
        Add<Game::AttributionComponent>(MakeGameObject("Attribution"));
    }
    void TearDown() override
    {
        SocialNetworkGlue::Reset();
        Sdk::Reset();
        AttributionTracker::Reset();
        LanguageTest::TearDown();
    }

    // Also hands over messages posted during the delivery, so a permission query and the post it
    // sets off both finish in one call.
    static void Deliver() { DeliverPluginMessages(GetPluginMessageQueue()); }
    // A frame, then the answers posted until then.
    void Frame()
    {
        Step();
        Deliver();
    }

    // In a journalled graphRequest the first argument is the path and the second the method; the
    // fields of a post start at index 3. The calls are returned as copies, in the order they were
    // made.
    static std::vector<PluginCall> Requests(const std::string& method)
    {
        std::vector<PluginCall> out;
        for (const PluginCall& call : Sdk::Journal().Calls())
            if (call.name == "graphRequest" && call.args.size() > 1 && call.args[1] == method)
                out.push_back(call);
        return out;
    }

    // The service's titles and descriptions of the achievements, as its metadata brings them.
    static void SetAchievementTexts(const std::vector<std::tuple<int32_t, std::string, std::string>>& texts)
    {
        const Ref<Game::GameCenterGlue> service = Game::GameCenterGlue::get_Instance();
        // The whole list is replaced, so an achievement missing from texts has no entry at all.
        service->achievementMetadata = managed::New<Game::GameCenterGlue::MetadataList>();
        for (const auto& [achievement, title, description] : texts)
        {
            const Ref<Game::AchievementMetadataEntry> entry = managed::New<Game::AchievementMetadataEntry>();
            // The glue finds an entry by the service's identifier, so it is derived from the
            // achievement number here too.
            entry->identifier = Game::GameCenterGlue::AchievementServiceId(achievement);
            entry->title = Str(title);
            entry->description = Str(description);
            service->achievementMetadata->Add(entry);
        }
    }

    void ExpectTokenNeverLogged()
    {
        // Sees only what the log holds now; a log.Clear() before this call would hide earlier
        // lines.
        EXPECT_FALSE(log.Contains(kToken));
    }
};

TEST_F(SocialGlueTest, PostsAreDroppedWhileLoggedOut)
{
    SocialNetworkGlue::PostAchievement(4);
    SocialNetworkGlue::PostItem(2);
    SocialNetworkGlue::PostLevel(Str("Level 3"));
    // Gives a request or answer that came late the chance to show up before the journal is
    // checked.
    Frame();
    EXPECT_EQ(Sdk::Journal().Count("graphRequest"), 0);
    EXPECT_FALSE(SocialNetworkGlue::postAchievementPending || SocialNetworkGlue::postItemPending ||
                 SocialNetworkGlue::postLevelPending);
}

TEST_F(SocialGlueTest, ALevelStoryPostsItsObjectAndTheTokenOnceThePermissionIsGranted)
{
    Sdk::Answer().loggedIn = true;
    SocialNetworkGlue::PostLevel(Str("Level 3"));
    // The query goes out inside PostLevel, before any frame, and the flag stays set until its
    // answer has been handled.
    const std::vector<PluginCall> queries = Requests("GET");
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].args[0], "me/permissions");
    EXPECT_EQ(queries[0].args.back(), "null");
    EXPECT_TRUE(SocialNetworkGlue::postLevelPending);

    Frame();  // the permission answer, and the post's answer (posted while the queue delivers)
    const std::vector<PluginCall> posts = Requests("POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].args[0], "me/game:complete");
    // The object is the configured address followed by "?id=" and the level text, and the token
    // travels as a field of its own.
    EXPECT_EQ(std::vector<std::string>(posts[0].args.begin() + 3, posts[0].args.end()),
              (std::vector<std::string>{"level=https://game.example/l?id=Level 3", std::string("access_token=") + kToken}));
    EXPECT_FALSE(SocialNetworkGlue::postLevelPending);
    ASSERT_EQ(AttributionTracker::Journal().Count("recordEvent"), 1);
    EXPECT_EQ(AttributionTracker::Journal().Last("recordEvent")->args, (std::vector<std::string>{"Posted"}));
    EXPECT_TRUE(log.Contains(std::string(GS::kSocialPosted) + "story-1"));
    // Both requests, the query and the post, have been answered and taken off the listener's list.
    EXPECT_EQ(SocialSdkListener::get_Instance()->PendingCount(), 0);
    ExpectTokenNeverLogged();
}

TEST_F(SocialGlueTest, APermissionAnswerOfAnotherShapePostsNothingAndKeepsTheRequestPending)
{
    Sdk::Answer().loggedIn = true;
    // Covers text that is not JSON, a root or "data" of the wrong type, an empty list, an entry
    // that is no object, a refusal, the number 1 instead of the text "1", and a grant that is not
    // in the first entry.
    for (const char* answer : {"", "not json", "{}", "[1]", R"({"data":{}})", R"({"data":[]})", R"({"data":["1"]})",
                               R"({"data":[{"publish_stories":"0"}]})", R"({"data":[{"publish_stories":1}]})",
                               R"({"data":[{"other":"1"},{"publish_stories":"1"}]})"})
    {
        SCOPED_TRACE(answer);
        Sdk::Answer().getText = answer;
        SocialNetworkGlue::PostLevel(Str("Level 3"));
        Frame();
        // The journal is not cleared between rounds, so a post from any earlier answer would fail
        // here too.
        EXPECT_TRUE(Requests("POST").empty());
        EXPECT_TRUE(SocialNetworkGlue::postLevelPending);
    }
}

TEST_F(SocialGlueTest, TwoPostsBeforeTheAnswerServeOnlyTheLatestWithTheFirstAnswer)
{
    Sdk::Answer().loggedIn = true;
    SocialNetworkGlue::PostLevel(Str("first"));
    SocialNetworkGlue::PostLevel(Str("second"));
    // Each call sends its own query, but there is one slot for the text and one flag, so the
    // second call overwrites the first.
    EXPECT_EQ(Requests("GET").size(), 2u);
    Frame();  // both answers: the first posts the second text and clears the flag, the second finds none
    const std::vector<PluginCall> posts = Requests("POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].args[3], "level=https://game.example/l?id=second");
}

TEST_F(SocialGlueTest, TwoAchievementsInOneFramePostOnlyTheSecond)
{
    SetAchievementTexts({{4, "Early Bird", "Call a wave early"}, {5, "Hoarder", "Keep 500 coins"}});
    Sdk::Answer().loggedIn = true;
    SocialNetworkGlue::PostAchievement(4);
    SocialNetworkGlue::PostAchievement(5);
    EXPECT_EQ(Requests("GET").size(), 2u);
    Frame();
    const std::vector<PluginCall> posts = Requests("POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].args[0], "me/game:unlock");
    // Title and description come from the metadata of achievement 5, the latest request; nothing
    // of achievement 4 is left.
    EXPECT_EQ(posts[0].args[3], "achievement=https://game.example/a?id=Hoarder&desc=Keep 500 coins");
    EXPECT_EQ(posts[0].args[4], std::string("access_token=") + kToken);
    EXPECT_FALSE(SocialNetworkGlue::postAchievementPending);
    ExpectTokenNeverLogged();
}

TEST_F(SocialGlueTest, AnAchievementWithoutItsTitleOrDescriptionIsNotPosted)
{
    // Achievement 4 has no title, 5 has no description, and 6, tried below, has no entry at all.
    SetAchievementTexts({{4, "", "Call a wave early"}, {5, "Hoarder", ""}});
    Sdk::Answer().loggedIn = true;
    for (const int32_t achievement : {4, 5, 6})
    {
        SocialNetworkGlue::PostAchievement(achievement);
        Frame();
        EXPECT_FALSE(SocialNetworkGlue::postAchievementPending);
    }
    // The query is sent in all three cases. The texts are missed only once the permission is
    // granted, and the request is then dropped, whereas an unusable permission answer leaves it
    // pending.
    EXPECT_EQ(Requests("GET").size(), 3u);
    EXPECT_TRUE(Requests("POST").empty());
}

TEST_F(SocialGlueTest, AnEmptyLevelTextOrItemNameIsNotPosted)
{
    Sdk::Answer().loggedIn = true;
    SocialNetworkGlue::PostLevel(Str(""));
    Frame();
    EXPECT_FALSE(SocialNetworkGlue::postLevelPending);
    SocialNetworkGlue::PostItem(2);  // the catalogue has no name for it
    Frame();
    EXPECT_FALSE(SocialNetworkGlue::postItemPending);
    // As with achievements, the empty text does not hold back the query, only the post.
    EXPECT_EQ(Requests("GET").size(), 2u);
    EXPECT_TRUE(Requests("POST").empty());
}

TEST_F(SocialGlueTest, AScoreMessageFillsItsPlaceholdersAndOpensTheFeedDialog)
{
    Sdk::Answer().loggedIn = true;
    // The arguments are world, level and score, so [W] becomes 2, [L] becomes 3 and [S] becomes
    // 150. When logged in, the dialog opens within this call and needs no permission query.
    SocialNetworkGlue::ShareScore(2, 3, Str("150"));
    const PluginCall* feed = Sdk::Journal().Last("feedDialog");
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->args.size(), 12u);
    // The comparison leaves out the twelfth argument. The first is the user id, the second the
    // link, the fifth the message and the sixth the picture; the other texts stay empty.
    EXPECT_EQ(std::vector<std::string>(feed->args.begin(), feed->args.begin() + 11),
              (std::vector<std::string>{"player-9", "https://game.example", "", "", "Scored 150 in world 2, level 3!",
                                        "https://game.example/icon.png", "", "", "", "", "null"}));
    EXPECT_EQ(Sdk::Journal().Count("logIn"), 0);
    Frame();
    EXPECT_EQ(AttributionTracker::Journal().Count("recordEvent"), 1);
    EXPECT_TRUE(log.Contains(std::string(GS::kSocialPosted) + "feed-1"));
}

TEST_F(SocialGlueTest, AScoreMessageWhileLoggedOutAsksForALoginFirst)
{
    struct Case
    {
        const char* name;
        std::string error;
        bool logsIn;
        bool feed;
        std::string logLine;
    };
    // The last row is a login that reports no error but leaves the user logged out. An empty error
    // is therefore not enough to open the dialog; the login state counts as well.
    const Case cases[] = {
        {"granted", "", true, true, ""},
        {"failed", "denied", true, false, std::string(GS::kSocialLoginFailed) + "denied"},
        {"still logged out", "", false, false, std::string(GS::kSocialLoginLoggedOut)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Makes the counts below belong to this round alone.
        Sdk::Journal().Clear();
        Sdk::Answer().loggedIn = false;
        Sdk::Answer().loginError = c.error;
        Sdk::Answer().loginLogsIn = c.logsIn;
        log.Clear();
        SocialNetworkGlue::ShareScore(1, 4, Str("90"));
        ASSERT_TRUE(Sdk::Journal().Last("logIn"));
        EXPECT_EQ(Sdk::Journal().Last("logIn")->args[0], "publish_stories");
        // The score message waits for the login's answer, so nothing may open before the frame.
        EXPECT_EQ(Sdk::Journal().Count("feedDialog"), 0);
        Frame();
        EXPECT_EQ(Sdk::Journal().Count("feedDialog"), c.feed ? 1 : 0);
        // The message was given before the login and has to survive until the answer: world 1,
        // level 4 and score 90 reappear in it.
        if (c.feed)
            EXPECT_EQ(Sdk::Journal().Last("feedDialog")->args[4], "Scored 90 in world 1, level 4!");
        if (!c.logLine.empty())
            EXPECT_TRUE(log.Contains(c.logLine));
    }
}

TEST_F(SocialGlueTest, AFailedPostIsOnlyLogged)
{
    Sdk::Answer().loggedIn = true;
    Sdk::Answer().postError = "quota";
    Sdk::Answer().postText = "r-7";
    SocialNetworkGlue::PostLevel(Str("Level 3"));
    Frame();
    // The line joins the error "quota" and the returned text "r-7", so both can be read from the
    // log.
    EXPECT_TRUE(log.Contains(std::string(GS::kSocialPostFailedHead) + "quota" + std::string(GS::kSocialPostFailedMiddle) +
                             "r-7"));
    // The event "Posted" is recorded for successful posts only.
    EXPECT_EQ(AttributionTracker::Journal().Count("recordEvent"), 0);
    EXPECT_EQ(Requests("POST").size(), 1u);  // not retried
    ExpectTokenNeverLogged();
}

TEST_F(SocialGlueTest, ASettingThatIsNoTextIsRefusedAndTheOldOneKept)
{
    const Ref<managed::Hashtable> settings = managed::New<managed::Hashtable>();
    // A table as the value is not text. That key is logged and skipped, while the other key of the
    // same call is still applied.
    settings->Set(Str("levelStoryPath"), managed::New<managed::Hashtable>());
    settings->Set(Str("feedLink"), Str("https://other.example"));
    SocialNetworkGlue::Configure(settings);
    EXPECT_TRUE(log.Contains(std::string(GS::kServiceSettingNotText) + "levelStoryPath"));
    // Still the value from SetUp.
    EXPECT_EQ(SocialNetworkGlue::levelStoryPath->ToUtf8(), "me/game:complete");
    EXPECT_EQ(SocialNetworkGlue::feedLink->ToUtf8(), "https://other.example");
}

TEST_F(SocialGlueTest, TheListenerRefusesUnreadableAnswersAndAnswersToNoRequest)
{
    const Ref<SocialSdkListener> listener = SocialSdkListener::get_Instance();
    // The last two are valid JSON objects but give no usable request number: one lacks "request",
    // the other has a text there. Without a number the answer cannot be matched to a request.
    for (const char* message : {"", "garbage", "[]", R"({"error":null,"text":""})", R"({"request":"x"})"})
    {
        SCOPED_TRACE(message);
        log.Clear();
        listener->OnResult(Str(message));
        EXPECT_TRUE(log.Contains(std::string(GS::kSocialBadAnswer)));
    }
    log.Clear();
    // A well-formed answer with a number no request is waiting for gets a different log line,
    // which names the number.
    listener->OnResult(Str(Sdk::ResultMessage(999, nullptr, "late")));
    EXPECT_TRUE(log.Contains(std::string(GS::kSocialNoRequest) + "999"));
    // A null message has to be tolerated; the test checks only that the call returns.
    listener->OnResult(nullptr);
}

} // namespace social_glue_tests
