// The renderer base: scene membership through the flush, the became-visible
// and became-invisible messages, materials and subset indices, the sorting
// key, lightmap indices, property-block hashes, the renderer animation
// bindings and the renderer messages.
#include <gtest/gtest.h>
#include <functional>
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/TagManager.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Mesh/MeshCombiner.h"
#include "Runtime/Mesh/RendererAnimationBinding.h"
#include "Runtime/Mesh/Tests/RendererTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

using renderertest::RendererTest;

namespace
{
class RendererBaseTest : public RendererTest
{
protected:
    // Object events the renderer raised (0 became visible, 1 left or became invisible).
    static void RecordEvent(void* userData, Object*, int eventType)
    {
        // userData is the vector given to AddEvent, so that vector has to outlive the
        // registration.
        static_cast<std::vector<int>*>(userData)->push_back(eventType);
    }
    MeshRenderer& MakeRenderer(GameObject*& go)
    {
        // The filter is added along with the renderer so that a test can give it a mesh through
        // go, which is set for the caller.
        go = &MakeGameObject("MeshFilter", "MeshRenderer");
        return Get<MeshRenderer>(*go);
    }
};
} // namespace

TEST_F(RendererBaseTest, JoinsAtTheFlushAndLeavesAtOnceWhenDisabled)
{
    GameObject* go = nullptr;
    MeshRenderer& renderer = MakeRenderer(go);
    EXPECT_FALSE(renderer.IsInScene());
    // Creation queues the renderer but does not add it: the scene gets its node only in the flush
    // below.
    EXPECT_TRUE(renderer.IsInPendingList());
    Renderer::UpdateAllPendingRenderers();
    ASSERT_TRUE(renderer.IsInScene());
    EXPECT_FALSE(renderer.IsInPendingList());
    ASSERT_EQ(Scene().nodes.size(), 1u);
    // The node stores a BaseRenderer pointer, so the address is converted to that base before
    // comparing; the two need not be equal as raw addresses.
    EXPECT_EQ(Scene().nodes[0].renderer, static_cast<BaseRenderer*>(&renderer));

    std::vector<int> events;
    renderer.AddEvent(&RecordEvent, &events);
    Scene().NotifyVisible(renderer.GetSceneHandle());
    EXPECT_TRUE(renderer.IsVisibleInScene());
    // Disabling does not wait for a flush. The node is gone when the call returns, so the scene
    // never holds a disabled renderer in between.
    renderer.SetEnabled(false);
    EXPECT_FALSE(renderer.IsInScene());
    EXPECT_TRUE(Scene().nodes.empty());
    EXPECT_FALSE(renderer.IsVisibleInScene());
    // Became visible, became invisible (left while visible), then the leave itself.
    EXPECT_EQ(events, (std::vector<int>{0, 1, 1}));
    // The vector dies with this test body, before TearDown destroys the renderer. An event raised
    // by that later leave would write into a dead vector.
    renderer.RemoveEvent(&RecordEvent, &events);

    // Enabling is the opposite of disabling: it only queues, and the renderer joins at the next
    // flush.
    renderer.SetEnabled(true);
    EXPECT_FALSE(renderer.IsInScene());
    Renderer::UpdateAllPendingRenderers();
    EXPECT_TRUE(renderer.IsInScene());
}

TEST_F(RendererBaseTest, InactiveGameObjectNeverEntersAndRemovalTellsTheMovedRenderer)
{
    GameObject* first = nullptr;
    GameObject* second = nullptr;
    GameObject* third = nullptr;
    MeshRenderer& a = MakeRenderer(first);
    MeshRenderer& b = MakeRenderer(second);
    MeshRenderer& c = MakeRenderer(third);
    // Deactivated while still queued, so the flush must pass c over although it was created like
    // the other two.
    third->SetActive(0);
    Renderer::UpdateAllPendingRenderers();
    EXPECT_FALSE(c.IsInScene());
    ASSERT_TRUE(a.IsInScene() && b.IsInScene());
    // Both handles are read before the removal because it may change b's.
    const SceneHandle handleOfB = b.GetSceneHandle();
    const SceneHandle handleOfA = a.GetSceneHandle();
    // The flush takes the newest first: whichever sits first moves on removal.
    first->SetActive(0);
    EXPECT_FALSE(a.IsInScene());
    EXPECT_EQ(Scene().nodes.size(), 1u);
    // Two nodes use handles 0 and 1, and the survivor must end at 0. Either b was there already,
    // or the scene moved its node from 1 to 0 and passed it the new handle through SetSceneHandle.
    EXPECT_EQ(b.GetSceneHandle(), std::min(handleOfA, handleOfB));
    EXPECT_EQ(Scene().nodes[b.GetSceneHandle()].renderer, static_cast<BaseRenderer*>(&b));
}

// Changes the pending list from inside the flush that is walking it. A walk that kept a pointer to
// the next entry across AddRenderer would go on to a, which has just been unlinked.
TEST_F(RendererBaseTest, FlushSurvivesRenderersUnlinkedOrQueuedDuringIt)
{
    GameObject* first = nullptr;
    GameObject* second = nullptr;
    MeshRenderer& a = MakeRenderer(first);
    MeshRenderer& b = MakeRenderer(second);
    // The newest is flushed first: b joins, and meanwhile a leaves the list
    // and b queues itself again.
    Scene().onAdd = [&](Renderer& added) {
        // onAdd runs at the start of AddRenderer, before b has a node or a handle, so b is queued
        // again in the middle of its own join.
        if (&added == &b)
        {
            a.SetNeedsSceneUpdate(false);
            b.SetNeedsSceneUpdate(true);
        }
    };
    Renderer::UpdateAllPendingRenderers();
    // Cleared so that the second flush does not queue b once more.
    Scene().onAdd = nullptr;
    EXPECT_TRUE(b.IsInScene());
    EXPECT_FALSE(a.IsInScene());
    EXPECT_TRUE(b.IsInPendingList()); // for the next flush
    Renderer::UpdateAllPendingRenderers();
    // Still one node: b was already in the scene and must not be added twice, and a left the list
    // without being queued again.
    EXPECT_EQ(Scene().nodes.size(), 1u);
}

TEST_F(RendererBaseTest, ARendererDeletedOutrightLeavesTheScene)
{
    GameObject* go = nullptr;
    MeshRenderer& renderer = MakeRenderer(go);
    Renderer::UpdateAllPendingRenderers();
    ASSERT_EQ(Scene().nodes.size(), 1u);
    // Destroys the component alone, without its game object. The scene's node holds a plain
    // pointer, which would dangle if the renderer did not take itself out.
    DestroyObjectChecked(&renderer);
    EXPECT_TRUE(Scene().nodes.empty());
}

TEST_F(RendererBaseTest, RefusedAddKeepsTheRendererOutUntilItsNextUpdate)
{
    GameObject* go = nullptr;
    MeshRenderer& renderer = MakeRenderer(go);
    Scene().refuseAdds = true;
    Renderer::UpdateAllPendingRenderers();
    EXPECT_FALSE(renderer.IsInScene());
    Scene().refuseAdds = false;
    // Queued explicitly, so that the next flush tries the add again now that the scene accepts it.
    renderer.SetNeedsSceneUpdate(true);
    Renderer::UpdateAllPendingRenderers();
    EXPECT_TRUE(renderer.IsInScene());
}

TEST_F(RendererBaseTest, BoundsChangesQueueTheHandleOncePerDirtyPeriod)
{
    GameObject* go = nullptr;
    MeshRenderer& renderer = MakeRenderer(go);
    Get<MeshFilter>(*go).SetSharedMesh(&MakeBoxMesh());
    Renderer::UpdateAllPendingRenderers();
    ASSERT_TRUE(renderer.IsInScene());
    // The box's corners lie at -0.5 and 0.5 on each axis, and an extent is half the size, hence
    // 0.5.
    EXPECT_EQ(Scene().bounds[0].m_Extent, Vector3f(0.5f, 0.5f, 0.5f));
    Scene().dirty.clear();
    TransformOf(*go).SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    TransformOf(*go).SetPosition(Vector3f(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(Scene().dirty.size(), 1u);
    EXPECT_EQ(renderer.GetWorldBounds().m_Center, Vector3f(4.0f, 0.0f, 0.0f));

    // The same material count changes nothing: no bounds-dirty.
    Scene().nodes[0].boundsDirty = 0;
    Scene().dirty.clear();
    renderer.SetMaterialCount(renderer.GetMaterialCount());
    EXPECT_TRUE(Scene().dirty.empty());
    renderer.SetMaterialCount(renderer.GetMaterialCount() + 1);
    EXPECT_EQ(Scene().dirty.size(), 1u);
}

TEST_F(RendererBaseTest, SubsetIndicesFollowTheMaterialCount)
{
    GameObject* go = nullptr;
    MeshRenderer& renderer = MakeRenderer(go);
    // Nothing is stored for slot 3 yet, so the slot maps to itself.
    EXPECT_EQ(renderer.GetSubsetIndex(3), 3);
    renderer.SetMaterialCount(2);
    renderer.SetSubsetIndex(1, 7);
    renderer.SetSubsetIndex(5, 9); // out of range: ignored
    EXPECT_EQ(renderer.GetSubsetIndices().size(), 2u);
    EXPECT_EQ(renderer.GetSubsetIndex(0), 0);
    EXPECT_EQ(renderer.GetSubsetIndex(1), 7);
    // Past the stored entries (loaded lists out of step): the index itself.
    EXPECT_EQ(renderer.GetSubsetIndex(3), 3);
    // Growing from 2 to 4 fills the new entries with their own index, so slots 2 and 3 draw
    // sub-meshes 2 and 3 until told otherwise.
    renderer.SetMaterialCount(4);
    EXPECT_EQ(renderer.GetSubsetIndices().size(), 4u);
    EXPECT_EQ(renderer.GetSubsetIndex(2), 2);
    EXPECT_EQ(renderer.GetSubsetIndex(3), 3);
    // Static batch membership goes with the stored indices: once they are cleared the renderer no
    // longer counts as batched.
    renderer.ClearSubsetIndices();
    EXPECT_FALSE(renderer.IsPartOfStaticBatch());
}

TEST_F(RendererBaseTest, InstantiatedMaterialGrowsTheListWithACopyOfTheDefault)
{
    GameObject* go = nullptr;
    MeshRenderer& renderer = MakeRenderer(go);
    ASSERT_EQ(renderer.GetMaterialCount(), 1); // a component added from code gets one empty slot
    // Slot 2 is past the single existing slot, so the list grows to 3. Slot 1, passed over on the
    // way, stays null, and slot 2 gets the copy.
    Material* instance = renderer.GetInstantiatedMaterial(2, false);
    ASSERT_NE(instance, nullptr);
    // The copy is a separate object made by the call, so it is tracked to be destroyed in
    // TearDown.
    Track(*instance);
    EXPECT_EQ(renderer.GetMaterialCount(), 3);
    EXPECT_TRUE(renderer.GetMaterial(1).IsNull());
    EXPECT_EQ(renderer.GetMaterial(2).GetInstanceID(), instance->GetInstanceID());
    // Reading out of range, on either side, gives a null reference and does not grow the list.
    EXPECT_TRUE(renderer.GetMaterial(3).IsNull() && renderer.GetMaterial(-1).IsNull());
    EXPECT_NE(instance, Material::GetDefault());
    EXPECT_EQ(std::string(instance->GetName()), std::string(Material::GetDefault()->GetName()) + " (Instance)");
    // Asked again, the renderer's own copy.
    EXPECT_EQ(renderer.GetInstantiatedMaterial(2, false), instance);
}

TEST_F(RendererBaseTest, StaticBatchWithoutItsRootDrawsWithTheIdentityTransform)
{
    GameObject* go = nullptr;
    MeshRenderer& renderer = MakeRenderer(go);
    TransformOf(*go).SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(&renderer.GetRenderTransform(), &TransformOf(*go));
    GameObject& rootObject = MakeGameObject();
    renderer.SetStaticBatchRoot(&TransformOf(rootObject));
    // Stores an index before the root is expected to take effect, since static batching is tied to
    // the stored indices.
    renderer.SetSubsetIndex(0, 0);
    EXPECT_EQ(&renderer.GetRenderTransform(), &TransformOf(rootObject));
    // The root is tracked too, but TearDown looks objects up by ID and skips those already gone.
    DestroyObjectChecked(&rootObject);
    ASSERT_NE(Renderer::GetIdentityTransform(), nullptr);
    // The fallback is not the renderer's own transform, which sits at x = 5: the shared identity
    // transform has to be used instead of the destroyed root.
    EXPECT_EQ(&renderer.GetRenderTransform(), Renderer::GetIdentityTransform());
    EXPECT_EQ(Renderer::GetIdentityTransform()->GetPosition(), Vector3f(0.0f, 0.0f, 0.0f));
}

TEST_F(RendererBaseTest, SortingKeyHoldsOrderAboveLayerValue)
{
    // The order fills the upper 16 bits and the layer value the lower 16: -1 becomes FFFF and 2
    // becomes 0002.
    EXPECT_EQ(MakeRendererSortingKey(-1, 2), 0xFFFF0002u);
    // A negative layer value must be cut to 16 bits first. Its sign bits would otherwise overwrite
    // the order 3 in the upper half.
    EXPECT_EQ(MakeRendererSortingKey(3, -1), 0x0003FFFFu);
    GameObject* go = nullptr;
    MeshRenderer& renderer = MakeRenderer(go);
    renderer.SetSortingOrder(-1);
    EXPECT_EQ(renderer.GetSortingKey() >> 16, 0xFFFFu);
    EXPECT_EQ(renderer.GetSortingKey() & 0xFFFFu, UInt32(UInt16(renderer.GetSortingLayerValue())));

    // A layer two places after the default one: value 2 in the low half.
    TagManager* tags = GetTagManagerPtr();
    ASSERT_NE(tags, nullptr);
    // A copy, not a reference. The tag manager is shared by the whole process, so the layers are
    // put back at the end for the tests that follow.
    TagManager::SortingLayers saved = tags->GetSortingLayers();
    tags->ResetSortingLayersToDefault();
    // Appended after the default layer, 501 gets value 1 and 502 gets value 2.
    for (UInt32 id : {501u, 502u})
    {
        SortingLayerEntry entry;
        entry.name = "Layer" + std::to_string(id);
        entry.userID = id;
        entry.uniqueID = id;
        tags->GetSortingLayersMutable().push_back(entry);
    }
    // Values count from the default layer, so it is looked up again whenever the list was edited
    // directly, here and after the restore.
    tags->FindDefaultSortingLayer();
    renderer.SetSortingLayerID(502);
    EXPECT_EQ(renderer.GetSortingLayerValue(), 2);
    EXPECT_EQ(renderer.GetSortingKey(), 0xFFFF0002u);
    // The order set earlier is still -1, so only the lower half drops to 0.
    renderer.SetSortingLayerID(999); // no such layer: value 0
    EXPECT_EQ(renderer.GetSortingKey(), 0xFFFF0000u);
    tags->GetSortingLayersMutable() = saved;
    tags->FindDefaultSortingLayer();
}

TEST_F(RendererBaseTest, LightmapIndexTable)
{
    struct Case
    {
        int set;
        int expectedInt;
        bool has;
        bool lightmapped;
        int errors;
    };
    // 0 to 253 name a lightmap. 254 counts as an index but is not lightmapped for rendering, and
    // -1 means none without an error. 256 and -2 log one error and leave -1: the 256 row follows
    // 254 on the same renderer, so it shows that a rejected index does not keep the old one.
    const Case cases[] = {
        {-1, -1, false, false, 0}, {0, 0, true, true, 0},  {253, 253, true, true, 0},
        {254, 254, true, false, 0}, {256, -1, false, false, 1}, {-2, -1, false, false, 1},
    };
    GameObject* go = nullptr;
    MeshRenderer& renderer = MakeRenderer(go);
    for (const Case& c : cases)
    {
        // A fresh capture for each row keeps the error count to that row.
        LogCapture log;
        renderer.SetLightmapIndex(c.set);
        EXPECT_EQ(renderer.GetLightmapIndexInt(), c.expectedInt) << c.set;
        EXPECT_EQ(renderer.HasLightmapIndex(), c.has) << c.set;
        EXPECT_EQ(renderer.IsLightmappedForRendering(), c.lightmapped) << c.set;
        EXPECT_EQ(renderertest::CountMessagesContaining(log, "Lightmap index must be less than 256"), c.errors) << c.set;
    }
}

TEST_F(RendererBaseTest, EqualPropertyBlocksHashEqualAndNoBlockHashesZero)
{
    GameObject* first = nullptr;
    GameObject* second = nullptr;
    MeshRenderer& a = MakeRenderer(first);
    MeshRenderer& b = MakeRenderer(second);
    // Without a block the hash must be 0, the value that stands for no overrides.
    a.RehashPropertyBlock();
    EXPECT_EQ(a.GetPropertyBlockHash(), 0u);
    const float value[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    a.GetOrCreatePropertyBlock().SetPropertyVector(FastPropertyName("_RendererTestVector").index, value);
    b.GetOrCreatePropertyBlock().SetPropertyVector(FastPropertyName("_RendererTestVector").index, value);
    // The blocks were edited directly through the returned reference, so the stored hashes are
    // brought up to date before they are compared.
    a.RehashPropertyBlock();
    b.RehashPropertyBlock();
    EXPECT_NE(a.GetPropertyBlockHash(), 0u);
    EXPECT_EQ(a.GetPropertyBlockHash(), b.GetPropertyBlockHash());
}

// ---- Animation bindings ----

TEST_F(RendererBaseTest, AnimationBindingAttributeTexts)
{
    struct Case
    {
        const char* text;
        bool pptrCurve;
        int type; // 21 material slot, 22 material property
        bool binds;
        UInt32 component;
        UInt32 kind;
        const char* name; // the hashed property name, or the slot as text
    };
    // The two bindings want opposite curve kinds: slots take object-reference curves, properties
    // take float curves. A one-letter suffix selects the component, as .a gives 3 and .z gives 2,
    // and also color or vector. No suffix means a float, and unknown or longer suffixes such as .q
    // and .ab are refused.
    const Case cases[] = {
        {"m_Materials.Array.data[2]", true, 21, true, 0, 0, "2"},
        {"m_Materials.Array.data[2]", false, 21, false, 0, 0, ""},
        {"m_Materials.Array.data[-1]", true, 21, false, 0, 0, ""},
        {"m_Materials.data[2]", true, 21, false, 0, 0, ""},
        {"m_Materials.Array.data[x]", true, 21, false, 0, 0, ""},
        {"material._Color.a", false, 22, true, 3, kRendererPropertyColor, "_Color"},
        {"material._Color.r", false, 22, true, 0, kRendererPropertyColor, "_Color"},
        {"material._MainTex_ST.z", false, 22, true, 2, kRendererPropertyVector, "_MainTex_ST"},
        {"material._Color.q", false, 22, false, 0, 0, ""},
        {"material._Color.ab", false, 22, false, 0, 0, ""},
        {"material._Cutoff", false, 22, true, 0, kRendererPropertyFloat, "_Cutoff"},
        {"material._Cutoff", true, 22, false, 0, 0, ""},
        {"materials._Cutoff", false, 22, false, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        // The two getters return different pointer types, so one branch is cast to the common
        // interface for the conditional to compile.
        const IAnimationBinding* binding = c.type == 21 ? static_cast<const IAnimationBinding*>(GetRendererAnimationBinding())
                                                        : GetRendererMaterialAnimationBinding();
        ASSERT_NE(binding, nullptr);
        GenericBinding record;
        EXPECT_EQ(binding->GenerateBinding(EngineString(c.text), c.pptrCurve, record), c.binds) << c.text;
        if (!c.binds)
            continue;
        // A slot binding stores the slot number itself, while a property binding packs the name's
        // hash, the component and the kind into one attribute.
        if (c.type == 21)
            EXPECT_EQ(record.attribute, UInt32(std::stoi(c.name))) << c.text;
        else
            EXPECT_EQ(record.attribute, MakeRendererPropertyAttribute(FastPropertyName::HashName(c.name), c.component, c.kind))
                << c.text;
    }
}

TEST_F(RendererBaseTest, MaterialSlotBindingSetsOnlySlotsInRange)
{
    GameObject* go = nullptr;
    MeshRenderer& renderer = MakeRenderer(go);
    renderer.SetMaterialCount(2);
    Material* material = Material::GetDefault();
    const RendererAnimationBinding& binding = *GetRendererAnimationBinding();
    BoundProperty bound;
    bound.targetObject = &renderer;
    // For this binding target is the slot. Slot 3 of a two-slot renderer must be ignored on write
    // and read back as 0, the ID of no object.
    bound.target = 3;
    binding.SetPPtrValue(bound, material->GetInstanceID());
    EXPECT_TRUE(renderer.GetMaterial(0).IsNull() && renderer.GetMaterial(1).IsNull());
    EXPECT_EQ(binding.GetPPtrValue(bound), 0);
    bound.target = 1;
    binding.SetPPtrValue(bound, material->GetInstanceID());
    EXPECT_EQ(renderer.GetMaterial(1).GetInstanceID(), material->GetInstanceID());
    EXPECT_EQ(binding.GetPPtrValue(bound), material->GetInstanceID());
    GenericBinding record;
    record.attribute = 1;
    EXPECT_EQ(binding.GetValueTypeID(renderer, record, bound), kMaterialClassID);
}

TEST_F(RendererBaseTest, MaterialPropertyBindingWritesTheBlockNotTheMaterial)
{
    GameObject* go = nullptr;
    MeshRenderer& renderer = MakeRenderer(go);
    Shader* shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
    // Tracked before the material that uses it. TearDown destroys in reverse order, so the
    // material goes first.
    Track(*shader);
    shader->SetScript(EngineString("Shader \"Test/RendererColor\" { Properties { _Color (\"Color\", Color) = (1,1,1,1) }"
                                   " SubShader { Pass { Color [_Color] } } }"));
    Material* shared = Material::CreateForShader(shader, 0);
    Track(*shared);
    const int color = FastPropertyName("_Color").index;
    // All four components differ, so reading the wrong one cannot give the 0.5 expected for g.
    shared->SetColor(color, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    renderer.SetMaterial(shared, 0);

    const RendererMaterialAnimationBinding& binding = *GetRendererMaterialAnimationBinding();
    GenericBinding record;
    ASSERT_TRUE(binding.GenerateBinding(EngineString("material._Color.g"), false, record));
    BoundProperty bound;
    bound.targetObject = &renderer;
    // This call also fills bound.target, so it has to come before any read or write through bound.
    // The low bits get the property's index in place of the hashed name, and the top four bits are
    // carried over from the attribute.
    EXPECT_EQ(binding.GetValueTypeID(renderer, record, bound), kAnimationValueFloat);
    EXPECT_EQ(bound.target & kRendererPropertyNameMask, UInt32(color));
    EXPECT_EQ(bound.target >> 28, record.attribute >> 28);

    EXPECT_FLOAT_EQ(binding.GetFloatValue(bound), 0.5f); // from the material
    // Reading must not create a property block; the first write below does.
    EXPECT_EQ(renderer.GetCustomProperties(), nullptr);
    binding.SetFloatValue(bound, 0.125f);
    ASSERT_NE(renderer.GetCustomProperties(), nullptr);
    EXPECT_NE(renderer.GetPropertyBlockHash(), 0u);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(bound), 0.125f); // from the block
    EXPECT_FLOAT_EQ(shared->GetColor(color).g, 0.5f);     // the shared material unchanged

    GenericBinding unknown;
    // Building the binding only parses the text, so an unknown property still succeeds here. The
    // miss shows when it is resolved against the renderer: the name bits are all ones, and reads
    // give 0.
    ASSERT_TRUE(binding.GenerateBinding(EngineString("material._NoSuchRendererProperty"), false, unknown));
    BoundProperty unbound;
    unbound.targetObject = &renderer;
    binding.GetValueTypeID(renderer, unknown, unbound);
    EXPECT_EQ(unbound.target & kRendererPropertyNameMask, kRendererPropertyNameMask);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(unbound), 0.0f);
}

// ---- Messages ----

TEST_F(RendererBaseTest, EveryRendererMessage)
{
    GameObject* go = nullptr;
    MeshRenderer& renderer = MakeRenderer(go);
    Mesh& target = MakeMesh();
    target.SetName("Target");
    Mesh& locked = MakeBoxMesh();
    locked.SetName("Locked");
    // Locked only after MakeBoxMesh has filled it, so that just the combine below meets an
    // unreadable mesh.
    locked.SetIsReadable(false);
    Mesh& box = MakeBoxMesh();
    box.SetName("Box");
    Mesh& lockedTarget = MakeMesh();
    lockedTarget.SetName("LockedTarget");
    lockedTarget.SetIsReadable(false);
    // 40000 vertices fit under the limit of 65535 alone; the last case uses the mesh twice to
    // reach 80000.
    Mesh& big = MakeMeshWithVertices(40000);

    MeshCombineInstance plain;
    plain.mesh = &box;
    MeshCombineInstance badSubMesh = plain;
    badSubMesh.subMeshIndex = 4;
    // Left without a mesh on purpose, to act as the null instance.
    MeshCombineInstance null;
    MeshCombineInstance fromLocked = plain;
    fromLocked.mesh = &locked;
    MeshCombineInstance self = plain;
    self.mesh = &target;
    MeshCombineInstance large = plain;
    large.mesh = &big;

    struct Case
    {
        std::function<void()> action;
        const char* message;
        int type;
    };
    // The actions capture the meshes by reference and run one after another in this test. Each
    // case spoils one input of a combine that is otherwise valid, so the message can come only
    // from that input.
    const Case cases[] = {
        {[&] { renderer.SetLightmapIndex(300); }, "Lightmap index must be less than 256", kLogTypeError},
        {[&] { CombineMeshes({plain}, lockedTarget, true, true); },
         "Cannot combine into mesh that does not allow access: LockedTarget", kLogTypeError},
        {[&] { CombineMeshes({null, plain}, target, true, true); }, "Combine mesh instance 0 is null.", kLogTypeWarning},
        {[&] { CombineMeshes({badSubMesh}, target, true, true); }, "Submesh index 4 is invalid for mesh Box.",
         kLogTypeWarning},
        {[&] { CombineMeshes({fromLocked}, target, true, true); },
         "Cannot combine mesh that does not allow access: Locked", kLogTypeError},
        {[&] { CombineMeshes({self}, target, true, true); },
         "Cannot combine into a mesh that is also in the CombineInstances input: Target", kLogTypeError},
        {[&] { CombineMeshes({large, large}, target, true, true); },
         "Cannot combine meshes: the result would have 80000 vertices, more than 65535.", kLogTypeError},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        c.action();
        bool found = false;
        // Text and type must match in the same entry, but other entries are allowed, since an
        // action may log more than the message looked for.
        for (const LogCapture::Entry& entry : log.Entries())
            found = found || (entry.message == c.message && entry.type == c.type);
        EXPECT_TRUE(found) << c.message;
    }
}
