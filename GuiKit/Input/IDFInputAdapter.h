#pragma once
// Where the input manager reads keys, axes and the mouse: the engine's input by default, a behaviour of the
// manager's object when one implements this.

#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace GuiKit {

class IDFInputAdapter
{
    VELMO_MEMBERS(IDFInputAdapter)
    VELMO_METHODS(GetKeyDown, GetKeyUp, GetAxis, GetMousePosition, GetMouseButton, GetMouseButtonDown,
                  GetMouseButtonUp)

public:
    virtual ~IDFInputAdapter() = default;
    virtual bool GetKeyDown(int32_t key) = 0;
    virtual bool GetKeyUp(int32_t key) = 0;
    virtual float GetAxis(managed::Ref<managed::String> axisName) = 0;
    virtual VelmoEngine::Vector2 GetMousePosition() = 0;
    virtual bool GetMouseButton(int32_t button) = 0;
    virtual bool GetMouseButtonDown(int32_t button) = 0;
    virtual bool GetMouseButtonUp(int32_t button) = 0;
};

} // namespace GuiKit
