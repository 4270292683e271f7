/*
 * Checks how objects get their instance IDs, are found through the registry, receive events and
 * are deleted, and how a managed twin is released with them. Tests create objects with
 * ProduceObject or the fixture's Make, look them up through IDToPointer, PPtr or
 * FindOrLoadObjectThreadSafe, and compare the calls counted by a fake persistent manager.
 * Callbacks report through process-wide state: the Journal, which the fixture clears before each
 * test, and the s_ variables, which the tests and callbacks set themselves. TearDown deletes
 * Make's objects after a test's locals are gone, so an event or hook that points to a local must
 * be removed before the test ends.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <thread>
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/ObjectTestSupport.h"
#include "Runtime/Core/Transfer/ReferenceTranslation.h"

using namespace objtest;

namespace
{
class ObjectRegistryTest : public ObjectTest {};

// Runs body in a fresh process (the test binary re-executed for this test
// alone), where the run-time counter has not moved yet.
template<class Body>
void InFreshProcess(Body body)
{
    // The child process runs SetUp and the test again up to EXPECT_EXIT, so body starts from a new
    // process state and not from a copy of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Only the exit code gets back to the parent: true becomes 0 and passes, false becomes 1 and
    // fails. An EXPECT inside body would be lost, so body has to fold its checks into one bool.
    EXPECT_EXIT({ std::exit(body() ? 0 : 1); }, testing::ExitedWithCode(0), "");
}
}

TEST_F(ObjectRegistryTest, RuntimeIDsCountDownFromMinus12ThenJumpPastReservedIDs)
{
    InFreshProcess([] {
        // SetUp has already done this in the child, so the call returns at once through its done
        // flag.
        EnsureObjectRuntime();
        Object* first = ProduceObject(ObjectTestConcrete::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        Object* second = ProduceObject(ObjectTestConcrete::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        // Without the jump the third ID would be -16, since each ID is two below the last. After
        // it the count goes on from -10002.
        Object::SkipReservedInstanceIDs();
        Object* third = ProduceObject(ObjectTestConcrete::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        Object::SkipReservedInstanceIDs(); // below the floor already: no change
        Object* fourth = ProduceObject(ObjectTestConcrete::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        // Read the IDs before the loop below destroys the objects.
        bool expected = first->GetInstanceID() == -12 && second->GetInstanceID() == -14 &&
                        third->GetInstanceID() == -10002 && fourth->GetInstanceID() == -10004;
        // The lambda captures nothing and so can't use Make, and std::exit ends the child before
        // TearDown. The objects must be deleted by hand.
        for (Object* object : {first, second, third, fourth})
            DeleteObject(object);
        return expected;
    });
}

TEST_F(ObjectRegistryTest, RegistrationCachesClassIDAndIsFoundByID)
{
    ObjectTestLeaf* leaf = Make<ObjectTestLeaf>();
    ASSERT_NE(leaf, nullptr);
    // Run-time IDs are negative and even, because the counter starts at -12 and moves in steps of
    // two.
    EXPECT_LT(leaf->GetInstanceID(), 0);
    EXPECT_EQ(leaf->GetInstanceID() % 2, 0);
    EXPECT_EQ(leaf->GetCachedClassID(), ObjectTestLeaf::kClassID);
    EXPECT_STREQ(leaf->GetClassName(), "ObjectTestLeaf");
    EXPECT_EQ(leaf->GetMemoryLabel(), kMemBaseObject);
    EXPECT_EQ(Object::IDToPointer(leaf->GetInstanceID()), leaf);
    EXPECT_EQ(Object::IDToPointerThreadSafe(leaf->GetInstanceID()), leaf);
    EXPECT_EQ(PPtr<ObjectTestConcrete>(leaf).Dereference(), leaf);
    // The next ID is two below.
    ObjectTestLeaf* next = Make<ObjectTestLeaf>();
    // This holds only while nothing else draws an ID between the two Make calls; another object
    // produced in between would widen the gap.
    EXPECT_EQ(next->GetInstanceID(), leaf->GetInstanceID() - 2);
}

TEST_F(ObjectRegistryTest, HeaderWordHoldsLabelFlagsAndClassID)
{
    // A label other than Make's default, so the label bits must come from the argument.
    ObjectTestConcrete* object = Make<ObjectTestConcrete>(kMemTerrain);
    UInt32 header = object->GetHeaderWord();
    EXPECT_EQ(header & Object::kMemLabelMask, UInt32(kMemTerrain));
    // The class ID sits in the bits from 20 up. For ObjectTestConcrete the shift gives 10.
    EXPECT_EQ(header >> 20, UInt32(ObjectTestConcrete::kClassID));
    EXPECT_TRUE(object->HasAllocationHeader()); // a block of the label's allocator
    EXPECT_FALSE(object->IsPersistent());
    object->SetIsPersistent(true);
    // Bit 19, just below the class ID, is the persistent flag. Comparing the whole word also shows
    // that no neighbouring bit moved.
    EXPECT_EQ(object->GetHeaderWord(), header | (1u << 19));
    object->SetIsPersistent(false);
    object->SetTemporaryMarker(true);
    EXPECT_TRUE(object->GetTemporaryMarker());
    object->SetTemporaryMarker(false);
    // Both flags are cleared again by now, so the word must match the first snapshot exactly. A
    // setter that left a bit behind would show here.
    EXPECT_EQ(object->GetHeaderWord(), header);

    // An object that is not a block of its own (here on the stack) has no header.
    ObjectTestEditor onStack(kMemBaseObject, kCreateObjectDefault);
    EXPECT_FALSE(onStack.HasAllocationHeader());
    // It was constructed directly and not through ProduceObject, so it never got an ID. It must
    // not go to DeleteObject; leaving the scope destroys it.
    EXPECT_EQ(onStack.GetInstanceID(), 0);
}

TEST_F(ObjectRegistryTest, HideFlagsKeepTheLowFourBits)
{
    ObjectTestConcrete* object = Make<ObjectTestConcrete>();
    // Snapshot of all bits outside the hide flags. The loop compares against it after each store,
    // so an oversized value that spilled into other fields would be caught.
    UInt32 others = object->GetHeaderWord() & ~Object::kHideFlagsMask;
    // The stored value is the input's low four bits: 17 is binary 10001 and leaves 1, 16 leaves 0,
    // and -1 has all bits set and leaves 15.
    struct Case { int value; int stored; } cases[] = {{13, 13}, {17, 1}, {0, 0}, {15, 15}, {16, 0}, {-1, 15}};
    for (const Case& c : cases)
    {
        object->SetHideFlags(c.value);
        EXPECT_EQ(object->GetHideFlags(), c.stored) << c.value;
        EXPECT_EQ(object->GetHeaderWord() & ~Object::kHideFlagsMask, others) << c.value;
    }
}

TEST_F(ObjectRegistryTest, MainThreadResolution)
{
    FakePersistentManager manager;
    // Declared after the manager, so it is destroyed first and puts the previous manager back
    // before the fake goes away.
    ScopedPersistentManager scoped(&manager);
    ObjectTestConcrete* object = Make<ObjectTestConcrete>();

    // 0: null, nothing asked.
    EXPECT_EQ(PPtr<Object>::Dereference(0), nullptr);
    EXPECT_EQ(FindOrLoadObjectThreadSafe(0), nullptr);
    EXPECT_FALSE(IsObjectAvailable(0));
    // TotalCalls adds up all five counters, so this rules out every kind of manager call and not
    // just reads.
    EXPECT_EQ(manager.TotalCalls(), 0);

    // Registered: found without the manager.
    EXPECT_EQ(PPtr<Object>::Dereference(object->GetInstanceID()), object);
    EXPECT_TRUE(IsObjectAvailable(object->GetInstanceID()));
    EXPECT_EQ(manager.TotalCalls(), 0);

    // An unknown negative ID is a gone run-time object: the manager is not asked.
    EXPECT_EQ(PPtr<Object>::Dereference(-999998), nullptr);
    EXPECT_EQ(LoadPersistentObject(-999998), nullptr);
    EXPECT_FALSE(IsObjectAvailable(-999998));
    EXPECT_EQ(FindOrLoadObjectThreadSafe(-999998), nullptr);
    EXPECT_EQ(manager.TotalCalls(), 0);

    // An unknown positive ID is loaded through ReadObject.
    ObjectTestEditor served(kMemBaseObject, 0);
    // The fake hands out this raw pointer but registers nothing, so 424242 stays unknown to the
    // registry and each lookup has to ask again.
    manager.Serve(424242, &served);
    EXPECT_EQ(PPtr<Object>::Dereference(424242), &served);
    EXPECT_EQ(FindOrLoadObjectThreadSafe(424242), &served);
    // One read for each of the two lookups. On the main thread FindOrLoadObjectThreadSafe takes
    // the ReadObject path as well, so the threaded counter stays at 0.
    EXPECT_EQ(manager.readObjectCalls, 2);
    EXPECT_EQ(manager.readObjectThreadedCalls, 0);
    EXPECT_TRUE(IsObjectAvailable(424242));
    EXPECT_EQ(manager.isObjectAvailableCalls, 1);
    EXPECT_EQ(PPtr<Object>::Dereference(424244), nullptr);
    // The fake counts a read before it searches its table, so the miss on 424244 raises the count
    // from 2 to 3.
    EXPECT_EQ(manager.readObjectCalls, 3);
}

TEST_F(ObjectRegistryTest, ResolutionWithoutManagerGivesNull)
{
    ScopedPersistentManager none(nullptr);
    EXPECT_EQ(PPtr<Object>::Dereference(424242), nullptr);
    EXPECT_FALSE(IsObjectAvailable(424242));
    // Both start at 7, so the zeros below show that the call writes its outputs even when there is
    // no manager.
    SInt32 fileID = 7, pathID = 7;
    InstanceIDToLocalIdentifier(424242, fileID, pathID);
    EXPECT_EQ(fileID, 0);
    EXPECT_EQ(pathID, 0);
    EXPECT_EQ(LocalIdentifierToInstanceID(1, 5), 0);
}

TEST_F(ObjectRegistryTest, ReferenceTranslationForwardsToTheManager)
{
    FakePersistentManager manager;
    ScopedPersistentManager scoped(&manager);
    SInt32 fileID = -1, pathID = -1;
    InstanceIDToLocalIdentifier(0, fileID, pathID);
    EXPECT_EQ(fileID, 0);
    EXPECT_EQ(pathID, 0);
    // ID 0 is answered with 0 and 0 directly. The fake would have written file 1.
    EXPECT_EQ(manager.translateCalls, 0);
    InstanceIDToLocalIdentifier(40, fileID, pathID);
    // The fake gives file 1 and the ID times ten as path, so 40 becomes 400. The way back is file
    // times 1000 plus path: 2 * 1000 + 6 = 2006.
    EXPECT_EQ(fileID, 1);
    EXPECT_EQ(pathID, 400);
    EXPECT_EQ(LocalIdentifierToInstanceID(2, 6), 2006);
    EXPECT_EQ(manager.translateCalls, 2);
}

TEST_F(ObjectRegistryTest, ResolutionFromAnotherThread)
{
    FakePersistentManager manager;
    ScopedPersistentManager scoped(&manager);
    ObjectTestConcrete* object = Make<ObjectTestConcrete>();
    ObjectTestEditor threaded(kMemBaseObject, kCreateObjectFromNonMainThread);
    manager.Serve(515150, &threaded);

    Object* registered = nullptr;
    Object* loaded = nullptr;
    // Starts as a non-null marker, so a null result must have been written by the worker. It is
    // only compared, never dereferenced.
    Object* unknownNegative = reinterpret_cast<Object*>(1);
    Object* viaIDToPointer = nullptr;
    // The worker only stores results in captured locals. They are checked after join, which makes
    // its writes visible here and keeps the locals alive while it runs.
    std::thread worker([&] {
        registered = FindOrLoadObjectThreadSafe(object->GetInstanceID());
        loaded = FindOrLoadObjectThreadSafe(515150);
        unknownNegative = FindOrLoadObjectThreadSafe(-999996);
        viaIDToPointer = Object::IDToPointerThreadSafe(object->GetInstanceID());
    });
    worker.join();
    EXPECT_EQ(registered, object);
    EXPECT_EQ(viaIDToPointer, object);
    EXPECT_EQ(loaded, &threaded);
    EXPECT_EQ(unknownNegative, nullptr);
    // Only 515150 reaches the manager: the registered object is found first and the unknown
    // negative ID is refused. The count of 1 also gives the next check its meaning, since that
    // flag starts out false.
    EXPECT_EQ(manager.readObjectThreadedCalls, 1);
    EXPECT_FALSE(manager.threadedCallOnMainThread);
    EXPECT_EQ(manager.readObjectCalls, 0);
    // The threaded read does not register the object.
    EXPECT_EQ(Object::IDToPointer(515150), nullptr);
}

TEST_F(ObjectRegistryTest, RegistryLockIsRecursiveAndExcludesOtherThreads)
{
    // With a lock that isn't recursive, the second call or the registration inside Make would
    // block this thread for good.
    LockObjectRegistry();
    LockObjectRegistry();
    ObjectTestConcrete* object = Make<ObjectTestConcrete>(); // takes it a third time
    bool found = true;
    std::thread worker([&] {
        // Blocks until the main thread lets go.
        found = Object::IDToPointerThreadSafe(object->GetInstanceID()) == object;
    });
    // Each lock needs its own unlock, and both must come before join: the worker can't finish its
    // lookup while this thread still holds the registry.
    UnlockObjectRegistry();
    UnlockObjectRegistry();
    worker.join();
    EXPECT_TRUE(found);
}

// ---------------------------------------------------------------------------
// Events

namespace
{
// Passed to callbacks as user data. Separate logs tell apart two registrations of the same
// callback.
struct EventLog
{
    std::vector<std::string> calls;
};
void RecordA(void* user, Object*, int type) { static_cast<EventLog*>(user)->calls.push_back("A" + std::to_string(type)); }
void RecordB(void* user, Object*, int type) { static_cast<EventLog*>(user)->calls.push_back("B" + std::to_string(type)); }
// Takes out its own node while InvokeEvent is still going through the list, so the walk must not
// depend on the current node after the callback returns.
void RemovesItself(void* user, Object* sender, int type)
{
    static_cast<EventLog*>(user)->calls.push_back("self" + std::to_string(type));
    sender->RemoveEvent(&RemovesItself, user);
}
}

TEST_F(ObjectRegistryTest, EventsRunNewestFirstAndMayRemoveThemselves)
{
    ObjectTestConcrete* object = Make<ObjectTestConcrete>();
    EventLog log;
    object->AddEvent(&RecordA, &log);
    object->AddEvent(&RemovesItself, &log);
    object->AddEvent(&RecordB, &log);
    object->InvokeEvent(kBecameVisibleEvent);
    // The reverse of the order in which they were added. A0 after self0 shows that the walk goes
    // on past a node that removed itself.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"B0", "self0", "A0"}));
    EXPECT_FALSE(object->HasEvent(&RemovesItself, &log));

    log.calls.clear();
    object->InvokeEvent(kBecameInvisibleEvent);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"B1", "A1"}));
    // The log is a local. If TearDown deleted the object instead, the destroy event would call
    // RecordA and RecordB with a dangling pointer. TearDown skips the object now, because its ID
    // is no longer registered.
    DeleteObject(object); // while the log is alive
}

TEST_F(ObjectRegistryTest, EventsAreRemovedByCallbackAndUserData)
{
    ObjectTestConcrete* object = Make<ObjectTestConcrete>();
    EventLog first, second;
    object->AddEvent(&RecordA, &first);
    object->AddEvent(&RecordA, &second);
    // A node matches only if both the callback and the user data are equal. This call has the
    // right data with the wrong callback, the next one the reverse.
    object->RemoveEvent(&RecordB, &first);  // no match: nothing changes
    object->RemoveEvent(&RecordA, nullptr); // no match either
    EXPECT_TRUE(object->HasEvent(&RecordA, &first));
    EXPECT_TRUE(object->HasEvent(&RecordA, &second));

    object->RemoveEvent(&RecordA, &second);
    EXPECT_TRUE(object->HasEvent(&RecordA, &first));
    EXPECT_FALSE(object->HasEvent(&RecordA, &second));
    object->InvokeEvent(3);
    EXPECT_EQ(first.calls, (std::vector<std::string>{"A3"}));
    EXPECT_TRUE(second.calls.empty());
    // Removing the last node also keeps TearDown's deletion from calling into the local logs.
    object->RemoveEvent(&RecordA, &first);
    EXPECT_FALSE(object->HasEvent(&RecordA, &first));
    // Invoking with no nodes left is allowed and calls nothing, so the log keeps its single entry.
    object->InvokeEvent(3);
    EXPECT_EQ(first.calls.size(), 1u);
}

// ---------------------------------------------------------------------------
// Deletion

namespace
{
// User data of the RecordA node that SeeDestroy tries to remove. It goes through a global because
// SeeDestroy's own user pointer is taken by its probe.
void* s_OtherListener = nullptr;
// The test fills in id before the deletion; SeeDestroy writes the rest. The start values differ
// from what a delivered event leaves behind.
struct DestroyProbe
{
    SInt32 id = 0;
    bool stillRegistered = false;
    int type = -1;
    int calls = 0;
};
void SeeDestroy(void* user, Object* sender, int type)
{
    auto* probe = static_cast<DestroyProbe*>(user);
    // At this point the map must still lead to the object and the object must still carry its ID,
    // so listeners can use either one.
    probe->stillRegistered = Object::IDToPointer(probe->id) == sender && sender->GetInstanceID() == probe->id;
    probe->type = type;
    ++probe->calls;
    // Goes into the same journal as the destructor's entry, which lets the test compare their
    // order.
    objtest::Record("destroyed event");
    // Removing itself or another node while being destroyed is harmless.
    sender->RemoveEvent(&SeeDestroy, user);
    sender->RemoveEvent(&RecordA, s_OtherListener);
}
}

TEST_F(ObjectRegistryTest, DeleteObjectSendsTheEventWhileRegisteredThenDestroysAndFrees)
{
    FakePersistentManager manager;
    ScopedPersistentManager scoped(&manager);
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemTerrain);
    ASSERT_NE(allocator, nullptr);
    // Baseline for the label's allocator: the object must add exactly one block, and deletion must
    // bring the count back here.
    SInt32 allocationsBefore = allocator->GetAllocationCount();

    ObjectTestConcrete* object = static_cast<ObjectTestConcrete*>(
        ProduceObject(ObjectTestConcrete::kClassID, 0, kMemTerrain, kCreateObjectDefault));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(allocator->GetAllocationCount(), allocationsBefore + 1);
    DestroyProbe probe, second;
    probe.id = second.id = object->GetInstanceID();
    // The destructor sees instance ID 0, so it needs this copy to look up whether the old ID is
    // still registered.
    object->m_IDWhenDeleted = probe.id;
    object->AddEvent(&SeeDestroy, &probe);
    object->AddEvent(&SeeDestroy, &second);
    EventLog other;
    s_OtherListener = &other;
    // Added last and therefore called first. RecordA has already run when SeeDestroy removes its
    // node.
    object->AddEvent(&RecordA, &other);

    DeleteObject(object);
    // Every node present when the deletion began gets the event, newest first.
    EXPECT_EQ(other.calls, (std::vector<std::string>{"A2"}));
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_TRUE(probe.stillRegistered);
    EXPECT_EQ(probe.type, kWillDestroyEvent);
    // Both probes report before the destructor. Its entry reads 0 and unregistered because the
    // object has left the map and lost its ID by then.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"destroyed event", "destroyed event", "destructor 0 unregistered"}));
    // The log it points to ends with this test.
    s_OtherListener = nullptr;
    EXPECT_EQ(Object::IDToPointer(probe.id), nullptr);
    EXPECT_EQ(allocator->GetAllocationCount(), allocationsBefore);
    // Not persistent: the manager was not involved.
    EXPECT_EQ(manager.makeUnpersistentCalls, 0);
}

namespace
{
bool s_RegistryFreeDuringManagerCall = false;
// Uses a second thread because the registry lock is recursive: the deleting thread could take it
// again even while holding it, which would prove nothing.
void TryRegistryFromOtherThread(SInt32)
{
    std::thread probe([] {
        // The registry lock is not held while the manager is called.
        s_RegistryFreeDuringManagerCall = false;
        ObjectRegistryLock lock; // would block forever if the deleting thread held it
        s_RegistryFreeDuringManagerCall = true;
    });
    // The flag is written by the other thread, so it may only be read after this join.
    probe.join();
}
}

TEST_F(ObjectRegistryTest, DeletingAPersistentObjectDetachesItFromItsFileBeforeLocking)
{
    FakePersistentManager manager;
    manager.onMakeUnpersistent = &TryRegistryFromOtherThread;
    ScopedPersistentManager scoped(&manager);
    ObjectTestConcrete* object = Make<ObjectTestConcrete>();
    // Kept in a local because the object can't be asked after its deletion.
    SInt32 id = object->GetInstanceID();
    // This flag is what brings in the manager: DeleteObject makes no manager call for an object
    // without it.
    object->SetIsPersistent(true);
    DeleteObject(object);
    EXPECT_EQ(manager.makeUnpersistentCalls, 1);
    EXPECT_EQ(manager.lastID, id);
    EXPECT_EQ(manager.lastMode, kDestroyFromFile);
    EXPECT_TRUE(s_RegistryFreeDuringManagerCall);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

TEST_F(ObjectRegistryTest, DeleteVariantsIgnoreNullAndUnloadKeepsTheFileMapping)
{
    FakePersistentManager manager;
    ScopedPersistentManager scoped(&manager);
    DeleteObject(nullptr);
    DeleteObjectWithLock(nullptr);
    DeleteObjectNoLock(nullptr);
    UnloadObject(nullptr);
    UnloadObjectByInstanceID(0);
    EXPECT_EQ(manager.TotalCalls(), 0);

    ObjectTestConcrete* unloaded = Make<ObjectTestConcrete>();
    unloaded->SetIsPersistent(true);
    SInt32 unloadedID = unloaded->GetInstanceID();
    UnloadObject(unloaded);
    // Even for a persistent object, UnloadObject leaves the manager alone and only removes the
    // object from memory.
    EXPECT_EQ(manager.makeUnpersistentCalls, 0);
    EXPECT_EQ(Object::IDToPointer(unloadedID), nullptr);

    ObjectTestConcrete* byID = Make<ObjectTestConcrete>();
    SInt32 byIDValue = byID->GetInstanceID();
    UnloadObjectByInstanceID(byIDValue);
    // Unloading by ID does tell the manager, although this object was never marked persistent, and
    // the mode asks it to keep the data in the file.
    EXPECT_EQ(manager.makeUnpersistentCalls, 1);
    EXPECT_EQ(manager.lastMode, kDontDestroyFromFile);
    EXPECT_EQ(Object::IDToPointer(byIDValue), nullptr);
}

TEST_F(ObjectRegistryTest, ProducingWithATakenIDKeepsTheFirstObject)
{
    ObjectTestConcrete* first = Make<ObjectTestConcrete>();
    SInt32 id = first->GetInstanceID();
    // A non-zero ID is used as given and not drawn from the counter. The duplicate carries the ID
    // too, but the map entry stays with the first object.
    Object* second = ProduceObject(ObjectTestConcrete::kClassID, id, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetInstanceID(), id);
    EXPECT_EQ(Object::IDToPointer(id), first);
    // Deleting the refused duplicate does not take the first one out.
    DeleteObject(second);
    // Removal therefore can't go by ID alone, since both objects carry the same one.
    EXPECT_EQ(Object::IDToPointer(id), first);
}

TEST_F(ObjectRegistryTest, ObjectsOfTheLoadingThreadAreRegisteredLater)
{
    // In this mode the object gets its ID and class ID but isn't entered in the map, so lookups
    // miss it until RegisterLoadedObjectNoLock runs.
    Object* object = ProduceObject(ObjectTestLeaf::kClassID, 600002, kMemBaseObject, kCreateObjectFromNonMainThread);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetInstanceID(), 600002);
    EXPECT_EQ(object->GetCachedClassID(), ObjectTestLeaf::kClassID);
    EXPECT_EQ(static_cast<ObjectTestConcrete*>(object)->m_CreationMode, kCreateObjectFromNonMainThread);
    EXPECT_EQ(Object::IDToPointer(600002), nullptr);

    SInt32 ids[] = {600002, 0, -12345678, 600004};
    {
        // Held over both calls; RegisterLoadedObjectNoLock doesn't take the lock itself.
        ObjectRegistryLock lock;
        Object::RegisterLoadedObjectNoLock(object);
        ClearLoadedInstanceIDs(ids, 4);
    }
    EXPECT_EQ(Object::IDToPointer(600002), object);
    // The entry whose object has just been registered becomes 0. The two IDs without an object
    // keep their values.
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[2], -12345678);
    EXPECT_EQ(ids[3], 600004);
    // A null array is accepted even with a non-zero count.
    ClearLoadedInstanceIDs(nullptr, 3);

    // Mode 2: registered without taking the lock (the caller holds it).
    Object* noLock;
    {
        ObjectRegistryLock lock;
        noLock = ProduceObject(ObjectTestLeaf::kClassID, 600006, kMemBaseObject, kCreateObjectDefaultNoLock);
    }
    EXPECT_EQ(Object::IDToPointer(600006), noLock);
    // Neither object came from Make, so TearDown doesn't know them.
    DeleteObject(noLock);
    DeleteObject(object);
    EXPECT_EQ(Object::IDToPointer(600002), nullptr);
}

TEST_F(ObjectRegistryTest, TypedDereferenceRefusesObjectsOfAnotherClass)
{
    ObjectTestEditor* editor = Make<ObjectTestEditor>();
    ObjectTestLeaf* leaf = Make<ObjectTestLeaf>();
    // The ID is registered, but ObjectTestEditor doesn't derive from ObjectTestConcrete, so the
    // result is null and not a wrongly cast pointer. A derived class such as ObjectTestLeaf
    // passes.
    EXPECT_EQ(PPtr<ObjectTestConcrete>(editor->GetInstanceID()).Dereference(), nullptr);
    EXPECT_EQ(PPtr<ObjectTestConcrete>(leaf->GetInstanceID()).Dereference(), leaf);
    EXPECT_EQ(PPtr<EditorExtension>(editor->GetInstanceID()).Dereference(), editor);
    EXPECT_EQ(PPtr<Object>(editor->GetInstanceID()).Dereference(), editor);
    EXPECT_STREQ(PPtr<ObjectTestLeaf>::GetTypeString(), "PPtr<ObjectTestLeaf>");
}

TEST_F(ObjectRegistryTest, ImmediateDestructionFlagAndWorldPlaying)
{
    EXPECT_FALSE(GetDisableImmediateDestruction());
    SetDisableImmediateDestruction(true);
    EXPECT_TRUE(GetDisableImmediateDestruction());
    // The flag outlives the test, so it has to go back to false for the tests that follow.
    SetDisableImmediateDestruction(false);
    EXPECT_FALSE(GetDisableImmediateDestruction());
    EXPECT_TRUE(IsWorldPlaying());
}

// ---------------------------------------------------------------------------
// Managed twin

namespace
{
std::vector<std::string> s_TwinCalls;
struct RecordingTwinHooks final : ScriptingObjectHooks
{
    // The fixed handle 77 makes it visible that the same handle comes back in ReleaseHandle.
    UInt32 AcquireStrongHandle(managed::Object* twin) override { s_TwinCalls.push_back("acquire"); return 77; }
    void ReleaseHandle(UInt32 handle) override { s_TwinCalls.push_back("release " + std::to_string(handle)); }
    void ClearNativePointer(managed::Object* twin) override { s_TwinCalls.push_back("clear"); }
};
}

TEST_F(ObjectRegistryTest, ManagedTwinIsReleasedWhenClearedOrDestroyed)
{
    // A made-up address. It is only stored and compared, so nothing may dereference it, the hooks
    // included.
    auto* twin = reinterpret_cast<managed::Object*>(uintptr_t(0x1000));
    {
        // Without hooks the twin is only stored and cleared.
        SetScriptingObjectHooks(nullptr);
        ObjectTestConcrete* object = Make<ObjectTestConcrete>();
        object->SetCachedScriptingObject(twin);
        EXPECT_EQ(object->GetCachedScriptingObject(), twin);
        // Handles come from the hooks; without them the handle stays 0.
        EXPECT_EQ(object->GetScriptingObjectHandle(), 0u);
        object->SetCachedScriptingObject(nullptr);
        EXPECT_EQ(object->GetCachedScriptingObject(), nullptr);
    }
    RecordingTwinHooks hooks;
    SetScriptingObjectHooks(&hooks);
    s_TwinCalls.clear();
    ObjectTestConcrete* object = Make<ObjectTestConcrete>();
    object->SetCachedScriptingObject(twin);
    EXPECT_EQ(object->GetScriptingObjectHandle(), 77u);
    object->SetCachedScriptingObject(nullptr);
    // The twin's native pointer is cleared before its handle is released, while the handle still
    // keeps the twin alive.
    EXPECT_EQ(s_TwinCalls, (std::vector<std::string>{"acquire", "clear", "release 77"}));
    EXPECT_EQ(object->GetScriptingObjectHandle(), 0u);

    s_TwinCalls.clear();
    object->SetCachedScriptingObject(twin);
    // No explicit clear this time: the deletion itself must run the same clear and release steps.
    DeleteObject(object);
    EXPECT_EQ(s_TwinCalls, (std::vector<std::string>{"acquire", "clear", "release 77"}));
    // The hooks object is a local, and TearDown still deletes the first object after it is gone.
    SetScriptingObjectHooks(nullptr);
}
