/*
 * Makes WebCamTexture known to the engine's class registry.
 */
#include "Runtime/Audio/Video/VideoTextureRegistration.h"
#include "Runtime/Audio/Video/WebCamTexture.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"

void DeclareVideoTextureClasses()
{
    static bool declared = false;
    if (declared)
        return;
    // Set before declaring, so a nested call returns at once.
    declared = true;
    DeclareClass<WebCamTexture>();
}
