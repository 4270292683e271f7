#pragma once
// An invisible strip that moves its parent control with the pointer, as a window's title bar does. Created
// without a size it spans the top of its parent. Pressing raises the window to the front; dragging moves the
// parent in whole-pixel steps; releasing snaps the parent and its subtree to the pixel grid.

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Render/dfEventArgs.h"

#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfDragHandle : public dfControl
{
    VELMO_SCRIPT("", dfDragHandle, dfControl)
    VELMO_FIELDS(managed::kFieldNotSerialized, lastPosition)

    dfDragHandle();

    // ---- Overrides, in slot order --------------------------------------------------------------------------
    void Start() override;
    void OnMouseUp(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseDown(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseMove(managed::Ref<dfMouseEventArgs> args) override;

    // The last pointer point on the drag plane, world space. Runtime state.
    VelmoEngine::Vector3 lastPosition;
};

} // namespace GuiKit
