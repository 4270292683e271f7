// The particle renderer's mesh mode: the cache of usable meshes (as triangle
// lists) and the draw of one mesh per particle.
#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Geometry/TriangleStrips.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleRenderArrays.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace particlemesh
{
// A chunk grows by whole particles while it stays within these (it always takes one).
constexpr UInt32 kMaxChunkVertices = 65536;
constexpr UInt32 kMaxChunkIndices = 32000;

// These three are written for each vertex whatever the shader asks for. A mesh without colours or
// coordinates gets a constant instead, so the mask stays the same for all meshes in a chunk.
constexpr UInt32 kChannelsAlways = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) |
                                   (1u << kShaderChannelTexCoord0);

void OnDidModifyMeshDeleteMessage(Object& receiver, int, MessageData& data)
{
    // The cast relies on InitializeClass registering this handler under the renderer's own class
    // ID.
    static_cast<ParticleSystemRenderer&>(receiver).OnDidModifyMeshDelete(data.GetPointer<Mesh>());
}

// The change notice does not say which mesh changed: every cached mesh leaves the cache.
void OnDidModifyMeshMessage(Object& receiver, int, MessageData&)
{
    ParticleSystemRenderer& renderer = static_cast<ParticleSystemRenderer&>(receiver);
    // A mesh held in several slots loses them all on its first turn. With the same mesh in slots 0
    // and 1, j = 0 clears both and j = 1 passes null, which the callee ignores.
    for (int j = 0; j < ParticleSystemRenderer::kMaxMeshes; ++j)
        renderer.OnDidModifyMeshDelete(renderer.GetCachedMesh(j));
}

// One channel of a mesh: start and stride, null when the mesh lacks it or stores it in another
// format than the one read (packed normals, half-float coordinates read as their constant).
struct Channel
{
    const UInt8* data = nullptr;
    int stride = 0;
};

// The dimension is a minimum: a channel with more components is accepted and the extra ones are
// skipped by the stride.
Channel ReadChannel(const Mesh& mesh, int channel, int format, int dimension)
{
    const VertexData& vertices = mesh.GetVertexData();
    const ChannelInfo& info = vertices.GetChannel(channel);
    if (!info.IsValid() || info.format != format || info.dimension < dimension)
        return Channel{};
    return Channel{vertices.GetChannelPointer(channel), vertices.GetChannelStride(channel)};
}

// What the draw needs of one cached mesh. The pointers are borrowed from the mesh and from the
// cached index list, so a record is good only while neither changes; DrawMeshParticles builds
// fresh ones on each call.
struct MeshRecord
{
    UInt32 vertexCount = 0;
    Channel position, normal, tangent, uv, color;
    const UInt16* indices = nullptr;
    UInt32 indexCount = 0;
};

// The records of the usable cached meshes, up to the first unusable one.
int GatherRecords(Mesh* const* meshes, const dynamic_array<UInt16>* indices, MeshRecord* records)
{
    int count = 0;
    for (int j = 0; j < ParticleSystemRenderer::kMaxMeshes; ++j)
    {
        const Mesh* mesh = meshes[j];
        // A hole ends the scan instead of being skipped. If a deletion empties slot 1 of three,
        // only slot 0 is drawn until UpdateCachedMeshes packs the slots again.
        if (mesh == nullptr || indices[j].empty() || mesh->GetVertexCount() <= 0)
            break;
        MeshRecord& r = records[count];
        r.vertexCount = UInt32(mesh->GetVertexCount());
        r.position = ReadChannel(*mesh, kMeshChannelVertex, kChannelFormatFloat, 3);
        if (r.position.data == nullptr)
            break;
        // A mesh changed without a notice may have fewer vertices than its cached indices name.
        const UInt16 highest = *std::max_element(indices[j].begin(), indices[j].end());
        if (highest >= r.vertexCount)
            break;
        r.normal = ReadChannel(*mesh, kMeshChannelNormal, kChannelFormatFloat, 3);
        r.tangent = ReadChannel(*mesh, kMeshChannelTangent, kChannelFormatFloat, 4);
        r.uv = ReadChannel(*mesh, kMeshChannelTexCoord0, kChannelFormatFloat, 2);
        r.color = ReadChannel(*mesh, kMeshChannelColor, kChannelFormatColor, 1);
        r.indices = indices[j].data();
        r.indexCount = UInt32(indices[j].size());
        ++count;
    }
    return count;
}

// The first record j with j / N <= r <= (j + 1) / N, record 0 when none matches.
int ChooseMesh(UInt32 randomSeed, int recordCount)
{
    // The value comes from the particle's seed, so a particle keeps its mesh from chunk to chunk
    // and between the sizing and writing passes. Both ends of a range count and the lower record
    // wins: with 4 records, r = 0.5 picks record 1, not 2.
    const float r = ParticleRandom01(randomSeed, kParticleRandomOffsetRendererMesh);
    const float n = float(recordCount);
    for (int j = 0; j < recordCount; ++j)
        if (float(j) / n <= r && r <= float(j + 1) / n)
            return j;
    return 0;
}

// Copies one vertex's value out through memcpy, so the channel data need not be aligned for T. An
// absent channel yields the constant for each vertex.
template<class T>
T Read(const Channel& channel, UInt32 vertex, const T& constant)
{
    if (channel.data == nullptr)
        return constant;
    T value;
    std::memcpy(&value, channel.data + size_t(vertex) * size_t(channel.stride), sizeof(T));
    return value;
}

// Returns the position just past the written bytes, which the caller must store back to keep the
// vertex stream contiguous.
inline UInt8* Write(UInt8* out, const void* value, size_t bytes)
{
    std::memcpy(out, value, bytes);
    return out + bytes;
}

inline Vector3f Rotate(const Matrix4x4f& m, const Vector3f& v) { return m.MultiplyVector3(v); }

// Adding 1 to the mesh value makes 255 neutral: 256 * p >> 8 is exactly p. The largest product,
// 256 * 255 >> 8 = 255, still fits a byte, and a mesh value of 0 gives 0.
inline UInt8 Modulate(UInt8 mesh, UInt8 particle) { return UInt8(((UInt32(mesh) + 1u) * UInt32(particle)) >> 8); }
} // namespace particlemesh

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    // Off the meshes' user lists first: no message may reach a renderer being torn down.
    for (int j = 0; j < kMaxMeshes; ++j)
    {
        meshUserLinks[j].Clear();
        // Swapping with an empty temporary gives up the storage, where clear() alone might keep
        // the capacity.
        dynamic_array<UInt16>().swap(cachedMeshIndices[j]);
    }
}

void ParticleSystemRenderer::InitializeClass()
{
    // The deletion message carries the mesh as its parameter, which lets its handler clear just
    // the matching slots; the change message is registered without one.
    RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, &particlemesh::OnDidModifyMeshDeleteMessage,
                           kMeshClassID);
    RegisterMessageHandler(kClassID, kOnDidModifyMesh, &particlemesh::OnDidModifyMeshMessage,
                           kMessageParameterNone);
}

// Rebuilds the cache from the four references. The slots hold raw pointers and copied indices, so
// later changes to the references or to a mesh's indices show only after another call.
void ParticleSystemRenderer::UpdateCachedMeshes()
{
    for (int j = 0; j < kMaxMeshes; ++j)
    {
        cachedMeshes[j] = nullptr;
        meshUserLinks[j].Clear();
        cachedMeshIndices[j].clear();
    }
    PPtr<Mesh>* references[kMaxMeshes] = {&m_Mesh, &m_Mesh1, &m_Mesh2, &m_Mesh3};
    int k = 0;
    for (PPtr<Mesh>* reference : references)
    {
        Mesh* mesh = *reference;
        // k does not advance for a skipped reference, which packs the rest to the front: with
        // m_Mesh null and m_Mesh1 usable, m_Mesh1 lands in slot 0.
        if (mesh == nullptr || mesh->GetSubMeshCount() != 1)
            continue;
        cachedMeshes[k] = mesh;
        dynamic_array<UInt16>& list = cachedMeshIndices[k];
        const SubMesh& subMesh = mesh->GetSubMesh(0);
        // Never read past the index buffer, whatever the sub-mesh record says.
        const UInt16* indices = mesh->GetSubMeshIndexPointer(0);
        const size_t available = indices != nullptr ? (mesh->GetIndexBuffer().size() - subMesh.firstByte) / 2 : 0;
        const int count = int(std::min<size_t>(std::min<size_t>(subMesh.indexCount, available), INT_MAX));
        // For a triangle list, 8 indices are cut to 6. A topology other than the two handled here
        // leaves the list empty, and GatherRecords stops at an empty list.
        if (subMesh.topology == kMeshTopologyTriangles)
        {
            // Whole triangles only: a stray index would shift every mesh after it in a chunk.
            list.assign(indices, indices + (count - count % 3));
        }
        else if (subMesh.topology == kMeshTopologyTriangleStrip)
        {
            list.reserve(size_t(CountStripTriangles(indices, count)) * 3);
            StripToTriangleList(indices, count, list);
        }
        // The link puts this renderer among the mesh's users so that its notices arrive here.
        // Without it the raw pointer in the slot would outlive a deleted mesh.
        meshUserLinks[k].Set(mesh->GetObjectUsers());
        ++k;
    }
}

void ParticleSystemRenderer::OnDidModifyMeshDelete(Mesh* mesh)
{
    if (mesh == nullptr)
        return;
    // No early exit, since two references may name the same mesh. Pointer, link and indices are
    // cleared together, and later slots are not moved up.
    for (int j = 0; j < kMaxMeshes; ++j)
    {
        if (cachedMeshes[j] != mesh)
            continue;
        cachedMeshes[j] = nullptr;
        meshUserLinks[j].Clear();
        cachedMeshIndices[j].clear();
    }
}

// Expands each particle into a transformed copy of its mesh, in the system's space, and draws the
// copies chunk by chunk. Each chunk is sized in a first pass and filled in a second, and both must
// pick the same mesh for a particle.
void ParticleSystemRenderer::DrawMeshParticles(const ParticleSystemParticles& ps, const ParticleRenderArrays& arrays,
                                               const Matrix4x4f& view, const Matrix4x4f& system,
                                               const ChannelAssigns& channels)
{
    using namespace particlemesh;
    MeshRecord records[kMaxMeshes];
    const int recordCount = GatherRecords(cachedMeshes, cachedMeshIndices, records);
    if (recordCount == 0 || arrays.colors == nullptr || arrays.sizes == nullptr)
        return;
    // The shortest array sets the count, so no index below n runs past any of them.
    const size_t n = std::min({ps.GetParticleCount(), arrays.count, ps.rotation.size(), ps.randomSeed.size()});
    // Axes are used for all n particles or for none; without them each one turns about the y axis.
    const bool hasAxes = ps.axisOfRotation.size() >= n;

    const UInt32 source = channels.GetSourceMap();
    // Asking for tangents brings normals along, even if the shader lists only tangents.
    const bool withTangents = (source & (1u << kShaderChannelTangent)) != 0;
    const bool withNormals = withTangents || (source & (1u << kShaderChannelNormal)) != 0;
    const UInt32 mask = kChannelsAlways | (withNormals ? 1u << kShaderChannelNormal : 0u) |
                        (withTangents ? 1u << kShaderChannelTangent : 0u);

    const Vector3f kNoNormal(0.0f, 0.0f, 0.0f);
    const Vector4f kNoTangent(0.0f, 0.0f, 0.0f, 0.0f);
    const Vector2f kNoUv(0.0f, 0.0f);
    const ColorRGBA32 kWhite(255, 255, 255, 255);

    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    size_t first = 0;
    while (first < n)
    {
        // Whole particles while the chunk stays within both limits.
        size_t end = first;
        UInt32 vertexTotal = 0;
        UInt32 indexTotal = 0;
        while (end < n)
        {
            const MeshRecord& r = records[ChooseMesh(ps.randomSeed[end], recordCount)];
            // With a mesh of 1000 vertices and 3000 indices, ten particles fit: the eleventh would
            // make 33000 indices. The end > first test lets an oversized mesh through alone, and
            // so guarantees that the outer loop advances.
            if (end > first &&
                (vertexTotal + r.vertexCount > kMaxChunkVertices || indexTotal + r.indexCount > kMaxChunkIndices))
                break;
            vertexTotal += r.vertexCount;
            indexTotal += r.indexCount;
            ++end;
        }

        void* vertexMemory = nullptr;
        void* indexMemory = nullptr;
        if (!vbo.GetChunk(mask, vertexTotal, indexTotal, kDrawIndexedTriangles, &vertexMemory, &indexMemory))
            return; // nothing more of this renderer this frame
        UInt8* out = static_cast<UInt8*>(vertexMemory);
        UInt16* outIndices = static_cast<UInt16*>(indexMemory);
        // Vertices already written in this chunk, which is the base added to the next particle's
        // indices.
        UInt32 written = 0;
        for (size_t i = first; i < end; ++i)
        {
            const MeshRecord& r = records[ChooseMesh(ps.randomSeed[i], recordCount)];
            Vector3f axis = hasAxes ? ps.axisOfRotation[i] : Vector3f(0.0f, 1.0f, 0.0f);
            const float length = Magnitude(axis);
            // A near-zero axis cannot be normalized and falls back to y, which avoids a division
            // by zero.
            axis = length > 0.00001f ? axis / length : Vector3f(0.0f, 1.0f, 0.0f);
            const float half = ps.rotation[i] * 0.5f;
            const float s = std::sin(half);
            // A unit quaternion for a turn of ps.rotation radians about the unit axis, hence the
            // half angle.
            const Quaternionf q(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
            // Kept apart from the scaled matrix so that normals and tangents keep their length
            // whatever the particle's size. The size is uniform, so normals need no inverse
            // transpose.
            Matrix4x4f rotation;
            rotation.SetTR(ps.position[i], q);
            const float size = arrays.sizes[i];
            Matrix4x4f scaled;
            scaled.SetTRS(ps.position[i], q, Vector3f(size, size, size));
            const ColorRGBA32 tint = arrays.colors[i];

            // The write order is the vertex layout: position, normal, colour, coordinates,
            // tangent. The optional parts must follow the same flags as the mask, or every later
            // vertex shifts. A vertex takes 24 bytes, 36 with normals and 52 with tangents too.
            for (UInt32 v = 0; v < r.vertexCount; ++v)
            {
                const Vector3f position = scaled.MultiplyPoint3(Read(r.position, v, kNoNormal));
                out = Write(out, &position, sizeof(position));
                if (withNormals)
                {
                    const Vector3f normal = Rotate(rotation, Read(r.normal, v, kNoNormal));
                    out = Write(out, &normal, sizeof(normal));
                }
                const ColorRGBA32 c = Read(r.color, v, kWhite);
                const ColorRGBA32 color(Modulate(c.r, tint.r), Modulate(c.g, tint.g), Modulate(c.b, tint.b),
                                        Modulate(c.a, tint.a));
                out = Write(out, &color, sizeof(color));
                const Vector2f uv = Read(r.uv, v, kNoUv);
                out = Write(out, &uv, sizeof(uv));
                if (withTangents)
                {
                    const Vector4f t = Read(r.tangent, v, kNoTangent);
                    const Vector3f xyz = Rotate(rotation, Vector3f(t.x, t.y, t.z));
                    // Only the direction turns; w carries the bitangent's sign and passes through
                    // unchanged.
                    const Vector4f tangent(xyz.x, xyz.y, xyz.z, t.w);
                    out = Write(out, &tangent, sizeof(tangent));
                }
            }
            // In a chunk of 24-vertex meshes, index 5 of the second particle becomes 29. The
            // vertex limit of 65536 keeps the highest sum at 65535, the most a UInt16 holds.
            for (UInt32 k = 0; k < r.indexCount; ++k)
                *outIndices++ = UInt16(r.indices[k] + written);
            written += r.vertexCount;
        }
        // The chunk is released with the full totals because the second pass filled exactly what
        // the first one counted.
        vbo.ReleaseChunk(vertexTotal, indexTotal);
        device.SetViewMatrix(view.GetPtr());
        // The vertices are in the system's space, so the system matrix goes in as the world
        // matrix, to be applied before the view.
        device.SetWorldMatrix(system.GetPtr());
        vbo.DrawChunk(channels);
        first = end;
    }
}
