#pragma once
// A widget that tweens in and out. Its tweens come with the screens.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

namespace Game {

class TweenedWidget : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", TweenedWidget, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(Show, Hide)

public:
    void Show() {}
    void Hide() {}
};

} // namespace Game
