/*
 * Collects objects in per-kind buckets and later runs their consistency checks and PostLoad calls
 * in a fixed bucket order. Freshly loaded objects go through Add, RegisterAll, CheckConsistencyAll
 * and then one of the PostLoad passes, because the later steps find objects by instance ID in the
 * map that RegisterAll fills. Waking removes nothing, so a second pass would wake the same entries
 * again until the buckets are cleared.
 */
#include "Runtime/Core/BaseClasses/ObjectAwakeQueue.h"

#include <algorithm>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/SceneHooks.h"

namespace
{
const int kScriptBucket = 7;

int ExecutionOrderOf(Object* object)
{
    return object != nullptr ? GetSceneHooks().GetScriptExecutionOrder(*object) : 0;
}
} // namespace

ObjectAwakeQueue::ObjectAwakeQueue(MemLabelId label) : m_Label(label)
{
    for (dynamic_array<Item>& bucket : m_Buckets)
        bucket.set_label(label);
}

// The exact class IDs are tested before the base classes, since the component test would otherwise
// claim classes such as Canvas for bucket 4.
int ObjectAwakeQueue::BucketForClass(int classID)
{
    if (classID == kAnimatorClassID)
        return 5;
    if (classID == kMonoBehaviourClassID)
        return 7;
    if (classID == kTerrainDataClassID)
        return 6;
    if (classID == kRigidbody2DClassID || classID == kRigidbodyClassID)
        return 2;
    if (classID == kGameObjectClassID)
        return 4;
    if (classID == kCanvasClassID)
        return 3;
    if (IsDerivedFromClassID(classID, kComponentClassID))
        return 4;
    if (IsDerivedFromClassID(classID, kGameManagerClassID))
        return 0;
    return 1;
}

void ObjectAwakeQueue::Add(Object& object)
{
    // Asks the virtual GetClassID, because the class ID cached in the header is still 0 before
    // registration.
    int classID = object.GetClassID();
    m_Buckets[BucketForClass(classID)].push_back(Item{&object, object.GetInstanceID(), classID});
}

void ObjectAwakeQueue::Reserve(size_t count)
{
    // Each of these buckets gets room for the full count, as the mix of kinds is not known here;
    // bucket 0 grows on demand.
    for (int i = 1; i < kBucketCount; ++i)
        m_Buckets[i].reserve(count);
}

void ObjectAwakeQueue::RegisterAll()
{
    ObjectRegistryLock lock;
    if (InstanceIDMap* map = Object::GetInstanceIDMap())
    {
        size_t count = 0;
        for (const dynamic_array<Item>& bucket : m_Buckets)
            count += bucket.size();
        // Makes room once for the whole batch before the insertions below.
        map->Reserve(map->Size() + count);
    }
    // Uses the stored pointers, as the IDs may not resolve yet; every queued object must therefore
    // still be alive here.
    for (dynamic_array<Item>& bucket : m_Buckets)
        for (Item& item : bucket)
            if (item.object != nullptr)
                Object::RegisterLoadedObjectNoLock(item.object);
}

void ObjectAwakeQueue::CheckConsistencyAll()
{
    for (int b = 0; b < kBucketCount; ++b)
        for (size_t i = 0; i < m_Buckets[b].size(); ++i)
        {
            SInt32 id = m_Buckets[b][i].instanceID;
            if (Object* object = id != 0 ? Object::IDToPointer(id) : nullptr)
                object->CheckConsistency();
        }
}

void ObjectAwakeQueue::PostLoadBucket(int bucket, int mode)
{
    if (bucket < 0 || bucket >= kBucketCount)
        return;
    // By index: a PostLoad may add to the queue.
    for (size_t i = 0; i < m_Buckets[bucket].size(); ++i)
    {
        // Looked up just before each call, since an earlier PostLoad may have destroyed this
        // object. Entries added to this bucket meanwhile are reached by the same loop.
        SInt32 id = m_Buckets[bucket][i].instanceID;
        Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
        if (object != nullptr)
            object->PostLoad(mode);
    }
}

void ObjectAwakeQueue::PostLoadAll(int mode)
{
    for (int b = 0; b < kBucketCount; ++b)
    {
        dynamic_array<Item>& bucket = m_Buckets[b];
        // Sorted just before its own wake, so entries that earlier buckets added here are ordered
        // too.
        std::stable_sort(bucket.begin(), bucket.end(),
                         [](const Item& a, const Item& c) { return a.instanceID < c.instanceID; });
        PostLoadBucket(b, mode);
    }
}

void ObjectAwakeQueue::PostLoadInExecutionOrder(int mode)
{
    dynamic_array<Item>& scripts = m_Buckets[kScriptBucket];
    struct Keyed
    {
        int order;
        Item item;
    };
    // Fetches each order once, not at every comparison.
    dynamic_array<Keyed> keyed(kMemTempAlloc);
    keyed.reserve(scripts.size());
    for (const Item& item : scripts)
        keyed.push_back(Keyed{ExecutionOrderOf(item.instanceID != 0 ? Object::IDToPointer(item.instanceID) : nullptr), item});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.order != b.order)
            return a.order < b.order;
        // Run-time IDs count down, so with equal orders -12, made earlier, wakes before -14.
        return a.item.instanceID > b.item.instanceID;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        scripts[i] = keyed[i].item;

    for (int b = 0; b < kBucketCount; ++b)
        PostLoadBucket(b, mode);
}

void ObjectAwakeQueue::ClearBucket(int bucket)
{
    if (bucket < 0 || bucket >= kBucketCount)
        return;
    m_Buckets[bucket] = dynamic_array<Item>(m_Label);
}

void ObjectAwakeQueue::Clear()
{
    for (int b = 0; b < kBucketCount; ++b)
        ClearBucket(b);
}

size_t ObjectAwakeQueue::GetBucketSize(int bucket) const
{
    if (bucket < 0 || bucket >= kBucketCount)
        return 0;
    return m_Buckets[bucket].size();
}

size_t ObjectAwakeQueue::Size() const
{
    size_t total = 0;
    for (const dynamic_array<Item>& bucket : m_Buckets)
        total += bucket.size();
    return total;
}

bool CompareByExecutionOrder(SInt32 a, SInt32 b)
{
    int orderA = ExecutionOrderOf(a != 0 ? Object::IDToPointer(a) : nullptr);
    int orderB = ExecutionOrderOf(b != 0 ? Object::IDToPointer(b) : nullptr);
    if (orderA != orderB)
        return orderA < orderB;
    // Ties go the opposite way to PostLoadInExecutionOrder: here -14 comes before -12.
    return a < b;
}
