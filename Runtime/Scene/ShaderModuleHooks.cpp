/*
 * Keeps the shader module's hooks in one file-local slot that the setter fills and the getter
 * reads.
 */
#include "Runtime/Scene/ShaderModuleHooks.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<ShaderModuleHooks> s_ShaderModuleHooks;
}

void SetShaderModuleHooks(ShaderModuleHooks* hooks) { s_ShaderModuleHooks.Set(hooks); }
ShaderModuleHooks& GetShaderModuleHooks() { return s_ShaderModuleHooks.Get(); }
