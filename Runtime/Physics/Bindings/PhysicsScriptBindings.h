#pragma once
// The 3D physics module's script side: the engine calls of Physics, Rigidbody,
// Collider and BoxCollider (ScriptApi/Physics/PhysicsCalls.h) and the managed
// script objects of the module's reports: the collision seen by a receiver
// (the bridge's message argument converter) and the hit arrays and controller
// hits the module asks for (PhysicsModuleScripting.h). Main thread.
#include <vector>
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"

struct Collision;
struct RaycastHit;
struct ControllerColliderHitRecord;
class CharacterController;
namespace VelmoEngine
{
class Collision;
class ControllerColliderHit;
struct RaycastHit;
}

// The module's start hook (the program puts it in the module table): registers
// the calls, the collision's converter and the module's script objects. After
// the scripting runtime has started; a second call changes nothing.
void RegisterPhysicsScriptBindings();
// Withdraws the converter and the script objects and drops the objects they
// keep for the module's borrowers (see the README).
void UnregisterPhysicsScriptBindings();

// The record seen by its receiver: the other side (side 1 while not flipped,
// side 0 when flipped) as twins, the relative velocity negated while not
// flipped, one contact per point (flipped: colliders swapped, normal negated).
managed::Ref<VelmoEngine::Collision> MakeScriptCollision(const Collision& collision);
// One element per hit in list order, each collider its twin.
managed::Ref<managed::Array<VelmoEngine::RaycastHit>> MakeScriptRaycastHits(const std::vector<RaycastHit>& hits);
managed::Ref<VelmoEngine::ControllerColliderHit> MakeScriptControllerColliderHit(CharacterController& controller,
                                                                                 const ControllerColliderHitRecord& hit);
