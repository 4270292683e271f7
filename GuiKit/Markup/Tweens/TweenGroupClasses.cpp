#include "GuiKit/GuiKitImage.h"


#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

// The tween group, the trigger binder, the frame-list tween.
void DeclareTweenGroupClasses(managed::Image& image)
{
    (void)image;
}

} // namespace GuiKit
