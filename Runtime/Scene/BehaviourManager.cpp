#include "Runtime/Scene/BehaviourManager.h"

#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/BehaviourRun.h"

// --- Runs in progress ------------------------------------------------------

BehaviourListNode::Pass* BehaviourListNode::s_RunningPasses = nullptr;

void BehaviourListNode::StepRunsPast()
{
    for (Pass* pass = s_RunningPasses; pass != nullptr; pass = pass->outer)
        if (pass->next == this)
            pass->next = pass->active->Next(*this);
}

// --- BaseBehaviourManager -------------------------------------------------

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    node.RemoveFromList();  // a run about to visit it steps past
    // The map's nodes never move, so the lists inside them stay put.
    m_Lists.try_emplace(executionOrder).first->second.pending.PushBack(node);
}

void BaseBehaviourManager::IntegrateLists()
{
    for (auto& entry : m_Lists)
        entry.second.active.SpliceBack(entry.second.pending);
}

int BaseBehaviourManager::CountActive() const
{
    int count = 0;
    for (const auto& entry : m_Lists)
        count += static_cast<int>(entry.second.active.Count());
    return count;
}

int BaseBehaviourManager::CountPending() const
{
    int count = 0;
    for (const auto& entry : m_Lists)
        count += static_cast<int>(entry.second.pending.Count());
    return count;
}

template<void (Behaviour::*Operation)()>
void BaseBehaviourManager::CommonUpdate()
{
    ++m_RunCount;
    IntegrateLists();
    // The live iterator also visits an order that a callback creates with a
    // larger key; map iterators survive insertions.
    for (auto it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        BehaviourList& active = it->second.active;
        auto& visited = it->second.visited;
        // A run of this order further out (a callback runs this manager
        // again): its unvisited nodes wait aside, as if not reached yet, and
        // it resumes on them once this run returns.
        for (BehaviourListNode::Pass* outer = BehaviourListNode::s_RunningPasses; outer != nullptr;
             outer = outer->outer)
        {
            if (outer->active != &active)
                continue;
            while (BehaviourList::Node* node = outer->next)
            {
                outer->next = active.Next(*node);
                outer->parked.PushBack(*node);
            }
        }
        BehaviourListNode::Pass pass{BehaviourListNode::s_RunningPasses, &active, active.Front(), {}};
        BehaviourListNode::s_RunningPasses = &pass;
        struct Pop
        {
            BehaviourListNode::Pass& pass;
            ~Pop() { BehaviourListNode::s_RunningPasses = pass.outer; }
        } pop{pass};
        Walk walk{*this, active, visited, pass};
        while (BehaviourList::Node* node = pass.next)
        {
            const BehaviourRunFunction run = static_cast<BehaviourListNode*>(node)->run;
            Behaviour* owner = walk.Enter(*node);
            if (run != nullptr)
            {
                // The run function walks on through BehaviourRun::Next.
                walk.run = run;
                BehaviourRun handle;
                handle.m_Walk = &walk;
                run(*owner, handle);
            }
            else
                (owner->*Operation)();
            walk.Leave();
        }
        // A nested run of this manager may have shrunk it meanwhile.
        if (walk.step < visited.size())
            visited.resize(walk.step);
    }
}

void BehaviourManager::Update() { CommonUpdate<&Behaviour::Update>(); }
void FixedBehaviourManager::Update() { CommonUpdate<&Behaviour::FixedUpdate>(); }
void LateBehaviourManager::Update() { CommonUpdate<&Behaviour::LateUpdate>(); }
void UpdateManager::Update() { CommonUpdate<&Behaviour::Update>(); }

// --- The instances ------------------------------------------------------------

static BehaviourManager* s_BehaviourManager = nullptr;
static FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
static LateBehaviourManager* s_LateBehaviourManager = nullptr;
static UpdateManager* s_UpdateManager = nullptr;

void CreateBehaviourManagers()
{
    if (s_BehaviourManager == nullptr)
        s_BehaviourManager = new BehaviourManager;
    if (s_FixedBehaviourManager == nullptr)
        s_FixedBehaviourManager = new FixedBehaviourManager;
    if (s_LateBehaviourManager == nullptr)
        s_LateBehaviourManager = new LateBehaviourManager;
    if (s_UpdateManager == nullptr)
        s_UpdateManager = new UpdateManager;
}

void DestroyBehaviourManagers()
{
    delete s_BehaviourManager;
    s_BehaviourManager = nullptr;
    delete s_FixedBehaviourManager;
    s_FixedBehaviourManager = nullptr;
    delete s_LateBehaviourManager;
    s_LateBehaviourManager = nullptr;
    delete s_UpdateManager;
    s_UpdateManager = nullptr;
}

BehaviourManager& GetBehaviourManager() { return *s_BehaviourManager; }
FixedBehaviourManager& GetFixedBehaviourManager() { return *s_FixedBehaviourManager; }
LateBehaviourManager& GetLateBehaviourManager() { return *s_LateBehaviourManager; }
UpdateManager& GetUpdateManager() { return *s_UpdateManager; }
BehaviourManager* GetBehaviourManagerPtr() { return s_BehaviourManager; }
FixedBehaviourManager* GetFixedBehaviourManagerPtr() { return s_FixedBehaviourManager; }
LateBehaviourManager* GetLateBehaviourManagerPtr() { return s_LateBehaviourManager; }
UpdateManager* GetUpdateManagerPtr() { return s_UpdateManager; }
