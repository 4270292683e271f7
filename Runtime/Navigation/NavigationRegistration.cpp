/*
 * Runs the module's class declarations in a fixed order, guarded by a function-local flag that
 * outlives the call.
 */
#include "Runtime/Navigation/NavigationRegistration.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Navigation/NavMeshAsset.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"

void DeclareNavigationClasses()
{
    static bool declared = false;
    if (declared)
        return;
    // Set before the first declaration, so a call arriving while the list is still being worked
    // through returns at once.
    declared = true;
    DeclareClass<NavMeshLayers>();   // 126
    DeclareClass<NavMesh>();         // 194
    DeclareClass<NavMeshAgent>();    // 195
    DeclareClass<NavMeshSettings>(); // 196: its class initialisation makes the manager
    DeclareClass<OffMeshLink>();     // 191
    DeclareClass<NavMeshObstacle>(); // 208
}
