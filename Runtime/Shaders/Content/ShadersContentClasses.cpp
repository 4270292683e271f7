/*
 * Hands three shader module classes to the content builder's registry, one templated call for
 * each, script mapper first.
 */
#include "Runtime/Shaders/Content/ShadersContentClasses.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/ContentBuilder/ContentClass.h"

void RegisterShadersContentClasses()
{
    RegisterContentClass<ScriptMapper>();
    RegisterContentClass<Shader>();
    RegisterContentClass<Material>();
}
