#pragma once
// The touch half of the input manager: each finger goes to the tracker of the control it was first seen on.
// Managed "dfInputManager+TouchInputManager".

#include "GuiKit/Input/IDFTouchInputSource.h"
#include "GuiKit/Input/dfInputManager.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

namespace GuiKit {

class dfInputManager::TouchInputManager : public managed::Object
{
    VELMO_MEMBERS(TouchInputManager)
    VELMO_FIELDS(0, manager)

public:
    TouchInputManager() = default;
    explicit TouchInputManager(managed::Ref<dfInputManager> owner) : manager(std::move(owner)) {}

    // One frame of the source's touches; only controls under root are picked.
    void Process(managed::Ref<VelmoEngine::Transform> root, managed::Ref<VelmoEngine::Camera> camera,
                 managed::Ref<IDFTouchInputSource> source, bool retainFocus);

    managed::Ref<dfInputManager> manager;
};

} // namespace GuiKit
