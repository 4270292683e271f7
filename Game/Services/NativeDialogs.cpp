/*
 * Forwards each call to the static function of NativeDialogGlue that does the work, moving the
 * references along and keeping no state.
 */
#include "Game/Services/NativeDialogs.h"

namespace Game {

using managed::Ref;

void NativeDialogs::OpenWebPage(Ref<managed::String> url)
{
    NativeDialogGlue::ShowWebPage(std::move(url));
}

void NativeDialogs::ShowAlert(Ref<managed::String> title, Ref<managed::String> message,
                              Ref<NativeDialogGlue::StringArray> buttons)
{
    // With a null callback nothing becomes pending, so this alert holds back no later one, though
    // it is itself dropped while another alert's callback is pending.
    NativeDialogGlue::ShowAlert(std::move(title), std::move(message), std::move(buttons), nullptr);
}

void NativeDialogs::ShowAlert(Ref<managed::String> title, Ref<managed::String> message,
                              Ref<NativeDialogGlue::StringArray> buttons, Ref<NativeDialogGlue::ButtonCallback> onButton)
{
    NativeDialogGlue::ShowAlert(std::move(title), std::move(message), std::move(buttons), std::move(onButton));
}

void NativeDialogs::AskForReview(Ref<managed::String> title, Ref<managed::String> message)
{
    NativeDialogGlue::AskForReview(std::move(title), std::move(message));
}

} // namespace Game
