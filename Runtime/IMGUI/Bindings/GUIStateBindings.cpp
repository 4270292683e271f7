// The rows over the GUI state: the managed Event's record and the input
// queue, the GUI's colours, flags, tooltips and control names, control IDs,
// hot and keyboard control, and the native toggle.
#include "Runtime/IMGUI/Bindings/IMGUIBindingGroups.h"

#include "Runtime/Core/Log/Log.h"
#include "Runtime/IMGUI/Bindings/GUIContentScripting.h"
#include "Runtime/IMGUI/Bindings/UTF16StringScripting.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIUtils.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Scene/InputManager.h"
#include "ScriptApi/GUI/Event.h"
#include "ScriptApi/GUI/EventCalls.h"
#include "ScriptApi/GUI/GUIStateCalls.h"
#include "ScriptApi/GUI/GUIUtilityCalls.h"

namespace
{
// Records of managed events: made with new, freed with delete (a record handed
// to the pointer constructor must be made so too).
void DeleteEvent(void* record)
{
    InputEvent* event = static_cast<InputEvent*>(record);
    // The GUI state must not keep reading a freed record.
    if (GUIState* state = GetGUIStatePtr(); state != nullptr && state->event == event)
        state->SetEventPointer(nullptr);
    delete event;
}

// Most Event rows reach their record through here. A null object, an object of another type and an
// event without a record all become a null pointer, which the check refuses, so the callers can
// use the reference directly.
InputEvent& EventOf(managed::Object* self)
{
    auto* handle = dynamic_cast<VelmoEngine::Event*>(self);
    return GetNativeHandleChecked(handle != nullptr ? static_cast<InputEvent*>(handle->m_Ptr) : nullptr);
}

void Event_Init(managed::Object* self)
{
    // The deleter given here is the one Event_Cleanup uses, and it matches the plain new.
    SetNativeHandleRecord<VelmoEngine::Event>(self, new InputEvent(), DeleteEvent);
}

void Event_InitCopy(managed::Object* self, managed::Object* other)
{
    // The source is resolved first, so an invalid other raises before a record is allocated for
    // self.
    const InputEvent& source = EventOf(other);
    // The copy constructor gives self a record of its own, so cleaning up one event does not free
    // the other's record.
    SetNativeHandleRecord<VelmoEngine::Event>(self, new InputEvent(source), DeleteEvent);
}

// Makes the event the owner of a record created elsewhere. Cleanup will delete that record later,
// so the caller must not free it or hand it to a second event.
void Event_InitPtr(managed::Object* self, intptr_t ptr)
{
    auto* handle = dynamic_cast<VelmoEngine::Event*>(self);
    // Only the managed object is tested, not its record: a newly built event has no record yet,
    // and EventOf would refuse it.
    if (handle == nullptr)
        RaiseNullReferenceExceptionWithMessage("GetRef");
    void* previous = handle->m_Ptr;
    handle->m_Ptr = reinterpret_cast<void*>(ptr);
    // The handle already holds the new pointer when the old record goes, so it is not left
    // pointing at freed memory. If it held A and receives B, A is deleted; if it receives A again,
    // nothing is deleted and the event stays usable.
    if (previous != nullptr && previous != handle->m_Ptr)
        DeleteEvent(previous);
}

void Event_Cleanup(managed::Object* self)
{
    ReleaseNativeHandleRecord<VelmoEngine::Event>(self, DeleteEvent);
}

// The type as stored in the record, without the GUI state having a say; get_type is the row that
// takes the state into account.
int32_t Event_get_rawType(managed::Object* self) { return EventOf(self).type; }

int32_t Event_get_type(managed::Object* self)
{
    const InputEvent& event = EventOf(self);
    const GUIState* state = GetGUIStatePtr();
    // The state can change what a script sees, so this may differ from rawType. Without a GUI
    // state the stored type is returned and the two agree.
    return state != nullptr ? IMGUI::GetEventType(*state, event) : event.type;
}

// Writes the stored type, the one rawType reads. What get_type returns afterwards still passes
// through the GUI state.
void Event_set_type(managed::Object* self, int32_t value) { EventOf(self).type = value; }

int32_t Event_GetTypeForControl(managed::Object* self, int32_t controlID)
{
    const InputEvent& event = EventOf(self);
    const GUIState* state = GetGUIStatePtr();
    // Works like get_type but for one control, so two controls may see different types for the
    // same event. Without a GUI state the control ID plays no part.
    return state != nullptr ? IMGUI::GetEventTypeForControl(*state, event, controlID) : event.type;
}

void Event_Internal_GetMousePosition(managed::Object* self, VelmoEngine::Vector2* value)
{
    // The native and managed vectors are separate types, so the components are copied one by one
    // into the caller's variable.
    const Vector2f& position = EventOf(self).mousePosition;
    *value = VelmoEngine::Vector2(position.x, position.y);
}

void Event_INTERNAL_CALL_Internal_SetMousePosition(managed::Object* self, const VelmoEngine::Vector2* value)
{
    // Changes the record itself, so when this event is the GUI's current one, the GUI reads the
    // new position too.
    EventOf(self).mousePosition = Vector2f(value->x, value->y);
}

void Event_Internal_GetMouseDelta(managed::Object* self, VelmoEngine::Vector2* value)
{
    const Vector2f& delta = EventOf(self).delta;
    *value = VelmoEngine::Vector2(delta.x, delta.y);
}

void Event_INTERNAL_CALL_Internal_SetMouseDelta(managed::Object* self, const VelmoEngine::Vector2* value)
{
    EventOf(self).delta = Vector2f(value->x, value->y);
}

int32_t Event_get_button(managed::Object* self) { return EventOf(self).button; }
void Event_set_button(managed::Object* self, int32_t value) { EventOf(self).button = value; }
int32_t Event_get_modifiers(managed::Object* self) { return EventOf(self).modifiers; }
void Event_set_modifiers(managed::Object* self, int32_t value) { EventOf(self).modifiers = value; }
float Event_get_pressure(managed::Object* self) { return EventOf(self).pressure; }
void Event_set_pressure(managed::Object* self, float value) { EventOf(self).pressure = value; }
int32_t Event_get_clickCount(managed::Object* self) { return EventOf(self).clickCount; }
void Event_set_clickCount(managed::Object* self, int32_t value) { EventOf(self).clickCount = value; }
// A character is a single UTF-16 unit, so a code point above 0xFFFF does not fit in one event.
char16_t Event_get_character(managed::Object* self) { return char16_t(EventOf(self).character); }
void Event_set_character(managed::Object* self, char16_t value) { EventOf(self).character = UInt16(value); }
// The setter below cuts the value to its low 16 bits, so a key code set as 0x10041 reads back as
// 0x41.
int32_t Event_get_keyCode(managed::Object* self) { return EventOf(self).keycode; }
// The record keeps 16 bits.
void Event_set_keyCode(managed::Object* self, int32_t value) { EventOf(self).keycode = UInt16(uint32_t(value)); }

managed::Ref<managed::String> Event_get_commandName(managed::Object* self)
{
    // A record without a command name yields null here; scripts get an empty string instead, so
    // they need no null test.
    const char* name = EventOf(self).GetCommandName();
    return ScriptingStringNew(name != nullptr ? name : "");
}

// Null clears the name.
void Event_set_commandName(managed::Object* self, const managed::String* value)
{
    // Resolved before the null test, so an event without a record raises whichever value is given.
    InputEvent& event = EventOf(self);
    if (value == nullptr)
        event.SetCommandName(nullptr);
    else
        event.SetCommandName(BindingStringArgument(value).c_str());
}

void Event_Use(managed::Object* self) { EventOf(self).Use(); }

void Event_Internal_SetNativeEvent(intptr_t ptr)
{
    // The state then points at the caller's record without owning it, which is why DeleteEvent
    // checks the state before freeing one. Without a GUI state the call does nothing.
    if (GUIState* state = GetGUIStatePtr())
        state->SetEventPointer(reinterpret_cast<InputEvent*>(ptr));
}

bool Event_PopEvent(managed::Object* outEvent)
{
    // Pop writes into the record outEvent already has, so that event must have been initialised;
    // otherwise EventOf raises before Pop runs and no event is taken from the queue.
    return GetInputEventQueue().Pop(EventOf(outEvent));
}

// The one state, made at engine start; a script that runs before it (or a
// test without a dispatcher) gets it made rather than a crash.
GUIState& State()
{
    // Runs on every access, so it has to leave an existing state alone; the rows below count on
    // values they set being there at the next call.
    CreateGUIState();
    return GetGUIState();
}

// These two helpers copy the four channels as they are, with no clamping and no colour space
// conversion.
void ReadColor(const ColorRGBAf& color, VelmoEngine::Color* value) { *value = VelmoEngine::Color(color.r, color.g, color.b, color.a); }
void WriteColor(ColorRGBAf& color, const VelmoEngine::Color* value) { color = ColorRGBAf(value->r, value->g, value->b, value->a); }

void GUI_INTERNAL_get_color(VelmoEngine::Color* value) { ReadColor(State().color, value); }
void GUI_INTERNAL_set_color(const VelmoEngine::Color* value) { WriteColor(State().color, value); }
void GUI_INTERNAL_get_backgroundColor(VelmoEngine::Color* value) { ReadColor(State().backgroundColor, value); }
void GUI_INTERNAL_set_backgroundColor(const VelmoEngine::Color* value) { WriteColor(State().backgroundColor, value); }
void GUI_INTERNAL_get_contentColor(VelmoEngine::Color* value) { ReadColor(State().contentColor, value); }
void GUI_INTERNAL_set_contentColor(const VelmoEngine::Color* value) { WriteColor(State().contentColor, value); }
// The state keeps its flags as numbers: the setters store exactly 0 or 1, and the getters take any
// non-zero value as true.
bool GUI_get_changed() { return State().changed != 0; }
void GUI_set_changed(bool value) { State().changed = value ? 1 : 0; }
bool GUI_get_enabled() { return State().enabled != 0; }
void GUI_set_enabled(bool value) { State().enabled = value ? 1 : 0; }
int32_t GUI_get_depth() { return State().depth; }
void GUI_set_depth(int32_t value) { State().depth = value; }

// An empty tooltip reads as null.
managed::Ref<managed::String> TooltipString(const UTF16String* tooltip)
{
    return tooltip != nullptr ? ToManagedString(*tooltip) : nullptr;
}

// Asks the state which tooltip applies, while the next row reads the mouse tooltip directly.
managed::Ref<managed::String> GUI_Internal_GetTooltip() { return TooltipString(State().GetTooltip()); }
managed::Ref<managed::String> GUI_Internal_GetMouseTooltip() { return TooltipString(State().mouseTooltip); }

void GUI_Internal_SetTooltip(const managed::String* value)
{
    // A local that ends with this function, so the converted text stays in scope until both
    // setters have run.
    UTF16String text;
    BorrowManaged(text, value);
    // Both tooltips get the same text, so the script's value is found whether the mouse or the
    // keyboard one is read.
    State().SetMouseTooltip(text);
    State().SetKeyboardTooltip(text);
}

// The converted string is a temporary that lives until the end of this statement, so its c_str
// pointer is good only during the call.
void GUI_SetNextControlName(const managed::String* name) { State().SetNextControlName(BindingStringArgument(name).c_str()); }
managed::Ref<managed::String> GUI_GetNameOfFocusedControl() { return ScriptingStringNew(State().GetNameOfFocusedControl()); }
void GUI_FocusControl(const managed::String* name) { State().FocusControl(BindingStringArgument(name).c_str()); }

bool GUI_INTERNAL_CALL_DoToggle(const VelmoEngine::Rect* position, int32_t id, bool value, managed::Object* content,
                                intptr_t style)
{
    // The result refers to a shared temporary, so it must be used before another content is
    // converted.
    GUIContent& native = ManagedGUIContentToTempNative(content);
    // A missing style is logged and the toggle keeps its value, so true comes back as true. GUI's
    // label and button differ: they raise for a null style.
    if (style == 0)
    {
        ErrorString("GUI toggle: the style has no native record.");
        return value;
    }
    const Rectf rect(position->x, position->y, position->width, position->height);
    return IMGUI::GUIToggle(State(), rect, value, native, *reinterpret_cast<GUIStyle*>(style), id);
}

bool GUI_get_usePageScrollbars() { return true; }
void GUI_InternalRepaintEditorWindow() {}

int32_t GUIUtility_GetControlID(int32_t hint, int32_t focus) { return State().GetControlID(hint, focus); }

// The same request as GetControlID, with the control's rectangle passed along to the state.
int32_t GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2(int32_t hint, int32_t focus,
                                                             const VelmoEngine::Rect* rect)
{
    return State().GetControlID(hint, focus, Rectf(rect->x, rect->y, rect->width, rect->height));
}

// Takes its number from the eternal state rather than the current GUI state, and needs no hint or
// focus type.
int32_t GUIUtility_GetPermanentControlID() { return GetEternalGUIState().GetNextUniqueID(); }
// The hot control lives in the eternal state, whereas the keyboard control below belongs to the
// GUI state, so the two must not be looked up in the same place.
int32_t GUIUtility_Internal_GetHotControl() { return GetEternalGUIState().hotControl; }
void GUIUtility_Internal_SetHotControl(int32_t value) { GetEternalGUIState().hotControl = value; }
void GUIUtility_UpdateUndoName() {}
int32_t GUIUtility_get_keyboardControl() { return State().keyboardControl; }
void GUIUtility_set_keyboardControl(int32_t value) { State().keyboardControl = value; }
void GUIUtility_Internal_ExitGUI() {}
// Reads guiDepth, which is a different field from the depth that GUI's get_depth returns.
int32_t GUIUtility_Internal_GetGUIDepth() { return State().guiDepth; }
bool GUIUtility_get_mouseUsed() { return State().mouseUsed != 0; }
void GUIUtility_set_mouseUsed(bool value) { State().mouseUsed = value ? 1 : 0; }

bool GUIUtility_get_textFieldInput()
{
    // This flag belongs to the input manager, not to the GUI state. Without a manager it reads
    // false and the setter drops the value.
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetTextFieldInput();
}

void GUIUtility_set_textFieldInput(bool value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(value);
}
} // namespace

// Ties managed methods to the functions above by class and method name. A new row needs a line
// here as well before managed code can reach it.
void RegisterGUIStateBindings()
{
    // Event's rows take the managed event as their first parameter, self, except
    // Internal_SetNativeEvent and PopEvent, which are called without an instance.
    VELMO_BIND(Event, Init, &Event_Init);
    VELMO_BIND(Event, InitCopy, &Event_InitCopy);
    VELMO_BIND(Event, InitPtr, &Event_InitPtr);
    VELMO_BIND(Event, Cleanup, &Event_Cleanup);
    VELMO_BIND(Event, get_rawType, &Event_get_rawType);
    VELMO_BIND(Event, get_type, &Event_get_type);
    VELMO_BIND(Event, set_type, &Event_set_type);
    VELMO_BIND(Event, GetTypeForControl, &Event_GetTypeForControl);
    VELMO_BIND(Event, Internal_GetMousePosition, &Event_Internal_GetMousePosition);
    VELMO_BIND(Event, INTERNAL_CALL_Internal_SetMousePosition, &Event_INTERNAL_CALL_Internal_SetMousePosition);
    VELMO_BIND(Event, Internal_GetMouseDelta, &Event_Internal_GetMouseDelta);
    VELMO_BIND(Event, INTERNAL_CALL_Internal_SetMouseDelta, &Event_INTERNAL_CALL_Internal_SetMouseDelta);
    VELMO_BIND(Event, get_button, &Event_get_button);
    VELMO_BIND(Event, set_button, &Event_set_button);
    VELMO_BIND(Event, get_modifiers, &Event_get_modifiers);
    VELMO_BIND(Event, set_modifiers, &Event_set_modifiers);
    VELMO_BIND(Event, get_pressure, &Event_get_pressure);
    VELMO_BIND(Event, set_pressure, &Event_set_pressure);
    VELMO_BIND(Event, get_clickCount, &Event_get_clickCount);
    VELMO_BIND(Event, set_clickCount, &Event_set_clickCount);
    VELMO_BIND(Event, get_character, &Event_get_character);
    VELMO_BIND(Event, set_character, &Event_set_character);
    VELMO_BIND(Event, get_keyCode, &Event_get_keyCode);
    VELMO_BIND(Event, set_keyCode, &Event_set_keyCode);
    VELMO_BIND(Event, get_commandName, &Event_get_commandName);
    VELMO_BIND(Event, set_commandName, &Event_set_commandName);
    VELMO_BIND(Event, Use, &Event_Use);
    VELMO_BIND(Event, Internal_SetNativeEvent, &Event_Internal_SetNativeEvent);
    VELMO_BIND(Event, PopEvent, &Event_PopEvent);

    // GUI's methods are static, so none of these functions has a self parameter; they work on the
    // one state that State() returns.
    VELMO_BIND(GUI, INTERNAL_get_color, &GUI_INTERNAL_get_color);
    VELMO_BIND(GUI, INTERNAL_set_color, &GUI_INTERNAL_set_color);
    VELMO_BIND(GUI, INTERNAL_get_backgroundColor, &GUI_INTERNAL_get_backgroundColor);
    VELMO_BIND(GUI, INTERNAL_set_backgroundColor, &GUI_INTERNAL_set_backgroundColor);
    VELMO_BIND(GUI, INTERNAL_get_contentColor, &GUI_INTERNAL_get_contentColor);
    VELMO_BIND(GUI, INTERNAL_set_contentColor, &GUI_INTERNAL_set_contentColor);
    VELMO_BIND(GUI, get_changed, &GUI_get_changed);
    VELMO_BIND(GUI, set_changed, &GUI_set_changed);
    VELMO_BIND(GUI, get_enabled, &GUI_get_enabled);
    VELMO_BIND(GUI, set_enabled, &GUI_set_enabled);
    VELMO_BIND(GUI, Internal_GetTooltip, &GUI_Internal_GetTooltip);
    VELMO_BIND(GUI, Internal_SetTooltip, &GUI_Internal_SetTooltip);
    VELMO_BIND(GUI, Internal_GetMouseTooltip, &GUI_Internal_GetMouseTooltip);
    VELMO_BIND(GUI, get_depth, &GUI_get_depth);
    VELMO_BIND(GUI, set_depth, &GUI_set_depth);
    VELMO_BIND(GUI, SetNextControlName, &GUI_SetNextControlName);
    VELMO_BIND(GUI, GetNameOfFocusedControl, &GUI_GetNameOfFocusedControl);
    VELMO_BIND(GUI, FocusControl, &GUI_FocusControl);
    VELMO_BIND(GUI, INTERNAL_CALL_DoToggle, &GUI_INTERNAL_CALL_DoToggle);
    VELMO_BIND(GUI, get_usePageScrollbars, &GUI_get_usePageScrollbars);
    VELMO_BIND(GUI, InternalRepaintEditorWindow, &GUI_InternalRepaintEditorWindow);

    // Static as well, but the data has three owners: the eternal state for permanent IDs and the
    // hot control, the input manager for text field input, and the GUI state for the rest.
    VELMO_BIND(GUIUtility, GetControlID, &GUIUtility_GetControlID);
    VELMO_BIND(GUIUtility, INTERNAL_CALL_Internal_GetNextControlID2, &GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2);
    VELMO_BIND(GUIUtility, GetPermanentControlID, &GUIUtility_GetPermanentControlID);
    VELMO_BIND(GUIUtility, Internal_GetHotControl, &GUIUtility_Internal_GetHotControl);
    VELMO_BIND(GUIUtility, Internal_SetHotControl, &GUIUtility_Internal_SetHotControl);
    VELMO_BIND(GUIUtility, UpdateUndoName, &GUIUtility_UpdateUndoName);
    VELMO_BIND(GUIUtility, get_keyboardControl, &GUIUtility_get_keyboardControl);
    VELMO_BIND(GUIUtility, set_keyboardControl, &GUIUtility_set_keyboardControl);
    VELMO_BIND(GUIUtility, Internal_ExitGUI, &GUIUtility_Internal_ExitGUI);
    VELMO_BIND(GUIUtility, Internal_GetGUIDepth, &GUIUtility_Internal_GetGUIDepth);
    VELMO_BIND(GUIUtility, get_mouseUsed, &GUIUtility_get_mouseUsed);
    VELMO_BIND(GUIUtility, set_mouseUsed, &GUIUtility_set_mouseUsed);
    VELMO_BIND(GUIUtility, get_textFieldInput, &GUIUtility_get_textFieldInput);
    VELMO_BIND(GUIUtility, set_textFieldInput, &GUIUtility_set_textFieldInput);
}
