#include "GuiKit/Input/dfInputManager.h"

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Input/IDFTouchInputSource.h"

#include "ScriptApi/Rendering/Camera.h"

#include <algorithm>

namespace GuiKit {

managed::Ref<dfControl> dfInputManager::ControlUnderMouse;

managed::Ref<VelmoEngine::Camera> dfInputManager::get_RenderCamera() { return renderCamera; }
void dfInputManager::set_RenderCamera(managed::Ref<VelmoEngine::Camera> value) { renderCamera = std::move(value); }

managed::Ref<IDFTouchInputSource> dfInputManager::get_TouchInputSource() { return touchInputSource; }
void dfInputManager::set_TouchInputSource(managed::Ref<IDFTouchInputSource> value)
{
    touchInputSource = std::move(value);
}

int32_t dfInputManager::get_TouchClickRadius() { return touchClickRadius; }
void dfInputManager::set_TouchClickRadius(int32_t value) { touchClickRadius = std::max(value, 0); }

managed::Ref<dfControl> dfInputManager::get_ControlUnderMouse() { return ControlUnderMouse; }

bool dfInputManager::IsInsideClippingRegion(const VelmoEngine::RaycastHit&, const managed::Ref<dfControl>&)
{
    return true;
}

} // namespace GuiKit
