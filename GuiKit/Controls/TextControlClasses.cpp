#include "GuiKit/GuiKitImage.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

// Label, list box, text box and progress bar.
void DeclareTextControls(managed::Image& image)
{
    (void)image;
}

} // namespace GuiKit
