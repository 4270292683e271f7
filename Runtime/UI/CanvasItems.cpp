#include "Runtime/UI/CanvasItems.h"
#include <algorithm>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Textures/Texture.h"

namespace UI
{
namespace
{
// Hide and don't save: the mesh is the canvas's alone.
constexpr int kBatchedMeshHideFlags = 13;
constexpr UInt32 kStreamMainMask = kMeshChannelMaskVertex | kMeshChannelMaskColor | kMeshChannelMaskTexCoord0;
constexpr UInt32 kStreamNormalsMask = kMeshChannelMaskNormal | kMeshChannelMaskTangent;
constexpr UInt32 kStreamPositionUVsMask = kMeshChannelMaskTexCoord1;

struct SortKey
{
    SInt32 depth;
    SInt32 item;
    SInt32 material;
    SInt32 texture;
};

// Touching edges count.
bool RectsOverlap(const Rectf& a, const Rectf& b)
{
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

// The GUI's pixel rounding: v + 0.5, one step below when negative, truncated.
int RoundToPixel(float v)
{
    float a = v + 0.5f;
    if (a < 0.0f)
        a -= 0.99999994f;
    return FloatToIntSaturated(a);
}

// Only whole quads are drawn: the index ranges are reserved per quad.
int DrawnVertexCount(const CanvasItem& item) { return item.vertexCount > 0 ? item.vertexCount & ~3 : 0; }

void UnlinkHandles(CanvasRenderData& list)
{
    for (CanvasItemHandle* handle : list.handles)
        if (handle != nullptr && handle->list == &list)
        {
            handle->list = nullptr;
            handle->index = -1;
        }
}

MaterialPropertyBlock* MakeTextureBlock(SInt32 textureID)
{
    Object* object = PPtr<Object>::Dereference(textureID);
    if (object == nullptr || !IsDerivedFromClassID(object->GetCachedClassID(), kTextureClassID))
        return nullptr;
    const Texture& texture = static_cast<const Texture&>(*object);
    static FastPropertyName mainTex("_MainTex");
    MaterialPropertyBlock* block = VELMO_NEW(MaterialPropertyBlock, kMemShader)();
    block->AddPropertyTexture(mainTex.index, texture.GetDimension(), texture.GetTextureID());
    return block;
}

// One item's vertices at out: positions into canvas space, colours tinted.
void WriteItemVertices(const CanvasItem& item, int count, int m, StrideIterator<Vector3f> positions,
                       StrideIterator<ColorRGBA32> colors, StrideIterator<Vector2f> uvs)
{
    const ColorRGBA32 tint = item.tint;
    const UInt32 r = UInt32(tint.r) + 1, g = UInt32(tint.g) + 1, b = UInt32(tint.b) + 1;
    const UInt32 a = ((UInt32(tint.a) * UInt32(m)) >> 8) + 1;
    for (int v = 0; v < count; ++v)
    {
        const CanvasVertex& in = item.vertices[v];
        positions[v] = item.matrix.MultiplyPoint3(in.position);
        uvs[v] = in.uv;
        const ColorRGBA32 c = in.color;
        colors[v] = ColorRGBA32(UInt8((c.r * r) >> 8), UInt8((c.g * g) >> 8), UInt8((c.b * b) >> 8),
                                UInt8((c.a * a) >> 8));
    }
}
} // namespace

CanvasRenderData::CanvasRenderData() : handles(kMemRenderer), items(kMemRenderer) { worldToLocal.SetIdentity(); }

CanvasRenderData::~CanvasRenderData() { DestroyCanvasRenderData(*this); }

CanvasBatches::CanvasBatches() : materials(kMemRenderer), propertyBlocks(kMemRenderer), nestedFlags(kMemRenderer) {}

CanvasBatches::~CanvasBatches() { ClearCanvasBatches(*this); }

void AddCanvasItem(CanvasItemHandle& handle, CanvasRenderData& list)
{
    handle.list = &list;
    handle.index = SInt32(list.items.size());
    CanvasItem& item = list.items.emplace_back();
    item.nested = false;
    list.handles.push_back(&handle);
    list.batchesDirty = true;
    list.itemsDirty = true;
}

void RemoveCanvasItem(CanvasItemHandle& handle, CanvasRenderData& list)
{
    if (handle.list != nullptr)
    {
        if (handle.index >= 0 && size_t(handle.index) < handle.list->handles.size())
            handle.list->handles[size_t(handle.index)] = nullptr;
        handle.list = nullptr;
        handle.index = -1;
    }
    list.batchesDirty = true;
    list.itemsDirty = true;
}

void ClearCanvasItems(CanvasRenderData& list)
{
    UnlinkHandles(list);
    list.handles.clear();
    list.items.clear();
}

void DestroyCanvasRenderData(CanvasRenderData& list)
{
    UnlinkHandles(list);
    dynamic_array<CanvasItemHandle*>(list.handles.get_label()).swap(list.handles);
    dynamic_array<CanvasItem>(list.items.get_label()).swap(list.items);
}

void ClearCanvasBatches(CanvasBatches& batches)
{
    if (batches.mesh != nullptr)
    {
        DeleteObject(batches.mesh);
        batches.mesh = nullptr;
    }
    dynamic_array<SInt32>(batches.materials.get_label()).swap(batches.materials);
    for (MaterialPropertyBlock*& block : batches.propertyBlocks)
    {
        if (block != nullptr)
            VELMO_DELETE(block, kMemShader);
        block = nullptr;
    }
    dynamic_array<MaterialPropertyBlock*>(batches.propertyBlocks.get_label()).swap(batches.propertyBlocks);
}

void SortCanvasItems(const CanvasItem* items, int count, dynamic_array<CanvasItem>& sorted)
{
    sorted.clear();
    if (count <= 0)
        return;
    dynamic_array<SortKey> keys(kMemTempAlloc);
    keys.resize_uninitialized(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        // The deepest earlier item this one overlaps, plus one.
        SInt32 depth = 0;
        for (int j = 0; j < i; ++j)
            if (keys[size_t(j)].depth + 1 > depth && RectsOverlap(items[j].rect, items[i].rect))
                depth = keys[size_t(j)].depth + 1;
        keys[size_t(i)] = SortKey{depth, i, items[i].material, items[i].texture};
    }
    // Equal keys never overlap, so their order is invisible and need not be stable.
    std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
        if (a.depth != b.depth)
            return a.depth < b.depth;
        if (a.material != b.material)
            return a.material < b.material;
        return a.texture < b.texture;
    });
    sorted.reserve(size_t(count));
    for (const SortKey& key : keys)
        sorted.push_back(items[key.item]);
}

void GroupCanvasItems(const CanvasItem* sorted, int count, dynamic_array<BatchGroup>& groups)
{
    groups.clear();
    for (int s = 0; s < count;)
    {
        BatchGroup& group = groups.emplace_back();
        group.firstItem = s;
        if (sorted[s].nested)
        {
            group.vertexCount = 0;
            group.itemCount = 1;
            group.batchable = false;
            ++s;
            continue;
        }
        group.batchable = true;
        group.vertexCount = 0;
        int e = s;
        while (e < count && !sorted[e].nested && sorted[e].material == sorted[s].material &&
               sorted[e].texture == sorted[s].texture)
            group.vertexCount += DrawnVertexCount(sorted[e++]);
        group.itemCount = e - s;
        s = e;
    }
}

void BuildBatchedMesh(const CanvasItem* items, int count, float alpha, bool withNormals, bool withPositionUVs,
                      CanvasBatches& batches)
{
    ClearCanvasBatches(batches);
    dynamic_array<CanvasItem> sorted(kMemTempAlloc);
    SortCanvasItems(items, count, sorted);
    dynamic_array<BatchGroup> groups(kMemTempAlloc);
    GroupCanvasItems(sorted.data(), int(sorted.size()), groups);

    // 16-bit indices reach only so far: the groups that fit are drawn, in order.
    int total = 0;
    size_t kept = 0;
    for (; kept < groups.size(); ++kept)
    {
        if (groups[kept].vertexCount > kMaxCanvasVertices - total)
        {
            ErrorString(FormatString("Canvas items hold more than %d vertices: the batches past that are not drawn",
                                     kMaxCanvasVertices).c_str());
            break;
        }
        total += groups[kept].vertexCount;
    }
    groups.resize_uninitialized(kept);

    Mesh* mesh = CreateObjectFromCode<Mesh>(4, kMemGeometry);
    mesh->SetHideFlags(kBatchedMeshHideFlags);
    mesh->SetName("BatchedMesh");
    batches.mesh = mesh;

    StreamLayout layout;
    layout.channelMasks[0] = kStreamMainMask;
    int stream = 1;
    if (withNormals)
        layout.channelMasks[stream++] = kStreamNormalsMask;
    if (withPositionUVs)
        layout.channelMasks[stream++] = kStreamPositionUVsMask;
    const UInt32 mask = kStreamMainMask | (withNormals ? kStreamNormalsMask : 0u) |
                        (withPositionUVs ? kStreamPositionUVsMask : 0u);
    mesh->ResizeVertexData(UInt32(total), mask, layout, GetChannelFormatTable(0));
    mesh->SetSubMeshCount(UInt32(groups.size()));
    for (size_t g = 0; g < groups.size(); ++g)
        mesh->SetIndices(nullptr, UInt32(groups[g].vertexCount / 4) * 6, UInt32(g), kMeshTopologyTriangles,
                         kMeshIndices16Bit | kMeshIndicesOnlySizeRange);

    const int a8 = RoundToPixel(alpha * 255.0f) & 0xFF;
    const int m = a8 + 1;
    const VertexData& data = mesh->GetVertexData();
    StrideIterator<Vector3f> positions = data.MakeIterator<Vector3f>(kMeshChannelVertex);
    StrideIterator<ColorRGBA32> colors = data.MakeIterator<ColorRGBA32>(kMeshChannelColor);
    StrideIterator<Vector2f> uvs = data.MakeIterator<Vector2f>(kMeshChannelTexCoord0);
    StrideIterator<Vector3f> normals = data.MakeIterator<Vector3f>(kMeshChannelNormal);
    StrideIterator<Vector4f> tangents = data.MakeIterator<Vector4f>(kMeshChannelTangent);
    StrideIterator<Vector2f> uv1 = data.MakeIterator<Vector2f>(kMeshChannelTexCoord1);
    Mesh::SubMeshContainer& subMeshes = mesh->GetSubMeshesForWrite();
    int base = 0;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        const BatchGroup& group = groups[g];
        // The range the indices below give; a placeholder has none.
        subMeshes[g].firstVertex = group.vertexCount > 0 ? UInt32(base) : 0u;
        subMeshes[g].vertexCount = UInt32(group.vertexCount);
        if (!group.batchable)
            continue;
        for (int i = group.firstItem; i < group.firstItem + group.itemCount; ++i)
        {
            const CanvasItem& item = sorted[size_t(i)];
            const int n = DrawnVertexCount(item);
            if (n == 0 || item.vertices == nullptr)
                continue;
            WriteItemVertices(item, n, m, positions + size_t(base), colors + size_t(base), uvs + size_t(base));
            if (withPositionUVs)
                for (int v = 0; v < n; ++v)
                    uv1[size_t(base + v)] = Vector2f(item.vertices[v].position.x, item.vertices[v].position.y);
            if (withNormals)
            {
                const Vector3f normal = item.matrix.MultiplyVector3(Vector3f(0.0f, 0.0f, -1.0f));
                const Vector3f side = item.matrix.MultiplyVector3(Vector3f(1.0f, 0.0f, 0.0f));
                const Vector4f tangent(side.x, side.y, side.z, -1.0f);
                for (int v = 0; v < n; ++v)
                {
                    normals[size_t(base + v)] = normal;
                    tangents[size_t(base + v)] = tangent;
                }
            }
            base += n;
        }
    }

    if (total > 0)
    {
        UInt16* index = mesh->GetSubMeshIndexPointerForWrite(0);
        for (int v = 0; v < total; v += 4)
        {
            index[0] = UInt16(v);
            index[1] = UInt16(v + 1);
            index[2] = UInt16(v + 2);
            index[3] = UInt16(v + 2);
            index[4] = UInt16(v + 3);
            index[5] = UInt16(v);
            index += 6;
        }
    }
    mesh->RecalculateBounds();
    mesh->MarkVertexDataDirty(mask, true);

    batches.materials.resize_uninitialized(groups.size());
    batches.propertyBlocks.resize_initialized(groups.size(), nullptr);
    batches.nestedFlags.resize_uninitialized(groups.size());
    for (size_t g = 0; g < groups.size(); ++g)
    {
        const BatchGroup& group = groups[g];
        const CanvasItem& first = sorted[size_t(group.firstItem)];
        batches.materials[g] = group.batchable ? first.material : 0;
        batches.nestedFlags[g] = group.batchable ? 0 : 1;
        if (group.batchable && first.texture != 0)
            batches.propertyBlocks[g] = MakeTextureBlock(first.texture);
    }
    batches.alpha = alpha;
}
} // namespace UI
