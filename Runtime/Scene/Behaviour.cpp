/*
 * Keeps a behaviour's list membership in step with its enable switch and its game object's active
 * state. PostLoad and SetEnabled work out the active state and pass it to UpdateEnabledState,
 * which calls the subclass hooks only when m_AddedToManager has to change. Deactivate leaves the
 * lists directly, without asking the game object.
 */
#include "Runtime/Scene/Behaviour.h"

#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/BehaviourManager.h"

Behaviour::Behaviour(MemLabelId label, int mode) : Component(label, mode) {}

Behaviour::~Behaviour() {}

IMPLEMENT_ABSTRACT_OBJECT_CLASS(Behaviour)

void Behaviour::SetEnabled(bool value)
{
    if (value == (m_Enabled != 0))
        return;
    m_Enabled = value ? 1 : 0;
    GameObject* gameObject = GetGameObject();
    UpdateEnabledState(gameObject != nullptr && gameObject->IsActive());
}

void Behaviour::UpdateEnabledState(bool active)
{
    // The flag changes before the call, so AddToManager and RemoveFromManager
    // (and whatever they call) see the new state.
    if (active)
    {
        // Both flags hold 0 or 1, so comparing them is enough: enabled 1 with added 0 joins, 0
        // with 1 leaves.
        if (m_Enabled == m_AddedToManager)
            return;
        if (m_Enabled)
        {
            m_AddedToManager = 1;
            AddToManager();
        }
        else
        {
            m_AddedToManager = 0;
            RemoveFromManager();
        }
    }
    else if (m_AddedToManager)
    {
        m_AddedToManager = 0;
        RemoveFromManager();
    }
}

void Behaviour::PostLoad(int mode)
{
    Super::PostLoad(mode);
    GameObject* gameObject = GetGameObject();
    UpdateEnabledState(gameObject != nullptr && gameObject->IsActive());
}

void Behaviour::Deactivate(int deactivationMode)
{
    // Without this test a disabled behaviour would get a second RemoveFromManager call.
    if (m_AddedToManager)
    {
        m_AddedToManager = 0;
        RemoveFromManager();
    }
}

void Behaviour::InitializeClass()
{
    CreateBehaviourManagers();
}

void Behaviour::CleanupClass()
{
    DestroyBehaviourManagers();
}
