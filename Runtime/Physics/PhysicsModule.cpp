/*
 * Turns a Mesh into collision data the kit can load, and publishes the object through which other
 * code reaches this and a few body and collider operations. A cook gathers positions and
 * triangles, welds them, transforms them if asked and writes the result into a MemoryStream.
 * Creation then reads that same stream: storing moves only the write position, so a freshly cooked
 * stream is read from its start without a rewind. Creating or releasing a kit mesh needs the SDK
 * and does nothing without it, while extraction and cooking do not ask for it. The published
 * module object is a single instance held in a static pointer.
 */
#include "Runtime/Physics/PhysicsModule.h"
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsReports.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SkinnedCloth.h"
#include "Runtime/Core/Geometry/TriangleStrips.h"
#include "Runtime/Scene/MeshServices.h"
#include "Runtime/Scene/VertexWelding.h"

// --- MemoryStream ------------------------------------------------------------

MemoryStream::MemoryStream(UInt8* data, UInt32 length) : m_Capacity(length)
{
    if (data != nullptr)
    {
        // Handed-in bytes count as data at once, but the write position stays 0, so a first store
        // overwrites them from the beginning.
        m_Buffer = data;
        m_DataSize = length;
    }
    else
    {
        m_OwnsBuffer = true;
        // A length of 0 allocates nothing; the first store then makes the block.
        m_Buffer = length > 0 ? static_cast<UInt8*>(VELMO_MALLOC_ALIGNED(kMemFile, length, 16)) : nullptr;
        // With capacity 0 the next store takes the growing path instead of writing through the
        // null buffer.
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

namespace physicsmodule
{
// The result of readBuffer is not passed on: a read past the data yields zero and leaves the
// position, so a caller that must tell a stored 0 from the end has to use readBuffer itself.
template<class T>
T ReadValue(MemoryStream& stream)
{
    T value{};
    stream.readBuffer(&value, sizeof(T));
    return value;
}
}

using physicsmodule::ReadValue;

UInt8 MemoryStream::readByte() { return ReadValue<UInt8>(*this); }
UInt16 MemoryStream::readWord() { return ReadValue<UInt16>(*this); }
UInt32 MemoryStream::readDword() { return ReadValue<UInt32>(*this); }
float MemoryStream::readFloat() { return ReadValue<float>(*this); }
double MemoryStream::readDouble() { return ReadValue<double>(*this); }

// Appends n bytes, growing the block first when needed. A refused or failed store changes nothing
// and still returns the stream, so only an unmoved write position shows it.
MemoryStream& MemoryStream::storeBuffer(const void* source, UInt32 n)
{
    // Keeps the 32-bit sum in the capacity test below from wrapping.
    if (n > 0xFFFFFFFFu - m_WritePosition)
    {
        ErrorString("MemoryStream: store past 4 GB refused");
        return *this;
    }
    // An exact fit grows too. From capacity 0, storing 4 bytes gives 4096; at capacity 4096 a
    // store of 5000 adds 10000, giving 14096, so one step always makes room for n.
    if (m_WritePosition + n >= m_Capacity)
    {
        const UInt64 extra = n <= 4096 ? 4096u : 2u * UInt64(n);
        // The sum is 64-bit here because extra is, so it can be compared with the 32-bit limit
        // before narrowing.
        if (m_Capacity + extra > 0xFFFFFFFFu)
        {
            ErrorString("MemoryStream: store past 4 GB refused");
            return *this;
        }
        const UInt32 capacity = UInt32(m_Capacity + extra);
        // The new block is obtained before the old one is let go, so a failed allocation leaves
        // the stream as it was.
        UInt8* buffer = static_cast<UInt8*>(VELMO_MALLOC_ALIGNED(kMemFile, capacity, 16));
        if (buffer == nullptr)
            return *this;
        if (m_WritePosition > 0)
            std::memcpy(buffer, m_Buffer, m_WritePosition);
        // Memory handed in stays with the caller; from here on the stream writes to its own block
        // and the caller's copy no longer changes.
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
    // Overwriting the front of handed-in data keeps the rest readable: 40 bytes stored into 100
    // leave the data size at 100.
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
    // A false return can leave the arrays partly filled, so they are to be used only after true.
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
            // Indices are appended unchanged, so they must refer to the whole mesh's vertices. A
            // sub-mesh without an index pointer adds nothing and is no failure.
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
    // Welding waits until every sub-mesh is gathered, as it works on the complete vertex and index
    // arrays.
    WeldVertices(vertices, indices, remap);
    return true;
}

// --- Cooking -------------------------------------------------------------------

bool CookCollisionMesh(Mesh* mesh, bool convex, const Matrix4x4f& matrix, int flags, MemoryStream& stream)
{
    if (mesh == nullptr)
        return false;
    dynamic_array<Vector3f> vertices(kMemDynamicArray);
    dynamic_array<UInt16> indices(kMemDynamicArray);
    dynamic_array<UInt16> remap(kMemDynamicArray);
    if (!ExtractCollisionData(*mesh, vertices, indices, remap))
        return false;
    // With flags 0 the matrix is ignored, whatever it holds.
    if (flags != 0)
        for (Vector3f& vertex : vertices)
            vertex = matrix.MultiplyPoint3(vertex);
    // The kit gets a lone triangle twice.
    if (indices.size() == 3)
        for (int i = 0; i < 3; ++i)
            indices.push_back(indices[i]);

    ErrorStream errors;
    if (convex)
    {
        // The hull is computed from the points alone; the triangle indices and the mirrored flag
        // play no part here.
        physics3d::ConvexMeshDesc desc;
        desc.numVertices = static_cast<uint32_t>(vertices.size());
        desc.pointStrideBytes = sizeof(Vector3f);
        desc.points = vertices.data();
        desc.flags = physics3d::kConvexComputeHull;
        return physics3d::cookConvexMesh(desc, stream, &errors);
    }
    physics3d::TriangleMeshDesc desc;
    desc.numVertices = static_cast<uint32_t>(vertices.size());
    // A lone triangle, doubled above to 6 indices, counts as 2 triangles.
    desc.numTriangles = static_cast<uint32_t>(indices.size() / 3);
    desc.pointStrideBytes = sizeof(Vector3f);
    desc.triangleStrideBytes = 3 * sizeof(UInt16);
    desc.points = vertices.data();
    desc.triangles = indices.data();
    // A mirroring matrix has already been applied to the vertices and reverses their winding; the
    // flip makes up for it.
    desc.flags = physics3d::kMesh16BitIndices | ((flags & kCollisionMeshMirrored) != 0 ? physics3d::kMeshFlipNormals : 0u);
    desc.heightFieldVerticalAxis = 255;
    desc.heightFieldVerticalExtent = 0.0f;
    desc.convexEdgeThreshold = 0.001f;
    return physics3d::cookTriangleMesh(desc, stream, &errors);
}

namespace physicsmodule
{
// The convex flag must match the way the stream was cooked; nothing here checks it.
PhysicsMesh* CreateFromStream(MemoryStream& stream, bool convex)
{
    physics3d::SDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return nullptr;
    if (convex)
        return ToPhysicsMesh(physics3d::createConvexMesh(*sdk, stream));
    return ToPhysicsMesh(physics3d::createTriangleMesh(*sdk, stream));
}
}

PhysicsMesh* CreatePhysicsMeshFromMesh(Mesh* mesh, bool convex, const Matrix4x4f& matrix, int flags)
{
    MemoryStream stream(nullptr, 0);
    if (!CookCollisionMesh(mesh, convex, matrix, flags, stream))
        return nullptr;
    return physicsmodule::CreateFromStream(stream, convex);
}

MemoryStream* CookCollisionMeshToStream(Mesh* mesh, bool convex)
{
    MemoryStream* stream = VELMO_NEW(MemoryStream, kMemPhysics)(nullptr, 0);
    // The result is dropped on purpose: the caller gets a stream either way and judges it by its
    // write position.
    CookCollisionMesh(mesh, convex, Matrix4x4f(), 0, *stream);
    return stream;
}

// --- PhysicsModule ---------------------------------------------------------------

Vector3f PhysicsModule::GetRigidbodyVelocity(Rigidbody& body) { return body.GetVelocity(); }

Vector3f PhysicsModule::GetGravity()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Without a manager gravity is zero, not the default value.
    return manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, 0.0f, 0.0f);
}

PhysicsMesh* PhysicsModule::CreatePhysicsMeshFromStream(CookedMeshStream& stream, PhysicsMeshKind kind)
{
    // The cast relies on the rule that each CookedMeshStream is a MemoryStream. Any kind other
    // than convex is created as a triangle mesh.
    return physicsmodule::CreateFromStream(static_cast<MemoryStream&>(stream), kind == kPhysicsConvexMesh);
}

// Does nothing for a null mesh or once the SDK is gone. The handle cast is unchecked, so the mesh
// must have been created as a triangle mesh; ReleaseConvexMesh is its counterpart.
void PhysicsModule::ReleaseTriangleMesh(PhysicsMesh* mesh)
{
    if (physics3d::SDK* sdk = GetPhysicsSDK(); sdk != nullptr && mesh != nullptr)
        physics3d::releaseTriangleMesh(*sdk, ToTriangleMesh(mesh));
}

void PhysicsModule::ReleaseConvexMesh(PhysicsMesh* mesh)
{
    if (physics3d::SDK* sdk = GetPhysicsSDK(); sdk != nullptr && mesh != nullptr)
        physics3d::releaseConvexMesh(*sdk, ToConvexMesh(mesh));
}

void PhysicsModule::SetCapsuleColliderHeight(CapsuleCollider& collider, float height) { collider.SetHeight(height); }

PhysicsMesh* PhysicsModule::CookAndCreateMesh(Mesh* mesh, PhysicsMeshKind kind, const Matrix4x4f& transform, int options)
{
    // The options become the cook's flags: nonzero applies the transform, and bit 4 also flips the
    // winding.
    return CreatePhysicsMeshFromMesh(mesh, kind == kPhysicsConvexMesh, transform, options);
}

CookedMeshStream* PhysicsModule::CookMeshToStream(Mesh* mesh, PhysicsMeshKind kind)
{
    // The interface answers null for a failed cook (the collision cache then
    // keeps nothing to wake), where the module's own function gives the empty stream.
    MemoryStream* stream = CookCollisionMeshToStream(mesh, kind == kPhysicsConvexMesh);
    if (stream->GetWritePosition() > 0)
        return stream;
    VELMO_DELETE(stream, kMemPhysics);
    return nullptr;
}

void PhysicsModule::DeleteCookedStream(CookedMeshStream* stream)
{
    // Uses the label under which CookCollisionMeshToStream allocated the stream.
    VELMO_DELETE(static_cast<MemoryStream*>(stream), kMemPhysics);
}

// Sets the same four values that GetRigidbodyState reads, so a state taken from one body can be
// given to another.
void PhysicsModule::SetRigidbodyState(Rigidbody& body, const RigidbodyState& state)
{
    body.SetPosition(state.position);
    body.SetRotation(state.rotation);
    body.SetVelocity(state.velocity);
    body.SetAngularVelocity(state.angularVelocity);
}

void PhysicsModule::GetRigidbodyState(Rigidbody& body, RigidbodyState& state)
{
    state.position = body.GetPosition();
    state.rotation = body.GetRotation();
    state.velocity = body.GetVelocity();
    state.angularVelocity = body.GetAngularVelocity();
}

SInt32 PhysicsModule::GetColliderMaterial(Collider& collider) { return collider.m_Material.GetInstanceID(); }
SInt32 PhysicsModule::GetMeshColliderMesh(MeshCollider& collider) { return collider.GetSharedMeshID(); }

bool PhysicsModule::CookCollisionMesh(Mesh* mesh, bool convex, const Matrix4x4f& matrix, int flags,
                                      CookedMeshStream& stream)
{
    // The leading :: is needed: the member hides the free function, and since a MemoryStream
    // converts to CookedMeshStream, an unqualified call would recurse without end.
    return ::CookCollisionMesh(mesh, convex, matrix, flags, static_cast<MemoryStream&>(stream));
}

PhysicsHeightField* PhysicsModule::CreateHeightField(const PhysicsHeightFieldDesc&) { return nullptr; }
void PhysicsModule::ReleaseHeightField(PhysicsHeightField*) {}

void PhysicsModule::UpdateSkinnedCloth(SkinnedCloth& cloth, const void* vertices, const void* normals,
                                       const void* tangents, int stride)
{
    cloth.SetSkinnedVertices(vertices, normals, tangents, stride);
}

namespace physicsmodule
{
PhysicsModule* s_Instance = nullptr;
}

// May be called again: the existing instance is kept, and only the hooks and the published pointer
// are set anew.
void CreatePhysicsModule()
{
    UsePhysicsReportHooks();
    if (physicsmodule::s_Instance == nullptr)
        physicsmodule::s_Instance = VELMO_NEW(PhysicsModule, kMemPhysics)();
    SetIPhysics(physicsmodule::s_Instance);
}

void ReleasePhysicsModule()
{
    VELMO_DELETE(physicsmodule::s_Instance, kMemPhysics);
    // Cleared so that a later CreatePhysicsModule allocates a new object instead of publishing the
    // deleted one.
    physicsmodule::s_Instance = nullptr;
    SetIPhysics(nullptr);
}
