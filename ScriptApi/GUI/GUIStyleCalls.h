#pragma once

// Engine calls of VelmoEngine.GUIStyle (rows: EngineCallTable.h). The GUI module's bindings
// (Runtime/IMGUI/Bindings) register them, so the bridge alone leaves them missing (LATER).

#include "ScriptApi/EngineCallTable.h"

#define VELMO_GUISTYLE_CALLS(CALL, LATER)                                                                           \
    LATER(GUIStyle, Init, void(Obj* self))                                                                          \
    LATER(GUIStyle, Cleanup, void(Obj* self))                                                                       \
    LATER(GUIStyle, RegisterObjectForAssetGarbageCollection, void(Obj* self))

VELMO_DECLARE_ENGINE_CALLS(VELMO_GUISTYLE_CALLS, kGUIStyleCalls)
