#include "GuiKit/GuiKitImage.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

// Button, check box, drag handle, dropdown and the tab strip and container.
void DeclareInteractiveControls(managed::Image& image)
{
    (void)image;
}

} // namespace GuiKit
