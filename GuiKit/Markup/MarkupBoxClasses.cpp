/*
 * Registers the display modes and the markup box classes in the managed image passed in. The
 * enumeration goes in through a builder, each text name paired with its C++ value; the box classes
 * and the texture cache follow in one call.
 */
#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Markup/dfMarkupBox.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

// The layout boxes, the drawing boxes and the image tags' texture cache.
void DeclareMarkupBoxClasses(managed::Image& image)
{
    managed::ClassBuilder<dfMarkupDisplay>(image, "", "dfMarkupDisplay")
        .EnumValue("Inline", dfMarkupDisplay::Inline)
        .EnumValue("Block", dfMarkupDisplay::Block)
        .EnumValue("ListItem", dfMarkupDisplay::ListItem)
        .EnumValue("InlineBlock", dfMarkupDisplay::InlineBlock)
        .EnumValue("Table", dfMarkupDisplay::Table)
        .EnumValue("TableRow", dfMarkupDisplay::TableRow)
        .EnumValue("TableCell", dfMarkupDisplay::TableCell)
        .EnumValue("None", dfMarkupDisplay::None);
    // dfMarkupBox stands first in the list, ahead of the box classes that follow it.
    managed::DeclareScriptClasses<dfMarkupBox, dfMarkupTextBox, dfMarkupSpriteBox, dfMarkupTextureBox,
                                  dfMarkupTextureCache>(image);
}

} // namespace GuiKit
