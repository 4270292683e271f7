// Skybox drawing on the recording device: face order and passes, the
// projection with its far plane at infinity, the material choice.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Pass i gets a red value of i, so the generated passes differ from one another. For 2 the text
// holds Color (0,0,0,1) and then Color (1,0,0,1), under the name Test/Sky2.
std::string ShaderWithPasses(int passes)
{
    std::string text = "Shader \"Test/Sky" + std::to_string(passes) + "\" { SubShader { ";
    for (int i = 0; i < passes; ++i)
        text += "Pass { Color (" + std::to_string(i) + ",0,0,1) } ";
    return text + "} }";
}

class SkyboxTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override { cameratest::EnsureCameraRuntime(); }
    // Runs before the fixture's members are destroyed, so the recording device is still there
    // while the objects go.
    void TearDown() override { DestroyObjects(); }
    void RunFrame() override {}

    // Outlives the shaders, which free their passes' combiners on it.
    ScopedRecordingGfxDevice device;

    // Both objects are entered in m_Objects by instance ID, the shader before the material, so a
    // test never frees them itself.
    Material* MakeMaterial(int passes)
    {
        Shader* shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        m_Objects.push_back(shader->GetInstanceID());
        shader->SetScript(EngineString(ShaderWithPasses(passes).c_str()));
        Material* material = Material::CreateForShader(shader, 0);
        m_Objects.push_back(material->GetInstanceID());
        return material;
    }
};

TEST_F(SkyboxTest, SixPassMaterialDrawsFaceIWithPassIInTableOrder)
{
    Material* material = MakeMaterial(6);
    std::vector<std::vector<UInt8>> faces;
    // Copies the vertices at each draw, because afterwards the test could only look at what the
    // dynamic VBO holds last.
    device->onRecord = [&](const RecordedCall& call) {
        if (call.name == "DynamicVBO.DrawChunk")
            faces.push_back(device->GetRecordingDynamicVBO().vertices);
    };
    SkyboxCameraParams camera;
    RenderSkybox(material, camera);
    // The callback captures the local vector by reference and the device outlives this function,
    // so it is detached here.
    device->onRecord = nullptr;
    ASSERT_EQ(faces.size(), 6u);
    for (int face = 0; face < 6; ++face)
    {
        // 20 floats are four vertices of five floats. The size is asserted first so that the
        // memcmp cannot read past a short copy.
        ASSERT_GE(faces[face].size(), sizeof(float) * 20);
        // Each face takes four rows of the table, so face 2 is compared from row 8 on.
        EXPECT_EQ(std::memcmp(faces[face].data(), kSkyboxCubeVertices[face * 4], sizeof(float) * 20), 0) << face;
    }
    EXPECT_EQ(device->CountCalls("ImmediateBegin"), 0u);
    EXPECT_EQ(device->GetRecordingDynamicVBO().releasedVertices, 4u);
    EXPECT_EQ(device->GetRecordingDynamicVBO().mode, kDrawQuads);
}

TEST_F(SkyboxTest, OtherPassCountsDrawTheWholeCubePerPassWithCubeTexCoords)
{
    for (int passes : {1, 2})
    {
        Material* material = MakeMaterial(passes);
        // Drops what the material setup and the previous round recorded, so the counts belong to
        // this draw alone.
        device->ClearCalls();
        RenderSkybox(material, SkyboxCameraParams());
        EXPECT_EQ(device->CountCalls("ImmediateBegin"), size_t(passes));
        // Six faces of four vertices make 24 for each pass, so two passes give 48.
        EXPECT_EQ(device->CountCalls("ImmediateVertex"), size_t(24 * passes));
        EXPECT_EQ(device->CountCalls("DynamicVBO.GetChunk"), 0u);
        // Each vertex: its position as the cube-map coordinate, then as the position.
        std::string texcoord, vertex;
        for (const RecordedCall& call : device->GetCalls())
        {
            // Keeps only the first call of each kind, which belongs to the cube's first vertex.
            if (call.name == "ImmediateTexCoordAll" && texcoord.empty())
                texcoord = call.arguments;
            if (call.name == "ImmediateVertex" && vertex.empty())
                vertex = call.arguments;
        }
        EXPECT_EQ(texcoord, "-1, 1, 1");
        EXPECT_EQ(vertex, "-1, 1, 1");
    }
}

TEST_F(SkyboxTest, NullMaterialDrawsNothingAndMatricesAreRestored)
{
    RenderSkybox(nullptr, SkyboxCameraParams());
    // Not even a matrix change may be recorded for a null material.
    EXPECT_TRUE(device->GetCalls().empty());

    Matrix4x4f view;
    // View and projection get recognisable values, so a draw that left its own matrices behind
    // would fail the comparison.
    view.SetTranslate(Vector3f(1, 2, 3));
    device->SetViewMatrix(view.GetPtr());
    const Matrix4x4f projection = Matrix4x4f().SetOrtho(-1, 1, -1, 1, 0, 10);
    device->SetProjectionMatrix(projection.GetPtr());
    SkyboxCameraParams camera;
    camera.position = Vector3f(5, 6, 7);
    camera.farPlane = 100;
    Material* material = MakeMaterial(1);
    device->ClearCalls();
    RenderSkybox(material, camera);
    EXPECT_EQ(std::memcmp(device->GetViewMatrix(), view.GetPtr(), sizeof(float) * 16), 0);
    EXPECT_EQ(std::memcmp(device->GetProjectionMatrix(), projection.GetPtr(), sizeof(float) * 16), 0);
    // While drawing: scale 10 x far, at the camera.
    std::string world;
    // Takes the first world matrix set after the clear, since a later one may be the restore.
    for (const RecordedCall& call : device->GetCalls())
        if (call.name == "SetWorldMatrix" && world.empty())
            world = call.arguments;
    // 10 x 100 gives the scale of 1000, and the camera position fills the last column, which is
    // printed last.
    EXPECT_EQ(world, "[1000, 0, 0, 0, 0, 1000, 0, 0, 0, 0, 1000, 0, 5, 6, 7, 1]");
}

TEST_F(SkyboxTest, ProjectionPutsTheCubeAtInfiniteDepth)
{
    // Both camera kinds must give the same perspective terms.
    for (bool ortho : {false, true})
    {
        SkyboxCameraParams camera;
        camera.orthographic = ortho;
        camera.nearPlane = 1.0f;
        camera.farPlane = 50.0f;
        const Matrix4x4f p = CalculateSkyboxProjection(camera);
        EXPECT_FLOAT_EQ(p.Get(2, 2), -0.999999f);
        EXPECT_FLOAT_EQ(p.Get(3, 2), -1.0f);
        EXPECT_FLOAT_EQ(p.Get(2, 3), -1.999999f * 0.01f);
        // A cube corner far beyond the far plane stays inside the depth range.
        const float z = -5000.0f;
        // With p(3,3) at 0, clipZ is 4999.995 - 0.02 = 4999.975 and clipW is 5000, so the depth is
        // about 0.999995, just inside 1.
        const float clipZ = p.Get(2, 2) * z + p.Get(2, 3);
        const float clipW = p.Get(3, 2) * z + p.Get(3, 3);
        EXPECT_LE(clipZ / clipW, 1.0f) << ortho;
        EXPECT_GE(clipZ / clipW, -1.0f) << ortho;
    }
}

TEST_F(SkyboxTest, CameraSkyboxRecordWinsOnlyWhenEnabledWithAMaterial)
{
    Material* settings = MakeMaterial(1);
    Material* own = MakeMaterial(1);
    // The three records separate the two conditions: enabled with a material, disabled with one,
    // and enabled without one.
    SkyboxRecord enabled{true, own}, disabled{false, own}, empty{true, nullptr};
    EXPECT_EQ(ChooseSkyboxMaterial(&enabled, settings), own);
    EXPECT_EQ(ChooseSkyboxMaterial(&disabled, settings), settings);
    EXPECT_EQ(ChooseSkyboxMaterial(&empty, settings), settings);
    EXPECT_EQ(ChooseSkyboxMaterial(nullptr, settings), settings);
}
} // namespace
