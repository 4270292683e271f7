#pragma once
// A panel that slides in and out. Its animation comes with the screens.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

namespace Game {

class AnimatedPanel : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", AnimatedPanel, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(Show, Hide)

public:
    void Show() {}
    void Hide() {}
};

} // namespace Game
