/*
 * Hands the navigation classes to the content builder's registration, one template call per class
 * and with no state kept here; a class added to the list also needs its header included above.
 */
#include "Runtime/Navigation/Content/NavigationContentClasses.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshAsset.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Tools/ContentBuilder/ContentClass.h"

void RegisterNavigationContentClasses()
{
    RegisterContentClass<NavMeshLayers>();
    RegisterContentClass<NavMesh>();
    RegisterContentClass<NavMeshSettings>();
    RegisterContentClass<NavMeshAgent>();
    RegisterContentClass<NavMeshObstacle>();
    RegisterContentClass<OffMeshLink>();
}
