/*
 * Stands in for native alerts, the in-app browser and the review prompt by writing calls to a
 * journal instead of showing anything. ShowAlert also stacks the button titles, and PressButton
 * later takes the top entry off and posts the chosen title through PostMessage.
 */
#include "Platform/Plugins/DeviceUtilities.h"

#include "Platform/Plugins/JsonText.h"

namespace plugins {

namespace {

struct DeviceState
{
    CallJournal journal;
    std::string listener;
    // Each alert on screen by its button titles, the last shown on top.
    std::vector<std::vector<std::string>> alerts;
};

DeviceState& DeviceFake()
{
    static DeviceState s_State;
    return s_State;
}

} // namespace

void DeviceUtilities::ShowAlert(const std::string& title, const std::string& message,
                                const std::vector<std::string>& buttons)
{
    DeviceFake().journal.Record("ShowAlert", {title, message, JsonStringArray(buttons)});
    DeviceFake().alerts.push_back(buttons);
}

void DeviceUtilities::ShowWebPage(const std::string& url, bool showControls)
{
    DeviceFake().journal.Record("ShowWebPage", {url, showControls ? "true" : "false"});
}

void DeviceUtilities::ShowReviewPrompt(const std::vector<std::string>& texts)
{
    DeviceFake().journal.Record("ShowReviewPrompt", texts);
}

bool DeviceUtilities::PressButton(int32_t index)
{
    DeviceState& state = DeviceFake();
    // With {"OK"} and then {"Yes","No"} on screen, index 1 gives "No" and index 2 is refused. An
    // alert shown without buttons refuses every index.
    if (state.alerts.empty() || index < 0 || static_cast<size_t>(index) >= state.alerts.back().size())
        return false;
    // A copy, because pop_back destroys the vector that holds the title before it is posted.
    const std::string title = state.alerts.back()[static_cast<size_t>(index)];
    state.alerts.pop_back();
    // The result reports the press, not the delivery: it is true even with no listener.
    if (!state.listener.empty())
        PostMessage(state.listener, kButtonMethod, title);
    return true;
}

int32_t DeviceUtilities::AlertsOnScreen()
{
    return static_cast<int32_t>(DeviceFake().alerts.size());
}

void DeviceUtilities::SetListenerObject(std::string objectName) { DeviceFake().listener = std::move(objectName); }
const std::string& DeviceUtilities::ListenerObject() { return DeviceFake().listener; }
CallJournal& DeviceUtilities::Journal() { return DeviceFake().journal; }

void DeviceUtilities::Reset()
{
    DeviceFake() = DeviceState();
}

} // namespace plugins
