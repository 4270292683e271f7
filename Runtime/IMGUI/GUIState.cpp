#include "Runtime/IMGUI/GUIState.h"

#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
GUIState* s_GUIState = nullptr;
MakeMasterEventCurrentFunction s_MakeMasterEventCurrent = nullptr;

template<class T>
void DeleteOwned(T*& value)
{
    if (value != nullptr)
        VELMO_DELETE(value, kMemDefault);
    value = nullptr;
}

void ReplaceTooltip(UTF16String*& slot, const UTF16String& text)
{
    // Copy first: text may be the slot's own string.
    UTF16String* copy = VELMO_NEW(UTF16String, kMemDefault)(text);
    DeleteOwned(slot);
    slot = copy;
}
} // namespace

EternalGUIState& GetEternalGUIState()
{
    static EternalGUIState* s_Eternal = VELMO_NEW(EternalGUIState, kMemDefault)();
    return *s_Eternal;
}

GUIState::GUIState() : eternal(&GetEternalGUIState()), event(&m_OwnEvent)
{
}

GUIState::~GUIState()
{
    DeleteOwned(nextControlName);
    DeleteOwned(mouseTooltip);
    DeleteOwned(keyboardTooltip);
    DeleteOwned(namedControls);
}

void GUIState::SetMasterEvent(const InputEvent& source)
{
    if (s_MakeMasterEventCurrent != nullptr)
        s_MakeMasterEventCurrent();
    *event = source;
}

void GUIState::SetEventPointer(InputEvent* pointer)
{
    // Null (a freed managed record) falls back on the state's own event.
    event = pointer != nullptr ? pointer : &m_OwnEvent;
}

void GUIState::BeginGUI(ObjectGUIState* state)
{
    objectGUIState = state;
    color = backgroundColor = contentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    enabled = 1;
    changed = 0;
    depth = 1;
    if (state != nullptr)
        state->ids.BeginPass();
    ++guiDepth;
}

void GUIState::EndGUI()
{
    DeleteOwned(nextControlName);
    DeleteOwned(mouseTooltip);
    DeleteOwned(keyboardTooltip);
    objectGUIState = nullptr;
    --guiDepth;
}

SInt32 GUIState::GetControlID(int hint, int focusType)
{
    (void)hint, (void)focusType;
    return eternal->GetNextUniqueID();
}

SInt32 GUIState::GetControlID(int hint, int focusType, const Rectf& rect)
{
    (void)rect;
    return GetControlID(hint, focusType);
}

void GUIState::SetNextControlName(const char* name)
{
    (void)name;
}

std::string GUIState::GetNameOfFocusedControl()
{
    return std::string();
}

void GUIState::FocusControl(const char* name)
{
    (void)name;
}

void GUIState::SetMouseTooltip(const UTF16String& text)
{
    ReplaceTooltip(mouseTooltip, text);
}

void GUIState::SetKeyboardTooltip(const UTF16String& text)
{
    ReplaceTooltip(keyboardTooltip, text);
}

const UTF16String* GUIState::GetTooltip() const
{
    if (mouseTooltip != nullptr)
        return mouseTooltip;
    return keyboardTooltip;
}

GUIState& GetGUIState()
{
    return *s_GUIState;
}

GUIState* GetGUIStatePtr()
{
    return s_GUIState;
}

void CreateGUIState()
{
    if (s_GUIState == nullptr)
        s_GUIState = VELMO_NEW(GUIState, kMemDefault)();
}

void DestroyGUIState()
{
    DeleteOwned(s_GUIState);
}

void SetMakeMasterEventCurrentFunction(MakeMasterEventCurrentFunction function)
{
    s_MakeMasterEventCurrent = function;
}
