#include "GuiKit/Input/dfTouchInputManager.h"

namespace GuiKit {

void dfInputManager::TouchInputManager::Process(managed::Ref<VelmoEngine::Transform>,
                                                managed::Ref<VelmoEngine::Camera>,
                                                managed::Ref<IDFTouchInputSource>, bool)
{
}

} // namespace GuiKit
