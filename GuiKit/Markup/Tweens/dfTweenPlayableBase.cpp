/*
 * Supplies what playable tweens share: enabling by method call, a text form built on the
 * subclass's TweenName, and the two-step notification.
 */
#include "GuiKit/Markup/Tweens/dfTweenPlayableBase.h"

#include "GuiKit/KitTexts.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Prelude.h"

namespace GuiKit {

void dfTweenPlayableBase::Enable() { set_enabled(true); }
void dfTweenPlayableBase::Disable() { set_enabled(false); }

managed::Ref<managed::String> dfTweenPlayableBase::ToString()
{
    return get_TweenName() + KitTexts::kTweenTextSeparator + VelmoEngine::Object::ToString();
}

void dfTweenPlayableBase::Notify(const Notification& event, std::string_view message)
{
    // Without DontRequireReceiver the engine reports an error when no script on the object handles
    // the message.
    SendMessage(managed::String::FromUtf8(message), managed::Ref<managed::Object>(this),
                VelmoEngine::SendMessageOptions::DontRequireReceiver);
    event.Raise(managed::Ref<dfTweenPlayableBase>(this));
}

} // namespace GuiKit
