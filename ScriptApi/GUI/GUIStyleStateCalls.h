/*
 * Four native calls of one class as an X-macro: the list is written once, and the declaring macro
 * below turns it into the table kGUIStyleStateCalls.
 */
#pragma once

// Engine calls of VelmoEngine.GUIStyleState (rows: EngineCallTable.h), registered by the GUI module's bindings
// (LATER).

#include "ScriptApi/EngineCallTable.h"

// Each row goes through LATER and none through CALL; the text colour passes by pointer.
#define VELMO_GUISTYLESTATE_CALLS(CALL, LATER)                                                                      \
    LATER(GUIStyleState, Init, void(Obj* self))                                                                     \
    LATER(GUIStyleState, Cleanup, void(Obj* self))                                                                  \
    LATER(GUIStyleState, SetBackgroundInternal, void(Obj* self, Obj* value))                                        \
    LATER(GUIStyleState, INTERNAL_set_textColor, void(Obj* self, const Color* value))

VELMO_DECLARE_ENGINE_CALLS(VELMO_GUISTYLESTATE_CALLS, kGUIStyleStateCalls)
