#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Markup/dfRichTextLabel.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

void DeclareRichTextLabelClasses(managed::Image& image)
{
    (void)image;
}

} // namespace GuiKit
