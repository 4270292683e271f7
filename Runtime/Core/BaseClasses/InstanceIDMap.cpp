#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

static size_t RoundUpToPowerOfTwo(size_t count)
{
    size_t buckets = InstanceIDMap::kMinimumBucketCount;
    while (buckets < count)
        buckets <<= 1;
    return buckets;
}

static InstanceIDMap::Entry* AllocateBuckets(size_t count)
{
    // Refuse absurd sizes before they reach the allocator.
    if (count > (size_t(1) << 30))
        return nullptr;
    auto* buckets = static_cast<InstanceIDMap::Entry*>(
        MallocWithLabel(count * sizeof(InstanceIDMap::Entry), 16, kMemSTL, 0, __FILE__, __LINE__));
    if (buckets == nullptr)
        return nullptr;
    for (size_t i = 0; i < count; ++i)
        buckets[i] = InstanceIDMap::Entry{InstanceIDMap::kEmptyKey, nullptr};
    return buckets;
}

InstanceIDMap::InstanceIDMap(size_t bucketCount)
{
    size_t count = RoundUpToPowerOfTwo(bucketCount);
    m_Buckets = AllocateBuckets(count);
    if (m_Buckets == nullptr)
    {
        count = kMinimumBucketCount;
        m_Buckets = AllocateBuckets(count);
    }
    m_BucketCount = m_Buckets != nullptr ? count : 0;
}

InstanceIDMap::~InstanceIDMap()
{
    FreeWithLabel(m_Buckets, kMemSTL);
}

bool InstanceIDMap::Contains(SInt32 key) const
{
    if (key == kEmptyKey || key == kDeletedKey || m_BucketCount == 0)
        return false;
    size_t mask = m_BucketCount - 1;
    size_t bucket = Hash(key) & mask;
    for (size_t probe = 1;; ++probe)
    {
        const Entry& entry = m_Buckets[bucket];
        if (entry.key == key)
            return true;
        if (entry.key == kEmptyKey)
            return false;
        bucket = (bucket + probe) & mask;
    }
}

bool InstanceIDMap::Rebuild(size_t bucketCount)
{
    Entry* buckets = AllocateBuckets(bucketCount);
    if (buckets == nullptr)
        return false;
    size_t mask = bucketCount - 1;
    for (size_t i = 0; i < m_BucketCount; ++i)
    {
        const Entry& entry = m_Buckets[i];
        if (entry.key == kEmptyKey || entry.key == kDeletedKey)
            continue;
        size_t bucket = Hash(entry.key) & mask;
        for (size_t probe = 1; buckets[bucket].key != kEmptyKey; ++probe)
            bucket = (bucket + probe) & mask;
        buckets[bucket] = entry;
    }
    FreeWithLabel(m_Buckets, kMemSTL);
    m_Buckets = buckets;
    m_BucketCount = bucketCount;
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
    if (key == kEmptyKey || key == kDeletedKey)
        return false;
    if (m_BucketCount == 0)
    {
        m_Buckets = AllocateBuckets(kMinimumBucketCount);
        if (m_Buckets == nullptr)
            return false;
        m_BucketCount = kMinimumBucketCount;
    }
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
    size_t mask = m_BucketCount - 1;
    size_t bucket = Hash(key) & mask;
    Entry* firstDeleted = nullptr;
    for (size_t probe = 1;; ++probe)
    {
        Entry& entry = m_Buckets[bucket];
        if (entry.key == kEmptyKey)
        {
            if (firstDeleted != nullptr)
            {
                *firstDeleted = Entry{key, value};
            }
            else
            {
                entry = Entry{key, value};
                ++m_OccupiedCount;
            }
            ++m_LiveCount;
            return true;
        }
        if (entry.key == kDeletedKey && firstDeleted == nullptr)
            firstDeleted = &entry;
        bucket = (bucket + probe) & mask;
    }
}

bool InstanceIDMap::Erase(SInt32 key)
{
    if (key == kEmptyKey || key == kDeletedKey || m_BucketCount == 0)
        return false;
    size_t mask = m_BucketCount - 1;
    size_t bucket = Hash(key) & mask;
    for (size_t probe = 1;; ++probe)
    {
        Entry& entry = m_Buckets[bucket];
        if (entry.key == key)
        {
            entry = Entry{kDeletedKey, nullptr};
            --m_LiveCount;
            m_ConsiderShrink = true;
            return true;
        }
        if (entry.key == kEmptyKey)
            return false;
        bucket = (bucket + probe) & mask;
    }
}

void InstanceIDMap::Clear()
{
    for (size_t i = 0; i < m_BucketCount; ++i)
        m_Buckets[i] = Entry{kEmptyKey, nullptr};
    m_LiveCount = 0;
    m_OccupiedCount = 0;
    m_ConsiderShrink = false;
}
