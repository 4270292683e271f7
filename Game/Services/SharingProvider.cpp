/*
 * Links the sharing manager to the short-message plug-in in both directions. Calls go out through
 * the virtual methods, which do nothing in the base and reach the plug-in in ShortMessageProvider.
 * Answers come back through ShortMessageListener's events, which the provider listens to from
 * OnEnable to OnDisable; their handlers write the log, and the two login handlers also keep
 * loggedIn.
 */
#include "Game/Services/SharingProvider.h"

#include "Game/Core/GameStrings.h"
#include "Game/Services/ShortMessageListener.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Plugins/ShortMessages.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;
namespace GS = GameStrings;
using TextHandler = ShortMessageListener::TextHandler;
using SentHandler = ShortMessageListener::SentHandler;

namespace {
std::string ShareText(const Ref<String>& text)
{
    return text ? text->ToUtf8() : std::string();
}
} // namespace

void SharingProvider::OnEnable()
{
    if (!ShortMessageListener::get_IsAvailable())
        return;
    const Ref<ShortMessageListener> listener = ShortMessageListener::get_Instance();
    // Without a listener nothing is subscribed, and no later attempt is made until the component
    // is enabled again.
    if (!IsSome(listener))
        return;
    const Ref<SharingProvider> self(this);
    listener->add_LoginSucceeded(TextHandler::Bind<&SharingProvider::OnLoginSucceeded>(self));
    listener->add_LoginFailed(TextHandler::Bind<&SharingProvider::OnLoginFailed>(self));
    listener->add_RequestFinished(TextHandler::Bind<&SharingProvider::OnRequestFinished>(self));
    listener->add_RequestFailed(TextHandler::Bind<&SharingProvider::OnRequestFailed>(self));
    listener->add_ComposeFinished(SentHandler::Bind<&SharingProvider::OnComposeFinished>(self));
}

void SharingProvider::OnDisable()
{
    if (!ShortMessageListener::get_IsAvailable())
        return;
    const Ref<ShortMessageListener> listener = ShortMessageListener::get_Instance();
    if (!IsSome(listener))
        return;
    const Ref<SharingProvider> self(this);
    // No delegate is kept from OnEnable: each one is bound again to the same object and method for
    // its removal. An event added there needs its matching line here, or a disabled provider would
    // go on receiving it.
    listener->remove_LoginSucceeded(TextHandler::Bind<&SharingProvider::OnLoginSucceeded>(self));
    listener->remove_LoginFailed(TextHandler::Bind<&SharingProvider::OnLoginFailed>(self));
    listener->remove_RequestFinished(TextHandler::Bind<&SharingProvider::OnRequestFinished>(self));
    listener->remove_RequestFailed(TextHandler::Bind<&SharingProvider::OnRequestFailed>(self));
    listener->remove_ComposeFinished(SentHandler::Bind<&SharingProvider::OnComposeFinished>(self));
}

bool SharingProvider::IsLoggedIn()
{
    return loggedIn;
}

void SharingProvider::Compose(Ref<String>) {}
void SharingProvider::Post(Ref<String>) {}
void SharingProvider::Login() {}
void SharingProvider::Init(Ref<String>, Ref<String>) {}

void SharingProvider::PostIfLoggedIn(Ref<String> text)
{
    // The check is virtual, so ShortMessageProvider asks the plug-in while the base reads its
    // flag. When logged out the text is dropped, not queued for a later login.
    if (IsLoggedIn())
        Post(text);
}

void SharingProvider::OnLoginSucceeded(Ref<String> user)
{
    VelmoEngine::Debug::Log(std::string(GS::kShareLoggedIn) + ShareText(user));
    loggedIn = true;
}

void SharingProvider::OnLoginFailed(Ref<String> error)
{
    VelmoEngine::Debug::Log(std::string(GS::kShareLoginFailed) + ShareText(error));
    loggedIn = false;
}

void SharingProvider::OnRequestFinished(Ref<String> result)
{
    // A null or empty result leaves no log line.
    if (!result || result->GetLength() == 0)
        return;
    VelmoEngine::Debug::Log(std::string(GS::kShareRequestFinished) + result->ToUtf8());
}

void SharingProvider::OnRequestFailed(Ref<String> error)
{
    VelmoEngine::Debug::Log(std::string(GS::kShareRequestFailed) + ShareText(error));
}

void SharingProvider::OnComposeFinished(bool sent)
{
    VelmoEngine::Debug::Log(std::string(GS::kShareComposeFinished) + (sent ? "True" : "False"));
}

bool ShortMessageProvider::IsLoggedIn()
{
    // The plug-in's own answer is used, so the inherited loggedIn flag has no effect on posting
    // through this provider.
    return plugins::ShortMessages::IsLoggedIn();
}

void ShortMessageProvider::Compose(Ref<String> text)
{
    plugins::ShortMessages::ShowComposeDialog(ShareText(text), "", "");
}

void ShortMessageProvider::Post(Ref<String> text)
{
    plugins::ShortMessages::PostStatusUpdate(ShareText(text));
}

void ShortMessageProvider::Login()
{
    // The dialog is shown only to a logged-out player. The outcome is not returned here; it
    // arrives later as a login event.
    if (!plugins::ShortMessages::IsLoggedIn())
        plugins::ShortMessages::ShowLoginDialog();
}

void ShortMessageProvider::Init(Ref<String> key, Ref<String> secret)
{
    // May run more than once for one provider: ShareManager calls it on waking and again after
    // each Configure that finds it.
    plugins::ShortMessages::Initialise(ShareText(key), ShareText(secret));
}

} // namespace Game
