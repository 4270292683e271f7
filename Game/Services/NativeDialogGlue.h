#pragma once
// The platform's own dialogs through the device-utilities plug-in: alerts with buttons, the in-app browser and the
// store-review prompt. One alert at a time may carry a callback, called once with the pressed button's title;
// while it is pending every other alert is dropped. The component's enable and disable (un)subscribe its own
// handler of the plug-in's button event (at the DeviceUtilitiesListener), which clears the pending callback.

#include "Game/Services/GlueListeners.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

namespace Game {

class NativeDialogGlue : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", NativeDialogGlue, VelmoEngine::MonoBehaviour)
    VELMO_STATIC_FIELDS(0, pendingCallback)
    VELMO_METHODS(ShowWebPage, ShowAlert, AskForReview, OnAlertButton, IsCallbackPending)

public:
    using ButtonCallback = DeviceUtilitiesListener::ButtonHandler;
    using StringArray = managed::Array<managed::Ref<managed::String>>;

    static void ShowWebPage(managed::Ref<managed::String> url);
    // Nothing is shown while another alert's callback is pending. A null button list shows an alert without
    // buttons.
    static void ShowAlert(managed::Ref<managed::String> title, managed::Ref<managed::String> message,
                          managed::Ref<StringArray> buttons, managed::Ref<ButtonCallback> onButton);
    // The title, the message and the three localised extra texts.
    static void AskForReview(managed::Ref<managed::String> title, managed::Ref<managed::String> message);
    static void OnAlertButton(managed::Ref<managed::String> buttonTitle);
    static bool IsCallbackPending() { return pendingCallback.Get() != nullptr; }

    void OnEnable();
    void OnDisable();

    static inline managed::Ref<ButtonCallback> pendingCallback;
};

} // namespace Game
