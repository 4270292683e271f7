#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"

void DeclareShadersClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
    DeclareClass<ScriptMapper>();
    DeclareClass<Material>();
}
