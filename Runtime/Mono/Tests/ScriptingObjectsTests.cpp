// Managed twins: creation on demand, binding, the alive test and the null-aware comparison.
#include "Runtime/Mono/Tests/TwinsTestSupport.h"

#include <cstdint>
#include "Platform/Managed/GCHandle.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/TagManager.h"
#include "Runtime/Mono/MonoManager.h"

using namespace twinstest;

namespace
{
// Ties an engine object to its managed twin and checks the tie from both ends: the twin holds an
// instance ID and a cached pointer, the object holds the cached twin and a GC handle. The tests
// make objects with Make, ProduceObject or AddScript, ask for their twins, then destroy, unload or
// reload some of the objects and look at the old twins again. A twin that is read after its object
// has gone is held in a managed::Ref for that time. Twins without a live object are expected to
// compare equal to null.
class ScriptingObjectsTest : public TwinsTest
{
};

TEST_F(ScriptingObjectsTest, TwoCallsGiveTheSameTwinBoundToTheObject)
{
    GameObject& gameObject = Make("Twin");
    ScriptingObjectPtr first = GetOrCreateScriptingObject(&gameObject);
    ScriptingObjectPtr second = GetOrCreateScriptingObject(&gameObject);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetClass(), managed::ClassOf<VelmoEngine::GameObject>());
    EXPECT_EQ(GetInstanceIDFromScriptingObject(first), gameObject.GetInstanceID());
    EXPECT_EQ(GetCachedPtrFromScriptingObject(first), &gameObject);
    EXPECT_EQ(gameObject.GetCachedScriptingObject(), first);
    EXPECT_NE(gameObject.GetScriptingObjectHandle(), 0u);
    // The lookup by ID must end at the same twin as the request by object. ID 0 names no object
    // and gives null.
    EXPECT_EQ(InstanceIDToScriptingObject(gameObject.GetInstanceID()), first);
    EXPECT_EQ(InstanceIDToScriptingObject(0), nullptr);
    EXPECT_EQ(GetOrCreateScriptingObject(nullptr), nullptr);
}

TEST_F(ScriptingObjectsTest, TwinOfDestroyedObjectEqualsNullButKeepsItsID)
{
    GameObject& gameObject = Make("Doomed");
    const SInt32 id = gameObject.GetInstanceID();
    // The Ref keeps the twin readable after the object is destroyed and its own handle is given
    // up.
    managed::Ref<managed::Object> twin(GetOrCreateScriptingObject(&gameObject));
    ASSERT_TRUE(twin);
    // Counted after the twin exists, so the handle that destruction must release is already
    // included.
    const uint32_t handlesBefore = managed::GetGCHandleCount();

    DestroyObjectChecked(&gameObject);

    // Destruction clears the pointer but leaves the ID, so a dead twin can still tell which object
    // it stood for.
    EXPECT_EQ(GetCachedPtrFromScriptingObject(twin.Get()), nullptr);
    EXPECT_EQ(GetInstanceIDFromScriptingObject(twin.Get()), id);
    EXPECT_FALSE(IsScriptingObjectAlive(twin.Get()));
    EXPECT_TRUE(CompareBaseObjects(twin.Get(), nullptr));
    // The managed null rule rests on the same test.
    EXPECT_TRUE(twin == nullptr);
    EXPECT_LT(managed::GetGCHandleCount(), handlesBefore);
}

TEST_F(ScriptingObjectsTest, TwinOfUnloadedAssetIsAliveAgainOnceItsIDLoadsAgain)
{
    // An asset's identifier outlives the object: a reload under the same ID revives the old twin.
    constexpr SInt32 kAssetID = 2000002;
    // The ID is given explicitly, where other tests pass 0, so that the second ProduceObject can
    // bring an object back under the same identity. This first asset is not handed to Track
    // because the test unloads it itself.
    Object* asset = ProduceObject(49, kAssetID, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(asset, nullptr);
    managed::Ref<managed::Object> twin(GetOrCreateScriptingObject(asset));
    UnloadObject(asset);
    EXPECT_FALSE(IsScriptingObjectAlive(twin.Get()));

    Object* reloaded = ProduceObject(49, kAssetID, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(reloaded, nullptr);
    Track(reloaded);
    // No twin has been requested for the reloaded object yet, so the old twin comes back to life
    // through its ID alone.
    EXPECT_TRUE(IsScriptingObjectAlive(twin.Get()));
    EXPECT_FALSE(CompareBaseObjects(twin.Get(), nullptr));
    EXPECT_TRUE(CompareBaseObjects(twin.Get(), GetOrCreateScriptingObject(reloaded)));
}

TEST_F(ScriptingObjectsTest, CompareBaseObjectsTable)
{
    GameObject& a = Make("A");
    GameObject& b = Make("B");
    GameObject& gone = Make("Gone");
    ScriptingObjectPtr liveA = GetOrCreateScriptingObject(&a);
    ScriptingObjectPtr liveB = GetOrCreateScriptingObject(&b);
    managed::Ref<managed::Object> dead(GetOrCreateScriptingObject(&gone));
    DestroyObjectChecked(&gone);
    // Created on the managed side and never bound to an engine object. The table expects it to
    // equal null, and also to equal a destroyed object's twin.
    managed::Ref<VelmoEngine::GameObject> unbound = managed::New<VelmoEngine::GameObject>();

    // Null against dead and live against dead are listed in both orders, since the comparison has
    // to be symmetric. The last row compares two different managed objects that are equal because
    // both count as null.
    struct Case
    {
        ScriptingObjectPtr lhs, rhs;
        bool equal;
    } cases[] = {
        {nullptr, nullptr, true},      {nullptr, dead.Get(), true}, {dead.Get(), nullptr, true},
        {liveA, dead.Get(), false},    {dead.Get(), liveA, false},  {liveA, liveA, true},
        {liveA, liveB, false},         {liveA, nullptr, false},     {unbound.Get(), nullptr, true},
        {unbound.Get(), dead.Get(), true},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(CompareBaseObjects(cases[i].lhs, cases[i].rhs), cases[i].equal) << "case " << i;
}

TEST_F(ScriptingObjectsTest, ScriptComponentWithoutInstanceGetsNoTwin)
{
    Object* behaviour = ProduceObject(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(behaviour, nullptr);
    Track(behaviour);
    // Without a script instance there is nothing that could serve as the twin, so the request
    // gives null and leaves nothing cached on the component.
    EXPECT_EQ(GetOrCreateScriptingObject(behaviour), nullptr);
    EXPECT_EQ(behaviour->GetCachedScriptingObject(), nullptr);
}

TEST_F(ScriptingObjectsTest, ScriptComponentTwinIsTheScriptInstanceAndDiesWithIt)
{
    GameObject& gameObject = Make("Scripted");
    MonoBehaviour* behaviour = AddScript(gameObject, "TwinsReceiver");
    ASSERT_NE(behaviour, nullptr);
    managed::Ref<managed::Object> instance(GetOrCreateScriptingObject(behaviour));
    ASSERT_NE(dynamic_cast<TwinsReceiver*>(instance.Get()), nullptr);
    EXPECT_EQ(instance.Get(), behaviour->GetInstance());
    DestroyObjectChecked(behaviour);
    EXPECT_FALSE(IsScriptingObjectAlive(instance.Get()));
}

TEST_F(ScriptingObjectsTest, ClassWithoutOwnManagedClassGetsNearestBase)
{
    // The tag manager has no managed class of its own: its twin is the nearest base's.
    TagManager* tagManager = GetTagManagerPtr();
    ASSERT_NE(tagManager, nullptr);
    ScriptingObjectPtr twin = GetOrCreateScriptingObject(tagManager);
    ASSERT_NE(twin, nullptr);
    // The twin's class has to agree with what the manager recorded for this class ID; the next
    // check then pins that class to the managed Object.
    EXPECT_EQ(ToScriptingClass(twin->GetClass()), Manager().ClassIDToScriptingClass(tagManager->GetCachedClassID()));
    EXPECT_EQ(twin->GetClass(), managed::ClassOf<VelmoEngine::Object>());
}

TEST_F(ScriptingObjectsTest, BindKeepsTheFirstTwin)
{
    GameObject& gameObject = Make("Bound");
    managed::Ref<VelmoEngine::GameObject> first = managed::New<VelmoEngine::GameObject>();
    managed::Ref<VelmoEngine::GameObject> second = managed::New<VelmoEngine::GameObject>();
    EXPECT_EQ(BindScriptingObject(first.Get(), &gameObject), first.Get());
    // The second bind returns the twin already in place and leaves the rejected handle untouched,
    // with ID 0 and a null pointer.
    EXPECT_EQ(BindScriptingObject(second.Get(), &gameObject), first.Get());
    EXPECT_EQ(second->m_InstanceID, 0);
    EXPECT_EQ(second->m_CachedPtr, nullptr);
    // Not an engine handle: refused.
    managed::Ref<managed::String> text = managed::String::FromUtf8("x");
    GameObject& other = Make("Other");
    // Opened just before the refused call, so the single message counted is the one from that
    // call.
    LogCapture capture;
    EXPECT_EQ(BindScriptingObject(text.Get(), &other), nullptr);
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_EQ(other.GetCachedScriptingObject(), nullptr);
}

TEST_F(ScriptingObjectsTest, TrackedReferenceTwinIsMadeOnceAndReleased)
{
    struct Record
    {
        // Zero means that no twin has been made yet. The first request fills the handle, and the
        // release sets it back to 0.
        uintptr_t handle = 0;
        int value = 7;
    } record;
    ScriptingClassPtr klass = ToScriptingClass(ScriptClass("TwinsState"));
    ScriptingObjectPtr twin = TrackedReferenceToScriptingObject(&record, klass);
    ASSERT_NE(twin, nullptr);
    EXPECT_NE(record.handle, 0u);
    EXPECT_EQ(static_cast<VelmoEngine::TrackedReference*>(twin)->m_Ptr, &record);
    EXPECT_EQ(TrackedReferenceToScriptingObject(&record, klass), twin);
    EXPECT_EQ(TrackedReferenceToScriptingObject(nullptr, klass), nullptr);

    // Taken before the release, which gives up the record's handle, because the twin is read once
    // more afterwards.
    managed::Ref<managed::Object> kept(twin);
    ReleaseTrackedReference(&record);
    EXPECT_EQ(record.handle, 0u);
    // The pointer is cleared so that a twin kept by managed code does not go on pointing at a
    // record that may be gone.
    EXPECT_EQ(static_cast<VelmoEngine::TrackedReference*>(kept.Get())->m_Ptr, nullptr);
}

TEST_F(ScriptingObjectsTest, StringConversions)
{
    managed::Ref<managed::String> text = managed::String::FromUtf8("h\xC3\xA9llo");
    EXPECT_EQ(ScriptingStringToEngineString(text.Get()), "h\xC3\xA9llo");
    // The accented letter takes two bytes in UTF-8 but one UTF-16 unit, so the 6 bytes of text
    // have length 5.
    EXPECT_EQ(GetScriptingStringLength(text.Get()), 5);
    EXPECT_EQ(ScriptingStringToEngineString(nullptr), "");
    EXPECT_EQ(GetScriptingStringLength(nullptr), 0);
}
} // namespace
