#pragma once

// Engine calls of VelmoEngine.GUIUtility for the built-in skins (rows: EngineCallTable.h), registered by the GUI
// module's bindings (LATER). Results are the skins' managed objects (null when the slot is empty).

#include "ScriptApi/EngineCallTable.h"

#define VELMO_GUISKIN_CALLS(CALL, LATER)                                                                            \
    LATER(GUIUtility, Internal_GetDefaultSkin, Ref<Obj>(int32_t skinMode))                                          \
    LATER(GUIUtility, Internal_GetBuiltinSkin, Ref<Obj>(int32_t skin))

VELMO_DECLARE_ENGINE_CALLS(VELMO_GUISKIN_CALLS, kGUISkinCalls)
