#pragma once
// A batch of loaded, cloned or activated objects waiting for their PostLoad.
// Objects are filed by kind into eight buckets and woken bucket by bucket:
// game managers, assets, rigid bodies, canvases, game objects and other
// components, animators, terrain data, script components. The queue holds
// instance IDs next to the pointers, so an object destroyed while the queue
// waits is skipped. Main thread only (RegisterAll takes the registry lock).
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;

class ObjectAwakeQueue
{
public:
    static constexpr int kBucketCount = 8;

    struct Item
    {
        Object* object;
        SInt32 instanceID;
        SInt32 classID;
    };

    // Eight empty buckets whose storage goes under label.
    explicit ObjectAwakeQueue(MemLabelId label);
    ObjectAwakeQueue(const ObjectAwakeQueue&) = delete;
    ObjectAwakeQueue& operator=(const ObjectAwakeQueue&) = delete;

    // The bucket of a class: 95 -> 5, 114 -> 7, 156 -> 6, 50 or 54 -> 2,
    // 1 -> 4, 223 -> 3, other components -> 4, other game managers -> 0,
    // everything else -> 1.
    static int BucketForClass(int classID);

    // Appends (object, its instance ID, its class ID) to its class's bucket.
    void Add(Object& object);
    // Reserves room for count entries in buckets 1 to 7.
    void Reserve(size_t count);
    // Under the registry lock: caches each object's class ID and enters it
    // into the InstanceIDMap.
    void RegisterAll();
    // CheckConsistency on every entry that still resolves: the repairs and
    // clamps of objects read from a file, after the whole batch is registered
    // (references between them resolve) and before any PostLoad.
    void CheckConsistencyAll();
    // For each bucket 0 to 7: sorts it by ascending instance ID, then calls
    // PostLoad(mode) on every entry whose instance ID still resolves.
    void PostLoadAll(int mode);
    // Sorts bucket 7 by script execution order (ties: higher instance ID
    // first), then wakes every bucket in stored order.
    void PostLoadInExecutionOrder(int mode);
    // Wakes one bucket in stored order.
    void PostLoadBucket(int bucket, int mode);
    void ClearBucket(int bucket);
    // Frees all buckets.
    void Clear();

    size_t GetBucketSize(int bucket) const;
    const Item& GetItem(int bucket, size_t index) const { return m_Buckets[bucket][index]; }
    size_t Size() const;

private:
    dynamic_array<Item> m_Buckets[kBucketCount];
    MemLabelId m_Label;
};

// True when a's script execution order is lower than b's, or equal with
// a < b. Objects that are not script components, or are gone, count as 0.
bool CompareByExecutionOrder(SInt32 a, SInt32 b);
