#pragma once
// Moves a UI-kit control under another object once at start, in front, and hides two helper objects.

#include "GuiKit/Controls/dfControl.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/MemberLists.h"

namespace Game {

class ControlReparenter : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", ControlReparenter, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, control, newParent, hiddenFirst, hiddenSecond)
    VELMO_METHODS(Start)

public:
    void Start();

    managed::Ref<GuiKit::dfControl> control;
    managed::Ref<VelmoEngine::GameObject> newParent;
    managed::Ref<VelmoEngine::Component> hiddenFirst;
    managed::Ref<VelmoEngine::Component> hiddenSecond;
};

} // namespace Game
