/*
 * Four of the messages pass their text on to their event unchanged, while the compose message is
 * first turned into a flag. Awake has to run before the plug-in knows which object to answer.
 * Listeners come and go through the add and remove pairs, as SharingProvider does when it is
 * enabled and disabled.
 */
#pragma once
// The object the short-message plug-in answers: its five messages become the events the sharing providers
// listen to.

#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

namespace Game {

class ShortMessageListener : public Singleton<ShortMessageListener>
{
    VELMO_SCRIPT("Game", ShortMessageListener, Singleton<ShortMessageListener>)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, LoginSucceeded, LoginFailed, RequestFinished,
                 RequestFailed, ComposeFinished)
    VELMO_EVENTS(LoginSucceeded, LoginFailed, RequestFinished, RequestFailed, ComposeFinished)
    VELMO_METHODS(OnLoginSucceeded, OnLoginFailed, OnRequestFinished, OnRequestFailed, OnComposeFinished)

public:
    using TextHandler = managed::Func<void(managed::Ref<managed::String>)>;
    using SentHandler = managed::Func<void(bool)>;

    void Awake();

    // The plug-in's messages, by name.
    void OnLoginSucceeded(managed::Ref<managed::String> user);
    // The text is handed on without a null check, so handlers must cope with null themselves.
    void OnLoginFailed(managed::Ref<managed::String> error);
    // The result's JSON text.
    void OnRequestFinished(managed::Ref<managed::String> result);
    void OnRequestFailed(managed::Ref<managed::String> error);
    // "true" when the message was sent.
    void OnComposeFinished(managed::Ref<managed::String> sent);

    // Whoever adds a handler has to remove it when it stops listening; the event itself does not
    // track whether the owner is still enabled.
    void add_LoginSucceeded(managed::Ref<TextHandler> h) { LoginSucceeded.Add(h); }
    void remove_LoginSucceeded(managed::Ref<TextHandler> h) { LoginSucceeded.Remove(h); }
    void add_LoginFailed(managed::Ref<TextHandler> h) { LoginFailed.Add(h); }
    void remove_LoginFailed(managed::Ref<TextHandler> h) { LoginFailed.Remove(h); }
    void add_RequestFinished(managed::Ref<TextHandler> h) { RequestFinished.Add(h); }
    void remove_RequestFinished(managed::Ref<TextHandler> h) { RequestFinished.Remove(h); }
    void add_RequestFailed(managed::Ref<TextHandler> h) { RequestFailed.Add(h); }
    void remove_RequestFailed(managed::Ref<TextHandler> h) { RequestFailed.Remove(h); }
    // Takes a SentHandler, not a TextHandler: by this point the plug-in's text has become a bool.
    void add_ComposeFinished(managed::Ref<SentHandler> h) { ComposeFinished.Add(h); }
    void remove_ComposeFinished(managed::Ref<SentHandler> h) { ComposeFinished.Remove(h); }

    // The four text events share one signature, so a handler added to the wrong one still
    // compiles; check the name when wiring them.
    managed::EventField<void(managed::Ref<managed::String>)> LoginSucceeded;
    managed::EventField<void(managed::Ref<managed::String>)> LoginFailed;
    managed::EventField<void(managed::Ref<managed::String>)> RequestFinished;
    managed::EventField<void(managed::Ref<managed::String>)> RequestFailed;
    managed::EventField<void(bool)> ComposeFinished;
};

} // namespace Game
