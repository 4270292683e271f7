#pragma once
// The flat functions between the shell's platform code and the engine that
// belong to no other shell file: the pending script callbacks that platform
// events flag and the player loop delivers, the ad events, system
// information and graphics hooks.
#include <string>

enum PendingScriptCallback
{
    kPendingDisplaysUpdated,    // Display.FireDisplaysUpdated (the display list's receiver sets it)
    kPendingBannerClicked,      // ADBannerView.FireBannerWasClicked
    kPendingBannerLoaded,       // ADBannerView.FireBannerWasLoaded
    kPendingInterstitialLoaded, // ADInterstitialAd.FireInterstitialWasLoaded
    kPendingScriptCallbackCount
};
void SetPendingScriptCallback(PendingScriptCallback callback);
bool IsScriptCallbackPending(PendingScriptCallback callback);
// Invokes the flagged callbacks in table order, each once, and clears all.
// invoke (tests) replaces the managed call: it gets the class and method.
void DeliverPendingScriptCallbacks(void (*invoke)(const char* className, const char* method) = nullptr);

void OnBannerActionFinished();
void OnBannerLoaded();
void OnInterstitialLoaded();

// "%s %s" of the system name and version.
std::string GetOperatingSystemDescription();
// The local processor architecture's name, "UNKNOWN" without one.
std::string GetProcessorType();
// Physical memory: the engine's GetPhysicalMemoryMB (GraphicsCaps.h).

// The GL extension query of the engine.
bool IsGLExtensionSupportedHook(const char* name);
void FinishRenderingHook();
// Lets the device forget its cached GL state, keeping its matrices.
void ResetGraphicsState();
