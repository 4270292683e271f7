#pragma once
// A weapon stretched between two towers (the link kinds).

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class TowerWeaponBase : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", TowerWeaponBase, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, kind)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, active)
    VELMO_METHODS(IsActive, Kind)

public:
    // Mounted between two towers (the pool hands out only weapons that are not).
    bool IsActive() const { return active; }
    int32_t Kind() const { return kind; }

    int32_t kind = 0;
    bool active = false;
};

} // namespace Game
