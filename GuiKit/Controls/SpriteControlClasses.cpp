#include "GuiKit/GuiKitImage.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

// Sprites of every kind, the interactive base and the resize handle.
void DeclareSpriteControls(managed::Image& image)
{
    (void)image;
}

} // namespace GuiKit
