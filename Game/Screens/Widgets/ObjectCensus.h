#pragma once
// A development aid: four fingers down (or the key 'd') logs every game object in memory, hidden ones included.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class ObjectCensus : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", ObjectCensus, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, armed)
    VELMO_METHODS(Update, TakeCensus)

public:
    void Update();
    // Logs the number of the game objects counted, then their names; answers the number.
    int32_t TakeCensus();

    bool armed = false;
};

} // namespace Game
