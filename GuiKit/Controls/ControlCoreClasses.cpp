#include "GuiKit/GuiKitImage.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

// The kit's enumerations, event arguments and base control.
void DeclareControlCoreClasses(managed::Image& image)
{
    (void)image;
}

} // namespace GuiKit
