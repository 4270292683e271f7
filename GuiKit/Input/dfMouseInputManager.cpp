#include "GuiKit/Input/dfMouseInputManager.h"

#include "GuiKit/Controls/dfControl.h"

namespace GuiKit {

void dfInputManager::MouseInputManager::ProcessInput(managed::Ref<dfInputManager>, managed::Ref<IDFInputAdapter>,
                                                     VelmoEngine::Ray, managed::Ref<dfControl>, bool)
{
}

} // namespace GuiKit
