#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Markup/dfMarkupBox.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

void DeclareMarkupBoxClasses(managed::Image& image)
{
    (void)image;
}

} // namespace GuiKit
