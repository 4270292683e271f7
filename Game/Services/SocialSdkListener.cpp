/*
 * Matches the SDK's answers to the callbacks that asked for them. Expect files a callback under a
 * fresh number, the caller sends that number with its request, and OnResult looks it up, removes
 * it and runs it. The counter is static while the map belongs to the listener object, so a new
 * listener continues the numbering and does not start again from 1.
 */
#include "Game/Services/SocialSdkListener.h"

#include "Game/Core/GameStrings.h"
#include "Game/Level/JsonNumbers.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Plugins/SocialSdk.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;
namespace GS = GameStrings;
using JsonNumbers::Reader;

static_assert(GS::kSocialListenerName == "SocialSdkListener", "the listener object is named after its class");

SocialSdkListener::SocialSdkListener() : pending(managed::New<PendingMap>()) {}

void SocialSdkListener::Awake()
{
    plugins::SocialSdk::SetListener(get_gameObject()->get_name()->ToUtf8());
}

int32_t SocialSdkListener::Expect(Ref<ResultHandler> handler)
{
    if (!get_IsAvailable())
        return 0;
    const Ref<SocialSdkListener> listener = get_Instance();
    if (!IsSome(listener))
        return 0;
    // Request numbers stay positive; 0 stands for none.
    lastRequest = lastRequest == INT32_MAX ? 1 : lastRequest + 1;
    listener->pending->Set(lastRequest, handler);
    return lastRequest;
}

void SocialSdkListener::OnResult(Ref<String> message)
{
    std::string error;
    Reader reader(std::string(GS::kSocialListenerName), error);
    Ref<managed::Object> root;
    Ref<managed::Hashtable> table;
    int32_t request = 0;
    // The order matters: each step reads what the one before it filled in, and the first failure
    // stops the chain.
    if (!message || !reader.Parse(message->ToUtf8(), root) || !reader.Table(root, "", table) ||
        !reader.Int(table, "request", "", request))
    {
        VelmoEngine::Debug::LogError(std::string(GS::kSocialBadAnswer) + error);
        return;
    }
    const Ref<String> failure = managed::As<String>(Reader::Get(table, "error"));
    Ref<String> text = managed::As<String>(Reader::Get(table, "text"));
    Ref<ResultHandler> handler;
    if (!pending->TryGetValue(request, handler))
    {
        VelmoEngine::Debug::LogWarning(std::string(GS::kSocialNoRequest) + std::to_string(request));
        return;
    }
    // Removed before the call, so a repeated message cannot run the callback twice, and a callback
    // may itself register a new request.
    pending->Remove(request);
    // An empty error text is passed as null, which handlers take as success; a missing result text
    // is passed as an empty one.
    if (handler)
        handler->Invoke(failure && failure->GetLength() > 0 ? failure : Ref<String>(), text ? text : Str(""));
}

} // namespace Game
