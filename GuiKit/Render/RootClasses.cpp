#include "GuiKit/GuiKitImage.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

// The UI root and its language table.
void DeclareRootClasses(managed::Image& image)
{
    (void)image;
}

} // namespace GuiKit
