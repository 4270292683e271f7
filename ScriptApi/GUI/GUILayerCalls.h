#pragma once

// Engine calls of VelmoEngine.GUILayer (rows: EngineCallTable.h); the GUI module's bindings (Runtime/IMGUI/Bindings)
// bind them.

#include "ScriptApi/EngineCallTable.h"

// The element under a screen point (pixels, the camera's), or null.
#define VELMO_GUILAYER_CALLS(CALL, LATER)                                                                           \
    LATER(GUILayer, INTERNAL_CALL_HitTest, Ref<Obj>(Obj* self, const Vector3* screenPosition))

VELMO_DECLARE_ENGINE_CALLS(VELMO_GUILAYER_CALLS, kGUILayerCalls)
