#include "GuiKit/Input/dfDeviceTouchInputSource.h"

namespace GuiKit {

int32_t dfDeviceTouchInputSource::get_TouchCount() { return 0; }

managed::Ref<dfDeviceTouchInputSource::TouchList> dfDeviceTouchInputSource::get_Touches()
{
    if (!touches)
        touches = managed::New<TouchList>();
    return touches;
}

void dfDeviceTouchInputSource::Update() {}

dfTouchInfo dfDeviceTouchInputSource::GetTouch(int32_t) { return dfTouchInfo(); }

} // namespace GuiKit
