#include "GuiKit/GuiKitImage.h"


#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

// Event and key bindings, then the property bindings that make event bindings.
void DeclareBindingClasses(managed::Image& image)
{
    (void)image;
}

} // namespace GuiKit
