/*
 * Answers the short-message calls from one process-wide state that tests fill through Answer(). An
 * operation writes its journal entry first, then reads the answers and, for the dialogs and the
 * status update, passes the outcome to PostMessage before it returns. The listener and the answers
 * therefore have to be in place before the call.
 */
#include "Platform/Plugins/ShortMessages.h"

#include <utility>

namespace plugins {

namespace {
struct ShortMessageState
{
    ShortMessages::Answers answers;
    CallJournal journal;
    std::string listener;
};

ShortMessageState& State()
{
    static ShortMessageState state;
    return state;
}

void Raise(const char* method, const std::string& text)
{
    PostMessage(State().listener, method, text);
}
} // namespace

ShortMessages::Answers& ShortMessages::Answer()
{
    return State().answers;
}

CallJournal& ShortMessages::Journal()
{
    return State().journal;
}

void ShortMessages::Reset()
{
    // Assigns into the existing object, so references taken earlier from Answer() or Journal()
    // stay valid and show the defaults.
    State() = ShortMessageState{};
}

void ShortMessages::SetListener(std::string objectName)
{
    State().listener = std::move(objectName);
}

const std::string& ShortMessages::Listener()
{
    return State().listener;
}

void ShortMessages::Initialise(const std::string& key, const std::string& secret)
{
    Journal().Record("initialise", {key, secret});
}

bool ShortMessages::IsLoggedIn()
{
    Journal().Record("isLoggedIn");
    return Answer().loggedIn;
}

void ShortMessages::ShowLoginDialog()
{
    Journal().Record("loginDialog");
    Answers& answers = Answer();
    if (answers.loginUser.empty())
    {
        // A failed dialog also ends an earlier login.
        answers.loggedIn = false;
        Raise(kLoginFailed, answers.loginError);
        return;
    }
    answers.loggedIn = true;
    Raise(kLoginSucceeded, answers.loginUser);
}

void ShortMessages::PostStatusUpdate(const std::string& text)
{
    Journal().Record("statusUpdate", {text});
    const Answers& answers = Answer();
    // A set error wins over statusResult, whatever that holds.
    if (!answers.statusError.empty())
        Raise(kRequestFailed, answers.statusError);
    else
        Raise(kRequestFinished, answers.statusResult);
}

void ShortMessages::ShowComposeDialog(const std::string& text, const std::string& image, const std::string& link)
{
    Journal().Record("composeDialog", {text, image, link});
    Raise(kComposeFinished, Answer().composeSent ? "true" : "false");
}

} // namespace plugins
