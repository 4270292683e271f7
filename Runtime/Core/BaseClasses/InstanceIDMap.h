#pragma once
// Hash map from instance ID to object: sparsehash's dense_hash_map with
// Robert Jenkins' 32-bit integer hash, empty key -1 and deleted key -2
// (neither can be stored; instance IDs are even). The table has a
// power-of-two bucket count (at least 32 as made here), probes
// triangularly, grows before an insertion would fill more than half of it
// (deleted entries count as filled, a rebuild drops them) and, after a
// removal, the next insertion first halves it while fewer than a fifth of
// the buckets are live, not below 32. Not thread-safe: the object registry
// guards the process-wide one.
#include <cstddef>
#include <functional>
#include <utility>
#include <sparsehash/dense_hash_map>
#include "Runtime/Core/Memory/STLAllocator.h"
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

    // bucketCount is rounded up to a power of two, at least 32. The buckets
    // live under the label STL.
    explicit InstanceIDMap(size_t bucketCount = kMinimumBucketCount);
    InstanceIDMap(const InstanceIDMap&) = delete;
    InstanceIDMap& operator=(const InstanceIDMap&) = delete;

    // The value of key, or null.
    Object* Find(SInt32 key) const
    {
        if (IsReservedKey(key))
            return nullptr;
        Table::const_iterator it = m_Table.find(key);
        return it != m_Table.end() ? it->second : nullptr;
    }
    bool Contains(SInt32 key) const { return !IsReservedKey(key) && m_Table.find(key) != m_Table.end(); }
    // False (and nothing changes) when the key is present or is -1 / -2, or
    // when the table could not grow.
    bool Insert(SInt32 key, Object* value);
    // False when the key was not present.
    bool Erase(SInt32 key);
    // Removes the key only while it maps to value (one look-up); false otherwise.
    bool EraseIfValue(SInt32 key, const Object* value);
    void Clear(); // keeps the bucket count
    // Makes room for count live entries at once: the shrink a removal left
    // pending, then at most one growth, so a batch of insertions that follows
    // does not rebuild the table step by step. Failure leaves the table as it
    // was (the insertions then grow it themselves).
    void Reserve(size_t count);

    size_t Size() const { return m_Table.size(); }
    bool Empty() const { return m_Table.empty(); }
    size_t BucketCount() const { return m_Table.bucket_count(); }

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
    struct JenkinsHash
    {
        size_t operator()(SInt32 key) const { return InstanceIDMap::Hash(key); }
    };
    // The engine's label allocator with the member types sparsehash asks for.
    template<class T> struct Allocator : stl_allocator<T, kMemSTL>
    {
        typedef size_t size_type;
        typedef ptrdiff_t difference_type;
        typedef T* pointer;
        typedef const T* const_pointer;
        typedef T& reference;
        typedef const T& const_reference;
        template<class U> struct rebind { typedef Allocator<U> other; };
        Allocator() noexcept = default;
        template<class U> Allocator(const Allocator<U>&) noexcept {}
        size_type max_size() const noexcept { return size_type(-1) / sizeof(T); }
    };
    typedef google::dense_hash_map<SInt32, Object*, JenkinsHash, std::equal_to<SInt32>,
                                   Allocator<std::pair<const SInt32, Object*>>> Table;

    static bool IsReservedKey(SInt32 key) { return static_cast<UInt32>(key - kDeletedKey) < 2u; }

    Table m_Table;

public:
    // Live entries in bucket order. Any insertion or removal invalidates iterators.
    class const_iterator
    {
    public:
        Entry operator*() const { return Entry{m_At->first, m_At->second}; }
        const_iterator& operator++() { ++m_At; return *this; }
        bool operator==(const const_iterator& other) const { return m_At == other.m_At; }
        bool operator!=(const const_iterator& other) const { return m_At != other.m_At; }

    private:
        friend class InstanceIDMap;
        explicit const_iterator(Table::const_iterator at) : m_At(at) {}
        Table::const_iterator m_At;
    };
    const_iterator begin() const { return const_iterator(m_Table.begin()); }
    const_iterator end() const { return const_iterator(m_Table.end()); }
};
