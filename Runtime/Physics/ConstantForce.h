#pragma once
// ConstantForce (class 75): pushes the Rigidbody of its game object every
// fixed step with a world force, a body-space force, a world torque and a
// body-space torque, each as a force (mode 0).
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/BehaviourManager.h"

class ConstantForce : public Behaviour
{
    DECLARE_OBJECT_CLASS(ConstantForce, Behaviour, kConstantForceClassID)
public:
    ConstantForce(MemLabelId label, int mode);
    ~ConstantForce() override;

    void Reset() override;  // all four vectors zero
    // Errors every step while no Rigidbody is on the game object.
    void FixedUpdate() override;
    // The fixed-behaviour list, execution order -1.
    void AddToManager() override;
    void RemoveFromManager() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    Vector3f m_Force = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_RelativeForce = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Torque = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_RelativeTorque = Vector3f(0.0f, 0.0f, 0.0f);

private:
    BehaviourListNode m_FixedUpdateNode;
};

template<class TransferFunction>
void ConstantForce::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
}

void RegisterConstantForceClass();
