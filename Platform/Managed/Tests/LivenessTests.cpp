/*
 * Walks the object graph from static fields or from a given root and checks which objects reach a
 * callback, in what order and in what batches. The fixture opens a walk with LivenessBegin, feeds
 * it with LivenessFromStatics or LivenessFromRoot and closes it with LivenessEnd, while Reports
 * collects what arrives. An object is marked for the length of one walk, so several roots given to
 * the same state share their marks. Begin and End must pair up, because other threads that
 * allocate or attach wait until the walk ends. Captured errors are counted against an expected
 * number when each test is torn down.
 */
#include "Platform/Managed/Tests/ErrorCapture.h"
#include "Platform/Managed/Liveness.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Box.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/GCHandle.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Runtime.h"
#include "Platform/Managed/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace managed;

namespace {

// Stand-ins: engine objects (the filter class), an object reported with the tag, one the filter leaves out.
struct Asset : Object
{
};
// Derives from Asset, so a walk filtered by Asset has to report it although its class is not the
// filter class itself.
struct Texture : Asset
{
};
struct Style : Object
{
};
struct Other : Object
{
};
struct IUsable
{
    virtual ~IUsable() = default;
};
struct AbstractThing : Object
{
    virtual void Use() = 0;
};

enum class Kind : int32_t
{
    A,
    B,
};

// Records holding references, one inside the other.
struct Pair
{
    Ref<Object> target;
    Kind kind = Kind::A;
};
// Puts a reference two records deep: from a Holder, target is reached through outer and then
// inner, neither of which is an object of its own.
struct Outer
{
    Pair inner;
    Ref<String> label;
};

struct Holder : Object
{
    Ref<Object> held;
    Ref<String> label;
    Kind kind = Kind::B;
    Outer outer;
};

// A script class's statics.
struct Scripts : Object
{
    // Typed as Object so that it can hold a texture in one test and a Hashtable in another.
    static inline Ref<Object> s_Asset;
    // A second static for the same object, to show that two paths lead to one report.
    static inline Ref<Object> s_Again;
    static inline Pair s_Pair;
    static inline Ref<String> s_Label;
    static inline Kind s_Kind = Kind::A;
};

// Runs its body once per process, although SetUp calls it for each test and TearDown calls
// Shutdown in between. Later tests rely on these declarations still being there.
void RegisterTestClasses()
{
    static bool done = [] {
        Image& image = Image::Register("LivenessTests");
        ClassBuilder<Asset>(image, "Tests", "Asset");
        ClassBuilder<Texture>(image, "Tests", "Texture").Parent<Asset>();
        ClassBuilder<Style>(image, "Tests", "Style");
        ClassBuilder<Other>(image, "Tests", "Other");
        ClassBuilder<IUsable>(image, "Tests", "IUsable");
        ClassBuilder<AbstractThing>(image, "Tests", "AbstractThing");
        ClassBuilder<Kind>(image, "Tests", "Kind").EnumValue("A", Kind::A).EnumValue("B", Kind::B);
        ClassBuilder<Pair>(image, "Tests", "Pair").Field<&Pair::target>("target").Field<&Pair::kind>("kind");
        ClassBuilder<Outer>(image, "Tests", "Outer").Field<&Outer::inner>("inner").Field<&Outer::label>("label");
        ClassBuilder<Holder>(image, "Tests", "Holder")
            .Field<&Holder::held>("held")
            .Field<&Holder::label>("label")
            .Field<&Holder::kind>("kind")
            .Field<&Holder::outer>("outer");
        // The statics test expects the object of s_Asset before the one inside s_Pair, which is
        // the order the fields are declared in here.
        ClassBuilder<Scripts>(image, "Tests", "Scripts")
            .StaticField<&Scripts::s_Asset>("s_Asset")
            .StaticField<&Scripts::s_Again>("s_Again")
            .StaticField<&Scripts::s_Pair>("s_Pair")
            .StaticField<&Scripts::s_Label>("s_Label")
            .StaticField<&Scripts::s_Kind>("s_Kind");
        // Style is not an Asset, yet this setting makes walks report it with the tag even when
        // they filter by Asset.
        SetReportToAssetCollection(ClassOf<Style>());
        return true;
    }();
    (void)done;
}

// What the callback received: every value in order, and each batch's size.
struct Reports
{
    std::vector<void*> values;
    std::vector<int> batches;
    // A static function, so it can serve as the plain callback; the Reports object comes in
    // through userData. The values are copied, so nothing here points into the walk's buffer
    // afterwards.
    static void Receive(void* const* values, int count, void* userData)
    {
        auto* self = static_cast<Reports*>(userData);
        self->values.insert(self->values.end(), values, values + count);
        self->batches.push_back(count);
    }
    // Hands over the collected values and leaves both lists empty, so that the next check sees
    // only what arrived after it.
    std::vector<void*> Take()
    {
        batches.clear();
        return std::exchange(values, {});
    }
};

// Sets the lowest address bit, which is 0 for an aligned object: 0x1000 becomes 0x1001. Such a
// value must not be dereferenced before the bit is cleared.
void* Tagged(Object* object)
{
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(object) | 1);
}

class LivenessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(CreateRootDomain("Velmo Root Domain", "v2.0.50727"), nullptr);
        SetMainThread(GetCurrentThread());
        RegisterTestClasses();
        managedtest::g_Errors.clear();
        SetErrorHandler(&managedtest::CaptureError);
    }
    // The statics outlive a test, so they are emptied here, and before Shutdown, while the runtime
    // is still up to release their objects.
    void TearDown() override
    {
        SetErrorHandler(nullptr);
        // Compares the total, so an unexpected error fails any test here, even one that never
        // looks at the errors itself.
        EXPECT_EQ(managedtest::g_Errors.size(), m_ExpectedErrors);
        Scripts::s_Asset.Reset();
        Scripts::s_Again.Reset();
        Scripts::s_Pair = Pair();
        Scripts::s_Label.Reset();
        Shutdown();
    }

    // Each walk opened here reports into the fixture's own reports, so a test must take the values
    // of one walk before it checks the next.
    LivenessState* Begin(Class* filter, uint32_t hint = 0)
    {
        return LivenessBegin(filter, hint, &Reports::Receive, &reports);
    }
    // One walk from root alone.
    std::vector<void*> WalkFrom(Object* root, Class* filter)
    {
        LivenessState* state = Begin(filter);
        LivenessFromRoot(root, state);
        LivenessEnd(state);
        return reports.Take();
    }

    Reports reports;
    size_t m_ExpectedErrors = 0;
};

} // namespace

// The first texture can be reached by s_Asset, s_Again and holder->held, the second by s_Pair and
// the nested record in holder. Each still appears once, at its first discovery.
TEST_F(LivenessTest, StaticsAreFollowedIntoStructsAndEachObjectIsReportedOncePerWalk)
{
    Ref<Texture> onlyStatic = New<Texture>();
    Ref<Texture> inStruct = New<Texture>();
    Scripts::s_Asset = onlyStatic;
    Scripts::s_Again = onlyStatic;
    Scripts::s_Pair.target = inStruct;
    Ref<Holder> holder = New<Holder>();
    holder->held = onlyStatic;
    holder->outer.inner.target = inStruct;

    // One state serves both the statics and the root below, so the marks set by the first still
    // hold for the second.
    LivenessState* state = Begin(ClassOf<Asset>());
    LivenessFromStatics(state);
    EXPECT_EQ(reports.Take(), (std::vector<void*>{onlyStatic.Get(), inStruct.Get()}));
    LivenessFromRoot(holder.Get(), state);  // reached earlier in this walk: not again
    EXPECT_TRUE(reports.Take().empty());
    LivenessEnd(state);

    // No mark outlives its walk.
    EXPECT_EQ(WalkFrom(holder.Get(), ClassOf<Asset>()), (std::vector<void*>{onlyStatic.Get(), inStruct.Get()}));
}

// Pins the traversal order. An array's elements are marked and reported in slices of 64, and after
// each slice the queue is emptied before the next slice begins.
TEST_F(LivenessTest, AThousandElementArrayDrainsEvery64ElementsInMarkingOrder)
{
    constexpr int kCount = 1000;
    Ref<Array<Ref<Holder>>> array = Array<Ref<Holder>>::Create(kCount);
    std::vector<Object*> holders, children;
    for (int i = 0; i < kCount; ++i)
    {
        (*array)[i] = New<Holder>();
        (*array)[i]->held = New<Texture>();
        holders.push_back((*array)[i].Get());
        children.push_back((*array)[i]->held.Get());
    }
    // 64 holders marked, then the queue drained (last queued first), then the next 64.
    std::vector<void*> expected;
    // For the first slice this gives holders 0 to 63 and then textures 63 down to 0, because the
    // holder queued last is opened first.
    for (int start = 0; start < kCount; start += 64)
    {
        // 1000 is not a multiple of 64: fifteen full slices cover 960 elements, and the last one
        // runs from 960 to 999.
        const int end = std::min(start + 64, kCount);
        for (int i = start; i < end; ++i)
            expected.push_back(holders[static_cast<size_t>(i)]);
        for (int i = end - 1; i >= start; --i)
            expected.push_back(children[static_cast<size_t>(i)]);
    }
    LivenessState* state = Begin(nullptr);
    LivenessFromRoot(array.Get(), state);
    // The array itself is not among the values, since a root is not reported. The check comes
    // before LivenessEnd, so the last, partly filled batch has already been delivered.
    EXPECT_EQ(reports.values, expected);
    ASSERT_EQ(reports.batches.size(), 32u);  // 2000 values
    for (size_t i = 0; i + 1 < reports.batches.size(); ++i)
        EXPECT_EQ(reports.batches[i], 64);
    // 31 full batches carry 1984 of the 2000 values, which leaves 16 for the last one.
    EXPECT_EQ(reports.batches.back(), 2000 - 31 * 64);
    LivenessEnd(state);
}

// Each case hides one texture behind a different kind of container. The Asset filter keeps the
// containers out of the report but not out of the walk, so exactly the texture must arrive.
TEST_F(LivenessTest, RecordsHoldingReferencesAreFollowedStringsAndEnumsNot)
{
    struct Case
    {
        const char* name;
        std::function<Ref<Object>(const Ref<Object>& target)> make;  // a root leading to target
    };
    const Case cases[] = {
        {"struct in a struct field of an object", [](const Ref<Object>& target) {
             Ref<Holder> holder = New<Holder>();
             holder->outer.inner.target = target;
             return Ref<Object>(holder);
         }},
        {"array of structs", [](const Ref<Object>& target) {
             // The target sits in the last of three elements, so the walk must step over whole
             // records and not stop at the first, empty one.
             Ref<Array<Pair>> pairs = Array<Pair>::Create(3);
             (*pairs)[2].target = target;
             Ref<Holder> holder = New<Holder>();
             holder->held = pairs;
             return Ref<Object>(holder);
         }},
        {"array of structs holding structs", [](const Ref<Object>& target) {
             Ref<Array<Outer>> outers = Array<Outer>::Create(2);
             (*outers)[1].inner.target = target;
             return Ref<Object>(outers);
         }},
        {"boxed struct holding a struct", [](const Ref<Object>& target) {
             Outer outer;
             outer.inner.target = target;
             return Box(outer);
         }},
        {"boxed struct as a Hashtable's key", [](const Ref<Object>& target) {
             // The only way to the target is through the key; the value is a string and leads
             // nowhere.
             Ref<Hashtable> table = New<Hashtable>();
             table->Set(Box(Pair{target, Kind::B}), String::FromUtf8("v"));
             return Ref<Object>(table);
         }},
        {"dictionary's struct value", [](const Ref<Object>& target) {
             Ref<Dictionary<int32_t, Pair>> pairs = New<Dictionary<int32_t, Pair>>();
             pairs->Add(4, Pair{target, Kind::A});
             return Ref<Object>(pairs);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Texture> target = New<Texture>();
        Ref<Object> root = c.make(target);
        const std::vector<void*> reported = WalkFrom(root.Get(), ClassOf<Asset>());
        EXPECT_EQ(reported, std::vector<void*>{target.Get()});
    }

    // An asset held only by a boxed struct in a static table is reached from the statics.
    Ref<Texture> kept = New<Texture>();
    Ref<Hashtable> table = New<Hashtable>();
    table->Set(String::FromUtf8("pair"), Box(Pair{kept, Kind::A}));
    Scripts::s_Asset = table;
    // Drops the local reference, so that the static is what holds the table during the walk.
    table.Reset();
    LivenessState* state = Begin(ClassOf<Asset>());
    LivenessFromStatics(state);
    LivenessEnd(state);
    EXPECT_EQ(reports.Take(), std::vector<void*>{kept.Get()});

    // Without a filter everything reached is reported: strings and enums lead nowhere.
    Ref<Holder> holder = New<Holder>();
    holder->label = String::FromUtf8("label");
    holder->outer.label = String::FromUtf8("inner label");
    // The root is not reported, its strings and enums are skipped and its object fields are null,
    // so nothing is left to report.
    EXPECT_TRUE(WalkFrom(holder.Get(), nullptr).empty());
}

// 5000 objects outgrow the starting capacity in the middle of a walk. Marks set before the growth
// must still hold, and all of them must be cleared at the end.
TEST_F(LivenessTest, MoreObjectsThanTheStartingCapacityKeepTheirMarks)
{
    constexpr int kCount = 5000;  // the collected array starts at 4000 entries
    Ref<Array<Ref<Texture>>> array = Array<Ref<Texture>>::Create(kCount);
    for (Ref<Texture>& texture : *array)
        texture = New<Texture>();

    LivenessState* state = Begin(ClassOf<Asset>(), 0);
    LivenessFromRoot(array.Get(), state);
    std::vector<void*> reported = reports.Take();
    EXPECT_EQ(reported.size(), static_cast<size_t>(kCount));
    std::sort(reported.begin(), reported.end());
    // After sorting, unique returns the end only if no two neighbours are equal, so no object was
    // reported twice.
    EXPECT_EQ(std::unique(reported.begin(), reported.end()), reported.end());
    LivenessFromRoot(array.Get(), state);  // every one still marked
    EXPECT_TRUE(reports.Take().empty());
    LivenessEnd(state);

    // A new walk sees all 5000 again, so the end of the first one also cleared the marks of
    // objects added after the growth.
    EXPECT_EQ(WalkFrom(array.Get(), ClassOf<Asset>()).size(), static_cast<size_t>(kCount));
}

TEST_F(LivenessTest, TheFilterTestReportsSubclassesAndTagsClassesReportingToTheAssetCollection)
{
    Ref<Object> asset = New<Asset>(), texture = New<Texture>(), style = New<Style>(), other = New<Other>();
    struct Case
    {
        Object* object;
        bool filtered;
        int expected;
    };
    // 0 means left out, 1 reported as it is, 2 reported with the tag. Style answers 2 with or
    // without a filter, and null answers 0.
    const Case cases[] = {
        {asset.Get(), true, 1},  {texture.Get(), true, 1}, {other.Get(), true, 0}, {style.Get(), true, 2},
        {other.Get(), false, 1}, {style.Get(), false, 2},  {nullptr, true, 0},
    };
    for (const Case& c : cases)
    {
        LivenessState* state = Begin(c.filtered ? ClassOf<Asset>() : nullptr);
        EXPECT_EQ(LivenessFilterTest(c.object, state), c.expected);
        LivenessEnd(state);
    }
    EXPECT_TRUE(ClassOf<Style>()->ReportsToAssetCollection());
    EXPECT_FALSE(ClassOf<Asset>()->ReportsToAssetCollection());

    Ref<Array<Ref<Object>>> all = Array<Ref<Object>>::Create({asset, texture, style, other});
    EXPECT_EQ(WalkFrom(all.Get(), ClassOf<Asset>()), (std::vector<void*>{asset.Get(), texture.Get(), Tagged(style.Get())}));
}

// The other thread acts while a walk is open and must not get through until the walk ends. Reading
// ended right after the act shows on which side of the end it returned.
TEST_F(LivenessTest, OtherThreadsCreatingObjectsOrAttachingWaitForTheEnd)
{
    struct Case
    {
        const char* name;
        bool attachFirst;
        std::function<void()> act;
    };
    Domain* domain = GetRootDomain();
    const Case cases[] = {
        {"creates an object", true, [] { New<Other>(); }},
        {"attaches", false, [domain] { AttachThread(domain); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::atomic<bool> ready{false}, go{false}, ended{false}, sawEnded{false};
        std::thread other([&] {
            // Creating an object needs a thread that is already attached. In the attach case
            // attaching is the act under test, so it must not happen early.
            if (c.attachFirst)
                AttachThread(domain);
            ready = true;
            while (!go)
                std::this_thread::yield();
            c.act();
            sawEnded = ended.load();
            DetachThread(GetCurrentThread());
        });
        // Waiting here before the walk opens is necessary: if the thread attached during the walk
        // it would wait for the end, while this loop waited for the thread.
        while (!ready)
            std::this_thread::yield();
        LivenessState* state = Begin(nullptr);
        go = true;
        // Gives a thread that would not wait the time to finish first.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Set before LivenessEnd, because the waiting thread may go on as soon as the walk ends
        // and would otherwise read false although it did wait.
        ended = true;
        LivenessEnd(state);
        other.join();
        EXPECT_TRUE(sawEnded);
    }
}

// Six wrong uses, each answered at once by an error: a second walk, an allocation and a collection
// inside a walk, a null root, a null callback and a null state.
TEST_F(LivenessTest, MisuseIsReportedWithoutBlocking)
{
    LivenessState* state = Begin(nullptr);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(Begin(nullptr), nullptr);              // one walk per thread
    EXPECT_NE(New<Other>().Get(), nullptr);          // allocating on the walking thread: said, not waited for
    EXPECT_EQ(CollectCycles(), 0u);                  // no collection inside a walk
    LivenessFromRoot(nullptr, state);
    LivenessEnd(state);
    EXPECT_EQ(LivenessBegin(nullptr, 0, nullptr, nullptr), nullptr);
    LivenessEnd(nullptr);
    EXPECT_EQ(managedtest::g_Errors.size(), 6u);
    // Tells TearDown to accept these six; its default is 0.
    m_ExpectedErrors = 6;
    // The walk is over: a new one opens.
    EXPECT_TRUE(WalkFrom(New<Holder>().Get(), nullptr).empty());
}

// The count answers how many references neither GC handles nor the running walk account for. Here
// it goes 1 for the local, still 1 with a handle, 2 once the holder refers to the texture, and 0
// when only the handle is left.
TEST_F(LivenessTest, UnexplainedReferencesAreTheCountMinusHandlesAndTheWalksHold)
{
    Ref<Holder> holder = New<Holder>();
    Ref<Texture> twin = New<Texture>();
    EXPECT_EQ(GetUnexplainedReferenceCount(twin.Get()), 1);  // the local
    const GCHandle handle = NewGCHandle(twin.Get());
    EXPECT_EQ(GetObjectGCHandleCount(twin.Get()), 1u);
    EXPECT_EQ(GetUnexplainedReferenceCount(twin.Get()), 1);
    holder->held = twin;
    EXPECT_EQ(GetUnexplainedReferenceCount(twin.Get()), 2);

    LivenessState* state = Begin(ClassOf<Asset>());
    LivenessFromRoot(holder.Get(), state);
    EXPECT_EQ(reports.Take(), std::vector<void*>{twin.Get()});
    // Taken with the walk still open and the texture marked: the walk's own hold is left out, so
    // the answer stays 2.
    EXPECT_EQ(GetUnexplainedReferenceCount(twin.Get()), 2);
    LivenessEnd(state);

    // A plain pointer that holds no reference. After both Refs are reset only the handle keeps the
    // texture alive, so raw must not be used once that handle is freed.
    Texture* raw = twin.Get();
    holder->held.Reset();
    twin.Reset();
    EXPECT_EQ(GetUnexplainedReferenceCount(raw), 0);  // the native object's handle only
    FreeGCHandle(handle);
    EXPECT_EQ(GetUnexplainedReferenceCount(nullptr), 0);
}

TEST_F(LivenessTest, ClassQueries)
{
    struct Case
    {
        Class* klass;
        bool interfaceOrParameter;
        bool abstract;
    };
    // An interface counts as abstract too, a class with a pure virtual method is abstract without
    // being an interface, and null answers false to both questions.
    const Case cases[] = {
        {ClassOf<IUsable>(), true, true},
        {ClassOf<AbstractThing>(), false, true},
        {ClassOf<Holder>(), false, false},
        {ClassOf<Pair>(), false, false},
        {nullptr, false, false},
    };
    for (const Case& c : cases)
    {
        // The null row has no class to ask for a name, so it gets a fixed label.
        SCOPED_TRACE(c.klass ? c.klass->GetFullName() : "null");
        EXPECT_EQ(ClassIsInterfaceOrGenericParameter(c.klass), c.interfaceOrParameter);
        EXPECT_EQ(ClassIsAbstract(c.klass), c.abstract);
    }
}
