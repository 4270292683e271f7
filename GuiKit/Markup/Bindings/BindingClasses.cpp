#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Markup/Bindings/dfEventBinding.h"
#include "GuiKit/Markup/Bindings/dfMemberBinding.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

// Event and key bindings, then the property bindings that make event bindings.
void DeclareBindingClasses(managed::Image& image)
{
    // Before the event binding, whose forwarding handlers carry it.
    managed::ClassBuilder<dfProxyHandlerMark>(image, "", "dfProxyHandlerMark").Parent<managed::Attribute>().Members();
    managed::DeclareScriptClasses<dfEventBinding, dfKeyDownBinding, dfMemberBinding, dfEventDrivenBinding>(image);
}

} // namespace GuiKit
