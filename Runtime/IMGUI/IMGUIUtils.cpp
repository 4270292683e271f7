/*
 * Hands out control IDs in call order, decides which event type a control sees, and builds the
 * toggle and the style text mesh on top. IDs live in each object's entries and are found again by
 * hint, so BeginPass has to run before a pass's first request. During a key press the same calls
 * also record the neighbours of the keyboard control. The hot control, shared through the eternal
 * state, ties a mouse press to its release and lets its owner see the mouse outside the clip.
 */
#include "Runtime/IMGUI/IMGUIUtils.h"

#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/TextMeshLayout.h"
#include "Runtime/Scene/InputEvent.h"
#include "Runtime/Textures/Texture.h"
#include <algorithm>
#include <cmath>

ObjectGuiIds::ObjectGuiIds()
    : navState(kLookingForCurrent), firstKeyControl(-1), lastKeyControl(-1), previousKeyControl(-1),
      nextKeyControl(-1), hasCurrent(false), position(0)
{
}

// Entries are kept: only the search position and the Tab bookkeeping start over, which is how the
// same calls find the same IDs again.
void ObjectGuiIds::BeginPass()
{
    navState = kLookingForCurrent;
    firstKeyControl = lastKeyControl = previousKeyControl = nextKeyControl = -1;
    hasCurrent = false;
    position = 0;
}

// Searches forward from the last entry handed out and never goes back in a pass. With stored hints
// 5, 7, 9, asking for 9 and then 5 reuses the third entry, finds nothing after it and appends a
// new 5. The next pass with the same calls finds both, at indices 2 and 3.
SInt32 ObjectGuiIds::GetNextId(GUIState& state, int hint, bool keyboardFocusable)
{
    for (size_t i = size_t(position); i < entries.size(); ++i)
    {
        if (entries[i].hint != hint)
            continue;
        position = SInt32(i + 1);
        // A matching entry with ID 0 is not reused: the search stops and a new entry is appended.
        if (entries[i].id != 0)
            return entries[i].id;
        break;
    }
    const SInt32 id = state.eternal->GetNextUniqueID();
    entries.push_back(ControlIdEntry{hint, id, keyboardFocusable, Rectf(-1.0f, -1.0f, -1.0f, -1.0f)});
    // The position is now at the end, so the controls that follow in this pass get new entries as
    // well.
    position = SInt32(entries.size());
    return id;
}

SInt32 ObjectGuiIds::GetControlId(GUIState& state, int hint, int focusType)
{
    // No entry is consumed once the event is used, so callers must cope with -1 for the rest of
    // the pass.
    if (state.event->type == InputEvent::kUsedEventType)
        return -1;
    const bool focusable = focusType != kFocusNative && focusType != kFocusPassive;
    const SInt32 id = GetNextId(state, hint, focusable);
    // Tab neighbours are collected only on a key press and only for enabled, focusable controls.
    // With IDs 11, 12, 13 and keyboard control 12, first and previous end as 11, next and last as
    // 13. When the first control has the focus, previous stays -1.
    if (state.event->type == InputEvent::kKeyDown && state.enabled != 0 && focusable)
    {
        if (navState == kFoundCurrent)
        {
            nextKeyControl = id;
            navState = kFoundNext;
        }
        else if (navState == kLookingForCurrent)
        {
            if (firstKeyControl == -1)
                firstKeyControl = id;
            if (id == state.keyboardControl)
            {
                navState = kFoundCurrent;
                hasCurrent = true;
            }
            else
                previousKeyControl = id;
        }
        lastKeyControl = id;
    }
    return id;
}

SInt32 ObjectGuiIds::GetControlId(GUIState& state, int hint, int focusType, const Rectf& rect)
{
    const SInt32 id = GetControlId(state, hint, focusType);
    const int type = state.event->type;
    // GetNextId leaves the entry it handed out at position - 1. For a used event none was handed
    // out, and writing here would overwrite the rectangle of an earlier control.
    if (type != InputEvent::kLayout && type != InputEvent::kUsedEventType && focusType != kFocusNative &&
        focusType != kFocusPassive && position > 0)
        entries[position - 1].rect = rect;
    return id;
}

void NamedControls::SetNamedControl(const std::string& name, SInt32 id, SInt32 windowId)
{
    // A name set again gets the new ID and window; several names may share one ID.
    m_Names[name] = Entry{id, windowId};
}

std::string NamedControls::GetNameOfControl(SInt32 id) const
{
    for (const auto& [name, entry] : m_Names)
        if (entry.id == id)
            return name;
    return std::string();
}

const NamedControls::Entry* NamedControls::FindNamedControl(const std::string& name) const
{
    auto found = m_Names.find(name);
    // The pointer stays good while other names are added, as map nodes do not move, but setting
    // the same name again changes the entry behind it.
    return found != m_Names.end() ? &found->second : nullptr;
}

namespace IMGUI
{
namespace
{
bool MouseInsideClip(const GUIState& state)
{
    // Without a clip the pointer counts as inside.
    return state.clip == nullptr || state.clip->GetMouseInsideClip();
}
} // namespace

int GetEventType(const GUIState& state, const InputEvent& event)
{
    const int type = event.type;
    if (state.enabled == 0)
        return type == InputEvent::kRepaint || type == InputEvent::kLayout || type == InputEvent::kUsedEventType
                   ? type
                   : InputEvent::kNewEventType;
    // Only presses, releases and drag-and-drop events are hidden outside the clip. Moves, drags,
    // keys and the wheel pass through here.
    if (!MouseInsideClip(state) && (type == InputEvent::kMouseDown || type == InputEvent::kMouseUp ||
                                    type == InputEvent::kDragUpdated || type == InputEvent::kDragPerform))
        return InputEvent::kNewEventType;
    return type;
}

int GetEventTypeForControl(const GUIState& state, const InputEvent& event, int id)
{
    const int hotControl = state.eternal->hotControl;
    // The ID matters only while some control is hot; otherwise all controls share the general
    // filter.
    if (hotControl == 0)
        return GetEventType(state, event);
    const int type = event.type;
    switch (type)
    {
        case InputEvent::kKeyDown:
        case InputEvent::kKeyUp:
        case InputEvent::kScrollWheel:
            if (state.enabled == 0)
                return InputEvent::kNewEventType;
            // Outside the clip, keys and the wheel still reach the hot control and the keyboard
            // control.
            if (!MouseInsideClip(state) && id != hotControl && id != state.keyboardControl)
                return InputEvent::kNewEventType;
            return type;
        case InputEvent::kMouseDown:
        case InputEvent::kMouseUp:
        case InputEvent::kMouseMove:
        case InputEvent::kMouseDrag:
            if (state.enabled == 0)
                return InputEvent::kNewEventType;
            // The hot control keeps its mouse events outside the clip, so it still gets the
            // release that ends its drag. Inside the clip other controls see them too, and must
            // compare hotControl themselves as GUIToggle does.
            if (!MouseInsideClip(state))
                return id == hotControl ? type : InputEvent::kNewEventType;
            return type;
        default:
            return type;
    }
}

bool GUIToggle(GUIState& state, const Rectf& rect, bool value, GUIContent& content, GUIStyle& style, int id)
{
    InputEvent& event = *state.event;
    EternalGUIState& eternal = *state.eternal;
    switch (GetEventTypeForControl(state, event, id))
    {
        case InputEvent::kMouseDown:
            if (rect.Contains(event.mousePosition.x, event.mousePosition.y))
            {
                // The press only claims the mouse; the value flips on the release.
                eternal.hotControl = id;
                event.Use();
            }
            return value;
        case InputEvent::kMouseUp:
            if (eternal.hotControl != id)
                return value;
            // Let go before the rectangle test: a release outside cancels the click, yet still
            // frees the hot control and uses the event.
            eternal.hotControl = 0;
            event.Use();
            if (!rect.Contains(event.mousePosition.x, event.mousePosition.y))
                return value;
            state.changed = 1;
            return !value;
        case InputEvent::kMouseDrag:
            if (eternal.hotControl == id)
                event.Use();
            return value;
        case InputEvent::kKeyDown:
            if (event.character != ' ' || state.keyboardControl != id)
                return value;
            event.Use();
            state.changed = 1;
            return !value;
        case InputEvent::kRepaint:
            style.DrawWithControlID(state, rect, content, id, value);
            return value;
        default:
            return value;
    }
}

CachedTextMesh* GetStyleTextMesh(const Rectf& contentRect, const GUIContent& content, Font* font, int alignment,
                                 bool wordWrap, bool richText, ColorRGBA32 textColor, int fontSize, int fontStyle,
                                 int imagePosition)
{
    enum { kImageLeft = 0, kImageOnly = 2 };
    if (imagePosition == kImageOnly)
        return nullptr;
    float width = contentRect.width;
    if (imagePosition == kImageLeft)
    {
        const Texture* image = content.GetImage();
        // An empty image has no size to scale.
        if (image != nullptr && image->GetDataWidth() > 0 && image->GetDataHeight() > 0)
        {
            const float imageWidth = float(image->GetDataWidth());
            const float imageHeight = float(image->GetDataHeight());
            float scale = std::min(contentRect.height / imageHeight, contentRect.width / imageWidth);
            // Shrinks the image to fit but never enlarges it, and a negative scale becomes 0. A
            // 64x32 image in a 100x16 rectangle gets min(0.5, 1.56) = 0.5, so it takes 32 units
            // and leaves 68 for the text.
            scale = scale >= 0.0f ? std::min(scale, 1.0f) : 0.0f;
            width -= std::floor(scale * imageWidth + 0.5f);
        }
    }
    // The width counts only with word wrap; otherwise 0 is passed as the wrap width.
    return TextMeshLayout::Get(content.text, font, alignment, kTextAlignmentFromAnchor, wordWrap ? width : 0.0f,
                               16.0f, 1.0f, richText, true, textColor, fontSize, fontStyle);
}
} // namespace IMGUI
