#pragma once
// Search nodes for the polygon graph searches and the open list that orders them.
// Both have a fixed capacity chosen when the query is created: nothing allocates
// while a search runs, and clearing between searches touches only bucket heads.

#include <cstdint>

typedef uint32_t NavPolyRef;

// Bits of NavSearchNode::parentAndState above the 30-bit parent index.
const uint32_t NavNodeParentMask = 0x3FFFFFFFu;
const uint32_t NavNodeOpen = 1u << 30;
const uint32_t NavNodeClosed = 1u << 31;

struct NavSearchNode
{
    float position[3];   // where the search enters the polygon
    float cost;          // from the start to here
    float total;         // cost plus the estimate to the goal
    uint32_t parentAndState; // parent index (1-based, 0 = none) and open/closed bits
    NavPolyRef reference;

    uint32_t parentIndex() const { return parentAndState & NavNodeParentMask; }
    void setParentIndex(uint32_t index) { parentAndState = (parentAndState & ~NavNodeParentMask) | (index & NavNodeParentMask); }
    bool isOpen() const { return (parentAndState & NavNodeOpen) != 0; }
    bool isClosed() const { return (parentAndState & NavNodeClosed) != 0; }
};

const uint16_t NavNullNodeIndex = 0xFFFF;

class NavSearchNodePool
{
public:
    // Both counts must be non-zero; the bucket count a power of two and max nodes
    // at most 65535 (chain indices are 16-bit). Check ok() after construction.
    NavSearchNodePool(int maxNodes, int bucketCount);
    ~NavSearchNodePool();
    NavSearchNodePool(const NavSearchNodePool&) = delete;
    NavSearchNodePool& operator=(const NavSearchNodePool&) = delete;

    bool ok() const { return m_Nodes != nullptr; }

    void clear();
    NavSearchNode* find(NavPolyRef reference) const;
    // The existing node, a fresh one, or null when the reference is new and the pool is full.
    NavSearchNode* acquire(NavPolyRef reference);

    // 1-based index of a node of this pool (0 for null), and back.
    uint32_t indexOf(const NavSearchNode* node) const { return node ? uint32_t(node - m_Nodes) + 1 : 0; }
    NavSearchNode* nodeAt(uint32_t index) const
    {
        return (index == 0 || index > uint32_t(m_NodeCount)) ? nullptr : &m_Nodes[index - 1];
    }

    int maxNodes() const { return m_MaxNodes; }
    int bucketCount() const { return m_BucketCount; }
    int nodeCount() const { return m_NodeCount; }

    static uint32_t hashRef(NavPolyRef reference);
    // Buckets for a path-search pool of n nodes: the next power of two of n / 4.
    static int bucketCountFor(int maxNodes);

private:
    NavSearchNode* m_Nodes;
    uint16_t* m_Buckets;
    uint16_t* m_Next;
    int m_MaxNodes;
    int m_BucketCount;
    int m_NodeCount;
};

// Binary min-heap on NavSearchNode::total; entry 0 is the smallest.
class NavOpenList
{
public:
    explicit NavOpenList(int capacity);
    ~NavOpenList();
    NavOpenList(const NavOpenList&) = delete;
    NavOpenList& operator=(const NavOpenList&) = delete;

    bool ok() const { return m_Heap != nullptr; }

    void clear() { m_Size = 0; }
    bool empty() const { return m_Size == 0; }
    int size() const { return m_Size; }
    int capacity() const { return m_Capacity; }
    NavSearchNode* top() const { return m_Size > 0 ? m_Heap[0] : nullptr; }

    // False when the list is full (a search never gets there: see the pool's bound).
    bool push(NavSearchNode* node);
    NavSearchNode* pop();
    // After node->total fell; a node not in the list is left alone.
    void update(NavSearchNode* node);

    void siftUp(int index, NavSearchNode* node);
    void siftDown(int index, NavSearchNode* node);

private:
    NavSearchNode** m_Heap;
    int m_Capacity;
    int m_Size;
};
