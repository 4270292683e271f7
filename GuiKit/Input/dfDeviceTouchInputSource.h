#pragma once
// The device's own touches, as the engine's input reports them.

#include "GuiKit/Input/IDFTouchInputSource.h"

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

namespace GuiKit {

class dfDeviceTouchInputSource : public managed::Object, public IDFTouchInputSource
{
    VELMO_MEMBERS(dfDeviceTouchInputSource)
    VELMO_FIELDS(0, touches)
    VELMO_INTERFACES(IDFTouchInputSource)

public:
    int32_t get_TouchCount() override;
    managed::Ref<TouchList> get_Touches() override;
    void Update() override;
    dfTouchInfo GetTouch(int32_t index) override;

    managed::Ref<TouchList> touches;
};

} // namespace GuiKit
