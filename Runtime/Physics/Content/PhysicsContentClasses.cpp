/*
 * Registers the physics manager, rigid body and box collider classes with the content builder
 * through one template call for each class.
 */
#include "Runtime/Physics/Content/PhysicsContentClasses.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tools/ContentBuilder/ContentClass.h"

void RegisterPhysicsContentClasses()
{
    RegisterContentClass<PhysicsManager>();
    RegisterContentClass<Rigidbody>();
    RegisterContentClass<BoxCollider>();
}
