#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include <new>
#include <stdexcept>
#include "Runtime/Core/Log/Log.h"

namespace
{
// Above this the table would not fit in memory: such a request gets the minimum.
constexpr size_t kMaximumBucketCount = size_t(1) << 30;

// dense_hash_map is sized by the entries it must hold below half load; one
// less than half of a power of two gives exactly that many buckets.
size_t ExpectedEntriesFor(size_t bucketCount)
{
    size_t buckets = InstanceIDMap::kMinimumBucketCount;
    if (bucketCount <= kMaximumBucketCount)
        while (buckets < bucketCount)
            buckets <<= 1;
    return buckets / 2 - 1;
}
} // namespace

InstanceIDMap::InstanceIDMap(size_t bucketCount) : m_Table(ExpectedEntriesFor(bucketCount))
{
    // The buckets are allocated when the empty key is set.
    try
    {
        m_Table.set_empty_key(kEmptyKey);
    }
    catch (const std::bad_alloc&)
    {
        ErrorString("The instance ID map could not allocate its buckets; it starts at the minimum size");
        m_Table = Table(ExpectedEntriesFor(kMinimumBucketCount));
        m_Table.set_empty_key(kEmptyKey);
    }
    m_Table.set_deleted_key(kDeletedKey);
}

bool InstanceIDMap::Insert(SInt32 key, Object* value)
{
    if (IsReservedKey(key))
        return false;
    // A failed rebuild leaves the table as it was.
    try
    {
        return m_Table.insert(Table::value_type(key, value)).second;
    }
    catch (const std::bad_alloc&)
    {
    }
    catch (const std::length_error&)
    {
    }
    ErrorString("The instance ID map is full and could not grow; the object is not registered");
    return false;
}

bool InstanceIDMap::Erase(SInt32 key)
{
    return !IsReservedKey(key) && m_Table.erase(key) == 1;
}

bool InstanceIDMap::EraseIfValue(SInt32 key, const Object* value)
{
    if (IsReservedKey(key))
        return false;
    Table::iterator it = m_Table.find(key);
    if (it == m_Table.end() || it->second != value)
        return false;
    m_Table.erase(it);
    return true;
}

void InstanceIDMap::Reserve(size_t count)
{
    try
    {
        m_Table.resize(count);
    }
    catch (const std::bad_alloc&)
    {
    }
    catch (const std::length_error&)
    {
    }
}

void InstanceIDMap::Clear()
{
    m_Table.clear_no_resize();
}
