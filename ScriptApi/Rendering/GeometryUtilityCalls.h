#pragma once

// Engine calls of VelmoEngine.GeometryUtility (rows: EngineCallTable.h); the camera module's bindings
// (Runtime/Camera/Bindings) bind them. The plane array goes in as Obj*, the matrix by const pointer.

#include "ScriptApi/EngineCallTable.h"

#define VELMO_GEOMETRYUTILITY_CALLS(CALL, LATER)                                                                    \
    LATER(GeometryUtility, INTERNAL_CALL_Internal_ExtractPlanes, void(Obj* planes, const Matrix4x4* matrix))

VELMO_DECLARE_ENGINE_CALLS(VELMO_GEOMETRYUTILITY_CALLS, kGeometryUtilityCalls)
