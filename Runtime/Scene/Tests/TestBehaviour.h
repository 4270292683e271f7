#pragma once
// TestBehaviour (class 38): a concrete behaviour for tests of the update
// lists and of the frame. While enabled and active it sits in the Update,
// FixedUpdate and LateUpdate lists (GetBehaviourManager,
// GetFixedBehaviourManager, GetLateBehaviourManager) under its execution
// order; each phase calls the hook set for it (none: only the counter moves).
//
//     static scenetest::SceneTestClass<Behaviour> s_behaviour;       // its class initialisation makes the managers
//     static scenetest::SceneTestClass<TestBehaviour> s_testBehaviour;
//     GameObject* go = scenetest::CreateTestGameObject("A");
//     TestBehaviour* b = scenetest::AddTestBehaviour(*go, /*executionOrder*/ 0);
//     b->onUpdate = [](TestBehaviour& self) { ... };
//     GetBehaviourManager().Update();                        // b->updateCount == 1
//     scenetest::DestroyTestGameObject(go);                  // deletes its components too
//
// The execution order is read when the behaviour joins; set it before
// attaching (or disable and enable again to move it).
#include <functional>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/BehaviourManager.h"

class TestBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(TestBehaviour, Behaviour, 38)
public:
    typedef std::function<void(TestBehaviour&)> Hook;

    TestBehaviour(MemLabelId label, int mode)
        : Behaviour(label, mode), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this) {}
    // The nodes unlink themselves.
    ~TestBehaviour() override {}

    void Update() override
    {
        ++updateCount;
        if (onUpdate)
            onUpdate(*this);
    }
    void FixedUpdate() override
    {
        ++fixedUpdateCount;
        if (onFixedUpdate)
            onFixedUpdate(*this);
    }
    void LateUpdate() override
    {
        ++lateUpdateCount;
        if (onLateUpdate)
            onLateUpdate(*this);
    }

    // Joins the three lists that exist under executionOrder.
    void AddToManager() override
    {
        ++addToManagerCount;
        if (BehaviourManager* manager = GetBehaviourManagerPtr())
            manager->AddBehaviour(m_UpdateNode, executionOrder);
        if (FixedBehaviourManager* manager = GetFixedBehaviourManagerPtr())
            manager->AddBehaviour(m_FixedUpdateNode, executionOrder);
        if (LateBehaviourManager* manager = GetLateBehaviourManagerPtr())
            manager->AddBehaviour(m_LateUpdateNode, executionOrder);
    }
    void RemoveFromManager() override
    {
        ++removeFromManagerCount;
        m_UpdateNode.RemoveFromList();
        m_FixedUpdateNode.RemoveFromList();
        m_LateUpdateNode.RemoveFromList();
    }

    bool IsInUpdateList() const { return m_UpdateNode.IsInList(); }
    bool IsInFixedUpdateList() const { return m_FixedUpdateNode.IsInList(); }
    bool IsInLateUpdateList() const { return m_LateUpdateNode.IsInList(); }

    // Settings and what happened, for the test to set and read.
    int executionOrder = 0;
    Hook onUpdate;
    Hook onFixedUpdate;
    Hook onLateUpdate;
    int updateCount = 0;
    int fixedUpdateCount = 0;
    int lateUpdateCount = 0;
    int addToManagerCount = 0;
    int removeFromManagerCount = 0;

private:
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
};
IMPLEMENT_OBJECT_CLASS_INLINE(TestBehaviour)

namespace scenetest
{
// An active game object made from code (no transform), named name.
inline GameObject* CreateTestGameObject(const char* name, bool active = true)
{
    GameObject* go = CreateObjectFromCode<GameObject>();
    go->SetName(name);
    if (active)
        go->Activate();
    return go;
}

// A TestBehaviour made from code, given the order, then attached to go (so
// it joins its lists at once when go is active).
inline TestBehaviour* AddTestBehaviour(GameObject& go, int executionOrder = 0)
{
    TestBehaviour* behaviour = CreateObjectFromCode<TestBehaviour>();
    behaviour->executionOrder = executionOrder;
    go.AttachComponent(*behaviour);
    return behaviour;
}

// Deactivates go (its behaviours leave their lists), then deletes its
// components and go itself.
inline void DestroyTestGameObject(GameObject* go)
{
    if (go == nullptr)
        return;
    go->Deactivate(0);
    while (go->GetComponentCount() > 0)
    {
        Component* component = go->GetComponentPtrAtIndex(go->GetComponentCount() - 1);
        go->RemoveComponentAtIndex(go->GetComponentCount() - 1);
        DeleteObject(component);
    }
    DeleteObject(go);
}
} // namespace scenetest
