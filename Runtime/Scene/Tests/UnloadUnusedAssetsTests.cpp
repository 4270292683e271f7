#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>
#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/ScriptingBridgeHooks.h"
#include "Runtime/Scene/Tests/PreloadQueueTestSupport.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Scene/Tests/StandInComponents.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scene/UnloadUnusedAssets.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/Tests/PersistentManagerTestSupport.h"

// A material stand-in: a name and one texture, followed by the remap transfer.
// With loadOnRemap its remap transfer loads the texture (what marking must
// never cause).
class Material : public NamedObject
{
    DECLARE_OBJECT_CLASS(Material, NamedObject, 21)
public:
    Material(MemLabelId label, int mode) : NamedObject(label, mode) {}

    // The order of the fields is also the file layout that WriteMaterialFile builds by hand: first
    // what the base class writes, then the texture reference. The load is compiled only for
    // remapping transfers, so reading or writing a material does not trigger it.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(mainTexture, "m_MainTex");
        if constexpr (TransferFunction::IsRemapping())
            if (loadOnRemap)
                mainTexture.Dereference();
    }

    // Holds an instance ID, which may name a texture that is not loaded yet.
    PPtr<Object> mainTexture;
    bool loadOnRemap = false;
};
IMPLEMENT_OBJECT_CLASS_INLINE(Material)

namespace
{
scenetest::SceneTestClass<Material> s_UnloadMaterialClass;

// Looks only in the table of live objects, so asking does not load anything. Tests keep IDs and
// ask here because a pointer kept across a collection may be dangling.
bool IsLoaded(SInt32 instanceID)
{
    return Object::IDToPointer(instanceID) != nullptr;
}

// The renderer stand-in's shortcut: its game object and its one material.
void MarkStandInRenderer(Object& object, GenericSlowGarbageCollector& collector)
{
    // The cast is unchecked, so this function may run only for classes derived from Renderer. The
    // fixture registers it for MeshRenderer.
    Renderer& renderer = static_cast<Renderer&>(object);
    MarkObjectByID(renderer.GetGameObjectInstanceID(), collector);
    MarkObject(renderer.material0, collector);
}

// The managed side of the collection without a managed runtime: values are
// instance IDs shifted left by one, bit 0 the tag. The statics report
// staticIDs (and one tagged value whose style refers to taggedIDs); a script
// component's walk roots stand for it and report rootIDs[its ID].
class FakeWalkBridge final : public ScriptingBridgeHooks
{
public:
    // Installs itself for its own lifetime and puts the previous hooks back at the end, so bridges
    // must be destroyed in the reverse order of their creation. A local variable in a test does
    // that.
    FakeWalkBridge() : m_Previous(&GetScriptingBridgeHooks()) { SetScriptingBridgeHooks(this); }
    ~FakeWalkBridge() { SetScriptingBridgeHooks(m_Previous); }

    std::vector<SInt32> staticIDs;
    std::vector<SInt32> taggedIDs;
    std::map<SInt32, std::vector<SInt32>> rootIDs;
    // IDs in the order of the calls. Each is recorded before onUnload runs, so the callback
    // already sees its own component listed.
    std::vector<SInt32> unloadCalls;
    std::function<void(Component&)> onUnload;
    int begun = 0;
    int ended = 0;

    // Keeps the callback for the walk functions and hands out its own address as an opaque handle.
    // There is one slot for the callback, so only one walk can be open at a time.
    ScriptingReferenceWalk* BeginReferenceWalk(UInt32, ScriptingReferenceReport report, void* userData) override
    {
        ++begun;
        m_Report = report;
        m_UserData = userData;
        return reinterpret_cast<ScriptingReferenceWalk*>(this);
    }
    void WalkReferencesFromStatics(ScriptingReferenceWalk* walk) override
    {
        for (SInt32 id : staticIDs)
            Report(Encode(id));
        // The value 1 has the tag bit set and no ID in the rest. It stands for the whole taggedIDs
        // list, which is passed on when the collector asks for the value to be resolved.
        if (!taggedIDs.empty())
            Report(reinterpret_cast<void*>(uintptr_t(1)));
    }
    void WalkReferencesFromRoot(managed::Object* root, ScriptingReferenceWalk* walk) override
    {
        // A root without an entry gets an empty list from operator[] and so reports nothing.
        for (SInt32 id : rootIDs[Decode(root)])
            Report(Encode(id));
    }
    void EndReferenceWalk(ScriptingReferenceWalk* walk) override { ++ended; }
    void GetComponentWalkRoots(Component& component, dynamic_array<managed::Object*>& out) override
    {
        // The pointer is only an encoded ID and must not be followed. It comes back through
        // WalkReferencesFromRoot, which decodes it.
        out.push_back(static_cast<managed::Object*>(Encode(component.GetInstanceID())));
    }
    SInt32 ResolveReportedReference(void* value, ReferenceRemapper& remapper) override
    {
        // An even value is a plain encoded ID and is returned to the caller. A tagged one can
        // stand for several references, so each goes through the remapper and the result is 0.
        if ((reinterpret_cast<uintptr_t>(value) & 1) == 0)
            return Decode(value);
        for (SInt32 id : taggedIDs)
            remapper.TransferPPtrData(id);
        return 0;
    }
    void WillUnloadScriptObject(Component& component) override
    {
        // The component must still be found under its ID, which fails if the collector deletes
        // first and notifies afterwards.
        EXPECT_EQ(&component, Object::IDToPointer(component.GetInstanceID())) << "called after the deletion";
        unloadCalls.push_back(component.GetInstanceID());
        if (onUnload)
            onUnload(component);
    }

private:
    // ID 5 becomes 10 and decodes to 5 again. Going through UInt32 keeps negative IDs intact,
    // provided pointers have 64 bits: with 32 the shift would lose the top bit.
    static void* Encode(SInt32 id) { return reinterpret_cast<void*>(uintptr_t(UInt32(id)) << 1); }
    static SInt32 Decode(const void* value) { return static_cast<SInt32>(UInt32(reinterpret_cast<uintptr_t>(value) >> 1)); }
    void Report(void* value) { m_Report(&value, 1, m_UserData); }

    ScriptingBridgeHooks* m_Previous;
    ScriptingReferenceReport m_Report = nullptr;
    void* m_UserData = nullptr;
};

// Game objects and other objects are kept in separate lists because they are torn down
// differently. Both are looked up by ID, so a test is free to let the pass or its own code remove
// any of them first.
class UnloadUnusedAssetsTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // A persistent manager may already exist in the process. Only one created here is cleaned
        // up in TearDown.
        if (GetPersistentManagerPtr() == nullptr)
        {
            InitPersistentManager();
            m_OwnsPersistentManager = true;
        }
        m_Folder = MakeTemporaryFolder("unload");
        ASSERT_FALSE(m_Folder.empty());
        // Has to come before the first collection, which would otherwise run without the
        // renderer's shortcut.
        SetUnloadMarkDependenciesFunction(MeshRenderer::kClassID, &MarkStandInRenderer);
        // Whatever earlier tests left unreferenced goes now, so counts below are this test's.
        Collect();
    }
    void TearDown() override
    {
        SetUnloadMarkDependenciesFunction(MeshRenderer::kClassID, nullptr);
        // The pointer serves only as a map key until its ID proves to be loaded, since the test
        // may have destroyed the game object. Components go with their game object, and the ID
        // lookup in the next loop skips those already gone.
        for (GameObject* gameObject : m_GameObjects)
            if (IsLoaded(m_GameObjectIDs[gameObject]))
                scenetest::DeleteGameObjectForTest(gameObject);
        for (SInt32 id : m_Tracked)
            if (Object* object = Object::IDToPointer(id))
                DeleteObject(object);
        // The manager lets go of its serialized files before they are deleted from disk, and the
        // folder is removed last, once its files are gone.
        if (m_OwnsPersistentManager)
            CleanupPersistentManager();
        else
            GetPersistentManager().UnloadSerializedFiles();
        for (const std::string& path : m_Files)
            DeleteFileOrDirectory(path);
        RemoveTemporaryFolder(m_Folder);
    }

    // Captures the log only for the duration of the pass and returns the console text, so callers
    // can check the summary or ignore it.
    static std::string Collect(bool walkManagedReferences = true)
    {
        LogCapture log;
        UnloadUnusedAssets(walkManagedReferences);
        return log.Console();
    }

    // Nothing refers to the new object, so unless the test links it or sets hide flag 4, the next
    // collection removes it. Only the ID is tracked for that reason.
    template<class T> T* Make(int hideFlags = 0)
    {
        T* object = CreateObjectFromCode<T>();
        object->SetHideFlags(hideFlags);
        m_Tracked.push_back(object->GetInstanceID());
        return object;
    }
    // A loaded (positive) instance ID that no file knows.
    template<class T> T* MakeWithID(SInt32 instanceID)
    {
        T* object = static_cast<T*>(ProduceObject(T::kClassID, instanceID, kMemBaseObject, kCreateObjectDefault));
        m_Tracked.push_back(instanceID);
        return object;
    }
    // A scene game object with a transform and a renderer showing material.
    GameObject* MakeRenderer(Object* material)
    {
        // The list of component names ends with nullptr.
        GameObject* gameObject = CreateGameObject("Renderer", "Transform", "MeshRenderer", nullptr);
        static_cast<Renderer*>(gameObject->QueryComponentExactClassID(MeshRenderer::kClassID))->material0 = material;
        Keep(gameObject);
        return gameObject;
    }
    // Stores the ID while the object is certainly alive, as it cannot be read from the pointer
    // after a deletion.
    void Keep(GameObject* gameObject)
    {
        m_GameObjects.push_back(gameObject);
        m_GameObjectIDs[gameObject] = gameObject->GetInstanceID();
    }

    // A file of a material (local 1) showing a texture (local 2).
    std::string WriteMaterialFile(const std::string& name)
    {
        pmtest::FileBuilder builder;
        std::vector<UInt8> material = NameBytes("mat");
        pmtest::PutU32(material, 0, false); // m_MainTex: this file,
        pmtest::PutU32(material, 2, false); // local identifier 2
        // The local identifiers here must match the reference written above, which points to
        // object 2 of the same file.
        builder.objects = {{1, Material::kClassID, material}, {2, Texture2D::kClassID, NameBytes("tex")}};
        std::vector<UInt8> bytes = builder.Build();
        std::string path = m_Folder + "/" + name;
        EXPECT_TRUE(WriteBytesToFile(bytes.data(), static_cast<SInt32>(bytes.size()), path));
        m_Files.push_back(path);
        return path;
    }
    static std::vector<UInt8> NameBytes(const char* name)
    {
        Texture2D* named = CreateObjectFromCode<Texture2D>();
        named->SetName(name);
        dynamic_array<UInt8> bytes = WriteObjectToBytes(*named);
        DeleteObject(named);
        return std::vector<UInt8>(bytes.begin(), bytes.end());
    }
    // Gives the instance ID for an object in a file without loading the object, so a reference can
    // be set up while its target is still absent.
    static SInt32 IDOf(const std::string& path, SInt32 localIdentifier)
    {
        return GetPersistentManager().GetInstanceIDFromPathAndFileID(path, localIdentifier);
    }

    bool m_OwnsPersistentManager = false;
    std::string m_Folder;
    std::vector<std::string> m_Files;
    std::vector<SInt32> m_Tracked;
    std::vector<GameObject*> m_GameObjects;
    std::map<GameObject*, SInt32> m_GameObjectIDs;
};
} // namespace

TEST_F(UnloadUnusedAssetsTest, AnUnreferencedTextureIsUnloadedWithTheTwoConsoleLines)
{
    const SInt32 texture = Make<Texture2D>()->GetInstanceID();
    // Counted with the texture still alive, so the log must report one object fewer. SetUp has
    // already cleared older leftovers, which is why exactly 1 asset is unloaded.
    const size_t before = Object::GetInstanceIDMap()->Size();

    const std::string console = Collect();

    EXPECT_FALSE(IsLoaded(texture));
    const std::string first = "\nUnloading 1 unused Assets to reduce memory usage. Loaded Objects now: " +
                              std::to_string(before - 1) + ".\n";
    const size_t at = console.find(first);
    ASSERT_NE(std::string::npos, at) << console;
    const std::string number = "[0-9]+\\.[0-9]{6}";
    const std::regex second("Total: " + number + " ms \\(FindLiveObjects: " + number + " ms CreateObjectMapping: " +
                            number + " ms MarkObjects: " + number + " ms  DeleteObjects: " + number + " ms\\)\n\n");
    // regex_match has to cover everything after the first line, so any further output makes the
    // test fail too.
    EXPECT_TRUE(std::regex_match(console.substr(at + first.size()), second)) << console;
}

TEST_F(UnloadUnusedAssetsTest, ATextureHeldByAMaterialOfASceneRendererSurvivesUntilTheRendererGoes)
{
    const std::string path = WriteMaterialFile("materials.assets");
    // Dereferencing loads the material from the file. Its texture is loaded separately a few lines
    // below, before the renderer is created.
    Material* material = PPtr<Material>::Dereference(IDOf(path, 1));
    ASSERT_NE(nullptr, material);
    const SInt32 materialID = material->GetInstanceID();
    const SInt32 textureID = material->mainTexture.GetInstanceID();
    ASSERT_NE(nullptr, material->mainTexture.Dereference());
    GameObject* gameObject = MakeRenderer(material);

    Collect();
    EXPECT_TRUE(IsLoaded(materialID));
    EXPECT_TRUE(IsLoaded(textureID));
    EXPECT_TRUE(GetPersistentManager().IsFileLoaded(path));

    // Removes the only holder of the chain from renderer to material to texture. The next pass
    // must then drop both assets and, with nothing left from it, close the file. The count of 2
    // covers the material and texture, not the destroyed game object.
    DestroyObjectChecked(gameObject);
    const std::string console = Collect();
    EXPECT_FALSE(IsLoaded(materialID));
    EXPECT_FALSE(IsLoaded(textureID));
    EXPECT_FALSE(GetPersistentManager().IsFileLoaded(path));
    EXPECT_NE(std::string::npos, console.find("Unloading 2 unused Assets")) << console;
    // Unloaded, not destroyed: the file gives the material again.
    EXPECT_NE(nullptr, PPtr<Material>::Dereference(materialID));
}

TEST_F(UnloadUnusedAssetsTest, LoadedIdentifiersResolveBelowAndAbove64000)
{
    struct Case
    {
        SInt32 material, texture, unreferenced;
    };
    // Every ID is used once, so no case can meet an object left by another. The second case pairs
    // a material at 64000 with a texture below it, so one collection has to resolve both ranges.
    const Case cases[] = {
        {50000, 50002, 50004},          // the direct table
        {64000, 50006, 50008},          // the map, small IDs with it
        {64002, 64004, 64006},
        {2000000, 2000002, 2000004},
    };
    for (const Case& c : cases)
    {
        Material* material = MakeWithID<Material>(c.material);
        material->mainTexture = MakeWithID<Texture2D>(c.texture);
        // The control object: it must go in the first pass, which shows that the other two
        // survived because of the reference and not because nothing was collected.
        MakeWithID<Texture2D>(c.unreferenced);
        GameObject* gameObject = MakeRenderer(material);

        Collect();
        EXPECT_TRUE(IsLoaded(c.material)) << c.material;
        EXPECT_TRUE(IsLoaded(c.texture)) << c.material;
        EXPECT_FALSE(IsLoaded(c.unreferenced)) << c.material;

        DestroyObjectChecked(gameObject);
        Collect();
        EXPECT_FALSE(IsLoaded(c.material)) << c.material;
        EXPECT_FALSE(IsLoaded(c.texture)) << c.material;
    }
}

TEST_F(UnloadUnusedAssetsTest, RunTimeGameObjectsAndTransformsAreNeverDeleted)
{
    GameObject* lonely = CreateGameObject("Lonely", "Transform", nullptr);
    Keep(lonely);
    // Has no transform and, like the other one, nothing refers to it. Both must survive as roots
    // in their own right.
    GameObject* bare = CreateObjectFromCode<GameObject>();
    Keep(bare);
    const SInt32 transform = lonely->GetTransformComponent()->GetInstanceID();

    Collect();
    EXPECT_TRUE(IsLoaded(m_GameObjectIDs[lonely]));
    EXPECT_TRUE(IsLoaded(m_GameObjectIDs[bare]));
    EXPECT_TRUE(IsLoaded(transform));
}

TEST_F(UnloadUnusedAssetsTest, HideFlag4KeepsAnAsset)
{
    const int flags[] = {0, 1, 2, 4, 5, 12};
    for (int hideFlags : flags)
    {
        const SInt32 texture = Make<Texture2D>(hideFlags)->GetInstanceID();
        Collect();
        // Only the bit with value 4 counts: 5 = 4 + 1 and 12 = 8 + 4 keep the texture, while 0, 1
        // and 2 do not. Kept textures remain loaded in later rounds, which does no harm because
        // each round checks its own ID.
        EXPECT_EQ((hideFlags & 4) != 0, IsLoaded(texture)) << hideFlags;
    }
}

TEST_F(UnloadUnusedAssetsTest, AnAssetLoadedWhileMarkingIsReportedAndSurvives)
{
    const std::string path = WriteMaterialFile("loading.assets");
    // Flag 4 keeps the loader alive, so marking visits its references. The visit dereferences a
    // texture that is so far only an ID, which makes it load in the middle of the pass.
    Material* loader = Make<Material>(4);
    loader->mainTexture.SetInstanceID(IDOf(path, 2));
    loader->loadOnRemap = true;
    ASSERT_FALSE(IsLoaded(loader->mainTexture.GetInstanceID()));

    // Captured here instead of through Collect because the test needs the type of each log entry,
    // not just the text.
    LogCapture log;
    UnloadUnusedAssets(true);
    EXPECT_TRUE(IsLoaded(loader->mainTexture.GetInstanceID()));
    int errors = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.type == kLogTypeError)
        {
            ++errors;
            EXPECT_EQ("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.",
                      entry.message);
        }
    EXPECT_EQ(1, errors);
    // The texture came from the file and not from Make, so it has to be added by hand for TearDown
    // to delete it.
    m_Tracked.push_back(loader->mainTexture.GetInstanceID());
}

TEST_F(UnloadUnusedAssetsTest, ScriptObjectsGetTheirDisableCallsBeforeDeletionAndOneDestroyedMeanwhileIsSkipped)
{
    FakeWalkBridge bridge;
    const SInt32 scripts[] = {Make<MonoBehaviour>()->GetInstanceID(), Make<MonoBehaviour>()->GetInstanceID(),
                              Make<MonoBehaviour>()->GetInstanceID()};
    GameObject* gameObject = CreateGameObject("Scripted", "Transform", nullptr);
    Keep(gameObject);
    MonoBehaviour* attached = Make<MonoBehaviour>();
    // Being attached to a live game object is what separates this script from the three loose
    // ones. It must be neither unloaded nor notified.
    gameObject->AttachComponentQuiet(*attached);
    // The first call destroys another script object that has not had its call.
    SInt32 destroyed = 0;
    // Acts on the first call only and picks the first other script in the array. If scripts[0] is
    // notified first, scripts[1] is deleted while the pass is still working through its list.
    bridge.onUnload = [&](Component& component) {
        if (destroyed != 0)
            return;
        for (SInt32 id : scripts)
            if (id != component.GetInstanceID())
            {
                destroyed = id;
                DeleteObject(Object::IDToPointer(id));
                return;
            }
    };

    Collect();
    // Three loose scripts minus the one destroyed during the first call leaves two calls. A third
    // would mean that the destroyed or the attached script was notified.
    ASSERT_EQ(2u, bridge.unloadCalls.size());
    for (SInt32 called : bridge.unloadCalls)
        EXPECT_NE(destroyed, called);
    for (SInt32 id : scripts)
        EXPECT_FALSE(IsLoaded(id));
    EXPECT_TRUE(IsLoaded(attached->GetInstanceID()));
}

TEST_F(UnloadUnusedAssetsTest, ManagedReportsKeepAssetsOnlyWhenManagedReferencesAreWalked)
{
    for (bool walk : {false, true})
    {
        // A fresh bridge for each round starts its counters at zero and has no IDs left over from
        // the round before.
        FakeWalkBridge bridge;
        const SInt32 byStatic = Make<Texture2D>()->GetInstanceID();
        const SInt32 byScript = Make<Texture2D>()->GetInstanceID();
        const SInt32 byStyle = Make<Texture2D>()->GetInstanceID();
        Material* heldByStatic = Make<Material>();
        heldByStatic->mainTexture.SetInstanceID(byStatic);
        const SInt32 heldByStaticID = heldByStatic->GetInstanceID();  // the material may be gone after the pass
        GameObject* gameObject = CreateGameObject("Scripted", "Transform", nullptr);
        Keep(gameObject);
        MonoBehaviour* script = Make<MonoBehaviour>();
        gameObject->AttachComponentQuiet(*script);
        // Three ways to be held: the static names a material that leads on to byStatic, the
        // script's root names byScript, and the tagged value leads to byStyle. No native object
        // refers to any of them, so without the walk all must go.
        bridge.staticIDs = {heldByStaticID};
        bridge.rootIDs[script->GetInstanceID()] = {byScript};
        bridge.taggedIDs = {byStyle};

        Collect(walk);
        // Without managed references no walk may be opened at all. With them there is exactly one,
        // and it must be closed again.
        EXPECT_EQ(walk ? 1 : 0, bridge.begun);
        EXPECT_EQ(bridge.begun, bridge.ended);
        EXPECT_EQ(walk, IsLoaded(heldByStaticID));
        EXPECT_EQ(walk, IsLoaded(byStatic)) << "followed from what the walk reported";
        EXPECT_EQ(walk, IsLoaded(byScript));
        EXPECT_EQ(walk, IsLoaded(byStyle));
    }
}

TEST_F(UnloadUnusedAssetsTest, TheBuiltInShortcutsAreNotReplaced)
{
    LogCapture log;
    // The first call names a class with a built-in shortcut and the second passes the class count
    // as an ID. Both must be refused with one log entry each: if the first were accepted, the
    // function would cast a GameObject to Renderer.
    SetUnloadMarkDependenciesFunction(GameObject::kClassID, &MarkStandInRenderer);
    SetUnloadMarkDependenciesFunction(kClassIDCount, &MarkStandInRenderer);
    EXPECT_EQ(2u, log.Count());
}


TEST_F(UnloadUnusedAssetsTest, TheOperationCollectsInItsMainThreadStep)
{
    const SInt32 texture = Make<Texture2D>()->GetInstanceID();
    {
        scenetest::HoldingPreloadQueue queue;
        UnloadUnusedAssetsOperation* operation = CreateUnloadUnusedAssetsOperation();
        ASSERT_EQ(1u, queue.queued.size());
        // One reference belongs to the queue and one to the caller.
        EXPECT_EQ(2, operation->GetRefCount());
        EXPECT_FALSE(operation->IsDone());
        EXPECT_EQ(0.0f, operation->GetProgress());
        EXPECT_TRUE(IsLoaded(texture));
        // Perform must leave the texture alone. The collection happens only in
        // IntegrateMainThread, and completion and progress change with it.
        operation->Perform();
        EXPECT_TRUE(IsLoaded(texture));
        ASSERT_TRUE(operation->HasIntegrateMainThread());
        EXPECT_FALSE(operation->MustCompleteNextFrame());
        LogCapture log;
        EXPECT_TRUE(operation->IntegrateMainThread());
        EXPECT_FALSE(IsLoaded(texture));
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(1.0f, operation->GetProgress());
        // Drops both references, the caller's and the one counted for the queue.
        operation->Release();
        operation->Release();
    }
    // Without a player the step runs at once.
    const SInt32 other = Make<Texture2D>()->GetInstanceID();
    LogCapture log;
    // The queue has gone out of scope by now, so creating the operation already does the
    // collection. It returns finished, with the caller's reference as the only one.
    UnloadUnusedAssetsOperation* operation = CreateUnloadUnusedAssetsOperation();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(1, operation->GetRefCount());
    EXPECT_FALSE(IsLoaded(other));
    operation->Release();
}
