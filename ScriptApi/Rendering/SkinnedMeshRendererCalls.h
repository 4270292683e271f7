/*
 * Lists the skinned renderer's engine calls as rows of class, member and signature, from which the
 * functions used by the wrapper class are declared. The wrapper calls each as
 * EngineCall::SkinnedMeshRenderer_ followed by the member name, so renaming a row breaks its
 * caller.
 */
#pragma once

// Engine calls of VelmoEngine.SkinnedMeshRenderer (rows: EngineCallTable.h); the mesh module's bindings
// (Runtime/Mesh/Bindings) bind them. Bone arrays go in as Obj* and come back as Transform arrays (Ref<Obj>); the
// local bounds travel through pointers.

#include "ScriptApi/EngineCallTable.h"
#include "ScriptApi/Math/Geometry.h"

// Object results come back as Ref<Obj> and the wrapper casts them with As, so this table needs
// neither the Mesh nor the Transform type. Quality crosses as int32_t for the same reason, with
// the enum casts on the wrapper's side. The bounds setter takes a const pointer because it only
// reads, while the getter's pointer is the output.
#define VELMO_SKINNEDMESHRENDERER_CALLS(CALL, LATER)                                                                \
    LATER(SkinnedMeshRenderer, get_bones, Ref<Obj>(Obj* self))                                                      \
    LATER(SkinnedMeshRenderer, set_bones, void(Obj* self, Obj* bones))                                              \
    LATER(SkinnedMeshRenderer, get_rootBone, Ref<Obj>(Obj* self))                                                   \
    LATER(SkinnedMeshRenderer, set_rootBone, void(Obj* self, Obj* bone))                                            \
    LATER(SkinnedMeshRenderer, get_quality, int32_t(Obj* self))                                                     \
    LATER(SkinnedMeshRenderer, set_quality, void(Obj* self, int32_t quality))                                       \
    LATER(SkinnedMeshRenderer, get_sharedMesh, Ref<Obj>(Obj* self))                                                 \
    LATER(SkinnedMeshRenderer, set_sharedMesh, void(Obj* self, Obj* mesh))                                          \
    LATER(SkinnedMeshRenderer, get_updateWhenOffscreen, bool(Obj* self))                                            \
    LATER(SkinnedMeshRenderer, set_updateWhenOffscreen, void(Obj* self, bool value))                                \
    LATER(SkinnedMeshRenderer, INTERNAL_get_localBounds, void(Obj* self, Bounds* value))                            \
    LATER(SkinnedMeshRenderer, INTERNAL_set_localBounds, void(Obj* self, const Bounds* value))                      \
    LATER(SkinnedMeshRenderer, BakeMesh, void(Obj* self, Obj* mesh))                                                \
    LATER(SkinnedMeshRenderer, GetBlendShapeWeight, float(Obj* self, int32_t index))                                \
    LATER(SkinnedMeshRenderer, SetBlendShapeWeight, void(Obj* self, int32_t index, float weight))

// Must follow the table's definition, as the table is expanded at this point.
VELMO_DECLARE_ENGINE_CALLS(VELMO_SKINNEDMESHRENDERER_CALLS, kSkinnedMeshRendererCalls)
