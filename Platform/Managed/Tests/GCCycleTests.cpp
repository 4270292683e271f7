/*
 * Checks that objects which hold each other in a cycle are freed once nothing outside refers to
 * them, and are left intact while something does. The tests build cycles from small declared
 * classes, drop the outside references, run a collection and compare the number of live nodes or
 * the number of objects the collector freed. Which references the collector can follow depends on
 * the fields a class declares, so the classes are registered before any object is made. Some
 * declarations are wrong on purpose, and their reports are kept in globals for later tests. After
 * each test the fixture collects once more and expects no node to be left, so a test must let go
 * of what it holds.
 */
#include "Platform/Managed/Tests/ErrorCapture.h"
#include "Platform/Managed/CycleCollector.h"
#include "Platform/Managed/GC.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/GCHandle.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Routine.h"
#include "Platform/Managed/Runtime.h"
#include "Platform/Managed/String.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace managed;

namespace {

// A managed object with every kind of field: traced references, a traced event, a borrowed pointer, a scalar.
struct Node : Object
{
    using Changed = Func<void(int32_t)>;
    Ref<Node> next;
    Ref<Object> other;
    EventField<void(int32_t)> changed;
    Node* borrowed = nullptr;
    int32_t value = 0;
    void OnChanged(int32_t v) { value = v; }
    // The routine keeps its receiver alive, so storing the result in a field of the same node
    // closes a cycle.
    Ref<IEnumerator> Wait()
    {
        co_yield nullptr;
    }
};

// A node whose finalizer records what it saw.
struct FinalNode : Node
{
    // Shared by all FinalNode objects and set back to 0 in the fixture's SetUp.
    static inline int s_Finalized = 0;
    static inline int s_SawNext = 0;
    FinalNode() { RegisterForFinalization(); }
    void Finalize() override
    {
        ++s_Finalized;
        // Adds 1 when next is still set at the time of the finalizer, and 0 otherwise.
        s_SawNext += next.Get() != nullptr;
    }
};

// Holds a node in a plain member that no declaration names: the collector cannot see it.
struct OpaqueHolder : Object
{
    Ref<Node> held;
};

// Declares one member as two fields.
struct Twice : Object
{
    Ref<Object> held;
};

// A holder and two subclasses that name its member as a field again, after and before naming their parent.
struct Holder : Object
{
    Ref<Object> held;
};
// Adds no member of its own, so &Redeclaring::held is the very member that Holder declares.
struct Redeclaring : Holder
{
};
struct RedeclaringFirst : Holder
{
};

// Only references the collector never needs to follow.
struct Labelled : Object
{
    // A string or an array of scalars cannot refer back to the object that holds it, so neither
    // can close a cycle.
    Ref<String> label;
    Ref<Array<int32_t>> numbers;
    Node* borrowed = nullptr;
};

// A record holding a reference, an object holding one, and a record without references.
struct Link
{
    Ref<Object> target;
    int32_t weight = 0;
};
struct Linked : Object
{
    Link link;
};
struct Plain
{
    float x = 0;
};

// Stands for a reference from static storage; the test that sets it must reset it, or the node
// would still be alive in TearDown.
Ref<Node> s_StaticNode;
// Filled during registration, which happens once, and read later by whichever test needs them.
// g_Errors itself would not do, as other captures clear it.
size_t s_TwiceErrors = 0;
std::vector<std::string> s_RedeclaredErrors;

void RegisterTestClasses()
{
    // Registration runs for the first test only, while each test creates and shuts down the
    // runtime. The Class objects must therefore stay usable across Shutdown.
    static bool done = [] {
        Image& image = Image::Register("GCCycleTests");
        ClassBuilder<Node>(image, "Tests", "Node")
            .Field<&Node::next>("next")
            .Field<&Node::other>("other")
            .Field<&Node::changed>("changed")
            .Field<&Node::borrowed>("borrowed")
            .Field<&Node::value>("value")
            .Method<&Node::OnChanged>("OnChanged");
        ClassBuilder<FinalNode>(image, "Tests", "FinalNode").Parent<Node>();
        ClassBuilder<OpaqueHolder>(image, "Tests", "OpaqueHolder");
        managedtest::g_Errors.clear();
        // The capture covers just the next declaration, so the saved count is that of Twice alone.
        SetErrorHandler(&managedtest::CaptureError);
        ClassBuilder<Twice>(image, "Tests", "Twice").Field<&Twice::held>("held").Field<&Twice::held>("alias");
        SetErrorHandler(nullptr);
        s_TwiceErrors = managedtest::g_Errors.size();
        ClassBuilder<Holder>(image, "Tests", "Holder").Field<&Holder::held>("held");
        managedtest::g_Errors.clear();
        SetErrorHandler(&managedtest::CaptureError);
        // Here the parent is known before the field is added; RedeclaringFirst names the field
        // first, so the clash can only be found when its parent is set. Both orders must be
        // refused.
        ClassBuilder<Redeclaring>(image, "Tests", "Redeclaring").Parent<Holder>().Field<&Redeclaring::held>("held");
        ClassBuilder<RedeclaringFirst>(image, "Tests", "RedeclaringFirst")
            .Field<&RedeclaringFirst::held>("alias")
            .Parent<Holder>();
        SetErrorHandler(nullptr);
        s_RedeclaredErrors = managedtest::g_Errors;
        ClassBuilder<Link>(image, "Tests", "Link").Field<&Link::target>("target").Field<&Link::weight>("weight");
        ClassBuilder<Linked>(image, "Tests", "Linked").Field<&Linked::link>("link");
        ClassBuilder<Plain>(image, "Tests", "Plain").Field<&Plain::x>("x");
        ClassBuilder<Labelled>(image, "Tests", "Labelled")
            .Field<&Labelled::label>("label")
            .Field<&Labelled::numbers>("numbers")
            .Field<&Labelled::borrowed>("borrowed");
        return true;
    }();
    (void)done;
}

// The two counts are added because each covers its exact class: two FinalNode objects give 2 here,
// where counting them under Node as well would give 4.
int32_t LiveNodes()
{
    return ClassOf<Node>()->GetLiveCount() + ClassOf<FinalNode>()->GetLiveCount();
}

class GCCycleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = CreateRootDomain("Velmo Root Domain", "v2.0.50727");
        ASSERT_NE(root, nullptr);
        // Done before classes are registered and objects made, with the test's own thread as the
        // main one.
        SetMainThread(GetCurrentThread());
        RegisterTestClasses();
        // The counters are static and would otherwise carry over from an earlier test.
        FinalNode::s_Finalized = 0;
        FinalNode::s_SawNext = 0;
    }
    void TearDown() override
    {
        // Puts back the high threshold after the test that lowers it, whatever way that test
        // ended.
        SetCycleCollectionThreshold(10000);
        CollectGarbage();
        // Checked before Shutdown, so that a node left behind fails the test that leaked it.
        EXPECT_EQ(LiveNodes(), 0);
        Shutdown();
    }
    Domain* root = nullptr;
};

// Two nodes holding each other; the pointer to the first is borrowed.
Node* MakePair()
{
    Ref<Node> a = New<Node>();
    a->next = New<Node>();
    a->next->next = a;
    // The local reference goes on return, leaving each node held only by the other. The pointer
    // stays valid until a collection frees the pair.
    return a.Get();
}

} // namespace

TEST_F(GCCycleTest, TwoObjectsHoldingEachOtherAreFreedByACollection)
{
    MakePair();
    // Reference counts alone cannot free the pair: each node still has a count of 1.
    EXPECT_EQ(LiveNodes(), 2);
    // The result is the number of objects freed, so the second call below finds nothing.
    EXPECT_EQ(CollectCycles(), 2u);
    EXPECT_EQ(LiveNodes(), 0);
    EXPECT_EQ(CollectCycles(), 0u);
}

TEST_F(GCCycleTest, CyclesThroughContainersAndEventsAreFreed)
{
    struct Case
    {
        const char* name;
        std::function<void(const Ref<Node>&)> close;  // makes a cycle through the node
    };
    const Case cases[] = {
        {"List", [](const Ref<Node>& a) {
             auto list = New<List<Ref<Node>>>();
             list->Add(a);
             a->other = list;
         }},
        {"Array", [](const Ref<Node>& a) {
             auto array = Array<Ref<Node>>::Create(2);
             (*array)[1] = a;
             a->other = array;
         }},
        {"ArrayList", [](const Ref<Node>& a) {
             auto list = New<ArrayList>();
             list->Add(a);
             a->other = list;
         }},
        {"Stack", [](const Ref<Node>& a) {
             auto stack = New<Stack>();
             stack->Push(a);
             a->other = stack;
         }},
        {"Hashtable key and value", [](const Ref<Node>& a) {
             auto table = New<Hashtable>();
             // The table ends up with three references to the node: key, value and the value of
             // the second entry. If the collector missed one, the node would seem to be held from
             // outside and stay alive.
             table->Add(a, a);
             table->Add(String::FromUtf8("self"), a);
             a->other = table;
         }},
        {"Dictionary key", [](const Ref<Node>& a) {
             auto dictionary = New<Dictionary<Ref<Node>, int32_t>>();
             dictionary->Add(a, 1);
             a->other = dictionary;
         }},
        {"event, bound member function", [](const Ref<Node>& a) {
             // The event holds the delegate and the delegate holds the node it is bound to.
             a->changed.Add(Node::Changed::Bind<&Node::OnChanged>(a));
         }},
        {"event, declared method", [](const Ref<Node>& a) {
             a->changed.Add(Node::Changed::FromMethod(a, ClassOf<Node>()->FindMethod("OnChanged", 1)));
         }},
        {"subscriber holding the publisher", [](const Ref<Node>& a) {
             // A longer way round: the node's event holds the delegate, the delegate the
             // subscriber, and the subscriber the node.
             Ref<Node> subscriber = New<Node>();
             subscriber->next = a;
             a->changed.Add(Node::Changed::Bind<&Node::OnChanged>(subscriber));
         }},
        {"routine and its receiver", [](const Ref<Node>& a) { a->other = a->Wait(); }},
        {"record field", [](const Ref<Node>& a) {
             auto linked = New<Linked>();
             // The reference sits inside a record stored by value, so the collector has to look
             // into the field's own fields to find it.
             linked->link.target = a;
             a->other = linked;
         }},
        {"array of records", [](const Ref<Node>& a) {
             auto links = Array<Link>::Create(2);
             (*links)[1].target = a;
             a->other = links;
         }},
        {"dictionary's record value", [](const Ref<Node>& a) {
             auto dictionary = New<Dictionary<Ref<String>, Link>>();
             dictionary->Add(String::FromUtf8("owner"), Link{a, 1});
             a->other = dictionary;
         }},
        {"dictionary's record key", [](const Ref<Node>& a) {
             auto dictionary = New<Dictionary<Link, int32_t>>();
             dictionary->Add(Link{a, 1}, 2);
             a->other = dictionary;
         }},
        {"boxed record", [](const Ref<Node>& a) { a->other = Box(Link{a, 1}); }},
        {"boxed record in a Hashtable", [](const Ref<Node>& a) {
             auto table = New<Hashtable>();
             table->Set(String::FromUtf8("link"), Box(Link{a, 1}));
             // The boxed record is a key this time, so keys have to be followed into their records
             // too.
             table->Set(Box(Link{a, 2}), Box(3));
             a->other = table;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Other traced objects may already exist, so the checks below compare with this number and
        // not with 0.
        const size_t tracedBefore = GetTracedObjectCount();
        {
            // The inner block drops the local reference; after it only the cycle holds the node.
            Ref<Node> a = New<Node>();
            c.close(a);
        }
        EXPECT_GE(LiveNodes(), 1);
        // At least the node and one more object, such as a container or delegate, must be traced.
        EXPECT_GE(GetTracedObjectCount(), tracedBefore + 2);
        CollectGarbage();
        EXPECT_EQ(LiveNodes(), 0);
        EXPECT_EQ(GetTracedObjectCount(), tracedBefore);
    }
}

TEST_F(GCCycleTest, AReferenceFromOutsideTheCycleKeepsIt)
{
    struct Case
    {
        const char* name;
        std::function<std::function<void()>(Node*)> hold;  // holds the node; gives what lets it go
    };
    const Case cases[] = {
        {"stack local", [](Node* a) {
             // The reference lives in a shared_ptr because the returned function must reset this
             // very reference, not a copy of it.
             auto local = std::make_shared<Ref<Node>>(a);
             return [local] { local->Reset(); };
         }},
        {"static", [](Node* a) {
             s_StaticNode = Ref<Node>(a);
             return [] { s_StaticNode.Reset(); };
         }},
        {"GC handle", [](Node* a) {
             const GCHandle handle = NewGCHandle(a);
             return [handle] { FreeGCHandle(handle); };
         }},
        {"undeclared member", [](Node* a) {
             Ref<OpaqueHolder> holder = New<OpaqueHolder>();
             // OpaqueHolder declares no field for this member, so the collector finds no source
             // for the reference and must treat the node as held from outside.
             holder->held = Ref<Node>(a);
             auto keep = std::make_shared<Ref<OpaqueHolder>>(holder);
             return [keep] { keep->Reset(); };
         }},
        {"C++ callable's capture", [](Node* a) {
             // A lambda's capture is as invisible to the collector as an undeclared member.
             auto handler = Node::Changed::FromCallable([held = Ref<Node>(a)](int32_t) {});
             auto keep = std::make_shared<Ref<Node::Changed>>(handler);
             return [keep] { keep->Reset(); };
         }},
        {"boxed record held by a local", [](Node* a) {
             // The box's reference to the node can be followed, but the box itself is held by the
             // local, and that keeps what it leads to.
             auto box = std::make_shared<Ref<Object>>(Box(Link{Ref<Object>(a), 1}));
             return [box] { box->Reset(); };
         }},
        {"object waiting for its finalizer", [](Node* a) {
             // The last reference to this object goes on return, yet it lives on until its
             // finalizer has run, and its other field keeps the pair.
             Ref<FinalNode> finalizable = New<FinalNode>();
             finalizable->other = Ref<Node>(a);
             return [] {};  // the finalizer pass lets it go
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Node* a = MakePair();
        std::function<void()> letGo = c.hold(a);
        // Read before the collection, so the checks can tell whether the nodes were kept with
        // their links or merely kept.
        Node* b = a->next.Get();
        EXPECT_EQ(CollectCycles(), 0u);
        EXPECT_EQ(a->next.Get(), b);
        EXPECT_EQ(b->next.Get(), a);
        letGo();
        // A full collection, not just CollectCycles: the case with the finalizer needs the
        // finalizer pass to release the pair.
        CollectGarbage();
        EXPECT_EQ(LiveNodes(), 0);
    }
}

TEST_F(GCCycleTest, CycleHeldByACoroutineLocalIsKeptUntilTheRoutineEnds)
{
    auto body = []() -> Ref<IEnumerator> {
        // This local lives in the coroutine's frame, which outlasts each MoveNext; the cycle is
        // held from there.
        Ref<Node> a = New<Node>();
        a->next = New<Node>();
        a->next->next = a;
        co_yield nullptr;
        co_yield a->next;
    };
    Ref<IEnumerator> routine = body();
    // Runs the body up to the first yield, so the pair exists from here on.
    ASSERT_TRUE(routine->MoveNext());
    CollectGarbage();
    EXPECT_EQ(LiveNodes(), 2);
    // Now Current refers to the second node, in addition to the local in the frame.
    ASSERT_TRUE(routine->MoveNext());
    CollectGarbage();
    EXPECT_EQ(LiveNodes(), 2);
    EXPECT_FALSE(routine->MoveNext());  // the frame and its locals go; Current still holds one node
    EXPECT_EQ(LiveNodes(), 2);
    CollectGarbage();
    EXPECT_EQ(LiveNodes(), 2);
    // Drops Current with the routine, and with it the last reference from outside.
    routine.Reset();
    CollectGarbage();
    EXPECT_EQ(LiveNodes(), 0);
}

TEST_F(GCCycleTest, FinalizersOfCollectedObjectsRunInTheCollection)
{
    {
        Ref<FinalNode> a = New<FinalNode>();
        a->next = New<FinalNode>();
        a->next->next = a;
    }
    EXPECT_EQ(LiveNodes(), 2);
    CollectGarbage();
    EXPECT_EQ(FinalNode::s_Finalized, 2);
    EXPECT_EQ(FinalNode::s_SawNext, 0);  // traced references are gone before finalizers run
    EXPECT_EQ(LiveNodes(), 0);
    EXPECT_EQ(GetPendingFinalizerCount(), 0u);
}

TEST_F(GCCycleTest, TheFinalizerPassCollectsOnceReleasesPassTheThreshold)
{
    struct Case
    {
        size_t threshold;
        int32_t liveAfterPass;
    };
    // The first case stays far below its threshold, so the pass leaves both nodes alive; the
    // second passes 2 and must free them.
    for (const Case c : {Case{10000, 2}, Case{2, 0}})
    {
        SCOPED_TRACE(c.threshold);
        SetCycleCollectionThreshold(c.threshold);
        Node* a = MakePair();
        for (int i = 0; i < 4; ++i)
            Ref<Node> copy(a);  // each release leaves the node referenced: a cycle may be left
        // No collection is asked for by name; the pass has to start one itself once enough
        // releases were counted.
        RunPendingFinalizers();
        EXPECT_EQ(LiveNodes(), c.liveAfterPass);
        // Frees the pair that the first case leaves, so the next one starts from no live nodes.
        CollectGarbage();
    }
}

TEST_F(GCCycleTest, ManagedGCCollectFreesCycles)
{
    const Class* gc = GetCorlibImage()->FindClass("System", "GC");
    ASSERT_NE(gc, nullptr);
    const Method* collect = gc->FindMethod("Collect", 0, kMethodStaticOnly);
    ASSERT_NE(collect, nullptr);
    MakePair();
    // Null is the target because the method was looked up as a static one.
    EXPECT_TRUE(collect->Invoke(nullptr, {}));
    EXPECT_EQ(LiveNodes(), 0);
}

TEST_F(GCCycleTest, OnlyReferencesThatCanLeadToCyclesAreTraced)
{
    struct Case
    {
        const char* name;
        Class* klass;
        bool traced;
    };
    // The answer follows from the declared fields, not from the C++ members: OpaqueHolder does
    // hold a Ref, but declares none and counts as untraced.
    const Case cases[] = {
        {"declared Ref and event fields", ClassOf<Node>(), true},
        {"inherited fields", ClassOf<FinalNode>(), true},
        {"no declared fields", ClassOf<OpaqueHolder>(), false},
        {"strings, scalar arrays, borrowed pointers", ClassOf<Labelled>(), false},
        {"List of Refs", ClassOf<List<Ref<Node>>>(), true},
        {"List of scalars", ClassOf<List<int32_t>>(), false},
        {"array of references", ClassOf<Array<Ref<Node>>>(), true},
        {"array of scalars", ClassOf<Array<float>>(), false},
        {"Dictionary of scalars", ClassOf<Dictionary<int32_t, float>>(), false},
        {"delegates", ClassOf<MulticastDelegate>(), true},
        {"String", ClassOf<String>(), false},
        {"record field holding a Ref", ClassOf<Linked>(), true},
        {"record holding a Ref", ClassOf<Link>(), true},
        {"array of records holding Refs", ClassOf<Array<Link>>(), true},
        {"array of plain records", ClassOf<Array<Plain>>(), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.klass, nullptr);
        EXPECT_EQ(c.klass->HoldsTracedReferences(), c.traced);
    }
}

TEST_F(GCCycleTest, ACycleThroughRecordsHeldFromOutsideIsKept)
{
    Ref<Node> a = New<Node>();
    Ref<Array<Link>> links = Array<Link>::Create(1);
    (*links)[0].target = a;
    a->other = links;
    EXPECT_EQ(CollectCycles(), 0u);
    // A kept cycle must also keep its contents; a wrongly collected one would have had its
    // references emptied.
    EXPECT_EQ((*links)[0].target.Get(), a.Get());
    links.Reset();
    a.Reset();
    // The two objects are the node and the array of records, now held only by each other.
    EXPECT_EQ(CollectCycles(), 2u);
}

TEST_F(GCCycleTest, AMemberDeclaredAsTwoFieldsIsTracedOnce)
{
    EXPECT_EQ(s_TwiceErrors, 1u);
    Ref<Twice> twice = New<Twice>();
    // The object now has a count of 2, one from its own member and one from the local. Followed
    // under both field names, that member would account for 2 references, and the object would
    // look like garbage.
    twice->held = twice;  // a self-cycle, held from outside too
    EXPECT_EQ(CollectCycles(), 0u);
    EXPECT_EQ(twice->held.Get(), twice.Get());
    twice.Reset();
    EXPECT_EQ(CollectCycles(), 1u);
}

TEST_F(GCCycleTest, ASubclassFieldOfItsParentsMemberIsRefused)
{
    EXPECT_EQ(s_RedeclaredErrors,
              (std::vector<std::string>{
                  "Class Tests.Redeclaring: field held is the member of field held of its parent Tests.Holder; it is "
                  "not declared again",
                  "Class Tests.RedeclaringFirst: field alias is the member of field held of its parent Tests.Holder; "
                  "it is not declared again"}));
    for (const Class* klass : {ClassOf<Redeclaring>(), ClassOf<RedeclaringFirst>()})
    {
        // The refused field is not in the subclass's own list, while a lookup by name still
        // reaches the one of the parent.
        EXPECT_TRUE(klass->GetFields().empty()) << klass->GetFullName();
        EXPECT_EQ(klass->FindField("held")->GetDeclaringClass(), ClassOf<Holder>());
    }
    // A cycle through a live holder: traced twice, the subclass's reference would explain the holder's count
    // and the collector would empty it.
    Ref<Holder> live = New<Holder>();
    {
        Ref<Redeclaring> cycle = New<Redeclaring>();
        cycle->held = live;
        live->held = cycle;
    }
    EXPECT_EQ(CollectCycles(), 0u);
    ASSERT_NE(live->held.Get(), nullptr);
    // Follows the cycle once round: the live holder, the subclass object and back.
    EXPECT_EQ(static_cast<Holder*>(live->held.Get())->held.Get(), live.Get());
    // Breaks the cycle by hand, so that both objects go by reference counting when the local does.
    live->held.Reset();
}

TEST_F(GCCycleTest, AnEventFieldReadsAndWritesAsItsDelegate)
{
    const Field* field = ClassOf<Node>()->FindField("changed");
    ASSERT_NE(field, nullptr);
    Ref<Node> node = New<Node>();
    // An event without subscribers reads as None, not as an empty object.
    EXPECT_EQ(field->GetValue(node.Get()).kind, ValueKind::None);
    Ref<Node::Changed> handler = Node::Changed::Bind<&Node::OnChanged>(node);
    ASSERT_TRUE(field->SetValue(node.Get(), Value::FromObject(Ref<Object>(handler))));
    EXPECT_EQ(node->changed.GetHandlers().Get(), handler.Get());
    EXPECT_EQ(field->GetValue(node.Get()).object.Get(), handler.Get());
    node->changed.Raise(7);
    EXPECT_EQ(node->value, 7);
    // This fixture does not capture errors itself, so the handler is installed only around the one
    // call that must fail.
    managedtest::g_Errors.clear();
    SetErrorHandler(&managedtest::CaptureError);
    // A number is no delegate: the write is refused with one report.
    EXPECT_FALSE(field->SetValue(node.Get(), Value::Int32(1)));
    SetErrorHandler(nullptr);
    EXPECT_EQ(managedtest::g_Errors.size(), 1u);
    // The node is subscribed to its own event; clearing the event cuts that cycle.
    node->changed.Clear();
}

TEST_F(GCCycleTest, OtherThreadsMakeAndFreeTracedObjectsDuringCollections)
{
    {
        Ref<Node> garbage = New<Node>();
        // A cycle of one object, and the only garbage the collections below may find.
        garbage->next = garbage;
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&stop] {
            while (!stop.load())
            {
                Ref<Node> made = New<Node>();
                // Destroying the copy lowers the count from 2 to 1, a release that leaves the
                // object referenced and so a possible cycle, while the main thread may be
                // collecting.
                Ref<Node> copy = made;
            }
        });
    size_t found = 0;
    for (int i = 0; i < 200; ++i)
        found += CollectCycles();
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    // Summed over the 200 collections. More than 1 would mean that an object still used by a
    // thread was taken for garbage.
    EXPECT_EQ(found, 1u);
    // Checked after the joins, when the threads' own references are gone.
    EXPECT_EQ(LiveNodes(), 0);
}
