// The unused-asset collection with the managed runtime: what scripts hold
// (statics, fields of live scripts, coroutine frames, registered GUI styles)
// keeps its assets; the script call and its AsyncOperation.
#include "Runtime/Mono/Tests/TwinsTestSupport.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/GC.h"
#include "Platform/Managed/Liveness.h"
#include "Platform/Managed/Routine.h"
#include "Runtime/Core/Transfer/ReferenceRemapper.h"
#include "Runtime/Mono/Bindings/ScriptBindingHooks.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptFieldNativeObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scene/Tests/PreloadQueueTestSupport.h"
#include "Runtime/Scene/UnloadUnusedAssets.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/ApplicationCalls.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Core/ResourcesCalls.h"

using namespace twinstest;
namespace EC = VelmoEngine::EngineCall;
using managed::Ref;

namespace
{
// Holds assets in a field and in the frame of its coroutine.
class AssetHolder : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", AssetHolder, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, m_Asset)

public:
    Ref<managed::IEnumerator> HoldInFrame(Ref<VelmoEngine::Object> asset)
    {
        // The parameter lives in the coroutine frame and is read after the yield, so a coroutine
        // suspended here still holds the asset. The entry is logged if something resumes it past
        // this point.
        co_yield nullptr;
        Calls().push_back(asset ? "held" : "lost");
    }

    Ref<VelmoEngine::Object> m_Asset;
};

// A record holding an asset, kept boxed.
struct HeldAsset
{
    Ref<VelmoEngine::Object> asset;
};

class AssetStatics : public managed::Object
{
public:
    static Ref<VelmoEngine::Object> s_Asset;
    static Ref<managed::Object> s_Style;
};
Ref<VelmoEngine::Object> AssetStatics::s_Asset;
Ref<managed::Object> AssetStatics::s_Style;

class DisabledData : public VelmoEngine::ScriptableObject
{
    VELMO_SCRIPT("", DisabledData, VelmoEngine::ScriptableObject)
    VELMO_FIELDS(managed::kFieldPublic, m_Other)

public:
    void OnDisable() { Calls().push_back("disable"); }

    Ref<VelmoEngine::Object> m_Other;
};

monotest::ScriptImageRegistration s_UnloadScripts(kImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<AssetHolder, DisabledData>(image);
    managed::ClassBuilder<AssetStatics>(image, "", "AssetStatics")
        .StaticField<&AssetStatics::s_Asset>("s_Asset")
        .StaticField<&AssetStatics::s_Style>("s_Style");
    managed::ClassBuilder<HeldAsset>(image, "", "HeldAsset").Field<&HeldAsset::asset>("asset");
});

// A native GUI style as the fake GUI module sees it: eight backgrounds and a font.
struct FakeNativeStyle
{
    SInt32 references[9] = {};
};

class FakeNativeObjects final : public ScriptFieldNativeObjects
{
public:
    // The member initializer saves the installed object before the body replaces it, and the
    // destructor puts it back. Instances therefore have to end in reverse order of their creation,
    // as locals do.
    FakeNativeObjects() : m_Previous(&GetScriptFieldNativeObjects()) { SetScriptFieldNativeObjects(this); }
    ~FakeNativeObjects() { SetScriptFieldNativeObjects(m_Previous); }
    bool IsAvailable(ScriptNativeKind) override { return true; }
    void RemapReferences(ScriptNativeKind kind, void* value, ReferenceRemapper& remapper) override
    {
        // A failed ASSERT returns from this function, so a value of another kind is never read as
        // a FakeNativeStyle.
        ASSERT_EQ(ScriptNativeKind::kGUIStyle, kind);
        for (SInt32& id : static_cast<FakeNativeStyle*>(value)->references)
            remapper.TransferPPtrData(id);
    }

private:
    ScriptFieldNativeObjects* m_Previous;
};


// Runs the collection against assets made at run time. Instance IDs stand for the assets between
// steps, because a pointer would be stale once an asset is unloaded, while the ID of an unloaded
// asset simply resolves to null.
class UnloadUnusedAssetsScriptTest : public TwinsTest
{
protected:
    void SetUp() override
    {
        TwinsTest::SetUp();
        // Clears out what earlier tests left unreferenced, so the test's own collections start
        // from a settled state.
        Collect();
    }
    void TearDown() override
    {
        // Statics outlive the fixture, so a value left here would keep its object into the next
        // test.
        AssetStatics::s_Asset.Reset();
        AssetStatics::s_Style.Reset();
        TwinsTest::TearDown();
    }
    static void Collect()
    {
        LogCapture quiet;
        // Passing true includes the walk over managed references;
        // WithoutTheWalkAStaticKeepsNothing passes false to leave it out.
        UnloadUnusedAssets(true);
    }
    // A text asset made at run time; its ID.
    SInt32 MakeAsset()
    {
        Object* asset = ProduceObject(49, 0, kMemBaseObject, kCreateObjectDefault);
        Track(asset);
        return asset->GetInstanceID();
    }
    static Ref<VelmoEngine::Object> TwinOf(SInt32 instanceID)
    {
        // The returned Ref itself counts as a holder; callers store it in the place under test or
        // let it go before collecting.
        return Ref<VelmoEngine::Object>(
            static_cast<VelmoEngine::Object*>(AsEngineObjectHandle(GetOrCreateScriptingObject(Object::IDToPointer(instanceID)))));
    }
    static bool IsLoaded(SInt32 instanceID) { return Object::IDToPointer(instanceID) != nullptr; }

    // A new script object of DisabledData (with its script, which its disable call needs); its instance.
    Ref<managed::Object> MakeData()
    {
        // The script is made once per test, as GoogleTest builds a new fixture for each, and a
        // second call reuses it. It is tracked ahead of the data objects, so the backward TearDown
        // destroys them while the script still exists.
        if (m_DataScript == nullptr)
        {
            m_DataScript = CreateObjectFromCode<MonoScript>();
            m_DataScript->Init("", "DisabledData", "", EngineString(kImage) + ".dll", false);
            m_DataScript->Rebuild();
            Track(m_DataScript);
        }
        Ref<managed::Object> data = EC::ScriptableObject_CreateInstanceFromType(TypeOf(ScriptClass("DisabledData")));
        Track(GetCachedPtrFromScriptingObject(data.Get()));
        return data;
    }
    static DisabledData& AsData(const Ref<managed::Object>& data) { return *static_cast<DisabledData*>(data.Get()); }

    MonoScript* m_DataScript = nullptr;
};
} // namespace

TEST_F(UnloadUnusedAssetsScriptTest, WhatScriptsHoldSurvivesUntilTheyLetGo)
{
    GameObject& gameObject = Make("Holder");
    MonoBehaviour* behaviour = AddScript(gameObject, "AssetHolder");
    ASSERT_NE(nullptr, behaviour);
    AssetHolder* holder = static_cast<AssetHolder*>(behaviour->GetInstance());

    struct Case
    {
        const char* name;
        std::function<void(SInt32)> hold;
        std::function<void()> release;
    };
    const Case cases[] = {
        {"a static", [](SInt32 id) { AssetStatics::s_Asset = TwinOf(id); }, [] { AssetStatics::s_Asset.Reset(); }},
        {"a boxed record in a static Hashtable",
         [](SInt32 id) {
             Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
             // The collection has to get from the static to the table, from there to the box, and
             // through the record's field to the asset.
             table->Set(managed::String::FromUtf8("held"), managed::Box(HeldAsset{TwinOf(id)}));
             AssetStatics::s_Style = table;
         },
         [] { AssetStatics::s_Style.Reset(); }},
        {"a live script's field", [&](SInt32 id) { holder->m_Asset = TwinOf(id); }, [&] { holder->m_Asset.Reset(); }},
        {"a coroutine's local",
         [&](SInt32 id) { ASSERT_NE(nullptr, behaviour->CreateCoroutine(managed::ObjectOf(holder->HoldInFrame(TwinOf(id)).Get()), nullptr)); },
         [&] { behaviour->StopAllCoroutines(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SInt32 asset = MakeAsset();
        // The Ref made by TwinOf is a temporary, so after this call the place under test is the
        // sole holder.
        c.hold(asset);
        Collect();
        EXPECT_TRUE(IsLoaded(asset));
        c.release();
        // Nothing has changed but the release, so an asset still loaded after this would mean that
        // something other than the named holder keeps it.
        Collect();
        EXPECT_FALSE(IsLoaded(asset));
    }
}

TEST_F(UnloadUnusedAssetsScriptTest, WithoutTheWalkAStaticKeepsNothing)
{
    const SInt32 asset = MakeAsset();
    AssetStatics::s_Asset = TwinOf(asset);
    LogCapture quiet;
    UnloadUnusedAssets(false);
    EXPECT_FALSE(IsLoaded(asset));
    // Nobody reset this Ref; it tests false because the native object behind it is gone.
    EXPECT_FALSE(AssetStatics::s_Asset);
}

TEST_F(UnloadUnusedAssetsScriptTest, ARegisteredGUIStyleKeepsItsBackgroundsAndFont)
{
    FakeNativeObjects natives;
    // The style's IDs sit in native memory, so the class has to be marked to report them for the
    // collection to see them.
    managed::SetReportToAssetCollection(managed::ClassOf<VelmoEngine::GUIStyle>());
    Ref<managed::Object> style = ScriptingInstantiateObject(ToScriptingClass(managed::ClassOf<VelmoEngine::GUIStyle>()));
    auto* wrapper = dynamic_cast<VelmoEngine::GUIStyle*>(style.Get());
    ASSERT_NE(nullptr, wrapper);
    // The static keeps the wrapper alive through both rounds, so the outcome depends on m_Ptr
    // alone.
    AssetStatics::s_Style = style;
    FakeNativeStyle native;

    // With its native style the report marks the style's references; a wrapper without one reports nothing.
    for (bool withNative : {true, false})
    {
        SCOPED_TRACE(withNative);
        const SInt32 background = MakeAsset();
        const SInt32 font = MakeAsset();
        native.references[3] = background;
        native.references[8] = font;
        // Round one reports both IDs and both assets stay; round two has new assets and a null
        // m_Ptr, so both go. It also ends with the wrapper no longer pointing at the local native,
        // before that local goes out of scope.
        wrapper->m_Ptr = withNative ? &native : nullptr;
        Collect();
        EXPECT_EQ(withNative, IsLoaded(background));
        EXPECT_EQ(withNative, IsLoaded(font));
    }
}

TEST_F(UnloadUnusedAssetsScriptTest, AnUnreferencedScriptObjectIsDisabledThenUnloaded)
{
    SInt32 id = 0;
    {
        // The Ref is confined to this block, so that the collection after it finds no holder. The
        // ID is kept outside to ask about the object afterwards.
        Ref<managed::Object> data = MakeData();
        ASSERT_NE(nullptr, data.Get());
        id = GetInstanceIDFromScriptingObject(data.Get());
        Collect();
        EXPECT_TRUE(IsLoaded(id)) << "held by this test";
        EXPECT_EQ("", JoinedCalls());
    }
    Collect();
    EXPECT_FALSE(IsLoaded(id));
    EXPECT_EQ("disable", JoinedCalls());
}

TEST_F(UnloadUnusedAssetsScriptTest, ScriptObjectsHoldingOnlyEachOtherGoOneHeldFromOutsideKeepsWhatItHolds)
{
    SInt32 first = 0;
    SInt32 second = 0;
    {
        Ref<managed::Object> a = MakeData();
        Ref<managed::Object> b = MakeData();
        first = GetInstanceIDFromScriptingObject(a.Get());
        second = GetInstanceIDFromScriptingObject(b.Get());
        AsData(a).m_Other = Ref<VelmoEngine::Object>(&AsData(b));
        AsData(b).m_Other = Ref<VelmoEngine::Object>(&AsData(a));
        // From here b's object is reachable through a's m_Other alone.
        b.Reset();
        // a, held here, keeps b through its field.
        Collect();
        EXPECT_TRUE(IsLoaded(first));
        EXPECT_TRUE(IsLoaded(second));
    }
    // The cycle alone keeps neither.
    Collect();
    EXPECT_FALSE(IsLoaded(first));
    EXPECT_FALSE(IsLoaded(second));
    // One entry for each of the two; the entries are equal, so the order of unloading is not
    // tested.
    EXPECT_EQ("disable,disable", JoinedCalls());
}

TEST_F(UnloadUnusedAssetsScriptTest, TheScriptCallReturnsAnAsyncOperationThatReleasesItsReference)
{
    const SInt32 asset = MakeAsset();
    // The queue holds the operation instead of running it, so the test can look at the state
    // before integration and then drive it by hand.
    scenetest::HoldingPreloadQueue queue;
    Ref<managed::Object> handle = EC::Resources_UnloadUnusedAssets();
    auto* operation = dynamic_cast<VelmoEngine::AsyncOperation*>(handle.Get());
    ASSERT_NE(nullptr, operation);
    ASSERT_EQ(1u, queue.queued.size());
    PreloadManagerOperation* native = queue.queued[0];
    EXPECT_EQ(static_cast<::AsyncOperation*>(native), operation->m_Ptr);
    // One reference belongs to the managed wrapper, the other is given back by the Release at the
    // end of the test.
    EXPECT_EQ(2, native->GetRefCount());
    EXPECT_FALSE(operation->get_isDone());
    EXPECT_EQ(0.0f, operation->get_progress());
    EXPECT_TRUE(IsLoaded(asset));

    {
        LogCapture quiet;
        // Integration does the unloading: progress goes from 0 to 1 and isDone turns true in this
        // one call.
        native->IntegrateMainThread();
    }
    EXPECT_FALSE(IsLoaded(asset));
    EXPECT_TRUE(operation->get_isDone());
    EXPECT_EQ(1.0f, operation->get_progress());

    handle.Reset();
    // Dropping the handle does not release the native reference by itself; the finalizer does,
    // taking the count from 2 to 1. The operation pointer must not be used from here on.
    managed::RunPendingFinalizers();
    EXPECT_EQ(1, native->GetRefCount()) << "the finalizer gave the script's reference back";
    native->Release();
}

TEST_F(UnloadUnusedAssetsScriptTest, TheScriptCallTakesItsOperationFromTheBindingHooks)
{
    struct NoOperation final : ScriptBindingHooks
    {
        AsyncOperation* CreateUnloadUnusedAssetsOperation() override
        {
            ++asked;
            return nullptr;
        }
        int asked = 0;
    } hooks;
    ScriptBindingHooks* saved = &GetScriptBindingHooks();
    SetScriptBindingHooks(&hooks);
    scenetest::HoldingPreloadQueue queue;
    EXPECT_EQ(EC::Resources_UnloadUnusedAssets().Get(), nullptr);
    // The saved hooks go back in before the local ones go out of scope.
    SetScriptBindingHooks(saved);
    EXPECT_EQ(hooks.asked, 1);
    EXPECT_TRUE(queue.queued.empty());
}

TEST_F(UnloadUnusedAssetsScriptTest, TheBridgeAnswersNullsAsTheDefaults)
{
    ScriptingBridgeHooks& bridge = GetScriptingBridgeHooks();
    ReferenceRemapper remapper(0, false);
    EXPECT_EQ(0, bridge.ResolveReportedReference(nullptr, remapper));
    // Address 1 cannot be read, so the 0 has to come back without following the pointer.
    EXPECT_EQ(0, bridge.ResolveReportedReference(reinterpret_cast<void*>(uintptr_t(1)), remapper));
    bridge.WalkReferencesFromStatics(nullptr);
    bridge.WalkReferencesFromRoot(nullptr, nullptr);
    bridge.EndReferenceWalk(nullptr);
    Object* candidates[] = {nullptr};
    dynamic_array<int> held(kMemTempAlloc);
    // The one candidate is null, so there is no twin to report and held stays empty.
    bridge.FindTwinsHeldElsewhere(candidates, 1, held);
    EXPECT_TRUE(held.empty());
    GameObject& gameObject = Make("Plain");
    // A Transform has no script behind it, which gives script ID 0 and no walk roots.
    EXPECT_EQ(0, bridge.GetComponentScriptInstanceID(*gameObject.GetTransformComponent()));
    dynamic_array<managed::Object*> roots(kMemTempAlloc);
    bridge.GetComponentWalkRoots(*gameObject.GetTransformComponent(), roots);
    EXPECT_TRUE(roots.empty());
}
