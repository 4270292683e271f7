#include "GuiKit/GuiKitImage.h"


#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

// The animated values.
void DeclareAnimatedValueClasses(managed::Image& image)
{
    (void)image;
}

} // namespace GuiKit
