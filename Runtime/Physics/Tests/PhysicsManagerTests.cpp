// The physics manager: the kit brought up through it, its settings in the
// kit and in its transfer, the layer matrix, the scene rebuild after an
// unload, the hooks, the depth lists and the cloth update.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Platform/Apple/Tests/ScopedEnvironment.h"
#include "Platform/Physics3D/Physics3DCloth.h"
#include "Runtime/Core/Misc/CallbackArray.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Serialize/CopyObjectState.h"
#include "Runtime/Serialize/TypeNameRegistry.h"

namespace physicsmanagertests
{
// The tests work on the one global manager and its kit. A test that takes the kit down has to
// bring it up again before it ends.
class PhysicsManagerTest : public physicstest::PhysicsTest
{
protected:
    // GetPhysicsSDK() is null between CleanupPhysics and InitializePhysics, so this must not be
    // called there.
    static physics3d::SDK& Kit() { return *GetPhysicsSDK(); }
    // Writes the manager, lets change() alter it and the kit, reads it back.
    template<class Change>
    static void RoundTrip(Change change)
    {
        // The order is the point: change() runs after the write and before the read, so a field
        // that the read fails to restore keeps the changed value and shows up. Kit-backed fields
        // are covered as well, because writing takes them from the kit and reading puts them back.
        dynamic_array<UInt8> bytes;
        WriteObjectToArray(Manager(), bytes, 0);
        change();
        ReadObjectFromArray(Manager(), bytes, 0);
    }
    // A static box in the physics scene, made directly in the kit.
    static physics3d::Actor* StaticBox()
    {
        // The actor lives in the scene. While it is there the scene does not count as empty, so
        // the caller has to release it when that matters.
        physics3d::ActorDesc desc;
        desc.shapes.push_back(physics3d::ShapeDesc());
        return GetPhysicsScene()->createActor(desc);
    }
};

TEST_F(PhysicsManagerTest, TheKitRunsThroughTheAccessors)
{
    ASSERT_NE(GetPhysicsSDK(), nullptr);
    ASSERT_NE(GetPhysicsScene(), nullptr);
    ASSERT_NE(GetHoldingScene(), nullptr);
    EXPECT_NE(GetPhysicsScene(), GetHoldingScene());
    EXPECT_EQ(GetPhysicsManagerPtr(), GetManagerPtrFromContext(kPhysicsManagerSlot));
    // The concrete colliders whose transform messages the step switches off.
    const dynamic_array<SInt32>& colliders = Manager().GetConcreteColliderClasses();
    // The list has to name the concrete classes themselves, such as the box collider. The base
    // class ID must not appear in it.
    EXPECT_NE(std::find(colliders.begin(), colliders.end(), kBoxColliderClassID), colliders.end());
    EXPECT_EQ(std::find(colliders.begin(), colliders.end(), kColliderClassID), colliders.end());
}

TEST_F(PhysicsManagerTest, TheSceneStartsWithReportPairsFixedMaterialsAndTheDefaultMaterial)
{
    physics3d::Scene& scene = *GetPhysicsScene();
    // A pair gets the union of both groups' flags: groups 0 and 1 give 0 | 6 = 6, and groups 1 and
    // 2 give 6 | 14 = 14. The union is the same both ways round, which the full 3 by 3 loop
    // checks.
    const UInt32 report[3] = {0, 6, 14};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(scene.getActorGroupPairFlags(i, j), report[i] | report[j]) << i << " " << j;
    // Without a default material, kit material 0 has friction 0.6/0.6.
    ASSERT_NE(scene.getMaterial(0), nullptr);
    EXPECT_FLOAT_EQ(scene.getMaterial(0)->dynamicFriction, 0.6f);
    EXPECT_FLOAT_EQ(scene.getMaterial(0)->staticFriction, 0.6f);
    EXPECT_FLOAT_EQ(scene.getMaterial(0)->restitution, 0.0f);
    for (int index : {PhysicsManager::kFrictionlessMaterialIndex, PhysicsManager::kWheelMaterialIndex})
    {
        const physics3d::MaterialDesc* material = scene.getMaterial(index);
        ASSERT_NE(material, nullptr) << index;
        EXPECT_EQ(material->dynamicFriction + material->staticFriction + material->restitution, 0.0f);
    }
    // Both materials have zero friction and bounce, so the flags are what tells them apart.
    // Swapped indices would be noticed here.
    EXPECT_EQ(scene.getMaterial(PhysicsManager::kFrictionlessMaterialIndex)->flags, 0u);
    EXPECT_EQ(scene.getMaterial(PhysicsManager::kWheelMaterialIndex)->flags, 16u);
    // The holding scene is parked: never simulated.
    EXPECT_TRUE(GetHoldingScene()->isParked());
    EXPECT_FALSE(scene.isParked());
}

TEST_F(PhysicsManagerTest, KitBackedFieldsTravelThroughTheKitParameters)
{
    // Written from the kit, read back into it: bounce negated, sleep speeds squared.
    struct Row { int parameter; float kit; float changed; };
    // The manager's stored form differs from the kit's for the first three: a bounce threshold of
    // -2 is stored as 2, and the sleep speeds 0.0225 and 0.0196 as their roots 0.15 and 0.14. If
    // only one direction converted, the value read back would be wrong.
    const Row rows[] = {
        {PhysicsManager::kParamBounceThreshold, -2.0f, -5.0f},
        {PhysicsManager::kParamSleepVelocity, 0.0225f, 1.0f},
        {PhysicsManager::kParamSleepAngularVelocity, 0.0196f, 1.0f},
        {PhysicsManager::kParamMaxAngularVelocity, 7.0f, 3.0f},
        {PhysicsManager::kParamMinPenetrationForPenalty, 0.01f, 0.5f},
    };
    // The values go straight into the kit, since that is where writing the manager picks them up.
    for (const Row& row : rows)
        Kit().setParameter(row.parameter, row.kit);
    RoundTrip([&] {
        for (const Row& row : rows)
            Kit().setParameter(row.parameter, row.changed);
    });
    // The tolerance covers the rounding of taking a root and squaring it again.
    for (const Row& row : rows)
        EXPECT_NEAR(Kit().getParameter(row.parameter), row.kit, 1e-6f) << row.parameter;
    EXPECT_FALSE(GetRenamedFieldNames("PhysicsManager", "m_BounceThreshold").empty());
}

TEST_F(PhysicsManagerTest, SolverIterationsAreClampedOnReading)
{
    struct Row { int stored; int read; };
    // The range after reading is 1 to 100, with both ends included: 0 becomes 1 and 250 becomes
    // 100, while 1, 6 and 100 pass unchanged.
    for (Row row : {Row{0, 1}, {1, 1}, {6, 6}, {100, 100}, {250, 100}})
    {
        // Assigning the member directly leaves the value unclamped, so a corrected result can come
        // only from the read.
        Manager().m_SolverIterationCount = row.stored;
        // 42 is none of the expected results, so a read that left the field alone would fail in
        // every row.
        RoundTrip([] { GetPhysicsManager().m_SolverIterationCount = 42; });
        EXPECT_EQ(Manager().m_SolverIterationCount, row.read) << row.stored;
    }
}

TEST_F(PhysicsManagerTest, OnlyTheUpperTriangleOfTheMatrixParts)
{
    physics3d::Scene& scene = *GetPhysicsScene();
    PhysicsManager& manager = Manager();
    // Word 9 bit 5 alone: below the diagonal, no effect.
    manager.m_LayerCollisionMatrix[9] &= ~(1u << 5);
    manager.ApplyLayerCollisionMatrix();
    // The kit flag is asked in both orders because it belongs to the pair, not to a direction. For
    // layers 5 and 9 the deciding bit is bit 9 in word 5: the smaller layer picks the word, the
    // larger one the bit.
    EXPECT_TRUE(scene.getGroupCollisionFlag(5, 9));
    EXPECT_TRUE(scene.getGroupCollisionFlag(9, 5));
    // Word 5 bit 9 parts the pair.
    manager.m_LayerCollisionMatrix[5] &= ~(1u << 9);
    manager.ApplyLayerCollisionMatrix();
    EXPECT_FALSE(scene.getGroupCollisionFlag(5, 9));
    EXPECT_FALSE(scene.getGroupCollisionFlag(9, 5));
    // The larger layer comes first here, so the call has to sort its arguments before it looks
    // into the matrix.
    EXPECT_TRUE(manager.GetIgnoreLayerCollision(9, 5));
    // Unlike a direct edit of the matrix, this reaches the kit without a call to
    // ApplyLayerCollisionMatrix.
    manager.IgnoreLayerCollision(9, 5, false);
    EXPECT_TRUE(scene.getGroupCollisionFlag(5, 9));
    // Bit 5 of word 9 was cleared at the start of the test. Both masks must nevertheless report
    // layers 5 and 9 now, so the answer for a layer has to agree with its partner's.
    EXPECT_EQ(manager.GetLayerCollisionMask(9) & manager.GetLayerCollisionMask(5) & (1u << 5 | 1u << 9),
              1u << 5 | 1u << 9);
    LogCapture log;
    // 32 is the first number past the last layer. The call reports it in the log.
    manager.IgnoreLayerCollision(32, 0, true);
    EXPECT_TRUE(log.Contains("layer numbers must be between 0 and 31"));
}

TEST_F(PhysicsManagerTest, AShortStoredMatrixIsPaddedWithCollidingLayers)
{
    PhysicsManager& manager = Manager();
    // Six stored words, read over a matrix whose later words were 0.
    manager.m_LayerCollisionMatrix.resize_initialized(6, 0xFFFFFFFFu);
    // One stored word gets a cleared bit, so the test can tell stored words that are applied from
    // missing ones that are filled in.
    manager.m_LayerCollisionMatrix[5] &= ~(1u << 9);
    dynamic_array<UInt8> bytes;
    WriteObjectToArray(manager, bytes, 0);
    // The matrix is emptied first, so that all its words are 0 when the short one is read. Old
    // words surviving the read would then give a mask of 0 for layer 20 instead of all ones.
    manager.m_LayerCollisionMatrix.clear();
    manager.m_LayerCollisionMatrix.resize_initialized(PhysicsManager::kLayerCount, 0u);
    ReadObjectFromArray(manager, bytes, 0);
    // The array keeps its stored length of six. The padding happens where a word is looked up, so
    // code that indexes the matrix directly must check its size.
    ASSERT_EQ(manager.m_LayerCollisionMatrix.size(), 6u);
    EXPECT_EQ(manager.GetLayerCollisionMask(20), 0xFFFFFFFFu);

    manager.ApplyLayerCollisionMatrix();
    physics3d::Scene& scene = *GetPhysicsScene();
    EXPECT_FALSE(scene.getGroupCollisionFlag(5, 9));
    // 6 is the first layer without a stored word and 31 the last. Applying the matrix must treat
    // both, and those between, as colliding with everything.
    for (int layer : {6, 20, 31})
    {
        EXPECT_TRUE(scene.getGroupCollisionFlag(layer, layer)) << layer;
        EXPECT_TRUE(scene.getGroupCollisionFlag(layer, 31)) << layer;
    }
}

TEST_F(PhysicsManagerTest, ClothSlotsFollowTheProcessorCount)
{
    struct Row { const char* processors; int slots; };
    // Four slots per processor, at most 32: 5 processors give 20, and 8 already reach the limit. A
    // single processor is the exception with one slot.
    for (Row row : {Row{"1", 1}, {"2", 8}, {"5", 20}, {"8", 32}, {"64", 32}})
    {
        // The variable must be set before the restart below, because a running module keeps the
        // slot count it started with.
        ScopedEnvironment environment("VELMO_PROCESSOR_COUNT", row.processors);
        CleanupPhysics();
        InitializePhysics();
        EXPECT_EQ(GetClothSceneSlotCount(), row.slots) << row.processors;
        // Slots start without a scene; PickClothScene makes one when cloth needs it.
        for (int slot = 0; slot < GetClothSceneSlotCount(); ++slot)
            EXPECT_EQ(GetClothScene(slot), nullptr);
    }
}

TEST_F(PhysicsManagerTest, AnUnloadRebuildsOnlyAnEmptyScene)
{
    PhysicMaterial& material = MakeObject<PhysicMaterial>();
    material.PostLoad(0);
    ASSERT_TRUE(material.HasKitMaterial());
    const int oldIndex = material.GetMaterialIndex();
    // This actor keeps the scene occupied for the first callback.
    physics3d::Actor* actor = StaticBox();
    ASSERT_NE(actor, nullptr);
    // Recording starts after the setup, so the calls counted below come from the unload callbacks.
    StartRecording();

    // One static collider left: nothing happens.
    GetGlobalCallbacks().lists[kDidUnloadSceneCallbacks].Invoke();
    EXPECT_TRUE(KitCalls("SDK.releaseScene").empty());
    EXPECT_EQ(material.GetMaterialIndex(), oldIndex);

    // With its only actor gone, the scene is free to be replaced.
    GetPhysicsScene()->releaseActor(actor);
    // The matrix is changed without being applied. The new scene can know about the parted pair
    // only if the rebuild itself applies the manager's settings.
    Manager().m_LayerCollisionMatrix[5] &= ~(1u << 9);
    GetGlobalCallbacks().lists[kDidUnloadSceneCallbacks].Invoke();
    EXPECT_EQ(KitCalls("SDK.releaseScene").size(), 1u);
    EXPECT_EQ(KitCalls("SDK.createScene").size(), 1u); // the holding scene stays
    // The materials got new kit materials in the new scene: the three fixed
    // ones first, then this one.
    EXPECT_TRUE(material.HasKitMaterial());
    EXPECT_EQ(material.GetMaterialIndex(), 3);
    // The scene is fetched anew for each check: the rebuild released the old one, so a pointer or
    // reference kept from before would dangle.
    ASSERT_NE(GetPhysicsScene()->getMaterial(3), nullptr);
    // A bare slot with the right index is not enough; the material must also have written its own
    // friction of 0.4 into it.
    EXPECT_FLOAT_EQ(GetPhysicsScene()->getMaterial(3)->dynamicFriction, 0.4f);
    // The manager's settings are in the new scene.
    EXPECT_FALSE(GetPhysicsScene()->getGroupCollisionFlag(5, 9));
}

TEST_F(PhysicsManagerTest, HooksAreInstalledAndClearedWithTheModule)
{
    // The table is held by reference, so the same name shows the cleared entries after
    // CleanupPhysics. The loops copy the pointers into a fresh list each time, which is why the
    // list is written out twice.
    const ModuleHookTable& hooks = GetModuleHookTable();
    for (ModuleHook hook : {hooks.PhysicsFixedUpdate, hooks.PhysicsInterpolate, hooks.PhysicsZeroTimeStep,
                            hooks.PhysicsClothUpdate, hooks.PhysicsRestorePoses})
        EXPECT_NE(hook, nullptr);
    CleanupPhysics();
    for (ModuleHook hook : {hooks.PhysicsFixedUpdate, hooks.PhysicsInterpolate, hooks.PhysicsZeroTimeStep,
                            hooks.PhysicsClothUpdate, hooks.PhysicsRestorePoses})
        EXPECT_EQ(hook, nullptr);
    EXPECT_EQ(GetPhysicsSDK(), nullptr);
    EXPECT_EQ(GetPhysicsScene(), nullptr);
    // Without the kit every step does nothing.
    Manager().FixedUpdate();
    Manager().SimulateZeroTime();
    Manager().Reset();
    // The manager object outlives the kit, as the calls above show, so starting the module again
    // is enough to restore a working state.
    InitializePhysics();
}

TEST_F(PhysicsManagerTest, FramesStepTheSceneOncePerFixedStepAndZeroTimeWhilePaused)
{
    StartRecording();
    RunFrames(3); // 0, 1 and 2 fixed steps of 0.02 (the clock starts at 0)
    std::vector<std::string> simulated = KitCallTexts("Scene.simulate");
    // The recording runs on, so this count is the baseline for the paused frames. The first three
    // frames give 0 + 1 + 2 = 3 steps, and the check allows more.
    const size_t steps = simulated.size();
    EXPECT_GE(steps, 3u);
    for (const std::string& text : simulated)
        EXPECT_EQ(text, "Scene.simulate 0.02");

    // At time scale 0 no fixed step comes due. Each frame then makes one simulate call with a step
    // of 0, so two frames add exactly two calls.
    GetTimeManager().SetTimeScale(0.0f);
    RunFrames(2);
    simulated = KitCallTexts("Scene.simulate");
    ASSERT_EQ(simulated.size(), steps + 2);
    EXPECT_EQ(simulated.back(), "Scene.simulate 0");
}

TEST_F(PhysicsManagerTest, DepthListsOrderBodiesAndCapTheDepth)
{
    struct Row { int depth; int list; bool logs; };
    // 62 is the deepest level accepted silently. 63 still has a list of its own but already logs,
    // and anything deeper shares that list: 70 ends up in 63.
    for (Row row : {Row{0, 0, false}, {1, 1, false}, {62, 62, false}, {63, 63, true}, {70, 63, true}})
    {
        // The node lives for one pass only. The row for depth 70 expects its node at the front of
        // list 63, which works because the node of the row before left the list when it went out
        // of scope.
        RigidbodyDepthNode node;
        LogCapture log;
        Manager().AddRigidbodyAtDepth(row.depth, node);
        EXPECT_TRUE(node.IsInList());
        EXPECT_EQ(&*Manager().GetDepthList(row.list).begin(), &node) << row.depth;
        EXPECT_EQ(log.Contains("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"),
                  row.logs)
            << row.depth;
    }
    // A node moves: unlinked from its list, appended to the new one.
    RigidbodyDepthNode first, second;
    Manager().AddRigidbodyAtDepth(2, first);
    Manager().AddRigidbodyAtDepth(2, second);
    // first stood ahead of second in list 2. If the move did not unlink it, it would still be
    // found at the front there.
    Manager().AddRigidbodyAtDepth(3, first);
    EXPECT_EQ(&*Manager().GetDepthList(2).begin(), &second);
    EXPECT_EQ(&*Manager().GetDepthList(3).begin(), &first);
}

TEST_F(PhysicsManagerTest, RaycastsGoToThePhysicsSceneWithTheTriggerSetting)
{
    // The trigger stands between the ray's origin and the solid box, so whether triggers count
    // decides which of the two is hit first.
    BoxCollider& solid = AddComponent<BoxCollider>(MakeGameObject("Solid", Vector3f(0, 0, 10)));
    BoxCollider& trigger = AddComponent<BoxCollider>(MakeGameObject("Trigger", Vector3f(0, 0, 5)));
    trigger.SetIsTrigger(true);
    const Ray ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    RaycastHit hit;
    std::vector<RaycastHit> hits;
    struct Row { bool hitTriggers; Collider* first; size_t all; };
    for (Row row : {Row{true, &trigger, 2}, Row{false, &solid, 1}})
    {
        Manager().m_RaycastsHitTriggers = row.hitTriggers;
        ASSERT_TRUE(Manager().Raycast(ray, 100.0f, -1, &hit));
        EXPECT_EQ(hit.collider, row.first) << row.hitTriggers;
        // The vector is reused. It holds two hits after the first row and must hold one after the
        // second, so RaycastAll has to replace the contents, not append to them.
        Manager().RaycastAll(ray, 100.0f, -1, hits);
        EXPECT_EQ(hits.size(), row.all) << row.hitTriggers;
    }
    // A length of 3 ends before either box.
    EXPECT_FALSE(Manager().Raycast(ray, 3.0f, -1, &hit));
    // A mask of 0 selects no layer. The hit left from the loop must be gone as well.
    Manager().RaycastAll(ray, 100.0f, 0, hits);
    EXPECT_TRUE(hits.empty());
}

class ClothUpdateTest : public PhysicsManagerTest {};

TEST_F(ClothUpdateTest, TheSmoothedDeltaStartsAtTheFrameDeltaThenAverages)
{
    PhysicsManager& manager = Manager();
    RunFrame();
    float expected = GetTimeManager().GetDeltaTime();
    // Guards the test itself: with a delta of 0 the comparisons below would hold without any
    // averaging.
    ASSERT_GT(expected, 0.0f);
    EXPECT_FLOAT_EQ(manager.GetSmoothedClothDelta(), expected);
    for (int frame = 0; frame < 3; ++frame)
    {
        RunFrame();
        // Each new frame weighs one hundredth: a smoothed 0.02 followed by a frame of 0.04 gives
        // 0.0198 + 0.0004 = 0.0202.
        expected = 0.99f * expected + 0.01f * GetTimeManager().GetDeltaTime();
        EXPECT_FLOAT_EQ(manager.GetSmoothedClothDelta(), expected) << frame;
    }
}

TEST_F(ClothUpdateTest, APausedStartSkipsTheClothStepUntilTheDeltaIsKnown)
{
    // One cloth triangle in a cloth scene.
    const float points[] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    const uint32_t triangles[] = {0, 1, 2};
    physics3d::ClothMeshDesc meshDesc;
    meshDesc.numVertices = 3;
    meshDesc.numTriangles = 1;
    meshDesc.points = points;
    meshDesc.triangles = triangles;
    std::vector<uint8_t> cooked;
    ASSERT_TRUE(physics3d::cookClothMesh(meshDesc, cooked));
    physics3d::ClothMesh* mesh = physics3d::createClothMesh(*GetPhysicsSDK(), cooked.data(), cooked.size());
    ASSERT_NE(mesh, nullptr);
    // The scene goes into slot 0. The cloth made in it below also keeps it from being released as
    // empty during the updates.
    physics3d::Scene* scene = PickClothScene();
    ASSERT_NE(scene, nullptr);
    physics3d::ClothDesc clothDesc;
    clothDesc.clothMesh = mesh;
    physics3d::Cloth* cloth = physics3d::createCloth(*scene, clothDesc);
    ASSERT_NE(cloth, nullptr);

    // Paused from the start: every frame delta is 0.
    TimeManager& time = GetTimeManager();
    time.SetTimeScale(0.0f);
    time.Update();
    time.Update();
    ASSERT_EQ(time.GetDeltaTime(), 0.0f);
    // Puts the average back to its unknown state, whatever frames have run before.
    Manager().SetSmoothedClothDelta(0.0f);
    StartRecording();
    CallModuleHook(GetModuleHookTable().PhysicsClothUpdate);
    EXPECT_EQ(Manager().GetSmoothedClothDelta(), 0.0f);
    // The gravity factor divides by the smoothed delta, so at 0 the whole step has to be skipped.
    EXPECT_TRUE(KitCalls("Scene.setClothGravity").empty());

    // Once the delta is known the scene steps, gravity scaled by fixed step / delta.
    Manager().SetSmoothedClothDelta(0.04f);
    // The paused frame's delta of 0 still enters the average: 0.99 * 0.04 + 0.01 * 0 = 0.0396.
    // With a fixed step of 0.02 the factor is about 0.505, which makes the y gravity about -4.95.
    CallModuleHook(GetModuleHookTable().PhysicsClothUpdate);
    const std::vector<physics3d::LogEntry> gravity = KitCalls("Scene.setClothGravity");
    ASSERT_EQ(gravity.size(), 1u);
    const float ratio = kFixedStep / (0.99f * 0.04f);
    EXPECT_NEAR(gravity[0].values[1], -9.81f * ratio, 1e-4f);
    EXPECT_EQ(GetClothScene(0), scene);

    // The cloth goes before the mesh it was created from.
    physics3d::releaseCloth(*scene, cloth);
    physics3d::releaseClothMesh(*GetPhysicsSDK(), mesh);
}

TEST_F(ClothUpdateTest, AnEmptyClothSceneIsReleasedAtTheNextUpdate)
{
    physics3d::Scene* scene = PickClothScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(GetClothScene(0), scene);
    // Asking again does not open a second slot while the first scene has no cloth in it.
    EXPECT_EQ(PickClothScene(), scene); // an empty scene ends the walk
    // Any delta above 0 will do; at 0 the update would be skipped.
    Manager().SetSmoothedClothDelta(0.02f);
    ClothUpdate::Begin();
    ClothUpdate::End();
    // The slot is free again, and the local scene pointer must not be used after this point.
    EXPECT_EQ(GetClothScene(0), nullptr);
}
} // namespace physicsmanagertests
