#pragma once

// Engine calls of VelmoEngine.GUIUtility (rows: EngineCallTable.h). The GUI module's bindings
// (Runtime/IMGUI/Bindings) register them, so the bridge alone leaves them missing (LATER).

#include "ScriptApi/EngineCallTable.h"

#define VELMO_GUIUTILITY_CALLS(CALL, LATER)                                                                         \
    LATER(GUIUtility, get_systemCopyBuffer, Ref<String>())                                                          \
    LATER(GUIUtility, set_systemCopyBuffer, void(const String* value))

VELMO_DECLARE_ENGINE_CALLS(VELMO_GUIUTILITY_CALLS, kGUIUtilityCalls)
