// The recording SDK, leaderboards and device-utilities fakes: their journals, the answers tests set, and the
// device's events posted as messages to the listener object.
#include "Platform/Plugins/DeviceUtilities.h"
#include "Platform/Plugins/JsonReader.h"
#include "Platform/Plugins/JsonText.h"
#include "Platform/Plugins/Leaderboards.h"
#include "Platform/Plugins/RecordingSdk.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Collections.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace glue_fakes_one_tests {

using plugins::DeviceUtilities;
using plugins::Leaderboards;
using plugins::RecordingSdk;

// One message as the poster received it. The defaulted comparison lets a test check the whole
// outbox, order included, against a list.
struct Posted
{
    std::string object;
    std::string method;
    std::string text;
    bool operator==(const Posted&) const = default;
};

// Lives outside the fixture because Capture is a plain function without access to a test object.
// SetUp has to empty it, since it lasts as long as the process.
std::vector<Posted>& Outbox()
{
    static std::vector<Posted> s_Posted;
    return s_Posted;
}

void Capture(const char* object, const char* method, const char* text)
{
    // The C strings are copied into std::string members, so an entry does not depend on the
    // sender's buffers.
    Outbox().push_back({object, method, text});
}

// The arguments of the journal's last call of that name; none: a marker that matches no arguments.
std::vector<std::string> Args(const plugins::CallJournal& journal, const std::string& name)
{
    // Last gives null when no such call was made. The marker, for example "(no SetMetadata)", then
    // makes the comparison fail with a readable text instead of a null dereference.
    const plugins::PluginCall* call = journal.Last(name);
    return call ? call->args : std::vector<std::string>{"(no " + name + ")"};
}

// Puts Capture in the poster's place for the length of a test and resets the three fakes on both
// sides of it. Their state is static, so without this the answers, alerts and journals of one test
// would reach the next.
class GlueFakesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must be read before the poster is replaced, or TearDown would put Capture back instead
        // of the earlier poster.
        m_Previous = plugins::GetMessagePoster();
        plugins::SetMessagePoster(&Capture);
        Outbox().clear();
        RecordingSdk::Reset();
        Leaderboards::Reset();
        DeviceUtilities::Reset();
    }
    void TearDown() override
    {
        plugins::SetMessagePoster(m_Previous);
        RecordingSdk::Reset();
        Leaderboards::Reset();
        DeviceUtilities::Reset();
    }

    // Lists the call names in the order they were made, so one comparison checks both which calls
    // were journalled and their sequence.
    static std::vector<std::string> Names(const plugins::CallJournal& journal)
    {
        std::vector<std::string> names;
        for (const plugins::PluginCall& call : journal.Calls())
            names.push_back(call.name);
        return names;
    }

private:
    plugins::MessagePoster m_Previous = nullptr;
};

TEST_F(GlueFakesTest, JsonTextEscapesQuotesBackslashesAndControlCharactersAndReadsBack)
{
    const std::vector<std::string> titles = {"OK", "say \"hi\"", "a\\b", "line\nbreak\x01", "caf\xc3\xa9", ""};
    const std::string json = plugins::JsonStringArray(titles);
    EXPECT_EQ(json, "[\"OK\",\"say \\\"hi\\\"\",\"a\\\\b\",\"line\\nbreak\\u0001\",\"caf\xc3\xa9\",\"\"]");
    const auto list = managed::As<managed::ArrayList>(plugins::JsonReader::Parse(json));
    // These two checks stop the test on failure, because the loop below dereferences the list and
    // reads six items from it.
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetCount(), 6);
    // Reading back proves that the escapes decode to the original bytes, not just that the text
    // looks as expected.
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(managed::As<managed::String>(list->GetItem(i))->ToUtf8(), titles[static_cast<size_t>(i)]);
    EXPECT_EQ(plugins::JsonStringArray({}), "[]");
}

TEST_F(GlueFakesTest, TheRecordingSdkJournalsEveryCallAndTracksPauseWhileRecording)
{
    // Differs from the default false, so the query below can pass only if it reads the answers.
    RecordingSdk::Answers().singleCore = true;
    EXPECT_TRUE(RecordingSdk::IsSupported());
    EXPECT_TRUE(RecordingSdk::IsRecordingSupported());
    EXPECT_TRUE(RecordingSdk::IsSingleCore());
    RecordingSdk::PauseRecording();  // not recording: stays unpaused
    EXPECT_FALSE(RecordingSdk::IsPaused());
    RecordingSdk::StartRecording();
    RecordingSdk::SetMetadata("level", -3);
    RecordingSdk::PauseRecording();
    EXPECT_TRUE(RecordingSdk::IsPaused());
    RecordingSdk::ResumeRecording();
    EXPECT_FALSE(RecordingSdk::IsPaused());
    // Leaves the recording paused on purpose, so that the next check shows StopRecording clearing
    // the pause as well.
    RecordingSdk::PauseRecording();
    RecordingSdk::StopRecording();
    EXPECT_FALSE(RecordingSdk::IsPaused());
    RecordingSdk::SetLowMemoryDevice(true);
    RecordingSdk::SetTargetFrameRate(20);
    RecordingSdk::OpenServiceUi();
    RecordingSdk::PlayLastRecording();

    const plugins::CallJournal& journal = RecordingSdk::Journal();
    // The first PauseRecording had no effect on the state but still appears: the journal records
    // calls, not their outcome. IsPaused is journalled too, so an added query changes this list.
    EXPECT_EQ(Names(journal),
              (std::vector<std::string>{"IsSupported", "IsRecordingSupported", "IsSingleCore", "PauseRecording",
                                        "IsPaused", "StartRecording", "SetMetadata", "PauseRecording", "IsPaused",
                                        "ResumeRecording", "IsPaused", "PauseRecording", "StopRecording", "IsPaused",
                                        "SetLowMemoryDevice", "SetTargetFrameRate", "OpenServiceUi",
                                        "PlayLastRecording"}));
    // The value is written as a JSON number with its sign, without quotes.
    EXPECT_EQ(Args(journal, "SetMetadata"), (std::vector<std::string>{"{\"level\":-3}"}));
    EXPECT_EQ(Args(journal, "SetLowMemoryDevice"), (std::vector<std::string>{"true"}));
    EXPECT_EQ(Args(journal, "SetTargetFrameRate"), (std::vector<std::string>{"20"}));
}

TEST_F(GlueFakesTest, TheRecordingSdksEventsGoToItsListenerAndNowhereWithoutOne)
{
    // No listener is set after SetUp, so the raise answers false and the outbox stays empty.
    EXPECT_FALSE(RecordingSdk::RaiseRecorderReady());
    EXPECT_TRUE(Outbox().empty());
    RecordingSdk::SetListenerObject("Listener");
    EXPECT_TRUE(RecordingSdk::RaiseRecorderReady());
    EXPECT_TRUE(RecordingSdk::RaiseThumbnailReady("/tmp/thumb.png"));
    // The event's method tells the two messages apart; the ready event carries an empty text.
    EXPECT_EQ(Outbox(), (std::vector<Posted>{{"Listener", RecordingSdk::kReadyMethod, ""},
                                             {"Listener", RecordingSdk::kThumbnailMethod, "/tmp/thumb.png"}}));
}

TEST_F(GlueFakesTest, AThumbnailLoadAnswersAtOnceWithTheFilesBytesOrWhyNot)
{
    const std::string path = ::testing::TempDir() + "glue_fakes_thumb.bin";
    const std::string emptyPath = ::testing::TempDir() + "glue_fakes_empty.bin";
    {
        // The temporary streams close at the end of their statements, so the four bytes are on
        // disk before the load. The second statement writes nothing and just creates an empty
        // file.
        std::ofstream(path, std::ios::binary) << "PNG!";
        std::ofstream(emptyPath, std::ios::binary);
    }
    // In each row exactly one of bytes and error is filled, matching the one callback expected to
    // run.
    struct Case
    {
        std::string path;
        std::string setError;
        std::string bytes;
        std::string error;
    };
    // The last row names the readable file but also sets an error, which shows that the set error
    // wins over the file's content.
    const std::vector<Case> cases = {
        {path, "", "PNG!", ""},
        {emptyPath, "", "", "the thumbnail " + emptyPath + " is empty"},
        {path + ".missing", "", "", "cannot read the thumbnail " + path + ".missing"},
        {path, "disk full", "", "disk full"},
    };
    for (const Case& c : cases)
    {
        // Assigned on every pass, empty text included, so the error of one row cannot carry over
        // into another.
        RecordingSdk::Answers().thumbnailError = c.setError;
        std::string bytes;
        std::string error;
        // Counted by both callbacks, so a load that answers twice or not at all fails the test,
        // even if the texts happen to match.
        int answers = 0;
        // The callbacks write to locals of this pass by reference. That works because the load
        // answers before it returns; a later answer would also miss the checks below.
        RecordingSdk::LoadThumbnail(
            c.path,
            [&](const std::vector<uint8_t>& data) {
                bytes.assign(data.begin(), data.end());
                ++answers;
            },
            [&](const std::string& reason) {
                error = reason;
                ++answers;
            });
        EXPECT_EQ(answers, 1) << c.path;
        EXPECT_EQ(bytes, c.bytes) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
        // The path is journalled for failed loads as well.
        EXPECT_EQ(Args(RecordingSdk::Journal(), "LoadThumbnail"), (std::vector<std::string>{c.path}));
    }
    std::remove(path.c_str());
    std::remove(emptyPath.c_str());
}

TEST_F(GlueFakesTest, SignInAnswersByMessageAsTheTestSetsIt)
{
    Leaderboards::SetListenerObject("Boards");
    EXPECT_FALSE(Leaderboards::IsSignedIn());
    Leaderboards::Answers().signInOutcome = Leaderboards::SignIn::Fails;
    Leaderboards::Answers().signInError = "no network";
    Leaderboards::Authenticate();
    EXPECT_FALSE(Leaderboards::IsSignedIn());
    // NoAnswer stands for a sign-in that is never answered: the player stays signed out and no
    // message is posted.
    Leaderboards::Answers().signInOutcome = Leaderboards::SignIn::NoAnswer;
    Leaderboards::Authenticate();
    EXPECT_FALSE(Leaderboards::IsSignedIn());
    Leaderboards::Answers().signInOutcome = Leaderboards::SignIn::Succeeds;
    Leaderboards::Authenticate();
    EXPECT_TRUE(Leaderboards::IsSignedIn());
    // Three attempts give two messages, the failure first, because the NoAnswer attempt in between
    // adds none.
    EXPECT_EQ(Outbox(), (std::vector<Posted>{{"Boards", Leaderboards::kSignInFailedMethod, "no network"},
                                             {"Boards", Leaderboards::kSignedInMethod, ""}}));
    EXPECT_EQ(Leaderboards::Journal().Count("Authenticate"), 3);
    EXPECT_EQ(Leaderboards::Journal().Count("IsSignedIn"), 4);
}

TEST_F(GlueFakesTest, ReportsAreJournalledWithTheScoreSignedAndThePercentShort)
{
    Leaderboards::ReportScore(-1, "board.main");
    // Five billion does not fit into 32 bits, so this fails if the score is narrowed on its way to
    // the journal.
    Leaderboards::ReportScore(INT64_C(5000000000), "board.main");
    Leaderboards::ReportAchievement("prefix.StarsGold", 100.0f);
    // A fraction is kept as "12.5", while 100.0f above is written "100" without a decimal point.
    Leaderboards::ReportAchievement("prefix.StarsGold", 12.5f);
    Leaderboards::ShowCompletionBanner(true);
    Leaderboards::ShowAchievementsView();
    const plugins::CallJournal& journal = Leaderboards::Journal();
    ASSERT_EQ(journal.Count("ReportScore"), 2);
    // The indexes follow call order: both scores at 0 and 1, then both achievements at 2 and 3.
    EXPECT_EQ(journal.Calls()[0].args, (std::vector<std::string>{"-1", "board.main"}));
    EXPECT_EQ(journal.Calls()[1].args, (std::vector<std::string>{"5000000000", "board.main"}));
    EXPECT_EQ(journal.Calls()[2].args, (std::vector<std::string>{"prefix.StarsGold", "100"}));
    EXPECT_EQ(journal.Calls()[3].args, (std::vector<std::string>{"prefix.StarsGold", "12.5"}));
    EXPECT_EQ(Args(journal, "ShowCompletionBanner"), (std::vector<std::string>{"true"}));
    EXPECT_EQ(journal.Count("ShowAchievementsView"), 1);
}

TEST_F(GlueFakesTest, TheMetadataTravelsAsAJsonArrayOfEntriesOrAsTheTextTheTestSet)
{
    Leaderboards::SetListenerObject("Boards");
    // The quotes in the first title and the empty description in the second check that escaping is
    // applied and that empty members are still written.
    Leaderboards::Answers().metadata = {{"p.StarsGold", "Gold \"stars\"", "All three"}, {"p.LongHaul", "Long", ""}};
    Leaderboards::LoadAchievementMetadata();
    // The entries above stay set, yet this text is sent in their place and unchanged. A test can
    // thus feed a listener malformed JSON.
    Leaderboards::Answers().metadataText = "{broken";
    Leaderboards::LoadAchievementMetadata();
    ASSERT_EQ(Outbox().size(), 2u);
    EXPECT_EQ(Outbox()[0].method, Leaderboards::kMetadataMethod);
    EXPECT_EQ(Outbox()[0].text, "[{\"identifier\":\"p.StarsGold\",\"title\":\"Gold \\\"stars\\\"\",\"description\":\"All "
                                "three\"},{\"identifier\":\"p.LongHaul\",\"title\":\"Long\",\"description\":\"\"}]");
    EXPECT_EQ(Outbox()[1].text, "{broken");
    // Without entries the text is an empty array rather than an empty string.
    EXPECT_EQ(Leaderboards::MetadataJson({}), "[]");
}

TEST_F(GlueFakesTest, AlertButtonsGoOutAsJsonAndAPressPostsTheTitleOfTheTopAlertOnce)
{
    DeviceUtilities::SetListenerObject("Device");
    DeviceUtilities::ShowAlert("Title", "Body", {"OK", "Not \"now\""});
    DeviceUtilities::ShowAlert("Second", "", {"Yes"});
    EXPECT_EQ(DeviceUtilities::AlertsOnScreen(), 2);
    // The button titles travel as one argument, a JSON array, so the journal entry has three
    // arguments however many buttons there are.
    EXPECT_EQ(DeviceUtilities::Journal().Calls()[0].args,
              (std::vector<std::string>{"Title", "Body", "[\"OK\",\"Not \\\"now\\\"\"]"}));

    // Alerts stack, and a press goes to the newest. "Second" has just index 0, so 1 is refused
    // although the alert beneath has two buttons. A refused press closes nothing.
    EXPECT_FALSE(DeviceUtilities::PressButton(1));  // the top alert has one button
    EXPECT_FALSE(DeviceUtilities::PressButton(-1));
    // Closes "Second" and posts "Yes". The first alert is then on top, so index 1 in the next line
    // means its second button.
    EXPECT_TRUE(DeviceUtilities::PressButton(0));
    EXPECT_TRUE(DeviceUtilities::PressButton(1));
    EXPECT_FALSE(DeviceUtilities::PressButton(0));  // none left
    EXPECT_EQ(DeviceUtilities::AlertsOnScreen(), 0);
    // The title arrives as plain text with its quotes unescaped, unlike in the journalled button
    // array.
    EXPECT_EQ(Outbox(), (std::vector<Posted>{{"Device", DeviceUtilities::kButtonMethod, "Yes"},
                                             {"Device", DeviceUtilities::kButtonMethod, "Not \"now\""}}));

    DeviceUtilities::ShowWebPage("https://example.invalid/help", true);
    DeviceUtilities::ShowReviewPrompt({"t", "m", "a", "b", "c"});
    EXPECT_EQ(Args(DeviceUtilities::Journal(), "ShowWebPage"),
              (std::vector<std::string>{"https://example.invalid/help", "true"}));
    EXPECT_EQ(Args(DeviceUtilities::Journal(), "ShowReviewPrompt"),
              (std::vector<std::string>{"t", "m", "a", "b", "c"}));
}

TEST_F(GlueFakesTest, ResetForgetsTheJournalTheAnswersTheAlertsAndTheListener)
{
    // Moves answers, listeners and the alert stack away from their defaults, so that the checks
    // after the resets have something to detect.
    RecordingSdk::Answers().supported = false;
    RecordingSdk::SetListenerObject("L");
    Leaderboards::Answers().signedIn = true;
    DeviceUtilities::ShowAlert("t", "m", {"OK"});
    DeviceUtilities::SetListenerObject("D");
    RecordingSdk::Reset();
    Leaderboards::Reset();
    DeviceUtilities::Reset();
    EXPECT_TRUE(RecordingSdk::Journal().Calls().empty());
    // Reads the answers directly, because the query methods would add entries to the journal.
    EXPECT_TRUE(RecordingSdk::Answers().supported);
    EXPECT_EQ(RecordingSdk::ListenerObject(), "");
    EXPECT_FALSE(Leaderboards::Answers().signedIn);
    EXPECT_EQ(DeviceUtilities::AlertsOnScreen(), 0);
    EXPECT_EQ(DeviceUtilities::ListenerObject(), "");
    EXPECT_TRUE(DeviceUtilities::Journal().Calls().empty());
}

} // namespace glue_fakes_one_tests
