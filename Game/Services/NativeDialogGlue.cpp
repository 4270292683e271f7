/*
 * Shows alerts, web pages and the review prompt through the DeviceUtilities plug-in, handing it
 * UTF-8 text. A pressed button comes back through DeviceUtilitiesListener, where two handlers may
 * be waiting: the caller's callback, added for one alert, and OnAlertButton, added while a
 * component is enabled. The static pendingCallback ties them together, since it holds back further
 * alerts until OnAlertButton clears it. An alert with a callback therefore needs an enabled
 * component, or the next alerts stay blocked.
 */
#include "Game/Services/NativeDialogGlue.h"

#include "Game/Core/GameStrings.h"
#include "Game/Core/Language.h"
#include "Game/Level/GameManager.h"

#include "Platform/Plugins/DeviceUtilities.h"

#include "ScriptApi/Prelude.h"

#include <string>
#include <vector>

namespace Game {

using namespace VelmoEngine::prelude;
using managed::Ref;
using plugins::DeviceUtilities;
namespace GS = GameStrings;

namespace {

std::string DialogUtf8(const Ref<managed::String>& text)
{
    return text ? text->ToUtf8() : std::string();
}

Ref<DeviceUtilitiesListener> DialogListener()
{
    return DeviceUtilitiesListener::get_IsAvailable() ? DeviceUtilitiesListener::get_Instance() : nullptr;
}

Ref<managed::String> ReviewText(std::string_view key)
{
    return Language::GetText(Str(key), GameManager::GeneralSection);
}

} // namespace

void NativeDialogGlue::ShowWebPage(Ref<managed::String> url)
{
    DeviceUtilities::ShowWebPage(DialogUtf8(url), true);
}

void NativeDialogGlue::ShowAlert(Ref<managed::String> title, Ref<managed::String> message, Ref<StringArray> buttons,
                                 Ref<ButtonCallback> onButton)
{
    if (pendingCallback)
        return;
    // Without a listener the callback is not kept, but the alert is still shown and blocks no
    // later one.
    if (onButton)
        if (const Ref<DeviceUtilitiesListener> device = DialogListener())
        {
            pendingCallback = onButton;
            device->add_ButtonPressed(onButton);
        }
    std::vector<std::string> titles;
    // A null button becomes an empty title instead of being skipped, so the number and order of
    // buttons stay as given.
    if (buttons)
        for (const Ref<managed::String>& button : *buttons)
            titles.push_back(DialogUtf8(button));
    DeviceUtilities::ShowAlert(DialogUtf8(title), DialogUtf8(message), titles);
}

void NativeDialogGlue::AskForReview(Ref<managed::String> title, Ref<managed::String> message)
{
    DeviceUtilities::ShowReviewPrompt({DialogUtf8(title), DialogUtf8(message), DialogUtf8(ReviewText(GS::kDlgReviewRateKey)),
                                       DialogUtf8(ReviewText(GS::kDlgReviewLaterKey)),
                                       DialogUtf8(ReviewText(GS::kDlgReviewNeverKey))});
}

void NativeDialogGlue::OnAlertButton(Ref<managed::String>)
{
    // Presses on alerts shown without a callback arrive here as well.
    if (!pendingCallback)
        return;
    // The raise under way still calls the callback: it runs over the handlers it started with.
    if (const Ref<DeviceUtilitiesListener> device = DialogListener())
        device->remove_ButtonPressed(pendingCallback);
    // Cleared even when the listener is gone, so that later alerts are not held back.
    pendingCallback = nullptr;
}

void NativeDialogGlue::OnEnable()
{
    if (const Ref<DeviceUtilitiesListener> device = DialogListener())
        device->add_ButtonPressed(ButtonCallback::Bind<&NativeDialogGlue::OnAlertButton>());
}

void NativeDialogGlue::OnDisable()
{
    if (const Ref<DeviceUtilitiesListener> device = DialogListener())
        device->remove_ButtonPressed(ButtonCallback::Bind<&NativeDialogGlue::OnAlertButton>());
}

} // namespace Game
