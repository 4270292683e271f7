#pragma once
// Offers its input manager the mouse-driven touch simulation (dfMouseTouchInputSource.h), by default only inside
// the engine's editor. Its GUI callback takes the pair's movement from the held modifiers: none mirrors the second
// finger (pinch and rotation about the midpoint), shift moves it along (two-finger pan), control rests it.
// Managed "dfMouseTouchInputSourceComponent", parent dfTouchInputSourceComponent.

#include "GuiKit/Input/dfMouseTouchInputSource.h"
#include "GuiKit/Input/dfTouchInputSourceComponent.h"

#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfMouseTouchInputSourceComponent : public dfTouchInputSourceComponent
{
    VELMO_SCRIPT("", dfMouseTouchInputSourceComponent, dfTouchInputSourceComponent)
    VELMO_FIELDS(managed::kFieldNotSerialized, source)
    VELMO_FIELDS(managed::kFieldPublic, EditorOnly)

public:
    // Null outside the editor while EditorOnly is set; else the component's source, made on the first request.
    managed::Ref<IDFTouchInputSource> get_Source() override;

    // The current GUI event's control and shift modifiers set the source's mirror and parallel flags; nothing
    // happens before the source exists or without a current event.
    void OnGUI();

    managed::Ref<dfMouseTouchInputSource> source;
    bool EditorOnly = true;
};

} // namespace GuiKit
