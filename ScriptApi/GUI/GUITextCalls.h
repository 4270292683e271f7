/*
 * Four native calls of GUIText as an X-macro, expanded by the declaring macro below into the table
 * kGUITextCalls.
 */
#pragma once

// Engine calls of VelmoEngine.GUIText (rows: EngineCallTable.h); the GUI module's bindings (Runtime/IMGUI/Bindings)
// bind them.

#include "ScriptApi/EngineCallTable.h"

// Each row goes through LATER. Alignment and anchor cross as plain 32-bit integers, the text as a
// const pointer.
#define VELMO_GUITEXT_CALLS(CALL, LATER)                                                                            \
    LATER(GUIText, get_material, Ref<Obj>(Obj* self))                                                               \
    LATER(GUIText, set_text, void(Obj* self, const String* text))                                                   \
    LATER(GUIText, set_alignment, void(Obj* self, int32_t value))                                                   \
    LATER(GUIText, set_anchor, void(Obj* self, int32_t value))

VELMO_DECLARE_ENGINE_CALLS(VELMO_GUITEXT_CALLS, kGUITextCalls)
