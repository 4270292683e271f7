#pragma once

// The navigation obstacle's script side: a class of its own so that its engine object gets a twin of its class
// (enabled, game object and the rest come from Behaviour). No members of its own yet.

#include "ScriptApi/Core/MonoBehaviour.h"

namespace VelmoEngine {

class NavMeshObstacle : public Behaviour
{
};

} // namespace VelmoEngine
