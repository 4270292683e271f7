#pragma once
// The mouse half of the input manager: turns the frame's pointer and buttons into the control under it's input
// operations, with capture, clicks, hover and drag and drop. Managed "dfInputManager+MouseInputManager".

#include "GuiKit/Input/IDFInputAdapter.h"
#include "GuiKit/Input/dfInputManager.h"

#include "ScriptApi/Math/Geometry.h"

#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

namespace GuiKit {

class dfControl;

class dfInputManager::MouseInputManager : public managed::Object
{
    VELMO_MEMBERS(MouseInputManager)

public:
    MouseInputManager() = default;

    // One frame: control is the hit test's pick (null for none).
    void ProcessInput(managed::Ref<dfInputManager> manager, managed::Ref<IDFInputAdapter> adapter,
                      VelmoEngine::Ray ray, managed::Ref<dfControl> control, bool retainFocus);
};

} // namespace GuiKit
