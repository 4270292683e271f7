/*
 * Each GUI pass lays the box out afresh from the current screen size, and a pressed button hands
 * its answer straight to the engine.
 */
#include "ScriptApi/GUI/UserAuthorizationDialog.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUIClasses.h"
#include "ScriptApi/GUI/GUIWindowCalls.h"

namespace VelmoEngine {

namespace {
managed::Ref<managed::String> Text(const char* utf8) { return managed::String::FromUtf8(utf8); }
} // namespace

void UserAuthorizationDialog::OnGUI()
{
    const float left = (static_cast<float>(Screen::get_width()) - kWidth) * 0.5f;
    const float top = (static_cast<float>(Screen::get_height()) - kHeight) * 0.5f;
    GUI::Box(Rect(left, top, kWidth, kHeight), Text(kTitle));
    // (300 - 30) / 2 gives 135: the buttons span 10 to 145 and 155 to 290 within the box.
    const float buttonWidth = (kWidth - 30.0f) * 0.5f;
    // 80 below the box's top, leaving 10 under a button 30 high.
    const float buttonTop = top + kHeight - 40.0f;
    if (GUI::Button(Rect(left + 10.0f, buttonTop, buttonWidth, 30.0f), Text(kAllow)))
        EngineCall::UserAuthorizationDialog_Internal_Reply(true);
    if (GUI::Button(Rect(left + 20.0f + buttonWidth, buttonTop, buttonWidth, 30.0f), Text(kDeny)))
        EngineCall::UserAuthorizationDialog_Internal_Reply(false);
}

void DeclareGUIDialogClasses(managed::Image& image) { managed::DeclareScriptClasses<UserAuthorizationDialog>(image); }

} // namespace VelmoEngine
