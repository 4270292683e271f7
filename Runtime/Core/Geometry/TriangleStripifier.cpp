/*
 * Turns an indexed triangle list into one triangle strip. Init has TriangleAdjacency record the
 * neighbour across each shared edge, using RadixSorter to bring equal edges together, and fails if
 * an edge has more than two triangles. Compute then starts from the triangles with the fewest
 * neighbours, tries three strips from each start, keeps the longest, and collects indices and
 * lengths in GrowableIntList buffers. JoinStrips finally links the strips with degenerate
 * triangles. Init must succeed before Compute, and the result points into memory the stripifier
 * owns, valid until the next Compute or Init, or its destruction.
 */
#include "Runtime/Core/Geometry/TriangleStripifier.h"
#include <algorithm>
#include <cstring>
#include <new>

// ---- RadixSorter

RadixSorter::RadixSorter()
    : m_Histogram(new UInt32[1024]), m_Offsets(new UInt32[256]), m_Capacity(0), m_LastCount(0), m_Ranks(nullptr),
      m_Ranks2(nullptr)
{
}

RadixSorter::~RadixSorter()
{
    delete[] m_Histogram;
    delete[] m_Offsets;
    delete[] m_Ranks;
    delete[] m_Ranks2;
}

// Sorts positions rather than keys: m_Ranks[i] ends up as the index of the i-th smallest key. When
// count equals that of the previous call, the sort starts from the ranks left then, and since each
// pass is stable, equal keys keep their earlier order. Sorting by several keys therefore means
// calling this with the least important key first.
RadixSorter& RadixSorter::Sort(const SInt32* keys, UInt32 count, bool signedKeys)
{
    if (count > m_Capacity)
    {
        delete[] m_Ranks;
        delete[] m_Ranks2;
        m_Ranks = new UInt32[count];
        m_Ranks2 = new UInt32[count];
        m_Capacity = count;
        for (UInt32 i = 0; i < count; ++i)
            m_Ranks[i] = i;
    }
    else if (count != m_LastCount)
    {
        // The previous ranks order other keys (some past count): start afresh.
        for (UInt32 i = 0; i < count; ++i)
            m_Ranks[i] = i;
    }
    // Remembered even when the sort ends early, since the next call compares its count with this
    // one to decide whether the ranks can be kept.
    m_LastCount = count;
    std::memset(m_Histogram, 0, 1024 * sizeof(UInt32));
    // The keys are read byte by byte, and byte 0 is taken as the least significant, which holds
    // for little-endian integers.
    const UInt8* bytes = reinterpret_cast<const UInt8*>(keys);
    bool sorted = true;
    for (UInt32 i = 0; i < count; ++i)
    {
        const UInt8* key = bytes + 4 * size_t(i);
        ++m_Histogram[key[0]];
        ++m_Histogram[256 + key[1]];
        ++m_Histogram[512 + key[2]];
        ++m_Histogram[768 + key[3]];
        // Checks whether the keys are in order when read through the current ranks, not in array
        // order. After the first break only the counting goes on.
        if (sorted && i > 0)
        {
            const SInt32 previous = keys[m_Ranks[i - 1]], current = keys[m_Ranks[i]];
            sorted = signedKeys ? previous <= current : UInt32(previous) <= UInt32(current);
        }
    }
    if (count == 0 || sorted)
        return *this;

    // Keys whose top byte is 128 or more are negative. Their number is the slot where the
    // non-negative keys begin.
    UInt32 negatives = 0;
    if (signedKeys)
        for (int k = 128; k < 256; ++k)
            negatives += m_Histogram[768 + k];

    for (int pass = 0; pass < 4; ++pass)
    {
        const UInt32* counters = m_Histogram + 256 * pass;
        // The search ends because count is not zero here, so some bucket is filled.
        int first = 0;
        while (counters[first] == 0)
            ++first;
        if (counters[first] == count)
            continue; // one bucket holds every key: the pass changes nothing
        if (pass == 3 && signedKeys)
        {
            // As unsigned bytes, negative top bytes would come last, so buckets 128 to 255 are
            // placed first. For -1, 2, -3, 0 there are two negatives: bucket 255 starts at slot 0
            // and bucket 0 at slot 2.
            m_Offsets[0] = negatives;
            for (int k = 1; k < 128; ++k)
                m_Offsets[k] = m_Offsets[k - 1] + counters[k - 1];
            m_Offsets[128] = 0;
            for (int k = 129; k < 256; ++k)
                m_Offsets[k] = m_Offsets[k - 1] + counters[k - 1];
        }
        else
        {
            m_Offsets[0] = 0;
            for (int k = 1; k < 256; ++k)
                m_Offsets[k] = m_Offsets[k - 1] + counters[k - 1];
        }
        // Walking the keys in their current order and advancing each bucket's offset keeps the
        // pass stable. Without that, later passes would undo earlier ones.
        for (UInt32 i = 0; i < count; ++i)
        {
            const UInt32 rank = m_Ranks[i];
            m_Ranks2[m_Offsets[bytes[4 * size_t(rank) + pass]]++] = rank;
        }
        // The arrays change roles after each pass that runs, so a pointer from GetRanks must be
        // fetched after the sort.
        std::swap(m_Ranks, m_Ranks2);
    }
    return *this;
}

// ---- GrowableIntList

GrowableIntList::GrowableIntList() : m_Last(nullptr), m_First(nullptr), m_Collapsed(nullptr) {}

// The blocks form a chain that owns its buffers, so next is read before the block is deleted.
GrowableIntList::~GrowableIntList()
{
    for (Block* block = m_First; block != nullptr;)
    {
        Block* next = block->next;
        delete[] block->buffer;
        delete block;
        block = next;
    }
    delete[] m_Collapsed;
}

// Adds a block when the last one is full and leaves stored values where they are. The first block
// has 4096 bytes, room for 1024 values, and each later one has twice the bytes of the one before.
void GrowableIntList::Append(SInt32 value)
{
    if (m_Last == nullptr || m_Last->capacity - m_Last->used < sizeof(SInt32))
    {
        const size_t capacity = m_Last == nullptr ? 4096 : m_Last->capacity * 2;
        Block* block = new Block{nullptr, new UInt8[capacity], 0, capacity};
        if (m_Last != nullptr)
            m_Last->next = block;
        else
            m_First = block;
        m_Last = block;
    }
    std::memcpy(m_Last->buffer + m_Last->used, &value, sizeof(value));
    m_Last->used += sizeof(value);
}

size_t GrowableIntList::GetCount() const
{
    size_t bytes = 0;
    for (const Block* block = m_First; block != nullptr; block = block->next)
        bytes += block->used;
    return bytes / sizeof(SInt32);
}

// Copies the blocks into one array in the order of appending. The list owns that array and frees
// it on the next Collapse or on destruction. An empty list gives null. The blocks stay, so more
// values can be appended afterwards.
SInt32* GrowableIntList::Collapse()
{
    delete[] m_Collapsed;
    m_Collapsed = nullptr;
    const size_t count = GetCount();
    if (count == 0)
        return nullptr;
    m_Collapsed = new SInt32[count];
    UInt8* out = reinterpret_cast<UInt8*>(m_Collapsed);
    for (const Block* block = m_First; block != nullptr; block = block->next)
    {
        std::memcpy(out, block->buffer, block->used);
        out += block->used;
    }
    return m_Collapsed;
}

// ---- TriangleAdjacency

TriangleAdjacency::TriangleAdjacency()
    : m_EdgeCount(0), m_Added(0), m_Edges(nullptr), m_TriangleCount(0), m_Triangles(nullptr)
{
}

TriangleAdjacency::~TriangleAdjacency()
{
    delete[] m_Edges;
    delete[] m_Triangles;
}

// Reads the 16-bit indices when they are given and the 32-bit ones otherwise. Zero triangles
// succeed without either. False means a bad count, absent indices, failed memory or edges that
// cannot be linked.
bool TriangleAdjacency::Build(const UInt16* wordIndices, const SInt32* dwordIndices, int triangleCount)
{
    delete[] m_Edges;
    delete[] m_Triangles;
    m_Edges = nullptr;
    m_Triangles = nullptr;
    m_Added = 0;
    m_EdgeCount = 0;
    m_TriangleCount = 0;
    // Links keep the triangle in 30 bits.
    if (triangleCount < 0 || UInt32(triangleCount) > kAdjacencyTriangleMask ||
        (triangleCount > 0 && wordIndices == nullptr && dwordIndices == nullptr))
        return false;
    m_TriangleCount = UInt32(triangleCount);
    m_Triangles = new (std::nothrow) AdjacentTriangle[m_TriangleCount];
    m_Edges = new (std::nothrow) AdjacencyEdge[3 * size_t(m_TriangleCount)];
    // If just one allocation failed, the other array stays in its member, to be freed by the next
    // Build or the destructor.
    if (m_Triangles == nullptr || m_Edges == nullptr)
        return false;
    for (UInt32 t = 0; t < m_TriangleCount; ++t)
    {
        if (wordIndices != nullptr)
            AddTriangle(wordIndices[3 * t], wordIndices[3 * t + 1], wordIndices[3 * t + 2]);
        else
            AddTriangle(UInt32(dwordIndices[3 * t]), UInt32(dwordIndices[3 * t + 1]), UInt32(dwordIndices[3 * t + 2]));
    }
    const bool linked = LinkSharedEdges();
    // Edges are needed only to find neighbours; from here on the links stand in for them.
    delete[] m_Edges;
    m_Edges = nullptr;
    return linked;
}

// Stores each edge with its smaller index first, so two triangles that run along it in opposite
// directions produce equal records. The arrays were sized in Build for three edges per triangle.
void TriangleAdjacency::AddTriangle(UInt32 a, UInt32 b, UInt32 c)
{
    const UInt32 t = m_Added++;
    m_Triangles[t] = AdjacentTriangle{{a, b, c}, {kAdjacencyNoLink, kAdjacencyNoLink, kAdjacencyNoLink}};
    m_Edges[m_EdgeCount++] = AdjacencyEdge{std::min(a, b), std::max(a, b), t};
    m_Edges[m_EdgeCount++] = AdjacencyEdge{std::min(a, c), std::max(a, c), t};
    m_Edges[m_EdgeCount++] = AdjacencyEdge{std::min(b, c), std::max(b, c), t};
}

// Finds shared edges by sorting. Three stable sorts on one sorter, with the same count each time,
// order the edges by larger index, then smaller index, then triangle. Equal edges thus become
// neighbours, and one pass over the ranks finds each run.
bool TriangleAdjacency::LinkSharedEdges()
{
    const UInt32 count = m_EdgeCount;
    if (count == 0)
        return true;
    SInt32* keys = new SInt32[count];
    RadixSorter sorter;
    for (UInt32 i = 0; i < count; ++i)
        keys[i] = SInt32(m_Edges[i].triangle);
    sorter.Sort(keys, count, true);
    for (UInt32 i = 0; i < count; ++i)
        keys[i] = SInt32(m_Edges[i].smaller);
    sorter.Sort(keys, count, true);
    for (UInt32 i = 0; i < count; ++i)
        keys[i] = SInt32(m_Edges[i].larger);
    sorter.Sort(keys, count, true);
    delete[] keys;

    const UInt32* ranks = sorter.GetRanks();
    bool ok = true;
    for (UInt32 i = 0; i < count && ok;)
    {
        const AdjacencyEdge& first = m_Edges[ranks[i]];
        UInt32 end = i + 1;
        while (end < count && m_Edges[ranks[end]].smaller == first.smaller && m_Edges[ranks[end]].larger == first.larger)
            ++end;
        // A run of one is a border edge and keeps kAdjacencyNoLink. A run of two is linked both
        // ways. For (0, 1, 2) and (2, 1, 3), only the edge (1, 2) forms such a run.
        if (end - i == 2)
            ok = LinkTriangles(first.triangle, m_Edges[ranks[i + 1]].triangle, first.smaller, first.larger);
        else if (end - i > 2)
            ok = false; // not manifold
        i = end;
    }
    return ok;
}

// Each side stores the other triangle and, in the top two bits, the edge's number in that
// triangle. Build's limit on the triangle count keeps the two parts from overlapping.
bool TriangleAdjacency::LinkTriangles(UInt32 t0, UInt32 t1, UInt32 a, UInt32 b)
{
    const UInt8 e0 = FindEdge(t0, a, b), e1 = FindEdge(t1, a, b);
    if (e0 == 255 || e1 == 255)
        return false;
    m_Triangles[t0].link[e0] = t1 | UInt32(e1) << 30;
    m_Triangles[t1].link[e1] = t0 | UInt32(e0) << 30;
    return true;
}

namespace
{
inline bool AdjacencyIsPair(UInt32 a, UInt32 b, UInt32 x, UInt32 y) { return (a == x && b == y) || (a == y && b == x); }
} // namespace

// The number returned is also the index into link, so it must agree with OppositeVertex and
// FindDirectedEdge. Direction is ignored.
UInt8 TriangleAdjacency::FindEdge(UInt32 t, UInt32 a, UInt32 b) const
{
    const UInt32* v = m_Triangles[t].vertex;
    if (AdjacencyIsPair(a, b, v[0], v[1]))
        return 0;
    if (AdjacencyIsPair(a, b, v[0], v[2]))
        return 1;
    if (AdjacencyIsPair(a, b, v[1], v[2]))
        return 2;
    return 255;
}

// Follows the winding: vertex 0 to 1, 1 to 2 and 2 to 0. The last is reported as edge 1, as in
// FindEdge. With flip the pair is looked up in the opposite direction.
UInt8 TriangleAdjacency::FindDirectedEdge(UInt32 t, UInt32 a, UInt32 b, bool flip) const
{
    const UInt32 x = flip ? b : a, y = flip ? a : b;
    const UInt32* v = m_Triangles[t].vertex;
    if (v[0] == x && v[1] == y)
        return 0;
    if (v[2] == x && v[0] == y)
        return 1;
    if (v[1] == x && v[2] == y)
        return 2;
    return 255;
}

// Gives 0xFFFFFFFF if a and b are not an edge of the triangle.
UInt32 TriangleAdjacency::OppositeVertex(UInt32 t, UInt32 a, UInt32 b) const
{
    const UInt32* v = m_Triangles[t].vertex;
    switch (FindEdge(t, a, b))
    {
    case 0: return v[2];
    case 1: return v[1];
    case 2: return v[0];
    default: return 0xFFFFFFFFu;
    }
}

// ---- TriangleStripifier

TriangleStripifier::TriangleStripifier()
    : m_Adjacency(nullptr), m_Used(nullptr), m_StripCount(0), m_Lengths(nullptr), m_Indices(nullptr),
      m_JoinedLength(0), m_Joined(nullptr), m_Scratch(nullptr)
{
}

TriangleStripifier::~TriangleStripifier() { Release(); }

// Brings the object back to its state after construction, so it can run repeatedly: from Init,
// after a failed build and from the destructor. Results handed out earlier become invalid.
void TriangleStripifier::Release()
{
    delete m_Adjacency;
    delete[] m_Used;
    delete m_Lengths;
    delete m_Indices;
    delete m_Joined;
    for (Candidate& candidate : m_Candidates)
    {
        delete[] candidate.vertices;
        delete[] candidate.triangles;
        candidate = Candidate();
    }
    delete[] m_Scratch;
    m_Adjacency = nullptr;
    m_Used = nullptr;
    m_Lengths = m_Indices = m_Joined = nullptr;
    m_Scratch = nullptr;
    m_StripCount = 0;
    m_JoinedLength = 0;
}

bool TriangleStripifier::Init(UInt32 triangleCount, const UInt16* wordIndices, const SInt32* dwordIndices)
{
    Release();
    // Checked before the count is narrowed to int below; a value within 30 bits cannot turn
    // negative there.
    if (triangleCount > kAdjacencyTriangleMask)
        return false;
    m_Adjacency = new TriangleAdjacency;
    if (!m_Adjacency->Build(wordIndices, dwordIndices, int(triangleCount)))
    {
        Release();
        return false;
    }
    // One byte at least is allocated, so an empty mesh follows the same path as others.
    m_Used = new UInt8[std::max<UInt32>(triangleCount, 1)];
    return true;
}

// Can be called again after one Init: the used marks, lists and candidates are rebuilt, which
// invalidates the previous result. Returns false without a successful Init.
bool TriangleStripifier::Compute(StripifierResult& result)
{
    if (m_Adjacency == nullptr)
        return false;
    const UInt32 triangleCount = m_Adjacency->GetTriangleCount();
    delete m_Lengths;
    delete m_Indices;
    m_Lengths = new GrowableIntList;
    m_Indices = new GrowableIntList;
    m_StripCount = 0;
    std::memset(m_Used, 0, std::max<UInt32>(triangleCount, 1));

    SInt32* linkCounts = new SInt32[std::max<UInt32>(triangleCount, 1)];
    for (UInt32 t = 0; t < triangleCount; ++t)
    {
        const AdjacentTriangle& triangle = m_Adjacency->GetTriangle(t);
        linkCounts[t] = SInt32((triangle.link[0] != kAdjacencyNoLink) + (triangle.link[1] != kAdjacencyNoLink) +
                               (triangle.link[2] != kAdjacencyNoLink));
    }
    // Strips start from the least connected triangles.
    RadixSorter sorter;
    // Triangles with equally many neighbours stay in index order. The ranks belong to sorter, so
    // linkCounts can be freed while order is still read.
    const UInt32* order = sorter.Sort(linkCounts, triangleCount, true).GetRanks();
    delete[] linkCounts;

    for (Candidate& candidate : m_Candidates)
    {
        delete[] candidate.vertices;
        delete[] candidate.triangles;
        // A strip of n triangles has n + 2 indices, and BuildLongestStripFrom may put one more in
        // front. The extra slots cover both.
        candidate.vertices = new SInt32[size_t(triangleCount) + 5];
        candidate.triangles = new SInt32[size_t(triangleCount) + 2];
    }
    delete[] m_Scratch;
    m_Scratch = new UInt8[std::max<UInt32>(triangleCount, 1)];

    UInt32 consumed = 0, position = 0;
    // Each strip uses at least its start triangle, so the loop ends. Used marks are not taken back
    // during the loop, which is why position only moves forward.
    while (consumed != triangleCount)
    {
        while (m_Used[order[position]])
            ++position;
        consumed += BuildLongestStripFrom(order[position]);
        ++m_StripCount;
    }
    result.stripCount = m_StripCount;
    result.lengths = reinterpret_cast<const UInt32*>(m_Lengths->Collapse());
    result.indices = m_Indices->Collapse();
    // Reads the separate strips from result and replaces them there with the joined one.
    JoinStrips(result);
    return true;
}

// Tries a strip through each of the start triangle's three edges, extended in both directions, and
// commits the longest. Returns the number of triangles used, which Compute counts towards the
// total.
UInt32 TriangleStripifier::BuildLongestStripFrom(UInt32 start)
{
    const UInt32 triangleCount = m_Adjacency->GetTriangleCount();
    const UInt32* v = m_Adjacency->GetTriangle(start).vertex;
    const UInt32 firstEdges[3][2] = {{v[0], v[1]}, {v[2], v[0]}, {v[1], v[2]}};
    UInt32 lengths[3], forwards[3];
    int best = 0;
    for (int c = 0; c < 3; ++c)
    {
        Candidate& candidate = m_Candidates[c];
        std::fill(candidate.vertices, candidate.vertices + triangleCount + 5, -1);
        std::fill(candidate.triangles, candidate.triangles + triangleCount + 2, -1);
        // Each candidate marks triangles in a fresh copy of m_Used, so a rejected one leaves no
        // trace.
        std::memcpy(m_Scratch, m_Used, triangleCount);
        const UInt32 forward = WalkStrip(start, firstEdges[c][0], firstEdges[c][1], candidate.vertices,
                                         candidate.triangles, m_Scratch, 0);
        // Reversing puts the start triangle last, and the second walk starts over from it the
        // other way. For (0, 1, 2) and (0, 2, 3), the walk from the edge (2, 0) gives 2, 0, 1,
        // reversed 1, 0, 2. The second walk rewrites these and adds 3: 1, 0, 2, 3.
        std::reverse(candidate.vertices, candidate.vertices + forward);
        std::reverse(candidate.triangles, candidate.triangles + (forward - 2));
        const UInt32 backward = WalkStrip(start, UInt32(candidate.vertices[forward - 3]),
                                          UInt32(candidate.vertices[forward - 2]), candidate.vertices + (forward - 3),
                                          candidate.triangles + (forward - 3), m_Scratch, 1);
        forwards[c] = forward;
        // Both walks count the start triangle's three indices, so they are taken off once: 3 + 4 -
        // 3 = 4. On a tie the earlier edge wins.
        lengths[c] = forward + backward - 3;
        if (lengths[c] > lengths[best])
            best = c;
    }
    Candidate& chosen = m_Candidates[best];
    UInt32 length = lengths[best];
    // Taken before an index may be added below, since that index adds no real triangle.
    const UInt32 triangles = length - 2;
    for (UInt32 i = 0; i < triangles; ++i)
        m_Used[chosen.triangles[i]] = 1;

    SInt32* vertices = chosen.vertices;
    // For three or four indices, exchanging the second and third is enough: 1, 0, 2, 3 becomes 1,
    // 2, 0, 3, the same two triangles with the winding turned. In a longer strip the exchange
    // would alter the third triangle.
    if (forwards[best] & 1)
    {
        // The start triangle sits at an even position: as walked, every
        // triangle would be drawn reversed.
        if (length == 3 || length == 4)
            std::swap(vertices[1], vertices[2]);
        else
        {
            // Reversing turns every triangle round and moves the start triangle to position length
            // - forwards[best]. If that is odd, the strip's parity would undo the turn, so the
            // first index is doubled and everything moves on by one.
            std::reverse(vertices, vertices + length);
            if ((length - forwards[best]) & 1)
            {
                std::memmove(vertices + 1, vertices, length * sizeof(SInt32));
                ++length;
            }
        }
    }
    for (UInt32 i = 0; i < length; ++i)
        m_Indices->Append(vertices[i]);
    m_Lengths->Append(SInt32(length));
    return triangles;
}

// Extends a strip from triangle start across the edge (a, b) and returns the number of indices
// written, two more than the triangles. Each step adds the vertex opposite the edge and leaves
// through the edge of the last two indices. The walk ends at a border, at a used triangle or at a
// neighbour whose winding does not fit.
UInt32 TriangleStripifier::WalkStrip(UInt32 start, UInt32 a, UInt32 b, SInt32* vertices, SInt32* triangles,
                                     UInt8* scratch, UInt32 parity) const
{
    vertices[0] = SInt32(a);
    vertices[1] = SInt32(b);
    UInt32 n = 2;
    UInt32 t = start;
    for (;;)
    {
        const UInt32 c = m_Adjacency->OppositeVertex(t, a, b);
        vertices[n++] = SInt32(c);
        *triangles++ = SInt32(t);
        scratch[t] = 1;
        const UInt8 e = m_Adjacency->FindEdge(t, b, c);
        const UInt32 next = e == 255 ? kAdjacencyNoLink : m_Adjacency->GetTriangle(t).link[e];
        // Tracks the winding expected of the next triangle. The forward walk starts at 0, along
        // the start triangle's winding; the backward walk starts at 1, because after reversing it
        // runs against it.
        parity ^= 1;
        if (next == kAdjacencyNoLink)
            break;
        const UInt32 following = next & kAdjacencyTriangleMask;
        // The scratch marks also stop a strip that comes back to itself on a closed mesh.
        if (m_Adjacency->FindDirectedEdge(following, b, c, parity != 0) == 255 || scratch[following] != 0)
            break;
        a = b;
        b = c;
        t = following;
    }
    return n;
}

// Copies all strips into one list, repeating indices at the seams so that each strip starts at a
// position that keeps its winding. An empty mesh still reports one strip, with length 0 and null
// indices.
void TriangleStripifier::JoinStrips(StripifierResult& result)
{
    delete m_Joined;
    m_Joined = new GrowableIntList;
    UInt32 total = 0;
    const SInt32* previous = nullptr; // the last index of the strip before
    const SInt32* strip = result.indices;
    for (UInt32 i = 0; i < result.stripCount; ++i)
    {
        const SInt32* indices = strip;
        UInt32 length = result.lengths[i];
        strip += length;
        if (i > 0)
        {
            // Two repeated indices join the strips with degenerate triangles.
            m_Joined->Append(*previous);
            m_Joined->Append(indices[0]);
            total += 2;
            // After 2, 0, 1 come the repeats 1 and 5, which makes 5 indices, so the strip 5, 3, 4
            // would start at an odd position. One more 5 moves it to 6. A strip that already
            // starts with a doubled index drops one copy instead, which has the same effect on
            // parity and saves an index.
            if (total & 1)
            {
                // Keep the next strip's first triangle at an even position.
                if (length > 1 && indices[1] == indices[0])
                {
                    ++indices;
                    --length;
                }
                else
                {
                    m_Joined->Append(indices[0]);
                    ++total;
                }
            }
        }
        for (UInt32 k = 0; k < length; ++k)
            m_Joined->Append(indices[k]);
        total += length;
        // Points into the unjoined indices, not into m_Joined, so appending does not disturb it.
        if (length > 0)
            previous = indices + length - 1;
    }
    // Kept in a member because result.lengths points at it after this method returns.
    m_JoinedLength = total;
    result.stripCount = 1;
    result.lengths = &m_JoinedLength;
    result.indices = m_Joined->Collapse();
}
