/*
 * Checks how queued objects are sorted into numbered buckets by class ID and then woken through
 * PostLoad. Probe objects stand for arbitrary classes and append their name and mode to a shared
 * list, so the wake order can be compared as text. The fixture owns the probes, clears the list
 * before each test and restores the scene hooks before deleting anything. An object has to be
 * registered under its instance ID before the queue can wake it.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/ObjectAwakeQueue.h"
#include "Runtime/Core/BaseClasses/SceneHooks.h"
#include "Runtime/Core/Tests/GameObjectTestSupport.h"

namespace
{
std::vector<std::string> s_Woken;

// A registered object that answers any class ID and records its PostLoad.
class ProbeObject : public Object
{
public:
    // The instance ID starts at 0; Make assigns the real one.
    ProbeObject(int classID, const char* name, int order = 0)
        : Object(kMemBaseObject, 0), m_ClassID(classID), m_Name(name), m_Order(order) {}
    int GetClassID() const override { return m_ClassID; }
    const char* GetName() const override { return m_Name; }
    void PostLoad(int mode) override { s_Woken.push_back(std::string(m_Name) + " " + std::to_string(mode)); }
    int m_ClassID;
    const char* m_Name;
    int m_Order;
};

// The test hierarchy and rules, with each probe's own execution order.
struct ProbeOrderHooks final : gotest::TestSceneHooks
{
    // The downcast holds only while every object whose order is asked for is a ProbeObject, so
    // these hooks are installed just in the test whose scripts are all probes.
    int GetScriptExecutionOrder(Object& object) override { return static_cast<ProbeObject&>(object).m_Order; }
};

class AwakeQueueTest : public gotest::GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        s_Woken.clear();
        // Read after the base SetUp, so that whatever hooks are current at that point are the ones
        // put back.
        m_SavedHooks = &GetSceneHooks();
    }
    void TearDown() override
    {
        // The hooks go back first, since m_ProbeOrder is a member of this fixture and must not
        // stay installed after it.
        SetSceneHooks(m_SavedHooks);
        for (ProbeObject* probe : m_Probes)
            if (probe != nullptr)
                DeleteObject(probe);
        GameObjectTest::TearDown();
    }
    ProbeObject* Make(int classID, const char* name, int order = 0)
    {
        ProbeObject* probe = VELMO_NEW(ProbeObject, kMemBaseObject)(classID, name, order);
        Object::AllocateAndAssignInstanceID(probe);
        m_Probes.push_back(probe);
        return probe;
    }
    // Clears the probe's slot before deleting it, so TearDown doesn't delete it a second time. The
    // loop variable is a reference because the vector's own element has to change.
    void Destroy(ProbeObject* probe)
    {
        for (ProbeObject*& p : m_Probes)
            if (p == probe)
                p = nullptr;
        DeleteObject(probe);
    }
    std::vector<ProbeObject*> m_Probes;
    SceneHooks* m_SavedHooks = nullptr;
    ProbeOrderHooks m_ProbeOrder;
};
} // namespace

TEST_F(AwakeQueueTest, BucketOfEachKind)
{
    // Classes without a bucket of their own fall back to a general one: the component classes land
    // in 4, while 18 and 0 land in 1.
    struct Case { int classID; int bucket; };
    for (Case c : {Case{95, 5}, Case{114, 7}, Case{156, 6}, Case{50, 2}, Case{54, 2}, Case{1, 4}, Case{223, 3},
                   Case{MessageTestComponent::kClassID, 4}, Case{Component::kClassID, 4}, Case{18, 1}, Case{0, 1}})
        EXPECT_EQ(c.bucket, ObjectAwakeQueue::BucketForClass(c.classID)) << c.classID;
}

TEST_F(AwakeQueueTest, PostLoadAllWakesBucketByBucketInAscendingIDs)
{
    // Made in this order, so instance IDs descend.
    ProbeObject* script = Make(114, "script");
    ProbeObject* componentLate = Make(MessageTestComponent::kClassID, "componentA");
    // Made after componentA, so it has the lower ID and wakes first within bucket 4.
    ProbeObject* componentEarly = Make(MessageTestComponent::kClassID, "componentB");
    ProbeObject* asset = Make(18, "asset");
    ProbeObject* rigidbody = Make(54, "rigidbody");
    ProbeObject* animator = Make(95, "animator");
    ProbeObject* gone = Make(1, "gone");

    ObjectAwakeQueue queue(kMemTempAlloc);
    for (ProbeObject* p : {script, componentLate, componentEarly, asset, rigidbody, animator, gone})
        queue.Add(*p);
    EXPECT_EQ(7u, queue.Size());
    EXPECT_EQ(3u, queue.GetBucketSize(4)); // two components and the game object
    // The queue still has an entry for this object, but waking must skip it, so "gone" is missing
    // from the list below.
    Destroy(gone);

    queue.PostLoadAll(8);
    EXPECT_EQ((std::vector<std::string>{"asset 8", "rigidbody 8", "componentB 8", "componentA 8", "animator 8", "script 8"}),
              s_Woken);
    queue.Clear();
    EXPECT_EQ(0u, queue.Size());
}

TEST_F(AwakeQueueTest, ScriptsWakeInExecutionOrder)
{
    SetSceneHooks(&m_ProbeOrder);

    ProbeObject* normal = Make(114, "normal", 0);
    ProbeObject* early = Make(114, "early", -100);
    ProbeObject* tieFirstMade = Make(114, "tieA", 5);
    ProbeObject* tieSecondMade = Make(114, "tieB", 5);
    ProbeObject* asset = Make(18, "asset");
    ObjectAwakeQueue queue(kMemTempAlloc);
    // Added out of order, so the result can't come from insertion order.
    for (ProbeObject* p : {tieSecondMade, normal, tieFirstMade, early, asset})
        queue.Add(*p);
    // Execution order sorts only among the scripts: the asset in bucket 1 still wakes before
    // "early", although -100 is the lowest order.
    queue.PostLoadInExecutionOrder(3);
    // Ties: higher instance ID (made earlier) first.
    EXPECT_EQ((std::vector<std::string>{"asset 3", "early 3", "normal 3", "tieA 3", "tieB 3"}), s_Woken);

    // The comparison takes instance IDs and finds the orders through the installed hooks. On a tie
    // it puts the lower ID first, the reverse of the wake order seen above.
    EXPECT_TRUE(CompareByExecutionOrder(early->GetInstanceID(), normal->GetInstanceID()));
    EXPECT_FALSE(CompareByExecutionOrder(normal->GetInstanceID(), early->GetInstanceID()));
    // Equal order: ascending instance ID.
    EXPECT_TRUE(CompareByExecutionOrder(tieSecondMade->GetInstanceID(), tieFirstMade->GetInstanceID()));
}

TEST_F(AwakeQueueTest, RegisterAllEntersObjectsIntoTheMap)
{
    // As the loading thread leaves them: an instance ID, not in the map.
    const SInt32 id = 900002;
    Object* loaded = ProduceObject(MessageTestComponent::kClassID, id, kMemBaseObject, kCreateObjectFromNonMainThread);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    ObjectAwakeQueue queue(kMemTempAlloc);
    queue.Add(*loaded);
    gotest::Journal().clear();
    queue.PostLoadAll(3); // not registered yet: skipped
    EXPECT_TRUE(gotest::Journal().empty());
    // The entry survived the skipped pass, so registering now is enough for the next PostLoadAll
    // to wake the object without adding it again.
    queue.RegisterAll();
    EXPECT_EQ(loaded, Object::IDToPointer(id));
    EXPECT_EQ(MessageTestComponent::kClassID, loaded->GetCachedClassID());
    queue.PostLoadAll(3);
    EXPECT_EQ(1u, gotest::CountInJournal("PostLoad 3 (none)"));
    // This object wasn't created by Make, so TearDown doesn't know it and the test deletes it.
    DeleteObject(loaded);
}
