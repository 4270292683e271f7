/*
 * Answers the social calls from one process-wide state and journals attribution events in a
 * separate one. A call is journalled before its answer is chosen; login, graph requests and feed
 * dialogs then go through the file's own Answer helper, which wraps request number, error and text
 * as JSON for the listener. The message is handed over before the call returns, so listener and
 * answers must be set first.
 */
#include "Platform/Plugins/SocialSdk.h"

#include "Platform/Plugins/JsonText.h"

namespace plugins {

namespace {
struct SocialState
{
    SocialSdk::Answers answers;
    CallJournal journal;
    std::string listener;
};

SocialState& Social()
{
    static SocialState state;
    return state;
}

// Held outside SocialState, so resetting the social fake leaves the attribution journal alone, and
// the other way round.
CallJournal& AttributionJournal()
{
    static CallJournal journal;
    return journal;
}

// A null form adds "null" while an empty one adds nothing, so the journal tells them apart.
void AppendForm(std::vector<std::string>& args, const SocialSdk::Form* form)
{
    if (!form)
    {
        args.emplace_back("null");
        return;
    }
    for (const auto& [key, value] : *form)
        args.push_back(key + "=" + value);
}

// A null error means success. Members of SocialSdk must call this as plugins::Answer, because
// their own Answer() hides the name.
void Answer(int32_t request, const std::string* error, const std::string& text)
{
    PostMessage(Social().listener, SocialSdk::kResultMethod, SocialSdk::ResultMessage(request, error, text));
}
} // namespace

SocialSdk::Answers& SocialSdk::Answer()
{
    return Social().answers;
}

CallJournal& SocialSdk::Journal()
{
    return Social().journal;
}

void SocialSdk::Reset()
{
    Social() = SocialState{};
}

void SocialSdk::SetListener(std::string objectName)
{
    Social().listener = std::move(objectName);
}

const std::string& SocialSdk::Listener()
{
    return Social().listener;
}

bool SocialSdk::IsLoggedIn()
{
    Journal().Record("isLoggedIn");
    return Answer().loggedIn;
}

std::string SocialSdk::UserId()
{
    Journal().Record("userId");
    return Answer().userId;
}

std::string SocialSdk::AccessToken()
{
    Journal().Record("accessToken");
    return Answer().accessToken;
}

void SocialSdk::LogIn(const std::string& scope, int32_t request)
{
    Journal().Record("logIn", {scope, std::to_string(request)});
    const Answers& answers = Answer();
    if (!answers.loginError.empty())
    {
        plugins::Answer(request, &answers.loginError, "");
        return;
    }
    // With loginLogsIn off the request still succeeds, and loggedIn keeps the value it had.
    if (answers.loginLogsIn)
        Answer().loggedIn = true;
    plugins::Answer(request, nullptr, "");
}

void SocialSdk::GraphRequest(const std::string& path, const std::string& method, const Form* form, int32_t request)
{
    // The request number goes before the form, so it stays at index 2 however many entries follow.
    std::vector<std::string> args{path, method, std::to_string(request)};
    AppendForm(args, form);
    Journal().Record("graphRequest", std::move(args));
    const Answers& answers = Answer();
    // Any method but the exact text "POST" takes this branch, which ignores postError.
    if (method != "POST")
        plugins::Answer(request, nullptr, answers.getText);
    else if (!answers.postError.empty())
        plugins::Answer(request, &answers.postError, answers.postText);
    else
        plugins::Answer(request, nullptr, answers.postText);
}

void SocialSdk::FeedDialog(const std::vector<std::string>& texts, const Form* properties, int32_t request)
{
    std::vector<std::string> args = texts;
    AppendForm(args, properties);
    args.push_back(std::to_string(request));
    Journal().Record("feedDialog", std::move(args));
    const Answers& answers = Answer();
    // feedText is sent even when postError makes the dialog fail.
    plugins::Answer(request, answers.postError.empty() ? nullptr : &answers.postError, answers.feedText);
}

// Request 5 without error and with empty text gives {"request":5,"error":null,"text":""}. An error
// that points to an empty string becomes "" rather than null.
std::string SocialSdk::ResultMessage(int32_t request, const std::string* error, const std::string& text)
{
    return "{\"request\":" + std::to_string(request) + ",\"error\":" + (error ? JsonQuote(*error) : "null") +
           ",\"text\":" + JsonQuote(text) + "}";
}

CallJournal& AttributionTracker::Journal()
{
    return AttributionJournal();
}

void AttributionTracker::Reset()
{
    AttributionJournal().Clear();
}

void AttributionTracker::RecordEvent(const std::string& token, const SocialSdk::Form* parameters)
{
    std::vector<std::string> args{token};
    // Null parameters add nothing here, unlike AppendForm, which would write "null".
    if (parameters)
        for (const auto& [key, value] : *parameters)
            args.push_back(key + "=" + value);
    AttributionJournal().Record("recordEvent", std::move(args));
}

} // namespace plugins
