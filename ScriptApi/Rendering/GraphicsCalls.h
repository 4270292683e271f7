#pragma once

// Engine calls of VelmoEngine.Graphics (rows: EngineCallTable.h); the GUI module's bindings (Runtime/IMGUI/Bindings)
// bind them. The drawing record travels by pointer.

#include "ScriptApi/EngineCallTable.h"

namespace VelmoEngine {
struct InternalDrawTextureArguments;
}

#define VELMO_GRAPHICS_CALLS(CALL, LATER)                                                                           \
    LATER(Graphics, DrawTexture, void(const InternalDrawTextureArguments* arguments))

VELMO_DECLARE_ENGINE_CALLS(VELMO_GRAPHICS_CALLS, kGraphicsCalls)
