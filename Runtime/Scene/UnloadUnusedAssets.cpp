/*
 * Works on a flat table copied from the instance-ID map, in which each entry carries a mark bit.
 * Roots are marked by table index while the table is built; the ID lookup then covers the
 * remaining entries, and only after that can references, which arrive as instance IDs, be
 * resolved. Remap transfers, per-class functions and script heap reports all end in that lookup,
 * and newly marked entries go on a stack that is drained until empty. The table holds raw
 * pointers, so listed objects must stay alive until the sweep has turned the unmarked ones into
 * IDs.
 */
#include "Runtime/Scene/UnloadUnusedAssets.h"

#include <algorithm>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/AbsoluteTime.h"
#include "Runtime/Core/Transfer/ReferenceRemapper.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/ScriptingBridgeHooks.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
// Object table flags.
constexpr UInt32 kCollectorClassIDMask = 0xFFFu;
// The class ID fills bits 0 to 11 of the same word, so the state bits cannot collide with it: a
// marked Texture2D that is not persistent reads 0x2000001C.
constexpr UInt32 kCollectorMarkedBit = 1u << 29;
// Filled in once while the table is built and read only for the choice of roots.
constexpr UInt32 kCollectorPersistentBit = 1u << 30;

// Positive IDs below this are resolved through one array read.
constexpr SInt32 kDirectIDTableLimit = 64000;
constexpr UInt32 kCollectorTransferFlags = 0x2002000;
constexpr int kDontSaveHideFlag = 4;

// Marked objects of these classes refer to nothing worth following.
bool IsLeafClass(UInt32 classID)
{
    // A leaf is still marked, but never pushed for a visit. AssetBundle is both a root and a leaf,
    // so a loaded bundle survives without keeping alive what it refers to.
    switch (classID)
    {
    case 27:  // Texture
    case 28:  // Texture2D
    case 43:  // Mesh
    case 78:  // TagManager
    case 84:  // RenderTexture
    case 89:  // Cubemap
    case 94:  // ScriptMapper
    case 115: // MonoScript
    case 117: // Texture3D
    case 142: // AssetBundle
    case 147: // ResourceManager
    case 149:
    case 150: // PreloadData
    case 158: // WebCamTexture
    case 171:
        return true;
    default:
        return false;
    }
}

// Indexed by class ID; null selects the remap transfer. Static zero initialisation comes before
// any start-up code, so registrations cannot be wiped by it.
UnloadMarkDependenciesFunction s_MarkDependencies[kClassIDCount] = {};

// Instance ID -> object table index. Open addressing: power-of-two buckets
// (at least 32), the instance-ID map's Jenkins hash, triangular probing;
// grows before an insertion would fill more than half. A collection only
// inserts and looks up, so nothing is ever deleted and the map never shrinks.
// Keys -1 (empty) and -2 (reserved as deleted) are no instance IDs.
class CollectorIDMap
{
public:
    static constexpr SInt32 kEmptyKey = -1;

    // Must run before the first Insert or Find, because probing needs a non-empty, power-of-two
    // bucket array.
    void Reset(size_t expectedCount)
    {
        size_t buckets = InstanceIDMap::kMinimumBucketCount;
        // Leaves room for the expected keys without growing: 15 keys need 32 buckets, 20 keys need
        // 42 and so get 64.
        while (buckets < expectedCount * 2 + 2)
            buckets *= 2;
        m_Slots.clear();
        // Empty slots carry the value -1, so a lookup that ends on one returns "not found" without
        // a separate test.
        m_Slots.resize_initialized(buckets, Slot{kEmptyKey, -1});
        m_Count = 0;
    }

    void Insert(SInt32 key, SInt32 value)
    {
        // Checked before probing, since growing replaces the array and would leave a slot
        // reference dangling. With 32 buckets the 16th key still fits and the 17th doubles them to
        // 64.
        if ((m_Count + 1) * 2 > m_Slots.size())
            Grow();
        Slot& slot = Probe(key);
        // A key that is already present only has its value replaced, so the count stays the number
        // of distinct keys.
        if (slot.key == kEmptyKey)
            ++m_Count;
        slot = Slot{key, value};
    }

    // The value, or -1.
    SInt32 Find(SInt32 key) const { return const_cast<CollectorIDMap*>(this)->Probe(key).value; }

private:
    struct Slot
    {
        SInt32 key;
        SInt32 value;
    };

    // The key's slot, or the empty slot where it belongs.
    Slot& Probe(SInt32 key)
    {
        const size_t mask = m_Slots.size() - 1;
        size_t at = InstanceIDMap::Hash(key) & mask;
        // The distances from the first bucket are 1, 3, 6, 10 and so on, which reach every bucket
        // when the count is a power of two. The loop has no other exit than a match or an empty
        // slot; keeping the map at most half full guarantees one.
        for (size_t step = 1;; ++step)
        {
            Slot& slot = m_Slots[at];
            if (slot.key == key || slot.key == kEmptyKey)
                return slot;
            at = (at + step) & mask;
        }
    }

    void Grow()
    {
        dynamic_array<Slot> old(kMemTempAlloc);
        old.swap(m_Slots);
        m_Slots.resize_initialized(old.size() * 2, Slot{kEmptyKey, -1});
        // Every key has to be probed again because the mask has changed. The same keys return, so
        // the count is left alone.
        for (const Slot& slot : old)
            if (slot.key != kEmptyKey)
                Probe(slot.key) = slot;
    }

    dynamic_array<Slot> m_Slots = dynamic_array<Slot>(kMemTempAlloc);
    size_t m_Count = 0;
};

size_t GetRegistrySize()
{
    InstanceIDMap* map = Object::GetInstanceIDMap();
    return map != nullptr ? map->Size() : 0;
}

// Absolute time span -> milliseconds, narrowed as the console line has always shown it.
double SpanToMilliseconds(UInt64 start, UInt64 end)
{
    // The float step limits the result to about seven significant digits: 2,500,000 ns becomes
    // 0.0025 s and then 2.5 ms.
    const float seconds = static_cast<float>(static_cast<double>(AbsoluteTimeToNanoseconds(end - start)) * 1e-9);
    return static_cast<double>(seconds * 1000.0f);
}
} // namespace

// One collection's state; also the functor of its remap transfer, which marks
// every reference it visits and leaves it unchanged.
class GenericSlowGarbageCollector final : public GenerateIDFunctor
{
public:
    explicit GenericSlowGarbageCollector(bool walkManagedReferences)
        : m_WalkManagedReferences(walkManagedReferences), m_Remap(kCollectorTransferFlags, false), m_Objects(kMemTempAlloc),
          m_DirectIDs(kMemTempAlloc), m_MarkStack(kMemTempAlloc), m_WalkRoots(kMemTempAlloc)
    {
        // The transfer calls back into this very object, so a collector must not be copied or
        // moved once constructed.
        m_Remap.SetFunctor(this);
    }

    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32 fieldFlags) override
    {
        MarkByID(instanceID);
        return instanceID;
    }

    void Run();

    // Usable only after CreateObjectMapping. Roots and removed run-time game objects are not in
    // the lookup, so references to them end here without effect.
    void MarkByID(SInt32 instanceID)
    {
        if (instanceID == 0)
            return;
        SInt32 index;
        // A positive ID beyond the table's end belongs to no candidate and counts as not found.
        // Negative IDs always go to the map, as does everything when the direct table is off.
        if (instanceID > 0 && m_HasDirectIDTable)
            index = static_cast<size_t>(instanceID) < m_DirectIDs.size() ? m_DirectIDs[instanceID] : -1;
        else
            index = m_IDMap.Find(instanceID);
        if (index >= 0)
            MarkIndex(static_cast<UInt32>(index));
    }

private:
    struct Entry
    {
        Object* object;
        UInt32 flags;
    };

    static UInt32 ClassOf(const Entry& entry) { return entry.flags & kCollectorClassIDMask; }
    static bool IsMarked(const Entry& entry) { return (entry.flags & kCollectorMarkedBit) != 0; }

    void MarkIndex(UInt32 index)
    {
        Entry& entry = m_Objects[index];
        if (IsMarked(entry))
            return;
        // Set before the push, so an object enters the stack at most once and reference cycles
        // come to an end.
        entry.flags |= kCollectorMarkedBit;
        if (!IsLeafClass(ClassOf(entry)))
            m_MarkStack.push_back(index);
    }

    void FindLiveObjects(size_t registrySize);
    void CreateObjectMapping();
    void MarkObjects();
    void DeleteObjects();

    void MarkDependencies(UInt32 index);
    void MarkScriptComponent(Component& behaviour);
    // An explicit stack keeps long reference chains from nesting one call per object. The index is
    // popped before the visit because the visit pushes onto the same stack.
    void DrainMarkStack()
    {
        while (!m_MarkStack.empty())
        {
            const UInt32 index = m_MarkStack.back();
            m_MarkStack.pop_back();
            MarkDependencies(index);
        }
    }
    // An unreached twin that managed code still holds keeps its object.
    void MarkTwinsHeldElsewhere();

    static void ReportManagedReferences(void* const* values, int count, void* userData);

    bool m_WalkManagedReferences;
    ReferenceRemapper m_Remap;
    dynamic_array<Entry> m_Objects;
    dynamic_array<SInt32> m_DirectIDs;
    bool m_HasDirectIDTable = false;
    CollectorIDMap m_IDMap;
    dynamic_array<UInt32> m_MarkStack;
    // Scratch list kept between visits so that its storage can be reused for each script
    // component.
    dynamic_array<managed::Object*> m_WalkRoots;
    // Non-null only while MarkObjects has a reference walk open.
    ScriptingReferenceWalk* m_Walk = nullptr;
};

void GenericSlowGarbageCollector::FindLiveObjects(size_t registrySize)
{
    m_Objects.reserve(registrySize);
    if (InstanceIDMap* map = Object::GetInstanceIDMap())
        for (InstanceIDMap::Entry entry : *map)
        {
            const UInt32 persistent = entry.value->IsPersistent() ? kCollectorPersistentBit : 0;
            m_Objects.push_back(Entry{entry.value, (static_cast<UInt32>(entry.value->GetCachedClassID()) & kCollectorClassIDMask) | persistent});
        }

    // Removal fills the gap from the end, so entries before i never move and the indices already
    // pushed for roots stay valid.
    for (size_t i = 0; i < m_Objects.size();)
    {
        Entry& entry = m_Objects[i];
        const UInt32 classID = ClassOf(entry);
        const bool persistent = (entry.flags & kCollectorPersistentBit) != 0;
        // Dropping these from the table is what protects them: the sweep sees only table entries.
        // Their other components are judged as roots on their own.
        if (!persistent && (classID == kGameObjectClassID || classID == kTransformClassID))
        {
            entry = m_Objects.back(); // the moved entry is examined next
            m_Objects.pop_back();
            continue;
        }
        // Order matters for script objects: a run-time one attached to a game object is a root,
        // while one without a game object falls through to the hide-flag test, as persistent
        // components do.
        bool root;
        if (!persistent && classID == kMonoBehaviourClassID &&
            static_cast<Component*>(entry.object)->GetGameObjectInstanceID() != 0)
            root = true;
        else if (!persistent && classID != kMonoBehaviourClassID && IsDerivedFromClassID(classID, kComponentClassID))
            root = true;
        else if (classID == kAssetBundleClassID)
            root = true;
        else
            root = (entry.object->GetHideFlags() & kDontSaveHideFlag) != 0;
        if (root)
            MarkIndex(static_cast<UInt32>(i));
        ++i;
    }
}

void GenericSlowGarbageCollector::CreateObjectMapping()
{
    size_t runtimeCount = 0;
    size_t loadedCount = 0;
    SInt32 largestID = 0;
    for (const Entry& entry : m_Objects)
    {
        // Roots are already marked and on the stack, so looking them up again would gain nothing;
        // leaving them out keeps the lookup small.
        if (IsMarked(entry))
            continue;
        const SInt32 id = entry.object->GetInstanceID();
        if (id < 1)
            ++runtimeCount;
        else
        {
            ++loadedCount;
            largestID = std::max(largestID, id);
        }
    }
    // Decided by the largest positive ID among the unmarked entries. At 63999 the table takes
    // 64000 four-byte entries, 256000 bytes; at 64000 all IDs go to the map instead. Without
    // positive IDs a single unused element remains.
    m_HasDirectIDTable = largestID < kDirectIDTableLimit;
    m_IDMap.Reset(runtimeCount + (m_HasDirectIDTable ? 0 : loadedCount));
    if (m_HasDirectIDTable)
        m_DirectIDs.resize_initialized(static_cast<size_t>(largestID) + 1, -1);
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        if (IsMarked(m_Objects[i]))
            continue;
        const SInt32 id = m_Objects[i].object->GetInstanceID();
        if (id > 0 && m_HasDirectIDTable)
            m_DirectIDs[id] = static_cast<SInt32>(i);
        else
            m_IDMap.Insert(id, static_cast<SInt32>(i));
    }
}

void GenericSlowGarbageCollector::MarkObjects()
{
    const ManagerContext& context = GetManagerContext();
    // Managers become roots here rather than in FindLiveObjects because they are marked by ID,
    // which needs the finished mapping. Empty slots are ignored.
    for (int slot = 0; slot < kManagerCount; ++slot)
        MarkObject(context.m_Managers[slot], *this);

    ScriptingBridgeHooks& hooks = GetScriptingBridgeHooks();
    if (m_WalkManagedReferences)
    {
        // The heap walk must enclose all use of m_Walk, including the second drain, and is closed
        // in reverse order below.
        GetMemoryManager().BeginScriptHeapWalk();
        m_Walk = hooks.BeginReferenceWalk(static_cast<UInt32>(m_Objects.size()), &ReportManagedReferences, this);
        hooks.WalkReferencesFromStatics(m_Walk);
    }
    DrainMarkStack();
    if (m_WalkManagedReferences)
    {
        // Runs after the first drain, so that only objects no other path has reached are asked
        // about; the second drain then follows whatever these keep alive.
        MarkTwinsHeldElsewhere();
        DrainMarkStack();
        hooks.EndReferenceWalk(m_Walk);
        m_Walk = nullptr;
        GetMemoryManager().EndScriptHeapWalk();
    }
}

void GenericSlowGarbageCollector::MarkTwinsHeldElsewhere()
{
    dynamic_array<Object*> candidates(kMemTempAlloc);
    dynamic_array<UInt32> indices(kMemTempAlloc);
    // Both lists grow together: position n in candidates has its object table index at position n
    // in indices.
    for (size_t i = 0; i < m_Objects.size(); ++i)
        if (!IsMarked(m_Objects[i]) && m_Objects[i].object->GetCachedScriptingObject() != nullptr)
        {
            candidates.push_back(m_Objects[i].object);
            indices.push_back(static_cast<UInt32>(i));
        }
    if (candidates.empty())
        return;
    // One pass suffices: what a held script object refers to is marked from
    // its instance by the next drain, and marking changes no count.
    dynamic_array<int> held(kMemTempAlloc);
    GetScriptingBridgeHooks().FindTwinsHeldElsewhere(candidates.data(), static_cast<int>(candidates.size()), held);
    // The results are positions in the candidate list, not table indices, hence the translation.
    for (int at : held)
        if (at >= 0 && static_cast<size_t>(at) < indices.size())
            MarkIndex(indices[at]);
}

// Visits one marked entry. The table neither grows nor shrinks during marking, so the reference
// stays valid while nested calls mark more entries.
void GenericSlowGarbageCollector::MarkDependencies(UInt32 index)
{
    Object& object = *m_Objects[index].object;
    const UInt32 classID = ClassOf(m_Objects[index]);
    switch (classID)
    {
    case kGameObjectClassID:
        // Together with the transform case this ties a persistent hierarchy together: reaching one
        // game object or transform leads to its components, parent and children, and so keeps the
        // whole tree.
        for (const GameObject::ComponentPair& pair : static_cast<GameObject&>(object).GetComponentContainer())
            MarkByID(pair.second.GetInstanceID());
        return;
    case kTransformClassID:
    {
        Transform& transform = static_cast<Transform&>(object);
        MarkByID(transform.GetGameObjectInstanceID());
        for (const LazyReference<Transform>& child : transform.GetChildrenInternal())
            MarkByID(child.GetInstanceID());
        MarkByID(transform.GetParentReference().GetInstanceID());
        return;
    }
    case kMonoBehaviourClassID:
        if (m_WalkManagedReferences)
        {
            MarkScriptComponent(static_cast<Component&>(object));
            return;
        }
        // Without a managed walk, script components are followed through the remap transfer like
        // classes that have no function.
        break;
    default:
        // The masked class ID can be as large as 4095, so it is checked against the array's size
        // before indexing.
        if (UnloadMarkDependenciesFunction function = classID < kClassIDCount ? s_MarkDependencies[classID] : nullptr)
        {
            function(object, *this);
            return;
        }
        break;
    }
    object.TransferRemap(m_Remap);
}

void GenericSlowGarbageCollector::MarkScriptComponent(Component& behaviour)
{
    ScriptingBridgeHooks& hooks = GetScriptingBridgeHooks();
    // The transfer is skipped for script components on this path, so the game object and the
    // script have to be marked by hand.
    MarkByID(behaviour.GetGameObjectInstanceID());
    MarkByID(hooks.GetComponentScriptInstanceID(behaviour));
    if (m_Walk == nullptr)
        return;
    // Reports only mark and push: no walk starts inside another.
    m_WalkRoots.clear();
    hooks.GetComponentWalkRoots(behaviour, m_WalkRoots);
    for (managed::Object* root : m_WalkRoots)
        hooks.WalkReferencesFromRoot(root, m_Walk);
}

void GenericSlowGarbageCollector::ReportManagedReferences(void* const* values, int count, void* userData)
{
    GenericSlowGarbageCollector& collector = *static_cast<GenericSlowGarbageCollector*>(userData);
    ScriptingBridgeHooks& hooks = GetScriptingBridgeHooks();
    // Reported values are not instance IDs yet; the hook resolves each one, and a result of 0 is
    // ignored by MarkByID.
    for (int i = 0; i < count; ++i)
        collector.MarkByID(hooks.ResolveReportedReference(values[i], collector.m_Remap));
}

// Gathers instance IDs before anything is destroyed, because the table's pointers cannot be relied
// on once callbacks run. Script objects get their callback while the whole batch is still
// undeleted.
void GenericSlowGarbageCollector::DeleteObjects()
{
    dynamic_array<SInt32> deletion(kMemDynamicArray);
    dynamic_array<SInt32> scriptObjects(kMemTempAlloc);
    for (const Entry& entry : m_Objects)
    {
        if (IsMarked(entry))
            continue;
        deletion.push_back(entry.object->GetInstanceID());
        if (ClassOf(entry) == kMonoBehaviourClassID)
            scriptObjects.push_back(entry.object->GetInstanceID());
    }
    // The callbacks may destroy any object, these included: each is looked up again.
    ScriptingBridgeHooks& hooks = GetScriptingBridgeHooks();
    for (SInt32 id : scriptObjects)
        if (Object* object = Object::IDToPointer(id))
            hooks.WillUnloadScriptObject(static_cast<Component&>(*object));
    DeleteObjectsByInstanceID(deletion.data(), static_cast<int>(deletion.size()));
}

void GenericSlowGarbageCollector::Run()
{
    const UInt64 start = GetAbsoluteTime();
    const size_t countBefore = GetRegistrySize();
    const UInt64 counted = GetAbsoluteTime();
    FindLiveObjects(countBefore);
    const UInt64 found = GetAbsoluteTime();
    CreateObjectMapping();
    const UInt64 mapped = GetAbsoluteTime();
    MarkObjects();
    const UInt64 marked = GetAbsoluteTime();
    // Objects added during marking have no table entry, so they are neither marked nor deleted.
    // Only the net count is compared, and the collection goes on after the error.
    if (GetRegistrySize() != countBefore)
        ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");
    DeleteObjects();
    const UInt64 deleted = GetAbsoluteTime();
    const size_t countAfterDeletion = GetRegistrySize();
    // Comes after the deletion, since a file can only become unused once its objects are gone.
    if (PersistentManager* persistentManager = GetPersistentManagerPtr())
        persistentManager->UnloadUnusedSerializedFiles();
    const UInt64 end = GetAbsoluteTime();

    // Both counts are made signed before subtracting, so callbacks that create more objects than
    // were deleted give a negative number instead of a wrapped one. 5000 before and 4200 after
    // prints 800.
    PrintConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                 static_cast<int>(countBefore) - static_cast<int>(countAfterDeletion), static_cast<int>(GetRegistrySize()));
    // The total also covers counting the registry and unloading files, so the four phases do not
    // add up to it.
    PrintConsole("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
                 SpanToMilliseconds(start, end), SpanToMilliseconds(counted, found), SpanToMilliseconds(found, mapped),
                 SpanToMilliseconds(mapped, marked), SpanToMilliseconds(marked, deleted));
}

void MarkObjectByID(SInt32 instanceID, GenericSlowGarbageCollector& collector)
{
    collector.MarkByID(instanceID);
}

void MarkObject(const Object* object, GenericSlowGarbageCollector& collector)
{
    if (object != nullptr)
        collector.MarkByID(object->GetInstanceID());
}

void SetUnloadMarkDependenciesFunction(int classID, UnloadMarkDependenciesFunction function)
{
    // The three built-in classes are handled by the switch in MarkDependencies before the array is
    // consulted, so a function stored for them would never run.
    if (classID < 0 || classID >= kClassIDCount || classID == kGameObjectClassID || classID == kTransformClassID ||
        classID == kMonoBehaviourClassID)
    {
        ErrorString(FormatString("SetUnloadMarkDependenciesFunction: class ID %d cannot take a marking function.", classID).c_str());
        return;
    }
    s_MarkDependencies[classID] = function;
}

void UnloadUnusedAssets(bool walkManagedReferences)
{
    // The temporary arrays live only as long as this local collector; no marking state carries
    // over to the next collection.
    GenericSlowGarbageCollector collector(walkManagedReferences);
    collector.Run();
}

bool UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    // The whole collection runs inside this one call, so progress goes straight to 1 with no steps
    // between.
    UnloadUnusedAssets(true);
    SetProgress(1.0f);
    SetDone();
    return true;
}

UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation()
{
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation();
    GetPreloadManagerHooks().AddToQueue(*operation);
    return operation;
}
