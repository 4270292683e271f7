#pragma once
// The screens' shared helper object, made by the first screen that finds none. Its work comes with the screens.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

namespace Game {

class ScreenSupport : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", ScreenSupport, VelmoEngine::MonoBehaviour)
};

} // namespace Game
