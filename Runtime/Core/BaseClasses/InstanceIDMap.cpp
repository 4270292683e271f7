#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

UInt8 InstanceIDMap::s_NoTags[kWindow] = {
    kDeletedTag, kDeletedTag, kDeletedTag, kDeletedTag, kDeletedTag, kDeletedTag, kDeletedTag, kDeletedTag,
    kDeletedTag, kDeletedTag, kDeletedTag, kDeletedTag, kDeletedTag, kDeletedTag, kDeletedTag, kDeletedTag};

static size_t RoundUpToPowerOfTwo(size_t count)
{
    size_t buckets = InstanceIDMap::kMinimumBucketCount;
    while (buckets < count)
        buckets <<= 1;
    return buckets;
}

// One block of count buckets followed by count tags, all empty, and a window
// of deleted tags. The block starts on a cache line so that a 16-byte bucket
// never straddles two.
bool InstanceIDMap::Allocate(size_t count)
{
    // Refuse absurd sizes before they reach the allocator.
    if (count > (size_t(1) << 30))
        return false;
    auto* buckets = static_cast<Entry*>(
        MallocWithLabel(count * (sizeof(Entry) + 1) + kWindow, 64, kMemSTL, 0, __FILE__, __LINE__));
    if (buckets == nullptr)
        return false;
    for (size_t i = 0; i < count; ++i)
        buckets[i] = Entry{kEmptyKey, nullptr};
    m_Buckets = buckets;
    m_Tags = reinterpret_cast<UInt8*>(buckets + count);
    std::memset(m_Tags, kEmptyTag, count);
    std::memset(m_Tags + count, kDeletedTag, kWindow);
    m_BucketCount = count;
    m_BucketMask = count - 1;
    return true;
}

InstanceIDMap::InstanceIDMap(size_t bucketCount)
{
    if (!Allocate(RoundUpToPowerOfTwo(bucketCount)))
        Allocate(kMinimumBucketCount);
}

InstanceIDMap::~InstanceIDMap()
{
    FreeWithLabel(m_Buckets, kMemSTL);
}

const InstanceIDMap::Entry* InstanceIDMap::FindEntryByProbing(SInt32 key, size_t bucket) const
{
    if (m_BucketCount == 0)
        return nullptr;
    for (size_t probe = 1;; ++probe)
    {
        const Entry& entry = m_Buckets[bucket];
        if (entry.key == key)
            return &entry;
        if (entry.key == kEmptyKey)
            return nullptr;
        bucket = (bucket + probe) & m_BucketMask;
    }
}

bool InstanceIDMap::Rebuild(size_t bucketCount)
{
    Entry* oldBuckets = m_Buckets;
    size_t oldCount = m_BucketCount;
    if (!Allocate(bucketCount))
        return false;
    for (size_t i = 0; i < oldCount; ++i)
    {
        const Entry& entry = oldBuckets[i];
        if (IsReservedKey(entry.key))
            continue;
        UInt32 hash = Hash(entry.key);
        size_t bucket = hash & m_BucketMask;
        for (size_t probe = 1; m_Buckets[bucket].key != kEmptyKey; ++probe)
            bucket = (bucket + probe) & m_BucketMask;
        m_Buckets[bucket] = entry;
        m_Tags[bucket] = TagOf(hash);
    }
    FreeWithLabel(oldBuckets, kMemSTL);
    m_OccupiedCount = m_LiveCount;
    return true;
}

void InstanceIDMap::PrepareInsert()
{
    if (m_ConsiderShrink)
    {
        m_ConsiderShrink = false;
        size_t target = m_BucketCount;
        while (target > kMinimumBucketCount && m_LiveCount * 5 < target)
            target >>= 1;
        if (target != m_BucketCount)
            Rebuild(target);
    }
    if (m_OccupiedCount + 1 > m_BucketCount / 2)
    {
        size_t target = kMinimumBucketCount;
        while (target / 2 <= m_LiveCount + 1)
            target <<= 1;
        Rebuild(target);
    }
}

bool InstanceIDMap::Insert(SInt32 key, Object* value)
{
    if (IsReservedKey(key))
        return false;
    if (m_BucketCount == 0 && !Allocate(kMinimumBucketCount))
        return false;
    if (Contains(key))
        return false;
    PrepareInsert();
    // A failed rebuild leaves the old table; it still takes the entry while
    // an empty bucket is left, so that a probe always ends.
    if (m_OccupiedCount + 1 >= m_BucketCount)
    {
        ErrorString("The instance ID map is full and could not grow; the object is not registered");
        return false;
    }
    UInt32 hash = Hash(key);
    size_t bucket = hash & m_BucketMask;
    Entry* firstDeleted = nullptr;
    for (size_t probe = 1;; ++probe)
    {
        Entry* entry = &m_Buckets[bucket];
        if (entry->key == kEmptyKey)
        {
            if (firstDeleted != nullptr)
                entry = firstDeleted;
            else
                ++m_OccupiedCount;
            *entry = Entry{key, value};
            m_Tags[entry - m_Buckets] = TagOf(hash);
            ++m_LiveCount;
            return true;
        }
        if (entry->key == kDeletedKey && firstDeleted == nullptr)
            firstDeleted = entry;
        bucket = (bucket + probe) & m_BucketMask;
    }
}

bool InstanceIDMap::Erase(SInt32 key)
{
    if (IsReservedKey(key))
        return false;
    Entry* entry = const_cast<Entry*>(FindEntry(key));
    if (entry == nullptr)
        return false;
    *entry = Entry{kDeletedKey, nullptr};
    m_Tags[entry - m_Buckets] = kDeletedTag;
    --m_LiveCount;
    m_ConsiderShrink = true;
    return true;
}

void InstanceIDMap::Clear()
{
    for (size_t i = 0; i < m_BucketCount; ++i)
        m_Buckets[i] = Entry{kEmptyKey, nullptr};
    std::memset(m_Tags, kEmptyTag, m_BucketCount);
    m_LiveCount = 0;
    m_OccupiedCount = 0;
    m_ConsiderShrink = false;
}
