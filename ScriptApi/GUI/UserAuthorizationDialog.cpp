#include "ScriptApi/GUI/GUIClasses.h"

namespace VelmoEngine {

void DeclareGUIDialogClasses(managed::Image& image) { (void)image; }

} // namespace VelmoEngine
