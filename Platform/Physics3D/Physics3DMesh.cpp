#include "Platform/Physics3D/Physics3DMesh.h"

namespace physics3d
{
struct MeshData
{
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
};

bool TriangleMeshDesc::isValid() const { return false; }
bool ConvexMeshDesc::isValid() const { return false; }
bool cookTriangleMesh(const TriangleMeshDesc&, Stream&, OutputStream*) { return false; }
bool cookConvexMesh(const ConvexMeshDesc&, Stream&, OutputStream*) { return false; }

TriangleMesh::~TriangleMesh() = default;
uint32_t TriangleMesh::getVertexCount() const { return uint32_t(data_->vertices.size()); }
uint32_t TriangleMesh::getTriangleCount() const { return uint32_t(data_->indices.size() / 3); }
const std::vector<Vec3>& TriangleMesh::getVertices() const { return data_->vertices; }
const std::vector<uint32_t>& TriangleMesh::getIndices() const { return data_->indices; }
ConvexMesh::~ConvexMesh() = default;
uint32_t ConvexMesh::getVertexCount() const { return uint32_t(data_->vertices.size()); }
uint32_t ConvexMesh::getTriangleCount() const { return uint32_t(data_->indices.size() / 3); }
const std::vector<Vec3>& ConvexMesh::getVertices() const { return data_->vertices; }
const std::vector<uint32_t>& ConvexMesh::getIndices() const { return data_->indices; }

TriangleMesh* createTriangleMesh(SDK& sdk, Stream&)
{
    sdk.error("createTriangleMesh: not built yet");
    return nullptr;
}
ConvexMesh* createConvexMesh(SDK& sdk, Stream&)
{
    sdk.error("createConvexMesh: not built yet");
    return nullptr;
}
void releaseTriangleMesh(SDK&, TriangleMesh* mesh) { delete mesh; }
void releaseConvexMesh(SDK&, ConvexMesh* mesh) { delete mesh; }
}  // namespace physics3d
