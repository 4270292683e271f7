#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Platform/Physics3D/Physics3DCloth.h"
#include "Runtime/Physics/SkinnedCloth.h"
#include "Runtime/Physics/Tests/MeshStandIns.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Scene/PhysicsInterface.h"

namespace SkinnedClothTests
{
inline scenetest::SceneTestClass<Velmo::Cloth> s_ClothClass;
inline scenetest::SceneTestClass<SkinnedCloth> s_SkinnedClothClass;

class SkinnedClothTest : public physicstest::PhysicsTest
{
protected:
    meshstandins::ScopedMeshStandIns meshes;
    GameObject* go = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;

    // A strip of n quads along x: 2 (n + 1) vertices, the first and last
    // pairs duplicated once more (split vertices weld into one particle).
    Mesh& Strip(int n)
    {
        Mesh& mesh = MakeObject<Mesh>();
        std::vector<UInt16> tris;
        std::vector<Vector3f> vertices;
        for (int i = 0; i <= n; ++i)
        {
            vertices.push_back(Vector3f(float(i), 0, 0));
            vertices.push_back(Vector3f(float(i), 0, 1));
        }
        for (int i = 0; i < n; ++i)
        {
            UInt16 a = UInt16(2 * i);
            tris.insert(tris.end(), {a, UInt16(a + 1), UInt16(a + 2), UInt16(a + 2), UInt16(a + 1), UInt16(a + 3)});
        }
        vertices.push_back(Vector3f(0, 0, 0));  // a seam copy of vertex 0
        meshstandins::FillMesh(mesh, vertices, {{tris, kMeshTopologyTriangles}},
                               std::vector<Vector3f>(vertices.size(), Vector3f(0, 1, 0)));
        return mesh;
    }
    SkinnedCloth& MakeSkinned(Mesh& mesh)
    {
        go = &MakeGameObject("Skinned");
        renderer = &AddComponent<SkinnedMeshRenderer>(*go);
        renderer->SetMesh(&mesh);
        return AddComponent<SkinnedCloth>(*go);
    }
    static std::vector<float> LastCoefficients()
    {
        std::vector<physics3d::LogEntry> calls = KitCalls("Cloth.setConstrainCoefficients");
        return calls.empty() ? std::vector<float>() : calls.back().values;
    }
};

TEST_F(SkinnedClothTest, MakesItsClothInAClothSceneAndLinksTheRenderer)
{
    StartRecording();
    SkinnedCloth& cloth = MakeSkinned(Strip(2));
    ASSERT_NE(cloth.GetCloth(), nullptr);
    EXPECT_NE(cloth.GetClothScene(), GetPhysicsScene());
    EXPECT_EQ(cloth.GetClothScene(), GetClothScene(0));
    EXPECT_EQ(renderer->GetCloth(), &cloth);
    EXPECT_EQ(cloth.GetNumVertices(), 6u);         // the seam copy welded
    EXPECT_EQ(cloth.GetRenderToSimMap().size(), 7u);
    EXPECT_EQ(cloth.GetRenderToSimMap()[6], 0);
    // Gravity and no collision; the kit cloth points back at the component.
    EXPECT_EQ(cloth.GetCloth()->getFlags(), physics3d::kClothGravity | physics3d::kClothDisableCollision);
    EXPECT_EQ(cloth.GetCloth()->userData, static_cast<Velmo::Cloth*>(&cloth));

    // Without a mesh there is no cloth; the link goes with the cloth.
    cloth.Cleanup();
    EXPECT_EQ(renderer->GetCloth(), nullptr);
    renderer->SetMesh(nullptr);
    cloth.Create();
    EXPECT_EQ(cloth.GetCloth(), nullptr);
}

TEST_F(SkinnedClothTest, ConstraintsFadeInAfterEnabling)
{
    StartRecording();
    SkinnedCloth& cloth = MakeSkinned(Strip(2));
    ASSERT_NE(cloth.GetCloth(), nullptr);
    EXPECT_EQ(LastCoefficients(), std::vector<float>(6, 0.0f));
    RunFrame();
    const float first = GetTimeManager().GetDeltaTime() / SkinnedCloth::kFadeInTime;
    ASSERT_GT(first, 0.0f);
    ASSERT_LT(first, 1.0f);
    EXPECT_FLOAT_EQ(cloth.GetConstraintScale(), first);
    EXPECT_NEAR(LastCoefficients()[0], 0.05f * first, 1e-6f);
    for (int i = 0; i < 20 && cloth.GetConstraintScale() < 1.0f; ++i)
        RunFrame();
    EXPECT_EQ(cloth.GetConstraintScale(), 1.0f);
    EXPECT_EQ(LastCoefficients(), std::vector<float>(6, 0.05f));
    GetPhysicsSDK()->clearLog();
    RunFrame();  // full: nothing more handed over
    EXPECT_TRUE(KitCalls("Cloth.setConstrainCoefficients").empty());

    // Re-enabling starts the fade again, with the particles placed anew.
    cloth.SetEnabled(false);
    EXPECT_EQ(renderer->GetCloth(), nullptr);
    cloth.SetEnabled(true);
    EXPECT_EQ(renderer->GetCloth(), &cloth);
    EXPECT_EQ(cloth.GetConstraintScale(), 0.0f);
    EXPECT_TRUE(cloth.NeedsInitialPositions());
}

TEST_F(SkinnedClothTest, CoefficientsFollowTheParticleCount)
{
    SkinnedCloth& cloth = MakeSkinned(Strip(2));
    struct Row
    {
        size_t stored;
    };
    for (Row r : {Row{2}, Row{100}})
    {
        ClothConstrainCoefficients custom;
        custom.maxDistance = 1;
        custom.collisionSphereRadius = 0;
        cloth.m_Coefficients.clear();
        for (size_t i = 0; i < r.stored; ++i)
            cloth.m_Coefficients.push_back(custom);
        cloth.ApplyCoefficients();
        ASSERT_EQ(cloth.m_Coefficients.size(), 6u);
        EXPECT_EQ(cloth.m_Coefficients[1].maxDistance, 1.0f);
        const ClothConstrainCoefficients& last = cloth.m_Coefficients[5];
        const bool fresh = r.stored < 6;
        EXPECT_EQ(last.maxDistance, fresh ? 0.05f : 1.0f);
        EXPECT_EQ(last.collisionSphereRadius, fresh ? 0.5f : 0.0f);
    }
}

TEST_F(SkinnedClothTest, ExternalAccelerationFromRandomAndRootMotion)
{
    SkinnedCloth& cloth = MakeSkinned(Strip(1));
    ASSERT_NE(cloth.GetCloth(), nullptr);
    RunFrame();  // the time manager has a frame delta now
    const float k = GetTimeManager().GetInvDeltaTime();
    ASSERT_GT(k, 0.0f);
    cloth.m_ExternalAcceleration = Vector3f(1, 2, 3);
    Transform& root = TransformOf(*go);
    auto acceleration = [&] {
        cloth.LateUpdate();
        physics3d::Vec3 a = cloth.GetCloth()->getExternalAcceleration();
        return Vector3f(a.x, a.y, a.z);
    };
    // A root standing still: the external acceleration alone.
    cloth.LateUpdate();
    EXPECT_EQ(acceleration(), Vector3f(1, 2, 3));

    // Moving at constant velocity v: -v |v| x 0.5 on top once the motion is steady.
    const Vector3f step(0.1f, 0, 0);  // per frame
    const float v = 0.1f * k;
    root.SetPosition(root.GetPosition() + step);
    acceleration();
    root.SetPosition(root.GetPosition() + step);
    Vector3f a = acceleration();
    EXPECT_NEAR(a.x, 1.0f - v * v * 0.5f, 1e-3f);
    EXPECT_NEAR(a.y, 2.0f, 1e-5f);
}

TEST_F(SkinnedClothTest, HandOverPlacesParticlesAndWriteBackCopiesThem)
{
    SkinnedCloth& cloth = MakeSkinned(Strip(1));
    ASSERT_NE(cloth.GetCloth(), nullptr);
    cloth.m_Coefficients.resize_initialized(4, ClothConstrainCoefficients());
    for (ClothConstrainCoefficients& c : cloth.m_Coefficients)
        c.maxDistance = 0;  // held exactly on the skinned positions
    RunFrames(2);
    // The skinned buffer: position and normal interleaved, 24 bytes apart.
    struct Vertex
    {
        Vector3f position, normal;
    };
    std::vector<Vertex> skinned(5);
    for (int i = 0; i < 5; ++i)
        skinned[i] = {Vector3f(float(i % 2), 5, float(i / 2)), Vector3f(0, 0, 1)};
    skinned[4].position = skinned[0].position;  // the seam copy
    StartRecording();
    // Through the physics interface, as the skinning pass hands them over.
    ASSERT_NE(GetIPhysics(), nullptr);
    GetIPhysics()->UpdateSkinnedCloth(cloth, &skinned[0].position, &skinned[0].normal, nullptr, sizeof(Vertex));
    EXPECT_EQ(KitCalls("Cloth.setPositions").size(), 1u);
    EXPECT_EQ(KitCalls("Cloth.setConstrainPositions").size(), 1u);
    EXPECT_EQ(KitCalls("Cloth.setConstrainNormals").size(), 1u);
    EXPECT_FALSE(cloth.NeedsInitialPositions());

    for (Vertex& vertex : skinned)
        vertex.position = Vector3f(0, 0, 0);
    physics3d::stepCloths(*cloth.GetClothScene(), 0.02f);
    ClothSceneWriteBack(*cloth.GetClothScene());
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(skinned[i].position.y, 5.0f, 1e-5f) << i;
    EXPECT_NEAR(skinned[4].position.y, 5.0f, 1e-5f);

    // Swapping the renderer's mesh rebuilds the cloth at the next hand-over.
    GetPhysicsSDK()->clearLog();
    renderer->SetMesh(&Strip(2));
    std::vector<Vertex> bigger(7);
    cloth.SetSkinnedVertices(&bigger[0].position, nullptr, nullptr, sizeof(Vertex));
    EXPECT_EQ(KitCalls("Scene.createCloth").size(), 1u);
    EXPECT_EQ(cloth.GetRenderToSimMap().size(), 7u);
    EXPECT_TRUE(KitCalls("Cloth.setConstrainNormals").empty());
}
}  // namespace SkinnedClothTests
