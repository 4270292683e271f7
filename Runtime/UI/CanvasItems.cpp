/*
 * Turns a canvas's list of UI items into one mesh with a submesh, a material and an optional
 * texture block per batch. BuildBatchedMesh drives the work: it drops the previous result, sorts
 * the items by overlap depth, material and texture, groups neighbours that share the last two,
 * then writes vertices and indices group by group. Depth keeps overlapping items in list order,
 * while the others may move to join a batch. On the item side, renderers and lists point at each
 * other through handles, so emptying or destroying a list first unlinks the handles that still
 * name it.
 */
#include "Runtime/UI/CanvasItems.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/AABB.h"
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
// Stream 0 of the batched mesh holds the main set; the other two sets get a stream only when the
// caller asks for them.
constexpr UInt32 kStreamMainMask = kMeshChannelMaskVertex | kMeshChannelMaskColor | kMeshChannelMaskTexCoord0;
constexpr UInt32 kStreamNormalsMask = kMeshChannelMaskNormal | kMeshChannelMaskTangent;
constexpr UInt32 kStreamPositionUVsMask = kMeshChannelMaskTexCoord1;

// What the sort compares. The sort moves these 16 bytes instead of whole items, which are copied
// once afterwards through the item index.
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
    // Neighbours that share an edge count as overlapping and get different depths: x 0..10 and x
    // 10..15 meet at 10.
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

// Below this many items the pairwise test costs less than the grid.
constexpr int kGridMinItems = 64;
// An item over more cells than this is tested against every earlier item instead.
constexpr int kGridMaxCellsPerItem = 64;

// The deepest earlier item i overlaps, plus one (0 for none).
SInt32 PairwiseDepth(const CanvasItem* items, const SInt32* depths, int i)
{
    // Needs the depths of all items before i. With B over A and C over B only, the depths are 0,
    // 1, 2. The depth is compared first, so a rect that could not raise the result is not tested.
    SInt32 depth = 0;
    for (int j = 0; j < i; ++j)
        if (depths[j] + 1 > depth && RectsOverlap(items[j].rect, items[i].rect))
            depth = depths[j] + 1;
    return depth;
}

// Any NaN fails every comparison of the overlap test.
bool OverlapsNothing(const Rectf& r)
{
    // Such an item has depth 0 and cannot raise a later one, so the grid leaves it out altogether.
    return std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.width) || std::isnan(r.height);
}

// The closed span an item's overlap test reads on one axis; false when it is not finite.
bool FiniteSpan(float start, float size, float& lo, float& hi)
{
    // A negative size puts the end before the start, so the two are ordered here: start 10 and
    // size -4 give 6..10. A sum that overflows to infinity counts as not finite.
    const float end = start + size;
    lo = std::min(start, end);
    hi = std::max(start, end);
    return std::isfinite(lo) && std::isfinite(hi);
}

// Overlap depths as the pairwise test over all earlier items gives them, with
// the earlier items found through a uniform grid: two spans that meet share a
// cell (the cell of a coordinate is monotone in it), so only items sharing a
// cell are tested. Items the grid cannot hold (unbounded, or over too many
// cells) are tested pairwise, and every later item tests them.
void ComputeOverlapDepths(const CanvasItem* items, int count, SInt32* depths)
{
    if (count < kGridMinItems)
    {
        for (int i = 0; i < count; ++i)
            depths[i] = PairwiseDepth(items, depths, i);
        return;
    }
    // Each item's place: its rect and spans, and whether the grid holds it.
    enum Place : UInt8 { kNowhere, kUnbounded, kInGrid };
    struct Entry
    {
        Rectf rect;
        float x0, x1, y0, y1;
        int cx0, cx1, cy0, cy1;
        Place place;
    };
    dynamic_array<Entry> entries(kMemTempAlloc);
    entries.resize_uninitialized(size_t(count));
    // The extent of the finite spans only. It starts inverted and stays so when no item can go
    // into the grid, which the test after the loop catches.
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (int i = 0; i < count; ++i)
    {
        Entry& e = entries[size_t(i)];
        e.rect = items[i].rect;
        if (OverlapsNothing(e.rect))
            e.place = kNowhere;
        else if (!FiniteSpan(e.rect.x, e.rect.width, e.x0, e.x1) || !FiniteSpan(e.rect.y, e.rect.height, e.y0, e.y1))
            e.place = kUnbounded;
        else
        {
            e.place = kInGrid;
            minX = std::min(minX, e.x0);
            maxX = std::max(maxX, e.x1);
            minY = std::min(minY, e.y0);
            maxY = std::max(maxY, e.y1);
        }
    }
    // With no item for the grid, or an extent too wide for a float, there is no usable cell size
    // and all items are tested pairwise.
    if (!(minX <= maxX) || !std::isfinite(maxX - minX) || !std::isfinite(maxY - minY))
    {
        for (int i = 0; i < count; ++i)
            depths[i] = PairwiseDepth(items, depths, i);
        return;
    }

    // About one cell per item: 64 items give 8 by 8 cells, 1000 give 32 by 32. The cap bounds the
    // head table at 65536 entries.
    const int side = std::clamp(int(std::ceil(std::sqrt(float(count)))), 1, 256);
    // An extent of zero width gets scale 0, which puts all coordinates of that axis into cell 0
    // instead of dividing by zero.
    const float scaleX = maxX > minX ? float(side) / (maxX - minX) : 0.0f;
    const float scaleY = maxY > minY ? float(side) / (maxY - minY) : 0.0f;
    // The far edge of the extent maps to side itself and is pulled back into the last cell: with 8
    // cells over 0..80, 80 gives 8 and becomes 7, while 25 gives 2.
    auto cell = [side](float v, float origin, float scale) {
        const float f = (v - origin) * scale;
        return f >= float(side) ? side - 1 : (f > 0.0f ? int(f) : 0);
    };
    // Counts the cell entries exactly, so the link arrays are sized once. An item over cells 2..4
    // by 1..2 takes 3 * 2 = 6.
    size_t links = 0;
    for (Entry& e : entries)
    {
        if (e.place != kInGrid)
            continue;
        e.cx0 = cell(e.x0, minX, scaleX);
        e.cx1 = cell(e.x1, minX, scaleX);
        e.cy0 = cell(e.y0, minY, scaleY);
        e.cy1 = cell(e.y1, minY, scaleY);
        const int cells = (e.cx1 - e.cx0 + 1) * (e.cy1 - e.cy0 + 1);
        // The item has already stretched the extent, but from here on it takes no links and is met
        // through the unbounded list.
        if (cells > kGridMaxCellsPerItem)
            e.place = kUnbounded;
        else
            links += size_t(cells);
    }

    // Per cell a list of the items in it, newest first: heads, then (next link, item).
    dynamic_array<SInt32> heads(size_t(side) * size_t(side), -1, kMemTempAlloc);
    dynamic_array<SInt32> nextLink(kMemTempAlloc), linkItem(kMemTempAlloc), unbounded(kMemTempAlloc);
    nextLink.resize_uninitialized(links);
    linkItem.resize_uninitialized(links);
    // Holds for each item the last one that looked at it, so a pair sharing several cells is
    // tested once. It needs no reset between items because i only grows.
    dynamic_array<SInt32> seenBy(size_t(count), -1, kMemTempAlloc);
    SInt32* head = heads.data();
    SInt32* next = nextLink.data();
    SInt32* item = linkItem.data();
    SInt32* seen = seenBy.data();
    SInt32 used = 0;
    for (int i = 0; i < count; ++i)
    {
        const Entry& e = entries[size_t(i)];
        if (e.place == kNowhere)
        {
            depths[i] = 0;
            continue;
        }
        if (e.place == kUnbounded)
        {
            depths[i] = PairwiseDepth(items, depths, i);
            unbounded.push_back(i);
            continue;
        }
        // The lookup comes before the item links itself in, so the lists hold earlier items only
        // and it cannot meet itself.
        SInt32 depth = 0;
        for (int cy = e.cy0; cy <= e.cy1; ++cy)
            for (int cx = e.cx0; cx <= e.cx1; ++cx)
                for (SInt32 link = head[cy * side + cx]; link >= 0; link = next[link])
                {
                    const SInt32 j = item[link];
                    if (seen[j] == i)
                        continue;
                    seen[j] = i;
                    if (depths[j] + 1 > depth && RectsOverlap(entries[size_t(j)].rect, e.rect))
                        depth = depths[j] + 1;
                }
        // These items appear in no cell list, so they have to be tested separately.
        for (SInt32 j : unbounded)
            if (depths[j] + 1 > depth && RectsOverlap(entries[size_t(j)].rect, e.rect))
                depth = depths[j] + 1;
        depths[i] = depth;
        // Puts the item at the front of the list of each cell it covers; these are the cells
        // counted in links, so used stays within the arrays.
        for (int cy = e.cy0; cy <= e.cy1; ++cy)
            for (int cx = e.cx0; cx <= e.cx1; ++cx)
            {
                next[used] = head[cy * side + cx];
                item[used] = i;
                head[cy * side + cx] = used++;
            }
    }
}

// The GUI's pixel rounding: v + 0.5, one step below when negative, truncated.
int RoundToPixel(float v)
{
    // 127.5 gives 128. -0.7 gives -0.2, then about -1.2, which truncates to -1.
    float a = v + 0.5f;
    if (a < 0.0f)
        a -= 0.99999994f;
    return FloatToIntSaturated(a);
}

// Only whole quads are drawn: the index ranges are reserved per quad.
int DrawnVertexCount(const CanvasItem& item) { return item.vertexCount > 0 ? item.vertexCount & ~3 : 0; }

// A handle added to another list since then still has its old slot here; comparing its list keeps
// that newer link intact.
void UnlinkHandles(CanvasRenderData& list)
{
    for (CanvasItemHandle* handle : list.handles)
        if (handle != nullptr && handle->list == &list)
        {
            handle->list = nullptr;
            handle->index = -1;
        }
}

// Returns a new block that the caller owns, or null when the ID leads to no object or to one that
// is not a texture. It is allocated under kMemShader and has to be freed under it, as
// ClearCanvasBatches does.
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

// Min/max of the positions written; empty: +infinity / -infinity.
struct PositionBounds
{
    Vector3f lo = Vector3f(INFINITY, INFINITY, INFINITY);
    Vector3f hi = Vector3f(-INFINITY, -INFINITY, -INFINITY);
    void Add(const Vector3f& p)
    {
        lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    void Add(const PositionBounds& o)
    {
        Add(o.lo);
        Add(o.hi);
    }
    // As the mesh computes it: centre and extent; nothing gives the zero box.
    AABB ToAABB() const
    {
        // With no point added, lo is +infinity and hi -infinity, and their mean would be NaN.
        // Otherwise x from -10 to 30 gives centre 10 and extent 20.
        if (!(lo.x <= hi.x))
            return AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    }
};

// One item's vertices: positions into canvas space, colours tinted.
void WriteItemVertices(const CanvasItem& item, int count, int m, StrideIterator<Vector3f> positions,
                       StrideIterator<ColorRGBA32> colors, StrideIterator<Vector2f> uvs, PositionBounds& bounds)
{
    const ColorRGBA32 tint = item.tint;
    // Factors of 1..256 let a shift by 8 stand in for dividing by 255: a tint of 255 becomes 256
    // and leaves the colour unchanged, a tint of 0 becomes 1 and gives 0.
    const UInt32 r = UInt32(tint.r) + 1, g = UInt32(tint.g) + 1, b = UInt32(tint.b) + 1;
    // m is the canvas alpha as 1..256. With m = 129 and a tint alpha of 255, (255 * 129) >> 8 is
    // 128 and the factor 129, so a vertex alpha of 255 comes out as 128.
    const UInt32 a = ((UInt32(tint.a) * UInt32(m)) >> 8) + 1;
    const Matrix4x4f& t = item.matrix;
    for (int v = 0; v < count; ++v)
    {
        const CanvasVertex& in = item.vertices[v];
        const Vector3f& p = in.position;
        // An affine transform: the fourth column is the translation and the bottom row is not
        // read.
        const Vector3f moved(t.Get(0, 0) * p.x + t.Get(0, 1) * p.y + t.Get(0, 2) * p.z + t.Get(0, 3),
                             t.Get(1, 0) * p.x + t.Get(1, 1) * p.y + t.Get(1, 2) * p.z + t.Get(1, 3),
                             t.Get(2, 0) * p.x + t.Get(2, 1) * p.y + t.Get(2, 2) * p.z + t.Get(2, 3));
        positions[v] = moved;
        bounds.Add(moved);
        uvs[v] = in.uv;
        const ColorRGBA32 c = in.color;
        colors[v] = ColorRGBA32(UInt8((c.r * r) >> 8), UInt8((c.g * g) >> 8), UInt8((c.b * b) >> 8),
                                UInt8((c.a * a) >> 8));
    }
}

// Quads from the first vertex on: v, v+1, v+2, v+2, v+3, v.
void WriteQuadIndices(UInt16* out, int vertexCount)
{
    // vertexCount has to be a multiple of 4 and at most 65536, so that the last index, 65535,
    // still fits 16 bits. The second quad writes 4, 5, 6, 6, 7, 4.
    for (int v = 0; v < vertexCount; v += 4, out += 6)
    {
        out[0] = UInt16(v);
        out[1] = UInt16(v + 1);
        out[2] = UInt16(v + 2);
        out[3] = UInt16(v + 2);
        out[4] = UInt16(v + 3);
        out[5] = UInt16(v);
    }
}
} // namespace

CanvasRenderData::CanvasRenderData() : handles(kMemRenderer), items(kMemRenderer) { worldToLocal.SetIdentity(); }

// Without the unlinking, a handle that outlives the list would keep a dangling pointer, and
// RemoveCanvasItem would write through it.
CanvasRenderData::~CanvasRenderData() { DestroyCanvasRenderData(*this); }

CanvasBatches::CanvasBatches() : materials(kMemRenderer), propertyBlocks(kMemRenderer), nestedFlags(kMemRenderer) {}

CanvasBatches::~CanvasBatches() { ClearCanvasBatches(*this); }

// Items and handles grow together, so one index serves both arrays. The list keeps the handle's
// address, so a handle must not move or die while it is linked.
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

// The slot is nulled, not erased: erasing would shift the entries behind it and break the indices
// their handles hold.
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
    // The empty temporary takes over the old storage and frees it at the end of the statement.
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

// sorted must not be the array behind items, as it is emptied first. Three separate untextured
// items with materials 1, 2, 1 all have depth 0 and come out as 1, 1, 2: two batches instead of
// three. If the third overlapped the second, it would have depth 1 and stay last.
void SortCanvasItems(const CanvasItem* items, int count, dynamic_array<CanvasItem>& sorted)
{
    sorted.clear();
    if (count <= 0)
        return;
    dynamic_array<SInt32> depths(kMemTempAlloc);
    depths.resize_uninitialized(size_t(count));
    ComputeOverlapDepths(items, count, depths.data());
    dynamic_array<SortKey> keys(kMemTempAlloc);
    keys.resize_uninitialized(size_t(count));
    for (int i = 0; i < count; ++i)
        keys[size_t(i)] = SortKey{depths[size_t(i)], i, items[i].material, items[i].texture};
    // Equal keys never overlap, so their order is invisible and need not be stable.
    std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
        // Depth has to rank first: an item over an earlier one has the greater depth and is drawn
        // after it, whatever their materials.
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

// Depth is not looked at: a run may go on into the next depth, since the items keep their sorted
// order inside the submesh. Two matching items of 4 and 8 vertices make one group of 12.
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
        // The first pass takes item s itself, so a group has at least one item and the outer loop
        // moves on.
        int e = s;
        while (e < count && !sorted[e].nested && sorted[e].material == sorted[s].material &&
               sorted[e].texture == sorted[s].texture)
            group.vertexCount += DrawnVertexCount(sorted[e++]);
        group.itemCount = e - s;
        s = e;
    }
}

// An empty item list still yields a mesh, with no vertices and no submeshes.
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
        // Groups of 40000, 30000 and 100 vertices stop at the second, as only 25536 are left. The
        // third is dropped too although it would fit, so what is drawn is an unbroken start of the
        // order.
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
    // Streams are numbered without gaps: position UVs take stream 2 beside normals and stream 1
    // without them.
    int stream = 1;
    if (withNormals)
        layout.channelMasks[stream++] = kStreamNormalsMask;
    if (withPositionUVs)
        layout.channelMasks[stream++] = kStreamPositionUVsMask;
    const UInt32 mask = kStreamMainMask | (withNormals ? kStreamNormalsMask : 0u) |
                        (withPositionUVs ? kStreamPositionUVsMask : 0u);
    mesh->ResizeVertexData(UInt32(total), mask, layout, GetChannelFormatTable(0));
    // The index buffer and the submesh records are written here directly: the
    // ranges and boxes follow from the quads, with no pass over the indices
    // (SetSubMeshCount would recompute the bounds of the still empty vertices.)
    mesh->GetSubMeshesForWrite().assign(groups.size(), SubMesh());
    Mesh::IndexContainer& indexBuffer = mesh->GetIndexBufferForWrite();
    // Six indices per quad: 8 vertices make 2 quads, 12 indices, 24 bytes. total is a multiple of
    // 4 because each item was cut to whole quads.
    indexBuffer.resize(size_t(total / 4) * 6 * sizeof(UInt16));
    if (total > 0)
        WriteQuadIndices(reinterpret_cast<UInt16*>(indexBuffer.data()), total);

    // Expects alpha in 0..1. An alpha of 0.5 gives 127.5, rounded to 128, so m is 129; full alpha
    // gives m = 256, which leaves the tint's alpha unchanged.
    const int a8 = RoundToPixel(alpha * 255.0f) & 0xFF;
    const int m = a8 + 1;
    const VertexData& data = mesh->GetVertexData();
    // Taken after ResizeVertexData has set the vertex layout. The normal, tangent and second UV
    // iterators are used only under the flags that added their channels.
    StrideIterator<Vector3f> positions = data.MakeIterator<Vector3f>(kMeshChannelVertex);
    StrideIterator<ColorRGBA32> colors = data.MakeIterator<ColorRGBA32>(kMeshChannelColor);
    StrideIterator<Vector2f> uvs = data.MakeIterator<Vector2f>(kMeshChannelTexCoord0);
    StrideIterator<Vector3f> normals = data.MakeIterator<Vector3f>(kMeshChannelNormal);
    StrideIterator<Vector4f> tangents = data.MakeIterator<Vector4f>(kMeshChannelTangent);
    StrideIterator<Vector2f> uv1 = data.MakeIterator<Vector2f>(kMeshChannelTexCoord1);
    Mesh::SubMeshContainer& subMeshes = mesh->GetSubMeshesForWrite();
    PositionBounds meshBounds;
    int base = 0;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        const BatchGroup& group = groups[g];
        SubMesh& subMesh = subMeshes[g];
        // A base of 8 vertices means 2 quads lie before this group, so its indices start at byte
        // 24.
        subMesh.firstByte = UInt32(base / 4) * 6 * sizeof(UInt16);
        subMesh.indexCount = UInt32(group.vertexCount / 4) * 6;
        subMesh.topology = kMeshTopologyTriangles;
        // A placeholder has no indices, hence no range.
        subMesh.firstVertex = group.vertexCount > 0 ? UInt32(base) : 0u;
        subMesh.vertexCount = UInt32(group.vertexCount);
        PositionBounds groupBounds;
        // A placeholder writes no vertices and leaves base unmoved, but keeps its submesh so that
        // submesh and batch numbers agree.
        for (int i = group.firstItem; group.batchable && i < group.firstItem + group.itemCount; ++i)
        {
            const CanvasItem& item = sorted[size_t(i)];
            // The renderers' arrays lie apart: fetch a few items ahead.
            if (size_t(i) + 4 < sorted.size())
                __builtin_prefetch(sorted[size_t(i) + 4].vertices);
            const int n = DrawnVertexCount(item);
            if (n == 0 || item.vertices == nullptr)
                continue;
            WriteItemVertices(item, n, m, positions + size_t(base), colors + size_t(base), uvs + size_t(base),
                              groupBounds);
            // These are the positions before the matrix is applied, in the item's own space,
            // unlike those in the main stream.
            if (withPositionUVs)
                for (int v = 0; v < n; ++v)
                    uv1[size_t(base + v)] = Vector2f(item.vertices[v].position.x, item.vertices[v].position.y);
            if (withNormals)
            {
                // An item's vertices share one matrix, so one normal (local -z) and one tangent
                // (local +x, w -1) serve them all.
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
        subMesh.localAABB = groupBounds.ToAABB();
        meshBounds.Add(groupBounds);
    }
    mesh->SetBounds(meshBounds.ToAABB());
    mesh->MarkVertexDataDirty(mask, true);

    // Entry g of these arrays belongs to submesh g. The blocks start as null because only textured
    // groups may get one.
    batches.materials.resize_uninitialized(groups.size());
    batches.propertyBlocks.resize_initialized(groups.size(), nullptr);
    batches.nestedFlags.resize_uninitialized(groups.size());
    for (size_t g = 0; g < groups.size(); ++g)
    {
        const BatchGroup& group = groups[g];
        // Material and texture are equal across a run, so its first item stands for the whole
        // group.
        const CanvasItem& first = sorted[size_t(group.firstItem)];
        batches.materials[g] = group.batchable ? first.material : 0;
        batches.nestedFlags[g] = group.batchable ? 0 : 1;
        // The entry stays null when the ID does not lead to a texture; the batch itself is kept.
        if (group.batchable && first.texture != 0)
            batches.propertyBlocks[g] = MakeTextureBlock(first.texture);
    }
    batches.alpha = alpha;
}
} // namespace UI
