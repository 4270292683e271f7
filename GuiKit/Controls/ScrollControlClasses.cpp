#include "GuiKit/GuiKitImage.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

// Scroll bar, slider, scroll panel, panel and flow layout.
void DeclareScrollControls(managed::Image& image)
{
    (void)image;
}

} // namespace GuiKit
