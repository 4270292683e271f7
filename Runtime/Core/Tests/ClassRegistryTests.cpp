/*
 * Exercises the class registry: looking classes up by ID and name, walking the base chain,
 * producing objects, listing the live objects of a class, and running class phases. IDs 7, 10 and
 * 12 form a chain below Object (ID 0), which many of the tests use as their known hierarchy.
 * Declaring a class and registering it are separate steps: RegisterClassID takes a callback, and
 * RegisterAllClasses is what runs it. Counters at namespace scope record how often the callbacks
 * ran. The registry is shared by the process, so the phase test moves into a child process.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/ObjectTestSupport.h"

using namespace objtest;

namespace
{
class ClassRegistryTest : public ObjectTest {};

// Copies into a std::vector so that EXPECT_EQ can compare the result, order included, with a
// braced list.
std::vector<SInt32> ToVector(const dynamic_array<SInt32>& values) { return std::vector<SInt32>(values.begin(), values.end()); }
bool Contains(const dynamic_array<SInt32>& values, SInt32 value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

int s_DuplicateRegistrations = 0;
// Callback for ID 15. It counts its runs, so the test can see that an ID declared twice is still
// registered once.
void RegisterDuplicateTestClass()
{
    ++s_DuplicateRegistrations;
    RegisterClassInfo(15, 0, "ObjectTestDuplicate", (int)sizeof(Object), nullptr, true);
}
int s_OutOfRangeCalls = 0;
// Callback handed over with IDs that must be refused. Its counter has to stay at 0.
void RegisterOutOfRange() { ++s_OutOfRangeCalls; }

// Runs body in a child process and passes when body returns true, which becomes exit code 0. The
// "threadsafe" style starts the test binary afresh for this test, so the child holds nothing that
// earlier tests registered or created. The parent sees just the exit code, so body must report
// through its return value and not through EXPECT macros.
template<class Body>
void InFreshProcess(Body body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT({ std::exit(body() ? 0 : 1); }, testing::ExitedWithCode(0), "");
}
}

TEST_F(ClassRegistryTest, EngineClassesAreRegisteredWithTheirBases)
{
    const ClassInfo* gameObject = FindClassInfo(1);
    ASSERT_NE(gameObject, nullptr);
    EXPECT_EQ(gameObject->className, "GameObject");
    EXPECT_EQ(gameObject->instanceSize, (int)sizeof(GameObject));
    EXPECT_FALSE(gameObject->isAbstract);
    // Fatal, because the lines below read through base.
    ASSERT_NE(gameObject->base, nullptr);
    EXPECT_EQ(gameObject->base, FindClassInfo(18));
    // Two steps reach the root: 1 to 18, then 18 to 0.
    EXPECT_EQ(gameObject->base->base, FindClassInfo(0));

    const ClassInfo* object = FindClassInfo(0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->base, nullptr);
    EXPECT_EQ(object->factory, nullptr);
    EXPECT_TRUE(object->isAbstract);
    // 99 is within the accepted range but has no class, which gives null and not an empty entry.
    EXPECT_EQ(FindClassInfo(99), nullptr);
}

TEST_F(ClassRegistryTest, ObjectsAreProducedOnlyThroughFactories)
{
    EXPECT_EQ(ProduceObject(0, 0, kMemBaseObject, 0), nullptr);   // Object has no factory
    EXPECT_EQ(ProduceObject(7, 0, kMemBaseObject, 0), nullptr);   // abstract: no factory
    EXPECT_EQ(ProduceObject(99, 0, kMemBaseObject, 0), nullptr);  // not registered
    // IDs below zero or beyond the limit give null just like an unregistered one, so callers need
    // no range check of their own.
    EXPECT_EQ(ProduceObject(-3, 0, kMemBaseObject, 0), nullptr);
    EXPECT_EQ(ProduceObject(5000, 0, kMemBaseObject, 0), nullptr);

    ObjectTestLeaf* leaf = Make<ObjectTestLeaf>();
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->Kind(), 2);
    EXPECT_EQ(leaf->GetClassID(), 12);
    EXPECT_EQ(leaf->m_CreationMode, kCreateObjectDefault);
    Object* editor = Make<ObjectTestEditor>();
    ASSERT_NE(editor, nullptr);
    EXPECT_STREQ(editor->GetClassName(), "ObjectTestEditor");
}

TEST_F(ClassRegistryTest, DerivationMatrix)
{
    // The first row follows 12 to 10 to 7 to 0: derivation is transitive, includes the class
    // itself and never runs downwards. In the second row, 1 and 2 share the base 18, yet neither
    // derives from the other. The last row shows that an unregistered or out-of-range ID on either
    // side gives false, so even 99 does not derive from 99, while 0 does derive from 0.
    struct Case { int derived, base; bool expected; } cases[] = {
        {12, 10, true}, {12, 7, true}, {12, 0, true}, {12, 12, true}, {10, 12, false}, {7, 10, false},
        {1, 18, true}, {2, 18, true}, {1, 2, false}, {2, 1, false}, {14, 18, true}, {14, 7, false},
        {0, 0, true}, {18, 0, true}, {0, 18, false},
        {99, 99, false}, {236, 0, false}, {0, 236, false}, {-1, 0, false}, {12, -2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDerivedFromClassID(c.derived, c.base), c.expected) << c.derived << " from " << c.base;

    EXPECT_EQ(GetSuperClassID(12), 10);
    EXPECT_EQ(GetSuperClassID(10), 7);
    EXPECT_EQ(GetSuperClassID(7), 0);   // directly from Object
    EXPECT_EQ(GetSuperClassID(1), 18);
    EXPECT_EQ(GetSuperClassID(18), 0);
    // Object answers with its own ID, and an unregistered ID answers 0 as well. A loop that climbs
    // the chain must therefore stop at 0, and 0 alone does not prove that the class exists.
    EXPECT_EQ(GetSuperClassID(0), 0);
    EXPECT_EQ(GetSuperClassID(99), 0);
}

TEST_F(ClassRegistryTest, FindAllDerivedClasses)
{
    dynamic_array<SInt32> all;
    // The starting class is part of its own result. It drops out of the second list because 7 is
    // abstract and the last argument asks for concrete classes.
    FindAllDerivedClasses(7, all, false);
    EXPECT_EQ(ToVector(all), (std::vector<SInt32>{7, 10, 12}));
    dynamic_array<SInt32> concrete;
    FindAllDerivedClasses(7, concrete, true);
    EXPECT_EQ(ToVector(concrete), (std::vector<SInt32>{10, 12}));

    // Appends; ascending; Object's tree holds every class, the abstract ones only without the flag.
    dynamic_array<SInt32> everything{-5};
    FindAllDerivedClasses(0, everything, false);
    EXPECT_EQ(everything[0], -5);
    EXPECT_TRUE(std::is_sorted(everything.begin() + 1, everything.end()));
    // Checks membership and not an exact list, since the tree may hold classes beyond the ones
    // named here.
    for (SInt32 id : {0, 1, 2, 7, 10, 12, 14, 18})
        EXPECT_TRUE(Contains(everything, id)) << id;
    dynamic_array<SInt32> concreteEverything;
    FindAllDerivedClasses(0, concreteEverything, true);
    EXPECT_FALSE(Contains(concreteEverything, 0));
    EXPECT_FALSE(Contains(concreteEverything, 7));
    EXPECT_TRUE(Contains(concreteEverything, 1));
    EXPECT_TRUE(Contains(concreteEverything, 18));

    dynamic_array<SInt32> none;
    // An unregistered base yields nothing, not even its own ID.
    FindAllDerivedClasses(99, none, false);
    EXPECT_TRUE(none.empty());
}

TEST_F(ClassRegistryTest, NamesAndIdentifiers)
{
    EXPECT_EQ(StringToClassID("GameObject"), 1);
    EXPECT_EQ(StringToClassID("gameobject"), -1);   // case-sensitive
    EXPECT_EQ(StringToClassID("GameObject "), -1);
    EXPECT_EQ(StringToClassID(EngineString("Component")), 2);
    EXPECT_EQ(StringToClassID(EngineString("EditorExtension")), 18);
    // The length of 11 covers "Component", the zero and the x. A comparison that stopped at the
    // zero would wrongly find ID 2.
    EXPECT_EQ(StringToClassID(EngineString("Component\0x", 11)), -1);
    EXPECT_EQ(StringToClassID("NoSuchClass"), -1);
    EXPECT_EQ(StringToClassID(""), -1);
    // The cast selects the const char* overload. Null is answered like an unknown name.
    EXPECT_EQ(StringToClassID(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(ClassIDToString(12), "ObjectTestLeaf");
    EXPECT_EQ(ClassIDToString(0), "Object");
    EXPECT_TRUE(ClassIDToString(99).empty());
    // Compares addresses: the function returns a reference, so unknown IDs need a string object
    // that outlives the call.
    EXPECT_EQ(&ClassIDToString(98), &ClassIDToString(99)); // one shared empty string
}

TEST_F(ClassRegistryTest, RegistrationRunTwiceLeavesOneClassInfo)
{
    // Kept to check that the address stays the same, since derived classes point at their base's
    // ClassInfo.
    const ClassInfo* before = FindClassInfo(12);
    ASSERT_NE(before, nullptr);
    ObjectTestLeaf::RegisterClass();
    // Differs in base, name and size, so any field that was overwritten would show up below. Had
    // the base changed to 0, 12 would no longer derive from 7.
    RegisterClassInfo(12, 0, "SomethingElse", 4, nullptr, true); // ignored silently
    RegisterAllClasses();
    EXPECT_EQ(FindClassInfo(12), before);
    EXPECT_EQ(before->className, "ObjectTestLeaf");
    EXPECT_EQ(StringToClassID("ObjectTestLeaf"), 12);
    EXPECT_EQ(StringToClassID("SomethingElse"), -1);
    EXPECT_TRUE(IsDerivedFromClassID(12, 7));
    dynamic_array<SInt32> derived;
    FindAllDerivedClasses(10, derived, false);
    // 12 must appear once here: a repeated registration may not link it under its base a second
    // time.
    EXPECT_EQ(ToVector(derived), (std::vector<SInt32>{10, 12}));
}

TEST_F(ClassRegistryTest, SecondDeclarationOfAnIDIsReportedAndWins)
{
    LogCapture log;
    // The first declaration of a free ID is silent. The second one logs a single message but is
    // still accepted.
    RegisterClassID(15, &RegisterDuplicateTestClass, nullptr, nullptr, nullptr);
    EXPECT_FALSE(log.Contains("already registered"));
    RegisterClassID(15, &RegisterDuplicateTestClass, nullptr, nullptr, nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "ClassID: 15 is already registered. ClassID's have to be unique");
    // Declaring has not called the callback yet; this does. Two declarations share one slot, so
    // the counter ends at 1.
    RegisterAllClasses();
    EXPECT_EQ(s_DuplicateRegistrations, 1);
    ASSERT_NE(FindClassInfo(15), nullptr);
    EXPECT_EQ(ClassIDToString(15), "ObjectTestDuplicate");
}

TEST_F(ClassRegistryTest, ClassIDsOf236OrMoreAreRefused)
{
    LogCapture log;
    // 236 is the first ID too large, so 0 to 235 are accepted. The three refused calls log one
    // message each.
    RegisterClassID(236, &RegisterOutOfRange, nullptr, nullptr, nullptr);
    RegisterClassID(-1, &RegisterOutOfRange, nullptr, nullptr, nullptr);
    RegisterClassInfo(300, 0, "TooHigh", 4, nullptr, false);
    EXPECT_EQ(log.Count(), 3u);
    EXPECT_TRUE(log.Contains("Class ID 236 is out of range"));
    EXPECT_TRUE(log.Contains("Class ID 300 of TooHigh is out of range"));
    // A refused declaration must leave no callback behind for this call to run.
    RegisterAllClasses();
    EXPECT_EQ(s_OutOfRangeCalls, 0);
    EXPECT_EQ(FindClassInfo(236), nullptr);
    EXPECT_EQ(FindClassInfo(300), nullptr);
    EXPECT_EQ(StringToClassID("TooHigh"), -1);
}

TEST_F(ClassRegistryTest, FindAllDerivedObjects)
{
    // Three objects lie below 7: a and c of class 10 and b of class 12. The editor object is
    // outside that tree and must not be counted.
    ObjectTestConcrete* a = Make<ObjectTestConcrete>();
    ObjectTestLeaf* b = Make<ObjectTestLeaf>();
    ObjectTestConcrete* c = Make<ObjectTestConcrete>();
    Make<ObjectTestEditor>();

    // Counting alone allocates nothing.
    MemoryManager& memory = GetMemoryManager();
    // Takes the allocation count of each registered allocator, so that an allocation in any of
    // them during the two null-output calls is noticed.
    std::vector<SInt32> countsBefore;
    for (int i = 0; i < memory.GetAllocatorCount(); ++i)
        countsBefore.push_back(memory.GetRegisteredAllocator(i)->GetAllocationCount());
    int count = FindAllDerivedObjects(7, nullptr, false);
    int pointerCount = FindAllDerivedObjectPointers(10, nullptr, true);
    for (int i = 0; i < memory.GetAllocatorCount(); ++i)
        EXPECT_EQ(memory.GetRegisteredAllocator(i)->GetAllocationCount(), countsBefore[i]) << i;
    EXPECT_EQ(count, 3);
    EXPECT_EQ(pointerCount, 3);
    EXPECT_EQ(FindAllDerivedObjects(12, nullptr, false), 1);

    dynamic_array<SInt32> ids;
    EXPECT_EQ(FindAllDerivedObjects(10, &ids, true), 3);
    std::vector<SInt32> expected{a->GetInstanceID(), b->GetInstanceID(), c->GetInstanceID()};
    // With true as the last argument the results ascend by instance ID. Sorting here keeps the
    // expectation independent of the order in which IDs were handed out.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ToVector(ids), expected);

    dynamic_array<Object*> objects;
    EXPECT_EQ(FindAllDerivedObjectPointers(10, &objects, true), 3);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]->GetInstanceID(), expected[0]);
    EXPECT_EQ(objects[2]->GetInstanceID(), expected[2]);

    // Objects that are not registered are not found.
    Object* unregistered = ProduceObject(12, 700002, kMemBaseObject, kCreateObjectFromNonMainThread);
    // Two objects of class 12 are alive now, but still only b is counted.
    EXPECT_EQ(FindAllDerivedObjects(12, nullptr, false), 1);
    DeleteObject(unregistered);
}

// Counts and sorted results come from the per-class lists, unsorted ones from
// the map: after deletions from the middle, the front and the back of a
// class's list both must still name exactly the live objects.
TEST_F(ClassRegistryTest, ClassListsFollowTheMapThroughDeletions)
{
    std::vector<Object*> made;
    // Indices 2 and 5 become leaves, the others concrete objects. In creation order class 10 then
    // holds 0, 1, 3, 4 and class 12 holds 2, 5.
    for (int i = 0; i < 6; ++i)
        made.push_back(i % 3 == 2 ? static_cast<Object*>(Make<ObjectTestLeaf>()) : Make<ObjectTestConcrete>());
    // Removes 1 from the middle and 0 from the front of class 10, then 5 from the back of class
    // 12.
    for (size_t doomed : {size_t(1), size_t(0), size_t(5)})
    {
        DeleteObject(made[doomed]);
        made[doomed] = nullptr;
    }
    // And one made after the deletions.
    made.push_back(Make<ObjectTestConcrete>());
    // Objects 2, 3, 4 and the new one remain, so 7 and 10 each find four and 12 finds one.
    for (int base : {7, 10, 12})
    {
        dynamic_array<SInt32> fromMap, fromLists;
        FindAllDerivedObjects(base, &fromMap, false);
        EXPECT_EQ(FindAllDerivedObjects(base, &fromLists, true), static_cast<int>(fromMap.size())) << base;
        std::sort(fromMap.begin(), fromMap.end());
        EXPECT_EQ(ToVector(fromLists), ToVector(fromMap)) << base;
        dynamic_array<Object*> collected;
        // No order is expected of this call, so the count and the membership of each pointer are
        // checked instead.
        EXPECT_EQ(CollectDerivedObjectPointers(base, collected), static_cast<int>(fromMap.size())) << base;
        for (Object* object : collected)
            EXPECT_TRUE(Contains(fromMap, object->GetInstanceID())) << base;
    }
}

// Phases touch every class in the process, so they run in a process of their own.
namespace
{
int s_Initialized = 0, s_PostInitialized = 0, s_CleanedUp = 0;
std::vector<int>& PhaseOrder()
{
    static std::vector<int> order;
    return order;
}
// Supplies the ID and the static hooks that DeclareClass passes on. The hooks count their runs.
struct PhaseClassA
{
    static constexpr int kClassID = 16;
    static void RegisterClass() { RegisterClassInfo(16, 0, "ObjectTestPhases", (int)sizeof(Object), nullptr, true); }
    static void InitializeClass() { ++s_Initialized; PhaseOrder().push_back(16); }
    static void PostInitializeClass() { ++s_PostInitialized; }
    static void CleanupClass() { ++s_CleanedUp; }
};
}

TEST_F(ClassRegistryTest, PhasesRunInClassIDOrderAndInitialiseOnce)
{
    InFreshProcess([] {
        EnsureObjectRuntime();
        DeclareClass<PhaseClassA>();
        RegisterAllClasses();
        if (FindClassInfo(16) == nullptr)
            return false;
        // Each phase is requested twice, and the second request must not call the hook again.
        InitializeAllClasses();
        InitializeAllClasses();
        PostInitializeAllClasses();
        PostInitializeAllClasses();
        // Evaluated before the cleanup, so it also shows that no earlier phase ran the cleanup
        // hook.
        bool once = s_Initialized == 1 && s_PostInitialized == 1 && s_CleanedUp == 0;
        CleanupAllClasses();
        return once && s_CleanedUp == 1;
    });
}
