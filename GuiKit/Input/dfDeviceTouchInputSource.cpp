/*
 * Copies the engine's touches into one list per Update, while the count and single touches are
 * asked of the engine directly.
 */
#include "GuiKit/Input/dfDeviceTouchInputSource.h"

#include "ScriptApi/Device/Input.h"

namespace GuiKit {

dfDeviceTouchInputSource::dfDeviceTouchInputSource() : touches(managed::New<TouchList>()) {}

int32_t dfDeviceTouchInputSource::get_TouchCount() { return VelmoEngine::Input::get_touchCount(); }

managed::Ref<dfDeviceTouchInputSource::TouchList> dfDeviceTouchInputSource::get_Touches() { return touches; }

void dfDeviceTouchInputSource::Update()
{
    // The same list object is refilled, so a reference from get_Touches shows the new touches.
    touches->Clear();
    const int32_t count = get_TouchCount();
    for (int32_t i = 0; i < count; ++i)
        touches->Add(GetTouch(i));
}

dfTouchInfo dfDeviceTouchInputSource::GetTouch(int32_t index)
{
    return dfTouchInfo::FromTouch(VelmoEngine::Input::GetTouch(index));
}

} // namespace GuiKit
