/*
 * Plain accessors over one stored camera reference; setting it triggers no other work here.
 */
#include "GuiKit/Render/dfInputManager.h"

#include "ScriptApi/Rendering/Camera.h"

namespace GuiKit {

managed::Ref<VelmoEngine::Camera> dfInputManager::get_RenderCamera() { return renderCamera; }
void dfInputManager::set_RenderCamera(managed::Ref<VelmoEngine::Camera> value) { renderCamera = std::move(value); }

} // namespace GuiKit
