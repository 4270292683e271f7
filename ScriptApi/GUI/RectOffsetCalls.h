#pragma once

// Engine calls of VelmoEngine.RectOffset (rows: EngineCallTable.h). The GUI module's bindings
// (Runtime/IMGUI/Bindings) register them, so the bridge alone leaves them missing (LATER).

#include "ScriptApi/EngineCallTable.h"

#define VELMO_RECTOFFSET_CALLS(CALL, LATER)                                                                         \
    LATER(RectOffset, Init, void(Obj* self))                                                                        \
    LATER(RectOffset, Cleanup, void(Obj* self))

VELMO_DECLARE_ENGINE_CALLS(VELMO_RECTOFFSET_CALLS, kRectOffsetCalls)
