#pragma once
// Open-addressing hash map from instance ID to object. Power-of-two bucket
// count (at least 32), Robert Jenkins' 32-bit integer hash, triangular
// probing, empty key -1, deleted key -2 (neither can be stored; instance IDs
// are even). The table grows before an insertion would fill more than half
// of it (deleted entries count as filled) and, after a removal, the next
// insertion first halves it while fewer than a fifth of the buckets are live.
// Not thread-safe: the object registry guards the process-wide one.
#include <cstddef>
#include "Runtime/Core/Misc/BaseTypes.h"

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
        if (key == kEmptyKey || key == kDeletedKey || m_BucketCount == 0)
            return nullptr;
        size_t mask = m_BucketCount - 1;
        size_t bucket = Hash(key) & mask;
        for (size_t probe = 1;; ++probe)
        {
            const Entry& entry = m_Buckets[bucket];
            if (entry.key == key)
                return entry.value;
            if (entry.key == kEmptyKey)
                return nullptr;
            bucket = (bucket + probe) & mask;
        }
    }
    bool Contains(SInt32 key) const;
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
            while (m_At != m_End && (m_At->key == kEmptyKey || m_At->key == kDeletedKey))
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
    bool Rebuild(size_t bucketCount);
    void PrepareInsert();

    Entry* m_Buckets = nullptr;
    size_t m_BucketCount = 0;
    size_t m_LiveCount = 0;
    size_t m_OccupiedCount = 0; // live + deleted
    bool m_ConsiderShrink = false;
};
