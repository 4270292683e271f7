#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/Canvas.h"

namespace UI
{
void InitializeCanvasManager() {}
void CleanupCanvasManager() {}
dynamic_array<Canvas*>* GetCanvasRootsPtr() { return nullptr; }
void InsertRootSorted(Canvas&) {}
void RemoveRoot(Canvas&) {}
void SortRoots() {}
void UpdateCanvasLayouts() {}
void RenderWorldSpaceCanvases() {}
void RenderOverlayCanvases() {}
void RenderOverlay(Canvas&) {}
void SetupOverlayMatrices(Canvas&) {}
void DrawBatch(Canvas&, int) {}
void QueueWorldSpace(Canvas&) {}
void AddBatchRenderer(Canvas&, const Matrix4x4f&, int, int) {}
} // namespace UI
