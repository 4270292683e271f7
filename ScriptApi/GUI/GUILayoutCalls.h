#pragma once

// Engine calls of VelmoEngine.GUILayout (rows: EngineCallTable.h), registered by the GUI module's bindings (LATER).

#include "ScriptApi/EngineCallTable.h"

#define VELMO_GUILAYOUT_CALLS(CALL, LATER) LATER(GUILayout, DoButton, bool(const String* text, Obj* options))

VELMO_DECLARE_ENGINE_CALLS(VELMO_GUILAYOUT_CALLS, kGUILayoutCalls)
