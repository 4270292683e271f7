#pragma once
// A tower standing on a build slot.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class BaseTower : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", BaseTower, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, Kind, Level)

public:
    int32_t get_Kind() const { return Kind; }
    int32_t get_Level() const { return Level; }

    int32_t Kind = 0;
    int32_t Level = -1;
};

} // namespace Game
