#include "Runtime/IMGUI/IMGUIUtils.h"

#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/TextMeshLayout.h"

ObjectGuiIds::ObjectGuiIds()
    : navState(kLookingForCurrent), firstKeyControl(-1), lastKeyControl(-1), previousKeyControl(-1),
      nextKeyControl(-1), hasCurrent(false), position(0)
{
}

void ObjectGuiIds::BeginPass()
{
    navState = kLookingForCurrent;
    firstKeyControl = lastKeyControl = previousKeyControl = nextKeyControl = -1;
    hasCurrent = false;
    position = 0;
}

SInt32 ObjectGuiIds::GetNextId(GUIState& state, int hint, bool keyboardFocusable)
{
    (void)state, (void)hint, (void)keyboardFocusable;
    return GetEternalGUIState().GetNextUniqueID();
}

SInt32 ObjectGuiIds::GetControlId(GUIState& state, int hint, int focusType)
{
    return GetNextId(state, hint, focusType != kFocusNative && focusType != kFocusPassive);
}

SInt32 ObjectGuiIds::GetControlId(GUIState& state, int hint, int focusType, const Rectf& rect)
{
    (void)rect;
    return GetControlId(state, hint, focusType);
}

void NamedControls::SetNamedControl(const std::string& name, SInt32 id, SInt32 windowId)
{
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
    return found != m_Names.end() ? &found->second : nullptr;
}

namespace IMGUI
{
int GetEventType(const GUIState& state, const InputEvent& event)
{
    (void)state;
    return event.type;
}

int GetEventTypeForControl(const GUIState& state, const InputEvent& event, int id)
{
    (void)id;
    return GetEventType(state, event);
}

bool GUIToggle(GUIState& state, const Rectf& rect, bool value, GUIContent& content, GUIStyle& style, int id)
{
    (void)state, (void)rect, (void)content, (void)style, (void)id;
    return value;
}

CachedTextMesh* GetStyleTextMesh(const Rectf& contentRect, const GUIContent& content, Font* font, int alignment,
                                 bool wordWrap, bool richText, ColorRGBA32 textColor, int fontSize, int fontStyle,
                                 int imagePosition)
{
    (void)contentRect, (void)content, (void)font, (void)alignment, (void)wordWrap, (void)richText,
        (void)textColor, (void)fontSize, (void)fontStyle, (void)imagePosition;
    return nullptr;
}
} // namespace IMGUI
