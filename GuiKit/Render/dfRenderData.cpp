/*
 * Holds geometry in parallel lists and recycles the buffers through one shared pool. A producer
 * takes a buffer with Obtain, fills it, may merge others into it or transform it, and hands it
 * back with Release, which empties it for the next holder. The pool's mutex guards only the queue:
 * a buffer's own lists have no lock, so one holder at a time may use them.
 */
#include "GuiKit/Render/dfRenderData.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>

#include "GuiKit/KitTexts.h"
#include "Platform/Managed/Exception.h"

#include "ScriptApi/Prelude.h"

namespace GuiKit {

using namespace VelmoEngine::prelude;

namespace renderdatafile {
// Every access to buffers must hold mutex.
struct RenderDataPool
{
    std::mutex mutex;
    std::deque<managed::Ref<dfRenderData>> buffers;
};
// Never destroyed: pooled buffers live for the whole run.
RenderDataPool& GetRenderDataBufferPool()
{
    // Initialisation of a local static is thread-safe, so concurrent first calls share one pool.
    static RenderDataPool* pool = new RenderDataPool;
    return *pool;
}
} // namespace renderdatafile

using namespace renderdatafile;

dfRenderData::dfRenderData(int32_t capacity)
    : Vertices(managed::New<Vector3List>(capacity)),
      UV(managed::New<Vector2List>(capacity)),
      Normals(managed::New<Vector3List>(capacity)),
      Tangents(managed::New<Vector4List>(capacity)),
      Triangles(managed::New<IndexList>(capacity)),
      Colors(managed::New<ColorList>(capacity))
{
}

managed::Ref<dfRenderData> dfRenderData::Obtain()
{
    RenderDataPool& pool = GetRenderDataBufferPool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (pool.buffers.empty())
        return managed::New<dfRenderData>(kPoolCapacity);
    // Moved out before pop_front removes the slot, so the reference passes to the caller.
    managed::Ref<dfRenderData> buffer = std::move(pool.buffers.front());
    pool.buffers.pop_front();
    return buffer;
}

void dfRenderData::Release()
{
    RenderDataPool& pool = GetRenderDataBufferPool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    // Cleared before it is queued and under the same lock, so Obtain can hand it out without
    // clearing it.
    Clear();
    pool.buffers.emplace_back(this);
}

void dfRenderData::FlushPool()
{
    // Declared outside the locked block so that it outlives the lock: the swap empties the pool,
    // and the references are let go only after the mutex is free.
    std::deque<managed::Ref<dfRenderData>> dropped;
    {
        RenderDataPool& pool = GetRenderDataBufferPool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        for (managed::Ref<dfRenderData>& buffer : pool.buffers)
        {
            buffer->Vertices->TrimExcess();
            buffer->UV->TrimExcess();
            buffer->Triangles->TrimExcess();
            buffer->Colors->TrimExcess();
        }
        dropped.swap(pool.buffers);
    }
    // The buffers go outside the lock.
}

int32_t dfRenderData::GetPooledCount()
{
    RenderDataPool& pool = GetRenderDataBufferPool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return static_cast<int32_t>(pool.buffers.size());
}

void dfRenderData::Clear()
{
    Material = nullptr;
    Shader = nullptr;
    // Merge reads this matrix from its source, so a reused buffer must not keep the previous
    // holder's.
    Transform = VelmoEngine::Matrix4x4::get_identity();
    Checksum = 0;
    Intersection = dfIntersectionType::Outside;
    Vertices->Clear();
    UV->Clear();
    Triangles->Clear();
    Colors->Clear();
    // Normals and tangents are optional and may be null; the other four lists are used without a
    // test and must exist.
    if (Normals)
        Normals->Clear();
    if (Tangents)
        Tangents->Clear();
}

bool dfRenderData::IsValid() const
{
    const int32_t n = Vertices->get_Count();
    // Triangles, normals and tangents are not looked at, so a buffer without indices can still be
    // valid.
    return n > 0 && n <= kMaxVertices && UV->get_Count() == n && Colors->get_Count() == n;
}

void dfRenderData::EnsureCapacity(int32_t vertexCount)
{
    Vertices->EnsureCapacity(vertexCount);
    UV->EnsureCapacity(vertexCount);
    Colors->EnsureCapacity(vertexCount);
    // Four vertices ask for 6 indices, the two triangles of a quad; five ask for ceil(7.5) = 8.
    // Computed in double, since the product can pass the int32 range and is then capped at
    // 2147483647.
    const double indices = std::ceil(static_cast<double>(vertexCount) * 1.5);
    Triangles->EnsureCapacity(indices >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(indices));
    if (Normals)
        Normals->EnsureCapacity(vertexCount);
    if (Tangents)
        Tangents->EnsureCapacity(vertexCount);
}

void dfRenderData::Merge(const managed::Ref<dfRenderData>& buffer, bool transformVertices)
{
    if (!buffer)
        managed::Raise(managed::New<managed::NullReferenceException>());
    const dfRenderData& source = *buffer;
    // Counts taken first: a buffer may merge itself.
    const int32_t baseIndex = Vertices->get_Count();
    const int32_t addedVertices = source.Vertices->get_Count();
    const int32_t firstIndex = Triangles->get_Count();
    const int32_t addedIndices = source.Triangles->get_Count();
    const VelmoEngine::Matrix4x4 transform = source.Transform;

    Vertices->AddRange(source.Vertices);
    if (transformVertices)
    {
        // The pointer is taken after AddRange, which may move the backing array. The offset leaves
        // the vertices already present untouched.
        VelmoEngine::Vector3* vertices = Vertices->data() + baseIndex;
        for (int32_t i = 0; i < addedVertices; ++i)
            vertices[i] = transform.MultiplyPoint(vertices[i]);
    }
    Triangles->AddRange(source.Triangles);
    int32_t* indices = Triangles->data() + firstIndex;
    // With 4 vertices already here, appended indices 0, 1, 2 become 4, 5, 6. The sum is unsigned
    // because signed overflow would be undefined.
    for (int32_t i = 0; i < addedIndices; ++i)
        indices[i] = static_cast<int32_t>(static_cast<uint32_t>(indices[i]) + static_cast<uint32_t>(baseIndex));
    UV->AddRange(source.UV);
    Colors->AddRange(source.Colors);
    // Appended only when both buffers have the list, so normals may end up fewer than vertices;
    // ApplyTransform allows for that.
    if (Normals && source.Normals)
        Normals->AddRange(source.Normals);
    if (Tangents && source.Tangents)
        Tangents->AddRange(source.Tangents);
}

void dfRenderData::ApplyTransform(VelmoEngine::Matrix4x4 transform)
{
    // Works in place and leaves the Transform field alone, so a later Merge with transformVertices
    // applies that matrix on top.
    const int32_t n = Vertices->get_Count();
    VelmoEngine::Vector3* vertices = Vertices->data();
    for (int32_t i = 0; i < n; ++i)
        vertices[i] = transform.MultiplyPoint(vertices[i]);
    if (!Normals || Normals->get_Count() == 0)
        return;
    // Normals go by vertex index; a shorter list has only its own turned, never a slot past its count.
    const int32_t normals = std::min(n, Normals->get_Count());
    VelmoEngine::Vector3* directions = Normals->data();
    for (int32_t i = 0; i < normals; ++i)
        directions[i] = transform.MultiplyVector(directions[i]);
}

managed::Ref<managed::String> dfRenderData::ToString() const
{
    // The order of the counts must follow the placeholders of the format text.
    const managed::Value counts[] = {managed::Value::Int32(Vertices->get_Count()), managed::Value::Int32(Triangles->get_Count()),
                                     managed::Value::Int32(UV->get_Count()), managed::Value::Int32(Colors->get_Count())};
    const managed::Ref<managed::String> format = Str(KitTexts::kRenderDataFormat);
    return managed::Format(format.Get(), counts);
}

} // namespace GuiKit
