#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(ConstantForce)

void RegisterConstantForceClass() { DeclareClass<ConstantForce>(); }

ConstantForce::ConstantForce(MemLabelId label, int mode) : Behaviour(label, mode), m_FixedUpdateNode(this) {}
ConstantForce::~ConstantForce() = default;
void ConstantForce::Reset() {}
void ConstantForce::FixedUpdate() {}
void ConstantForce::AddToManager() {}
void ConstantForce::RemoveFromManager() {}
