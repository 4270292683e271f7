#pragma once
// The arrow beside a spawn gate that points at upcoming enemies.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class GateArrow : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", GateArrow, VelmoEngine::MonoBehaviour)

public:
    // Sets the arrow's two textures by the boss flag and starts its animation.
    void Show(bool bossTint) { (void)bossTint; }
    // Starts the animation again.
    void Restart() {}
};

} // namespace Game
