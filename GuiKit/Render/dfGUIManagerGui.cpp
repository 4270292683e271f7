// Blocking the immediate-mode GUI's events over drawn UI.
#include "GuiKit/Render/dfGUIManager.h"

#include "GuiKit/Markup/dfList.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/GUI/GUI.h"

namespace GuiKit {

using managed::Ref;

// The GUI gets a box over each drawn control (over the whole screen while a control is modal), and a touch beginning
// over an interactive control's hot zone uses its mouse event. A non-interactive control's occluder is empty, so a
// touch there passes to the GUI.
void dfGUIManager::OnGUI()
{
    if (manualCamera || !blockGuiEvents || !VelmoEngine::Application::get_isPlaying() || !occluders)
        return;
    const float screenHeight = static_cast<float>(VelmoEngine::Screen::get_height());
    Ref<VelmoEngine::GUIContent> content = VelmoEngine::GUIContent::none;
    Ref<VelmoEngine::GUIStyle> style = VelmoEngine::GUIStyle::get_none();
    if (!ModalStack().empty())
        VelmoEngine::GUI::Box(
            VelmoEngine::Rect(0.0f, 0.0f, static_cast<float>(VelmoEngine::Screen::get_width()), screenHeight),
            content, style);
    else
        for (int32_t i = 0; i < occluders->get_Count(); ++i)
            VelmoEngine::GUI::Box(occluders->get_Item(i), content, style);

    Ref<VelmoEngine::Event> current = VelmoEngine::Event::get_current();
    if (!current || !current->get_isMouse())
        return;
    const int32_t touchCount = VelmoEngine::Input::get_touchCount();
    for (int32_t i = 0; i < touchCount; ++i)
    {
        const VelmoEngine::Touch touch = VelmoEngine::Input::GetTouch(i);
        if (touch.get_phase() != VelmoEngine::TouchPhase::Began)
            continue;
        // Touches count from the bottom, occluders from the top.
        const VelmoEngine::Vector2 position(touch.get_position().x, screenHeight - touch.get_position().y);
        for (int32_t j = 0; j < occluders->get_Count(); ++j)
            if (occluders->get_Item(j).Contains(position))
            {
                current->Use();
                return;
            }
    }
}

} // namespace GuiKit
