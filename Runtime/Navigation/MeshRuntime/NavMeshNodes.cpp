/*
 * Holds the working memory of a graph search: a pool that maps polygon references to nodes, and a
 * heap that orders nodes by total. The pool hands out nodes from a fixed array in order and finds
 * them again through hash buckets chained by 16-bit indices. The heap stores pointers into such an
 * array, so it must be emptied whenever the pool is cleared. A node's total has to be set before
 * push, and update called after it is lowered.
 */
#include "Runtime/Navigation/MeshRuntime/NavMeshNodes.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>

namespace navquery_nodes
{
template <typename T>
T* AllocArray(int count)
{
    if (count <= 0)
        return nullptr;
    return static_cast<T*>(VELMO_MALLOC(kMemNavigation, sizeof(T) * size_t(count)));
}

template <typename T>
void FreeArray(T* p)
{
    if (p)
        VELMO_FREE(kMemNavigation, p);
}
} // namespace navquery_nodes

NavSearchNodePool::NavSearchNodePool(int maxNodes, int bucketCount)
    : m_Nodes(nullptr), m_Buckets(nullptr), m_Next(nullptr), m_MaxNodes(0), m_BucketCount(0), m_NodeCount(0)
{
    // Chain indices are 16-bit with 0xFFFF as the end mark; a bucket count that is
    // not a power of two would leave buckets unreachable through the mask.
    if (maxNodes <= 0 || maxNodes > 65535 || bucketCount <= 0 || (bucketCount & (bucketCount - 1)) != 0)
        return;
    NavSearchNode* nodes = navquery_nodes::AllocArray<NavSearchNode>(maxNodes);
    uint16_t* buckets = navquery_nodes::AllocArray<uint16_t>(bucketCount);
    uint16_t* next = navquery_nodes::AllocArray<uint16_t>(maxNodes);
    // All three arrays or none: the members stay null, so ok() is false and find and acquire
    // return null.
    if (!nodes || !buckets || !next)
    {
        navquery_nodes::FreeArray(nodes);
        navquery_nodes::FreeArray(buckets);
        navquery_nodes::FreeArray(next);
        return;
    }
    std::memset(nodes, 0, sizeof(NavSearchNode) * size_t(maxNodes));
    // Bytes of 0xFF make each 16-bit entry 0xFFFF, the end mark NavNullNodeIndex.
    std::memset(buckets, 0xFF, sizeof(uint16_t) * size_t(bucketCount));
    std::memset(next, 0xFF, sizeof(uint16_t) * size_t(maxNodes));
    m_Nodes = nodes;
    m_Buckets = buckets;
    m_Next = next;
    m_MaxNodes = maxNodes;
    m_BucketCount = bucketCount;
}

NavSearchNodePool::~NavSearchNodePool()
{
    navquery_nodes::FreeArray(m_Nodes);
    navquery_nodes::FreeArray(m_Buckets);
    navquery_nodes::FreeArray(m_Next);
}

// Mixes the high bits into the low ones, as the bucket mask keeps low bits only. Overflow wraps,
// which is defined for unsigned values.
uint32_t NavSearchNodePool::hashRef(NavPolyRef reference)
{
    uint32_t a = reference;
    a += ~(a << 15);
    a ^= (a >> 10);
    a += (a << 3);
    a ^= (a >> 6);
    a += ~(a << 11);
    a ^= (a >> 16);
    return a;
}

int NavSearchNodePool::bucketCountFor(int maxNodes)
{
    // 1000 nodes give 250, rounded up to 256 buckets; fewer than 8 nodes give 1.
    uint32_t v = maxNodes > 0 ? uint32_t(maxNodes) / 4 : 0;
    uint32_t p = 1;
    while (p < v && p < (1u << 30))
        p <<= 1;
    return int(p);
}

// Old nodes and chain entries stay in memory but can no longer be reached; acquire rewrites them
// as they are reused. Node pointers from before must not be used afterwards.
void NavSearchNodePool::clear()
{
    if (m_Buckets)
        std::memset(m_Buckets, 0xFF, sizeof(uint16_t) * size_t(m_BucketCount));
    m_NodeCount = 0;
}

NavSearchNode* NavSearchNodePool::find(NavPolyRef reference) const
{
    if (!m_Nodes)
        return nullptr;
    uint16_t i = m_Buckets[hashRef(reference) & uint32_t(m_BucketCount - 1)];
    while (i != NavNullNodeIndex)
    {
        if (m_Nodes[i].reference == reference)
            return &m_Nodes[i];
        i = m_Next[i];
    }
    return nullptr;
}

NavSearchNode* NavSearchNodePool::acquire(NavPolyRef reference)
{
    if (!m_Nodes)
        return nullptr;
    const uint32_t bucket = hashRef(reference) & uint32_t(m_BucketCount - 1);
    for (uint16_t i = m_Buckets[bucket]; i != NavNullNodeIndex; i = m_Next[i])
    {
        if (m_Nodes[i].reference == reference)
            return &m_Nodes[i];
    }
    // Tested after the lookup, so a full pool still returns nodes it already has.
    if (m_NodeCount >= m_MaxNodes)
        return nullptr;
    const int i = m_NodeCount++;
    NavSearchNode& node = m_Nodes[i];
    // The position is not reset, so the caller must set it on a fresh node.
    node.cost = 0.0f;
    node.total = 0.0f;
    node.parentAndState = 0;
    node.reference = reference;
    m_Next[i] = m_Buckets[bucket];
    m_Buckets[bucket] = uint16_t(i);
    return &node;
}

NavOpenList::NavOpenList(int capacity) : m_Heap(nullptr), m_Capacity(0), m_Size(0)
{
    if (capacity <= 0 || capacity > 65535)
        return;
    m_Heap = navquery_nodes::AllocArray<NavSearchNode*>(capacity + 1);
    // If the allocation fails the capacity stays 0, and push refuses every node.
    if (m_Heap)
        m_Capacity = capacity;
}

NavOpenList::~NavOpenList()
{
    navquery_nodes::FreeArray(m_Heap);
}

bool NavOpenList::push(NavSearchNode* node)
{
    if (m_Size >= m_Capacity)
        return false;
    const int i = m_Size++;
    siftUp(i, node);
    return true;
}

NavSearchNode* NavOpenList::pop()
{
    if (m_Size == 0)
        return nullptr;
    NavSearchNode* result = m_Heap[0];
    m_Size--;
    // The last entry fills the hole at the root, unless the removed one was the last.
    if (m_Size > 0)
        siftDown(0, m_Heap[m_Size]);
    return result;
}

// Finds the node by a linear scan and moves it toward the root only, so a raised total would break
// the heap order.
void NavOpenList::update(NavSearchNode* node)
{
    for (int i = 0; i < m_Size; ++i)
    {
        if (m_Heap[i] == node)
        {
            siftUp(i, node);
            return;
        }
    }
}

void NavOpenList::siftUp(int i, NavSearchNode* node)
{
    // Strictly greater parents move down: equal totals keep their order of arrival.
    while (i > 0)
    {
        // Entries 5 and 6 both have parent 2.
        const int parent = (i - 1) / 2;
        if (!(m_Heap[parent]->total > node->total))
            break;
        m_Heap[i] = m_Heap[parent];
        i = parent;
    }
    m_Heap[i] = node;
}

// Moves the hole down to a leaf by pulling up the smaller child, without looking at node, then
// lets siftUp lift node from there to its place. On equal totals the left child goes up.
void NavOpenList::siftDown(int i, NavSearchNode* node)
{
    int child = 2 * i + 1;
    while (child < m_Size)
    {
        if (child + 1 < m_Size && m_Heap[child + 1]->total < m_Heap[child]->total)
            child++;
        m_Heap[i] = m_Heap[child];
        i = child;
        child = 2 * i + 1;
    }
    siftUp(i, node);
}
