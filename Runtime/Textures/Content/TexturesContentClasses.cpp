/*
 * Hands five concrete texture-module classes to the content builder's registration template, one
 * call per class; a class added to the module needs its own call here.
 */
#include "Runtime/Textures/Content/TexturesContentClasses.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Tools/ContentBuilder/ContentClass.h"

void RegisterTexturesContentClasses()
{
    RegisterContentClass<Texture2D>();
    RegisterContentClass<Cubemap>();
    RegisterContentClass<Texture3D>();
    RegisterContentClass<RenderTexture>();
    RegisterContentClass<LightmapSettings>();
}
