/*
 * Holds the one GUI state and the bookkeeping around a GUI pass. CreateGUIState comes first, then
 * BeginGUI and EndGUI bracket a GUI method; in between, GetControlID hands out IDs from the
 * client's ObjectGUIState and ties a pending name to the control. Strings, named controls, windows
 * and clip are owned through raw pointers and freed here, while the hot control and the permanent
 * IDs live in EternalGUIState and outlive the state.
 */
#include "Runtime/IMGUI/GUIState.h"

#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIScriptingHooks.h"
#include "Runtime/IMGUI/GUIWindows.h"

namespace
{
GUIState* s_GUIState = nullptr;

// Owned parts are plain heap objects: the dispatcher frees the ones it keeps
// between passes (the named controls) itself.
template<class T>
void DeleteOwned(T*& value)
{
    delete value;
    value = nullptr;
}

void ReplaceTooltip(UTF16String*& slot, const UTF16String& text)
{
    // Copy first: text may be the slot's own string.
    UTF16String* copy = new UTF16String(text);
    DeleteOwned(slot);
    slot = copy;
}
} // namespace

EternalGUIState& GetEternalGUIState()
{
    static EternalGUIState* s_Eternal = new EternalGUIState();
    return *s_Eternal;
}

GUIState::GUIState()
    : clip(new GUIClipState()), eternal(&GetEternalGUIState()), event(&m_OwnEvent)
{
}

GUIState::~GUIState()
{
    DeleteOwned(nextControlName);
    DeleteOwned(mouseTooltip);
    DeleteOwned(keyboardTooltip);
    DeleteOwned(namedControls);
    IMGUI::DeleteWindowList(windows);
    windows = nullptr;
    DeleteOwned(clip);
}

void GUIState::SetMasterEvent(const InputEvent& source)
{
    // The hook comes first because it may repoint event through SetEventPointer; copying earlier
    // would fill the record being left.
    GetGUIScriptingHooks().MakeMasterEventCurrent();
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
    // Tooltips go here, so GetTooltip must be read, and its text copied, before the pass ends.
    DeleteOwned(nextControlName);
    DeleteOwned(mouseTooltip);
    DeleteOwned(keyboardTooltip);
    objectGUIState = nullptr;
    --guiDepth;
}

namespace
{
// The pending name goes to the control that just took its ID, unless that
// control never takes focus.
void NameControl(GUIState& state, SInt32 id, int focusType)
{
    // A passive control leaves the name pending for the next one; EndGUI drops it if none takes
    // it.
    if (focusType == kFocusPassive || state.nextControlName == nullptr)
        return;
    if (state.namedControls == nullptr)
        state.namedControls = new NamedControls();
    const IMGUI::GUIWindow* window = state.windows != nullptr ? state.windows->currentWindow : nullptr;
    // Window -1 means outside any window. The name "user" with ID 12 in window 3 is stored with
    // both numbers, which FocusControl later restores.
    state.namedControls->SetNamedControl(*state.nextControlName, id, window != nullptr ? window->id : -1);
    DeleteOwned(state.nextControlName);
}
} // namespace

SInt32 GUIState::GetControlID(int hint, int focusType)
{
    // Outside a pass the ID is permanent and a pending name stays unassigned.
    if (objectGUIState == nullptr)
        return eternal->GetNextUniqueID();
    const SInt32 id = objectGUIState->ids.GetControlId(*this, hint, focusType);
    NameControl(*this, id, focusType);
    return id;
}

SInt32 GUIState::GetControlID(int hint, int focusType, const Rectf& rect)
{
    if (objectGUIState == nullptr)
        return eternal->GetNextUniqueID();
    const SInt32 id = objectGUIState->ids.GetControlId(*this, hint, focusType, rect);
    NameControl(*this, id, focusType);
    return id;
}

void GUIState::SetNextControlName(const char* name)
{
    // Copied before the old name is freed, since name may point into it; null becomes an empty
    // name.
    std::string* copy = new std::string(name != nullptr ? name : "");
    DeleteOwned(nextControlName);
    nextControlName = copy;
}

std::string GUIState::GetNameOfFocusedControl()
{
    return namedControls != nullptr ? namedControls->GetNameOfControl(keyboardControl) : std::string();
}

void GUIState::FocusControl(const char* name)
{
    const NamedControls::Entry* entry =
        namedControls != nullptr ? namedControls->FindNamedControl(name != nullptr ? name : "") : nullptr;
    if (entry != nullptr)
    {
        keyboardControl = entry->id;
        IMGUI::FocusWindow(*this, entry->windowId);
    }
    else
    {
        // An unknown name clears the focus instead of leaving it.
        keyboardControl = 0;
        IMGUI::FocusWindow(*this, -1);
    }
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
    // Needs CreateGUIState to have run; code that may run without a state tests GetGUIStatePtr.
    return *s_GUIState;
}

GUIState* GetGUIStatePtr()
{
    return s_GUIState;
}

void CreateGUIState()
{
    if (s_GUIState == nullptr)
        s_GUIState = new GUIState();
}

void DestroyGUIState()
{
    DeleteOwned(s_GUIState);
}
