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
    VELMO_FIELDS(managed::kFieldPublic, Kind)

public:
    int32_t get_Kind() const { return Kind; }

    int32_t Kind = 0;
};

} // namespace Game
