#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Markup/Tweens/dfTweenComponent.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

// The member tween base, then the typed tweens.
void DeclareMemberTweenClasses(managed::Image& image)
{
    managed::DeclareScriptClasses<dfMemberTweenBase>(image);
}

} // namespace GuiKit
