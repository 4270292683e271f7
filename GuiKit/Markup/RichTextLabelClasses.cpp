#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Markup/dfMarkupTag.h"
#include "GuiKit/Markup/dfRichTextLabel.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

// The link event's handler type, then the label (after the markup classes it holds).
void DeclareRichTextLabelClasses(managed::Image& image)
{
    using Handler = dfRichTextLabel::LinkClickedHandler;
    if (!managed::ClassOf<Handler>())
        managed::ClassBuilder<Handler>(image, "", "dfRichTextLabel+LinkClickEventHandler", managed::kClassSealed)
            .Parent<managed::MulticastDelegate>();
    managed::DeclareScriptClasses<dfRichTextLabel>(image);
}

} // namespace GuiKit
