#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShadersHooksInstall.h"

void DeclareShadersClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
    // Each after its base.
    DeclareClass<Shader>();
    DeclareClass<Material>();
    DeclareClass<ScriptMapper>();
    // The module's place in the player: its hooks and the shaders' device reload.
    InstallShadersHooks();
}
