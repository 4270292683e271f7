// The module's registration and services: the class, the MeshServices over a
// real mesh, its users' messages.
#include <gtest/gtest.h>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Mesh/MeshHooksInstall.h"
#include "Runtime/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Scene/MeshServices.h"

using meshtest::MeshTest;

namespace
{
// Checks the mesh module from the outside: the class registry and installed services, the values
// the services report for a mesh, and the calls a linked user receives. The service test gives one
// mesh three sub-meshes of different topologies, so that ranges, primitive counts and triangle
// conversion each give a different figure. The user test links a counting user, changes the bounds
// twice and destroys the mesh.
class MeshHooksTest : public MeshTest
{
};

// Records the intermediate-user calls.
class MeshHooksIntermediateUser : public MeshIntermediateUser
{
public:
    void OnMeshBoundsChanged() override { ++boundsChanged; }
    void OnMeshDeleted() override { ++deleted; }
    int boundsChanged = 0;
    int deleted = 0;
};
} // namespace

TEST_F(MeshHooksTest, TheMeshClassIsDeclaredWithItsIDAndNameAndTheServicesInstalled)
{
    EXPECT_EQ(StringToClassID("Mesh"), kMeshClassID);
    EXPECT_EQ(GetSuperClassID(kMeshClassID), kNamedObjectClassID);
    EXPECT_EQ(&GetMeshServices(), &GetMeshModuleServices());
    Mesh* produced = static_cast<Mesh*>(ProduceObject(kMeshClassID, 0, kMemBaseObject, 0));
    ASSERT_NE(produced, nullptr);
    // The mesh comes straight from ProduceObject, so it has to be handed to the fixture to be
    // destroyed with the test's other objects.
    Track(*produced);
    EXPECT_EQ(produced->GetSubMeshCount(), 1u);
}

TEST_F(MeshHooksTest, ServicesReadTheRealMesh)
{
    Mesh& mesh = MakeQuadMesh(true);
    mesh.SetSubMeshCount(3);
    // Five entries, but only the first four are passed on, so the count argument decides the
    // length.
    const UInt16 strip[5] = {0, 1, 3, 2, 2};
    const UInt16 line[2] = {0, 3};
    ASSERT_TRUE(mesh.SetIndices(strip, 4, 1, kMeshTopologyTriangleStrip, kMeshIndices16Bit));
    ASSERT_TRUE(mesh.SetIndices(line, 2, 2, kMeshTopologyLines, kMeshIndices16Bit));
    MeshServices& services = GetMeshServices();
    EXPECT_EQ(services.GetVertexCount(mesh), 4);
    EXPECT_EQ(services.GetChannelMask(mesh), UInt32(kMeshChannelMaskVertex | kMeshChannelMaskNormal));
    const MeshChannelData positions = services.GetChannel(mesh, kMeshChannelVertex);
    ASSERT_NE(positions.data, nullptr);
    EXPECT_EQ(positions.count, 4);
    // Positions and normals interleave: three floats each, 12 + 12 = 24 bytes from one vertex to
    // the next.
    EXPECT_EQ(positions.stride, 24);
    EXPECT_EQ(positions.At<Vector3f>(2), Vector3f(1, 1, 0));
    EXPECT_EQ(services.GetChannel(mesh, kMeshChannelColor).data, nullptr);
    // A channel the mesh lacks and a channel number outside the range answer alike, with null data
    // and no failure.
    EXPECT_EQ(services.GetChannel(mesh, -1).data, nullptr);
    EXPECT_EQ(services.GetChannel(mesh, 6).data, nullptr);
    EXPECT_TRUE(services.IsReadable(mesh));
    EXPECT_EQ(services.GetSubMeshCount(mesh), 3);
    const SubMeshInfo second = services.GetSubMesh(mesh, 1);
    // Sub-mesh 0 holds the quad's two triangles, six indices, so the strip starts at index 6.
    EXPECT_EQ(second.firstIndex, 6u);
    EXPECT_EQ(second.indexCount, 4u);
    EXPECT_EQ(second.topology, kMeshTopologyTriangleStrip);
    EXPECT_EQ(services.GetSubMesh(mesh, -1).indexCount, 0u);
    EXPECT_EQ(services.GetSubMeshIndexPointer(mesh, 3), nullptr);
    EXPECT_EQ(services.GetSubMeshIndexPointer(mesh, 2)[1], 3);
    EXPECT_EQ(services.GetPrimitiveCount(mesh), 2 + 2 + 1);
    dynamic_array<UInt32> triangles(kMemTempAlloc);
    // Six indices come from the quad, and the four-index strip gives two triangles, six more.
    services.GetTriangles(mesh, triangles);
    EXPECT_EQ(triangles.size(), 12u); // the lines are left out
    EXPECT_EQ(services.GetLocalBounds(mesh), mesh.GetBounds());
    EXPECT_EQ(services.GetCollisionData(mesh), &mesh.GetCollisionData());
    EXPECT_EQ(services.GetColliderUsers(mesh), &mesh.GetObjectUsers());
}

TEST_F(MeshHooksTest, UsersHearChangesBoundsAndDeletion)
{
    Mesh& mesh = MakeQuadMesh();
    MeshHooksIntermediateUser user;
    mesh.AddIntermediateUser(user);
    mesh.RecalculateBounds();
    EXPECT_EQ(user.boundsChanged, 1);
    // Setting the same box again still notifies: equal values are not filtered out.
    mesh.SetBounds(mesh.GetBounds());
    EXPECT_EQ(user.boundsChanged, 2);
    DestroyObjectChecked(&mesh);
    EXPECT_EQ(user.deleted, 1);
    // Deletion also unlinks the user, which outlives the mesh here and would otherwise sit in a
    // dead list.
    EXPECT_FALSE(user.GetMeshNode().IsInList());
}
