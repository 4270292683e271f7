#pragma once
// dfRenderData: one render buffer (the geometry of a control, a text run or a batch) with its material, an
// optional shader, the producer's local-to-world matrix and the last clip result. Buffers come from one pool
// (first in, first out, under a lock) and go back cleared, so rebuilding the interface allocates nothing once the
// pool is warm.

#include <cstdint>

#include "GuiKit/Markup/dfList.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Matrix4x4.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Shader.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

// The root's mesh takes the lists' backing arrays as they are: the engine reads them as packed vertex streams.
static_assert(sizeof(VelmoEngine::Vector3) == 12 && sizeof(VelmoEngine::Vector2) == 8);
static_assert(sizeof(VelmoEngine::Color32) == 4 && sizeof(VelmoEngine::Vector4) == 16);

// The cached clip test of a buffer.
enum class dfIntersectionType : int32_t
{
    Outside = 0,       // nothing drawn
    Inside = 1,        // merged unclipped
    Intersecting = 2,  // triangles clipped
};

class dfRenderData : public managed::Object, public managed::IDisposable
{
    VELMO_SCRIPT("", dfRenderData, managed::Object)
    VELMO_INTERFACES(managed::IDisposable)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, Material, Shader, Vertices, UV, Normals,
        Tangents, Triangles, Colors, Transform, Checksum, Intersection)
    VELMO_METHODS(Obtain, Release, Dispose, FlushPool, Clear, IsValid, EnsureCapacity, Merge, ApplyTransform, ToString)

public:
    using Vector3List = dfList<VelmoEngine::Vector3>;
    using Vector2List = dfList<VelmoEngine::Vector2>;
    using Vector4List = dfList<VelmoEngine::Vector4>;
    using IndexList = dfList<int32_t>;
    using ColorList = dfList<VelmoEngine::Color32>;

    static constexpr int32_t kPoolCapacity = 32;
    static constexpr int32_t kMaxVertices = 65000;

    dfRenderData() : dfRenderData(kPoolCapacity) {}
    explicit dfRenderData(int32_t capacity);

    // The oldest pooled buffer (already cleared), else a new one of capacity 32.
    static managed::Ref<dfRenderData> Obtain();
    // Clears the buffer and queues it; the holder stops using it.
    void Release();
    void Dispose() override { Release(); }
    // Drops every pooled buffer.
    static void FlushPool();
    // Buffers waiting in the pool (tests).
    static int32_t GetPooledCount();

    // Material and shader none, identity transform, no clip result, every list empty; capacities stay.
    void Clear();
    // 1..65000 vertices with one UV and one colour each.
    bool IsValid() const;
    // Room for n vertices: vertices, UVs and colours n, indices ceil(1.5 n), normals and tangents n.
    void EnsureCapacity(int32_t vertexCount);
    // Appends the other buffer's lists (indices moved past this buffer's vertices); with transformVertices its
    // appended vertices go through its Transform as points. Neither buffer's material, transform or clip result
    // changes. A null buffer raises NullReferenceException before anything is appended.
    void Merge(const managed::Ref<dfRenderData>& buffer, bool transformVertices);
    // Every vertex through the matrix as a point; the normals (those present, up to the vertex count) as directions.
    void ApplyTransform(VelmoEngine::Matrix4x4 transform);
    // "V:{vertices} T:{indices} U:{uvs} C:{colours}".
    managed::Ref<managed::String> ToString() const;

    // Fields, in order.
    managed::Ref<VelmoEngine::Material> Material;
    managed::Ref<VelmoEngine::Shader> Shader;
    managed::Ref<Vector3List> Vertices;
    managed::Ref<Vector2List> UV;
    managed::Ref<Vector3List> Normals;
    managed::Ref<Vector4List> Tangents;
    managed::Ref<IndexList> Triangles;
    managed::Ref<ColorList> Colors;
    VelmoEngine::Matrix4x4 Transform = VelmoEngine::Matrix4x4::get_identity();
    uint32_t Checksum = 0;
    dfIntersectionType Intersection = dfIntersectionType::Outside;
};

} // namespace GuiKit
