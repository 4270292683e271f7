#include "Runtime/IMGUI/GUIButton.h"

namespace IMGUI
{
void GUILabel(GUIState&, const Rectf&, const GUIContent&, const GUIStyle&) {}
bool GUIButton(GUIState&, const Rectf&, const GUIContent&, const GUIStyle&) { return false; }
} // namespace IMGUI
