/*
 * Draws one sub-mesh or all of them from a mesh's vertex buffer. The entry points that take a
 * matrix or a position end in DrawMeshWithMatrix, which saves the device's world and view
 * matrices, sets its own, draws and restores them. DrawMeshSubset does no matrix work and draws
 * with whatever the device currently holds.
 */
#include "Runtime/Mesh/DrawMesh.h"
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Textures/CameraView.h"

namespace
{
// The sub-mesh to draw: clamped to the last one (0 without sub-meshes).
UInt32 DrawMeshClampedSubMesh(const Mesh& mesh, int subMeshIndex)
{
    const UInt32 count = mesh.GetSubMeshCount();
    // Handling zero here keeps count - 1 from wrapping. With three sub-meshes, index 7 draws
    // number 2 and a negative index number 0.
    if (count == 0 || subMeshIndex < 0)
        return 0;
    return std::min(static_cast<UInt32>(subMeshIndex), count - 1);
}
} // namespace

void DrawSubMeshWithVBO(VBO& vbo, Mesh& mesh, const ChannelAssigns& channels, int subMeshIndex)
{
    if (mesh.GetSubMeshCount() == 0)
        return;
    const SubMesh& subMesh = mesh.GetSubMesh(DrawMeshClampedSubMesh(mesh, subMeshIndex));
    vbo.DrawVBO(channels, subMesh.firstByte, subMesh.indexCount, static_cast<GfxPrimitiveType>(subMesh.topology),
                subMesh.firstVertex, subMesh.vertexCount);
}

void DrawMeshSubset(const ChannelAssigns& channels, Mesh& mesh, int subMeshIndex)
{
    // Without a vertex buffer for these channels the draw is silently skipped.
    if (VBO* vbo = mesh.GetVBO(channels.GetSourceMap()))
        DrawSubMeshWithVBO(*vbo, mesh, channels, subMeshIndex);
}

void DrawMeshWithMatrix(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex,
                        TransformType transformType)
{
    GfxDevice& device = GetGfxDevice();
    float savedWorld[16];
    float savedView[16];
    // Copied by value, because the device's own matrices are overwritten below.
    std::memcpy(savedWorld, device.GetWorldMatrix(), sizeof(savedWorld));
    std::memcpy(savedView, device.GetViewMatrix(), sizeof(savedView));

    CameraView view;
    // With no current camera view, the device's view matrix stays in use.
    if (GetCameraViews().GetCurrentView(view))
        device.SetViewMatrix(view.worldToCamera.GetPtr());
    device.SetWorldMatrixAndType(matrix.GetPtr(), transformType);

    // Only -1 means all sub-meshes; other negative values are clamped to the first.
    if (subMeshIndex == -1)
    {
        for (UInt32 i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawMeshSubset(channels, mesh, static_cast<int>(i));
    }
    else
        DrawMeshSubset(channels, mesh, subMeshIndex);

    // The view first: on GLES setting it resets the world matrix.
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void DrawMeshNow(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex)
{
    DrawMeshWithMatrix(channels, mesh, matrix, subMeshIndex, kUniformScaleTransform);
}

void DrawMeshAtPosition(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position,
                        const Quaternionf& rotation, int subMeshIndex)
{
    Matrix4x4f matrix;
    matrix.SetTR(position, rotation);
    // The matrix is built from translation and rotation alone, which is what makes
    // kNoScaleTransform true here.
    DrawMeshWithMatrix(channels, mesh, matrix, subMeshIndex, kNoScaleTransform);
}
