/*
 * Keeps the mesh hooks in one constant-initialised slot, so it is ready before any dynamic
 * initialiser runs.
 */
#include "Runtime/Scene/MeshModuleHooks.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<MeshModuleHooks> s_MeshModuleHooks;
}

void SetMeshModuleHooks(MeshModuleHooks* hooks) { s_MeshModuleHooks.Set(hooks); }
MeshModuleHooks& GetMeshModuleHooks() { return s_MeshModuleHooks.Get(); }
