#pragma once
// Open-addressing hash map from instance ID to object. Power-of-two bucket
// count (at least 32), Robert Jenkins' 32-bit integer hash, triangular
// probing, empty key -1, deleted key -2 (neither can be stored; instance IDs
// are even). The table grows before an insertion would fill more than half
// of it (deleted entries count as filled) and, after a removal, the next
// insertion first halves it while fewer than a fifth of the buckets are live.
// Not thread-safe: the object registry guards the process-wide one.
//
// Beside the buckets the map keeps one tag byte per bucket: 7 bits of the
// key's hash for a live bucket, or a mark for an empty or deleted one. The
// first six probes of a lookup (offsets 0, 1, 3, 6, 10, 15) lie within 16
// tags and are tested together, so a lookup reads one small line of tags
// and, for a hit, the one bucket it finds; a miss rarely reads a bucket.
#include <cstddef>
#include "Runtime/Core/Misc/BaseTypes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class Object;

class InstanceIDMap
{
public:
    static constexpr SInt32 kEmptyKey = -1;
    static constexpr SInt32 kDeletedKey = -2;
    static constexpr size_t kMinimumBucketCount = 32;

    struct Entry
    {
        SInt32 key;
        Object* value;
    };

    // bucketCount is rounded up to a power of two, at least 32. The table
    // lives under the label STL.
    explicit InstanceIDMap(size_t bucketCount = kMinimumBucketCount);
    ~InstanceIDMap();
    InstanceIDMap(const InstanceIDMap&) = delete;
    InstanceIDMap& operator=(const InstanceIDMap&) = delete;

    // The value of key, or null.
    Object* Find(SInt32 key) const
    {
        const Entry* entry = FindEntry(key);
        return entry != nullptr ? entry->value : nullptr;
    }
    bool Contains(SInt32 key) const { return !IsReservedKey(key) && FindEntry(key) != nullptr; }
    // False (and nothing changes) when the key is present or is -1 / -2, or
    // when the table is full and could not grow.
    bool Insert(SInt32 key, Object* value);
    // False when the key was not present.
    bool Erase(SInt32 key);
    void Clear(); // keeps the bucket count

    size_t Size() const { return m_LiveCount; }
    bool Empty() const { return m_LiveCount == 0; }
    size_t BucketCount() const { return m_BucketCount; }
    size_t DeletedCount() const { return m_OccupiedCount - m_LiveCount; }

    // Live entries in bucket order. Any insertion or removal invalidates iterators.
    class const_iterator
    {
    public:
        const Entry& operator*() const { return *m_At; }
        const Entry* operator->() const { return m_At; }
        const_iterator& operator++() { ++m_At; Skip(); return *this; }
        bool operator==(const const_iterator& other) const { return m_At == other.m_At; }
        bool operator!=(const const_iterator& other) const { return m_At != other.m_At; }

    private:
        friend class InstanceIDMap;
        const_iterator(const Entry* at, const Entry* end) : m_At(at), m_End(end) { Skip(); }
        void Skip()
        {
            while (m_At != m_End && IsReservedKey(m_At->key))
                ++m_At;
        }
        const Entry* m_At;
        const Entry* m_End;
    };
    const_iterator begin() const { return const_iterator(m_Buckets, m_Buckets + m_BucketCount); }
    const_iterator end() const { return const_iterator(m_Buckets + m_BucketCount, m_Buckets + m_BucketCount); }

    // Robert Jenkins' 32-bit integer hash.
    static UInt32 Hash(SInt32 key)
    {
        UInt32 a = static_cast<UInt32>(key);
        a = (a + 0x7ed55d16u) + (a << 12);
        a = (a ^ 0xc761c23cu) ^ (a >> 19);
        a = (a + 0x165667b1u) + (a << 5);
        a = (a + 0xd3a2646cu) ^ (a << 9);
        a = (a + 0xfd7046c5u) + (a << 3);
        a = (a ^ 0xb55a4f09u) ^ (a >> 16);
        return a;
    }

private:
    static constexpr size_t kWindow = 16;
    static constexpr UInt32 kWindowProbes = 0x844Bu; // bits 0, 1, 3, 6, 10, 15
    static constexpr UInt8 kEmptyTag = 0x80;
    static constexpr UInt8 kDeletedTag = 0xFE;

    static bool IsReservedKey(SInt32 key) { return static_cast<UInt32>(key - kDeletedKey) < 2u; }
    // The top bits of the hash: the bucket index uses the low ones.
    static UInt8 TagOf(UInt32 hash) { return static_cast<UInt8>(hash >> 25); }

    // Also right for the reserved keys: an empty or deleted bucket is never
    // a candidate of the window, and the probe loop answers such a bucket,
    // whose value is null.
    const Entry* FindEntry(SInt32 key) const
    {
        UInt32 hash = Hash(key);
        size_t bucket = hash & m_BucketMask;
#if defined(__SSE2__)
        // Most hits are in the home bucket: its line is fetched while the
        // tags are compared (a miss pays for one line it does not need).
        __builtin_prefetch(m_Buckets + bucket);
        // Tags past the end of the table read as deleted: they neither match
        // nor end a probe, so a window that runs past the end falls back to
        // the probe loop, which wraps.
        __m128i tags = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_Tags + bucket));
        __m128i tag = _mm_shuffle_epi32(_mm_cvtsi32_si128(static_cast<int>(TagOf(hash) * 0x01010101u)), 0);
        UInt32 same = static_cast<UInt32>(_mm_movemask_epi8(_mm_cmpeq_epi8(tags, tag))) & kWindowProbes;
        const Entry* window = m_Buckets + bucket;
        // A present key is never behind an empty bucket of its probe
        // sequence (removal leaves deleted buckets), so a match needs no
        // look at the empty ones; a miss ends at the first empty probe.
        while (same != 0)
        {
            const Entry* entry = window + __builtin_ctz(same);
            if (entry->key == key)
                return entry;
            same &= same - 1u;
        }
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(tags, _mm_set1_epi8(static_cast<char>(kEmptyTag)))) & kWindowProbes) != 0)
            return nullptr;
#endif
        return FindEntryByProbing(key, bucket);
    }

    const Entry* FindEntryByProbing(SInt32 key, size_t bucket) const;
    bool Rebuild(size_t bucketCount);
    void PrepareInsert();
    bool Allocate(size_t bucketCount);

    // Window of deleted tags read while there is no table.
    static UInt8 s_NoTags[kWindow];

    Entry* m_Buckets = nullptr; // one block: the buckets, then the tags
    UInt8* m_Tags = s_NoTags;
    size_t m_BucketCount = 0;
    size_t m_BucketMask = 0;
    size_t m_LiveCount = 0;
    size_t m_OccupiedCount = 0; // live + deleted
    bool m_ConsiderShrink = false;
};
