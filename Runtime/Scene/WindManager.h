#pragma once
// The wind query: the sum of the wind sources' forces on a bounding box at
// the time since level load. Wind sources (wind zones, a later module) link
// themselves into the process-wide source list; nothing in the scene runtime
// adds to it. Main thread.
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector4f.h"

class WindSource
{
public:
    virtual ~WindSource() {}
    // This source's contribution to the force on bounds at time (seconds).
    virtual Vector4f ComputeWindForce(const AABB& bounds, float time) const = 0;
};

// A node of the circular source list (previous, next, owner). An unlinked
// node points at itself. The owner embeds the node and unlinks it before it goes.
struct WindSourceNode
{
    WindSourceNode* m_Prev;
    WindSourceNode* m_Next;
    WindSource* m_Owner;

    explicit WindSourceNode(WindSource* owner = nullptr) : m_Prev(this), m_Next(this), m_Owner(owner) {}
    ~WindSourceNode() { Unlink(); }
    WindSourceNode(const WindSourceNode&) = delete;
    WindSourceNode& operator=(const WindSourceNode&) = delete;

    bool IsLinked() const { return m_Next != this; }
    void Unlink();
};

// Circular list with a sentinel root node.
class WindSourceList
{
public:
    WindSourceList() = default;
    WindSourceList(const WindSourceList&) = delete;
    WindSourceList& operator=(const WindSourceList&) = delete;
    ~WindSourceList() { Clear(); }

    bool IsEmpty() const { return !m_Root.IsLinked(); }
    // Links node at the end (unlinking it from any list first).
    void PushBack(WindSourceNode& node);
    // Unlinks every node.
    void Clear();

    const WindSourceNode* Begin() const { return m_Root.m_Next; }
    const WindSourceNode* End() const { return &m_Root; }

private:
    WindSourceNode m_Root;
};

// The process-wide list; empty at start, emptied at shutdown.
WindSourceList& GetWindSourceList();

// Starts from zero and adds every source's force for bounds at the time since
// level load (0 without a time manager).
Vector4f ComputeWindForce(const AABB& bounds);
