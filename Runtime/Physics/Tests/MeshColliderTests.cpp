// The mesh collider's kit meshes: shared collision data for unscaled
// colliders, private scaled cookings it owns, and the Mesh's collider list.
#include <string>
#include <vector>
#include "Platform/Physics3D/Physics3D.h"
#include "Platform/Physics3D/Physics3DMesh.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/Tests/MeshStandIns.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Scene/PhysicsInterface.h"
#include "Runtime/Scene/UnloadUnusedAssets.h"

namespace meshcollidertests
{
// These tests attach mesh colliders to game objects and read back the resulting physics shape, the
// address of its collision mesh and the mesh's list of users. The helpers build a box mesh, fill
// in a collider's fields before attaching it, and expose the collision mesh as a plain address, so
// that sharing can be checked by identity. The tests then change scale, settings or mesh, or send
// the mesh's delete message, and check which shape and user entries remain.
class MeshColliderTest : public physicstest::PhysicsTest
{
protected:
    Mesh* MakeMesh()
    {
        Mesh* mesh = meshstandins::MakeBoxMesh();
        m_Objects.push_back(mesh->GetInstanceID());
        return mesh;
    }
    // The mesh and convex flag are written before AttachComponent, so they are already in place
    // when the collider joins its object. A null mesh is stored as instance ID 0.
    MeshCollider& AddMeshCollider(GameObject& go, Mesh* mesh, bool convex = false)
    {
        MeshCollider* collider = CreateObjectFromCode<MeshCollider>();
        collider->m_Mesh.SetInstanceID(mesh != nullptr ? mesh->GetInstanceID() : 0);
        collider->m_Convex = convex;
        go.AttachComponent(*collider);
        return *collider;
    }
    // The convex and triangle pointers have different types, so both become const void* and can be
    // compared as addresses. The shape is dereferenced unchecked: assert that GetShape() is not
    // null before calling this.
    static const void* KitMesh(const MeshCollider& collider)
    {
        const physics3d::ShapeDesc& desc = collider.GetShape()->desc();
        return desc.type == physics3d::ShapeType::ConvexMesh ? static_cast<const void*>(desc.convexMesh)
                                                               : static_cast<const void*>(desc.triangleMesh);
    }

    meshstandins::ScopedMeshStandIns m_Meshes;
};

TEST_F(MeshColliderTest, UnscaledCollidersShareTheMeshCollisionData)
{
    ASSERT_NE(GetIPhysics(), nullptr);  // cooking goes through the module interface
    Mesh* mesh = MakeMesh();
    // Both kinds run on the same mesh. Each pass destroys its two colliders, so the user count
    // goes 2, 1, 0 and the next pass starts again from zero.
    for (bool convex : {false, true})
    {
        GameObject& a = MakeGameObject("A");
        GameObject& b = MakeGameObject("B", Vector3f(3.0f, 0.0f, 0.0f));
        MeshCollider& first = AddMeshCollider(a, mesh, convex);
        MeshCollider& second = AddMeshCollider(b, mesh, convex);
        ASSERT_NE(first.GetShape(), nullptr) << convex;
        ASSERT_NE(second.GetShape(), nullptr) << convex;
        EXPECT_EQ(first.GetShape()->getType(),
                  convex ? physics3d::ShapeType::ConvexMesh : physics3d::ShapeType::TriangleMesh);
        EXPECT_TRUE(first.UsesSharedData());
        EXPECT_EQ(KitMesh(first), KitMesh(second));
        EXPECT_EQ(first.GetMeshInUse(), mesh->GetInstanceID());
        EXPECT_EQ(mesh->GetObjectUsers().GetSize(), 2u);

        // Releasing one leaves the shared mesh to the other.
        DestroyObjectChecked(&first);
        // Only the kind cooked in this pass is checked: convex data when convex is true, triangle
        // data otherwise.
        EXPECT_TRUE(convex ? mesh->GetCollisionData().HasConvex() : mesh->GetCollisionData().HasTriangle());
        EXPECT_EQ(mesh->GetObjectUsers().GetSize(), 1u);
        ASSERT_NE(second.GetShape(), nullptr);
        DestroyObjectChecked(&second);
        EXPECT_EQ(mesh->GetObjectUsers().GetSize(), 0u);
    }
}

TEST_F(MeshColliderTest, ScalingCooksAPrivateMeshAndUnscalingReturnsToTheSharedOne)
{
    Mesh* mesh = MakeMesh();
    GameObject& go = MakeGameObject("Scaled");
    MeshCollider& collider = AddMeshCollider(go, mesh);
    ASSERT_NE(collider.GetShape(), nullptr);
    // Kept for comparison after the scale has gone from 1 to 2 and back.
    const void* shared = KitMesh(collider);

    TransformOf(go).SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_FALSE(collider.UsesSharedData());
    EXPECT_NE(KitMesh(collider), shared);
    const physics3d::Bounds bounds = collider.GetShape()->getWorldBounds();
    // The width is 2 at scale 2, so the box is one unit wide unscaled. Subtracting min from max
    // makes the check independent of position.
    EXPECT_NEAR(bounds.max.x - bounds.min.x, 2.0f, 0.05f);  // the scale is baked in

    TransformOf(go).SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_TRUE(collider.UsesSharedData());
    // The same address as before scaling shows that the shared data outlived the collider's time
    // on its private mesh.
    EXPECT_EQ(KitMesh(collider), shared);
}

TEST_F(MeshColliderTest, DeletingTheMeshReleasesEveryColliderOfIt)
{
    Mesh* mesh = MakeMesh();
    GameObject& a = MakeGameObject("A");
    GameObject& b = MakeGameObject("B");
    // Scaling B before its collider is attached gives the test one collider on shared data and one
    // on a private cooking, so both release paths run.
    TransformOf(b).SetLocalScale(Vector3f(3.0f, 1.0f, 1.0f));
    MeshCollider& first = AddMeshCollider(a, mesh);
    MeshCollider& second = AddMeshCollider(b, mesh);
    ASSERT_NE(first.GetShape(), nullptr);
    ASSERT_NE(second.GetShape(), nullptr);
    // What the mesh tells its colliders when it goes.
    mesh->GetObjectUsers().SendMessage(kOnDidModifyMeshDelete);
    // The message is sent by hand and the Mesh object itself still exists, which is why its user
    // list can be read below.
    EXPECT_EQ(first.GetShape(), nullptr);
    EXPECT_EQ(second.GetShape(), nullptr);
    EXPECT_EQ(mesh->GetObjectUsers().GetSize(), 0u);
}

TEST_F(MeshColliderTest, NoMeshNoVerticesOrNoPrimitivesGiveNoShape)
{
    Mesh* empty = MakeMesh();
    // This mesh loses only its triangles, while the next one is cleared, so the two cases fail for
    // different reasons.
    meshstandins::SetTriangles(*empty, {});
    Mesh* bare = MakeMesh();
    bare->Clear(false);
    for (Mesh* mesh : {static_cast<Mesh*>(nullptr), empty, bare})
    {
        GameObject& go = MakeGameObject("Empty");
        MeshCollider& collider = AddMeshCollider(go, mesh);
        EXPECT_EQ(collider.GetShape(), nullptr);
        // The mesh is recorded as in use even though it yields no shape; only the null case
        // reports 0.
        EXPECT_EQ(collider.GetMeshInUse(), mesh != nullptr ? mesh->GetInstanceID() : 0);
    }
}

TEST_F(MeshColliderTest, LoadedSettingsRecreateTheShapeOfTheOtherKind)
{
    Mesh* mesh = MakeMesh();
    GameObject& go = MakeGameObject("Loaded");
    MeshCollider& collider = AddMeshCollider(go, mesh);
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_EQ(collider.GetShape()->getType(), physics3d::ShapeType::TriangleMesh);

    // Writing the field directly bypasses any setter, so PostLoad has to notice the change and
    // replace the triangle shape with a convex one.
    collider.m_Convex = true;
    collider.PostLoad(0);
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_EQ(collider.GetShape()->getType(), physics3d::ShapeType::ConvexMesh);

    collider.m_SmoothSphereCollisions = true;
    collider.PostLoad(0);
    ASSERT_NE(collider.GetShape(), nullptr);
    // Masking tests this one flag and lets other mesh flags be set.
    EXPECT_EQ(collider.GetShape()->desc().meshFlags & kMeshColliderSmoothSphereFlag, kMeshColliderSmoothSphereFlag);
}

TEST_F(MeshColliderTest, ResetTakesTheMeshFiltersMesh)
{
    Mesh* mesh = MakeMesh();
    GameObject& go = MakeGameObject("Filtered");
    AddComponent<MeshFilter>(go).SetSharedMesh(mesh);
    // Starting with no mesh and convex on makes both effects of Reset visible: the mesh comes from
    // the filter and convex turns off.
    MeshCollider& collider = AddMeshCollider(go, nullptr, true);
    EXPECT_EQ(collider.GetShape(), nullptr);
    collider.Reset();
    EXPECT_EQ(collider.GetSharedMesh(), mesh);
    EXPECT_FALSE(collider.GetConvex());
    ASSERT_NE(collider.GetShape(), nullptr);

    // The same mesh again changes nothing; another one rebuilds.
    physics3d::Shape* before = collider.GetShape();
    collider.SetSharedMesh(mesh);
    // An unchanged pointer shows that the shape was kept, not rebuilt.
    EXPECT_EQ(collider.GetShape(), before);
    Mesh* other = MakeMesh();
    collider.SetSharedMesh(other);
    EXPECT_EQ(collider.GetMeshInUse(), other->GetInstanceID());
    // The collider moves between user lists: the new mesh gains one entry and the old one drops to
    // zero.
    EXPECT_EQ(other->GetObjectUsers().GetSize(), 1u);
    EXPECT_EQ(mesh->GetObjectUsers().GetSize(), 0u);
}

TEST_F(MeshColliderTest, TheMeshFieldsFollowTheColliderFields)
{
    MeshCollider& component = MakeObject<MeshCollider>();
    const std::vector<std::string> expected = {
        "m_Material PPtr<PhysicMaterial> 2048", "m_IsTrigger bool 2048", "m_Enabled bool 0",
        "m_SmoothSphereCollisions bool 0", "m_Convex bool 0", "m_Mesh PPtr<Mesh> 0"
    };
    // Vectors compare element by element, so the order of the fields matters as well as each row's
    // text.
    EXPECT_EQ(physicstest::FieldRows(component), expected);
}

TEST_F(MeshColliderTest, TheUnusedAssetWalkKeepsAMeshCollidersMesh)
{
    Mesh* kept = MakeMesh();
    // Made without MakeMesh, so its ID is not put in m_Objects, and no collider refers to it.
    Mesh* dropped = meshstandins::MakeBoxMesh();
    // The IDs are taken before the walk because dropped should be destroyed by it; afterwards that
    // pointer must not be dereferenced, so the lookup goes by ID.
    const SInt32 keptID = kept->GetInstanceID(), droppedID = dropped->GetInstanceID();
    GameObject& go = MakeGameObject("Kept");
    MeshCollider& collider = AddMeshCollider(go, kept);
    ASSERT_NE(collider.GetShape(), nullptr);
    UnloadUnusedAssets(false);
    EXPECT_EQ(Object::IDToPointer(keptID), kept);
    EXPECT_EQ(Object::IDToPointer(droppedID), nullptr);
    EXPECT_NE(collider.GetShape(), nullptr);
}
} // namespace meshcollidertests
