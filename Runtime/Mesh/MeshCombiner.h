#pragma once
// Mesh combining: one mesh out of selected sub-meshes of other meshes, each
// placed by its own matrix. Every channel is concatenated (transformed when
// asked), skin data and bind poses with re-based bone indices; the triangles
// become one sub-mesh or one per input. Failures are logged and stop the
// operation before the target changes. Main thread only.
#include <vector>
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector4f.h"

class Mesh;

// The engine's record of one script CombineInstance.
struct MeshCombineInstance
{
    Mesh* mesh = nullptr; // null when the reference did not resolve
    int subMeshIndex = 0;
    Matrix4x4f transform;
    // Applied to the secondary texture coordinates: scale x, scale y, offset x, offset y.
    Vector4f lightmapScaleOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    int vertexOffset = 0; // not read
};
typedef std::vector<MeshCombineInstance> MeshCombineInstances;

// The combined vertex count may not pass 65535 (16-bit indices); such a
// combination is refused with an error, the target unchanged.
constexpr unsigned kMeshCombineMaxVertices = 65535;

// Writes the combination into target (its channels, skin, bind poses, bone
// name hashes, root bone name hash, sub-meshes and indices).
void CombineMeshes(const MeshCombineInstances& instances, Mesh& target, bool mergeSubMeshes, bool useMatrices);
