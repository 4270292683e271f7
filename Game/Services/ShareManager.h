#pragma once
// Posts short messages about the player's successes through the sharing provider on its own object, only when
// the player is logged in; lets the screens log in and compose.

#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class ShareManager : public Singleton<ShareManager>
{
    VELMO_SCRIPT("Game", ShareManager, Singleton<ShareManager>)
    VELMO_METHODS(Login, IsLoggedIn, Compose, AnnounceAchievement, AnnounceItem)

public:
    void Login();
    bool IsLoggedIn();
    void Compose(managed::Ref<managed::String> text);
    void AnnounceAchievement(int32_t achievement);
    void AnnounceItem(int32_t kind);
};

} // namespace Game
