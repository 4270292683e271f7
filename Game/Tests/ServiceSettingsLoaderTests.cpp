// The game bundle's service settings: read into the leaderboard, social and sharing glue, or refused whole with
// one error naming the resource.
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Core/GameStrings.h"
#include "Game/Demo/ServiceSettingsLoader.h"
#include "Game/Services/GameCenterGlue.h"
#include "Game/Services/ShareManager.h"
#include "Game/Services/SocialNetworkGlue.h"

#include <gtest/gtest.h>

#include <string>

namespace ServiceSettingsLoaderTestsLocal {

using namespace Game;

// A null reference becomes "(none)", so a setting that was left unset fails EXPECT_EQ with a
// readable mismatch instead of a null dereference.
std::string Utf8(const managed::Ref<managed::String>& text)
{
    return text ? text->ToUtf8() : std::string("(none)");
}

// All seven values differ, so a value that lands in the wrong glue field fails its comparison.
const char* const kGoodSettings = R"({"leaderboards": {"achievementPrefix": "org.demo.ach.", "leaderboard": "org.demo.board"},
  "socialNetwork": {"loginScope": "publish", "feedLink": "https://demo.example/"},
  "sharing": {"consumerKey": "key-1", "consumerSecret": "secret-1", "announceEventToken": "an01"}})";

// The glues keep their settings in static members, which outlive a test. The fixture clears them
// before each test, so "nothing configured" can be checked against null, and after it, so the demo
// values do not reach tests that run later.
class ServiceSettingsLoaderTest : public Tests::GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        Clear();
    }
    void TearDown() override
    {
        Clear();
        GameLevelTest::TearDown();
    }
    static void Clear()
    {
        GameCenterGlue::achievementPrefix = nullptr;
        GameCenterGlue::leaderboardId = nullptr;
        SocialNetworkGlue::Reset();
        ShareManager::Reset();
    }
    // Stores the text under the resource name the loader looks up. Calling it again replaces the
    // earlier text, which the loop over bad files relies on.
    void Settings(const std::string& text)
    {
        SetResource(std::string(GameStrings::kServicesResource), MakeTextAsset(text, "services"));
    }
};

TEST_F(ServiceSettingsLoaderTest, SettingsReachEveryGlue)
{
    Settings(kGoodSettings);
    EXPECT_TRUE(ApplyServiceSettings());
    EXPECT_EQ(Utf8(GameCenterGlue::achievementPrefix), "org.demo.ach.");
    EXPECT_EQ(Utf8(GameCenterGlue::leaderboardId), "org.demo.board");
    EXPECT_EQ(Utf8(SocialNetworkGlue::loginScope), "publish");
    EXPECT_EQ(Utf8(SocialNetworkGlue::feedLink), "https://demo.example/");
    EXPECT_EQ(Utf8(ShareManager::consumerKey), "key-1");
    EXPECT_EQ(Utf8(ShareManager::consumerSecret), "secret-1");
    EXPECT_EQ(Utf8(ShareManager::announceEventToken), "an01");
    // The secret is a setting, never a log line.
    EXPECT_FALSE(log.Contains("secret-1"));
}

// Each bad file: an error naming the resource and what is wrong, and no glue configured.
TEST_F(ServiceSettingsLoaderTest, ABadSettingsFileConfiguresNothing)
{
    struct Case
    {
        const char* text;  // null: no resource
        // A fragment the log must contain, not the whole message.
        const char* shown;
    };
    // The rows go from no resource, through text that does not parse and an array where an object
    // is needed, to single bad sections. In the last two the leaderboards section is complete and
    // a later section is absent or a number. The null checks below then show that nothing is
    // stored until the whole file has been accepted: "p." must not reach achievementPrefix.
    const Case cases[] = {
        {nullptr, "services: no such text resource"},
        {"{not json", "services: not JSON"},
        {"[1, 2]", "services"},
        {R"({"socialNetwork": {}, "sharing": {}})", "leaderboards"},
        {R"({"leaderboards": {"achievementPrefix": "p."}, "socialNetwork": {}, "sharing": {}})", "leaderboard"},
        {R"({"leaderboards": {"achievementPrefix": 3, "leaderboard": "b"}, "socialNetwork": {}, "sharing": {}})",
         "achievementPrefix"},
        {R"({"leaderboards": {"achievementPrefix": "p.", "leaderboard": "b"}, "sharing": {}})", "socialNetwork"},
        {R"({"leaderboards": {"achievementPrefix": "p.", "leaderboard": "b"}, "socialNetwork": {}, "sharing": 7})",
         "sharing"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text ? c.text : "(no resource)");
        // Without this, a message from an earlier row could satisfy the check: "services" appears
        // in the first row's error too.
        log.Clear();
        if (c.text)
            Settings(c.text);
        else
            SetResource(std::string(GameStrings::kServicesResource), nullptr);
        EXPECT_FALSE(ApplyServiceSettings());
        EXPECT_TRUE(log.Contains(c.shown)) << log.Console();
        EXPECT_FALSE(GameCenterGlue::achievementPrefix);
        EXPECT_FALSE(GameCenterGlue::leaderboardId);
        EXPECT_FALSE(ShareManager::consumerKey);
    }
}

} // namespace ServiceSettingsLoaderTestsLocal
