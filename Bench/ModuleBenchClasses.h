#pragma once
// The classes a module's benchmark starts the engine with: the module's, then
// the scene classes its objects need when the module did not declare them.
//   StartEngineClasses(&bench::DeclareModuleClasses<&DeclarePhysicsClasses>);
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"

namespace bench {

template <void (*DeclareModule)()>
void DeclareModuleClasses()
{
    DeclareModule();
    if (FindClassInfo(Behaviour::kClassID) == nullptr)
        DeclareClass<Behaviour>();
    if (FindClassInfo(Transform::kClassID) == nullptr)
        DeclareClass<Transform>();
    if (FindClassInfo(TimeManager::kClassID) == nullptr)
        DeclareClass<TimeManager>();
}

} // namespace bench
