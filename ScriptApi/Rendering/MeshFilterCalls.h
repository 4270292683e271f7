#pragma once

// Engine calls of VelmoEngine.MeshFilter (rows: EngineCallTable.h); the mesh module's bindings
// (Runtime/Mesh/Bindings) bind them. get_mesh answers the filter's own copy (made on first use), get_sharedMesh
// the mesh it draws.

#include "ScriptApi/EngineCallTable.h"

#define VELMO_MESHFILTER_CALLS(CALL, LATER)                                                                         \
    LATER(MeshFilter, get_mesh, Ref<Obj>(Obj* self))                                                                \
    LATER(MeshFilter, set_mesh, void(Obj* self, Obj* mesh))                                                         \
    LATER(MeshFilter, get_sharedMesh, Ref<Obj>(Obj* self))                                                          \
    LATER(MeshFilter, set_sharedMesh, void(Obj* self, Obj* mesh))

VELMO_DECLARE_ENGINE_CALLS(VELMO_MESHFILTER_CALLS, kMeshFilterCalls)
