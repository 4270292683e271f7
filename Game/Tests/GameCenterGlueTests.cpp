// The leaderboard glue on the real engine over the leaderboards plug-in's fake: sign-in and its two answers,
// reports that need both sign-ins, the score widened by sign, the achievement descriptions, the settings and the
// glue switched off.
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Core/GameStrings.h"
#include "Game/Progress/AchievementId.h"
#include "Game/Progress/AchievementManager.h"
#include "Game/Services/GameCenterGlue.h"
#include "Game/Services/GlueListeners.h"

#include "Platform/Plugins/Leaderboards.h"

#include <cstdint>
#include <string>
#include <vector>

namespace game_center_glue_tests {

using Game::AchievementId;
using Game::GameCenterGlue;
using managed::Ref;
using plugins::Leaderboards;
namespace GS = Game::GameStrings;

Ref<managed::String> Str(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

// The glue and the achievement manager take achievements as plain integers, so the enumerators are
// converted once here.
constexpr int32_t kGold = static_cast<int32_t>(AchievementId::StarsGold);
constexpr int32_t kHaul = static_cast<int32_t>(AchievementId::LongHaul);

// The fixture puts one configured glue on top of the fake plug-in and keeps the listener that
// receives the plug-in's answers. Tests drive the glue directly, then either hand an answer to the
// listener themselves or let a frame deliver it, and read the outcome from the plug-in's journal
// and the log.
class GameCenterGlueTest : public Game::Tests::GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        Leaderboards::Reset();
        Game::AchievementManager::showAchievementsPending = false;
        // The prefix and the board are static settings of the glue. A refused Configure would make
        // the id checks below meaningless, so it ends the test.
        ASSERT_TRUE(GameCenterGlue::Configure(Str("velmo.ach."), Str("velmo.board.main")));
        glue = Make<GameCenterGlue>("GameCenterGlue");
        listener = Game::LeaderboardsListener::get_Instance();
        // One frame runs before the tests begin, so that whatever the new objects do in it is over
        // when the journal and the log are cleared below.
        Step();
        Leaderboards::Journal().Clear();
        log.Clear();
    }
    void TearDown() override
    {
        // The level goes first, while the fake and the settings are still in place; only then are
        // the statics put back.
        GameLevelTest::TearDown();
        Leaderboards::Reset();
        // These statics outlive the fixture. One test switches the glue off and another changes
        // both settings, and either would leak into the tests that follow.
        GameCenterGlue::supported = true;
        GameCenterGlue::achievementPrefix = nullptr;
        GameCenterGlue::leaderboardId = nullptr;
        Game::AchievementManager::showAchievementsPending = false;
    }

    // Signed in on both sides, the journal and the log cleared.
    void SignIn()
    {
        glue->Authenticate();
        // The answer is handed to the listener directly, so the glue is signed in at once and no
        // frame has to pass.
        listener->SignInSucceeded(Str(""));
        Leaderboards::Journal().Clear();
        log.Clear();
    }

    // Gives the names in call order, so comparing them checks the sequence as well as the set of
    // calls.
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const plugins::PluginCall& call : Leaderboards::Journal().Calls())
            names.push_back(call.name);
        return names;
    }
    static std::vector<std::string> Args(const std::string& name)
    {
        // Looks at the last call of that name. When there is none, the result is a text such as
        // "(no ReportScore)", which makes the comparison fail with a readable message instead of
        // dereferencing null.
        const plugins::PluginCall* call = Leaderboards::Journal().Last(name);
        return call ? call->args : std::vector<std::string>{"(no " + name + ")"};
    }

    Ref<GameCenterGlue> glue;
    Ref<Game::LeaderboardsListener> listener;
};

TEST_F(GameCenterGlueTest, InitialiseShowsBannersAndSignsInThenTheSignInLoadsTheDescriptionsAndOpensAnAskedView)
{
    EXPECT_EQ(Leaderboards::ListenerObject(), "LeaderboardsListener");
    glue->Initialise();
    // The glue asks whether the player is signed in before it requests a sign-in, which is what
    // prevents a second request further down.
    EXPECT_EQ(Names(), (std::vector<std::string>{"ShowCompletionBanner", "IsSignedIn", "Authenticate"}));
    EXPECT_EQ(Args("ShowCompletionBanner"), (std::vector<std::string>{"true"}));
    for (std::string_view line : {GS::kGcAuthenticating, GS::kGcSigningIn, GS::kGcInitialised})
        EXPECT_TRUE(log.Contains(std::string(line))) << line;
    // Asking is not enough: the flag changes only when the answer reaches the listener.
    EXPECT_FALSE(glue->get_IsAuthenticated());

    // The player had asked for the view before the answer came.
    Game::AchievementManager::showAchievementsPending = true;
    Leaderboards::Journal().Clear();
    listener->SignInSucceeded(Str(""));
    EXPECT_TRUE(glue->get_IsAuthenticated());
    EXPECT_TRUE(log.Contains(std::string(GS::kGcSignedIn)));
    // The waiting view opens through the same check as any other request, so IsSignedIn comes
    // before ShowAchievementsView.
    EXPECT_EQ(Names(), (std::vector<std::string>{"ShowCompletionBanner", "LoadAchievementMetadata", "IsSignedIn",
                                                 "ShowAchievementsView"}));
    // The request is used up, so a later sign-in does not open the view again.
    EXPECT_FALSE(Game::AchievementManager::showAchievementsPending);

    // Signed in already: no second sign-in.
    Leaderboards::Journal().Clear();
    glue->Authenticate();
    EXPECT_EQ(Names(), (std::vector<std::string>{"IsSignedIn"}));
}

TEST_F(GameCenterGlueTest, ThePluginsAnswersArriveAsMessagesWithTheNextFrame)
{
    // The fake's answers have to be in place before the sign-in, because signing in is what
    // triggers the loading of the descriptions.
    Leaderboards::Answers().metadata = {{"velmo.ach.StarsGold", "Gold", "Three stars"}};
    glue->Authenticate();
    EXPECT_FALSE(glue->get_IsAuthenticated());
    Step();
    // The descriptions asked for on sign-in come in the same delivery (posts made while delivering are delivered).
    EXPECT_TRUE(glue->get_IsAuthenticated());
    EXPECT_EQ(glue->AchievementTitle(kGold)->ToUtf8(), "Gold");
}

TEST_F(GameCenterGlueTest, AFailedSignInLogsTheErrorStaysSignedOutAndTellsTheAchievementManager)
{
    Game::AchievementManager::showAchievementsPending = true;
    Leaderboards::Answers().signInOutcome = Leaderboards::SignIn::Fails;
    glue->Authenticate();
    listener->SignInFailed(Str("no network"));
    EXPECT_TRUE(log.Contains(std::string(GS::kGcSignInFailed) + "no network"));
    EXPECT_FALSE(glue->get_IsAuthenticated());
    // A failure also drops the waiting request, so a sign-in that succeeds much later does not
    // open a view nobody expects any more.
    EXPECT_FALSE(Game::AchievementManager::showAchievementsPending);
    // The next request tries again.
    Leaderboards::Journal().Clear();
    glue->Authenticate();
    EXPECT_EQ(Names(), (std::vector<std::string>{"IsSignedIn", "Authenticate"}));
}

TEST_F(GameCenterGlueTest, ReportsAndTheViewNeedBothSignInsAndAreDroppedWithALineOtherwise)
{
    struct Case
    {
        const char* name;
        bool authenticated;
        bool pluginSignedIn;
        std::vector<std::string> calls;
        std::string_view line;
    };
    // Two conditions are checked in order. Without the glue's own flag the plug-in is not even
    // asked, although in the first row it would say yes. With the flag set, each of the three
    // requests asks IsSignedIn once and goes on only when the answer is yes, which gives three
    // calls in the second row and six in the third.
    const std::vector<Case> cases = {
        {"never signed in", false, true, {}, GS::kGcNotSignedIn},
        {"signed out since", true, false, {"IsSignedIn", "IsSignedIn", "IsSignedIn"}, GS::kGcSignedOut},
        {"signed in",
         true,
         true,
         {"IsSignedIn", "ReportAchievement", "IsSignedIn", "ShowAchievementsView", "IsSignedIn", "ReportScore"},
         GS::kGcReportingScore},
    };
    for (const Case& c : cases)
    {
        // The flag is written directly, because no sign-in answer would produce the pair
        // "authenticated here, signed out there".
        glue->authenticated = c.authenticated;
        Leaderboards::Answers().signedIn = c.pluginSignedIn;
        Leaderboards::Journal().Clear();
        log.Clear();
        glue->ReportAchievement(kGold);
        glue->ShowAchievements();
        glue->ReportScore(1200);
        EXPECT_EQ(Names(), c.calls) << c.name;
        EXPECT_TRUE(log.Contains(std::string(c.line))) << c.name;
    }
    // The journal is cleared at the start of each row, so these arguments come from the last one.
    // An unlocked achievement is reported with 100, and the score goes out with the configured
    // board.
    EXPECT_EQ(Args("ReportAchievement"), (std::vector<std::string>{"velmo.ach.StarsGold", "100"}));
    EXPECT_EQ(Args("ReportScore"), (std::vector<std::string>{"1200", "velmo.board.main"}));
}

TEST_F(GameCenterGlueTest, AnAchievementUnlockedWhileSignedOutNeverReachesTheServiceLater)
{
    // Unlock answers true when it newly stores the achievement and false when it was stored
    // before; no sign-in is needed for that.
    EXPECT_TRUE(Game::AchievementManager::Unlock(kHaul));
    EXPECT_TRUE(Game::AchievementManager::IsUnlocked(kHaul));
    SignIn();
    Leaderboards::Answers().metadata = {};
    EXPECT_EQ(Leaderboards::Journal().Count("ReportAchievement"), 0);
    EXPECT_FALSE(Game::AchievementManager::Unlock(kHaul));  // stored: not reported again either
    EXPECT_EQ(Leaderboards::Journal().Count("ReportAchievement"), 0);
}

TEST_F(GameCenterGlueTest, TheScoreIsWidenedBySignToSixtyFourBits)
{
    SignIn();
    // Negative scores show the difference: with its upper half filled with zeros, -1 would arrive
    // as 4294967295 and INT32_MIN as 2147483648.
    for (const auto& [score, text] : std::vector<std::pair<int32_t, std::string>>{
             {-1, "-1"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"}, {0, "0"}})
    {
        glue->ReportScore(score);
        EXPECT_EQ(Args("ReportScore"), (std::vector<std::string>{text, "velmo.board.main"})) << score;
    }
}

TEST_F(GameCenterGlueTest, TitlesAndDescriptionsComeFromTheLatestDescriptionsAndAreEmptyOtherwise)
{
    EXPECT_EQ(glue->AchievementTitle(kGold)->ToUtf8(), "");  // nothing arrived yet
    // Entries are matched by the full service id, the configured prefix followed by the
    // enumerator's name, so kGold finds "velmo.ach.StarsGold".
    listener->MetadataLoaded(Str(Leaderboards::MetadataJson(
        {{"velmo.ach.StarsGold", "Gold", "Three stars"}, {"velmo.ach.LongHaul", "Haul", "Long"}})));
    EXPECT_EQ(glue->AchievementTitle(kGold)->ToUtf8(), "Gold");
    EXPECT_EQ(glue->AchievementDescription(kHaul)->ToUtf8(), "Long");

    // The second list replaces the first.
    listener->MetadataLoaded(
        Str(Leaderboards::MetadataJson({{"velmo.ach.StarsGold", "Gold again", "d"}, {"velmo.ach.StarsGold", "x", "y"}})));
    // When an id occurs twice the first entry wins, yet both are kept, which is why the count
    // below is 2.
    EXPECT_EQ(glue->AchievementTitle(kGold)->ToUtf8(), "Gold again");
    EXPECT_EQ(glue->AchievementDescription(kGold)->ToUtf8(), "d");
    EXPECT_EQ(glue->AchievementTitle(kHaul)->ToUtf8(), "");
    // A number outside the enumeration gives empty text here and does not raise.
    EXPECT_EQ(glue->AchievementTitle(-1)->ToUtf8(), "");
    ASSERT_TRUE(glue->achievementMetadata);
    EXPECT_EQ(glue->achievementMetadata->GetCount(), 2);
}

TEST_F(GameCenterGlueTest, UnreadableDescriptionsAreOneErrorAndTheOnesKeptStay)
{
    listener->MetadataLoaded(Str(Leaderboards::MetadataJson({{"velmo.ach.StarsGold", "Gold", "Three stars"}})));
    struct Case
    {
        std::string text;
        std::string error;
    };
    // The error names the place that failed: the entry by its index, then the field where one is
    // missing or has the wrong type. The last row has a number where an object belongs, so only
    // the index can be given.
    const std::vector<Case> cases = {
        {"{broken", "achievement metadata: not JSON"},
        {"{\"identifier\":\"a\"}", "achievement metadata: not a list"},
        {"[{\"identifier\":\"a\",\"title\":\"t\"}]", "achievement metadata: [0].description"},
        {"[{\"identifier\":3,\"title\":\"t\",\"description\":\"d\"}]", "achievement metadata: [0].identifier"},
        {"[7]", "achievement metadata: [0]"},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        listener->MetadataLoaded(Str(c.text));
        EXPECT_TRUE(log.Contains(c.error)) << c.text;
        // A text that cannot be read changes nothing, so the title from the list loaded first is
        // still found.
        EXPECT_EQ(glue->AchievementTitle(kGold)->ToUtf8(), "Gold") << c.text;
    }
}

TEST_F(GameCenterGlueTest, SwitchedOffTheGlueCallsNothingLogsNothingAndListensToNothing)
{
    // The switch has to be off before the component is made, since a glue decides while starting
    // whether it subscribes to the listener.
    GameCenterGlue::supported = false;
    Ref<GameCenterGlue> off = Make<GameCenterGlue>("OtherGlue");
    off->Initialise();
    off->Authenticate();
    // The flag is set by hand so that the sign-in check cannot be what stops the three requests;
    // only the switch is left to do it.
    off->authenticated = true;
    off->ReportAchievement(kGold);
    off->ShowAchievements();
    off->ReportScore(5);
    EXPECT_TRUE(Leaderboards::Journal().Calls().empty());
    EXPECT_FALSE(log.Contains("Leaderboards:"));
    // The answer reaches only the glue that subscribed while the service was there.
    off->authenticated = false;
    listener->SignInSucceeded(Str(""));
    // The fixture's glue subscribed during SetUp and still receives the answer, although the
    // switch is off by now.
    EXPECT_TRUE(glue->get_IsAuthenticated());
    EXPECT_FALSE(off->authenticated);
}

TEST_F(GameCenterGlueTest, ConfigureRefusesAMissingOrTooLongSettingAndKeepsTheOldOnes)
{
    // These are the longest values accepted, 29 characters for the prefix and 44 for the board;
    // the first two rows below add one character to each.
    const std::string prefix29(29, 'p');
    const std::string board44(44, 'b');
    EXPECT_TRUE(GameCenterGlue::Configure(Str(prefix29), Str(board44)));
    struct Case
    {
        Ref<managed::String> prefix;
        Ref<managed::String> board;
        std::string_view setting;
    };
    const std::vector<Case> cases = {
        {Str(prefix29 + "p"), Str("b"), GS::kGcPrefixSetting},
        {Str("p"), Str(board44 + "b"), GS::kGcLeaderboardSetting},
        {nullptr, Str("b"), GS::kGcPrefixSetting},
        {Str("p"), nullptr, GS::kGcLeaderboardSetting},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        EXPECT_FALSE(GameCenterGlue::Configure(c.prefix, c.board)) << c.setting;
        EXPECT_TRUE(log.Contains(std::string(GS::kGcConfigureRefused) + std::string(c.setting))) << c.setting;
        // Both settings are checked before either is stored. In the row with the prefix "p" and a
        // board of 45 characters the prefix alone would be fine, but it is not taken over.
        EXPECT_EQ(GameCenterGlue::achievementPrefix->ToUtf8(), prefix29);
        EXPECT_EQ(GameCenterGlue::leaderboardId->ToUtf8(), board44);
    }
    // The id is the prefix and the enumerator's name with nothing in between, so a separator such
    // as a dot has to be part of the prefix.
    EXPECT_EQ(GameCenterGlue::AchievementServiceId(kGold)->ToUtf8(), prefix29 + "StarsGold");
}

TEST_F(GameCenterGlueTest, AnAchievementNumberOutsideTheEnumerationIsAnErrorAndNotReported)
{
    // With both sign-ins in place, the number itself is the only reason left to refuse the report.
    SignIn();
    glue->ReportAchievement(70);
    EXPECT_TRUE(log.Contains(std::string(GS::kGcUnknownAchievement) + "70"));
    EXPECT_EQ(Leaderboards::Journal().Count("ReportAchievement"), 0);
}

} // namespace game_center_glue_tests
