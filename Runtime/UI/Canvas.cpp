#include "Runtime/UI/Canvas.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/UI/CanvasManager.h"

namespace UI
{
IMPLEMENT_OBJECT_CLASS(Canvas)

Canvas::Canvas(MemLabelId label, int mode) : Behaviour(label, mode) { m_OverlayMatrix.SetIdentity(); }
Canvas::~Canvas() = default;

void Canvas::InitializeClass() { InitializeCanvasManager(); }
void Canvas::CleanupClass() { CleanupCanvasManager(); }
void Canvas::PostLoad(int mode) { Behaviour::PostLoad(mode); }
void Canvas::CheckConsistency() {}
void Canvas::AddToManager() {}
void Canvas::RemoveFromManager() {}
void Canvas::OnTransformChanged(int) {}
void Canvas::UpdateWorldToLocal() {}
float Canvas::GetCumulativeAlpha() const { return m_Alpha; }
bool Canvas::PrepareBatches() { return false; }
void Canvas::RebuildItems() {}
void Canvas::UpdateHierarchy() {}
void Canvas::UpdateScreenLayout() {}
void Canvas::SetDirty() {}
void Canvas::RemoveFromParentOrRoots() {}
void Canvas::JoinParentOrRoots(Canvas*) {}
void Canvas::AppendPlaceholder(Canvas&) {}
} // namespace UI
