#pragma once
// Triangle and convex meshes of the kit layer, cooked into our own versioned
// byte format and read back through the layer's stream interface.
#include "Platform/Physics3D/Physics3D.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace physics3d
{
// The byte stream cooked meshes travel in; the engine's MemoryStream
// implements it. Values are in the machine's (little-endian) byte order.
// A read past the data copies nothing: readBuffer answers false, typed reads 0.
class Stream
{
public:
    virtual ~Stream() = default;
    virtual uint8_t readByte() = 0;
    virtual uint16_t readWord() = 0;
    virtual uint32_t readDword() = 0;
    virtual float readFloat() = 0;
    virtual double readDouble() = 0;
    virtual bool readBuffer(void* buffer, uint32_t size) = 0;
    virtual Stream& storeByte(uint8_t b) = 0;
    virtual Stream& storeWord(uint16_t w) = 0;
    virtual Stream& storeDword(uint32_t d) = 0;
    virtual Stream& storeFloat(float f) = 0;
    virtual Stream& storeDouble(double f) = 0;
    virtual Stream& storeBuffer(const void* buffer, uint32_t size) = 0;
};

// Mesh description flags.
constexpr uint32_t kMeshFlipNormals = 1;    // flip the winding of every triangle
constexpr uint32_t kMesh16BitIndices = 2;   // triangles are uint16 triples, else uint32
constexpr uint32_t kConvexComputeHull = 4;  // the hull is computed from the points
constexpr uint32_t kMeshSmoothSphereCollisions = 1;  // ShapeDesc mesh flag, stored

// The cooked format: "VMSH", version, kind, payload size, payload checksum, payload.
constexpr uint32_t kCookedMeshVersion = 1;

struct TriangleMeshDesc
{
    uint32_t numVertices = 0, numTriangles = 0;
    uint32_t pointStrideBytes = 12, triangleStrideBytes = 12;
    const void* points = nullptr;     // float x, y, z at each stride
    const void* triangles = nullptr;  // three indices at each stride
    uint32_t flags = 0;
    const void* materialIndices = nullptr;  // stored only
    uint32_t materialIndexStride = 0;
    uint32_t heightFieldVerticalAxis = 255;  // 255: none; stored only
    float heightFieldVerticalExtent = 0;
    float convexEdgeThreshold = 0.001f;
    bool isValid() const;
};

struct ConvexMeshDesc
{
    uint32_t numVertices = 0, numTriangles = 0;
    uint32_t pointStrideBytes = 12, triangleStrideBytes = 12;
    const void* points = nullptr;
    const void* triangles = nullptr;  // ignored: the hull always comes from the points
    uint32_t flags = 0;
    bool isValid() const;
};

// Cooking needs no SDK (it may run on a loading thread); errors go to the
// given stream (null: stderr). False and nothing stored on failure.
bool cookTriangleMesh(const TriangleMeshDesc& desc, Stream& out, OutputStream* errors = nullptr);
bool cookConvexMesh(const ConvexMeshDesc& desc, Stream& out, OutputStream* errors = nullptr);

struct CookedMeshData;

// A mesh is shared by the shapes that use it (their descriptors point at it):
// releasing it while shapes still use it is refused with an error.
class TriangleMesh
{
public:
    ~TriangleMesh();
    uint32_t getVertexCount() const;
    uint32_t getTriangleCount() const;
    const std::vector<Vec3>& getVertices() const;
    const std::vector<uint32_t>& getIndices() const;  // three per triangle, cooked winding
    const std::shared_ptr<CookedMeshData>& data() const { return data_; }

private:
    friend TriangleMesh* createTriangleMesh(SDK&, Stream&);
    std::shared_ptr<CookedMeshData> data_;
};

class ConvexMesh
{
public:
    ~ConvexMesh();
    uint32_t getVertexCount() const;    // hull vertices
    uint32_t getTriangleCount() const;  // hull triangles
    const std::vector<Vec3>& getVertices() const;
    const std::vector<uint32_t>& getIndices() const;
    const std::shared_ptr<CookedMeshData>& data() const { return data_; }

private:
    friend ConvexMesh* createConvexMesh(SDK&, Stream&);
    std::shared_ptr<CookedMeshData> data_;
};

// From cooked data read at the stream's position. Truncated, corrupt or
// foreign data: a clear error through the SDK and null.
TriangleMesh* createTriangleMesh(SDK& sdk, Stream& stream);
ConvexMesh* createConvexMesh(SDK& sdk, Stream& stream);
void releaseTriangleMesh(SDK& sdk, TriangleMesh* mesh);
void releaseConvexMesh(SDK& sdk, ConvexMesh* mesh);
}  // namespace physics3d
