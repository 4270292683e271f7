// Immediate mesh drawing on the recording device: sub-mesh clamping, all
// sub-meshes under one matrix set-up, the current camera's view, and meshes
// without a buffer.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Mesh/DrawMesh.h"
#include "Runtime/Mesh/Tests/RendererTestSupport.h"
#include "Runtime/Textures/CameraView.h"

using renderertest::MakeChannels;
using renderertest::RendererTest;

namespace
{
// Fixture with a two-sub-mesh mesh and helpers that read the recording device: the argument
// strings of calls by name, and its current view matrix.
class DrawMeshTest : public RendererTest
{
protected:
    // Two sub-meshes: triangles (0, 1, 2), (3, 4, 5) and triangle (3, 4, 5).
    Mesh& MakeTwoSubMeshes()
    {
        // The six-vertex mesh already has its first sub-mesh; the second reuses vertices 3 to 5,
        // so its draw has a vertex range that does not start at 0.
        Mesh& mesh = MakeMeshWithVertices(6);
        const UInt32 second[3] = {3, 4, 5};
        mesh.SetSubMeshCount(2);
        EXPECT_TRUE(mesh.SetIndices(second, 3, 1, kMeshTopologyTriangles, 0));
        return mesh;
    }
    std::vector<std::string> Calls(const char* name)
    {
        std::vector<std::string> out;
        for (const RecordedCall& call : Device().GetCalls())
            if (call.name == name)
                out.push_back(call.arguments);
        return out;
    }
    // Compares the 16 floats bit for bit, so a restored matrix must be an exact copy, not a
    // recomputed one.
    bool ViewIs(const Matrix4x4f& m) { return std::memcmp(Device().GetViewMatrix(), m.GetPtr(), sizeof(float) * 16) == 0; }
};

class DrawMeshCamera final : public CameraViews
{
public:
    // The view is filled in even without a camera; the return value alone says whether it applies.
    bool GetCurrentView(CameraView& out) override
    {
        out = CameraView();
        out.worldToCamera = view;
        return camera != nullptr;
    }
    Object* camera = nullptr;
    Matrix4x4f view;
};
} // namespace

TEST_F(DrawMeshTest, IndexPastTheLastDrawsTheLastAndMinusOneDrawsAll)
{
    Mesh& mesh = MakeTwoSubMeshes();
    const ChannelAssigns channels = MakeChannels(kMeshChannelMaskVertex);
    Device().ClearCalls();
    DrawMeshSubset(channels, mesh, 5);
    ASSERT_EQ(Calls("VBO.DrawVBO").size(), 1u);
    // Byte offset 12 is the six 16-bit indices of the first sub-mesh; then come 3 indices, the
    // primitive type, first vertex 3 and 3 vertices. Index 5 was thus clamped to sub-mesh 1.
    EXPECT_EQ(Calls("VBO.DrawVBO")[0], "12, 3, 0, 3, 3");

    Device().ClearCalls();
    DrawMeshWithMatrix(channels, mesh, Matrix4x4f(), -1, kNoScaleTransform);
    EXPECT_EQ(Calls("VBO.DrawVBO"), (std::vector<std::string>{"0, 6, 0, 0, 6", "12, 3, 0, 3, 3"}));
    // Set once for the draws, once restored.
    EXPECT_EQ(Calls("SetWorldMatrix").size(), 2u);
}

TEST_F(DrawMeshTest, TheCurrentCamerasViewOnlyWhileDrawing)
{
    Mesh& mesh = MakeTwoSubMeshes();
    const ChannelAssigns channels = MakeChannels(kMeshChannelMaskVertex);
    Matrix4x4f before;
    before.SetTranslate(Vector3f(0.0f, 0.0f, -3.0f));
    Device().SetViewMatrix(before.GetPtr());

    DrawMeshNow(channels, mesh, Matrix4x4f(), 0);
    EXPECT_TRUE(ViewIs(before)); // no camera: left as it was

    DrawMeshCamera cameras;
    GameObject& cameraObject = MakeGameObject();
    cameras.camera = &cameraObject;
    // Depth -9 differs from the -3 set on the device, so the camera's view and the restored one
    // can be told apart.
    cameras.view.SetTranslate(Vector3f(0.0f, 0.0f, -9.0f));
    SetCameraViews(&cameras);
    Device().ClearCalls();
    DrawMeshAtPosition(channels, mesh, Vector3f(1.0f, 2.0f, 3.0f), Quaternionf::identity(), 0);
    // The camera source is a local object, so it is unregistered before the test ends and before
    // the checks that could leave early.
    SetCameraViews(nullptr);
    const std::vector<std::string> views = Calls("SetViewMatrix");
    // The first call sets the camera's view, the second puts the former one back.
    ASSERT_EQ(views.size(), 2u);
    EXPECT_NE(views[0], views[1]);
    EXPECT_TRUE(ViewIs(before));
}

TEST_F(DrawMeshTest, AMeshWithoutABufferDrawsNothing)
{
    Mesh& mesh = MakeMesh();
    const Vector3f p[3] = {};
    mesh.SetVertices(p, 3); // no indices: no buffer
    Device().ClearCalls();
    DrawMeshSubset(MakeChannels(kMeshChannelMaskVertex), mesh, 0);
    EXPECT_EQ(Calls("VBO.DrawVBO").size(), 0u);
}
