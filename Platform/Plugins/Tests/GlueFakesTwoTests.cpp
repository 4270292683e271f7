// The social-network SDK, attribution tracker and short-message fakes: their journals, the answers tests set
// and the result messages they post.
#include "Platform/Plugins/JsonReader.h"
#include "Platform/Plugins/ShortMessages.h"
#include "Platform/Plugins/SocialSdk.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glue_fakes_two_tests {

using plugins::AttributionTracker;
using plugins::ShortMessages;
using plugins::SocialSdk;

struct Posted
{
    std::string object, method, text;
};

// A function-local static, since Capture has no fixture to store into. It outlives a test, so
// SetUp clears it.
std::vector<Posted>& Messages()
{
    static std::vector<Posted> messages;
    return messages;
}

void Capture(const char* object, const char* method, const char* text)
{
    Messages().push_back(Posted{object, method, text});
}

// Routes posted messages into Messages() and starts each test from reset fakes with both listeners
// named. TearDown restores just the poster; the fakes keep their last state until the next SetUp
// resets them.
class GlueFakesTwoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = plugins::GetMessagePoster();
        plugins::SetMessagePoster(&Capture);
        Messages().clear();
        SocialSdk::Reset();
        AttributionTracker::Reset();
        ShortMessages::Reset();
        // Has to follow the resets, which clear the listener names.
        SocialSdk::SetListener("Social");
        ShortMessages::SetListener("Short");
    }
    void TearDown() override { plugins::SetMessagePoster(previous); }

    // The last social result, read back through the JSON reader.
    struct Result
    {
        // No test here uses -1 as a request number, so it marks a result that could not be read.
        int64_t request = -1;
        bool hasError = false;
        std::string error, text;
    };
    // Decodes the newest message into plain fields. It uses EXPECT with an early return because
    // the ASSERT macros cannot be used in a function that returns a value.
    static Result LastResult()
    {
        Result out;
        EXPECT_FALSE(Messages().empty());
        if (Messages().empty())
            return out;
        EXPECT_EQ(Messages().back().object, "Social");
        EXPECT_EQ(Messages().back().method, SocialSdk::kResultMethod);
        const auto table = managed::As<managed::Hashtable>(plugins::JsonReader::Parse(Messages().back().text));
        EXPECT_TRUE(table);
        if (!table)
            return out;
        // A number that cannot be unboxed as a 64-bit integer also ends up as -1.
        out.request = managed::Unbox<int64_t>(table->Get(managed::String::FromUtf8("request"))).value_or(-1);
        // A JSON null gives no string here, so hasError is false. An error sent as an empty string
        // would still set hasError, which keeps the two cases distinct.
        const auto error = managed::As<managed::String>(table->Get(managed::String::FromUtf8("error")));
        out.hasError = static_cast<bool>(error);
        out.error = error ? error->ToUtf8() : "";
        const auto text = managed::As<managed::String>(table->Get(managed::String::FromUtf8("text")));
        // The marker separates a missing text from one that is present but empty.
        out.text = text ? text->ToUtf8() : "<none>";
        return out;
    }

    plugins::MessagePoster previous = nullptr;
};

TEST_F(GlueFakesTwoTest, SocialQueriesAnswerWhatTheTestSetAndAreJournalled)
{
    SocialSdk::Answer().userId = "user-7";
    SocialSdk::Answer().accessToken = "tok";
    EXPECT_FALSE(SocialSdk::IsLoggedIn());
    SocialSdk::Answer().loggedIn = true;
    EXPECT_TRUE(SocialSdk::IsLoggedIn());
    EXPECT_EQ(SocialSdk::UserId(), "user-7");
    EXPECT_EQ(SocialSdk::AccessToken(), "tok");
    EXPECT_EQ(SocialSdk::Journal().Count("isLoggedIn"), 2);
    EXPECT_EQ(SocialSdk::Journal().Calls().back().name, "accessToken");
    // The queries answer through their return value and post nothing to the listener.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(GlueFakesTwoTest, LogInAnswersItsRequestWithTheErrorOrLogsThePlayerIn)
{
    struct Case
    {
        std::string error;
        bool logsIn;
        bool loggedInAfter;
    };
    // The first row sets loginLogsIn together with an error to show that the error wins. The last
    // row succeeds without an error and still leaves the player logged out.
    for (const Case& c : {Case{"denied", true, false}, Case{"", true, true}, Case{"", false, false}})
    {
        SCOPED_TRACE(c.error + (c.logsIn ? " logs in" : " stays out"));
        // Drops the login left by an earlier row. It also clears the listener, which LastResult
        // expects to be "Social", so the name is set again.
        SocialSdk::Reset();
        SocialSdk::SetListener("Social");
        SocialSdk::Answer().loginError = c.error;
        SocialSdk::Answer().loginLogsIn = c.logsIn;
        SocialSdk::LogIn("publish", 5);
        const Result result = LastResult();
        EXPECT_EQ(result.request, 5);
        EXPECT_EQ(result.hasError, !c.error.empty());
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(SocialSdk::Answer().loggedIn, c.loggedInAfter);
        // Stops the test before the next line would dereference a null call.
        ASSERT_TRUE(SocialSdk::Journal().Last("logIn"));
        EXPECT_EQ(SocialSdk::Journal().Last("logIn")->args, (std::vector<std::string>{"publish", "5"}));
    }
}

TEST_F(GlueFakesTwoTest, GraphRequestsJournalTheirFormAndAnswerByMethod)
{
    SocialSdk::Answer().getText = R"({"data":[{"x":"1"}]})";
    // Holds quotes, a newline, a backslash and a control byte, so the result message is valid JSON
    // only if the text is escaped.
    SocialSdk::Answer().postText = "posted \"quoted\"\nline\\\x01";
    SocialSdk::GraphRequest("me/permissions", "GET", nullptr, 1);
    EXPECT_EQ(SocialSdk::Journal().Last("graphRequest")->args,
              (std::vector<std::string>{"me/permissions", "GET", "1", "null"}));
    Result result = LastResult();
    EXPECT_FALSE(result.hasError);
    EXPECT_EQ(result.text, SocialSdk::Answer().getText);

    // The first value contains an equals sign itself. It is journalled as "level=addr?id=2",
    // joined without escaping, so a reader must split at the first sign.
    const SocialSdk::Form form{{"level", "addr?id=2"}, {"access_token", "tok"}};
    SocialSdk::GraphRequest("me/story", "POST", &form, 2);
    EXPECT_EQ(SocialSdk::Journal().Last("graphRequest")->args,
              (std::vector<std::string>{"me/story", "POST", "2", "level=addr?id=2", "access_token=tok"}));
    result = LastResult();
    EXPECT_EQ(result.request, 2);
    EXPECT_EQ(result.text, SocialSdk::Answer().postText);  // escaped and read back whole

    SocialSdk::Answer().postError = "quota";
    SocialSdk::GraphRequest("me/story", "POST", &form, 3);
    result = LastResult();
    EXPECT_TRUE(result.hasError);
    EXPECT_EQ(result.error, "quota");
    // The error does not replace the text: a failed POST delivers both.
    EXPECT_EQ(result.text, SocialSdk::Answer().postText);
}

TEST_F(GlueFakesTwoTest, FeedDialogJournalsItsTextsPropertiesAndRequest)
{
    SocialSdk::Answer().feedText = "feed-1";
    // Ten texts, empty ones included, so "null" for the missing properties lands at index 10 and
    // the request number at index 11.
    const std::vector<std::string> texts{"u", "link", "", "", "message", "pic", "", "", "", ""};
    SocialSdk::FeedDialog(texts, nullptr, 9);
    std::vector<std::string> expected = texts;
    expected.push_back("null");
    expected.push_back("9");
    EXPECT_EQ(SocialSdk::Journal().Last("feedDialog")->args, expected);
    const Result result = LastResult();
    EXPECT_EQ(result.request, 9);
    EXPECT_FALSE(result.hasError);
    EXPECT_EQ(result.text, "feed-1");
}

TEST_F(GlueFakesTwoTest, AttributionEventsAreJournalledWithTheirParameters)
{
    const SocialSdk::Form parameters{{"level", "2"}};
    AttributionTracker::RecordEvent("Won", &parameters);
    AttributionTracker::RecordEvent("Post", nullptr);
    ASSERT_EQ(AttributionTracker::Journal().Count("recordEvent"), 2);
    EXPECT_EQ(AttributionTracker::Journal().Calls()[0].args, (std::vector<std::string>{"Won", "level=2"}));
    // Without parameters the token stands alone; no "null" is added as it is for a graph request.
    EXPECT_EQ(AttributionTracker::Journal().Calls()[1].args, (std::vector<std::string>{"Post"}));
    AttributionTracker::Reset();
    EXPECT_TRUE(AttributionTracker::Journal().Calls().empty());
}

TEST_F(GlueFakesTwoTest, ShortMessageOperationsRaiseTheirEventsAtTheListener)
{
    // The function pointers accept the lambdas below because those capture nothing. One sets the
    // answers, the other makes the call.
    struct Case
    {
        const char* name;
        void (*set)(ShortMessages::Answers&);
        void (*call)();
        std::string method, text;
    };
    // The first row changes nothing: by default loginUser is empty, so the dialog fails with the
    // default error "cancelled".
    const Case cases[] = {
        {"login fails", [](ShortMessages::Answers&) {}, [] { ShortMessages::ShowLoginDialog(); },
         ShortMessages::kLoginFailed, "cancelled"},
        {"login succeeds", [](ShortMessages::Answers& a) { a.loginUser = "ann"; },
         [] { ShortMessages::ShowLoginDialog(); }, ShortMessages::kLoginSucceeded, "ann"},
        {"status finishes", [](ShortMessages::Answers& a) { a.statusResult = R"({"id":"4"})"; },
         [] { ShortMessages::PostStatusUpdate("hello"); }, ShortMessages::kRequestFinished, R"({"id":"4"})"},
        {"status fails", [](ShortMessages::Answers& a) { a.statusError = "duplicate"; },
         [] { ShortMessages::PostStatusUpdate("hello"); }, ShortMessages::kRequestFailed, "duplicate"},
        {"compose sent", [](ShortMessages::Answers&) {}, [] { ShortMessages::ShowComposeDialog("hi", "", ""); },
         ShortMessages::kComposeFinished, "true"},
        {"compose cancelled", [](ShortMessages::Answers& a) { a.composeSent = false; },
         [] { ShortMessages::ShowComposeDialog("hi", "", ""); }, ShortMessages::kComposeFinished, "false"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this the user "ann" or the error "duplicate" would stay set for later rows. The
        // reset clears the listener too, hence the next line.
        ShortMessages::Reset();
        ShortMessages::SetListener("Short");
        Messages().clear();
        c.set(ShortMessages::Answer());
        c.call();
        // Exactly one event per operation, checked with ASSERT because the lines below index the
        // first message.
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0].object, "Short");
        EXPECT_EQ(Messages()[0].method, c.method);
        EXPECT_EQ(Messages()[0].text, c.text);
    }
    // The reset in the loop leaves just the last row's journal, so this relies on that row being a
    // compose call.
    EXPECT_TRUE(ShortMessages::Journal().Last("composeDialog"));
    EXPECT_EQ(ShortMessages::Journal().Last("composeDialog")->args, (std::vector<std::string>{"hi", "", ""}));
}

TEST_F(GlueFakesTwoTest, ShortMessageLoginFollowsTheDialogAndInitialiseIsJournalled)
{
    ShortMessages::Initialise("key", "secret");
    EXPECT_EQ(ShortMessages::Journal().Last("initialise")->args, (std::vector<std::string>{"key", "secret"}));
    EXPECT_FALSE(ShortMessages::IsLoggedIn());
    ShortMessages::Answer().loginUser = "ann";
    ShortMessages::ShowLoginDialog();
    EXPECT_TRUE(ShortMessages::IsLoggedIn());
    // With no user to log in, the next dialog fails, and that failure logs the player out again.
    ShortMessages::Answer().loginUser.clear();
    ShortMessages::ShowLoginDialog();
    EXPECT_FALSE(ShortMessages::IsLoggedIn());
    // Counts the three direct queries; the dialogs change the login state without adding an entry
    // of this name.
    EXPECT_EQ(ShortMessages::Journal().Count("isLoggedIn"), 3);
}

TEST_F(GlueFakesTwoTest, WithoutAPosterAnswersAreDroppedAndCounted)
{
    plugins::SetMessagePoster(nullptr);
    // The test compares against a starting count, so messages dropped earlier in the process do
    // not matter.
    const int32_t before = plugins::DroppedMessageCount();
    SocialSdk::LogIn("scope", 1);
    ShortMessages::PostStatusUpdate("x");
    // One drop for the login result and one for the status update's event.
    EXPECT_EQ(plugins::DroppedMessageCount(), before + 2);
    EXPECT_TRUE(Messages().empty());
    // Journalling comes before the answer, so the call is on record even though its message went
    // nowhere.
    EXPECT_EQ(SocialSdk::Journal().Count("logIn"), 1);
}

} // namespace glue_fakes_two_tests
