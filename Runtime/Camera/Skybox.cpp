/*
 * Draws the sky as a cube centred on the camera. The component overload copies what it needs into
 * a plain parameter struct and hands it on; the main overload builds the projection, sets its own
 * device matrices and then branches on the shader's pass count. Both branches read the same vertex
 * table: one sends each face through the dynamic vertex buffer with its stored u and v, the other
 * sends the whole cube in immediate mode with the positions as texture coordinates.
 */
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Camera/Camera.h"
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SavedDeviceMatrices.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

const float kSkyboxCubeVertices[24][5] = {
    // +z
    {-1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, -1, 1, 1, 0}, {-1, -1, 1, 0, 0},
    // -z
    {1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0},
    // +x
    {1, 1, 1, 0, 1}, {1, 1, -1, 1, 1}, {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0},
    // -x
    {-1, 1, -1, 0, 1}, {-1, 1, 1, 1, 1}, {-1, -1, 1, 1, 0}, {-1, -1, -1, 0, 0},
    // +y
    {-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1}, {1, 1, 1, 1, 0}, {-1, 1, 1, 0, 0},
    // -y
    {-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1}, {1, -1, -1, 1, 0}, {-1, -1, -1, 0, 0},
};

Matrix4x4f CalculateSkyboxProjection(const SkyboxCameraParams& camera)
{
    const float nearPlane = 0.01f * camera.nearPlane;
    Matrix4x4f projection;
    if (camera.orthographic)
        projection.SetIdentity();
    else
        projection.SetPerspective(camera.fieldOfView, camera.aspect, nearPlane, camera.farPlane);
    // Far plane at infinity, so that the cube never clips.
    projection.Get(2, 2) = -0.999999f;
    projection.Get(3, 2) = -1.0f;
    // In perspective, w is the distance d in front of the camera, so depth comes out as 0.999999 -
    // 1.999999 * near / d: -1 at the near plane and just under 1 however far away the cube is. The
    // orthographic case starts from identity, so field of view and aspect have no effect there.
    projection.Get(2, 3) = -1.999999f * nearPlane;
    return projection;
}

void RenderSkybox(Material* material, const SkyboxCameraParams& camera)
{
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Has to come before the matrix calls below; leaving the scope restores the matrices, also on
    // the early return for a missing shader.
    ScopedDeviceMatrices saved(device);

    const Matrix4x4f projection = CalculateSkyboxProjection(camera);
    const float scale = 10.0f * camera.farPlane;
    Matrix4x4f world;
    world.SetIdentity();
    world.Get(0, 0) = world.Get(1, 1) = world.Get(2, 2) = scale;
    world.Get(0, 3) = camera.position.x;
    world.Get(1, 3) = camera.position.y;
    world.Get(2, 3) = camera.position.z;
    device.SetWorldMatrix(world.GetPtr());
    device.SetProjectionMatrix(projection.GetPtr());

    Shader* shader = material->GetShader();
    if (shader == nullptr)
        return;
    const int subShader = shader->GetActiveSubShaderIndex();
    const int passCount = shader->GetPassCount();
    if (passCount == 6)
    {
        // Position and one texture coordinate pair make five floats, the row layout of the table,
        // so a face is copied as one block: face 2 starts at row 8 and takes 80 bytes.
        const UInt32 channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
        for (int face = 0; face < 6; ++face)
        {
            DynamicVBO& vbo = device.GetDynamicVBO();
            void* vertices = nullptr;
            if (!vbo.GetChunk(channelMask, 4, 0, kDrawQuads, &vertices, nullptr))
                continue;
            std::memcpy(vertices, kSkyboxCubeVertices[face * 4], sizeof(float) * 5 * 4);
            vbo.ReleaseChunk(4, 0);
            const ChannelAssigns* channels = material->SetPassWithShader(face, shader, subShader);
            if (channels != nullptr)
                vbo.DrawChunk(*channels);
        }
        return;
    }
    for (int pass = 0; pass < passCount; ++pass)
    {
        if (material->SetPassWithShader(pass, shader, subShader) == nullptr)
            continue;
        if (!device.ImmediateBegin(kPrimitiveQuads))
            continue;
        for (const float* vertex : kSkyboxCubeVertices)
        {
            // The position relative to the cube's centre serves as the cube-map lookup direction;
            // the table's u and v stay unused here.
            device.ImmediateTexCoordAll(vertex[0], vertex[1], vertex[2]);
            device.ImmediateVertex(vertex[0], vertex[1], vertex[2]);
        }
        device.ImmediateEnd();
    }
}

void RenderSkybox(Material* material, const Camera& camera)
{
    if (material == nullptr)
        return;
    SkyboxCameraParams params;
    params.position = camera.GetPosition();
    params.nearPlane = camera.GetProjectionNear();
    params.farPlane = camera.GetProjectionFar();
    params.fieldOfView = camera.GetFieldOfView();
    params.aspect = camera.GetAspect();
    params.orthographic = camera.GetOrthographic();
    RenderSkybox(material, params);
}

Material* ChooseSkyboxMaterial(const SkyboxRecord* cameraSkybox, Material* settingsMaterial)
{
    if (cameraSkybox != nullptr && cameraSkybox->enabled && cameraSkybox->material != nullptr)
        return cameraSkybox->material;
    // May be null, in which case RenderSkybox draws nothing.
    return settingsMaterial;
}
