#pragma once

// The off-mesh link component's script side: a class of its own so that its engine object gets a twin of its
// class (enabled, game object and the rest come from Behaviour). No members of its own yet.

#include "ScriptApi/Core/MonoBehaviour.h"

namespace VelmoEngine {

class OffMeshLink : public Behaviour
{
};

} // namespace VelmoEngine
