/*
 * Exercises loading of serialized objects on a second thread and their later hand-over to the main
 * thread. In most tests a loader thread reads objects through the persistent manager, which holds
 * them in a list, unregistered, until the main thread integrates them in passes or all at once.
 * Atomic flags and polling line the two threads up, so the main thread can inspect that state in
 * between. Post-load events are the main evidence: mode -1 marks the step on the loading thread,
 * mode 3 the one on the main thread. A loader that requests integration blocks until the list is
 * empty, so the main thread has to integrate before it joins that loader.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include "Runtime/Core/BaseClasses/ObjectAwakeQueue.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/Tests/PersistentManagerTestSupport.h"

using namespace pmtest;

namespace
{
// Runs a function on an engine thread (its own temporary stack), standing in
// for the loading thread.
class TestThread
{
public:
    // The thread starts in the constructor body, after the members are initialised, so Run finds
    // m_Function and m_Joined ready. It is given this, so the object has to stay at its address
    // while the thread runs.
    explicit TestThread(std::function<void()> function) : m_Function(std::move(function))
    {
        m_Thread.StartThread(&TestThread::Run, this);
    }
    // Joining here keeps the thread from outliving the locals its lambda captures by reference, as
    // those are declared before the TestThread and so destroyed after it.
    ~TestThread() { Join(); }
    void Join()
    {
        // An explicit Join is followed by the one in the destructor; the flag makes the second
        // call do nothing instead of waiting on a finished thread.
        if (!m_Joined)
            m_Thread.WaitForExit(false);
        m_Joined = true;
    }

private:
    static SInt32 Run(void* self)
    {
        static_cast<TestThread*>(self)->m_Function();
        return 0;
    }
    std::function<void()> m_Function;
    Thread m_Thread;
    bool m_Joined = false;
};

// Every reading of the clock is one second later.
double s_FakeTime = 0.0;
// The time is advanced before it is returned, so the first reading after a reset to 0 gives 1.0.
// Elapsed time thus depends on how often the clock is read, not on the speed of the machine.
double FakeClock()
{
    s_FakeTime += 1.0;
    return s_FakeTime;
}

// Polls without a time limit, so the condition must be one that another thread, or the condition's
// own work, will make true.
void WaitFor(const std::function<bool()>& condition)
{
    while (!condition())
        Thread::Sleep(0.001);
}

// The last two arguments form the object's reference. File ID 0 means the same file: LoadedObj(1,
// 1, 0, 2) is object 1 with value 1, pointing at object 2 beside it.
FileObject LoadedObj(SInt32 local, SInt32 value, SInt32 fileID = 0, SInt32 pathID = 0)
{
    return FileObject{local, kTestPersistentObjectClassID, TestObjectData(value, fileID, pathID)};
}

// Drops the events with mode -1, which come from the loading thread, and keeps the rest in their
// order.
std::vector<PostLoadEvent> MainThreadEvents(const std::vector<PostLoadEvent>& events)
{
    std::vector<PostLoadEvent> result;
    for (const PostLoadEvent& e : events)
        if (e.mode != -1)
            result.push_back(e);
    return result;
}

class ThreadedLoadingTest : public PersistentManagerTest
{
protected:
    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        // The fake time is a global that outlives a single test, so it is set back here to give
        // each test the same readings.
        s_FakeTime = 0.0;
        m_Manager->SetIntegrationClock(&FakeClock);
    }

    // Integrates with the given budget until something was integrated;
    // returns how many objects the pass registered.
    size_t IntegrateOnePass(double budget)
    {
        // A pass may integrate nothing, for example while the request has not been made or the
        // lock is held elsewhere, so it is repeated. The loop also ends once the list is empty,
        // and then returns 0.
        for (;;)
        {
            m_Manager->IntegrateThreadedObjects(budget);
            // Taking the events also empties the record, so the count returned covers this pass
            // alone.
            std::vector<PostLoadEvent> events = MainThreadEvents(TestPersistentObject::TakeEvents());
            m_Integrated.insert(m_Integrated.end(), events.begin(), events.end());
            if (!events.empty() || !m_Manager->HasThreadedObjectsToIntegrate())
                return events.size();
            Thread::Sleep(0.001);
        }
    }

    // Collects main-thread events over several passes, so a test can check the overall order after
    // the last one.
    std::vector<PostLoadEvent> m_Integrated;
};
}

TEST_F(ThreadedLoadingTest, ThreadLoadedObjectsWaitUnregisteredAndIntegrateOneByOneInReadOrder)
{
    FileBuilder a;
    a.objects = {LoadedObj(1, 10), LoadedObj(2, 20), LoadedObj(3, 30)};
    std::string path = WriteFile("a.assets", a);
    // Read order differs from ID order.
    SInt32 ids[3] = {IDOf(path, 3), IDOf(path, 1), IDOf(path, 2)};
    TestPersistentObject::ClearEvents();

    // Set between the load and the request. Seeing it true also makes the loader's earlier writes
    // to progress and output visible to the main thread, though neither is atomic.
    std::atomic<bool> loaded{false};
    float output = 0.0f;
    LoadProgress progress;
    progress.output = &output;
    progress.total = 3;
    TestThread loader([&] {
        m_Manager->LoadObjectsThreaded(ids, 3, &progress);
        loaded = true;
        m_Manager->RequestIntegrationAndWait();
    });
    // Both conditions are needed: loaded shows that reading has finished, the request flag that
    // the loader has gone on to ask for integration.
    WaitFor([&] { return loaded.load() && m_Manager->IsIntegrationRequested(); });

    EXPECT_EQ(progress.current, 3);
    // Three of three objects are done, so the reported fraction is 3 / 3 = 1.
    EXPECT_FLOAT_EQ(output, 1.0f);
    // Read, post-loaded on the thread, but not registered yet.
    std::vector<PostLoadEvent> threadEvents = TestPersistentObject::TakeEvents();
    // The events follow the array, not the identifiers: ids[0] belongs to local identifier 3 and
    // comes first.
    EXPECT_EQ(threadEvents, (std::vector<PostLoadEvent>{{ids[0], -1}, {ids[1], -1}, {ids[2], -1}}));
    for (SInt32 id : ids)
    {
        EXPECT_EQ(Object::IDToPointerThreadSafe(id), nullptr);
        EXPECT_TRUE(m_Manager->IsBeingThreadLoaded(id));
        Object* object = m_Manager->FindThreadLoadedObject(id);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->IsPersistent());
    }

    // A budget of 0 integrates one complete entry per pass.
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_EQ(IntegrateOnePass(0.0), 1u) << pass;
    // Joined only after the third pass, since the loader is waiting for the list to empty. Joining
    // earlier would block the very thread that has to integrate.
    loader.Join();

    EXPECT_EQ(m_Integrated, (std::vector<PostLoadEvent>{{ids[0], 3}, {ids[1], 3}, {ids[2], 3}}));
    for (SInt32 id : ids)
    {
        EXPECT_NE(Object::IDToPointer(id), nullptr);
        EXPECT_FALSE(m_Manager->IsBeingThreadLoaded(id));
    }
    EXPECT_FALSE(m_Manager->HasThreadedObjectsToIntegrate());
    EXPECT_FALSE(m_Manager->IsIntegrationRequested());
}

TEST_F(ThreadedLoadingTest, IntegrationStopsWhenTheBudgetIsSpent)
{
    FileBuilder a;
    for (SInt32 local = 1; local <= 5; ++local)
        a.objects.push_back(LoadedObj(local, local));
    std::string path = WriteFile("a.assets", a);
    SInt32 ids[5];
    for (int i = 0; i < 5; ++i)
        ids[i] = IDOf(path, i + 1);

    std::atomic<bool> loaded{false};
    TestThread loader([&] {
        m_Manager->LoadObjectsThreaded(ids, 5, nullptr);
        loaded = true;
        m_Manager->RequestIntegrationAndWait();
    });
    WaitFor([&] { return loaded.load() && m_Manager->IsIntegrationRequested(); });
    // Removes the five events of the loading thread, leaving the record empty for the passes
    // below.
    TestPersistentObject::ClearEvents();

    // The clock moves one second per reading: 2.5 s covers three objects.
    EXPECT_EQ(IntegrateOnePass(2.5), 3u);
    // The same budget would cover three objects again, but only 5 - 3 = 2 are left.
    EXPECT_EQ(IntegrateOnePass(2.5), 2u);
    loader.Join();
    ASSERT_EQ(m_Integrated.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m_Integrated[i], (PostLoadEvent{ids[i], 3}));
}

TEST_F(ThreadedLoadingTest, IntegrationWaitsForARequest)
{
    FileBuilder a;
    a.objects = {LoadedObj(1, 1)};
    std::string path = WriteFile("a.assets", a);
    SInt32 id = IDOf(path, 1);
    // The temporary thread is joined in the same statement, so the read is complete before the
    // next line. It does not request integration, which is the point of this test.
    TestThread([&] { m_Manager->LoadObjectsThreaded(&id, 1, nullptr); }).Join();
    // A budget of 100 s cannot be what holds the object back; the missing request is.
    m_Manager->IntegrateThreadedObjects(100.0);
    EXPECT_TRUE(m_Manager->HasThreadedObjectsToIntegrate());
    EXPECT_EQ(Object::IDToPointer(id), nullptr);

    // The main thread's own read takes the object over.
    TestPersistentObject::ClearEvents();
    Object* object = m_Manager->ReadObject(id);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Object::IDToPointer(id), object);
    // The record was cleared before this read, and it holds no new -1 event: the object already
    // read on the thread was finished here, not loaded a second time.
    EXPECT_EQ(TestPersistentObject::TakeEvents(), (std::vector<PostLoadEvent>{{id, 3}}));
    EXPECT_FALSE(m_Manager->HasThreadedObjectsToIntegrate());
}

// An object whose thread-side step is still running blocks integration, even
// when objects read after it (here: the one it reads itself) are complete.
TEST_F(ThreadedLoadingTest, IncompleteFirstEntryStallsIntegration)
{
    FileBuilder a;
    // Object 1 refers to object 2, which lets the hook below read the second object from inside
    // the first one's thread-side step.
    a.objects = {LoadedObj(1, 1, 0, 2), LoadedObj(2, 2)};
    std::string path = WriteFile("a.assets", a);
    SInt32 first = IDOf(path, 1);
    SInt32 second = IDOf(path, 2);

    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    // Runs on the loading thread. The ID check lets the nested object through; without it that
    // object would wait for release as well and would not be complete either.
    TestPersistentObject::s_OnPostLoadThreaded = [&](TestPersistentObject& object) {
        if (object.GetInstanceID() != first)
            return;
        m_Manager->ReadObjectThreaded(object.m_Reference.GetInstanceID());
        // Set after the nested read returns, so once the main thread sees it, second is complete
        // while first is still inside its step.
        inside = true;
        WaitFor([&] { return release.load(); });
    };

    TestThread loader([&] { m_Manager->LoadObjectsThreaded(&first, 1, nullptr); });
    WaitFor([&] { return inside.load(); });
    // Asked once the list holds entries, the requester waits until it is empty.
    TestThread requester([&] { m_Manager->RequestIntegrationAndWait(); });
    WaitFor([&] { return m_Manager->IsIntegrationRequested(); });
    ASSERT_NE(m_Manager->FindThreadLoadedObject(second), nullptr);
    // An unfinished object is known to the manager, as the next two checks show, but its pointer
    // is not handed out.
    EXPECT_EQ(m_Manager->FindThreadLoadedObject(first), nullptr);
    EXPECT_TRUE(m_Manager->IsBeingThreadLoaded(first));
    EXPECT_TRUE(m_Manager->IsObjectAvailable(first));
    TestPersistentObject::ClearEvents();

    {
        LogCapture log;
        // Try until the pass got the integration lock (the requester polls it).
        WaitFor([&] {
            m_Manager->IntegrateThreadedObjects(100.0);
            return log.Contains("Stalling Integration because ThreadAwake for object is not completed");
        });
        // The second object is complete, yet it stays unregistered because the entry ahead of it
        // is not.
        EXPECT_EQ(Object::IDToPointerThreadSafe(second), nullptr);
        EXPECT_TRUE(MainThreadEvents(TestPersistentObject::TakeEvents()).empty());

        // Taking the unfinished object directly is refused as well: it gives null and logs an
        // error.
        EXPECT_EQ(m_Manager->TakeThreadLoadedObject(first), nullptr);
        EXPECT_TRUE(log.Contains("Internal thread activation error. Activating object that has not been fully thread loaded."));
    }

    // The hook can now return. Joining the loader first means both entries are complete before the
    // loop starts to integrate them.
    release = true;
    loader.Join();
    while (m_Manager->HasThreadedObjectsToIntegrate())
        IntegrateOnePass(100.0);
    // The requester returns once the list is empty, so it is joined after the loop.
    requester.Join();
    // The first object comes first although the nested one finished earlier: an entry takes its
    // place when its read begins, not when it ends.
    EXPECT_EQ(m_Integrated, (std::vector<PostLoadEvent>{{first, 3}, {second, 3}}));
}

TEST_F(ThreadedLoadingTest, LoadObjectsThreadedSkipsLoadedIDsButCountsThem)
{
    FileBuilder a;
    a.objects = {LoadedObj(1, 1), LoadedObj(2, 2)};
    std::string path = WriteFile("a.assets", a);
    // Four cases in one array: an object loaded beforehand, one still to be read, the null ID, and
    // an ID whose file does not exist.
    SInt32 ids[4] = {IDOf(path, 1), IDOf(path, 2), 0, IDOf(PathOf("missing"), 1)};
    ASSERT_NE(m_Manager->ReadObject(ids[0]), nullptr);
    TestPersistentObject::ClearEvents();

    LoadProgress progress;
    progress.total = 4;
    TestThread([&] { m_Manager->LoadObjectsThreaded(ids, 4, &progress); }).Join();
    // Skipped and failed IDs advance the progress too; otherwise it would stop at 1 of 4.
    EXPECT_EQ(progress.current, 4);
    EXPECT_FALSE(m_Manager->IsBeingThreadLoaded(ids[0]));
    EXPECT_TRUE(m_Manager->IsBeingThreadLoaded(ids[1]));
    EXPECT_EQ(TestPersistentObject::TakeEvents(), (std::vector<PostLoadEvent>{{ids[1], -1}}));

    // The caller's array is left as it was.
    EXPECT_NE(ids[0], 0);
    // No thread has requested integration here; unlike the budgeted pass, this call does not need
    // a request.
    m_Manager->IntegrateAllThreadedObjects();
    EXPECT_NE(Object::IDToPointer(ids[1]), nullptr);
}

TEST_F(ThreadedLoadingTest, ReadObjectThreadedReadsOnceAndKeepsTheObjectForTheMainThread)
{
    FileBuilder a;
    a.objects = {LoadedObj(4, 44)};
    std::string path = WriteFile("a.assets", a);
    SInt32 id = IDOf(path, 4);
    Object* first = nullptr;
    Object* again = nullptr;
    TestThread([&] {
        first = m_Manager->ReadObjectThreaded(id);
        // Asks for the same ID on the same thread and should find the object just read; the single
        // -1 event checked below confirms there was one read.
        again = FindOrLoadObjectThreadSafe(id);
    }).Join();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(first->IsPersistent());
    EXPECT_EQ(static_cast<TestPersistentObject*>(first)->m_Value, 44);
    EXPECT_EQ(TestPersistentObject::TakeEvents(), (std::vector<PostLoadEvent>{{id, -1}}));
    // Taking the object by ID also registers it, which the next check relies on.
    EXPECT_EQ(m_Manager->TakeThreadLoadedObject(id), first);
    EXPECT_EQ(Object::IDToPointer(id), first);
    EXPECT_EQ(m_Manager->ReadObjectThreaded(IDOf(PathOf("missing"), 1)), nullptr);
}

// A level loaded as a whole takes IDs first, first + 2, ... by local
// identifier; its own references use the same range; an identifier outside
// the file is refused rather than given a colliding ID.
TEST_F(ThreadedLoadingTest, WholeFileLoadWithPreallocatedRange)
{
    FileBuilder a;
    // Object 1 points at 6, the highest identifier in the file, and object 3 at 9, beyond it. In
    // this range 9 would become 4 + 2 * 9 = 22, an ID the counter, left at 16, could later give to
    // another object.
    a.objects = {LoadedObj(1, 10, 0, 6), LoadedObj(3, 30, 0, 9), LoadedObj(6, 60)};
    std::string path = WriteFile("level.assets", a);
    IDOf(PathOf("other"), 1); // counter at 2
    SInt32 first = 4;

    dynamic_array<SInt32> ids;
    LoadProgress progress;
    int result = -1;
    {
        LogCapture log;
        TestThread([&] {
            // The null list with count -1 asks for the whole file, and true selects the
            // preallocated range.
            result = m_Manager->LoadFileCompletelyThreaded(path, nullptr, -1, ids, true, &progress);
        }).Join();
        EXPECT_TRUE(log.Contains("Local identifier 9 is outside the identifiers of the file being loaded"));
    }
    EXPECT_EQ(result, PersistentManager::kFileRead);
    ASSERT_EQ(ids.size(), 3u);
    // IDs are first + 2 * local identifier: with first = 4, the identifiers 1, 3 and 6 become 6,
    // 10 and 16. Gaps between identifiers leave gaps in the IDs.
    EXPECT_EQ(ids[0], first + 2);
    EXPECT_EQ(ids[1], first + 6);
    EXPECT_EQ(ids[2], first + 12);
    EXPECT_EQ(m_Manager->GetRemapper().GetCounter(), first + 12);
    EXPECT_EQ(m_Manager->GetRemapper().GetActiveFile(), -1);
    // The test leaves total unset, so the 3 comes from the load itself.
    EXPECT_EQ(progress.total, 3);
    EXPECT_EQ(progress.current, 3);
    // The counter ended at 16, so the next new ID is 18, clear of the range used by the file.
    EXPECT_EQ(IDOf(PathOf("other"), 2), first + 14);

    m_Manager->IntegrateAllThreadedObjects();
    TestPersistentObject* one = static_cast<TestPersistentObject*>(Object::IDToPointer(ids[0]));
    TestPersistentObject* three = static_cast<TestPersistentObject*>(Object::IDToPointer(ids[1]));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(one->m_Reference.GetInstanceID(), ids[2]);
    // The refused reference to identifier 9 ends up null, and the object holding it still loads.
    EXPECT_EQ(three->m_Reference.GetInstanceID(), 0);
    // Nothing maps these IDs back to the file once the range is reset.
    EXPECT_FALSE(one->IsPersistent());
    SerializedObjectIdentifier identifier;
    EXPECT_FALSE(m_Manager->InstanceIDToSerializedObjectIdentifier(ids[0], identifier));
}

TEST_F(ThreadedLoadingTest, WholeFileLoadWithoutPreallocationUsesTheRemapper)
{
    FileBuilder a;
    a.objects = {LoadedObj(2, 20), LoadedObj(5, 50)};
    std::string path = WriteFile("level.assets", a);
    // Reading object 5 up front registers it, so the load below meets one loaded and one new
    // object.
    SInt32 known = IDOf(path, 5);
    ASSERT_NE(m_Manager->ReadObject(known), nullptr);

    dynamic_array<SInt32> ids;
    SInt32 locals[2] = {2, 5};
    int result = -1;
    TestThread([&] { result = m_Manager->LoadFileCompletelyThreaded(path, locals, 2, ids, false, nullptr); }).Join();
    EXPECT_EQ(result, PersistentManager::kFileRead);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], IDOf(path, 2));
    // A zero keeps the place, so ids still lines up with locals.
    EXPECT_EQ(ids[1], 0); // already loaded
    Object* two = m_Manager->FindThreadLoadedObject(IDOf(path, 2));
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(two->IsPersistent());
    m_Manager->IntegrateAllThreadedObjects();

    dynamic_array<SInt32> none;
    EXPECT_EQ(m_Manager->LoadFileCompletelyThreaded(PathOf("missing"), nullptr, -1, none, true, nullptr),
              PersistentManager::kFileNotFound);
}

// Integration of a whole batch wakes by kind (assets before components),
// by ascending ID inside a kind, whatever the read order.
TEST_F(ThreadedLoadingTest, IntegrateAllThreadedObjectsWakesInBucketOrder)
{
    FileBuilder a;
    a.objects = {FileObject{1, kTestPersistentComponentClassID, TestComponentData(1)}, LoadedObj(2, 2),
                 FileObject{3, kTestPersistentComponentClassID, TestComponentData(3)}, LoadedObj(4, 4)};
    std::string path = WriteFile("a.assets", a);
    SInt32 id1 = IDOf(path, 1), id2 = IDOf(path, 2), id3 = IDOf(path, 3), id4 = IDOf(path, 4);
    // Mixes both the kinds and the IDs, so neither read order nor plain ID order would give the
    // expected result.
    SInt32 readOrder[4] = {id3, id4, id1, id2};
    TestThread([&] { m_Manager->LoadObjectsThreaded(readOrder, 4, nullptr); }).Join();
    // The lower bucket wakes first: bucket 1 holds id2 and id4, bucket 4 holds id1 and id3, which
    // gives the order id2, id4, id1, id3.
    EXPECT_EQ(ObjectAwakeQueue::BucketForClass(kTestPersistentObjectClassID), 1);
    EXPECT_EQ(ObjectAwakeQueue::BucketForClass(kTestPersistentComponentClassID), 4);
    TestPersistentObject::ClearEvents();

    m_Manager->IntegrateAllThreadedObjects();
    EXPECT_EQ(TestPersistentObject::TakeEvents(), (std::vector<PostLoadEvent>{{id2, 3}, {id4, 3}, {id1, 3}, {id3, 3}}));
    for (SInt32 id : {id1, id2, id3, id4})
        EXPECT_NE(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(static_cast<TestPersistentComponent*>(Object::IDToPointer(id3))->m_Value, 3);
    EXPECT_FALSE(m_Manager->HasThreadedObjectsToIntegrate());
}

// A game object of the built-in resources read on the loading thread gets
// only the header's hide-flag bits: its components are not resolved (and so
// not loaded through the main-thread path) there; each object is read once,
// under one instance ID, and integrates cleanly.
TEST_F(ThreadedLoadingTest, BuiltinGameObjectReadOnTheLoadingThreadLeavesItsComponentsAlone)
{
    std::vector<UInt8> gameObject;
    PutU32(gameObject, 1, false);                               // one component
    PutU32(gameObject, kTestPersistentComponentClassID, false); // its class ID
    PutU32(gameObject, 0, false);                               // file ID
    PutU32(gameObject, 2, false);                               // path ID
    PutU32(gameObject, 0, false);                               // m_Layer
    PutU32(gameObject, 2, false);                               // m_Name "go"
    gameObject.push_back('g');
    gameObject.push_back('o');
    // The name has a length of four bytes and two characters; two zero bytes bring it up to a
    // multiple of four before m_Tag.
    gameObject.resize(gameObject.size() + 2, 0);
    PutU16(gameObject, 0);   // m_Tag
    gameObject.push_back(1); // m_IsActive
    std::vector<UInt8> component;
    PutU32(component, 0, false); // m_GameObject: file ID 0, path ID 1
    PutU32(component, 1, false);
    PutU32(component, 77, false);

    FileBuilder builtin;
    builtin.objects = {FileObject{1, 1, gameObject}, FileObject{2, kTestPersistentComponentClassID, component}};
    const std::string file = WriteFile("builtin resources", builtin);
    const EngineString builtinPath = "library/velmo default resources";
    m_Manager->SetPathRemap(builtinPath, file);
    // The IDs are asked for under the built-in path, not the path of the written file, so that the
    // manager treats the objects as built-in resources.
    const SInt32 gameObjectID = IDOf(builtinPath, 1);
    const SInt32 componentID = IDOf(builtinPath, 2);

    LogCapture log;
    Object* readGameObject = nullptr;
    Object* readComponent = nullptr;
    TestThread([&] {
        readGameObject = m_Manager->ReadObjectThreaded(gameObjectID);
        readComponent = m_Manager->ReadObjectThreaded(componentID);
    }).Join();
    ASSERT_NE(readGameObject, nullptr);
    ASSERT_NE(readComponent, nullptr);
    // The bytes written above contain no hide flags, so the 15, the four lowest bits, is set by
    // the load.
    EXPECT_EQ(readGameObject->GetHideFlags(), 15);
    EXPECT_EQ(readComponent->GetHideFlags(), 15);
    EXPECT_EQ(Object::IDToPointer(gameObjectID), nullptr); // unregistered until integration
    EXPECT_EQ(Object::IDToPointer(componentID), nullptr);

    m_Manager->IntegrateAllThreadedObjects();
    EXPECT_EQ(Object::IDToPointer(gameObjectID), readGameObject);
    EXPECT_EQ(Object::IDToPointer(componentID), readComponent);
    EXPECT_EQ(static_cast<TestPersistentComponent*>(readComponent)->m_Value, 77);
    EXPECT_EQ(static_cast<GameObject*>(readGameObject)->GetComponentCount(), 1);
    // Counts live objects under the component's ID. A second copy, made by resolving the game
    // object's component list, would bring the count to 2.
    int components = 0;
    for (Object* live : TestPersistentObject::LiveObjects())
        components += live->GetInstanceID() == componentID ? 1 : 0;
    EXPECT_EQ(components, 1);
    EXPECT_FALSE(log.Contains("Internal thread activation error")) << log.Console();
    EXPECT_FALSE(log.Contains("Mismatched serialization")) << log.Console();
    m_Manager->SetPathRemap(builtinPath, "");
    // The game object is not one of the fixture's test objects: it goes here, after its component.
    DeleteObject(readComponent);
    DeleteObject(readGameObject);
}

// The request tells a waiting main thread from the loading thread, once per
// request; the requester is woken by the list emptying.
TEST_F(ThreadedLoadingTest, IntegrationRequestCallsTheCallbackOnTheLoadingThread)
{
    FileBuilder a;
    a.objects = {LoadedObj(1, 1)};
    std::string path = WriteFile("a.assets", a);
    SInt32 id = IDOf(path, 1);
    // The callback is a plain function with a user pointer, so its lambda cannot capture anything;
    // what it needs and what it observes travel through this struct.
    struct Seen
    {
        std::atomic<int> calls{0};
        std::atomic<bool> requested{false};
        // Starts as true, so the later false can only have been written by the callback.
        std::atomic<bool> onMainThread{true};
        PersistentManager* manager;
    } seen;
    seen.manager = m_Manager;
    m_Manager->SetIntegrationRequestCallback(
        [](void* userData) {
            Seen& s = *static_cast<Seen*>(userData);
            s.requested = s.manager->IsIntegrationRequested();
            s.onMainThread = CurrentThreadIsMainThread();
            // Incremented last: the main thread waits for this count, and the two results above
            // must be stored by the time it sees 1.
            ++s.calls;
        },
        &seen);

    TestThread loader([&] {
        m_Manager->LoadObjectsThreaded(&id, 1, nullptr);
        m_Manager->RequestIntegrationAndWait();
    });
    WaitFor([&] { return seen.calls.load() == 1; });
    EXPECT_TRUE(seen.requested.load());
    EXPECT_FALSE(seen.onMainThread.load());
    EXPECT_EQ(IntegrateOnePass(100.0), 1u);
    loader.Join();
    // Checked again after integration and the join, to show that neither caused a second call.
    EXPECT_EQ(seen.calls.load(), 1);
    EXPECT_FALSE(m_Manager->IsIntegrationRequested());
}
