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
    bool HasTower() const { return static_cast<bool>(tower); }
    // A tower built on the slot, or none when it is sold.
    void SetTower(managed::Ref<BaseTower> built) { tower = std::move(built); }

    managed::Ref<BaseTower> tower;
};

} // namespace Game
