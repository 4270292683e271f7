#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Markup/dfMarkupTag.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

void DeclareMarkupElementClasses(managed::Image& image)
{
    (void)image;
}

} // namespace GuiKit
