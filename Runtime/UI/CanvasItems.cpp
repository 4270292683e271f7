#include "Runtime/UI/CanvasItems.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/Mesh/Mesh.h"

namespace UI
{
CanvasRenderData::CanvasRenderData() : handles(kMemRenderer), items(kMemRenderer) { worldToLocal.SetIdentity(); }

CanvasRenderData::~CanvasRenderData() { DestroyCanvasRenderData(*this); }

CanvasBatches::CanvasBatches() : materials(kMemRenderer), propertyBlocks(kMemRenderer), nestedFlags(kMemRenderer) {}

CanvasBatches::~CanvasBatches() { ClearCanvasBatches(*this); }

void AddCanvasItem(CanvasItemHandle&, CanvasRenderData&) {}
void RemoveCanvasItem(CanvasItemHandle&, CanvasRenderData&) {}
void ClearCanvasItems(CanvasRenderData&) {}
void DestroyCanvasRenderData(CanvasRenderData&) {}
void ClearCanvasBatches(CanvasBatches&) {}
void SortCanvasItems(const CanvasItem*, int, dynamic_array<CanvasItem>& sorted) { sorted.clear(); }
void GroupCanvasItems(const CanvasItem*, int, dynamic_array<BatchGroup>& groups) { groups.clear(); }
void BuildBatchedMesh(const CanvasItem*, int, float, bool, bool, CanvasBatches&) {}
} // namespace UI
