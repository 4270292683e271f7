#pragma once
// The sharing manager's way to the short-message service. The base provider answers from its own logged-in flag,
// which the plug-in's login events keep, and does nothing else; the short-message provider asks the plug-in for
// everything; the null provider overrides nothing (a build without the service).

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

namespace Game {

class SharingProvider : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", SharingProvider, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, loggedIn)
    VELMO_METHODS(IsLoggedIn, Compose, Post, Login, Init, PostIfLoggedIn, OnLoginSucceeded, OnLoginFailed,
                  OnRequestFinished, OnRequestFailed, OnComposeFinished)

public:
    void OnEnable();
    void OnDisable();

    virtual bool IsLoggedIn();
    virtual void Compose(managed::Ref<managed::String> text);
    virtual void Post(managed::Ref<managed::String> text);
    virtual void Login();
    virtual void Init(managed::Ref<managed::String> key, managed::Ref<managed::String> secret);

    void PostIfLoggedIn(managed::Ref<managed::String> text);

    // The plug-in's events.
    void OnLoginSucceeded(managed::Ref<managed::String> user);
    void OnLoginFailed(managed::Ref<managed::String> error);
    // The result's JSON text.
    void OnRequestFinished(managed::Ref<managed::String> result);
    void OnRequestFailed(managed::Ref<managed::String> error);
    void OnComposeFinished(bool sent);

    bool loggedIn = false;
};

class ShortMessageProvider : public SharingProvider
{
    VELMO_SCRIPT("Game", ShortMessageProvider, SharingProvider)

public:
    bool IsLoggedIn() override;
    void Compose(managed::Ref<managed::String> text) override;
    void Post(managed::Ref<managed::String> text) override;
    void Login() override;
    void Init(managed::Ref<managed::String> key, managed::Ref<managed::String> secret) override;
};

class NullSharingProvider : public SharingProvider
{
    VELMO_SCRIPT("Game", NullSharingProvider, SharingProvider)
};

} // namespace Game
