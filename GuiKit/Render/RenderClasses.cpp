#include "GuiKit/GuiKitImage.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

// Pooled lists, render buffers, the atlas, fonts and the kit's helpers.
void DeclareRenderClasses(managed::Image& image)
{
    (void)image;
}

} // namespace GuiKit
