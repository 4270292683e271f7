#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Markup/Tweens/dfTweenGroup.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

// The tween group, the trigger binder, the frame-list tween.
void DeclareTweenGroupClasses(managed::Image& image)
{
    {
        using E = dfTweenGroupMode;
        managed::ClassBuilder<E>(image, "", "dfTweenGroupMode")
            .EnumValue("Concurrent", E::Concurrent)
            .EnumValue("Sequence", E::Sequence);
    }
    managed::DeclareScriptClasses<dfTweenGroup>(image);
}

} // namespace GuiKit
