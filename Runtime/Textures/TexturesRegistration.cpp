#include "Runtime/Textures/TexturesRegistration.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TexturesHooksInstall.h"

void DeclareTexturesClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
    // Each after its base.
    DeclareClass<Texture>();
    DeclareClass<Texture2D>();
    DeclareClass<RenderTexture>();
    DeclareClass<Cubemap>();
    DeclareClass<Texture3D>();
    DeclareClass<LightmapSettings>();
    // The module's place in the player: its hooks and the textures' device reload.
    InstallTexturesHooks();
}
