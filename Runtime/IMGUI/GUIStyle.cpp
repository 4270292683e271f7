#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Core/Transfer/ReferenceRemapper.h"

GUIStyleState& GUIStyle::GetState(int index)
{
    static constexpr GUIStyleState GUIStyle::*kStates[kStateCount] = {
        &GUIStyle::m_Normal, &GUIStyle::m_Hover, &GUIStyle::m_Active, &GUIStyle::m_Focused,
        &GUIStyle::m_OnNormal, &GUIStyle::m_OnHover, &GUIStyle::m_OnActive, &GUIStyle::m_OnFocused};
    return this->*kStates[index];
}

void GUIStyle::RemapReferences(ReferenceRemapper& remapper)
{
    for (int i = 0; i < kStateCount; ++i)
        GetState(i).m_Background.Transfer(remapper);
    m_Font.Transfer(remapper);
}
