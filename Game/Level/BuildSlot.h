#pragma once
// A place on a tile where a tower can stand.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class BuildSlot : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", BuildSlot, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, tower)

public:
    const managed::Ref<BaseTower>& GetTower() const { return tower; }

    managed::Ref<BaseTower> tower;
};

} // namespace Game
