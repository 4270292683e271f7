#pragma once

// Engine calls of VelmoEngine.Event and of GUI.Box (rows: EngineCallTable.h). The immediate-mode GUI's state
// module binds them (LATER): this build sets no current event, so nothing calls them but tests. Receivers and
// the box's content and style are the managed objects; the binding finds their native records.

#include "ScriptApi/EngineCallTable.h"

#define VELMO_EVENT_CALLS(CALL, LATER)                                                                              \
    LATER(Event, get_type, int32_t(Obj* self))                                                                      \
    LATER(Event, set_type, void(Obj* self, int32_t value))                                                          \
    LATER(Event, get_keyCode, int32_t(Obj* self))                                                                   \
    LATER(Event, set_keyCode, void(Obj* self, int32_t value))                                                       \
    LATER(Event, get_modifiers, int32_t(Obj* self))                                                                 \
    LATER(Event, set_modifiers, void(Obj* self, int32_t value))                                                     \
    LATER(Event, Use, void(Obj* self))
#define VELMO_GUIBOX_CALLS(CALL, LATER)                                                                             \
    LATER(GUI, INTERNAL_CALL_DoBox, void(const Rect* position, Obj* content, Obj* style))

VELMO_DECLARE_ENGINE_CALLS(VELMO_EVENT_CALLS, kEventCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_GUIBOX_CALLS, kGUIBoxCalls)
