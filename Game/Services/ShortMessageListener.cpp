/*
 * Registers its object with the short-message plug-in and raises one event for each message that
 * comes back.
 */
#include "Game/Services/ShortMessageListener.h"

#include "Game/Core/GameStrings.h"

#include "ScriptApi/Prelude.h"

#include "Platform/Plugins/ShortMessages.h"

namespace Game {

using namespace VelmoEngine::prelude;
namespace GS = GameStrings;

static_assert(GS::kShortMessageListenerName == "ShortMessageListener",
              "the listener object is named after its class");

void ShortMessageListener::Awake()
{
    // The plug-in is given the object's name as it is now; a later rename would not be passed on.
    plugins::ShortMessages::SetListener(get_gameObject()->get_name()->ToUtf8());
}

void ShortMessageListener::OnLoginSucceeded(Ref<String> user)
{
    LoginSucceeded.Raise(user);
}

void ShortMessageListener::OnLoginFailed(Ref<String> error)
{
    LoginFailed.Raise(error);
}

void ShortMessageListener::OnRequestFinished(Ref<String> result)
{
    RequestFinished.Raise(result);
}

void ShortMessageListener::OnRequestFailed(Ref<String> error)
{
    RequestFailed.Raise(error);
}

void ShortMessageListener::OnComposeFinished(Ref<String> sent)
{
    // Only the exact text "true" counts as sent; "True", an empty text or null all raise the event
    // with false.
    ComposeFinished.Raise(sent && sent->ToUtf8() == "true");
}

} // namespace Game
