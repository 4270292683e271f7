/*
 * Makes the mouse touch source on the first permitted request and keeps it, then on each GUI
 * callback turns the held modifiers into that source's two movement flags.
 */
#include "GuiKit/Input/dfMouseTouchInputSourceComponent.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/GUI/GUI.h"

#include <cstdint>

namespace GuiKit {

managed::Ref<IDFTouchInputSource> dfMouseTouchInputSourceComponent::get_Source()
{
    if (EditorOnly && !VelmoEngine::Application::get_isEditor())
        return nullptr;
    if (!source)
        source = managed::New<dfMouseTouchInputSource>();
    return source;
}

void dfMouseTouchInputSourceComponent::OnGUI()
{
    if (!source)
        return;
    managed::Ref<VelmoEngine::Event> current = VelmoEngine::Event::get_current();
    if (!current)
        return;
    const auto modifiers = static_cast<int32_t>(current->get_modifiers());
    const bool control = (modifiers & static_cast<int32_t>(VelmoEngine::EventModifiers::Control)) != 0;
    const bool shift = (modifiers & static_cast<int32_t>(VelmoEngine::EventModifiers::Shift)) != 0;
    source->set_MirrorTouches(!control && !shift);
    // Mirror wins, so the two flags are never both set here: control alone clears both, while
    // control with shift leaves mirror off and parallel on.
    source->set_ParallelTouches(source->get_MirrorTouches() ? false : shift);
}

} // namespace GuiKit
