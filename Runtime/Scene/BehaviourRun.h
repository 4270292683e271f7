#pragma once
// The state of an update list's walk, shared by the manager's loop and the
// run functions' BehaviourRun::Next (inline: it sits between every two calls
// of a run). Only the behaviour managers and run functions include it.
#include <cstdint>
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/BehaviourManager.h"

// One walk of one order's active list: the node it visits next (null at the
// end, or while parked) and the remainder a nested run parked.
struct BehaviourListNode::Pass
{
    Pass* outer;
    BehaviourList* active;
    BehaviourList::Node* next;
    BehaviourList parked;
};

inline unsigned BaseBehaviourManager::ChangeCount()
{
    return BehaviourListNode::s_Changes + Object::GetTwinReleaseCount();
}

// Steps ahead whose nodes are prefetched: enough to cover a memory miss
// with the calls in between.
inline constexpr size_t kBehaviourPrefetchDistance = 16;

// The state of one order's walk between its calls.
struct BaseBehaviourManager::Walk
{
    BaseBehaviourManager& manager;
    BehaviourList& active;
    Lists& lists;
    BehaviourListNode::Pass& pass;
    size_t step = 0;
    // Held across the calls: only a nested run of this manager changes them.
    Visited* seenBefore = lists.visited.data();
    size_t known = lists.visited.size();
    unsigned runs = 0;
    BehaviourRunFunction run = nullptr;  // of the run function in progress
    // The change count the walk started at. While it holds, a recorded walk
    // goes on from its record and a list walk records.
    unsigned changes = 0;
    // A recorded walk: its step in the record (null once it goes by the list)
    // and the record's bounds.
    const Recorded* recorded = nullptr;
    const Recorded* recordBegin = nullptr;
    const Recorded* recordEnd = nullptr;
    bool recording = false;
    BehaviourList::Node* current = nullptr;  // of a list walk's step

    // A recorded walk: the step's bookkeeping without reading the node; what
    // the list walk would hold next is the record's next node.
    [[gnu::always_inline]] Behaviour* EnterRecorded(const Recorded* at)
    {
        recorded = at;
        pass.next = at + 1 != recordEnd ? at[1].node : nullptr;
        // The entries lie in order; what they point at does not.
        if (recordEnd - at > static_cast<ptrdiff_t>(kBehaviourPrefetchDistance))
            __builtin_prefetch(at[kBehaviourPrefetchDistance].entry.object);
        return at->owner;
    }

    // A change since the walk started: from here on it goes by the list, from
    // the node it would visit next.
    void LeaveRecord()
    {
        // Only the distance: a nested run may have recorded anew meanwhile.
        const uintptr_t offset = reinterpret_cast<uintptr_t>(recorded) - reinterpret_cast<uintptr_t>(recordBegin);
        step = offset / sizeof(Recorded) + 1;
        recorded = nullptr;
    }

    // The bookkeeping before the call on node's owner (returned).
    [[gnu::always_inline]] Behaviour* Enter(BehaviourList::Node& node)
    {
        // Without the prefetch each step waits for the last one's node
        // to arrive before it learns the next address.
        if (step + kBehaviourPrefetchDistance < known)
        {
            const Visited& ahead = seenBefore[step + kBehaviourPrefetchDistance];
            __builtin_prefetch(ahead.node);
            __builtin_prefetch(ahead.owner);
            __builtin_prefetch(ahead.twin);
        }
        current = &node;
        Behaviour* owner = node.GetOwner();
        const Visited seen{&node, owner, owner->GetCachedScriptingObject()};
        if (step >= known)
        {
            lists.visited.push_back(seen);
            seenBefore = lists.visited.data();
            known = lists.visited.size();
        }
        else if (Visited& last = seenBefore[step]; last.node != seen.node || last.twin != seen.twin)
            last = seen;  // stored only when changed: the steady state writes nothing
        ++step;
        // Taken before the call: the callback may unlink any node, which
        // then moves pass.next on if it is the one.
        pass.next = active.Next(node);
        runs = manager.m_RunCount;
        return owner;
    }

    void Record(const BehaviourRun::Entry& entry)
    {
        if (!recording || lists.records.size() + 1 != step || ChangeCount() != changes)
        {
            recording = false;
            return;
        }
        lists.records.push_back({current, current->GetOwner(), run, entry});
    }

    // After the call: a nested run of this manager hands back what it parked.
    [[gnu::always_inline]] void Leave()
    {
        if (manager.m_RunCount != runs) [[unlikely]]
        {
            runs = manager.m_RunCount;
            seenBefore = lists.visited.data();
            known = lists.visited.size();
            if (!pass.parked.IsEmpty())
            {
                pass.next = pass.parked.Front();
                active.SpliceBack(pass.parked);
                NoteChange();
            }
        }
    }
};

[[gnu::always_inline]] inline Behaviour* BehaviourRun::Next()
{
    auto& walk = *static_cast<BaseBehaviourManager::Walk*>(m_Walk);
    if (walk.recorded != nullptr)
    {
        if (BaseBehaviourManager::ChangeCount() == walk.changes) [[likely]]
        {
            const BaseBehaviourManager::Recorded* next = walk.recorded + 1;
            if (next == walk.recordEnd || next->run != walk.run)
                return nullptr;
            return walk.EnterRecorded(next);
        }
        walk.LeaveRecord();
    }
    walk.Leave();
    BehaviourList::Node* node = walk.pass.next;
    if (node == nullptr || static_cast<BehaviourListNode*>(node)->run != walk.run)
        return nullptr;
    return walk.Enter(*node);
}

inline const BehaviourRun::Entry* BehaviourRun::GetRecorded() const
{
    auto& walk = *static_cast<const BaseBehaviourManager::Walk*>(m_Walk);
    return walk.recorded != nullptr ? &walk.recorded->entry : nullptr;
}

inline void BehaviourRun::Record(const Entry& entry) { static_cast<BaseBehaviourManager::Walk*>(m_Walk)->Record(entry); }

