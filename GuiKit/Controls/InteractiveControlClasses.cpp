#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Controls/dfButton.h"
#include "GuiKit/Controls/dfCheckbox.h"
#include "GuiKit/Controls/dfDragHandle.h"
#include "GuiKit/Controls/dfDropdown.h"
#include "GuiKit/Controls/dfTabContainer.h"
#include "GuiKit/Controls/dfTabstrip.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

// Button, check box, drag handle, dropdown and the tab strip and container.
void DeclareInteractiveControls(managed::Image& image)
{
    // The nested types first: the controls' members name them.
    dfButton::DeclareButtonState(image);
    dfDropdown::DeclareNestedTypes(image);
    managed::DeclareScriptClasses<dfButton, dfCheckbox, dfDragHandle, dfDropdown, dfTabContainer, dfTabstrip>(image);
}

} // namespace GuiKit
