#include <gtest/gtest.h>
#include "Runtime/Physics/Tests/MeshStandIns.h"

namespace physicsmoduletests
{
class MeshStandInsTest : public scenetest::SceneTest {};

TEST_F(MeshStandInsTest, ServicesAnswerFromTheStandIns)
{
    meshstandins::ScopedMeshStandIns meshes;
    Mesh* mesh = meshstandins::MakeBoxMesh();
    MeshServices& services = GetMeshServices();
    EXPECT_EQ(8, services.GetVertexCount(*mesh));
    EXPECT_EQ(12, services.GetPrimitiveCount(*mesh));
    EXPECT_EQ(1u << kMeshChannelVertex, services.GetChannelMask(*mesh));
    EXPECT_EQ(&mesh->collisionData, services.GetCollisionData(*mesh));
    DeleteObject(mesh);
}

TEST(MeshServicesTest, StripsBecomeListsWithoutDegenerates)
{
    const UInt16 strip[] = {0, 1, 2, 3, 3, 4, 5};
    dynamic_array<UInt16> list;
    StripToTriangleList(strip, 7, list);
    const std::vector<UInt16> got(list.begin(), list.end());
    EXPECT_EQ((std::vector<UInt16>{0, 1, 2, 1, 3, 2, 3, 4, 5}), got);
    EXPECT_EQ(3u, CountStripTriangles(strip, 7));
}
} // namespace physicsmoduletests
