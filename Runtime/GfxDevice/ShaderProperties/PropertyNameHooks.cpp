/*
 * Answers the scene runtime's name interning through FastPropertyName, so both share one
 * numbering; the hook object is static because its address is handed out.
 */
#include "Runtime/GfxDevice/ShaderProperties/PropertyNameHooks.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Scene/GameObjectUtility.h"

namespace
{
class PropertyNameHooks final : public PropertyNameInterning
{
public:
    int InternPropertyName(const char* name) override { return FastPropertyName(name).index; }
};
}

void InstallPropertyNameHooks()
{
    static PropertyNameHooks s_Hooks;
    SetPropertyNameInterning(&s_Hooks);
}
