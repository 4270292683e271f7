/*
 * Tests level-of-detail selection at two levels. Local managers are given groups directly to check
 * the arithmetic from camera to level mask and fade, and the moving of slots on removal. The other
 * tests attach groups to game objects and use the global manager, following the group index and
 * level mask into the renderers' scene nodes and the transform's messages into the switch
 * distances. Slot 0 of a manager holds no group, so real indices start at 1. A small renderer
 * scene, installed for the length of a test, holds the nodes.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Mesh/IRendererScene.h"
#include "Runtime/Mesh/LODGroup.h"
#include "Runtime/Mesh/LODGroupManager.h"
#include "Runtime/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Scene/Transform.h"

namespace
{
// Keeps every renderer it is given, in order; nodes never move.
class LODTestRendererScene final : public IRendererScene
{
public:
    SceneHandle AddRenderer(Renderer& renderer) override
    {
        SceneNode node;
        node.renderer = &renderer;
        nodes.push_back(node);
        // The handle is the node's position in the vector.
        return SceneHandle(nodes.size() - 1);
    }
    // The node is emptied rather than erased, since erasing would shift the later nodes and break
    // the handles already given out.
    void RemoveRenderer(SceneHandle handle) override { nodes[handle].renderer = nullptr; }
    SceneNode& GetNode(SceneHandle handle) override { return nodes[handle]; }
    int GetNodeCount() const override { return int(nodes.size()); }

    std::vector<SceneNode> nodes;
};

// Null renderers are kept as entries, which lets a test give a group a level with a missing
// renderer.
LOD MakeLOD(float height, std::vector<Renderer*> renderers = {})
{
    LOD lod;
    lod.screenRelativeHeight = height;
    for (Renderer* renderer : renderers)
    {
        LODRenderer entry;
        entry.renderer = renderer;
        lod.renderers.push_back(entry);
    }
    return lod;
}

class LODGroupTest : public meshtest::MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        SetRendererScene(&scene);
    }
    void TearDown() override
    {
        // The base class tears down while the scene is still installed, so renderers destroyed
        // there can still reach their nodes; the scene is taken out afterwards.
        MeshTest::TearDown();
        SetRendererScene(nullptr);
    }

    GameObject& MakeLODGameObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = CreateObjectFromCode<GameObject>();
        go->SetName(name);
        Transform* transform = CreateObjectFromCode<Transform>();
        go->AttachComponent(*transform);
        transform->SetPosition(position);
        // The object is active before AddTo attaches a component, so components join an already
        // active object.
        go->Activate();
        Track(*go);
        return *go;
    }
    template<class T> T& AddTo(GameObject& go)
    {
        T* component = CreateObjectFromCode<T>();
        go.AttachComponent(*component);
        return *component;
    }
    // A renderer in the scene (its node made by the flush).
    SkinnedMeshRenderer& MakeRenderer(const char* name)
    {
        SkinnedMeshRenderer& renderer = AddTo<SkinnedMeshRenderer>(MakeLODGameObject(name));
        Renderer::UpdateAllPendingRenderers();
        EXPECT_TRUE(renderer.IsInScene());
        return renderer;
    }
    // The reference points into a vector that grows with each new renderer, so look the node up
    // again instead of keeping it across MakeRenderer.
    SceneNode& NodeOf(Renderer& renderer) { return scene.nodes[renderer.GetSceneHandle()]; }

    LODTestRendererScene scene;
};

// Group world size 1, levels at heights 0.6, 0.3, 0.1 (switch distances
// 1.667, 3.333, 10); a 60-degree camera sees height 1 at distance 1/1.1547.
TEST_F(LODGroupTest, MasksAndFadesFollowDistanceBiasLevelAndCamera)
{
    // Bit i of mask stands for level i, so 1, 2 and 4 are single levels, 3 is levels 0 and 1
    // together during a fade, and 0 is nothing drawn.
    struct Row
    {
        const char* what;
        std::vector<float> heights;
        float transition, bias;
        int maximumLevel;
        bool orthographic;
        float orthoSize, distance;
        UInt8 mask;
        float fade;
    };
    const std::vector<float> three = {0.6f, 0.3f, 0.1f};
    // A perspective distance is multiplied by 1.1547 (2 tan 30 degrees) before the comparison: 2.0
    // becomes 2.309, between 1.667 and 3.333, hence level 1, and 10.0 becomes 11.55, past the last
    // switch at 10. With bias 2 the same 2.309 falls short of 3.333 and stays in level 0. The
    // orthographic rows fit twice the size in place of the distance: size 0.5 gives 1 (level 0),
    // size 1.0 gives 2 (level 1).
    const Row rows[] = {
        {"close: level 0", three, 0, 1, 0, false, 0, 1.0f, 1, 1},
        {"level 1", three, 0, 1, 0, false, 0, 2.0f, 2, 1},
        {"level 2", three, 0, 1, 0, false, 0, 5.0f, 4, 1},
        {"past the last level: culled", three, 0, 1, 0, false, 0, 10.0f, 0, 0},
        {"bias 2 doubles the distances", three, 0, 2, 0, false, 0, 2.0f, 1, 1},
        {"maximum level 1: level 0 never chosen", three, 0, 1, 1, false, 0, 1.0f, 2, 1},
        {"maximum level at the level count: nothing", three, 0, 1, 3, false, 0, 1.0f, 0, 0},
        {"maximum level past 8: nothing", three, 0, 1, 9, false, 0, 1.0f, 0, 0},
        {"no levels: nothing", {}, 0, 1, 0, false, 0, 0.1f, 0, 0},
        // Fade distance 1/(0.6 - 0.1) - 1/0.6 = 1/3; d = 1.3 x 1.1547 = 1.501.
        {"inside the fade band: two levels", three, 0.1f, 1, 0, false, 0, 1.3f, 3,
         (1.0f / 0.6f - 1.3f * 1.1547005f) / (1.0f / 3.0f)},
        {"outside the fade band: one level", three, 0.1f, 1, 0, false, 0, 0.5f, 1, 1},
        {"a band wider than the first level: no fade", three, 0.7f, 1, 0, false, 0, 1.0f, 1, 1},
        {"orthographic ignores distance", three, 0, 1, 0, true, 0.5f, 100.0f, 1, 1},
        {"orthographic size picks the level", three, 0, 1, 0, true, 1.0f, 0.1f, 2, 1},
        {"level height 0 never switches away", {0.6f, 0.0f}, 0, 1, 0, false, 0, 1000.0f, 2, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // A fresh manager for each row keeps bias, maximum level and slots from carrying over.
        LODGroupManager manager;
        manager.SetLODBias(row.bias);
        manager.SetMaximumLODLevel(row.maximumLevel);
        LODGroup& group = *CreateObjectFromCode<LODGroup>();
        Track(group);
        dynamic_array<LOD> lods;
        for (float height : row.heights)
            lods.push_back(MakeLOD(height));
        group.SetLODs(lods);
        group.SetScreenRelativeTransitionHeight(row.transition);
        manager.AddLODGroup(group, Vector3f(0, 0, 0), 1.0f);
        // The first group gets index 1 and the count is 2, as the unused slot 0 is counted.
        ASSERT_EQ(group.GetManagerIndex(), 1);
        ASSERT_EQ(manager.GetLODGroupCount(), 2);

        LODParameters camera;
        camera.cameraPosition = Vector3f(0, 0, -row.distance);
        camera.fieldOfView = 60.0f;
        camera.orthoSize = row.orthoSize;
        camera.isOrthographic = row.orthographic;
        // Filled with values that no row expects, so an entry the manager failed to write would
        // show. Slot 0 must come out as mask 0 and fade 0.
        UInt8 masks[2] = {0xFF, 0xFF};
        float fades[2] = {-1, -1};
        manager.ComputeLODMasks(camera, masks, fades);
        EXPECT_EQ(masks[0], 0);
        EXPECT_EQ(fades[0], 0.0f);
        EXPECT_EQ(masks[1], row.mask);
        EXPECT_NEAR(fades[1], row.fade, 1e-4f);
        group.SetManagerIndex(-1); // the local manager goes first
    }
}

TEST_F(LODGroupTest, RemovingAGroupMovesTheLastEntryIntoItsSlot)
{
    LODGroupManager manager;
    LODGroup* groups[3];
    for (int i = 0; i < 3; ++i)
    {
        groups[i] = CreateObjectFromCode<LODGroup>();
        Track(*groups[i]);
        dynamic_array<LOD> lods;
        lods.push_back(MakeLOD(0.5f));
        groups[i]->SetLODs(lods);
        // The x position equals the loop index, which later tells whose data sits in a slot.
        manager.AddLODGroup(*groups[i], Vector3f(float(i), 0, 0), 1.0f);
    }
    // Before removal slots 1, 2, 3 hold groups 0, 1, 2. Slot 1 is refilled from the end, so group
    // 2 goes from index 3 to 1, group 1 keeps 2, and the count drops from 4 to 3. Indices are
    // therefore not stable across removals.
    manager.RemoveLODGroup(*groups[0]);
    EXPECT_EQ(groups[0]->GetManagerIndex(), -1);
    EXPECT_EQ(groups[2]->GetManagerIndex(), 1);
    EXPECT_EQ(groups[1]->GetManagerIndex(), 2);
    ASSERT_EQ(manager.GetLODGroupCount(), 3);
    EXPECT_EQ(manager.GetEntry(1).group, groups[2]);
    // The reference point moved along with the group pointer, not just the pointer.
    EXPECT_EQ(manager.GetEntry(1).worldReferencePoint.x, 2.0f);
    // The tracked groups outlive the local manager, so they must not keep an index into it. Group
    // 0 lost its index on removal.
    for (LODGroup* group : {groups[1], groups[2]})
        group->SetManagerIndex(-1);
}

TEST_F(LODGroupTest, RenderersGetTheGroupIndexAndTheMaskOfTheirLevels)
{
    ASSERT_NE(GetLODGroupManager(), nullptr);
    SkinnedMeshRenderer& twice = MakeRenderer("Twice");
    SkinnedMeshRenderer& once = MakeRenderer("Once");
    GameObject& holder = MakeLODGameObject("Group");
    LODGroup& group = AddTo<LODGroup>(holder);
    dynamic_array<LOD> lods;
    lods.push_back(MakeLOD(0.6f, {&twice}));
    lods.push_back(MakeLOD(0.3f, {&once}));
    // The same renderer in levels 0 and 2 gets both bits, 0b101. The null entry adds nothing.
    lods.push_back(MakeLOD(0.1f, {&twice, nullptr}));
    group.SetLODs(lods);
    ASSERT_GT(group.GetManagerIndex(), 0);

    EXPECT_EQ(twice.GetLODGroup(), &group);
    EXPECT_EQ(NodeOf(twice).lodMask, 0b101u);
    EXPECT_EQ(NodeOf(twice).lodGroupIndex, group.GetManagerIndex());
    EXPECT_EQ(NodeOf(once).lodMask, 0b010u);
    // Two renderers, though three non-null entries were listed: one used in several levels is
    // registered once, with its bits combined.
    EXPECT_EQ(group.GetRegisteredRenderers().size(), 2u);
    int index = 0;
    UInt32 mask = 0;
    group.GetLODInfo(&twice, index, mask);
    EXPECT_EQ(index, group.GetManagerIndex());
    EXPECT_EQ(mask, 0b101u);

    // A second group listing the same renderer leaves it with the first.
    LODGroup& other = AddTo<LODGroup>(MakeLODGameObject("Other"));
    dynamic_array<LOD> otherLods;
    otherLods.push_back(MakeLOD(0.5f, {&once}));
    other.SetLODs(otherLods);
    EXPECT_EQ(once.GetLODGroup(), &group);
    bool warned = false;
    // Searches the whole log, since other messages may have come before the warning.
    for (const LogCapture::Entry& entry : Log().Entries())
        warned |= entry.type == kLogTypeWarning &&
                  entry.message == "Renderer 'Once' is registered with more than one LODGroup ('Other' and 'Group').";
    EXPECT_TRUE(warned);

    // Disabled: index 0 with the masks kept, so culling hides them.
    group.SetEnabled(false);
    // Index 0 points at the empty slot, whose mask is always computed as 0, so a renderer with a
    // non-zero mask matches no visible level.
    EXPECT_EQ(group.GetManagerIndex(), 0);
    EXPECT_EQ(NodeOf(twice).lodGroupIndex, 0);
    EXPECT_EQ(NodeOf(twice).lodMask, 0b101u);

    // Gone: the renderers let go.
    DestroyObjectChecked(&group);
    // The group is gone here, so the checks go through the renderer and its node.
    EXPECT_EQ(twice.GetLODGroup(), nullptr);
    EXPECT_EQ(NodeOf(twice).lodMask, 0u);
    EXPECT_EQ(NodeOf(twice).lodGroupIndex, 0);
}

TEST_F(LODGroupTest, ScalingRecomputesTheSwitchDistancesMovingOnlyThePoint)
{
    LODGroup& group = AddTo<LODGroup>(MakeLODGameObject("Group", Vector3f(1, 0, 0)));
    dynamic_array<LOD> lods;
    lods.push_back(MakeLOD(0.5f));
    group.SetLODs(lods);
    const int index = group.GetManagerIndex();
    ASSERT_GT(index, 0);
    const LODGroupEntry& entry = GetLODGroupManager()->GetEntry(index);
    // Size 1 at height 0.5 switches at 1 / 0.5 = 2.
    EXPECT_FLOAT_EQ(entry.distances[0], 2.0f);
    EXPECT_FLOAT_EQ(entry.worldReferencePoint.x, 1.0f);

    // The transform's messages reach the group.
    Transform& transform = *static_cast<Transform*>(group.GetGameObject()->GetTransformComponent());
    transform.SetPosition(Vector3f(5, 0, 0));
    EXPECT_FLOAT_EQ(GetLODGroupManager()->GetEntry(index).worldReferencePoint.x, 5.0f);
    EXPECT_FLOAT_EQ(GetLODGroupManager()->GetEntry(index).distances[0], 2.0f);
    // The largest absolute scale component counts: |-3| = 3 gives 3 / 0.5 = 6. A signed maximum
    // would have given 2 and a distance of 4.
    transform.SetLocalScale(Vector3f(1, -3, 2));
    EXPECT_FLOAT_EQ(GetLODGroupManager()->GetEntry(index).distances[0], 6.0f);
    // A move alone keeps the distances.
    group.m_Size = 10.0f;
    group.OnTransformChanged(kPositionChanged);
    EXPECT_FLOAT_EQ(GetLODGroupManager()->GetEntry(index).distances[0], 6.0f);
    group.OnTransformChanged(kScaleChangedAll);
    EXPECT_FLOAT_EQ(GetLODGroupManager()->GetEntry(index).distances[0], 60.0f);
}

TEST_F(LODGroupTest, ResetsAndTheConsistencyCheck)
{
    LODGroup& group = *CreateObjectFromCode<LODGroup>();
    Track(group);
    // Reset gives size 1 and no levels; the three default levels come from ContextualReset.
    group.Reset();
    EXPECT_EQ(group.m_Size, 1.0f);
    EXPECT_TRUE(group.GetLODs().empty());
    group.ContextualReset();
    ASSERT_EQ(group.GetLODs().size(), 3u);
    EXPECT_FLOAT_EQ(group.GetLODs()[0].screenRelativeHeight, 0.6f);
    EXPECT_FLOAT_EQ(group.GetLODs()[2].screenRelativeHeight, 0.1f);
    // Eleven falling heights, 1/2 down to 1/12, more than a group may hold; SetLODs cuts the list
    // to the maximum.
    dynamic_array<LOD> many;
    for (int i = 0; i < 11; ++i)
        many.push_back(MakeLOD(1.0f / float(i + 2)));
    group.SetLODs(many);
    EXPECT_EQ(group.GetLODs().size(), size_t(kMaximumLODLevels));
}
} // namespace
