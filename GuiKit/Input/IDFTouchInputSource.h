#pragma once
// Where the input manager reads the frame's touches: the device, or a simulation offered by a component.

#include "GuiKit/Input/dfTouchInfo.h"

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

#include <cstdint>

namespace GuiKit {

class IDFTouchInputSource
{
    VELMO_MEMBERS(IDFTouchInputSource)
    VELMO_GETTERS(TouchCount, Touches)
    VELMO_METHODS(Update, GetTouch)

public:
    using TouchList = managed::List<dfTouchInfo>;

    virtual ~IDFTouchInputSource() = default;
    virtual int32_t get_TouchCount() = 0;
    virtual managed::Ref<TouchList> get_Touches() = 0;
    // Once per frame, before the others.
    virtual void Update() = 0;
    virtual dfTouchInfo GetTouch(int32_t index) = 0;
};

} // namespace GuiKit
