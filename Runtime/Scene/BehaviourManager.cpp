/*
 * Runs the behaviours' per-phase callbacks in ascending execution order while those callbacks may
 * change the lists. Joiners wait in pending lists until CommonUpdate splices them into the active
 * ones and walks each active list through a Pass on its stack. The passes are chained in
 * s_RunningPasses, so unlinking a node can move on a walk that is about to visit it. s_Changes
 * counts link changes and decides whether a recorded walk may be replayed. The managers must be
 * created before the reference getters are used.
 */
#include "Runtime/Scene/BehaviourManager.h"

#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/BehaviourRun.h"

// --- Runs in progress ------------------------------------------------------

BehaviourListNode::Pass* BehaviourListNode::s_RunningPasses = nullptr;
unsigned BehaviourListNode::s_Changes = 0;

// Must be called while the node is still linked, because Next reads its link. With A, B, C and a
// pass whose next is B, unlinking B leaves that pass at C.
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
    {
        // An empty pending list must not count as a change, or every run would invalidate the
        // records and no walk could be replayed.
        if (entry.second.pending.IsEmpty())
            continue;
        entry.second.active.SpliceBack(entry.second.pending);
        NoteChange();
    }
}

int BaseBehaviourManager::CountActive() const
{
    // Nodes parked by a nested run are in neither list, so a count taken inside one leaves them
    // out.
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
    // Nested in a run: the walks further out park nodes and resume, so none
    // of them may go on by its record.
    if (BehaviourListNode::s_RunningPasses != nullptr)
        NoteChange();
    ++m_RunCount;
    IntegrateLists();
    // The live iterator also visits an order that a callback creates with a
    // larger key; map iterators survive insertions.
    for (auto it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        Lists& lists = it->second;
        BehaviourList& active = lists.active;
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
                // The successor is read first, since PushBack relinks the node into parked. With C
                // and D unvisited, parked receives C, D and next ends null.
                outer->next = active.Next(*node);
                outer->parked.PushBack(*node);
            }
        }
        BehaviourListNode::Pass pass{BehaviourListNode::s_RunningPasses, &active, active.Front(), {}};
        BehaviourListNode::s_RunningPasses = &pass;
        // The destructor also runs when a callback throws, so s_RunningPasses is not left pointing
        // at a dead stack frame.
        struct Pop
        {
            BehaviourListNode::Pass& pass;
            ~Pop() { BehaviourListNode::s_RunningPasses = pass.outer; }
        } pop{pass};
        Walk walk{*this, active, lists, pass};
        walk.changes = ChangeCount();
        walk.runs = m_RunCount;
        // Equal counts mean that no link changed since the recording: recorded at 41, one removal
        // makes it 42, and this run walks the list and records anew.
        if (lists.recordsValid && lists.recordedAt == walk.changes && !lists.records.empty())
        {
            walk.recordBegin = lists.records.data();
            walk.recordEnd = walk.recordBegin + lists.records.size();
            const Recorded* at = walk.recordBegin;
            while (true)
            {
                const BehaviourRunFunction run = at->run;
                Behaviour* owner = walk.EnterRecorded(at);
                walk.run = run;
                BehaviourRun handle;
                handle.m_Walk = &walk;
                run(*owner, handle);
                if (walk.recorded == nullptr)
                    break;  // the run went on by the list
                // The remaining records may now name nodes that left the list or were destroyed,
                // so the walk goes on from pass.next in the loop below.
                if (ChangeCount() != walk.changes)
                {
                    walk.LeaveRecord();
                    break;
                }
                // The run function may have used several records through BehaviourRun::Next:
                // entered at record 0 and stopped at 3, the replay resumes at 4.
                at = walk.recorded + 1;
                if (at == walk.recordEnd)
                {
                    // The trim of visited at the end relies on step: after 12 replayed records it
                    // must be 12 to keep 12 entries.
                    walk.step = lists.records.size();
                    walk.recorded = nullptr;
                    break;
                }
            }
            walk.Leave();
        }
        else
        {
            lists.records.clear();
            // Stays false until the walk has finished, so a nested run reaching this order does
            // not replay a half-made record.
            lists.recordsValid = false;
            walk.recording = true;
        }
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
        if (walk.recording)
        {
            // A replay needs a record for each step: 5 steps with 4 records, say because one node
            // has no run function, stay invalid.
            lists.recordsValid = lists.records.size() == walk.step && ChangeCount() == walk.changes;
            lists.recordedAt = walk.changes;
        }
        // A nested run of this manager may have shrunk it meanwhile.
        if (walk.step < lists.visited.size())
            lists.visited.resize(walk.step);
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
    // Each pointer is cleared after its delete, so a second call does nothing and
    // CreateBehaviourManagers can build new managers.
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
