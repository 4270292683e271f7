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
    dfDeviceTouchInputSource();

    // The engine's touch count now.
    int32_t get_TouchCount() override;
    // The list as the latest Update left it.
    managed::Ref<TouchList> get_Touches() override;
    // The list emptied and filled with the engine's touches of the frame.
    void Update() override;
    // The engine's touch, its raw position left zero; an index past the touches raises the engine's error.
    dfTouchInfo GetTouch(int32_t index) override;

    managed::Ref<TouchList> touches;  // the frame's touches
};

} // namespace GuiKit
