#pragma once
// The object the social-network SDK answers: each request's callback waits here under its request number until
// the SDK's result message for that number arrives.

#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class SocialSdkListener : public Singleton<SocialSdkListener>
{
    VELMO_SCRIPT("Game", SocialSdkListener, Singleton<SocialSdkListener>)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, pending)
    VELMO_STATIC_FIELDS(0, lastRequest)
    VELMO_METHODS(Expect, OnResult, PendingCount)

public:
    // The result: its error text (none when it succeeded) and its text.
    using ResultHandler = managed::Func<void(managed::Ref<managed::String>, managed::Ref<managed::String>)>;
    using PendingMap = managed::Dictionary<int32_t, managed::Ref<ResultHandler>>;

    SocialSdkListener();
    void Awake();

    // A new request number whose result goes to handler; 0 (nothing kept) when the listener cannot be had.
    static int32_t Expect(managed::Ref<ResultHandler> handler);
    // The SDK's result message: {"request": N, "error": text or null, "text": text}.
    void OnResult(managed::Ref<managed::String> message);
    int32_t PendingCount() const { return pending->GetCount(); }

    managed::Ref<PendingMap> pending;
    static inline int32_t lastRequest = 0;
};

} // namespace Game
