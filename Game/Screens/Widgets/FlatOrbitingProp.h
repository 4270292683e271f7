#pragma once
// An orbiting decoration that stays in its own plane: its centre has the object's z and it turns about -z.

#include "Game/Screens/Widgets/OrbitingProp.h"

#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/MemberLists.h"

namespace Game {

class FlatOrbitingProp : public OrbitingProp
{
    VELMO_SCRIPT("Game", FlatOrbitingProp, OrbitingProp)
    VELMO_METHODS(Start)

public:
    void Start() override;
};

} // namespace Game
