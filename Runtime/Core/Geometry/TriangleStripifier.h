#pragma once
// The strip builder behind Stripify (TriangleStrips.h) and its pieces: the
// triangle adjacency, a stable byte-wise radix sort and an append-only integer
// list. Each object owns everything it points to.
#include <cstddef>
#include "Runtime/Core/Misc/BaseTypes.h"

// Stable least-significant-byte-first radix sort of 32-bit keys, yielding an
// order of indices. A sort of as many keys as the previous one starts from the
// ranks it left, so sorting by several keys in turn orders by the last one
// first and by the earlier ones among equals; another count starts afresh.
class RadixSorter
{
public:
    RadixSorter();
    ~RadixSorter();
    RadixSorter(const RadixSorter&) = delete;
    RadixSorter& operator=(const RadixSorter&) = delete;

    RadixSorter& Sort(const SInt32* keys, UInt32 count, bool signedKeys);
    // The indices of the keys in ascending key order (count entries).
    const UInt32* GetRanks() const { return m_Ranks; }

private:
    UInt32* m_Histogram; // four byte histograms of 256 counters
    UInt32* m_Offsets; // 256
    UInt32 m_Capacity;
    UInt32 m_LastCount; // keys of the previous sort
    UInt32* m_Ranks;
    UInt32* m_Ranks2;
};

// Append-only list of 32-bit integers in blocks of doubling size (4096 bytes
// first): appending never moves earlier data; Collapse makes them contiguous.
class GrowableIntList
{
public:
    GrowableIntList();
    ~GrowableIntList();
    GrowableIntList(const GrowableIntList&) = delete;
    GrowableIntList& operator=(const GrowableIntList&) = delete;

    void Append(SInt32 value);
    size_t GetCount() const;
    // One buffer holding every value in order, owned by the list (a second
    // collapse frees the first buffer); null when the list is empty.
    SInt32* Collapse();

private:
    struct Block
    {
        Block* next;
        UInt8* buffer;
        size_t used;
        size_t capacity;
    };
    Block* m_Last;
    Block* m_First;
    SInt32* m_Collapsed;
};

// One per input triangle. link[e] is the neighbour across edge e: its triangle
// in the low 30 bits, its own edge number in the top 2; all bits set: none.
// Edge 0 joins vertex[0] and vertex[1], edge 1 vertex[0] and vertex[2], edge 2
// vertex[1] and vertex[2].
struct AdjacentTriangle
{
    UInt32 vertex[3];
    UInt32 link[3];
};

struct AdjacencyEdge
{
    UInt32 smaller;
    UInt32 larger;
    UInt32 triangle;
};

enum : UInt32
{
    kAdjacencyNoLink = 0xFFFFFFFFu,
    kAdjacencyTriangleMask = 0x3FFFFFFFu,
};

class TriangleAdjacency
{
public:
    TriangleAdjacency();
    ~TriangleAdjacency();
    TriangleAdjacency(const TriangleAdjacency&) = delete;
    TriangleAdjacency& operator=(const TriangleAdjacency&) = delete;

    // 16-bit indices are read when wordIndices is not null, else 32-bit ones.
    // False for a non-manifold list (three triangles on one edge).
    bool Build(const UInt16* wordIndices, const SInt32* dwordIndices, int triangleCount);
    void AddTriangle(UInt32 a, UInt32 b, UInt32 c);
    bool LinkSharedEdges();
    bool LinkTriangles(UInt32 t0, UInt32 t1, UInt32 a, UInt32 b);

    // Edge number of the undirected pair {a, b} in triangle t, or 255.
    UInt8 FindEdge(UInt32 t, UInt32 a, UInt32 b) const;
    // The edge along which t runs from a to b in its own winding ((b, a) when
    // flip), or 255.
    UInt8 FindDirectedEdge(UInt32 t, UInt32 a, UInt32 b, bool flip) const;
    // The vertex of t off the edge {a, b}; all bits set when {a, b} is no edge of t.
    UInt32 OppositeVertex(UInt32 t, UInt32 a, UInt32 b) const;

    UInt32 GetTriangleCount() const { return m_TriangleCount; }
    const AdjacentTriangle& GetTriangle(UInt32 t) const { return m_Triangles[t]; }

private:
    UInt32 m_EdgeCount;
    UInt32 m_Added;
    AdjacencyEdge* m_Edges; // freed once the links are made
    UInt32 m_TriangleCount;
    AdjacentTriangle* m_Triangles;
};

// What Compute answers: strip count, their lengths and their indices one
// after the other (owned by the stripifier).
struct StripifierResult
{
    UInt32 stripCount = 0;
    const UInt32* lengths = nullptr;
    const SInt32* indices = nullptr;
};

class TriangleStripifier
{
public:
    TriangleStripifier();
    ~TriangleStripifier();
    TriangleStripifier(const TriangleStripifier&) = delete;
    TriangleStripifier& operator=(const TriangleStripifier&) = delete;

    // Frees any previous state and builds the adjacency.
    bool Init(UInt32 triangleCount, const UInt16* wordIndices, const SInt32* dwordIndices);
    // Builds the strips and joins them: on success result holds one strip,
    // owned by the stripifier until it is destroyed or initialised again.
    bool Compute(StripifierResult& result);

    UInt32 BuildLongestStripFrom(UInt32 start);
    UInt32 WalkStrip(UInt32 start, UInt32 a, UInt32 b, SInt32* vertices, SInt32* triangles, UInt8* scratch,
                     UInt32 parity) const;
    void JoinStrips(StripifierResult& result);

private:
    void Release();

    struct Candidate
    {
        SInt32* vertices = nullptr; // triangle count + 5
        SInt32* triangles = nullptr; // triangle count + 2
    };

    TriangleAdjacency* m_Adjacency;
    UInt8* m_Used;
    UInt32 m_StripCount;
    GrowableIntList* m_Lengths;
    GrowableIntList* m_Indices;
    UInt32 m_JoinedLength;
    GrowableIntList* m_Joined;
    // The work areas of one Compute.
    Candidate m_Candidates[3];
    UInt8* m_Scratch;
};
