#include "Runtime/Navigation/NavigationRegistration.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Navigation/NavMeshLayers.h"

void DeclareNavigationClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
    DeclareClass<NavMeshLayers>();
}
