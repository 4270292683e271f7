#pragma once
// The device classes' script-callable engine methods: "VelmoEngine.Handheld::..."
// (full-screen movies), TouchScreenKeyboard and iPhoneKeyboard (the on-screen
// keyboard), iPhone (generation), LocalNotification and NotificationServices.
// They convert arguments and keep the native records; the shell's keyboard
// and movie player do the platform work through DeviceBindingServices. The
// kept internal-call list calls RegisterDeviceScriptBindings (tests too).
#include <string>
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"

void RegisterDeviceScriptBindings();

// What a keyboard is shown with.
struct KeyboardShowRequest
{
    std::string text;        // empty when shown again without text
    bool hasText = false;
    std::string placeholder;
    int keyboardType = 0;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
};

// The shell's single on-screen keyboard and its movie player, as the device
// bindings need them. Each default is the answer of a process without them.
class DeviceBindingServices
{
public:
    // Shows the one keyboard (re-showing it when it shows already).
    virtual void ShowKeyboard(const KeyboardShowRequest& request) {}
    virtual void HideKeyboard() {}
    // Whether the keyboard delegate exists.
    virtual bool HasKeyboard() { return false; }
    virtual std::string GetKeyboardText() { return std::string(); }
    virtual bool IsKeyboardActive() { return false; }
    virtual bool IsKeyboardDone() { return false; }
    virtual bool WasKeyboardCanceled() { return false; }
    // Stores the hide-input request; applied at once while the keyboard shows.
    virtual void SetKeyboardInputHidden(bool hidden) {}
    // Plays the movie (nothing for an empty path or while one plays).
    virtual void PlayFullScreenMovie(const char* path, ColorRGBA32 background, int controlMode, int scalingMode) {}

protected:
    ~DeviceBindingServices() = default;
};
// Installs the services (null: the defaults); the caller keeps them alive.
void SetDeviceBindingServices(DeviceBindingServices* services);
DeviceBindingServices& GetDeviceBindingServices();

// A movie background colour: each channel 0 or below gives 0, above 1 gives
// 255, else channel x 255 + 0.5 truncated.
ColorRGBA32 MovieBackgroundColor(const ColorRGBAf& color);
