/*
 * Registers two enumerations, the group's mode and the play direction, and then the four
 * components for grouped, triggered and frame-based playback in a managed image.
 */
#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Markup/Tweens/dfFrameListTween.h"
#include "GuiKit/Markup/Tweens/dfSpriteAnimation.h"
#include "GuiKit/Markup/Tweens/dfTweenGroup.h"
#include "GuiKit/Markup/Tweens/dfTweenTriggerBinder.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

// The tween group, the trigger binder, the frame-list tween, the sprite animation.
void DeclareTweenGroupClasses(managed::Image& image)
{
    {
        using E = dfTweenGroupMode;
        managed::ClassBuilder<E>(image, "", "dfTweenGroupMode")
            .EnumValue("Concurrent", E::Concurrent)
            .EnumValue("Sequence", E::Sequence);
    }
    {
        using E = dfPlayDirection;
        managed::ClassBuilder<E>(image, "", "dfPlayDirection").EnumValue("Forward", E::Forward).EnumValue("Reverse", E::Reverse);
    }
    // The enumerations above are entered first, so they are already in the image when these
    // classes are declared.
    managed::DeclareScriptClasses<dfTweenGroup, dfTweenTriggerBinder, dfFrameListTween, dfSpriteAnimation>(image);
}

} // namespace GuiKit
