#pragma once

// Engine calls of VelmoEngine.GUIText (rows: EngineCallTable.h); the GUI module's bindings (Runtime/IMGUI/Bindings)
// bind them.

#include "ScriptApi/EngineCallTable.h"

#define VELMO_GUITEXT_CALLS(CALL, LATER)                                                                            \
    LATER(GUIText, get_material, Ref<Obj>(Obj* self))                                                               \
    LATER(GUIText, set_text, void(Obj* self, const String* text))

VELMO_DECLARE_ENGINE_CALLS(VELMO_GUITEXT_CALLS, kGUITextCalls)
