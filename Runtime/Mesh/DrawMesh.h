#pragma once
// Drawing a mesh right now with the shader pass applied last, outside the
// render queue: the mesh renderer's draws, batching's single entries, GUI and
// effects that draw with an explicit matrix. Sub-mesh indices past the last
// sub-mesh draw the last one; a mesh without a buffer for the pass's
// channels draws nothing. Main thread, with the device.
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/TransformType.h"
#include "Runtime/Core/Math/Vector3f.h"

class ChannelAssigns;
class Mesh;
class VBO;

// The mesh's buffer for the pass's source channels, then the sub-mesh.
void DrawMeshSubset(const ChannelAssigns& channels, Mesh& mesh, int subMeshIndex);
// The draw itself: the sub-mesh's first byte, index count, topology, first
// vertex and vertex count through vbo.
void DrawSubMeshWithVBO(VBO& vbo, Mesh& mesh, const ChannelAssigns& channels, int subMeshIndex);
// With matrix (and transformType) as the world matrix and, when a camera is
// rendering, its world-to-camera matrix as the view; the device's view and
// world matrices are restored afterwards. subMeshIndex -1 draws every sub-mesh.
void DrawMeshWithMatrix(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex,
                        TransformType transformType);
// DrawMeshWithMatrix with transform type 1.
void DrawMeshNow(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex);
// DrawMeshWithMatrix with the rotation and position as the matrix, transform type 0.
void DrawMeshAtPosition(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position,
                        const Quaternionf& rotation, int subMeshIndex);
