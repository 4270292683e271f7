#pragma once
// The device classes' script-callable engine methods: "VelmoEngine.Handheld::..."
// (full-screen movies), TouchScreenKeyboard and iPhoneKeyboard (the on-screen
// keyboard, Classes/UI/Keyboard.h), iPhone (generation), LocalNotification and
// NotificationServices. They convert arguments and keep the native records;
// the shell does the platform work. The kept internal-call list calls
// RegisterDeviceScriptBindings (tests too).
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"

void RegisterDeviceScriptBindings();

// The shell's full-screen movie player: nothing happens for an empty path or
// while a movie plays. None until movie playback exists (tests install one).
typedef void (*FullScreenMoviePlayer)(const char* path, ColorRGBA32 background, int controlMode, int scalingMode);
void SetFullScreenMoviePlayer(FullScreenMoviePlayer player);

// A movie background colour: each channel 0 or below gives 0, above 1 gives
// 255, else channel x 255 + 0.5 truncated.
ColorRGBA32 MovieBackgroundColor(const ColorRGBAf& color);
