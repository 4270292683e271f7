#pragma once
// The device-utilities plug-in stand-in: native alerts with buttons, the in-app browser and the store-review
// prompt. Every call is journalled (name, arguments as text; an alert's buttons as the JSON array of strings the
// native side receives). The player pressing a button is the device's event: a message with the button's title to
// the listener object's method.
#include "Platform/Plugins/PluginFake.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plugins {

class DeviceUtilities
{
public:
    static constexpr const char* kButtonMethod = "AlertButtonPressed";

    static void ShowAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons);
    static void ShowWebPage(const std::string& url, bool showControls);
    static void ShowReviewPrompt(const std::vector<std::string>& texts);

    // The device's side: the player presses button `index` of the alert shown last, which closes; its title is
    // posted to the listener. False (nothing posted, the alert stays) without an alert, or for an index it does
    // not have.
    static bool PressButton(int32_t index);
    // Alerts shown and not yet answered.
    static int32_t AlertsOnScreen();

    // Where the button event goes (the listener sets its own object); without one nothing is posted.
    static void SetListenerObject(std::string objectName);
    static const std::string& ListenerObject();

    static CallJournal& Journal();
    static void Reset();
};

} // namespace plugins
