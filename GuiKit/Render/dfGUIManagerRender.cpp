// The UI root's render pass.
#include "GuiKit/Render/dfGUIManager.h"

namespace GuiKit {

void dfGUIManager::Render() {}

} // namespace GuiKit
