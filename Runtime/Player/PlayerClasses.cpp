/*
 * Hands the player's settings, manager and asset classes to the class declaration, one
 * DeclareClass call each, behind a once-only flag.
 */
#include "Runtime/Player/PlayerClasses.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Player/AssetBundle.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/MasterServerInterface.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/ResourceManager.h"

void DeclarePlayerClasses()
{
    static bool declared = false;
    if (declared)
        return;
    // Set before the declarations, so a call made from within one of them would return at once.
    declared = true;
    DeclareClass<PlayerSettings>();
    DeclareClass<QualitySettings>();
    DeclareClass<MasterServerInterface>();
    DeclareClass<BuildSettings>();
    DeclareClass<PreloadData>();
    DeclareClass<ResourceManager>();
    DeclareClass<AssetBundle>();
}
