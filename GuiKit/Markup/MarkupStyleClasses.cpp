#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Markup/dfMarkupStyle.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

void DeclareMarkupStyleClasses(managed::Image& image)
{
    (void)image;
}

} // namespace GuiKit
