#include "Runtime/Physics/PhysicsModule.h"
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Scene/MeshServices.h"
#include "Runtime/Scene/VertexWelding.h"

// --- MemoryStream ------------------------------------------------------------

MemoryStream::MemoryStream(UInt8* data, UInt32 length) : m_Capacity(length)
{
    if (data != nullptr)
    {
        m_Buffer = data;
        m_DataSize = length;
    }
    else
    {
        m_OwnsBuffer = true;
        m_Buffer = length > 0 ? static_cast<UInt8*>(VELMO_MALLOC_ALIGNED(kMemFile, length, 16)) : nullptr;
        if (m_Buffer == nullptr)
            m_Capacity = 0;
    }
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer)
        VELMO_FREE(kMemFile, m_Buffer);
}

bool MemoryStream::readBuffer(void* destination, UInt32 n)
{
    // Compared as a remainder so that position + n cannot wrap.
    if (m_ReadPosition > m_DataSize || n > m_DataSize - m_ReadPosition)
        return false;
    if (n > 0)
        std::memcpy(destination, m_Buffer + m_ReadPosition, n);
    m_ReadPosition += n;
    return true;
}

namespace
{
template<class T>
T ReadValue(MemoryStream& stream)
{
    T value{};
    stream.readBuffer(&value, sizeof(T));
    return value;
}
}

UInt8 MemoryStream::readByte() { return ReadValue<UInt8>(*this); }
UInt16 MemoryStream::readWord() { return ReadValue<UInt16>(*this); }
UInt32 MemoryStream::readDword() { return ReadValue<UInt32>(*this); }
float MemoryStream::readFloat() { return ReadValue<float>(*this); }
double MemoryStream::readDouble() { return ReadValue<double>(*this); }

MemoryStream& MemoryStream::storeBuffer(const void* source, UInt32 n)
{
    if (n > 0xFFFFFFFFu - m_WritePosition)
    {
        ErrorString("MemoryStream: store past 4 GB refused");
        return *this;
    }
    if (m_WritePosition + n >= m_Capacity)
    {
        const UInt32 extra = n <= 4096 ? 4096u : 2u * n;
        const UInt32 capacity = m_Capacity + extra;
        UInt8* buffer = static_cast<UInt8*>(VELMO_MALLOC_ALIGNED(kMemFile, capacity, 16));
        if (buffer == nullptr)
            return *this;
        if (m_WritePosition > 0)
            std::memcpy(buffer, m_Buffer, m_WritePosition);
        if (m_OwnsBuffer)
            VELMO_FREE(kMemFile, m_Buffer);
        m_Buffer = buffer;
        m_OwnsBuffer = true;
        m_Capacity = capacity;
        // Handed-in bytes beyond what was written are not copied: no longer readable.
        if (m_DataSize > m_WritePosition)
            m_DataSize = m_WritePosition;
    }
    if (n > 0)
        std::memcpy(m_Buffer + m_WritePosition, source, n);
    m_WritePosition += n;
    if (m_WritePosition > m_DataSize)
        m_DataSize = m_WritePosition;
    return *this;
}

MemoryStream& MemoryStream::storeByte(UInt8 value) { return storeBuffer(&value, sizeof(value)); }
MemoryStream& MemoryStream::storeWord(UInt16 value) { return storeBuffer(&value, sizeof(value)); }
MemoryStream& MemoryStream::storeDword(UInt32 value) { return storeBuffer(&value, sizeof(value)); }
MemoryStream& MemoryStream::storeFloat(float value) { return storeBuffer(&value, sizeof(value)); }
MemoryStream& MemoryStream::storeDouble(double value) { return storeBuffer(&value, sizeof(value)); }

// --- Collision data ------------------------------------------------------------

bool ExtractCollisionData(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<UInt16>& indices,
                          dynamic_array<UInt16>& remap)
{
    MeshServices& services = GetMeshServices();
    const int vertexCount = services.GetVertexCount(mesh);
    if (vertexCount <= 0)
        return false;
    if (!services.IsReadable(mesh))
    {
        // A Mesh is an Object by single inheritance: the same address.
        ErrorStringObject("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible",
                          reinterpret_cast<const Object*>(&mesh));
        return false;
    }
    const MeshChannelData positions = services.GetChannel(mesh, kMeshChannelVertex);
    if (positions.data == nullptr)
        return false;
    vertices.clear();
    vertices.reserve(vertexCount);
    for (int i = 0; i < vertexCount && i < positions.count; ++i)
        vertices.push_back(positions.At<Vector3f>(i));
    indices.clear();
    const int subMeshCount = services.GetSubMeshCount(mesh);
    for (int s = 0; s < subMeshCount; ++s)
    {
        const SubMeshInfo info = services.GetSubMesh(mesh, s);
        const UInt16* first = services.GetSubMeshIndexPointer(mesh, s);
        if (info.topology == kMeshTopologyTriangles)
        {
            for (UInt32 i = 0; first != nullptr && i < info.indexCount; ++i)
                indices.push_back(first[i]);
        }
        else if (info.topology == kMeshTopologyTriangleStrip)
        {
            if (first != nullptr)
                StripToTriangleList(first, info.indexCount, indices);
        }
        else
        {
            ErrorString("Failed to extract collision data: non-triangle mesh.");
            return false;
        }
    }
    WeldVertices(vertices, indices, remap);
    return true;
}

// --- Cooking -------------------------------------------------------------------

bool CookCollisionMesh(Mesh* mesh, bool convex, const Matrix4x4f& matrix, int flags, MemoryStream& stream)
{
    (void)mesh;
    (void)convex;
    (void)matrix;
    (void)flags;
    (void)stream;
    return false;
}

PhysicsMesh* CreatePhysicsMeshFromMesh(Mesh* mesh, bool convex, const Matrix4x4f& matrix, int flags)
{
    MemoryStream stream(nullptr, 0);
    if (!CookCollisionMesh(mesh, convex, matrix, flags, stream))
        return nullptr;
    return nullptr;
}

MemoryStream* CookCollisionMeshToStream(Mesh* mesh, bool convex)
{
    MemoryStream* stream = VELMO_NEW(MemoryStream, kMemPhysics)(nullptr, 0);
    CookCollisionMesh(mesh, convex, Matrix4x4f(), 0, *stream);
    return stream;
}

// --- PhysicsModule ---------------------------------------------------------------

Vector3f PhysicsModule::GetRigidbodyVelocity(Rigidbody&) { return Vector3f(0.0f, 0.0f, 0.0f); }
Vector3f PhysicsModule::GetGravity() { return Vector3f(0.0f, 0.0f, 0.0f); }
PhysicsMesh* PhysicsModule::CreatePhysicsMeshFromStream(CookedMeshStream&, PhysicsMeshKind) { return nullptr; }
void PhysicsModule::ReleaseTriangleMesh(PhysicsMesh*) {}
void PhysicsModule::ReleaseConvexMesh(PhysicsMesh*) {}
void PhysicsModule::SetCapsuleColliderHeight(CapsuleCollider&, float) {}
void* PhysicsModule::CreateScriptCollision(void*) { return nullptr; }

PhysicsMesh* PhysicsModule::CookAndCreateMesh(Mesh* mesh, PhysicsMeshKind kind, const Matrix4x4f& transform, int options)
{
    return CreatePhysicsMeshFromMesh(mesh, kind == kPhysicsConvexMesh, transform, options);
}

CookedMeshStream* PhysicsModule::CookMeshToStream(Mesh* mesh, PhysicsMeshKind kind)
{
    return CookCollisionMeshToStream(mesh, kind == kPhysicsConvexMesh);
}

void PhysicsModule::DeleteCookedStream(CookedMeshStream* stream)
{
    VELMO_DELETE(static_cast<MemoryStream*>(stream), kMemPhysics);
}

void PhysicsModule::SetRigidbodyState(Rigidbody&, const RigidbodyState&) {}
void PhysicsModule::GetRigidbodyState(Rigidbody&, RigidbodyState&) {}
SInt32 PhysicsModule::GetColliderMaterial(Collider&) { return 0; }
SInt32 PhysicsModule::GetMeshColliderMesh(MeshCollider&) { return 0; }

bool PhysicsModule::CookCollisionMesh(Mesh* mesh, bool convex, const Matrix4x4f& matrix, int flags,
                                      CookedMeshStream& stream)
{
    return ::CookCollisionMesh(mesh, convex, matrix, flags, static_cast<MemoryStream&>(stream));
}

PhysicsHeightField* PhysicsModule::CreateHeightField(const PhysicsHeightFieldDesc&) { return nullptr; }
void PhysicsModule::ReleaseHeightField(PhysicsHeightField*) {}
void PhysicsModule::UpdateSkinnedCloth(SkinnedCloth&, const void*, const void*, const void*, int) {}

namespace
{
PhysicsModule* s_Module = nullptr;
}

void CreatePhysicsModule()
{
    if (s_Module == nullptr)
        s_Module = VELMO_NEW(PhysicsModule, kMemPhysics)();
    SetIPhysics(s_Module);
}

void ReleasePhysicsModule()
{
    VELMO_DELETE(s_Module, kMemPhysics);
    s_Module = nullptr;
    SetIPhysics(nullptr);
}
