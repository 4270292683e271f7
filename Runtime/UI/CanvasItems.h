#pragma once
// Canvas items and the batched mesh. A canvas keeps one item per UI renderer
// entry that draws into it and one placeholder per canvas nested directly
// below it; before drawing, the items are ordered by overlap, material and
// texture, runs that share both become batches, and all vertices go into one
// mesh ("BatchedMesh"), one submesh per batch. The item list does not own the
// renderers' vertices; the batches own their mesh and property blocks.
// Main thread only.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Mesh;
class MaterialPropertyBlock;

namespace UI
{
// One vertex as a renderer supplies it, in the renderer's local space. A
// vertex list is whole quads: (0, 1, 2, 3) drawn as (0, 1, 2) and (2, 3, 0).
struct CanvasVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(CanvasVertex) == 24, "CanvasVertex is copied as the batched mesh's first stream");

// Item modes.
enum CanvasItemMode
{
    kCanvasItemNormal = 0,
    kCanvasItemMask = 1,    // drawn with the stencil-writing material copy
    kCanvasItemMaskEnd = 2, // drawn with the stencil-restoring copy
};

struct CanvasItem
{
    SInt32 material = 0; // instance ID, 0 = none
    SInt32 texture = 0;  // instance ID, 0 = none
    Matrix4x4f matrix;   // item local space to canvas local space
    Vector3f boundsMin;  // of the vertex positions, local space
    Vector3f boundsMax;
    Rectf rect;          // the bounds carried into canvas space
    ColorRGBA32 tint;
    const CanvasVertex* vertices = nullptr; // the renderer's; not owned
    SInt32 vertexCount = 0;
    SInt32 mode = kCanvasItemNormal;
    bool nested = false; // placeholder of a nested canvas
};

struct CanvasRenderData;

// A renderer's link to one item: (null, -1) when unregistered.
struct CanvasItemHandle
{
    CanvasRenderData* list = nullptr;
    SInt32 index = -1;
};

// One per canvas. handles[i] points at the handle of items[i] (null where the
// renderer has left); for every linked handle h, h.list->handles[h.index] == &h.
struct CanvasRenderData
{
    CanvasRenderData();
    // Unlinks the handles still pointing here.
    ~CanvasRenderData();
    CanvasRenderData(const CanvasRenderData&) = delete;
    CanvasRenderData& operator=(const CanvasRenderData&) = delete;

    Matrix4x4f worldToLocal;
    dynamic_array<CanvasItemHandle*> handles;
    dynamic_array<CanvasItem> items;
    bool batchesDirty = false;
    bool itemsDirty = false;
};

// One per canvas: what BuildBatchedMesh made, one entry per batch.
struct CanvasBatches
{
    CanvasBatches();
    // ClearCanvasBatches.
    ~CanvasBatches();
    CanvasBatches(const CanvasBatches&) = delete;
    CanvasBatches& operator=(const CanvasBatches&) = delete;

    dynamic_array<SInt32> materials;                     // 0 for a placeholder batch
    dynamic_array<MaterialPropertyBlock*> propertyBlocks; // owned; null without a texture
    Mesh* mesh = nullptr;                                 // owned, "BatchedMesh"
    float alpha = 0.0f;                                   // the alpha of the last build
    dynamic_array<UInt8> nestedFlags;                     // 1 for a placeholder batch
};

// A run of sorted items drawn as one batch (or one placeholder).
struct BatchGroup
{
    SInt32 vertexCount = 0;
    SInt32 firstItem = 0;
    SInt32 itemCount = 0;
    bool batchable = false;
};

// The most vertices one canvas's 16-bit indices reach.
constexpr int kMaxCanvasVertices = 65536;

// handle = (list, item count); appends a non-nested item (the caller fills
// it) and &handle; sets both dirty flags.
void AddCanvasItem(CanvasItemHandle& handle, CanvasRenderData& list);
// Unlinks a linked handle (its item stays until the next item-list rebuild);
// sets both dirty flags in every case.
void RemoveCanvasItem(CanvasItemHandle& handle, CanvasRenderData& list);
// Unlinks every handle still naming list; empties both arrays, keeping storage.
void ClearCanvasItems(CanvasRenderData& list);
// The same, releasing the storage.
void DestroyCanvasRenderData(CanvasRenderData& list);
// Destroys the mesh and the property blocks, empties the materials (storage
// released); nestedFlags stays.
void ClearCanvasBatches(CanvasBatches& batches);

// The items in drawing order: by overlap depth, then material, then texture.
void SortCanvasItems(const CanvasItem* items, int count, dynamic_array<CanvasItem>& sorted);
// Runs of equal material and texture; a nested item is a group of its own.
void GroupCanvasItems(const CanvasItem* sorted, int count, dynamic_array<BatchGroup>& groups);
// Rebuilds batches from the items: a new "BatchedMesh" each time. Groups
// that would take the mesh past kMaxCanvasVertices are left out, with one
// error per build.
void BuildBatchedMesh(const CanvasItem* items, int count, float alpha, bool withNormals, bool withPositionUVs,
                      CanvasBatches& batches);
} // namespace UI
