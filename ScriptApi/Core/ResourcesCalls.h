/*
 * Lists the static engine calls for loading, finding and unloading resources, which therefore have
 * no self parameter. Objects, arrays and the unload operation come back as untyped Ref<Obj>, for
 * the caller to convert.
 */
#pragma once

// Engine calls of VelmoEngine.Resources (managed class: Core/Resources.h; rows: EngineCallTable.h).

#include "ScriptApi/EngineCallTable.h"

#define VELMO_RESOURCES_CALLS(CALL, LATER)                                                                          \
    CALL(Resources, Load, Ref<Obj>(const String* path, Obj* systemTypeInstance))                                    \
    CALL(Resources, FindObjectsOfTypeAll, Ref<Obj>(Obj* type))                                                      \
    CALL(Resources, UnloadAsset, void(Obj* assetToUnload))                                                          \
    CALL(Resources, UnloadUnusedAssets, Ref<Obj>())

VELMO_DECLARE_ENGINE_CALLS(VELMO_RESOURCES_CALLS, kResourcesCalls)
