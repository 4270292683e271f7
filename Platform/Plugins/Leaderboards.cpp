/*
 * Fakes a leaderboard service: calls are journalled, and sign-in and metadata requests hand their
 * answer to PostMessage before they return. The answer is picked from the shared DeviceAnswers
 * during the call, so the answers and the listener must be set beforehand.
 */
#include "Platform/Plugins/Leaderboards.h"

#include "Platform/Plugins/JsonText.h"

#include <charconv>

namespace plugins {

namespace {

struct LeaderboardsState
{
    Leaderboards::DeviceAnswers answers;
    CallJournal journal;
    std::string listener;
};

LeaderboardsState& LeaderboardsFake()
{
    static LeaderboardsState s_State;
    return s_State;
}

void LeaderboardsPost(const char* method, const std::string& text)
{
    // Without a listener this stops before PostMessage, so the event does not raise
    // DroppedMessageCount.
    if (!LeaderboardsFake().listener.empty())
        PostMessage(LeaderboardsFake().listener, method, text);
}

} // namespace

void Leaderboards::Authenticate()
{
    LeaderboardsFake().journal.Record("Authenticate");
    DeviceAnswers& answers = LeaderboardsFake().answers;
    switch (answers.signInOutcome)
    {
    case SignIn::Succeeds:
        // Set before the event is posted, so whoever handles it already finds IsSignedIn true.
        answers.signedIn = true;
        LeaderboardsPost(kSignedInMethod, "");
        break;
    // A failure leaves signedIn as it was, so an earlier success still counts.
    case SignIn::Fails:
        LeaderboardsPost(kSignInFailedMethod, answers.signInError);
        break;
    case SignIn::NoAnswer:
        break;
    }
}

bool Leaderboards::IsSignedIn()
{
    LeaderboardsFake().journal.Record("IsSignedIn");
    return LeaderboardsFake().answers.signedIn;
}

void Leaderboards::ShowCompletionBanner(bool show)
{
    LeaderboardsFake().journal.Record("ShowCompletionBanner", {show ? "true" : "false"});
}

void Leaderboards::LoadAchievementMetadata()
{
    LeaderboardsFake().journal.Record("LoadAchievementMetadata");
    const DeviceAnswers& answers = LeaderboardsFake().answers;
    // With both metadataText and metadata empty, the listener gets "[]".
    LeaderboardsPost(kMetadataMethod, answers.metadataText.empty() ? MetadataJson(answers.metadata) : answers.metadataText);
}

void Leaderboards::ReportAchievement(const std::string& identifier, float percent)
{
    // The shortest form of a float fits easily in 32 characters, so the error code is not checked.
    // to_chars writes no terminating zero, hence the string built up to end: 33.3f gives "33.3".
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, percent).ptr;
    LeaderboardsFake().journal.Record("ReportAchievement", {identifier, std::string(text, end)});
}

void Leaderboards::ShowAchievementsView()
{
    LeaderboardsFake().journal.Record("ShowAchievementsView");
}

void Leaderboards::ReportScore(int64_t score, const std::string& leaderboard)
{
    LeaderboardsFake().journal.Record("ReportScore", {std::to_string(score), leaderboard});
}

std::string Leaderboards::MetadataJson(const std::vector<AchievementEntry>& entries)
{
    std::string out = "[";
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (i > 0)
            out.push_back(',');
        // Quoting the fields keeps a quote or line break in a title from ending its JSON string
        // early.
        out += "{\"identifier\":" + JsonQuote(entries[i].identifier) + ",\"title\":" + JsonQuote(entries[i].title) +
               ",\"description\":" + JsonQuote(entries[i].description) + "}";
    }
    out.push_back(']');
    return out;
}

void Leaderboards::SetListenerObject(std::string objectName) { LeaderboardsFake().listener = std::move(objectName); }
const std::string& Leaderboards::ListenerObject() { return LeaderboardsFake().listener; }
Leaderboards::DeviceAnswers& Leaderboards::Answers() { return LeaderboardsFake().answers; }
CallJournal& Leaderboards::Journal() { return LeaderboardsFake().journal; }

void Leaderboards::Reset()
{
    // Assigns over the same object, so references taken from Answers() or Journal() stay valid but
    // see default answers and an empty journal. The listener is cleared too and must be set again.
    LeaderboardsFake() = LeaderboardsState();
}

} // namespace plugins
