#pragma once
// The canvas manager: the root canvases in drawing order (largest order
// first; on insertion equal orders keep their arrival order) and the three
// frame hooks of the module hook table: the layout hook early in the frame,
// the world-space hook before the cameras render and the overlay hook after
// them. Overlay canvases (render mode 0) are drawn straight onto the screen in
// pixel coordinates; world-space canvases (1) become one-frame mesh renderers
// that every camera draws. Main thread only.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4f.h"

namespace UI
{
class Canvas;

// Makes the empty roots and installs the three hooks (the Canvas class's start).
void InitializeCanvasManager();
// Frees the roots; the hooks stay installed (the engine is shutting down).
void CleanupCanvasManager();
// The roots; null outside Initialize..Cleanup.
dynamic_array<Canvas*>* GetCanvasRootsPtr();

// Before the first root whose order is below the canvas's, or at the end.
void InsertRootSorted(Canvas& canvas);
// Erases the first occurrence; the rest keep their order.
void RemoveRoot(Canvas& canvas);
// By order, descending (not stable).
void SortRoots();

// The hooks.
void UpdateCanvasLayouts();
void RenderWorldSpaceCanvases();
void RenderOverlayCanvases();

// Drawing steps (the hooks' parts).
void RenderOverlay(Canvas& canvas);
void SetupOverlayMatrices(Canvas& canvas);
void DrawBatch(Canvas& canvas, int batchIndex);
void QueueWorldSpace(Canvas& canvas);
void AddBatchRenderer(Canvas& canvas, const Matrix4x4f& matrix, int batchIndex, int layer);

// The global shader property the UI shaders test depth with (device compare
// function numbering).
constexpr float kGUIZTestLessEqual = 4.0f;
constexpr float kGUIZTestAlways = 8.0f;
} // namespace UI
