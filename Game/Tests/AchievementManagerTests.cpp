// The achievement façade on the real engine: each achievement unlocks once per installation (its flag in the
// preferences), numbers outside the enumeration are refused, a request for the achievements view waits for the
// sign-in, and a failed sign-in shows the advice dialog when the scene has an advice manager.
#include "Game/Tests/LanguageTestSupport.h"

#include "Game/Core/GameStrings.h"
#include "Game/Progress/AchievementId.h"
#include "Game/Progress/AchievementManager.h"
#include "Game/Screens/Advice/AdviceManager.h"
#include "Game/Services/GameCenterGlue.h"
#include "Game/Services/GlueListeners.h"

#include "Platform/Plugins/Leaderboards.h"

#include "ScriptApi/Device/PlayerPrefs.h"

#include <set>
#include <string>

namespace achievement_manager_tests {

using Game::AchievementManager;
using managed::Ref;
namespace GS = Game::GameStrings;

// Preferences, glue and listener calls below take managed strings, so literals and built keys pass
// through here.
Ref<managed::String> Text(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

// Reads the preference directly, under the key prefix followed by the decimal number, so a test
// sees what was stored and not what AchievementManager reports. The default of -1 means no flag,
// which keeps it apart from a stored 1 or 2.
int32_t StoredFlag(int32_t achievement)
{
    return VelmoEngine::PlayerPrefs::GetInt(Text(std::string(GS::kAchievementKeyPrefix) + std::to_string(achievement)),
                                            -1);
}

// Counts log entries that contain the text anywhere; an entry counts once however often the text
// occurs in it. Callers append the achievement's name or number to the message prefix to narrow
// the match.
size_t CountLines(LogCapture& log, std::string_view text)
{
    size_t count = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.message.find(text) != std::string::npos)
            ++count;
    return count;
}

// The pending request is a static member, so it would leak from one test into the next. It is
// cleared on both sides of each test.
class AchievementManagerTest : public Game::Tests::LanguageTest
{
protected:
    void SetUp() override
    {
        LanguageTest::SetUp();
        AchievementManager::showAchievementsPending = false;
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the flag goes first, then the base fixture is torn down.
        AchievementManager::showAchievementsPending = false;
        LanguageTest::TearDown();
    }
};

TEST_F(AchievementManagerTest, AnAchievementUnlocksOnceAndItsFlagOutlivesTheSession)
{
    const int32_t id = static_cast<int32_t>(Game::AchievementId::FlyerCatcher);
    // Needs preferences that hold no flag for this achievement yet.
    EXPECT_FALSE(AchievementManager::IsUnlocked(id));
    EXPECT_TRUE(AchievementManager::Unlock(id));
    EXPECT_EQ(StoredFlag(id), 1);
    EXPECT_TRUE(AchievementManager::IsUnlocked(id));
    EXPECT_EQ(CountLines(log, std::string(GS::kAchievementUnlocked) + "FlyerCatcher"), 1u);

    EXPECT_FALSE(AchievementManager::Unlock(id)) << "a repeat does nothing";
    // The asked line is logged on every call, the unlocked line only on a real unlock. After two
    // calls the counts are therefore 2 and 1.
    EXPECT_EQ(CountLines(log, std::string(GS::kAchievementUnlockAsked) + "FlyerCatcher"), 2u);
    EXPECT_EQ(CountLines(log, std::string(GS::kAchievementUnlocked) + "FlyerCatcher"), 1u);

    // A later run reads the stored flag: only 1 counts as unlocked.
    VelmoEngine::PlayerPrefs::SetInt(Text(std::string(GS::kAchievementKeyPrefix) + "5"), 2);
    EXPECT_FALSE(AchievementManager::IsUnlocked(5));
    VelmoEngine::PlayerPrefs::SetInt(Text(std::string(GS::kAchievementKeyPrefix) + "5"), 1);
    // The stored value decides: with 2 the achievement counted as locked, with 1 Unlock answers
    // false as for a repeat.
    EXPECT_FALSE(AchievementManager::Unlock(5));
}

TEST_F(AchievementManagerTest, NumbersOutsideTheEnumerationAreRefusedWithAnError)
{
    // Valid numbers run from 0 to kAchievementCount - 1, so these are the neighbours on both sides
    // and the lowest int32_t.
    for (int32_t id : {-1, Game::kAchievementCount, INT32_MIN})
    {
        SCOPED_TRACE(id);
        // Cleared for each number, so the single error counted below belongs to this round.
        log.Clear();
        EXPECT_FALSE(AchievementManager::Unlock(id));
        EXPECT_EQ(CountLines(log, std::string(GS::kAchievementUnknown) + std::to_string(id)), 1u);
        EXPECT_EQ(StoredFlag(id), -1) << "nothing stored";
    }
}

TEST_F(AchievementManagerTest, EveryNumberHasItsOwnName)
{
    std::set<std::string_view> names;
    for (int32_t id = 0; id < Game::kAchievementCount; ++id)
    {
        EXPECT_FALSE(Game::AchievementName(id).empty()) << id;
        // The set compares the text of the names, so two numbers sharing a name would leave it
        // smaller than kAchievementCount.
        names.insert(Game::AchievementName(id));
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(Game::kAchievementCount));
    EXPECT_TRUE(Game::AchievementName(-1).empty());
    // The last number is 69, as the lookup below shows. An achievement appended after it makes 70
    // valid and this check fail.
    EXPECT_TRUE(Game::AchievementName(70).empty());
    // The managed enumeration carries the same names.
    int64_t value = -1;
    EXPECT_TRUE(managed::ClassOf<Game::AchievementId>()->FindEnumValue("AllWavesEarly", &value));
    EXPECT_EQ(value, 69);
}

TEST_F(AchievementManagerTest, ARequestForTheViewWaitsForTheSignInAndIsServedOnce)
{
    Ref<Game::GameCenterGlue> glue = Make<Game::GameCenterGlue>("GameCenterGlue");
    glue->authenticated = false;
    AchievementManager::ShowAchievements();
    // Two requests collapse into one flag, so a single sign-in settles both.
    AchievementManager::ShowAchievements();
    EXPECT_TRUE(AchievementManager::showAchievementsPending);
    AchievementManager::OnSignedIn();
    EXPECT_FALSE(AchievementManager::showAchievementsPending);
    AchievementManager::OnSignedIn();  // without a request: nothing to show
    EXPECT_FALSE(AchievementManager::showAchievementsPending);

    // Set by hand in place of a real sign-in; from here a request is served without waiting.
    glue->authenticated = true;
    EXPECT_TRUE(AchievementManager::IsReady());
    AchievementManager::ShowAchievements();
    EXPECT_FALSE(AchievementManager::showAchievementsPending) << "signed in: shown at once";
}

TEST_F(AchievementManagerTest, AFailedSignInShowsTheAdviceOnlyForAWaitingRequest)
{
    SetTexts(std::string(GS::kGmAdviceSection), {{std::string(GS::kAchievementSignInTitleKey), "No sign-in"},
                                                  {std::string(GS::kAchievementSignInTextKey), "Try later"}});
    Make<Game::GameCenterGlue>("GameCenterGlue");
    Ref<Game::AdviceManager> advice = Make<Game::AdviceManager>(std::string(GS::kAchievementAdviceObject));

    AchievementManager::OnSignInFailed();
    EXPECT_FALSE(advice->IsShowing()) << "no request waiting";

    // Pretends that another advice is already open, to show that the failure handler closes it
    // before opening the dialog.
    advice->adviceShown = true;
    AchievementManager::ShowAchievements();
    AchievementManager::OnSignInFailed();
    EXPECT_FALSE(AchievementManager::showAchievementsPending);
    EXPECT_FALSE(advice->adviceShown) << "the open advice is closed first";
    // Stops the test here if no dialog is up, because title and body are dereferenced next.
    ASSERT_EQ(advice->shown, Game::AdviceManager::kDialog);
    EXPECT_EQ(advice->title->ToUtf8(), "No sign-in");
    EXPECT_EQ(advice->body->ToUtf8(), "Try later");
    advice->Close();
    EXPECT_FALSE(advice->IsShowing());
}

// Without an advice manager the failure still clears the request and logs one error. The later
// sign-in finds nothing waiting and adds no second one.
TEST_F(AchievementManagerTest, AFailedSignInWithoutAnAdviceManagerDropsTheRequestWithAnError)
{
    Make<Game::GameCenterGlue>("GameCenterGlue");
    AchievementManager::ShowAchievements();
    AchievementManager::OnSignInFailed();
    EXPECT_FALSE(AchievementManager::showAchievementsPending);
    EXPECT_EQ(CountLines(log, GS::kAchievementNoAdvice), 1u);
    AchievementManager::OnSignedIn();
    EXPECT_EQ(CountLines(log, GS::kAchievementNoAdvice), 1u);
}

TEST_F(AchievementManagerTest, TheLeaderboardHearsOfEachAchievementOnceAndOfTheViewAfterTheSignIn)
{
    using plugins::Leaderboards;
    // The journal and plugin state are static, so they are reset before the test and again at its
    // end.
    Leaderboards::Reset();
    ASSERT_TRUE(Game::GameCenterGlue::Configure(Text("velmo.ach."), Text("velmo.board.main")));
    Ref<Game::GameCenterGlue> glue = Make<Game::GameCenterGlue>("GameCenterGlue");
    Ref<Game::LeaderboardsListener> listener = Game::LeaderboardsListener::get_Instance();
    Step();
    // Drops whatever the set-up and the step recorded, so the counts below start at 0.
    Leaderboards::Journal().Clear();

    AchievementManager::ShowAchievements();  // not signed in: waits, and asks to sign in
    EXPECT_EQ(Leaderboards::Journal().Count("ShowAchievementsView"), 0);
    // The listener's callback reaches the achievement manager: the waiting request is served and
    // its flag cleared.
    listener->SignInSucceeded(Text(""));
    EXPECT_EQ(Leaderboards::Journal().Count("ShowAchievementsView"), 1);
    EXPECT_FALSE(AchievementManager::showAchievementsPending);

    EXPECT_TRUE(AchievementManager::Unlock(static_cast<int32_t>(Game::AchievementId::BigCombo)));
    EXPECT_FALSE(AchievementManager::Unlock(static_cast<int32_t>(Game::AchievementId::BigCombo)));
    // Two unlocks give one report. The assertion also guards the dereference of the last entry
    // below, whose id is the configured prefix "velmo.ach." plus the name "BigCombo".
    ASSERT_EQ(Leaderboards::Journal().Count("ReportAchievement"), 1);
    EXPECT_EQ(Leaderboards::Journal().Last("ReportAchievement")->args[0], "velmo.ach.BigCombo");
    Leaderboards::Reset();
}

} // namespace achievement_manager_tests
