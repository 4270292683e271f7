/*
 * Pushes the Rigidbody of the same game object with four stored vectors once per fixed step.
 * Registering the list node with the fixed-behaviour manager starts the stepping and removing it
 * stops it. The body is not cached, so FixedUpdate looks it up again at each step.
 */
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics/Rigidbody.h"

IMPLEMENT_OBJECT_CLASS(ConstantForce)

void RegisterConstantForceClass() { DeclareClass<ConstantForce>(); }

ConstantForce::ConstantForce(MemLabelId label, int mode) : Behaviour(label, mode), m_FixedUpdateNode(this) {}

ConstantForce::~ConstantForce() = default;

void ConstantForce::Reset()
{
    Behaviour::Reset();
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f(0.0f, 0.0f, 0.0f);
}

void ConstantForce::FixedUpdate()
{
    // A Rigidbody added later is picked up at the next step without any registration; until then
    // the step reports the error and applies nothing.
    GameObject* gameObject = GetGameObjectOrNull();
    Rigidbody* body =
        gameObject != nullptr ? static_cast<Rigidbody*>(gameObject->QueryComponent(kRigidbodyClassID)) : nullptr;
    if (body == nullptr)
    {
        ErrorStringObject("ConstantForce requires a Rigidbody component, but non is present.", this);
        return;
    }
    body->AddForce(m_Force, 0);
    body->AddRelativeForce(m_RelativeForce, 0);
    body->AddTorque(m_Torque, 0);
    body->AddRelativeTorque(m_RelativeTorque, 0);
}

void ConstantForce::AddToManager() { GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, -1); }

void ConstantForce::RemoveFromManager() { GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode); }
