#include "Runtime/Navigation/NavigationRegistration.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Navigation/NavMeshAsset.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshSettings.h"

void DeclareNavigationClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
    DeclareClass<NavMeshLayers>();   // 126
    DeclareClass<NavMesh>();         // 194
    // NavMeshAgent (195) joins here.
    DeclareClass<NavMeshSettings>(); // 196: its class initialisation makes the manager
    // OffMeshLink (191) and NavMeshObstacle (208) join here.
}
