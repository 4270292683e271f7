#include "ScriptApi/GUI/UserAuthorizationDialog.h"
#include "ScriptApi/GUI/GUIClasses.h"
#include "ScriptApi/GUI/GUIWindowCalls.h"

namespace VelmoEngine {

void UserAuthorizationDialog::OnGUI() {}

void DeclareGUIDialogClasses(managed::Image& image) { managed::DeclareScriptClasses<UserAuthorizationDialog>(image); }

} // namespace VelmoEngine
