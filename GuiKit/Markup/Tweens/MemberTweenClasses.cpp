#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Markup/Tweens/dfTweenComponent.h"
#include "GuiKit/Markup/Tweens/dfTweenTypes.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

// The repeat modes and the member tween base, then the typed tweens (each declares its generic parent first).
void DeclareMemberTweenClasses(managed::Image& image)
{
    {
        using E = dfTweenRepeatMode;
        managed::ClassBuilder<E>(image, "", "dfTweenRepeatMode")
            .EnumValue("Once", E::Once)
            .EnumValue("Repeat", E::Repeat)
            .EnumValue("PingPong", E::PingPong);
    }
    managed::DeclareScriptClasses<dfMemberTweenBase>(image);
    managed::DeclareScriptClasses<dfTweenFloat, dfTweenVector2, dfTweenVector3, dfTweenVector4, dfTweenColor,
                                  dfTweenColor32, dfTweenRotation>(image);
}

} // namespace GuiKit
