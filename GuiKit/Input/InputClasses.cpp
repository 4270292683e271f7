#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Input/IDFInputAdapter.h"
#include "GuiKit/Input/IDFTouchInputSource.h"
#include "GuiKit/Input/dfDefaultInputAdapter.h"
#include "GuiKit/Input/dfDeviceTouchInputSource.h"
#include "GuiKit/Input/dfInputManager.h"
#include "GuiKit/Input/dfMouseInputManager.h"
#include "GuiKit/Input/dfMouseTouchInputSource.h"
#include "GuiKit/Input/dfMouseTouchInputSourceComponent.h"
#include "GuiKit/Input/dfMouseTouchRecord.h"
#include "GuiKit/Input/dfTouchInfo.h"
#include "GuiKit/Input/dfTouchInputManager.h"
#include "GuiKit/Input/dfTouchInputSourceComponent.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

// The input manager, its adapters, dispatchers, touch records and sources.
void DeclareInputClasses(managed::Image& image)
{
    using managed::ClassBuilder;
    ClassBuilder<IDFInputAdapter>(image, "", "IDFInputAdapter").Members();
    // The manager's own adapter.
    ClassBuilder<dfDefaultInputAdapter>(image, "", "dfDefaultInputAdapter").Members();
    ClassBuilder<dfTouchInfo>(image, "", "dfTouchInfo").Members();
    ClassBuilder<IDFTouchInputSource>(image, "", "IDFTouchInputSource").Members();
    ClassBuilder<dfDeviceTouchInputSource>(image, "", "dfDeviceTouchInputSource").Members();
    managed::DeclareScriptClasses<dfTouchInputSourceComponent>(image);
    // The mouse-driven touch simulation: the finger record, the source, the component offering it.
    ClassBuilder<dfMouseTouchRecord>(image, "", "dfMouseTouchRecord").Members();
    ClassBuilder<dfMouseTouchInputSource>(image, "", "dfMouseTouchInputSource").Members();
    managed::DeclareScriptClasses<dfMouseTouchInputSourceComponent>(image);
    ClassBuilder<dfInputManager::MouseInputManager>(image, "", "dfInputManager+MouseInputManager").Members();
    // Touch dispatch: the raycast before the tracker that keeps it, both before the dispatcher that lists them.
    using Touches = dfInputManager::TouchInputManager;
    ClassBuilder<Touches::TouchRaycast>(image, "", "dfInputManager+TouchInputManager+TouchRaycast").Members();
    ClassBuilder<Touches::ControlTouchTracker>(image, "", "dfInputManager+TouchInputManager+ControlTouchTracker")
        .Members();
    ClassBuilder<Touches>(image, "", "dfInputManager+TouchInputManager").Members();
    managed::DeclareScriptClasses<dfInputManager>(image);
}

} // namespace GuiKit
