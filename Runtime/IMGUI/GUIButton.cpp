/*
 * Implements a label and a push button that run once per event and act according to its type. The
 * button links a press to its later release through hotControl in the eternal state, which
 * outlives the single event, while changed and keyboardControl live in the GUIState.
 */
#include "Runtime/IMGUI/GUIButton.h"

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIStyleSupport.h"

namespace IMGUI
{
namespace
{
bool Contains(const Rectf& rect, const Vector2f& point)
{
    return rect.Contains(point.x, point.y);
}
} // namespace

void GUILabel(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    InputEvent& event = state.GetCurrentEvent();
    if (event.type != InputEvent::kRepaint)
        return;
    style.Draw(state, rect, content, false, false, false, false);
    // Only the part of the label that is not clipped away shows its tooltip.
    if (content.tooltip.length > 0 && Contains(rect, event.mousePosition) &&
        Contains(state.clip->GetVisibleRect(), event.mousePosition))
        state.SetMouseTooltip(content.tooltip);
}

bool GUIButton(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    // Taken on every event type, before any return, because hotControl is compared with this ID on
    // later events.
    const int id = state.GetControlID(kButtonHint, kFocusNative, rect);
    InputEvent& event = state.GetCurrentEvent();
    EternalGUIState& eternal = *state.eternal;
    const bool inside = Contains(rect, event.mousePosition);
    switch (GetEventTypeForControl(state, event, id))
    {
        case InputEvent::kMouseDown:
            if (inside)
            {
                eternal.hotControl = id;
                event.Use();
            }
            return false;
        case InputEvent::kMouseUp:
            if (eternal.hotControl != id)
                return false;
            // Given up even when the release is outside, so dragging off the button cancels the
            // click but still consumes the event.
            eternal.hotControl = 0;
            event.Use();
            if (!inside)
                return false;
            state.changed = 1;
            return true;
        case InputEvent::kMouseDrag:
            // Consumed while the button is held, so other controls do not act on the same drag.
            if (eternal.hotControl == id)
                event.Use();
            return false;
        case InputEvent::kKeyDown:
            if (event.character != ' ' || state.keyboardControl != id)
                return false;
            event.Use();
            state.changed = 1;
            return true;
        case InputEvent::kRepaint:
            style.DrawWithControlID(state, rect, content, id, false);
            return false;
        default:
            return false;
    }
}
} // namespace IMGUI
