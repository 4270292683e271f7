#pragma once
// The per-phase update lists of behaviours. Each manager keeps, per
// execution order (ascending), an active and a pending circular list of
// nodes embedded in the behaviours. Behaviours that join go to the pending
// list and take part from the manager's next run on; a run may add, remove,
// enable, disable and destroy behaviours from inside the callbacks it makes.
// The four managers are created by Behaviour's class initialisation and
// deleted by its clean-up. Main thread only.
#include <map>
#include <vector>
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Memory/STLAllocator.h"

class Behaviour;
class BehaviourRun;

// Takes over a list's walk at first, for it and the behaviours after it whose
// nodes carry the same function (BehaviourRun::Next hands them out): one call
// for a run of alike behaviours instead of one virtual call each.
typedef void (*BehaviourRunFunction)(Behaviour& first, BehaviourRun& run);

// The node a behaviour embeds for each list it may join (links and owner).
// In at most one list at a time; both links are null while it is in none. A
// node destroyed while linked unlinks itself. Unlinking goes through this
// class, not the base: a run walks its list in place and must step past a
// node that leaves it.
struct BehaviourListNode : IntrusiveListNode<Behaviour>
{
    explicit BehaviourListNode(Behaviour* owner, BehaviourRunFunction runFunction = nullptr)
        : IntrusiveListNode<Behaviour>(owner), run(runFunction)
    {
    }
    ~BehaviourListNode() { RemoveFromList(); }
    void RemoveFromList()
    {
        if (!IsInList())
            return;
        if (s_RunningPasses != nullptr) [[unlikely]]
            StepRunsPast();
        IntrusiveListNode<Behaviour>::RemoveFromList();
        ++s_Changes;
    }
    // Null: the manager calls the behaviour's virtual operation.
    BehaviourRunFunction run;

private:
    friend class BaseBehaviourManager;
    friend class BehaviourRun;
    struct Pass;
    void StepRunsPast();
    // The runs in progress, innermost first (main thread only).
    static Pass* s_RunningPasses;
    // Goes up at every change of the lists' links (main thread only).
    static unsigned s_Changes;
};
typedef IntrusiveList<Behaviour> BehaviourList;

// A manager's walk of one order's list, as a run function sees it.
class BehaviourRun
{
public:
    // The next behaviour of the walk when its node carries the run's
    // function (the walk moves on to it), else null: the run is over. Call
    // it only once the previous behaviour's call has returned; a behaviour
    // that left the list meanwhile (destroyed, disabled) is not handed out.
    inline Behaviour* Next();  // BehaviourRun.h

    // What a run function keeps of a behaviour's step (its to interpret) so
    // that later walks make the call without reading the behaviour.
    struct Entry
    {
        void* object;
        const void* method;
    };
    // The current behaviour's entry when the walk goes by its record (nothing
    // changed since it was recorded), else null: read the behaviour.
    inline const Entry* GetRecorded() const;
    // Keeps the entry for the current behaviour, before its call: a walk all
    // of whose steps were recorded, with nothing changed meanwhile, is
    // trusted by the next walks until something changes.
    inline void Record(const Entry& entry);

private:
    friend class BaseBehaviourManager;
    void* m_Walk = nullptr;  // the manager's walk state
};

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    // Unlinks every node (their owners see themselves in no list).
    virtual ~BaseBehaviourManager() = default;
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // The run of this phase (see the subclasses).
    virtual void Update() = 0;

    // Appends the node to the end of the order's pending list (unlinking it
    // first). A new order gets its two lists here; they stay until the
    // manager is destroyed.
    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    // Unlinks the node from any list (active, pending or a run's temporary
    // list); the manager is not consulted.
    void RemoveBehaviour(BehaviourListNode& node) { node.RemoveFromList(); }
    // Moves every pending node, in order, to the end of its order's active list.
    void IntegrateLists();

    // For tests and diagnostics: the number of execution orders seen, and
    // of nodes in the active / pending lists of all orders.
    int GetExecutionOrderCount() const { return static_cast<int>(m_Lists.size()); }
    int CountActive() const;
    int CountPending() const;

protected:
    // IntegrateLists, then for each order ascending: walk the active list in
    // place and call (owner->*Operation)() on each node. The walk holds the
    // next node; a node that leaves the list moves it on, so removed,
    // disabled and destroyed behaviours are skipped and joiners (pending)
    // wait for the next run. A nested run of the same manager parks the
    // outer walk's remainder and it resumes at the list's end afterwards.
    // The nodes ahead are prefetched from the order the previous run saw.
    // A node with a run function gets that instead (see BehaviourRunFunction).
    // A walk whose every step a run function recorded is replayed from its
    // record while nothing changes: the steady state then reads no
    // behaviour; at the first change it goes on by the list.
    template<void (Behaviour::*Operation)()> void CommonUpdate();

private:
    friend class BehaviourRun;
    struct Walk;
    // A recorded walk is trusted while this is unchanged: the lists' links
    // and the objects' twins (a behaviour's method table changes only with
    // a new twin, and a started behaviour stays started).
    static inline unsigned ChangeCount();  // BehaviourRun.h
    static void NoteChange() { ++BehaviourListNode::s_Changes; }
    // One step of a recorded walk.
    struct Recorded
    {
        BehaviourList::Node* node;
        Behaviour* owner;
        BehaviourRunFunction run;
        BehaviourRun::Entry entry;
    };
    // What the last run visited, in its order (node, behaviour, managed
    // twin): the next run prefetches a few steps ahead from it, since the
    // list alone offers only the next node. Only ever prefetched, never
    // dereferenced, so stale entries are harmless.
    struct Visited
    {
        const void* node;
        const void* owner;
        const void* twin;
    };
    struct Lists
    {
        BehaviourList active;
        BehaviourList pending;
        std::vector<Visited, stl_allocator<Visited, kMemManager>> visited;
        // The last walk's steps, trusted while the change count is recordedAt.
        std::vector<Recorded, stl_allocator<Recorded, kMemManager>> records;
        unsigned recordedAt = 0;
        bool recordsValid = false;
    };
    typedef std::map<int, Lists, std::less<int>, stl_allocator<std::pair<const int, Lists>, kMemManager>> ListMap;
    ListMap m_Lists;
    unsigned m_RunCount = 0;  // runs started: tells a run that a callback ran this manager again
};

// Calls Update once per frame.
class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// Calls FixedUpdate once per fixed step.
class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// Calls LateUpdate once per frame, after the updates.
class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// Calls Update late in the frame; nothing in the engine joins it yet.
class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// The one instance of each (must exist: between Behaviour's class
// initialisation and clean-up) / null outside that span.
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();
BehaviourManager* GetBehaviourManagerPtr();
FixedBehaviourManager* GetFixedBehaviourManagerPtr();
LateBehaviourManager* GetLateBehaviourManagerPtr();
UpdateManager* GetUpdateManagerPtr();

// Behaviour's class initialisation / clean-up: creates the four managers
// (BehaviourManager, FixedBehaviourManager, LateBehaviourManager,
// UpdateManager; ones that exist are kept) / deletes them in that order.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
