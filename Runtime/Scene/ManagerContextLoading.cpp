/*
 * Fills the manager context's slots and takes the level managers out of them again. The two
 * loaders that work from a file list its global managers with CollectGlobalManagersInFile, look up
 * each slot's class in that sorted list and resolve the instance ID to an object.
 * PlayerLoadGlobalManagers then rebuilds the slots from the objects in memory, so that search, not
 * the file, decides what a slot holds. SetupLevelManagers does a similar rebuild for a scene, but
 * matches classes exactly and makes what is absent. The context's class IDs must be registered
 * beforehand, since the look-ups start from them.
 */
#include "Runtime/Scene/ManagerContextLoading.h"
#include <algorithm>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/ObjectAwakeQueue.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedAssetFile.h"

namespace
{
// Player settings, input manager, build settings, graphics settings, quality settings.
const int kEarlyManagerSlots[] = {kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot,
                                  kGraphicsSettingsSlot, kQualitySettingsSlot};

// Gives -1 for a slot without a registered class; callers test for it before they use the ID.
SInt32 SlotClassID(int slot) { return GetManagerContext().m_ManagerClassIDs[slot]; }

// The object as a manager of the slot's class, or null.
GameManager* AsManagerOfClass(Object* object, int classID)
{
    // The second class test is what makes the cast below valid: the slot's class ID alone does not
    // prove that the object is a GameManager.
    if (object == nullptr || !IsDerivedFromClassID(object->GetClassID(), classID) ||
        !IsDerivedFromClassID(object->GetClassID(), GameManager::kClassID))
        return nullptr;
    return static_cast<GameManager*>(object);
}

GameManager* LoadManagerFromFileList(const FileManagerList& managers, int classID)
{
    const SInt32 instanceID = FindManagerInFileList(managers, classID);
    return instanceID != 0 ? AsManagerOfClass(PPtr<Object>::Dereference(instanceID), classID) : nullptr;
}

void FindLoadedManagers(dynamic_array<Object*>& managers)
{
    // Both users look at the managers by class, so their order does not matter.
    CollectDerivedObjectPointers(GameManager::kClassID, managers);
}
} // namespace

void CollectGlobalManagersInFile(const EngineString& path, FileManagerList& managers)
{
    PersistentManager* persistentManager = GetPersistentManagerPtr();
    if (persistentManager == nullptr)
        return;
    // Only the entries added from here on are sorted below. The binary search in
    // FindManagerInFileList needs the whole list in order, so both loaders pass in an empty one.
    const size_t first = managers.size();
    persistentManager->Lock();
    // The main data file is not known to the persistent manager before this
    // first look-up, which opens it.
    SerializedAssetFile* file = persistentManager->GetSerializedFile(path);
    if (file != nullptr)
    {
        for (const ObjectTableEntry& entry : file->GetObjectTable())
        {
            if (entry.destroyed != 0)
                continue;
            // The class is taken as a signed 16-bit number, so a stored 65535 reads as -1.
            const int classID = static_cast<SInt16>(entry.classID);
            if (!IsDerivedFromClassID(classID, GlobalGameManager::kClassID))
                continue;
            FileManagerEntry manager;
            manager.classID = classID;
            manager.instanceID = persistentManager->GetInstanceIDFromPathAndFileID(path, entry.localIdentifier);
            managers.push_back(manager);
        }
    }
    // The sort touches nothing but the caller's list, so the lock can end before it.
    persistentManager->Unlock();
    std::sort(managers.begin() + first, managers.end(), [](const FileManagerEntry& a, const FileManagerEntry& b) {
        // The tie-break makes the choice among duplicates predictable: entries (13, 8) and (13, 4)
        // end up with (13, 4) first, and a look-up of class 13 returns 4.
        return a.classID != b.classID ? a.classID < b.classID : a.instanceID < b.instanceID;
    });
}

SInt32 FindManagerInFileList(const FileManagerList& managers, int classID)
{
    // Finds the first entry whose class is not below classID, which may be a higher class or the
    // end, hence the equality test after it. With classes 5, 13 and 30, a search for 19 stops at
    // 30 and gives 0.
    auto found = std::lower_bound(managers.begin(), managers.end(), classID,
                                  [](const FileManagerEntry& entry, int id) { return entry.classID < id; });
    return found != managers.end() && found->classID == classID ? found->instanceID : 0;
}

EngineString LoadEarlyGlobalManagers(const EngineString& path)
{
    FileManagerList managers(kMemTempAlloc);
    CollectGlobalManagersInFile(path, managers);
    for (int i = 0; i < static_cast<int>(sizeof(kEarlyManagerSlots) / sizeof(kEarlyManagerSlots[0])); ++i)
    {
        const int slot = kEarlyManagerSlots[i];
        const SInt32 classID = SlotClassID(slot);
        // A slot without a class counts as a failure here, whereas PlayerLoadGlobalManagers
        // empties it and goes on.
        GameManager* manager = classID != -1 ? LoadManagerFromFileList(managers, classID) : nullptr;
        // Written before the check, so a failure leaves this slot empty, the earlier ones filled
        // and the later ones as they were.
        SetManagerPtrInContext(slot, manager);
        if (manager == nullptr)
            return FormatString("Could..... not preload global game manager #%i   i=%i", slot, i);
    }
    return EngineString();
}

EngineString PlayerLoadGlobalManagers(const EngineString& path)
{
    FileManagerList managers(kMemTempAlloc);
    CollectGlobalManagersInFile(path, managers);
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        const SInt32 classID = SlotClassID(slot);
        if (classID == -1)
        {
            SetManagerPtrInContext(slot, nullptr);
            continue;
        }
        GameManager* manager = LoadManagerFromFileList(managers, classID);
        if (manager == nullptr)
        {
            // This can still give null; the slot then stays empty and the collection step below
            // reports the class as missing.
            manager = CreateManagerFromCode(classID);
            PrintConsole("Loading manager failed, creating from code %d\n", static_cast<int>(classID));
        }
        // CollectManagersFromLoadedObjects empties and refills these slots, so a manager keeps its
        // place only if the search of the loaded objects finds it too.
        SetManagerPtrInContext(slot, manager);
    }

    const EngineString error = CollectManagersFromLoadedObjects();
    // An error leaves before the instance-ID step, but the slots that could be filled stay filled.
    if (!error.empty())
        return FormatString("PlayerLoadGlobalManagers: %s\n", error.c_str());

    // Comes after the managers are made, so they have their instance IDs before the counters move
    // past the reserved range.
    if (PersistentManager* persistentManager = GetPersistentManagerPtr())
        persistentManager->ReserveLowInstanceIDs();
    else
        Object::SkipReservedInstanceIDs();
    return EngineString();
}

EngineString CollectManagersFromLoadedObjects()
{
    dynamic_array<Object*> loaded(kMemTempAlloc);
    FindLoadedManagers(loaded);

    EngineString error;
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        // Emptied before the class test, so a slot without a class ends up empty as well.
        SetManagerPtrInContext(slot, nullptr);
        const SInt32 classID = SlotClassID(slot);
        if (classID == -1)
            continue;
        GameManager* found = nullptr;
        int count = 0;
        for (Object* object : loaded)
        {
            // Derived classes match too, so one object can count for several slots if their
            // classes are related.
            if (GameManager* manager = AsManagerOfClass(object, classID))
            {
                if (count == 0)
                    found = manager;
                ++count;
            }
        }
        // Level slots with no match or several stay empty without a message, since
        // SetupLevelManagers fills them later. Each error part starts with a space, so parts for
        // several slots can simply be joined.
        if (count == 1)
            SetManagerPtrInContext(slot, found);
        else if (slot < kGlobalManagerCount)
            error += (count == 0 ? " Missing " : " Too many instances of ") + ClassIDToString(classID);
    }
    return error;
}

void SetupLevelManagers(ObjectAwakeQueue& awakeQueue)
{
    // The queue's game managers first, in instance-ID order.
    dynamic_array<SInt32> queued(kMemTempAlloc);
    // Copies IDs rather than pointers. Each is looked up again just before its PostLoad, so an
    // object that an earlier PostLoad destroyed is skipped.
    for (size_t i = 0; i < awakeQueue.GetBucketSize(0); ++i)
        queued.push_back(awakeQueue.GetItem(0, i).instanceID);
    std::stable_sort(queued.begin(), queued.end());
    for (SInt32 instanceID : queued)
        if (Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr)
            object->PostLoad(3);
    awakeQueue.ClearBucket(0);

    dynamic_array<Object*> loaded(kMemTempAlloc);
    FindLoadedManagers(loaded);
    // Groups by exact class, ordered by address.
    std::sort(loaded.begin(), loaded.end(), [](Object* a, Object* b) { return std::less<Object*>()(a, b); });

    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        const SInt32 classID = SlotClassID(slot);
        if (classID == -1)
            continue;
        // Reached only for slots with a class; the others keep what they hold, unlike in
        // CollectManagersFromLoadedObjects.
        SetManagerPtrInContext(slot, nullptr);
        GameManager* first = nullptr;
        int count = 0;
        for (Object* object : loaded)
        {
            // An object of a derived class does not count here. If it is the sole candidate, the
            // slot gets a new manager made from code.
            if (object->GetClassID() != classID)
                continue;
            // The list is sorted by address, so among several the one at the lowest address wins,
            // which need not be the one loaded first.
            if (count == 0)
                first = static_cast<GameManager*>(object);
            ++count;
        }
        if (count == 0)
            first = CreateManagerFromCode(classID);
        else if (count > 1)
            ErrorString(("Multiple managers are loaded of type: " + ClassIDToString(classID)).c_str());
        SetManagerPtrInContext(slot, first);
    }
}

void DestroyLevelManagers()
{
    dynamic_array<SInt32> instanceIDs(kMemDynamicArray);
    // The IDs are gathered before anything is destroyed, because destroying a manager empties its
    // slot. The look-up in the loop passes over managers that are already gone.
    CollectLevelManagerInstanceIDs(instanceIDs);
    for (SInt32 instanceID : instanceIDs)
        if (Object* object = Object::IDToPointer(instanceID))
            DestroyObjectChecked(object);
}

void CollectLevelManagerInstanceIDs(dynamic_array<SInt32>& instanceIDs)
{
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        GameManager* manager = GetManagerPtrFromContext(slot);
        // Goes by the class of the manager itself, not by the slot number.
        if (manager != nullptr && IsDerivedFromClassID(manager->GetClassID(), LevelGameManager::kClassID))
            instanceIDs.push_back(manager->GetInstanceID());
    }
}

GameManager* CreateManagerFromCode(int classID)
{
    if (!IsDerivedFromClassID(classID, GameManager::kClassID))
        return nullptr;
    Object* object = ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    // Reset must come before PostLoad, so that the object wakes with its default settings; an
    // InputManager, for one, gets its default axes here.
    object->Reset();
    object->PostLoad(0);
    object->SetName(ClassIDToString(classID).c_str());
    return static_cast<GameManager*>(object);
}

void CreateMissingGlobalManagersFromCode()
{
    ManagerContext& context = GetManagerContext();
    // Filled slots are left alone, so this can run again without replacing a manager.
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
        if (context.m_ManagerClassIDs[slot] != -1 && GetManagerPtrFromContext(slot) == nullptr)
            SetManagerPtrInContext(slot, CreateManagerFromCode(context.m_ManagerClassIDs[slot]));
}
