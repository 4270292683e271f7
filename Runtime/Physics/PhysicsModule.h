#pragma once
// The physics module's interface object (IPhysics and the module's own
// operations), the cooking of collision meshes from a Mesh, and MemoryStream,
// the stream over a growable memory block in which cooked meshes travel.
#include "Platform/Physics3D/Physics3DMesh.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Scene/PhysicsInterface.h"

class Collider;
class MeshCollider;
class SkinnedCloth;

// What IPhysics hands around as cooked mesh data: always a MemoryStream.
class CookedMeshStream
{
public:
    virtual ~CookedMeshStream() {}
};

// A stream over a memory block (label "File", 16-byte aligned). Reads never
// pass the data: the caller's length for memory handed in, else what was
// written; a read that would pass it (or wrap) copies nothing and leaves the
// position. Stores past the capacity grow the block (4096 bytes for small
// stores, twice the store for large ones), the stream then owning it; memory
// handed in is never written beyond its capacity. Values in machine order.
class MemoryStream final : public CookedMeshStream, public physics3d::Stream
{
public:
    // With data: reads and writes that memory (length bytes of data, all
    // readable) without owning it. Without: an owned block of length bytes,
    // nothing readable yet.
    MemoryStream(UInt8* data, UInt32 length);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    UInt8 readByte() override;
    UInt16 readWord() override;
    UInt32 readDword() override;
    float readFloat() override;
    double readDouble() override;
    // False (nothing copied, position kept) when fewer than n bytes remain.
    bool readBuffer(void* destination, UInt32 n) override;

    MemoryStream& storeByte(UInt8 value) override;
    MemoryStream& storeWord(UInt16 value) override;
    MemoryStream& storeDword(UInt32 value) override;
    MemoryStream& storeFloat(float value) override;
    MemoryStream& storeDouble(double value) override;
    MemoryStream& storeBuffer(const void* source, UInt32 n) override;

    bool OwnsBuffer() const { return m_OwnsBuffer; }
    UInt32 GetReadPosition() const { return m_ReadPosition; }
    UInt32 GetWritePosition() const { return m_WritePosition; }
    UInt32 GetCapacity() const { return m_Capacity; }
    // Bytes a read may reach: the handed-in length or the bytes written, whichever is larger.
    UInt32 GetDataSize() const { return m_DataSize; }
    const UInt8* GetBuffer() const { return m_Buffer; }
    void SetReadPosition(UInt32 position) { m_ReadPosition = position <= m_DataSize ? position : m_DataSize; }

private:
    bool m_OwnsBuffer = false;
    UInt32 m_ReadPosition = 0;
    UInt32 m_WritePosition = 0;
    UInt32 m_Capacity = 0;
    UInt32 m_DataSize = 0;
    UInt8* m_Buffer = nullptr;
};

// The module's mesh handles are the layer's meshes.
inline physics3d::TriangleMesh* ToTriangleMesh(PhysicsMesh* mesh) { return reinterpret_cast<physics3d::TriangleMesh*>(mesh); }
inline physics3d::ConvexMesh* ToConvexMesh(PhysicsMesh* mesh) { return reinterpret_cast<physics3d::ConvexMesh*>(mesh); }
inline PhysicsMesh* ToPhysicsMesh(physics3d::TriangleMesh* mesh) { return reinterpret_cast<PhysicsMesh*>(mesh); }
inline PhysicsMesh* ToPhysicsMesh(physics3d::ConvexMesh* mesh) { return reinterpret_cast<PhysicsMesh*>(mesh); }

// The transform type bit of a mirroring transform: cooked triangles flip winding.
constexpr int kCollisionMeshMirrored = 4;

// The mesh's positions, its triangles (strips turned into lists) as 16-bit
// indices and the welding remap; false for a mesh without vertices, a mesh not
// readable ("CollisionMeshData couldn't be created because the mesh has been
// marked as non-accessible") or a sub-mesh of another topology ("Failed to
// extract collision data: non-triangle mesh.").
bool ExtractCollisionData(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<UInt16>& indices,
                          dynamic_array<UInt16>& remap);
// Cooks the mesh (vertices through matrix when flags is not 0; one triangle
// is given twice) into stream.
bool CookCollisionMesh(Mesh* mesh, bool convex, const Matrix4x4f& matrix, int flags, MemoryStream& stream);
// Cooks and creates the physics mesh on the SDK; null on failure.
PhysicsMesh* CreatePhysicsMeshFromMesh(Mesh* mesh, bool convex, const Matrix4x4f& matrix, int flags);
// A new stream owned by the caller, cooked unscaled; empty when cooking failed.
MemoryStream* CookCollisionMeshToStream(Mesh* mesh, bool convex);

struct RigidbodyState
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf rotation;
    Vector3f velocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f angularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
};

// Opaque until terrain comes: its height field and description.
class PhysicsHeightField;
struct PhysicsHeightFieldDesc;

class PhysicsModule final : public IPhysics
{
public:
    // IPhysics.
    Vector3f GetRigidbodyVelocity(Rigidbody& body) override;
    Vector3f GetGravity() override;
    PhysicsMesh* CreatePhysicsMeshFromStream(CookedMeshStream& stream, PhysicsMeshKind kind) override;
    void ReleaseTriangleMesh(PhysicsMesh* mesh) override;
    void ReleaseConvexMesh(PhysicsMesh* mesh) override;
    void SetCapsuleColliderHeight(CapsuleCollider& collider, float height) override;
    PhysicsMesh* CookAndCreateMesh(Mesh* mesh, PhysicsMeshKind kind, const Matrix4x4f& transform, int options) override;
    CookedMeshStream* CookMeshToStream(Mesh* mesh, PhysicsMeshKind kind) override;
    void DeleteCookedStream(CookedMeshStream* stream) override;

    // The module's own.
    void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state);
    void GetRigidbodyState(Rigidbody& body, RigidbodyState& state);
    SInt32 GetColliderMaterial(Collider& collider);
    SInt32 GetMeshColliderMesh(MeshCollider& collider);
    bool CookCollisionMesh(Mesh* mesh, bool convex, const Matrix4x4f& matrix, int flags, CookedMeshStream& stream);
    // Null until terrain.
    PhysicsHeightField* CreateHeightField(const PhysicsHeightFieldDesc& desc);
    void ReleaseHeightField(PhysicsHeightField* heightField);
    // Freshly skinned vertices of a skinned mesh for its skinned cloth.
    void UpdateSkinnedCloth(SkinnedCloth& cloth, const void* vertices, const void* normals, const void* tangents,
                            int stride) override;
};

// Allocate (label "Physics") and publish through SetIPhysics, and set the
// manager's report hooks (UsePhysicsReportHooks); release and publish null.
void CreatePhysicsModule();
void ReleasePhysicsModule();
