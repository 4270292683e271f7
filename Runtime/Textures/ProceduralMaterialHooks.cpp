/*
 * Holds one process-wide hook slot: the setter fills it, and the getter returns a reference, so
 * callers need no null test.
 */
#include "Runtime/Textures/ProceduralMaterialHooks.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<ProceduralMaterialHooks> s_ProceduralMaterialHooks;
}

void SetProceduralMaterialHooks(ProceduralMaterialHooks* hooks) { s_ProceduralMaterialHooks.Set(hooks); }
ProceduralMaterialHooks& GetProceduralMaterialHooks() { return s_ProceduralMaterialHooks.Get(); }
