#pragma once
// The state of an update list's walk, shared by the manager's loop and the
// run functions' BehaviourRun::Next (inline: it sits between every two calls
// of a run). Only the behaviour managers and run functions include it.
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

// Steps ahead whose nodes are prefetched: enough to cover a memory miss
// with the calls in between.
inline constexpr size_t kBehaviourPrefetchDistance = 16;

// The state of one order's walk between its calls.
struct BaseBehaviourManager::Walk
{
    BaseBehaviourManager& manager;
    BehaviourList& active;
    std::vector<Visited, stl_allocator<Visited, kMemManager>>& visited;
    BehaviourListNode::Pass& pass;
    size_t step = 0;
    // Held across the calls: only a nested run of this manager changes them.
    Visited* seenBefore = visited.data();
    size_t known = visited.size();
    unsigned runs = 0;
    BehaviourRunFunction run = nullptr;  // of the run function in progress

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
        Behaviour* owner = node.GetOwner();
        const Visited seen{&node, owner, owner->GetCachedScriptingObject()};
        if (step >= known)
        {
            visited.push_back(seen);
            seenBefore = visited.data();
            known = visited.size();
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

    // After the call: a nested run of this manager hands back what it parked.
    [[gnu::always_inline]] void Leave()
    {
        if (manager.m_RunCount != runs) [[unlikely]]
        {
            runs = manager.m_RunCount;
            seenBefore = visited.data();
            known = visited.size();
            if (!pass.parked.IsEmpty())
            {
                pass.next = pass.parked.Front();
                active.SpliceBack(pass.parked);
            }
        }
    }
};

[[gnu::always_inline]] inline Behaviour* BehaviourRun::Next()
{
    auto& walk = *static_cast<BaseBehaviourManager::Walk*>(m_Walk);
    walk.Leave();
    BehaviourList::Node* node = walk.pass.next;
    if (node == nullptr || static_cast<BehaviourListNode*>(node)->run != walk.run)
        return nullptr;
    return walk.Enter(*node);
}

