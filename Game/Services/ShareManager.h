#pragma once
// Posts short messages about the player's successes through the sharing provider on its own object, only when
// the player is logged in; lets the screens log in and compose. The service's consumer key and secret and the
// attribution token are static settings the game sets from its services settings (Configure); all start empty.

#include "Game/Core/Singleton.h"
#include "Game/Services/SharingProvider.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class ShareManager : public Singleton<ShareManager>
{
    VELMO_SCRIPT("Game", ShareManager, Singleton<ShareManager>)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, provider)
    VELMO_STATIC_FIELDS(0, consumerKey, consumerSecret, announceEventToken)
    VELMO_METHODS(Login, IsLoggedIn, Compose, AnnounceAchievement, AnnounceItem, Configure, Reset)

public:
    // Kept across scene loads; takes the provider of its own object (a null provider when it has none) and
    // initialises it with the key and secret.
    void Awake();

    void Login();
    bool IsLoggedIn();
    void Compose(managed::Ref<managed::String> text);
    void AnnounceAchievement(int32_t achievement);
    void AnnounceItem(int32_t kind);

    // Takes "consumerKey", "consumerSecret" and "announceEventToken" when present (a value that is no text is
    // refused with an error); an awake manager initialises its provider again with them.
    static void Configure(managed::Ref<managed::Hashtable> settings);
    // Settings emptied.
    static void Reset();

    managed::Ref<SharingProvider> provider;

    static inline managed::Ref<managed::String> consumerKey;
    static inline managed::Ref<managed::String> consumerSecret;
    static inline managed::Ref<managed::String> announceEventToken;

private:
    void Announce(managed::Ref<managed::String> text);
};

} // namespace Game
