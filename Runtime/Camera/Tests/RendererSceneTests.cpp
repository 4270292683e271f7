/*
 * Drives the scene's node array through the events that move, empty or drop its entries, and
 * checks that renderers and nodes still agree on the index that links them. Nodes are taken out at
 * once, or marked and removed later when the removal comes from a visibility callback; occlusion
 * data splits the array into a static part with fixed slots and a dynamic part behind it. The
 * later tests add renderers that live for one frame, flush pending renderer updates, and apply
 * property blocks to a shared material. Tests that add one-frame renderers, install hooks or set a
 * block also undo that before they end.
 */
#include <vector>
#include "Platform/Occlusion/Occlusion.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraModuleHooksInstall.h"
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Camera/Tests/SceneTestSupport.h"
#include "Runtime/Core/Containers/MemoryPool.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Scene/CameraModuleHooks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Scene/ParticleModuleHooks.h"
#include <algorithm>

using scenetestsupport::RecordRenderer;

namespace
{
// A scene handle is an index into the node array. MakeRenderer returns with its renderer already
// in the scene, so three calls on an empty scene give handles 0, 1 and 2, and the tests below rely
// on that order.
class RendererSceneTest : public scenetestsupport::SceneTest
{
protected:
    // Scene settings whose occlusion objects carry the given user IDs, each
    // with a unit box; objects[i] becomes m_PVSObjectsArray[i].
    SceneSettings& MakeSettings(const std::vector<int>& userIds, const std::vector<Object*>& objects)
    {
        SceneSettings* settings = CreateObjectFromCode<SceneSettings>();
        Track(*settings);
        std::vector<occlusion::ObjectRecord> records;
        for (int id : userIds)
            records.push_back({id, {{0, 0, 0}, {1, 1, 1}}});
        // A user ID is an index into the objects list, not an instance ID, and nothing here checks
        // its range: tests pass IDs past the end on purpose. The null pointer and 0 mean that no
        // gates are written.
        const std::vector<uint8_t> blob = occlusion::WriteData(records.data(), int(records.size()), nullptr, 0);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // can't be used in a function that returns a reference.
        EXPECT_TRUE(settings->SetOcclusionBlob(blob.data(), blob.size()));
        // A null object is stored as instance ID 0, which keeps the later objects at the positions
        // their user IDs refer to.
        for (Object* object : objects)
            settings->m_PVSObjectsArray.push_back(PPtr<Renderer>(object != nullptr ? object->GetInstanceID() : 0));
        return *settings;
    }
    // Every renderer held by a node knows that node's index.
    void ExpectHandlesAgree()
    {
        for (int i = 0; i < Scene().GetNodeCount(); ++i)
        {
            // The cast gives null for an empty static slot, and also for a node that is not a
            // Renderer; both are passed over. The check goes from node to renderer, so a renderer
            // that wrongly believes it is in the scene has to be caught by the node counts or
            // IsInScene.
            Renderer* r = dynamic_cast<Renderer*>(At(i));
            EXPECT_TRUE(r == nullptr || r->GetSceneHandle() == i) << "node " << i;
        }
    }
};

// Removal fills the hole with the last node instead of shifting the rest, so one other handle
// changes. Starting from a, b, c in slots 0, 1, 2, removing a gives c, b; removing b then leaves c
// alone in slot 0.
TEST_F(RendererSceneTest, RemovingMovesTheLastDynamicNodeAndTellsItsHandle)
{
    MeshRenderer& a = MakeRenderer();
    MeshRenderer& b = MakeRenderer();
    MeshRenderer& c = MakeRenderer();
    ASSERT_EQ(Scene().GetNodeCount(), 3);
    a.SetEnabled(false); // a middle node: c moves into slot 0
    EXPECT_EQ(Scene().GetNodeCount(), 2);
    EXPECT_EQ(At(0), static_cast<BaseRenderer*>(&c));
    EXPECT_EQ(c.GetSceneHandle(), 0);
    b.SetEnabled(false); // the last one: the arrays only shrink
    EXPECT_EQ(Scene().GetNodeCount(), 1);
    EXPECT_EQ(c.GetSceneHandle(), 0);
    c.SetEnabled(false);
    EXPECT_EQ(Scene().GetNodeCount(), 0);
    EXPECT_FALSE(b.IsInScene());
}

TEST_F(RendererSceneTest, InvalidHandlesAreReported)
{
    MakeRenderer();
    // With one renderer the sole valid handle is 0. The values cover the negative side, the first
    // index past the end, and one far beyond it.
    for (SceneHandle h : {-1, 1, 1000})
    {
        // Clearing inside the loop lets every round expect exactly one entry, instead of a total
        // that grows with each handle tried.
        Log().Clear();
        Scene().RemoveRenderer(h);
        const std::vector<LogCapture::Entry> entries = Log().Entries();
        ASSERT_EQ(entries.size(), 1u) << h;
        EXPECT_EQ(entries[0].message, "Invalid SceneHandle");
        EXPECT_EQ(entries[0].type, kLogTypeError);
        EXPECT_EQ(Scene().GetNodeCount(), 1);
    }
}

// While the scene is calling renderers, its array must neither grow nor be reordered, since the
// caller is still working with handles into it. A refused addition returns kInvalidSceneHandle; a
// removal just marks the node.
TEST_F(RendererSceneTest, AdditionsAreRefusedAndRemovalsDeferredWhileRenderersAreCalled)
{
    MeshRenderer& a = MakeRenderer();
    MeshRenderer& b = MakeRenderer();
    MeshRenderer& c = MakeRenderer();
    RecordRenderer& record = MakeRecord();
    // A script removes two renderers from its became-visible message and another tries to join.
    record.onVisible = [&] {
        c.SetEnabled(false);
        a.SetEnabled(false);
        RecordRenderer& late = MakeRecord();
        EXPECT_EQ(Scene().AddBaseRenderer(late, 0), kInvalidSceneHandle);
    };
    // The record takes slot 3 behind a, b and c, so the callback removes nodes 2 and 0, both
    // different from the one being notified.
    const SceneHandle h = Scene().AddBaseRenderer(record, 0);
    Scene().NotifyVisible(nullptr, 0, &h, 1);
    EXPECT_EQ(record.becameVisible, 1);
    EXPECT_EQ(Scene().GetNodeCount(), 4) << "still there until applied";
    EXPECT_EQ(Scene().GetNodes()[0].pendingRemoval, 1);
    // The two sides part at this point: the renderer already counts as out of the scene, while its
    // node stays in slot 0 with the mark set.
    EXPECT_FALSE(a.IsInScene());
    Scene().ApplyPendingRemovals();
    ASSERT_EQ(Scene().GetNodeCount(), 2);
    EXPECT_FALSE(Scene().HasPendingRemovals());
    // Filling the holes may reorder the survivors, so the test looks for b and the record in
    // either slot.
    std::vector<BaseRenderer*> left = {At(0), At(1)};
    EXPECT_NE(std::find(left.begin(), left.end(), static_cast<BaseRenderer*>(&b)), left.end());
    EXPECT_NE(std::find(left.begin(), left.end(), static_cast<BaseRenderer*>(&record)), left.end());
    ExpectHandlesAgree();
}

// A renderer disabled from a became-visible message (deferred), then another
// one disabled outside the callbacks (at once, moving the pending node), then
// the first one destroyed: the pending node is never handed back to its
// renderer and goes by its mark.
TEST_F(RendererSceneTest, DeferredRemovalSurvivesAnImmediateRemovalThatMovesIt)
{
    // The nodes end up as record 0, a 1, b 2, c 3, d 4. The record goes first so that d is the
    // last node, the one an immediate removal moves.
    RecordRenderer& record = MakeRecord();
    const SceneHandle h = Scene().AddBaseRenderer(record, 0);
    MeshRenderer& a = MakeRenderer();
    MeshRenderer& b = MakeRenderer();
    MeshRenderer& c = MakeRenderer();
    MeshRenderer& d = MakeRenderer(); // the last node, its removal deferred
    record.onVisible = [&] { d.SetEnabled(false); };
    Scene().NotifyVisible(&h, 1, nullptr, 0);
    // The lambda refers to d, which is destroyed further down, so it is dropped once it has done
    // its work.
    record.onVisible = nullptr;
    ASSERT_EQ(Scene().GetNodeCount(), 5);
    b.SetEnabled(false); // "OnPostRender": the pending last node moves into slot 2
    EXPECT_EQ(Scene().GetNodes()[2].pendingRemoval, 1);
    // Telling d its new index 2 would make it look like a member again, and its destruction would
    // then try to remove the node a second time.
    EXPECT_EQ(d.GetSceneHandle(), kInvalidSceneHandle) << "a pending node is moved silently";
    Destroy(*d.GetGameObject());
    // Slot 2 still holds a marked node whose renderer is gone. Refreshing bounds and a
    // notification round with no handles must both get past it without calling the renderer.
    Scene().UpdateDirtyBounds();
    Scene().NotifyVisible(nullptr, 0, nullptr, 0);
    // Removing slot 2 moves c down from slot 3, which leaves record, a, c.
    Scene().ApplyPendingRemovals();
    ASSERT_EQ(Scene().GetNodeCount(), 3);
    EXPECT_EQ(At(0), static_cast<BaseRenderer*>(&record));
    EXPECT_TRUE(a.IsInScene());
    EXPECT_TRUE(c.IsInScene());
    ExpectHandlesAgree();
}

TEST_F(RendererSceneTest, DeferredRemovalSurvivesAnOcclusionRebuild)
{
    MeshRenderer& a = MakeRenderer();
    MeshRenderer& b = MakeRenderer();
    MeshRenderer& c = MakeRenderer();
    // User ID 0 refers to c, the single entry of the objects list, so the rebuild gives c the one
    // static slot and leaves a and b in the dynamic part.
    SceneSettings& settings = MakeSettings({0}, {&c});
    // Setting the flag by hand puts the scene in the state it has during callbacks, so the removal
    // of a is deferred without needing a visibility message.
    Scene().SetPreventAddRemove(true);
    a.SetEnabled(false);
    Scene().BuildOcclusionData(&settings); // c moves to slot 0, the pending node elsewhere
    Scene().SetPreventAddRemove(false);
    EXPECT_EQ(a.GetSceneHandle(), kInvalidSceneHandle);
    Destroy(*a.GetGameObject());
    Scene().ApplyPendingRemovals();
    // The mark has to travel with the node through the reordering. If it stayed with slot 0, c
    // would be removed in place of a.
    ASSERT_EQ(Scene().GetNodeCount(), 2);
    EXPECT_EQ(At(0), static_cast<BaseRenderer*>(&c));
    EXPECT_EQ(At(1), static_cast<BaseRenderer*>(&b));
    ExpectHandlesAgree();
}

// The order matters because each removal moves the last node. From the top down: 5 just shrinks
// the array, 3 is filled by node 4, and 1 is filled by that same node, leaving 0, 4, 2. If 1 went
// first, pending node 5 would move into slot 1 and handle 5 would point past the end.
TEST_F(RendererSceneTest, PendingHandlesAreRemovedLargestFirst)
{
    std::vector<MeshRenderer*> r;
    for (int i = 0; i < 6; ++i)
        r.push_back(&MakeRenderer());
    Scene().SetPreventAddRemove(true);
    // The handles are deferred in mixed order, neither rising nor falling, so the result can't
    // depend on the order of the requests.
    for (int i : {1, 5, 3})
        r[i]->SetEnabled(false);
    Scene().SetPreventAddRemove(false);
    Scene().ApplyPendingRemovals();
    ASSERT_EQ(Scene().GetNodeCount(), 3);
    for (int i : {0, 2, 4})
        EXPECT_TRUE(r[i]->IsInScene()) << i;
    ExpectHandlesAgree();
}

// NotifyInvisible opens a frame and NotifyVisible follows once per camera, returning how many
// renderers became visible just then. That is why the second camera of frame n gets 0 although it
// sees the same renderer.
TEST_F(RendererSceneTest, OneBecameVisiblePerFrameAndInvisibleTheFrameAfter)
{
    RecordRenderer& record = MakeRecord();
    const SceneHandle h = Scene().AddBaseRenderer(record, 0);
    // Frame n: two cameras see it.
    Scene().NotifyInvisible();
    EXPECT_EQ(Scene().NotifyVisible(nullptr, 0, &h, 1), 1);
    EXPECT_EQ(Scene().NotifyVisible(nullptr, 0, &h, 1), 0);
    EXPECT_EQ(record.becameVisible, 1);
    // Frame n+1: still seen, nothing new.
    Scene().NotifyInvisible();
    EXPECT_EQ(Scene().NotifyVisible(nullptr, 0, &h, 1), 0);
    EXPECT_EQ(record.becameVisible, 1);
    // Frame n+2 sees nothing; n+3 starts with the became-invisible.
    Scene().NotifyInvisible();
    // The call opening n+2 looks back at n+1, in which the renderer was still seen, so it sends
    // nothing. The call opening n+3 looks back at n+2 and finds no sighting.
    EXPECT_EQ(record.becameInvisible, 0);
    Scene().NotifyInvisible();
    EXPECT_EQ(record.becameInvisible, 1);
    // A further unseen frame must not repeat the message: it marks the change, not the state.
    Scene().NotifyInvisible();
    EXPECT_EQ(record.becameInvisible, 1);
}

TEST_F(RendererSceneTest, RemovalFromABecameInvisibleMessageIsSafe)
{
    MeshRenderer& a = MakeRenderer();
    RecordRenderer& record = MakeRecord();
    const SceneHandle h = Scene().AddBaseRenderer(record, 0);
    record.onInvisible = [&] { a.SetEnabled(false); };
    Scene().NotifyVisible(nullptr, 0, &h, 1);
    // The first call just closes the frame in which the record was seen; the second one sends the
    // message and so runs the lambda.
    Scene().NotifyInvisible();
    Scene().NotifyInvisible();
    EXPECT_EQ(record.becameInvisible, 1);
    // Nothing here calls ApplyPendingRemovals, so the removal has to be complete when
    // NotifyInvisible returns. The record then moves from slot 1 into the slot a has left.
    EXPECT_EQ(Scene().GetNodeCount(), 1);
    EXPECT_EQ(At(0), static_cast<BaseRenderer*>(&record));
}

TEST_F(RendererSceneTest, FlushingRendererUpdatesBringsNewRenderersIn)
{
    // Built directly instead of through MakeRenderer, because the test needs a renderer that has
    // not been brought into the scene yet.
    GameObject* go = CreateGameObject(EngineString("Late"), "Transform", "MeshFilter", "MeshRenderer", nullptr);
    Track(*go);
    EXPECT_EQ(Scene().GetNodeCount(), 0) << "joining waits for the flush";
    FlushRendererUpdates();
    EXPECT_EQ(Scene().GetNodeCount(), 1);
}

TEST_F(RendererSceneTest, DirtyBoundsAreRefreshedBeforeCulling)
{
    MeshRenderer& a = MakeRenderer();
    static_cast<Transform*>(a.GetGameObject()->GetTransformComponent())->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    // Moving the transform leaves the stored bounds stale until this call. It must also clear the
    // dirty flag, or the same node would be refreshed again on the next pass.
    Scene().UpdateDirtyBounds();
    EXPECT_FLOAT_EQ(Scene().GetBounds()[0].m_Center.x, 5.0f);
    EXPECT_EQ(Scene().GetNodes()[0].boundsDirty, 0);
}

// Node i has to stand for occlusion object i, since culling results are given by that index. An
// object without a usable renderer therefore still takes a slot, holding null.
TEST_F(RendererSceneTest, OcclusionDataPutsItsObjectsFirstWithPlaceholders)
{
    MeshRenderer& a = MakeRenderer();
    MeshRenderer& b = MakeRenderer();
    MeshRenderer& gone = MakeRenderer();
    // The ID is read before the object is destroyed. It gives a reference that is not zero yet
    // resolves to nothing, a different case from the 0 that MakeSettings stores for a null object.
    const SInt32 goneID = gone.GetInstanceID();
    Destroy(*gone.GetGameObject());
    GameObject& notRenderer = *CreateGameObject(EngineString("X"), "Transform", nullptr);
    Track(notRenderer);
    // Objects: b, an out-of-range user ID, a not loaded, not a renderer, a duplicate of b, a.
    SceneSettings& settings = MakeSettings({1, 99, 2, 3, 1, 0}, {&a, &b, nullptr, &notRenderer});
    settings.m_PVSObjectsArray[2] = PPtr<Renderer>(goneID);
    Scene().BuildOcclusionData(&settings);
    ASSERT_EQ(Scene().GetStaticNodeCount(), 6);
    ASSERT_EQ(Scene().GetNodeCount(), 6);
    // Slot by slot: ID 1 gives b, 99 is past the four objects, 2 was destroyed, 3 is a GameObject,
    // the second 1 finds b already placed, and 0 gives a. A renderer can hold one handle, so a
    // duplicate must not get a second node.
    const BaseRenderer* expected[6] = {&b, nullptr, nullptr, nullptr, nullptr, &a};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(At(i), expected[i]) << i;
        EXPECT_EQ(Scene().GetNodes()[i].occlusionIndex, i);
    }
    ExpectHandlesAgree();
    EXPECT_NE(Scene().GetOcclusionQuery(), nullptr);
    EXPECT_EQ(Scene().GetGateState(), nullptr) << "no gates: no gate states";

    // A static removal leaves a placeholder; a new renderer is dynamic.
    b.SetEnabled(false);
    // Filling slot 0 with another node, as in the dynamic part, would break the match between slot
    // and occlusion index, so the count stays at 6.
    EXPECT_EQ(Scene().GetNodeCount(), 6);
    EXPECT_EQ(At(0), nullptr);
    MeshRenderer& c = MakeRenderer();
    EXPECT_EQ(c.GetSceneHandle(), 6);
    EXPECT_EQ(Scene().GetDynamicNodeCount(), 1);

    // Clean-up drops the placeholders and the static split.
    Scene().CleanupOcclusionData();
    EXPECT_EQ(Scene().GetStaticNodeCount(), 0);
    // Of the six static slots just a is still filled; with c from the dynamic part that makes two
    // nodes. Both may have moved, hence the handle check.
    EXPECT_EQ(Scene().GetNodeCount(), 2);
    EXPECT_EQ(Scene().GetOcclusionQuery(), nullptr);
    ExpectHandlesAgree();
}

TEST_F(RendererSceneTest, RebuildWaitsForTheRequestAndFollowsTheSceneSettings)
{
    // Without a request the call does nothing. With one, it clears the request even when there are
    // no settings to build from; otherwise the rebuild would be tried again on every call.
    Scene().RebuildOcclusionIfDirty();
    EXPECT_EQ(Scene().GetOcclusionQuery(), nullptr);
    Scene().InvalidateOcclusionData();
    EXPECT_TRUE(Scene().IsOcclusionRebuildRequested());
    Scene().RebuildOcclusionIfDirty(); // no settings in the slot: stays off
    EXPECT_FALSE(Scene().IsOcclusionRebuildRequested());
    EXPECT_TRUE(Scene().GetOcclusionData().IsNull());
}

// ---- One-frame renderers ----

ChannelAssigns VertexChannels()
{
    // Positions alone are bound, which is enough for the draws below: they count draw calls and
    // don't look at the vertex data.
    ChannelAssigns channels;
    channels.Bind(kMeshChannelVertex, ChannelAssigns::GetStandardComponent(kMeshChannelVertex));
    return channels;
}

TEST_F(RendererSceneTest, ASceneWideDrawIsFinalVisibleAndGoneAtTheFrameEnd)
{
    Mesh& mesh = MakeTriangleMesh();
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(10.0f, 0.0f, 0.0f));
    // Layer 40 lies outside 0-31 on purpose. The renderer falls back to layer 0, so its mask is 1
    // << 0 = 1, while the scene node keeps 40. The null last argument makes the draw scene-wide
    // instead of tied to one camera.
    MeshIntermediateRenderer* r =
        AddMeshIntermediateRenderer(matrix, &mesh, PPtr<Material>(77), 40, false, true, 0, nullptr);
    ASSERT_NE(r, nullptr);
    IntermediateRenderers& list = Scene().GetIntermediateRenderers();
    ASSERT_EQ(list.GetRendererCount(), 1);
    EXPECT_EQ(list.GetSceneNodes()[0].renderer, static_cast<BaseRenderer*>(r));
    EXPECT_EQ(list.GetSceneNodes()[0].layer, 40) << "the node keeps the layer given";
    EXPECT_EQ(r->GetLayer(), 0) << "the renderer stores 0 for a layer outside 0-31";
    EXPECT_EQ(r->GetLayerMask(), 1u);
    EXPECT_EQ(r->GetRendererType(), kRendererIntermediateMesh);
    EXPECT_TRUE(r->IsVisibleInScene());
    EXPECT_FALSE(r->IsTransformDirty() || r->IsBoundsDirty());
    EXPECT_FALSE(r->GetCastShadows());
    EXPECT_TRUE(r->GetReceiveShadows());
    EXPECT_FLOAT_EQ(list.GetBoundingBoxes()[0].m_Center.x, mesh.GetBounds().m_Center.x + 10.0f);
    EXPECT_EQ(r->GetMaterialCount(), 1);
    // The draw has a single material and returns it for whatever index is asked, negative ones
    // included. The test compares instance IDs, so no material with ID 77 has to exist.
    for (int i : {-1, 0, 5})
        EXPECT_EQ(r->GetMaterial(i).GetInstanceID(), 77) << i;
    Scene().ClearIntermediateRenderers();
    EXPECT_EQ(list.GetRendererCount(), 0);
}

TEST_F(RendererSceneTest, MeshDrawsComeFromTheirPool)
{
    const MemoryPool* pool = GetMeshIntermediateRendererPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_STREQ(pool->GetName(), "MeshIntermediateRenderer");
    EXPECT_TRUE(pool->IsThreadSafe());
    EXPECT_EQ(pool->GetBubbleSize(), 65536);
    EXPECT_GE(pool->GetBlockSize(), int(sizeof(MeshIntermediateRenderer)));
    const size_t before = pool->GetBubbleCount();
    // More draws than the bubbles kept from earlier tests hold: the pool grows instead of the heap serving them.
    const int count = int(before + 1) * pool->GetBlocksPerBubble() + 1;
    for (int i = 0; i < count; ++i)
        AddMeshIntermediateRenderer(Matrix4x4f(), nullptr, PPtr<Material>(), 0, true, true, 0, nullptr);
    EXPECT_GT(pool->GetBubbleCount(), before);
    Scene().ClearIntermediateRenderers();
}

// The draw can outlive its mesh within a frame, so the mesh has to be looked up at render time.
// After the destruction GetMesh gives null and Render returns without a draw call.
TEST_F(RendererSceneTest, ADrawWhoseMeshIsDestroyedDrawsNothing)
{
    Mesh& mesh = MakeTriangleMesh();
    MeshIntermediateRenderer* r =
        AddMeshIntermediateRenderer(Matrix4x4f(), &mesh, PPtr<Material>(), 0, true, true, 0, nullptr);
    ASSERT_NE(r, nullptr);
    // Calls made while setting up are dropped, so the count covers this Render alone.
    Device().ClearCalls();
    r->Render(0, VertexChannels());
    EXPECT_EQ(Device().CountCalls("VBO.DrawVBO"), 1u);
    Destroy(mesh);
    EXPECT_EQ(r->GetMesh(), nullptr);
    Device().ClearCalls();
    r->Render(0, VertexChannels());
    EXPECT_EQ(Device().CountCalls("VBO.DrawVBO"), 0u);
    Scene().ClearIntermediateRenderers();
}

TEST_F(RendererSceneTest, AnOutOfRangeSubMeshDrawsTheFirstAndANullMeshHasZeroBounds)
{
    Mesh& mesh = MakeTriangleMesh(2);
    const struct
    {
        // The mesh has two submeshes, so 0 and 1 are kept, while -1 and 2 fall just outside the
        // range on either side and become 0.
        int given, stored;
    } cases[] = {{-1, 0}, {2, 0}, {1, 1}, {0, 0}};
    for (const auto& c : cases)
    {
        MeshIntermediateRenderer* r =
            AddMeshIntermediateRenderer(Matrix4x4f(), &mesh, PPtr<Material>(), 0, true, true, c.given, nullptr);
        EXPECT_EQ(r->GetSubMeshIndex(), c.stored) << c.given;
    }
    MeshIntermediateRenderer* none =
        AddMeshIntermediateRenderer(Matrix4x4f(), nullptr, PPtr<Material>(), 0, true, true, 7, nullptr);
    EXPECT_EQ(none->GetSubMeshIndex(), 7) << "no clamping without a mesh";
    // Index 4, because the four cases above have already added renderers 0 to 3.
    EXPECT_EQ(Scene().GetIntermediateRenderers().GetBoundingBoxes()[4].m_Extent.x, 0.0f);
    none->Render(0, VertexChannels());
    Scene().ClearIntermediateRenderers();
}

// ---- The particle module's place ----

class RecordParticles final : public ParticleModuleHooks
{
public:
    void SyncParticleJobs() override { ++syncs; }
    int syncs = 0;
};

// The renderer update is the carrier here: one flush must sync the particle jobs once and still
// bring the new renderer into the scene.
TEST_F(RendererSceneTest, FlushingRendererUpdatesWaitsForTheParticleJobsFirst)
{
    RecordParticles particles;
    SetParticleModuleHooks(&particles);
    GameObject* go = CreateGameObject(EngineString("Late"), "Transform", "MeshFilter", "MeshRenderer", nullptr);
    Track(*go);
    FlushRendererUpdates();
    // The hooks object lives on this test's stack, so it is unregistered before it goes out of
    // scope.
    SetParticleModuleHooks(nullptr);
    EXPECT_EQ(particles.syncs, 1);
    EXPECT_EQ(Scene().GetNodeCount(), 1);
}

// ---- Property blocks and shared materials ----

class BlockRenderer final : public scenetestsupport::RecordRenderer
{
public:
    void UseBlock(MaterialPropertyBlock* block)
    {
        // The renderer keeps the bare pointer, so the caller must keep the block alive until it is
        // replaced or set to null. The hash is derived from the block and has to be renewed
        // whenever the pointer changes.
        m_CustomProperties = block;
        RehashPropertyBlock();
    }
};

// Both renderers share one material, so a block's values are laid over it just before drawing and
// must come off again before anyone else uses it.
TEST_F(RendererSceneTest, ABlockColoursASharedMaterialOnlyForItsOwnRenderer)
{
    Shader* shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
    Track(*shader);
    shader->SetScript(EngineString("Shader \"SceneTest/Color\" { Properties { _Color (\"Color\", Color) = (1,1,1,1)"
                                   " _Scale (\"Scale\", Float) = 2 } SubShader { Pass { Color [_Color] } } }"));
    Material* material = CreateObjectFromCode<Material>();
    Track(*material);
    material->SetShader(shader);
    const int color = FastPropertyName("_Color").index;
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f), blue(0.0f, 0.0f, 1.0f, 1.0f), red(1.0f, 0.0f, 0.0f, 1.0f);
    // White is written straight into the saved properties, the set that must never pick up a
    // block's value.
    material->GetSavedProperties().m_Colors[PropertyNameOfIndex(color)] = white;
    MaterialPropertyBlock block;
    // The block reads four floats from the address of the first component, which relies on r, g, b
    // and a lying next to each other.
    block.AddPropertyVector(color, &blue.r);
    BlockRenderer with, without;
    with.UseBlock(&block);

    with.ApplyCustomProperties(*material, shader, 0);
    EXPECT_EQ(material->GetColor(color), blue);
    EXPECT_EQ(material->GetSavedProperties().m_Colors[PropertyNameOfIndex(color)], white) << "never saved";
    // This renderer has no block, yet the call still has work to do: it takes off the blue left by
    // the previous one.
    without.ApplyCustomProperties(*material, shader, 0);
    EXPECT_EQ(material->GetColor(color), white) << "not the other renderer's block";

    // The frame's end puts the material's own value back; one a script set since stays.
    with.ApplyCustomProperties(*material, shader, 0);
    GetCameraModuleHooksObject().ClearOneFrameRenderers();
    EXPECT_EQ(material->GetColor(color), white);
    with.ApplyCustomProperties(*material, shader, 0);
    // The script's red replaces the block's blue while the override is in place. Restoring must
    // notice that and leave red alone; putting white back would lose the script's change.
    material->SetColor(color, red);
    BaseRenderer::RestoreCustomPropertyOverrides(nullptr);
    EXPECT_EQ(material->GetColor(color), red);
    with.UseBlock(nullptr);
}
} // namespace
