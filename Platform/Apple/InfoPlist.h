#pragma once
// The main bundle's information file, "Info.json" in the bundle folder: plain
// JSON whose top-level object holds the bundle information keys, read by the
// shell ("UISupportedInterfaceOrientations", "UIStatusBarHidden",
// "UIStatusBarStyle", "UILaunchImageFile",
// "Velmo_LoadingActivityIndicatorStyle", "CFBundleIdentifier"...).
#include <string>
#include "Platform/Apple/PropertyValue.h"

namespace apple
{
// Reads an information file. False with the reason when it cannot be read or
// is not a JSON object (out is then empty).
bool ReadInfoFile(const std::string& path, PropertyValue& out, std::string& error);

// The main bundle's information dictionary, read on first use from
// GetMainBundlePath()/Info.json. A missing file gives an empty dictionary and
// no error; a damaged one an empty dictionary and the reason in
// GetMainBundleInfoError() for the caller to report. Main thread.
const PropertyValue& GetMainBundleInfo();
const std::string& GetMainBundleInfoError();
// The value of a key of the main bundle's information, or null.
const PropertyValue* FindMainBundleInfoValue(const char* key);
// Reads the file again at the next use (tests, a changed bundle path).
void ResetMainBundleInfo();

// The bundle identifier ("CFBundleIdentifier"), "com.velmo.player" when the
// information has none.
std::string GetMainBundleIdentifier();
}
