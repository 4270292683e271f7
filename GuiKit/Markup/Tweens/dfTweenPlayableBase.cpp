#include "GuiKit/Markup/Tweens/dfTweenPlayableBase.h"

#include "GuiKit/KitTexts.h"
#include "ScriptApi/Prelude.h"

namespace GuiKit {

void dfTweenPlayableBase::Enable() { set_enabled(true); }
void dfTweenPlayableBase::Disable() { set_enabled(false); }

managed::Ref<managed::String> dfTweenPlayableBase::ToString()
{
    return get_TweenName() + KitTexts::kTweenTextSeparator + VelmoEngine::Object::ToString();
}

} // namespace GuiKit
