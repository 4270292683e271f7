/*
 * Registers the navigation classes in the managed image, each sealed and with the same parent as
 * its C++ base.
 */
#include "ScriptApi/Navigation/NavMesh.h"
#include "ScriptApi/Navigation/NavMeshAgent.h"
#include "ScriptApi/Navigation/NavMeshObstacle.h"
#include "ScriptApi/Navigation/OffMeshLink.h"

#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

void DeclareNavigation(managed::Image& image)
{
    using A = NavMeshAgent;
    managed::ClassBuilder<A>(image, kNs, "NavMeshAgent", managed::kClassSealed)
        .Parent<Behaviour>().Members();
    // No Members call here or below, since these classes declare no member lists.
    managed::ClassBuilder<NavMeshObstacle>(image, kNs, "NavMeshObstacle", managed::kClassSealed).Parent<Behaviour>();
    managed::ClassBuilder<OffMeshLink>(image, kNs, "OffMeshLink", managed::kClassSealed).Parent<Behaviour>();
    // An asset rather than a component, hence Object as parent instead of Behaviour.
    managed::ClassBuilder<NavMesh>(image, kNs, "NavMesh", managed::kClassSealed).Parent<Object>();
}

} // namespace VelmoEngine
