#pragma once

// Engine calls of VelmoEngine.TextMesh (rows: EngineCallTable.h); the font module's bindings (Runtime/Fonts/Bindings)
// bind them.

#include "ScriptApi/EngineCallTable.h"

#define VELMO_TEXTMESH_CALLS(CALL, LATER)                                                                           \
    LATER(TextMesh, get_text, Ref<String>(Obj* self))                                                               \
    LATER(TextMesh, set_text, void(Obj* self, const String* text))

VELMO_DECLARE_ENGINE_CALLS(VELMO_TEXTMESH_CALLS, kTextMeshCalls)
