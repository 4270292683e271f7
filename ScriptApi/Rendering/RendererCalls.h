#pragma once

// Engine calls of VelmoEngine.Renderer (rows: EngineCallTable.h); the mesh module's bindings
// (Runtime/Mesh/Bindings) bind them. Material arrays go in as Obj* and come back as Material arrays (Ref<Obj>).

#include "ScriptApi/EngineCallTable.h"

#define VELMO_RENDERER_CALLS(CALL, LATER)                                                                           \
    LATER(Renderer, get_enabled, bool(Obj* self))                                                                   \
    LATER(Renderer, set_enabled, void(Obj* self, bool value))                                                       \
    LATER(Renderer, get_material, Ref<Obj>(Obj* self))                                                              \
    LATER(Renderer, set_material, void(Obj* self, Obj* material))                                                   \
    LATER(Renderer, get_sharedMaterial, Ref<Obj>(Obj* self))                                                        \
    LATER(Renderer, set_sharedMaterial, void(Obj* self, Obj* material))                                             \
    LATER(Renderer, set_sharedMaterials, void(Obj* self, Obj* materials))                                           \
    LATER(Renderer, get_materials, Ref<Obj>(Obj* self))

VELMO_DECLARE_ENGINE_CALLS(VELMO_RENDERER_CALLS, kRendererCalls)
