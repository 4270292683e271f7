#include "Runtime/Physics/PhysicsClasses.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"

void RegisterPhysicsClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPhysicsManagerClass();
    // The other owners' classes join here as their code lands.
    RegisterPhysicMaterialClass();
}

void DeclarePhysicsClasses() { RegisterPhysicsClasses(); }
