#pragma once
// The towers of the level and their build and upgrade menus.

#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class TowerManager : public Singleton<TowerManager>
{
    VELMO_SCRIPT("Game", TowerManager, Singleton<TowerManager>)

public:
    void PrepareLevel() {}
    // Closes the tower popup menu when it shows.
    void CloseTowerPopup() {}
};

} // namespace Game
