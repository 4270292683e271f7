#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUIClasses.h"

namespace VelmoEngine {

void DeclareGUIScrollClasses(managed::Image& image) { (void)image; }

void ReleaseGUIScrollStatics() {}

} // namespace VelmoEngine
