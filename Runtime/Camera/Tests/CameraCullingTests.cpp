// The camera's cull: its parameters, which records it keeps, the guard
// against culling inside its own cull, and the per-object light lists.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/CameraTestFixture.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshFilter.h"
#include "Runtime/Mesh/MeshRenderer.h"
#include "Runtime/Scene/TerrainInterface.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"

namespace
{
// A render-side record with a fixed layer, box and materials.
class CullRecord final : public BaseRenderer
{
public:
    // The record is filled by hand once. The world box is kept as given, and the local box has the
    // same extent around the origin, so the two differ only by the box's centre.
    CullRecord(int layer, const AABB& box) : BaseRenderer(kRendererMesh), m_Layer(layer)
    {
        m_TransformInfo.worldAABB = box;
        m_TransformInfo.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), box.m_Extent);
        // Both flags are cleared because UpdateTransformInfo does nothing here: no later update
        // could fill in the boxes, so the values set above have to count as current.
        m_TransformDirty = m_BoundsDirty = false;
    }
    void Render(int, const ChannelAssigns&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return int(materials.size()); }
    // The index is not checked, so it must stay below GetMaterialCount. A record without materials
    // reports a count of 0.
    PPtr<Material> GetMaterial(int index) const override { return PPtr<Material>(materials[size_t(index)]); }
    // Borrowed pointers. The ones from MakeMaterial are destroyed through the fixture's m_Assets,
    // after the records are gone.
    std::vector<Material*> materials;

private:
    int m_Layer;
};

// Runs the test's actions on "OnPreCull" and "OnWillRenderObject".
class CullProbe : public Behaviour
{
    DECLARE_OBJECT_CLASS(CullProbe, Behaviour, 219)
public:
    CullProbe(MemLabelId label, int mode) : Behaviour(label, mode) {}
    static void InitializeClass()
    {
        // The handlers are static and cast the receiver to CullProbe without a check. That holds
        // because they are registered under this class's own ID.
        RegisterMessageHandler(kClassID, kOnPreCull, &PreCull, kMessageParameterNone);
        RegisterMessageHandler(kClassID, kOnWillRenderObject, &WillRender, kMessageParameterNone);
    }
    // Names only the will-render message, though the class handles "OnPreCull" too. The recursion
    // test relies on both messages reaching a probe.
    UInt32 GetSupportedMessages() override { return kHasOnWillRenderObject; }
    static void PreCull(Object& receiver, int, MessageData&)
    {
        CullProbe& probe = static_cast<CullProbe&>(receiver);
        ++probe.preCulls;
        // Calling an empty std::function throws, so a probe without an action just counts the
        // message.
        if (probe.onPreCull)
            probe.onPreCull();
    }
    static void WillRender(Object& receiver, int, MessageData&)
    {
        CullProbe& probe = static_cast<CullProbe&>(receiver);
        ++probe.willRenders;
        if (probe.onWillRender)
            probe.onWillRender();
    }
    int preCulls = 0;
    int willRenders = 0;
    std::function<void()> onPreCull;
    std::function<void()> onWillRender;
};
IMPLEMENT_OBJECT_CLASS_INLINE(CullProbe)
scenetest::SceneTestClass<CullProbe> s_CullProbeClass;

// The second argument is the extent, half the side length: BoxAt(10) reaches from z 9.5 to 10.5.
AABB BoxAt(float z, float half = 0.5f) { return AABB(Vector3f(0.0f, 0.0f, z), Vector3f(half, half, half)); }

// Gives each test a scene of its own, so the visible nodes come only from what the test adds.
// Records enter that scene directly, while probed mesh renderers get there through their
// components and the pending renderer update.
class CameraCullingTest : public cameratest::CameraFixture
{
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        m_Scene = std::make_unique<RendererScene>();
        // The exchange hands back the scene that was installed before; TearDown needs it to
        // restore the global state.
        m_PreviousScene = ExchangeRendererScene(m_Scene.get());
        m_Camera = &MakeCamera();
    }
    void TearDown() override
    {
        // The order matters. Objects are destroyed while the test's scene is still installed, and
        // the old scene is back in place before this one is freed. The records outlive the scene
        // that refers to them, and the materials and shaders outlive the records that point to
        // them.
        DestroyObjects();
        Renderer::ClearPendingRenderers();
        ExchangeRendererScene(m_PreviousScene);
        m_Scene.reset();
        m_Records.clear();
        for (Object* object : m_Assets)
            DestroyObjectChecked(object);
        m_Assets.clear();
        CameraFixture::TearDown();
    }

    // A record in the scene (the camera looks down +z from the origin).
    CullRecord& AddRecord(float z, int layer = 0)
    {
        // Each record is allocated on its own, so the reference given to the scene and to the
        // caller stays valid when the vector grows.
        m_Records.push_back(std::make_unique<CullRecord>(layer, BoxAt(z)));
        CullRecord& record = *m_Records.back();
        const SceneHandle h = m_Scene->AddBaseRenderer(record, layer);
        // The node's bounds are set to the same box as the record's own, so the scene and the
        // record agree on where it is.
        m_Scene->SetNodeBounds(h, BoxAt(z));
        return record;
    }
    // The records' z centres of the visible nodes, in order.
    static std::vector<float> VisibleDepths(const CameraCullingResults& results)
    {
        // Reads the depths from the boxes in the cull's results, not from the records. Test depths
        // are small whole numbers, which a float holds exactly, so callers can compare them with
        // ==.
        std::vector<float> out;
        for (const VisibleNode& node : results.visibleNodes)
            out.push_back(node.worldAABB.m_Center.z);
        return out;
    }
    // A material whose shader has, or lacks, a deferred-lighting pass.
    Material* MakeMaterial(bool deferredPass)
    {
        Shader* shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        // Put in m_Assets at once, so TearDown destroys the shader whatever the later checks find.
        m_Assets.push_back(shader);
        shader->SetScript(EngineString("Shader \"Test/Culling\" { SubShader { Pass { Color (1,1,1,1) } } }"));
        ShaderKit::ParsedShader* parsed = shader->GetShaderKitShader();
        // A fatal assertion cannot be used in a function that returns a value. The check therefore
        // only reports, and the null test after it keeps the next line from writing through a null
        // pointer.
        EXPECT_NE(parsed, nullptr);
        if (parsed != nullptr)
            parsed->bestForPath[3] = deferredPass ? 0 : -1;
        // Both kinds of material use the same shader text. Only the bestForPath entry set above
        // tells them apart: 0 for a shader with the pass, -1 for one without.
        Material* material = CreateObjectFromCode<Material>();
        m_Assets.push_back(material);
        material->SetShader(shader);
        return material;
    }
    // A mesh renderer with a probe on a game object at z, in the scene.
    CullProbe& MakeProbedRenderer(float z)
    {
        Mesh& mesh = MakeObject<Mesh>();
        const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        mesh.SetVertices(positions, 3);
        mesh.SetSubMeshCount(1);
        const UInt32 indices[3] = {0, 1, 2};
        mesh.SetIndices(indices, 3, 0, kMeshTopologyTriangles, 0);
        // The three vertices lie in the plane z = 0, so the box is centred on z 0 as well. In the
        // world its centre then has the z of the game object, which the tests compare with.
        mesh.RecalculateBounds();
        GameObject& go = MakeGameObject("Probed", Vector3f(0.0f, 0.0f, z));
        AddComponent<MeshFilter>(go).SetSharedMesh(&mesh);
        AddComponent<MeshRenderer>(go);
        CullProbe& probe = AddComponent<CullProbe>(go);
        // Handles the pending renderer changes now, so the new mesh renderer is in the scene
        // before the test culls.
        Renderer::UpdateAllPendingRenderers();
        return probe;
    }

    std::unique_ptr<RendererScene> m_Scene;
    RendererScene* m_PreviousScene = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<std::unique_ptr<CullRecord>> m_Records;
    std::vector<Object*> m_Assets;
};
} // namespace

TEST_F(CameraCullingTest, EdgeCases)
{
    // The rows separate an empty result from a refused one. Mask 0 gives a valid cull with no
    // nodes, while a disabled camera in the manager's cull gives an invalid result, also with no
    // nodes.
    const struct
    {
        const char* what;
        std::function<void(Camera&)> setup;
        bool standalone; // a script-driven render (request bit 0) instead of the manager's cull
        bool valid;
        std::vector<float> visible; // records at z 10 (layer 0), 30 (layer 8), 900 (layer 8), 950 (layer 0)
    } cases[] = {
        {"all layers", [](Camera&) {}, false, true, {10.0f, 30.0f, 900.0f, 950.0f}},
        {"culling mask 0 still culls", [](Camera& c) { c.SetCullingMask(0); }, false, true, {}},
        {"layer 8 within 20 units",
         [](Camera& c) {
             // A distance of 0 sets no limit for a layer. With 20 for layer 8 only, the records at
             // 30 and 900 drop out, while the one at 950 on layer 0 stays, as it is still within
             // the far plane at 1000.
             float d[32] = {};
             d[8] = 20.0f;
             c.SetLayerCullDistances(d);
         },
         false, true, {10.0f, 950.0f}},
        {"disabled camera in the manager's cull", [](Camera& c) { c.SetEnabled(false); }, false, false, {}},
        {"disabled camera rendered by script",
         [](Camera& c) { c.SetEnabled(false); },
         true, true, {10.0f, 30.0f, 900.0f, 950.0f}},
    };
    AddRecord(10.0f, 0);
    AddRecord(30.0f, 8);
    AddRecord(900.0f, 8);
    AddRecord(950.0f, 0);
    for (const auto& c : cases)
    {
        // All rows share one camera, so everything a row may change is put back first. Otherwise
        // the mask of 0 or the layer distances would carry over into the rows after it.
        m_Camera->SetEnabled(true);
        m_Camera->SetCullingMask(0xFFFFFFFFu);
        const float none[32] = {};
        m_Camera->SetLayerCullDistances(none);
        m_Camera->SetFar(1000.0f);
        c.setup(*m_Camera);
        CameraCullingResults results;
        // A standalone render culls even when the camera is disabled, and the manager's cull does
        // not. The last two rows use the same setup and differ only in this choice.
        if (c.standalone)
            m_Camera->CullForStandaloneRender(nullptr, EngineString(), results);
        else
            m_Camera->Cull(results);
        EXPECT_EQ(results.isValid, c.valid) << c.what;
        std::vector<float> depths = VisibleDepths(results);
        // The order of the visible nodes is not under test here, so the depths are sorted to match
        // the ascending lists in the table.
        std::sort(depths.begin(), depths.end());
        EXPECT_EQ(depths, c.visible) << c.what;
        // The culling flag has to be down again after each row, also when the cull was refused for
        // a disabled camera.
        EXPECT_FALSE(m_Camera->GetIsCulling()) << c.what;
    }
}

// Terrains of a test module: one in view, one behind the camera.
class TestTerrains final : public ITerrainManager
{
public:
    TestTerrains() : inView(0, BoxAt(20.0f)), behind(0, BoxAt(-20.0f)) {}
    // Only notes the call, so the test can check which camera and mask arrived and how often.
    void CullAllTerrains(Camera& camera, UInt32 mask) override { culled.push_back({&camera, mask}); }
    void CollectTerrainNodes(dynamic_array<SceneNode>& nodes, dynamic_array<AABB>& bounds) override
    {
        // Nodes and bounds are parallel arrays: each record adds one entry to both, so an index
        // means the same terrain in either. Pushing to only one would pair later nodes with the
        // wrong boxes.
        for (CullRecord* record : {&inView, &behind})
        {
            SceneNode node;
            node.renderer = record;
            nodes.push_back(node);
            bounds.push_back(record->GetTransformInfo().worldAABB);
        }
    }
    CullRecord inView, behind;
    std::vector<std::pair<Camera*, UInt32>> culled;
};

TEST_F(CameraCullingTest, TerrainsAreCulledForTheMaskAndJoinTheirOwnList)
{
    // Mask 0x5 has bits 0 and 2 set, so it includes layer 0, where both terrains are. The one at z
    // 20 is seen and the one at z -20 is behind the camera. With mask 0 CullAllTerrains is not
    // called at all.
    TestTerrains terrains;
    SetITerrainManager(&terrains);
    const struct
    {
        UInt32 mask;
        size_t terrainCulls;
        std::vector<float> visible;
    } cases[] = {{0x5u, 1, {20.0f}}, {0u, 0, {}}};
    for (const auto& c : cases)
    {
        terrains.culled.clear();
        m_Camera->SetCullingMask(c.mask);
        CameraCullingResults results;
        m_Camera->Cull(results);
        EXPECT_TRUE(results.isValid) << c.mask;
        // Fatal, because the check below reads the first entry.
        ASSERT_EQ(terrains.culled.size(), c.terrainCulls) << c.mask;
        if (c.terrainCulls > 0)
        {
            EXPECT_EQ(terrains.culled[0], std::make_pair(m_Camera, c.mask));
        }
        // Both terrains are in the node list for either mask. The mask and the view show only in
        // the visible indices.
        EXPECT_EQ(results.parameters.nodeLists[kTerrainRenderers].count, 2) << c.mask;
        EXPECT_EQ(results.visibleIndices[kTerrainRenderers].count, int(c.visible.size())) << c.mask;
        EXPECT_EQ(VisibleDepths(results), c.visible) << c.mask;
    }
    SetITerrainManager(nullptr);
}

TEST_F(CameraCullingTest, LayerDistancesInTheParameters)
{
    // The same distances are read in both modes. Planar culling replaces the unset 0 of layer 0
    // with the far distance of 1000, while spherical culling leaves it at 0. Layer 8 keeps its 20
    // in both.
    float distances[32] = {};
    distances[8] = 20.0f;
    m_Camera->SetFar(1000.0f);
    m_Camera->SetLayerCullDistances(distances);
    const struct
    {
        bool spherical;
        int mode;
        float layer0;
        float layer8;
    } cases[] = {
        // The camera sits at the origin: the planar distance term is the distance itself.
        {false, kLayerCullPlanar, 1000.0f, 20.0f},
        {true, kLayerCullSpherical, 0.0f, 20.0f},
    };
    for (const auto& c : cases)
    {
        m_Camera->SetLayerCullSpherical(c.spherical);
        SceneCullingParameters parameters;
        m_Camera->CalculateCullingParameters(parameters);
        EXPECT_EQ(parameters.layerCull, c.mode);
        EXPECT_NEAR(parameters.layerFarCullDistances[0], c.layer0, 1e-3f);
        EXPECT_NEAR(parameters.layerFarCullDistances[8], c.layer8, 1e-3f);
        // Layer distances add no planes: the count is six in both modes, and the distances travel
        // in their own table.
        EXPECT_EQ(parameters.cullingPlaneCount, 6);
        EXPECT_EQ(parameters.cullingMask, m_Camera->GetCullingMask());
    }
}

TEST_F(CameraCullingTest, DeferredCameraBuildsLightListsOnlyForForwardMaterials)
{
    CullRecord& near = AddRecord(10.0f);
    CullRecord& far = AddRecord(20.0f);
    // Both records start with a material that has the deferred-lighting pass, so nothing in view
    // needs forward lighting.
    near.materials.push_back(MakeMaterial(true));
    far.materials.push_back(MakeMaterial(true));
    CameraCullingRequest request;
    request.camera = m_Camera;
    request.flags = kCullFlagNeedsLighting;
    {
        // Preparing and culling are called separately here, so the decision about light lists can
        // be checked before CullScene acts on it.
        CameraCullingResults results;
        m_Camera->PrepareCullingResults(request, static_cast<RenderingPath>(kRenderPathDeferredLighting), results);
        EXPECT_FALSE(results.parameters.needsPerObjectLights);
        CullScene(results.parameters, results);
        EXPECT_EQ(results.visibleNodes.size(), 2u);
        EXPECT_TRUE(results.perObjectLightOffsets.empty());
        EXPECT_TRUE(results.perObjectLightIndices.empty());
    }
    // The second record keeps its first material and gains one without the pass. One such material
    // is enough to turn the lists on for the whole cull.
    far.materials.push_back(MakeMaterial(false));
    {
        CameraCullingResults results;
        m_Camera->PrepareCullingResults(request, static_cast<RenderingPath>(kRenderPathDeferredLighting), results);
        EXPECT_TRUE(results.parameters.needsPerObjectLights);
        CullScene(results.parameters, results);
        // Two visible nodes give three offsets: one for each node and one closing entry.
        EXPECT_EQ(results.perObjectLightOffsets.size(), 3u);
    }
    {
        // The forward path asks for the lists too. That is settled in the parameters, so no
        // CullScene is needed.
        CameraCullingResults results;
        m_Camera->PrepareCullingResults(request, static_cast<RenderingPath>(kRenderPathForward), results);
        EXPECT_TRUE(results.parameters.needsPerObjectLights);
    }
}

// The outer cull succeeds in both rows. The inner one is refused with a single log entry from
// "OnWillRenderObject", but runs in full from "OnPreCull", which shows that the guard is not yet
// up when that message is sent.
TEST_F(CameraCullingTest, CullingInsideItsOwnCullingIsRefusedOnlyAfterOnPreCull)
{
    const struct
    {
        const char* what;
        bool fromWillRenderObject; // else from "OnPreCull"
        const char* message;       // null: none
    } cases[] = {
        {"culling again from OnWillRenderObject", true, "Recursive culling with the same camera is not possible."},
        {"culling again from OnPreCull", false, nullptr},
    };
    for (const auto& c : cases)
    {
        CullProbe& rendered = MakeProbedRenderer(10.0f);
        CullProbe& onCamera = AddComponent<CullProbe>(*m_Camera->GetGameObject());
        bool innerValid = false;
        bool entered = false;
        auto cullAgain = [&] {
            // The inner cull sends "OnPreCull" again, which would call this action again without
            // end. Setting the flag before the cull limits it to one level.
            if (entered)
                return;
            entered = true;
            CameraCullingResults inner;
            m_Camera->Cull(inner);
            innerValid = inner.isValid;
        };
        (c.fromWillRenderObject ? rendered.onWillRender : onCamera.onPreCull) = cullAgain;
        // Capturing starts after the setup, so the counts below cover only what the culls log.
        LogCapture log;
        CameraCullingResults results;
        m_Camera->Cull(results);
        EXPECT_TRUE(results.isValid) << c.what;
        EXPECT_TRUE(entered) << c.what;
        // At least one rather than exactly one, because in the "OnPreCull" row the inner cull
        // completes too and may notify the renderer itself.
        EXPECT_GE(rendered.willRenders, 1) << c.what;
        if (c.message != nullptr)
        {
            ASSERT_EQ(log.Count(), 1u) << c.what;
            EXPECT_EQ(log.Entries()[0].message, c.message) << c.what;
            EXPECT_FALSE(innerValid) << c.what;
        }
        else
        {
            EXPECT_EQ(log.Count(), 0u) << c.what;
            EXPECT_TRUE(innerValid) << c.what;
        }
        // The action refers to locals of this loop pass, so neither probe may live on into the
        // next row. Updating the pending renderers and applying the removals then leaves the scene
        // empty for it.
        DestroyObjectChecked(&onCamera);
        DestroyObjectChecked(rendered.GetGameObject());
        Renderer::UpdateAllPendingRenderers();
        m_Scene->ApplyPendingRemovals();
    }
}

TEST_F(CameraCullingTest, RendererDestroyedByOnWillRenderObjectLeavesTheVisibleNodes)
{
    // The renderer is in view when the cull begins and is destroyed by its own message. Its node
    // must be dropped from the results, leaving only the plain record at z 20.
    CullProbe& doomed = MakeProbedRenderer(10.0f);
    AddRecord(20.0f);
    doomed.onWillRender = [&] { DestroyObjectChecked(doomed.GetGameObject()); };
    CameraCullingResults results;
    m_Camera->Cull(results);
    ASSERT_TRUE(results.isValid);
    ASSERT_EQ(results.visibleNodes.size(), 1u);
    EXPECT_FLOAT_EQ(results.visibleNodes[0].worldAABB.m_Center.z, 20.0f);
    // One node is left, so there are two offsets: the light lists are sized for the nodes that
    // remain, not for the two first found.
    EXPECT_EQ(results.perObjectLightOffsets.size(), 2u);
    // Carries out any removal that the destruction during the cull left pending in the scene.
    m_Scene->ApplyPendingRemovals();
}

TEST_F(CameraCullingTest, ObjectMovedByOnWillRenderObjectIsCulledWithItsNewTransform)
{
    // Both positions, z 10 and z 40, are in view, so the node stays and only its data can be out
    // of date. The matrix and the box are checked separately, since either could keep the old
    // place.
    CullProbe& moved = MakeProbedRenderer(10.0f);
    moved.onWillRender = [&] {
        static_cast<Transform*>(moved.GetGameObject()->GetTransformComponent())->SetPosition(Vector3f(0.0f, 0.0f, 40.0f));
    };
    CameraCullingResults results;
    m_Camera->Cull(results);
    ASSERT_EQ(results.visibleNodes.size(), 1u);
    EXPECT_FLOAT_EQ(results.visibleNodes[0].worldMatrix.GetPosition().z, 40.0f);
    EXPECT_GT(results.visibleNodes[0].worldAABB.m_Center.z, 39.0f);
}

TEST_F(CameraCullingTest, WithoutLightsEveryVisibleNodeHasAnEmptyLightList)
{
    AddRecord(10.0f);
    AddRecord(20.0f);
    AddRecord(-20.0f); // behind the camera
    AddRecord(30.0f);
    CameraCullingResults results;
    m_Camera->Cull(results);
    // Fatal, since the loop below indexes three nodes. Of the four records, the one at z -20 is
    // not visible.
    ASSERT_EQ(results.visibleNodes.size(), 3u);
    EXPECT_TRUE(results.activeLights.lights.empty());
    // Three nodes plus the closing entry. With no lights each offset is 0, so every list starts
    // and ends at the same place.
    EXPECT_EQ(results.perObjectLightOffsets.size(), 4u);
    EXPECT_TRUE(results.perObjectLightIndices.empty());
    for (int node = 0; node < 3; ++node)
    {
        EXPECT_EQ(results.perObjectLightOffsets[size_t(node)], 0);
        EXPECT_EQ(results.GetObjectLightCount(node), 0);
        // An empty list is returned as a null pointer, so callers have to go by the count before
        // reading.
        EXPECT_EQ(results.GetObjectLights(node), nullptr);
    }
}
