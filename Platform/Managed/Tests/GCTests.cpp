/*
 * Tests when managed objects die: handles that hold a reference to their target, and finalizers
 * that are queued when the last reference goes and run later on the marked main thread. Two probe
 * types carry the evidence, both counting destructions in an int the test owns, while the
 * finalizable one also logs the thread its finalizer ran on. The fixture creates a root domain and
 * marks the test's thread as main, so each test can drop a reference, run a collection and read
 * the counters between the steps. The last test does without the fixture to cover the state with
 * no main thread marked.
 */
#include "Platform/Managed/Tests/ErrorCapture.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/GC.h"
#include "Platform/Managed/GCHandle.h"
#include "Platform/Managed/Runtime.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace managed;
using managedtest::CaptureError;
using managedtest::g_Errors;

namespace {
// The counter belongs to the test and must outlive the object, since the destructor writes through
// the pointer.
struct Tracked : Object
{
    explicit Tracked(int* deaths) : deaths(deaths) {}
    ~Tracked() override { ++*deaths; }
    int* deaths;
};

// A class with a finalizer: records where it ran, and may hold or resurrect objects.
struct Finalizable : Object
{
    explicit Finalizable(std::vector<std::thread::id>* log, int* deaths) : log(log), deaths(deaths)
    {
        // Registration is made per object; it is what sends the object to the pending queue at its
        // last release instead of straight to deletion.
        RegisterForFinalization();
    }
    ~Finalizable() override { ++*deaths; }
    void Finalize() override
    {
        log->push_back(std::this_thread::get_id());
        Ref<Object> temporary(this); // a reference taken and dropped inside the finalizer
        held.Reset();                 // releases what it holds; another finalizable object is queued
        if (resurrectInto)
            *resurrectInto = Ref<Object>(this);
        // Raised last, so the log entry is made and the held object released even when the
        // finalizer fails.
        if (throwInFinalizer)
            Raise(New<InvalidOperationException>("finalizer failed"));
    }
    std::vector<std::thread::id>* log;
    int* deaths;
    Ref<Object> held;
    Ref<Object>* resurrectInto = nullptr;
    bool throwInFinalizer = false;
};

class GCTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Errors.clear();
        root = CreateRootDomain("Velmo Root Domain", "v2.0.50727");
        ASSERT_NE(root, nullptr);
        // Finalizers run on the thread marked here, so the tests that compare thread ids depend on
        // this call.
        SetMainThread(GetCurrentThread());
    }
    void TearDown() override
    {
        SetErrorHandler(nullptr);
        // Runs finalizers that are still queued. They write to log and deaths, which as fixture
        // members are still alive at this point.
        Shutdown();
        EXPECT_EQ(GetPendingFinalizerCount(), 0u);
    }
    Domain* root = nullptr;
    std::vector<std::thread::id> log;
    int deaths = 0;
};
} // namespace

TEST_F(GCTest, HandleKeepsItsTargetAliveUntilFreed)
{
    const uint32_t before = GetGCHandleCount();
    GCHandle handle;
    {
        Ref<Tracked> object = New<Tracked>(&deaths);
        handle = NewGCHandle(object.Get());
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(GetGCHandleTarget(handle), object.Get());
        // One reference is the local Ref, the other belongs to the handle.
        EXPECT_EQ(object->GetRefCount(), 2);
    }
    EXPECT_EQ(deaths, 0);
    EXPECT_TRUE(IsGCHandleValid(handle));
    EXPECT_EQ(GetGCHandleCount(), before + 1);
    // The Ref went out of scope above, so the handle holds the last reference and freeing it
    // deletes the object here.
    FreeGCHandle(handle);
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(IsGCHandleValid(handle));
    EXPECT_EQ(GetGCHandleCount(), before);

    GCHandle empty = NewGCHandle(nullptr);
    // A handle to null is still a real handle that has to be freed; 0 alone stands for no handle.
    EXPECT_NE(empty, 0u);
    EXPECT_EQ(GetGCHandleTarget(empty), nullptr);
    FreeGCHandle(empty);
    FreeGCHandle(0); // nothing
    EXPECT_EQ(GetGCHandleTarget(0), nullptr);
}

TEST_F(GCTest, StaleHandlesAreRefusedEvenWhenTheirSlotIsReused)
{
    Ref<Object> first = New<Object>();
    Ref<Object> second = New<Object>();
    GCHandle old = NewGCHandle(first.Get());
    FreeGCHandle(old);
    GCHandle reused = NewGCHandle(second.Get());
    EXPECT_NE(reused, old);
    SetErrorHandler(&CaptureError);
    EXPECT_EQ(GetGCHandleTarget(old), nullptr);
    FreeGCHandle(old); // double free: reported, the new handle stays
    FreeGCHandle(0x00ffffffu); // never made
    // One report each for reading the old handle, freeing it again and freeing the one never made.
    EXPECT_EQ(g_Errors.size(), 3u);
    EXPECT_EQ(GetGCHandleTarget(reused), second.Get());
    FreeGCHandle(reused);
    // Had the second free of the old handle reached the reused slot, the count of second would
    // have dropped too early.
    EXPECT_EQ(second->GetRefCount(), 1);
}

TEST_F(GCTest, HandlesWorkFromManyThreads)
{
    const uint32_t before = GetGCHandleCount();
    Ref<Object> target = New<Object>();
    std::vector<std::thread> threads;
    // Four threads make and free 200 handles each, 800 pairs on one target. A lost update in the
    // table or in the reference count would show in the two totals after the joins.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
            {
                GCHandle h = NewGCHandle(target.Get());
                EXPECT_EQ(GetGCHandleTarget(h), target.Get());
                FreeGCHandle(h);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(GetGCHandleCount(), before);
    EXPECT_EQ(target->GetRefCount(), 1);
}

TEST_F(GCTest, ObjectsWithoutFinalizerAreDeletedAtOnce)
{
    // The returned Ref is a temporary, so the last reference goes at the end of this statement.
    New<Tracked>(&deaths);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(GetPendingFinalizerCount(), 0u);
}

TEST_F(GCTest, FinalizersWaitForTheMainThreadCollection)
{
    Ref<Finalizable> object = New<Finalizable>(&log, &deaths);
    EXPECT_TRUE(object->HasFinalizer());
    object.Reset();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(GetPendingFinalizerCount(), 1u);

    // Starts at a value other than 0, so that the 0 expected below can only come from the call.
    size_t ranElsewhere = 99;
    std::thread other([&] {
        // Being attached to the domain does not make this thread the main one, so neither call
        // below may run the finalizer.
        AttachThread(root);
        ranElsewhere = RunPendingFinalizers();
        CollectGarbage();
        DetachThread(GetCurrentThread());
    });
    other.join();
    EXPECT_EQ(ranElsewhere, 0u);
    EXPECT_EQ(deaths, 0);
    EXPECT_TRUE(log.empty());

    CollectGarbage();
    EXPECT_EQ(deaths, 1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], std::this_thread::get_id());
    EXPECT_EQ(GetPendingFinalizerCount(), 0u);
}

TEST_F(GCTest, ObjectsReleasedOnOtherThreadsAreFinalizedOnTheMainThread)
{
    Ref<Finalizable> object = New<Finalizable>(&log, &deaths);
    // The Ref is moved into the lambda, so the last release happens on the other thread, which
    // queues the object without finalizing it.
    std::thread other([moved = std::move(object)]() mutable { moved.Reset(); });
    other.join();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(RunPendingFinalizers(), 1u);
    EXPECT_EQ(deaths, 1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], std::this_thread::get_id());
}

TEST_F(GCTest, OneCollectionRunsTheFinalizersThatFinalizersQueue)
{
    Ref<Finalizable> outer = New<Finalizable>(&log, &deaths);
    outer->held = New<Finalizable>(&log, &deaths);
    outer.Reset();
    // The finalizer of outer drops held, which queues the inner object during the run; the same
    // run must pick it up, hence 2.
    EXPECT_EQ(RunPendingFinalizers(), 2u);
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(GCTest, FinalizerThatResurrectsItsObjectRunsOnce)
{
    Ref<Object> rescued;
    Ref<Finalizable> object = New<Finalizable>(&log, &deaths);
    object->resurrectInto = &rescued;
    object.Reset();
    CollectGarbage();
    EXPECT_EQ(deaths, 0);
    ASSERT_TRUE(rescued);
    // The rescued Ref is the sole owner: the queue and the temporary inside the finalizer have let
    // go of theirs.
    EXPECT_EQ(rescued->GetRefCount(), 1);
    EXPECT_FALSE(rescued->HasFinalizer());
    rescued.Reset(); // no finalizer any more: deleted at once
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(GCTest, SuppressedFinalizerDeletesAtOnce)
{
    Ref<Finalizable> object = New<Finalizable>(&log, &deaths);
    object->SuppressFinalize();
    object.Reset();
    EXPECT_EQ(deaths, 1);
    // An empty log with one death shows that the destructor ran and the finalizer did not.
    EXPECT_TRUE(log.empty());
}

TEST_F(GCTest, ExceptionInAFinalizerIsReportedAndTheObjectStillGoes)
{
    Ref<Finalizable> object = New<Finalizable>(&log, &deaths);
    object->throwInFinalizer = true;
    object.Reset();
    SetErrorHandler(&CaptureError);
    // The finalizer that raised still counts as run.
    EXPECT_EQ(RunPendingFinalizers(), 1u);
    EXPECT_EQ(g_Errors.size(), 1u);
    EXPECT_EQ(deaths, 1);
}

TEST_F(GCTest, ShutDownRunsWhatIsPending)
{
    New<Finalizable>(&log, &deaths);
    EXPECT_EQ(deaths, 0);
    Shutdown();
    EXPECT_EQ(deaths, 1);
    // TearDown shuts down once more, so it is given a new root domain to work on.
    root = CreateRootDomain("Velmo Root Domain", "v2.0.50727");
}

// There is no fixture here and so no SetMainThread call; the object must still wait in the queue
// until a collection.
TEST(ManagedGCWithoutRuntime, AnyThreadRunsFinalizersWhileNoMainThreadIsMarked)
{
    std::vector<std::thread::id> log;
    int deaths = 0;
    New<Finalizable>(&log, &deaths);
    EXPECT_EQ(deaths, 0);
    CollectGarbage();
    EXPECT_EQ(deaths, 1);
}
