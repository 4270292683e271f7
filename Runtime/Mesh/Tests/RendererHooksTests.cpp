// What the renderers install for the player and the scene: the frame's
// scene flush, lightmap offsets, the primitives' mesh and material hooks and
// the renderer-or-mesh bounds.
#include <gtest/gtest.h>
#include "Runtime/Mesh/Tests/RendererTestSupport.h"
#include "Runtime/Scene/MeshModuleHooks.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"
#include "Runtime/Shaders/Material.h"

using renderertest::RendererTest;

namespace
{
class RendererHooksTest : public RendererTest
{
};
} // namespace

TEST_F(RendererHooksTest, TheFrameFlushAndLightmapOffsets)
{
    GameObject& go = MakeGameObject("MeshFilter", "MeshRenderer");
    MeshRenderer& renderer = Get<MeshRenderer>(go);
    // A new renderer waits in the pending list until a flush, so finding it in the scene
    // afterwards shows that this hook ran one.
    GetMeshModuleHooks().UpdateRendererSceneCulling();
    EXPECT_TRUE(renderer.IsInScene());
    // The skinning step with nothing to skin draws nothing.
    Device().ClearCalls();
    GetMeshModuleHooks().SkinAllSkinnedMeshes();
    EXPECT_EQ(Device().CountCalls("VBO.DrawVBO"), 0u);

    struct Case
    {
        int index;
        int offset;
        int expected;
    };
    // An ordinary index moves, 2 + 3 = 5, while -1 and 254 must come through unchanged. Adding
    // blindly would turn -1 into 2, a usable index.
    const Case cases[] = {{2, 3, 5}, {-1, 3, -1}, {254, 3, 254}};
    for (const Case& c : cases)
    {
        renderer.SetLightmapIndex(c.index);
        GetMeshModuleHooks().OffsetRendererLightmapIndex(renderer, c.offset);
        EXPECT_EQ(renderer.GetLightmapIndexInt(), c.expected) << c.index;
    }
    // Not a renderer: nothing happens.
    GetMeshModuleHooks().OffsetRendererLightmapIndex(go, 1);
}

TEST_F(RendererHooksTest, PrimitiveHooksSetTheFilterMeshAndRendererMaterial)
{
    Mesh& mesh = MakeBoxMesh();
    GameObject& go = MakeGameObject("MeshFilter", "MeshRenderer");
    GetMeshFilterHooks().SetMeshFilterSharedMesh(Get<MeshFilter>(go), &mesh);
    EXPECT_EQ(Get<MeshRenderer>(go).GetCachedMesh(), &mesh);
    Object* material = GetMaterialHooks().GetDefaultMaterial();
    ASSERT_EQ(material, Material::GetDefault());
    GetMaterialHooks().SetRendererMaterial(Get<MeshRenderer>(go), 0, material);
    EXPECT_EQ(Get<MeshRenderer>(go).GetMaterial(0).GetInstanceID(), material->GetInstanceID());
}

TEST_F(RendererHooksTest, LocalBoundsFromTheRendererElseTheFiltersMesh)
{
    Mesh& mesh = MakeBoxMesh();
    mesh.SetBounds(AABB(Vector3f(1, 0, 0), Vector3f(2, 2, 2)));
    GameObject& both = MakeGameObject("MeshFilter", "MeshRenderer");
    Get<MeshFilter>(both).SetSharedMesh(&mesh);
    // The y scale of 3 tells local from world bounds: a scaled answer would have a y extent of 6,
    // not 2.
    TransformOf(both).SetLocalScale(Vector3f(1, 3, 1));
    AABB bounds;
    ASSERT_TRUE(CalculateLocalAABBFromRendererOrMesh(&both, bounds));
    EXPECT_EQ(bounds.m_Extent, Vector3f(2, 2, 2)); // the transform's local space

    // Hidden or disabled, the renderer must not make the call fail. The mesh gets a new extent
    // each time, 4 and then 5, so a value left in bounds by the previous call would be caught.
    Get<MeshRenderer>(both).SetVisible(false); // enabled but hidden
    mesh.SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(4, 4, 4)));
    ASSERT_TRUE(CalculateLocalAABBFromRendererOrMesh(&both, bounds));
    EXPECT_EQ(bounds.m_Extent, Vector3f(4, 4, 4));

    Get<MeshRenderer>(both).SetVisible(true);
    Get<MeshRenderer>(both).SetEnabled(false);
    mesh.SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(5, 5, 5)));
    ASSERT_TRUE(CalculateLocalAABBFromRendererOrMesh(&both, bounds));
    EXPECT_EQ(bounds.m_Extent, Vector3f(5, 5, 5));

    // With only a Transform there is neither a renderer nor a mesh to ask, so the call returns
    // false.
    GameObject& bare = MakeGameObject();
    EXPECT_FALSE(CalculateLocalAABBFromRendererOrMesh(&bare, bounds));
}
