/*
 * Lists the engine calls behind the gizmo wrappers as one table of rows, which the last line
 * expands under the name kGizmosCalls.
 */
#pragma once

// Engine calls of VelmoEngine.Gizmos (rows: EngineCallTable.h); the bridge binds them (Runtime/Mono/Bindings).
// Every value travels by pointer.

#include "ScriptApi/EngineCallTable.h"

// Class and call name, joined by an underscore, make the function the wrapper uses: the
// INTERNAL_set_color row is called as ec::Gizmos_INTERNAL_set_color.
#define VELMO_GIZMOS_CALLS(CALL, LATER)                                                                             \
    CALL(Gizmos, INTERNAL_CALL_DrawLine, void(const Vector3* from, const Vector3* to))                              \
    CALL(Gizmos, INTERNAL_CALL_DrawWireSphere, void(const Vector3* center, float radius))                           \
    CALL(Gizmos, INTERNAL_CALL_DrawWireCube, void(const Vector3* center, const Vector3* size))                      \
    CALL(Gizmos, INTERNAL_CALL_DrawIcon, void(const Vector3* center, const String* name, bool allowScaling))        \
    CALL(Gizmos, INTERNAL_set_color, void(const Color* value))                                                      \
    CALL(Gizmos, INTERNAL_set_matrix, void(const Matrix4x4* value))

VELMO_DECLARE_ENGINE_CALLS(VELMO_GIZMOS_CALLS, kGizmosCalls)
