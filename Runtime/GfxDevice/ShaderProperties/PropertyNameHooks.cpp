#include "Runtime/GfxDevice/ShaderProperties/PropertyNameHooks.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"

int PropertyNameHooks::InternPropertyName(const char* name)
{
    return FastPropertyName(name).index;
}

void InstallPropertyNameHooks()
{
    static PropertyNameHooks s_Hooks;
    SetMeshAndMaterialHooks(&s_Hooks);
}
