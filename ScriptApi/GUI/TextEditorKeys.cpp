#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUIClasses.h"

namespace VelmoEngine {

void DeclareTextEditorClasses(managed::Image& image) { (void)image; }

void ReleaseTextEditorStatics() {}

} // namespace VelmoEngine
