#pragma once

// The navigation mesh asset's script side: a class of its own so that the asset gets a twin of its class (name
// and the rest come from Object). No members of its own yet.

#include "ScriptApi/Core/Object.h"

namespace VelmoEngine {

class NavMesh : public Object
{
};

} // namespace VelmoEngine
