// The mesh filter and the mesh renderer on the recording device: the mesh
// handed over, the scaled copy of a non-uniform scale, local bounds of a
// static batch, and the runs RenderMultiple draws.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Mesh/Tests/RendererTestSupport.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/MeshServices.h"
#include "Runtime/Scene/UnloadUnusedAssets.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Serialize/TypeNameRegistry.h"

using renderertest::MakeChannels;
using renderertest::RendererTest;

namespace
{
// Runs the filter and renderer against a device that records calls by name with their arguments.
// Tests of drawing build meshes and batch entries, clear the record, call RenderMultiple and count
// what was recorded: a DrawCustomIndexed call stands for a merged static run, a dynamic GetChunk
// for a merged dynamic run, and DrawVBO for an entry drawn alone.
class MeshRendererTest : public RendererTest
{
protected:
    // The mesh is set on the filter after both components exist, so the renderer gets it by way of
    // the filter. The caller receives the game object through outGo when it needs the transform or
    // the filter too.
    MeshRenderer& MakeRendererWith(Mesh& mesh, GameObject** outGo = nullptr)
    {
        GameObject& go = MakeGameObject("MeshFilter", "MeshRenderer");
        Get<MeshFilter>(go).SetSharedMesh(&mesh);
        if (outGo != nullptr)
            *outGo = &go;
        return Get<MeshRenderer>(go);
    }
    // Leaves the world matrix unassigned, since these tests count draws and don't look at
    // positions. The subset is 0; a test that draws another sub-mesh must overwrite it.
    static BatchInstanceData Entry(MeshRenderer& renderer, TransformType transformType = kNoScaleTransform)
    {
        BatchInstanceData entry;
        entry.renderer = static_cast<BaseRenderer*>(&renderer);
        entry.subsetIndex = 0;
        entry.transformType = transformType;
        return entry;
    }
    // Returns the argument text of the calls with exactly this name, in recorded order. The record
    // keeps growing until ClearCalls, so clear it just before the step being measured.
    std::vector<std::string> Calls(const char* name)
    {
        std::vector<std::string> out;
        for (const RecordedCall& call : Device().GetCalls())
            if (call.name == name)
                out.push_back(call.arguments);
        return out;
    }
};
} // namespace

// ---- Mesh filter ----

TEST_F(MeshRendererTest, FilterWithoutRendererStoresTheReferenceAndALaterRendererGetsIt)
{
    Mesh& mesh = MakeBoxMesh();
    GameObject& go = MakeGameObject("MeshFilter");
    MeshFilter& filter = Get<MeshFilter>(go);
    filter.SetSharedMesh(&mesh);
    EXPECT_EQ(filter.GetSharedMesh().GetInstanceID(), mesh.GetInstanceID());
    EXPECT_EQ(GetMeshServices().GetSharedMesh(filter), &mesh);
    EngineString error;
    // The renderer is added after the mesh was set, so it has to fetch the mesh from the filter
    // when it joins the object; no later SetSharedMesh call tells it.
    Component* added = AddComponent(go, kMeshRendererClassID, nullptr, &error);
    ASSERT_NE(added, nullptr) << error;
    EXPECT_EQ(static_cast<MeshRenderer*>(added)->GetCachedMesh(), &mesh);
}

TEST_F(MeshRendererTest, InstantiatedMeshIsOneCopyTheFilterAndRendererThenName)
{
    Mesh& source = MakeBoxMesh();
    source.SetName("Source");
    GameObject* go = nullptr;
    MeshRenderer& renderer = MakeRendererWith(source, &go);
    MeshFilter& filter = Get<MeshFilter>(*go);
    // The first call copies the shared mesh and puts the copy in its place, in the filter and in
    // the renderer. A second call must return that same copy rather than copy it again, and the
    // source keeps its name and its 8 vertices.
    Mesh* copy = filter.GetInstantiatedMesh();
    ASSERT_NE(copy, nullptr);
    Track(*copy);
    EXPECT_NE(copy, &source);
    EXPECT_EQ(filter.GetInstantiatedMesh(), copy);
    EXPECT_EQ(filter.GetSharedMesh().GetInstanceID(), copy->GetInstanceID());
    EXPECT_EQ(renderer.GetCachedMesh(), copy);
    EXPECT_EQ(std::string(source.GetName()), "Source");
    EXPECT_EQ(source.GetVertexCount(), 8);

    // With no mesh to copy, the filter makes a new mesh with 0 vertices and stores it as its
    // shared mesh, so callers get a usable object instead of null.
    GameObject& empty = MakeGameObject("MeshFilter");
    Mesh* fresh = Get<MeshFilter>(empty).GetInstantiatedMesh();
    ASSERT_NE(fresh, nullptr);
    Track(*fresh);
    EXPECT_EQ(fresh->GetVertexCount(), 0);
    EXPECT_EQ(Get<MeshFilter>(empty).GetSharedMesh().GetInstanceID(), fresh->GetInstanceID());
}

TEST_F(MeshRendererTest, OldFilesNamesReadAsTheCurrentOnes)
{
    const std::vector<const char*> fields = GetRenamedFieldNames("MeshFilter", "m_Mesh");
    // The lists hold C string pointers, so each name is turned into a std::string to compare text;
    // a plain std::find would compare addresses.
    EXPECT_NE(std::find_if(fields.begin(), fields.end(), [](const char* n) { return std::string(n) == "m_LodMesh"; }),
              fields.end());
    const std::vector<const char*> types = GetEquivalentTypeNames("PPtr<LodMesh>");
    EXPECT_NE(std::find_if(types.begin(), types.end(), [](const char* n) { return std::string(n) == "PPtr<Mesh>"; }),
              types.end());
}

// ---- Scaled copy ----

TEST_F(MeshRendererTest, NonUniformScaleDrawsAPrescaledCopyUnderAMatrixWithoutScale)
{
    Mesh& mesh = MakeBoxMesh();
    GameObject* go = nullptr;
    MeshRenderer& renderer = MakeRendererWith(mesh, &go);
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), &mesh);

    // Scale y of 2 turns the box's first corner from y -0.5 to -1.0 inside the copy, while x stays
    // -0.5. The original mesh is left alone because other renderers may share it.
    TransformOf(*go).SetLocalScale(Vector3f(1.0f, 2.0f, 1.0f));
    Mesh* copy = renderer.GetMeshUsedForRendering();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, &mesh);
    EXPECT_EQ(copy->GetHideFlags(), 13);
    EXPECT_FLOAT_EQ(copy->GetVertices()[0].y, -1.0f);
    EXPECT_FLOAT_EQ(copy->GetVertices()[0].x, -0.5f);
    // Refreshes the cached state before the matrix is read; the returned bounds are not needed.
    renderer.GetWorldBounds();
    const Matrix4x4f& world = renderer.GetWorldMatrix();
    EXPECT_FLOAT_EQ(world.Get(1, 1), 1.0f); // position and rotation only
    // The type still reports the transform's non-uniform scale, although the matrix no longer
    // contains it: the scale now sits in the vertices, and applying it in both places would
    // stretch the box twice.
    EXPECT_TRUE(renderer.GetTransformType() & kNonUniformScaleTransform);
    EXPECT_FLOAT_EQ(renderer.GetLocalBounds().m_Extent.y, 1.0f); // pre-scaled

    // A change below 1e-5 per element reuses the copy as it is.
    TransformOf(*go).SetLocalScale(Vector3f(1.0f, 2.000001f, 1.0f));
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), copy);
    EXPECT_FLOAT_EQ(copy->GetVertices()[0].y, -1.0f);
    // A real change rebuilds it.
    TransformOf(*go).SetLocalScale(Vector3f(1.0f, 3.0f, 1.0f));
    // The rebuild reuses the same Mesh object and writes new vertices into it: -0.5 times 3 gives
    // -1.5. Its address therefore doesn't tell whether the contents changed.
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), copy);
    EXPECT_FLOAT_EQ(copy->GetVertices()[0].y, -1.5f);

    // The ID is taken while the copy still exists. A uniform scale needs no copy, so the next call
    // destroys it, and afterwards the pointer must not be followed; looking up the ID shows that
    // the object is gone.
    const SInt32 copyID = copy->GetInstanceID();
    TransformOf(*go).SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), &mesh);
    EXPECT_EQ(renderer.GetScaledMesh(), nullptr);
    EXPECT_EQ(Object::IDToPointer(copyID), nullptr);
}

TEST_F(MeshRendererTest, DeletingTheCopySetsTheScaleCheckPending)
{
    Mesh& mesh = MakeBoxMesh();
    GameObject* go = nullptr;
    MeshRenderer& renderer = MakeRendererWith(mesh, &go);
    TransformOf(*go).SetLocalScale(Vector3f(1.0f, 2.0f, 1.0f));
    // Asking for the mesh builds the copy and settles the scale check, which is why the pending
    // flag is false on the next line.
    ASSERT_NE(renderer.GetMeshUsedForRendering(), &mesh);
    EXPECT_FALSE(renderer.IsScaleCheckPending());
    // Deactivating the object deletes the copy. The pending flag must go up with it: the scale
    // itself hasn't changed, so without the flag nothing would prompt a rebuild after
    // reactivation.
    go->SetActive(0);
    EXPECT_EQ(renderer.GetScaledMesh(), nullptr);
    EXPECT_TRUE(renderer.IsScaleCheckPending());
    go->SetActive(1);
    // Compared with GetScaledMesh and not with the earlier copy, which was destroyed; a new object
    // could even reuse its address.
    Mesh* again = renderer.GetMeshUsedForRendering();
    EXPECT_NE(again, &mesh);
    EXPECT_EQ(again, renderer.GetScaledMesh());

    // Static batching never draws a copy.
    renderer.SetSubsetIndex(0, 0);
    // The scale is still (1, 2, 1), but assigning a subset index puts the renderer in a static
    // batch, which drops the copy and returns to the shared mesh.
    EXPECT_EQ(renderer.GetScaledMesh(), nullptr);
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), &mesh);
}

TEST_F(MeshRendererTest, MeshMessagesReachTheRenderer)
{
    Mesh& mesh = MakeBoxMesh();
    MeshRenderer& renderer = MakeRendererWith(mesh);
    // Computing the bounds clears the dirty flag, so that the flag seen after SetBounds can come
    // from the mesh's message alone.
    renderer.GetWorldBounds();
    EXPECT_FALSE(renderer.IsBoundsDirty());
    mesh.SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(4, 4, 4)));
    EXPECT_TRUE(renderer.IsBoundsDirty());
    // The object was given no transform of its own, so the world extent equals the mesh's new
    // local extent of 4.
    EXPECT_EQ(renderer.GetWorldBounds().m_Extent, Vector3f(4, 4, 4));
    // From here the mesh reference is dead and only the renderer may be asked. It must have let go
    // of its cached pointer, and the batch index and sort key that depend on the mesh fall back to
    // 0.
    DestroyObjectChecked(&mesh);
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), nullptr);
    EXPECT_EQ(renderer.GetStaticBatchIndex(), 0);
    EXPECT_EQ(renderer.GetMeshSortKey(), 0u);
}

// ---- Static batches ----

TEST_F(MeshRendererTest, StaticBatchBoundsAreTheUnionOfItsSubMeshesAndANewMeshEndsTheBatch)
{
    // The vertices lie along x at their own index, so sub-mesh 0 covers x 0..2 and sub-mesh 1
    // covers 9..11.
    Mesh& mesh = MakeMeshWithVertices(12);
    const UInt32 first[3] = {0, 1, 2};
    const UInt32 second[3] = {9, 10, 11};
    mesh.SetSubMeshCount(2);
    ASSERT_TRUE(mesh.SetIndices(first, 3, 0, kMeshTopologyTriangles, 0));
    ASSERT_TRUE(mesh.SetIndices(second, 3, 1, kMeshTopologyTriangles, 0));
    mesh.RecalculateBounds();
    MeshRenderer& renderer = MakeRendererWith(mesh);
    renderer.SetMaterialCount(2);
    // The first argument is the material slot, the second the sub-mesh it draws. Together the two
    // slots span 0..11, including the gap between the sub-meshes.
    renderer.SetSubsetIndex(0, 0);
    renderer.SetSubsetIndex(1, 1);
    renderer.UpdateLocalBounds();
    const AABB& bounds = renderer.GetLocalBounds();
    EXPECT_FLOAT_EQ(bounds.GetMin().x, 0.0f);
    EXPECT_FLOAT_EQ(bounds.GetMax().x, 11.0f);
    // The batch is identified by the instance ID of its combined mesh; 0 means that the renderer
    // is in no batch.
    EXPECT_EQ(renderer.GetStaticBatchIndex(), mesh.GetInstanceID());

    // Slot 1 is pointed back at sub-mesh 0 and then removed, leaving one slot and bounds that end
    // at x 2. UpdateLocalBounds is called again to recompute them after the slots change.
    renderer.SetSubsetIndex(1, 0);
    renderer.SetMaterialCount(1);
    renderer.UpdateLocalBounds();
    EXPECT_FLOAT_EQ(renderer.GetLocalBounds().GetMax().x, 2.0f);

    Mesh& other = MakeBoxMesh();
    // Subset indices refer to sub-meshes of the combined mesh and mean nothing for another one, so
    // taking a new mesh ends the batch.
    renderer.SetSharedMesh(&other);
    EXPECT_FALSE(renderer.IsPartOfStaticBatch());
    EXPECT_EQ(renderer.GetStaticBatchIndex(), 0);
}

TEST_F(MeshRendererTest, StaticBatchRunDrawsOnceFromTheCombinedBuffer)
{
    Mesh& mesh = MakeMeshWithVertices(12);
    const UInt32 first[3] = {0, 1, 2};
    const UInt32 second[3] = {9, 10, 11};
    mesh.SetSubMeshCount(2);
    ASSERT_TRUE(mesh.SetIndices(first, 3, 0, kMeshTopologyTriangles, 0));
    ASSERT_TRUE(mesh.SetIndices(second, 3, 1, kMeshTopologyTriangles, 0));
    MeshRenderer& a = MakeRendererWith(mesh);
    MeshRenderer& b = MakeRendererWith(mesh);
    // Both renderers share one mesh and each draws a different sub-mesh of it, which lets their
    // indices be joined in a single draw.
    a.SetSubsetIndex(0, 0);
    b.SetSubsetIndex(0, 1);
    const ChannelAssigns channels = MakeChannels(kMeshChannelMaskVertex);
    BatchInstanceData entries[2] = {Entry(a), Entry(b)};
    // Must match the sub-mesh given to renderer b, because Entry filled in 0.
    entries[1].subsetIndex = 1;
    Device().ClearCalls();
    a.RenderMultiple(entries, 2, channels);
    EXPECT_EQ(Calls("VBO.DrawCustomIndexed").size(), 1u);
    EXPECT_EQ(Calls("VBO.DrawVBO").size(), 0u);
}

TEST_F(MeshRendererTest, StaticRunsStopAt49152Indices)
{
    // Three sub-meshes of 24576 indices: the first two fill a run exactly,
    // the third would pass the limit and is drawn alone.
    Mesh& mesh = MakeMeshWithVertices(12);
    std::vector<UInt32> triangles;
    // 8192 triangles make 24576 indices. The largest index is 9 + 2 = 11, the last of the 12
    // vertices.
    for (UInt32 i = 0; i < 24576 / 3; ++i)
        triangles.insert(triangles.end(), {i % 10, i % 10 + 1, i % 10 + 2});
    mesh.SetSubMeshCount(3);
    for (UInt32 s = 0; s < 3; ++s)
        ASSERT_TRUE(mesh.SetIndices(triangles.data(), UInt32(triangles.size()), s, kMeshTopologyTriangles, 0));
    std::vector<BatchInstanceData> entries;
    for (int s = 0; s < 3; ++s)
    {
        MeshRenderer& renderer = MakeRendererWith(mesh);
        renderer.SetSubsetIndex(0, s);
        entries.push_back(Entry(renderer));
        entries.back().subsetIndex = s;
    }
    Device().ClearCalls();
    static_cast<MeshRenderer*>(static_cast<BaseRenderer*>(entries[0].renderer))
        ->RenderMultiple(entries.data(), entries.size(), MakeChannels(kMeshChannelMaskVertex));
    // Two sub-meshes give 2 * 24576 = 49152 indices, which is still allowed, so the limit is
    // inclusive; a third would make 73728. The leftover entry forms a run of one and takes the
    // ordinary DrawVBO path.
    EXPECT_EQ(Calls("VBO.DrawCustomIndexed").size(), 1u);
    EXPECT_EQ(Calls("VBO.DrawVBO").size(), 1u);
}

// ---- Dynamic batches ----

TEST_F(MeshRendererTest, DynamicBatchingLimitsTable)
{
    Mesh& small = MakeMeshWithVertices(300, true);
    // Its sub-mesh spans all 301 vertices.
    std::vector<UInt32> spanning;
    // Triangles (0,1,2) to (298,299,300) reach each vertex. This matters because the limit is
    // tested against the sub-mesh's vertex count, not the mesh's.
    for (UInt32 i = 0; i + 2 < 301; ++i)
        spanning.insert(spanning.end(), {i, i + 1, i + 2});
    Mesh& big = MakeMeshWithVertices(301, false, spanning);
    ASSERT_EQ(big.GetSubMesh(0).vertexCount, 301u);
    struct Case
    {
        Mesh* mesh;
        UInt32 channels;
        bool batches;
    };
    // The limits apply separately. The big mesh fails on its 301 vertices even with one channel.
    // The small one has 300 vertices: with three channels that is 900 vertex attributes and it
    // batches, with four it is 1200 and it doesn't.
    const Case cases[] = {
        {&big, kMeshChannelMaskVertex, false},
        {&small, kMeshChannelMaskVertex | kMeshChannelMaskNormal | kMeshChannelMaskTexCoord0 | kMeshChannelMaskColor, false},
        {&small, kMeshChannelMaskVertex | kMeshChannelMaskNormal | kMeshChannelMaskTexCoord0, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CanDynamicBatchMesh(*c.mesh, c.channels, c.mesh->GetSubMesh(0).vertexCount), c.batches)
            << c.mesh->GetVertexCount() << " vertices, channels " << c.channels;
        MeshRenderer& renderer = MakeRendererWith(*c.mesh);
        // The same renderer fills both entries; a batch is formed from entries and doesn't need
        // distinct renderers.
        BatchInstanceData entries[2] = {Entry(renderer), Entry(renderer)};
        Device().ClearCalls();
        renderer.RenderMultiple(entries, 2, MakeChannels(c.channels));
        // Checks that RenderMultiple decides as CanDynamicBatchMesh does: one shared chunk when
        // the mesh qualifies, otherwise two separate draws and no chunk.
        EXPECT_EQ(Calls("DynamicVBO.GetChunk").size(), c.batches ? 1u : 0u) << c.channels;
        EXPECT_EQ(Calls("VBO.DrawVBO").size(), c.batches ? 0u : 2u) << c.channels;
    }
}

TEST_F(MeshRendererTest, FiveEntriesOf8000IndicesRunAsFourThenOne)
{
    std::vector<UInt32> lines;
    // 4000 segments of two indices make 8000 per entry. They use vertices 0 to 100, so the vertex
    // count stays at 101 and the index count is what ends the run.
    for (int i = 0; i < 4000; ++i)
        lines.insert(lines.end(), {UInt32(i % 100), UInt32(i % 100 + 1)});
    Mesh& mesh = MakeMeshWithVertices(101);
    ASSERT_TRUE(mesh.SetIndices(lines.data(), UInt32(lines.size()), 0, kMeshTopologyLines, 0));
    MeshRenderer& renderer = MakeRendererWith(mesh);
    std::vector<BatchInstanceData> entries(5, Entry(renderer));
    Device().ClearCalls();
    renderer.RenderMultiple(entries.data(), entries.size(), MakeChannels(kMeshChannelMaskVertex));
    const std::vector<std::string> chunks = Calls("DynamicVBO.GetChunk");
    ASSERT_EQ(chunks.size(), 1u);
    // The chunk request lists vertices, then indices: 4 * 101 = 404 and 4 * 8000 = 32000. A fifth
    // entry would bring 40000 indices, so it is left over and drawn by itself.
    EXPECT_NE(chunks[0].find("404, 32000"), std::string::npos) << chunks[0];
    EXPECT_EQ(Calls("VBO.DrawVBO").size(), 1u);
}

TEST_F(MeshRendererTest, DynamicRunsKeepTheirVerticesWithin65535)
{
    // One triangle spanning 300 vertices: 218 entries hold 65400 vertices,
    // the 219th would pass 65535 and is drawn alone.
    Mesh& mesh = MakeMeshWithVertices(300, false, {0, 150, 299});
    // The vertex count is the span from lowest to highest index, 0 to 299, although the triangle
    // touches just three of them. The run's vertex total grows by that span for each entry.
    ASSERT_EQ(mesh.GetSubMesh(0).vertexCount, 300u);
    MeshRenderer& renderer = MakeRendererWith(mesh);
    std::vector<BatchInstanceData> entries(219, Entry(renderer));
    Device().ClearCalls();
    renderer.RenderMultiple(entries.data(), entries.size(), MakeChannels(kMeshChannelMaskVertex));
    const std::vector<std::string> chunks = Calls("DynamicVBO.GetChunk");
    ASSERT_EQ(chunks.size(), 1u);
    // 218 * 300 = 65400 vertices and 218 * 3 = 654 indices. With one more entry the total would be
    // 65700, beyond what 16-bit indices can address.
    EXPECT_NE(chunks[0].find("65400, 654"), std::string::npos) << chunks[0];
    EXPECT_EQ(Calls("VBO.DrawVBO").size(), 1u);
}

TEST_F(MeshRendererTest, DifferentTransformTypesAndLineStripsDrawAlone)
{
    Mesh& mesh = MakeMeshWithVertices(30);
    MeshRenderer& renderer = MakeRendererWith(mesh);
    // Same mesh, same channels and small enough to batch; the transform type is the one
    // difference, and it alone must split the run.
    BatchInstanceData mixed[2] = {Entry(renderer, kNoScaleTransform), Entry(renderer, kUniformScaleTransform)};
    Device().ClearCalls();
    renderer.RenderMultiple(mixed, 2, MakeChannels(kMeshChannelMaskVertex));
    EXPECT_EQ(Calls("DynamicVBO.GetChunk").size(), 0u);
    EXPECT_EQ(Calls("VBO.DrawVBO").size(), 2u);

    Mesh& strip = MakeMeshWithVertices(30);
    std::vector<UInt32> indices;
    for (UInt32 i = 0; i < 30; ++i)
        indices.push_back(i);
    // Strips placed end to end in one index list would be joined by a stray segment from the last
    // point of one to the first of the next, so each is drawn on its own even though the entries
    // match.
    ASSERT_TRUE(strip.SetIndices(indices.data(), UInt32(indices.size()), 0, kMeshTopologyLineStrip, 0));
    MeshRenderer& stripRenderer = MakeRendererWith(strip);
    BatchInstanceData strips[2] = {Entry(stripRenderer), Entry(stripRenderer)};
    Device().ClearCalls();
    stripRenderer.RenderMultiple(strips, 2, MakeChannels(kMeshChannelMaskVertex));
    EXPECT_EQ(Calls("DynamicVBO.GetChunk").size(), 0u);
    EXPECT_EQ(Calls("VBO.DrawVBO").size(), 2u);
}

TEST_F(MeshRendererTest, BatchRendererFlushesTwoEntriesThroughTheBatchFunction)
{
    Mesh& mesh = MakeMeshWithVertices(30);
    MeshRenderer& renderer = MakeRendererWith(mesh);
    // Add receives the address of this object, so it is a local that lives until after Flush
    // instead of a temporary.
    const ChannelAssigns channels = MakeChannels(kMeshChannelMaskVertex);
    BatchRenderer batch;
    Matrix4x4f world;
    batch.Add(static_cast<BaseRenderer*>(&renderer), 0, &channels, world, kNoScaleTransform);
    batch.Add(static_cast<BaseRenderer*>(&renderer), 0, &channels, world, kNoScaleTransform);
    // Cleared between Add and Flush, so the chunk counted below was requested by Flush. A single
    // chunk for two entries shows that they went through the batch path together.
    Device().ClearCalls();
    batch.Flush();
    EXPECT_EQ(Calls("DynamicVBO.GetChunk").size(), 1u);
}

// ---- Unloading ----

TEST_F(MeshRendererTest, AMeshHeldByAFilterAndAMaterialHeldByARendererSurviveUnloading)
{
    Mesh& kept = MakeBoxMesh();
    Mesh& dropped = MakeBoxMesh();
    Material* keptMaterial = Material::CreateCopy(*Material::GetDefault(), 0);
    Material* droppedMaterial = Material::CreateCopy(*Material::GetDefault(), 0);
    Track(*keptMaterial);
    Track(*droppedMaterial);
    // IDs are noted before unloading, because the two dropped objects are destroyed by it and
    // their pointers can't be followed afterwards.
    const SInt32 ids[4] = {kept.GetInstanceID(), dropped.GetInstanceID(), keptMaterial->GetInstanceID(),
                           droppedMaterial->GetInstanceID()};
    GameObject& filterObject = MakeGameObject("MeshFilter");
    // Each kept asset hangs on one component reference: the mesh on a filter without a renderer,
    // the material on a renderer without a filter. This shows that either component keeps its
    // asset alive by itself.
    Get<MeshFilter>(filterObject).SetSharedMesh(&kept);
    GameObject& rendererObject = MakeGameObject("MeshRenderer");
    Get<MeshRenderer>(rendererObject).SetMaterial(keptMaterial, 0);

    UnloadUnusedAssets(false);
    EXPECT_EQ(Object::IDToPointer(ids[0]), &kept);
    EXPECT_EQ(Object::IDToPointer(ids[1]), nullptr);
    EXPECT_EQ(Object::IDToPointer(ids[2]), keptMaterial);
    EXPECT_EQ(Object::IDToPointer(ids[3]), nullptr);
}

// ---- Serialized fields ----

TEST_F(MeshRendererTest, RendererAndFilterFieldsReadBackAsWritten)
{
    Mesh& mesh = MakeBoxMesh();
    GameObject* go = nullptr;
    MeshRenderer& source = MakeRendererWith(mesh, &go);
    // Values are chosen to differ from a new renderer's, so that a field skipped in reading shows
    // up. Slot 1 is used because an index mix-up would go unnoticed in slot 0.
    source.SetMaterialCount(2);
    source.SetMaterial(Material::GetDefault(), 1);
    source.SetSubsetIndex(1, 5);
    source.SetCastShadows(false);
    source.SetLightmapIndex(3);
    source.SetLightmapST(Vector4f(0.5f, 0.25f, 0.125f, 1.0f));
    source.SetSortingOrder(-7);
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(source);

    GameObject& other = MakeGameObject("MeshFilter", "MeshRenderer");
    MeshRenderer& copy = Get<MeshRenderer>(other);
    ReadObjectFromBytes(copy, bytes);
    EXPECT_EQ(copy.GetMaterialCount(), 2);
    EXPECT_EQ(copy.GetMaterial(1).GetInstanceID(), Material::GetDefault()->GetInstanceID());
    EXPECT_EQ(copy.GetSubsetIndex(1), 5);
    EXPECT_FALSE(copy.GetCastShadows());
    // Not set on the source: it checks that the neighbouring cast-shadows value of false didn't
    // spill into this field.
    EXPECT_TRUE(copy.GetReceiveShadows());
    EXPECT_EQ(copy.GetLightmapIndexInt(), 3);
    EXPECT_EQ(copy.GetLightmapST(), Vector4f(0.5f, 0.25f, 0.125f, 1.0f));
    EXPECT_EQ(copy.GetSortingOrder(), -7);

    MeshFilter& filter = Get<MeshFilter>(*go);
    MeshFilter& filterCopy = Get<MeshFilter>(other);
    // The mesh is a field of the filter and not of the renderer, so it needs its own round trip;
    // the reference is compared by instance ID.
    ReadObjectFromBytes(filterCopy, WriteObjectToBytes(filter));
    EXPECT_EQ(filterCopy.GetSharedMesh().GetInstanceID(), mesh.GetInstanceID());
}

// Name, type and field flags of each field in order (the alignment flag aside).
std::vector<std::string> MeshRendererTreeFields(const TypeTree& node)
{
    std::vector<std::string> out;
    for (const TypeTree& child : node.m_Children)
    {
        char flags[16];
        std::snprintf(flags, sizeof(flags), "%X", child.m_MetaFlag & ~UInt32(kFieldFlagAlignAfter | kFieldFlagDescendantAligns));
        out.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str() + ":" + flags);
    }
    return out;
}

TEST_F(MeshRendererTest, RendererAndFilterTypeTreesNameTheFieldsInOrder)
{
    Mesh& mesh = MakeBoxMesh();
    GameObject* go = nullptr;
    MeshRenderer& renderer = MakeRendererWith(mesh, &go);
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    renderer.TransferTypeTree(builder);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "MeshRenderer");
    std::vector<std::string> fields = MeshRendererTreeFields(tree);
    // Guards the erase below: with fewer than 13 fields, end() - 13 would point before the start.
    ASSERT_GE(fields.size(), 13u);
    // Keeps the last 13 fields, the object reference plus the 12 listed below, and drops whatever
    // the base types put in front.
    fields.erase(fields.begin(), fields.end() - 13);
    // Each entry reads name:type:flags in hex. Order matters as much as the names, since the
    // damaged-data test below computes a byte offset from this layout.
    const std::vector<std::string> expected = {
        "m_Enabled:bool:1",
        "m_CastShadows:bool:0",
        "m_ReceiveShadows:bool:0",
        "m_LightmapIndex:UInt8:800001",
        "m_LightmapTilingOffset:Vector4f:A00001",
        "m_Materials:vector:0",
        "m_SubsetIndices:vector:1",
        "m_StaticBatchRoot:PPtr<Transform>:1",
        "m_UseLightProbes:bool:0",
        "m_LightProbeAnchor:PPtr<Transform>:0",
        "m_SortingLayerID:unsigned int:1",
        "m_SortingOrder:SInt16:1",
    };
    // The component's reference comes first.
    EXPECT_EQ(fields[0].rfind("m_GameObject:PPtr<GameObject>:", 0), 0u) << fields[0];
    EXPECT_EQ(std::vector<std::string>(fields.begin() + 1, fields.end()), expected);
    const TypeTree* materials = TypeTree::FindByPath(tree, "m_Materials.Array.data");
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(materials->m_Type, "PPtr<Material>");
    const TypeTree* subsets = TypeTree::FindByPath(tree, "m_SubsetIndices.Array.data");
    ASSERT_NE(subsets, nullptr);
    EXPECT_EQ(subsets->m_Type, "unsigned int");

    TypeTree filterTree;
    TypeTreeBuilder filterBuilder(filterTree, 0);
    Get<MeshFilter>(*go).TransferTypeTree(filterBuilder);
    EXPECT_EQ(filterTree.m_Type, "MeshFilter");
    const std::vector<std::string> filterFields = MeshRendererTreeFields(filterTree);
    ASSERT_FALSE(filterFields.empty());
    // The filter's own field comes after those of its bases, hence back().
    EXPECT_EQ(filterFields.back(), "m_Mesh:PPtr<Mesh>:800");
}

TEST_F(MeshRendererTest, DamagedRendererBytesReadWithoutCrashing)
{
    Mesh& mesh = MakeBoxMesh();
    GameObject* go = nullptr;
    MeshRenderer& source = MakeRendererWith(mesh, &go);
    source.SetMaterialCount(3);
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(source);
    GameObject& other = MakeGameObject("MeshRenderer");
    MeshRenderer& target = Get<MeshRenderer>(other);
    // Every truncation, and a material count far beyond the data.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        dynamic_array<UInt8> cut(kMemTempAlloc);
        cut.assign(bytes.begin(), bytes.begin() + size);
        ReadObjectFromBytes(target, cut);
    }
    dynamic_array<UInt8> huge(kMemTempAlloc);
    huge.assign(bytes.begin(), bytes.end());
    // The material count follows the component's reference (8 bytes), four
    // bools, the lightmap index and the scale-offset (16 bytes).
    const size_t countAt = 8 + 4 + 16;
    ASSERT_LT(countAt + 4, huge.size());
    // The largest positive 32-bit signed value, so a reader that only rejects negative counts
    // would still try to allocate for it.
    const UInt32 count = 0x7FFFFFFF;
    std::memcpy(&huge[countAt], &count, 4);
    ReadObjectFromBytes(target, huge);
    // The source had 3 materials, so the damaged count must not leave the target with more than
    // that.
    EXPECT_LE(target.GetMaterialCount(), 3);
}
