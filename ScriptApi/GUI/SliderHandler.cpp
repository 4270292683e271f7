#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUIClasses.h"

namespace VelmoEngine {

void DeclareGUIControlClasses(managed::Image& image) { (void)image; }

void ReleaseGUIControlStatics() {}

} // namespace VelmoEngine
