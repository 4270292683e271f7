/*
 * Lists the engine functions behind the managed Event class as two macro tables and declares the
 * functions from them at the end. Each row gives a class, a member name and a C++ signature to
 * whichever macro is passed in, so a table can be expanded again for another purpose without
 * retyping its rows. GUI.cpp reaches this data through Event's own methods and not by calling
 * these rows directly.
 */
#pragma once

// Engine calls of VelmoEngine.Event (rows: EngineCallTable.h), registered by the GUI module's bindings (LATER).
// Receivers are the managed events; the binding finds their native records. kEventCalls are the members above the GUI state (filtered type, key, modifiers, Use);
// kEventRecordCalls the record's life, its other fields and the queue.

#include "ScriptApi/EngineCallTable.h"

// A row's signature may hold commas because they sit inside its parentheses; a comma outside them,
// as in a template with two arguments, would split the macro argument. Each row but the last needs
// its trailing backslash, and a line comment between rows would swallow the ones after it.
#define VELMO_EVENT_CALLS(CALL, LATER)                                                                              \
    LATER(Event, get_type, int32_t(Obj* self))                                                                      \
    LATER(Event, set_type, void(Obj* self, int32_t value))                                                          \
    LATER(Event, get_keyCode, int32_t(Obj* self))                                                                   \
    LATER(Event, set_keyCode, void(Obj* self, int32_t value))                                                       \
    LATER(Event, get_modifiers, int32_t(Obj* self))                                                                 \
    LATER(Event, set_modifiers, void(Obj* self, int32_t value))                                                     \
    LATER(Event, Use, void(Obj* self))
// Vectors cross by pointer: the getters write through value, the setters read a const one. Most
// rows start with the managed receiver, self; Internal_SetNativeEvent and PopEvent have none, and
// PopEvent fills the outEvent it is given.
#define VELMO_EVENT_RECORD_CALLS(CALL, LATER)                                                                       \
    LATER(Event, Init, void(Obj* self))                                                                             \
    LATER(Event, InitCopy, void(Obj* self, Obj* other))                                                             \
    LATER(Event, InitPtr, void(Obj* self, intptr_t ptr))                                                            \
    LATER(Event, Cleanup, void(Obj* self))                                                                          \
    LATER(Event, get_rawType, int32_t(Obj* self))                                                                   \
    LATER(Event, GetTypeForControl, int32_t(Obj* self, int32_t controlID))                                          \
    LATER(Event, Internal_GetMousePosition, void(Obj* self, Vector2* value))                                        \
    LATER(Event, INTERNAL_CALL_Internal_SetMousePosition, void(Obj* self, const Vector2* value))                    \
    LATER(Event, Internal_GetMouseDelta, void(Obj* self, Vector2* value))                                           \
    LATER(Event, INTERNAL_CALL_Internal_SetMouseDelta, void(Obj* self, const Vector2* value))                       \
    LATER(Event, get_button, int32_t(Obj* self))                                                                    \
    LATER(Event, set_button, void(Obj* self, int32_t value))                                                        \
    LATER(Event, get_pressure, float(Obj* self))                                                                    \
    LATER(Event, set_pressure, void(Obj* self, float value))                                                        \
    LATER(Event, get_clickCount, int32_t(Obj* self))                                                                \
    LATER(Event, set_clickCount, void(Obj* self, int32_t value))                                                    \
    LATER(Event, get_character, char16_t(Obj* self))                                                                \
    LATER(Event, set_character, void(Obj* self, char16_t value))                                                    \
    LATER(Event, get_commandName, Ref<String>(Obj* self))                                                           \
    LATER(Event, set_commandName, void(Obj* self, const String* value))                                             \
    LATER(Event, Internal_SetNativeEvent, void(intptr_t ptr))                                                       \
    LATER(Event, PopEvent, bool(Obj* outEvent))

// The tables are passed by macro name and expanded here, so both must be defined above. A member
// belongs in one table only, which also decides the group it is declared under.
VELMO_DECLARE_ENGINE_CALLS(VELMO_EVENT_CALLS, kEventCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_EVENT_RECORD_CALLS, kEventRecordCalls)
