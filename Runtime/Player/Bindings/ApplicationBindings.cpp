// "VelmoEngine.Application::..." bindings: answers of the player's start-up,
// levels, settings, preload manager and shell. Main thread.
#include <algorithm>
#include <cstdlib>
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Core/Utilities/VersionUtilities.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindingHooks.h"
#include "Runtime/Player/Bindings/PlayerScriptBindings.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerShell.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/EngineVersion.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Scene/InputManager.h"
#include "Runtime/Scene/UserAuthorizationManager.h"
#include "ScriptApi/Core/ApplicationCalls.h"

using managed::Ref;

namespace
{
// A single slot for a pending screenshot. Its content counts only while s_HasScreenshot is true,
// and a second capture before the first is taken overwrites it.
ScreenshotRequest s_Screenshot;
bool s_HasScreenshot = false;

void Application_Quit()
{
    // Only raises a flag, so the call returns and the script runs on. CancelQuit lowers the same
    // flag, which withdraws a request that has not been acted on yet.
    GetInputManager().SetQuitRequested(true);
}

void Application_CancelQuit()
{
    GetInputManager().SetQuitRequested(false);
}

void Application_CommitSuicide(int32_t mode)
{
    // Modes 0 and 2 end the process through std::abort, which does not return; that is why case 0
    // needs no break before case 1. Mode 1 goes through the error report with the out-of-memory
    // log mode instead. Other values do nothing.
    switch (mode)
    {
    case 0:
        PrintConsole("Committing suicide -- Intentionally Dereferencing NULL pointer\n");
        std::abort();
    case 1:
        ReportMessage("Intentionally caused fatal error", 0, __FILE__, __LINE__, kLogModeOutOfMemory, nullptr, 0);
        break;
    case 2:
        std::abort();
    default:
        break;
    }
}

int32_t Application_get_loadedLevel()
{
    return GetLoadedLevel();
}

Ref<managed::String> Application_get_loadedLevelName()
{
    return ScriptingStringNew(GetLoadedLevelName());
}

// Works in two steps: LoadLevelAsync starts the native operation, then
// CreateScriptingAsyncOperation wraps it in a managed object for the script.
// RequestUserAuthorization below follows the same pattern.
Ref<managed::Object> Application_LoadLevelAsync(const managed::String* levelName, int32_t index, bool additive,
                                                bool mustCompleteNextFrame)
{
    // An unknown level is logged by the search and answers null.
    return CreateScriptingAsyncOperation(
        LoadLevelAsync(BindingStringArgument(levelName), index, additive, mustCompleteNextFrame));
}

bool Application_get_isLoadingLevel()
{
    return IsLoadingLevel();
}

int32_t Application_get_levelCount()
{
    return GetLevelCount();
}

// The name is ignored, hence the unnamed parameter: the answer is 1 even for a level that does not
// exist. The variant that takes an index does check it.
float Application_GetStreamProgressForLevelByName(const managed::String*)
{
    return 1.0f;
}

bool Application_CanStreamedLevelBeLoaded(int32_t levelIndex)
{
    // Checks only the range. With 3 levels, indices 0 to 2 pass, while -1 and 3 fail.
    return levelIndex >= 0 && levelIndex < GetLevelCount();
}

float Application_GetStreamProgressForLevel(int32_t levelIndex)
{
    // There is no value between the two: with 3 levels, index 2 gives 1 and index 3 gives 0.
    return Application_CanStreamedLevelBeLoaded(levelIndex) ? 1.0f : 0.0f;
}

int32_t Application_get_streamedBytes()
{
    return 0;
}

// Looks in two places: the level list of the build settings first, then the streamed levels, which
// are found by name only. A level of the second kind has no index in that list, so
// CanStreamedLevelBeLoaded cannot answer for it.
bool Application_CanStreamedLevelBeLoadedByName(const managed::String* levelName)
{
    const EngineString name = BindingStringArgument(levelName);
    BuildSettings* settings = GetBuildSettingsPtr();
    // Index 0 is a valid level, so the test must be >= 0. Without build settings the search simply
    // moves on to the streamed levels.
    if (settings != nullptr && settings->GetLevelIndexByName(name) >= 0)
        return true;
    return IsStreamedLevelAvailable(name);
}

bool Application_get_isPlaying()
{
    return IsWorldPlaying();
}

bool Application_get_isEditor()
{
    return false;
}

int32_t Application_get_platform()
{
    return GetRuntimePlatform();
}

bool Application_get_isWebPlayer()
{
    const int platform = GetRuntimePlatform();
    return platform == 3 || platform == 5;
}

// Captures nothing itself. The request waits in the slot until TakeQueuedScreenshot hands it over,
// so the image does not exist yet when the script call returns.
void Application_CaptureScreenshot(const managed::String* filename, int32_t superSize)
{
    // The path is put together now, so whoever takes the request needs no further knowledge of the
    // script's file name or the base folder.
    s_Screenshot.path = AppendPathName(GetUserDirectoryPath(9), BindingStringArgument(filename));
    // Out-of-range factors are pulled to the nearest limit rather than refused: -3 becomes 0, 4
    // stays 4 and 20 becomes 16.
    s_Screenshot.superSize = std::clamp(superSize, 0, 16);
    s_HasScreenshot = true;
}

bool Application_get_runInBackground()
{
    return GetRunInBackground();
}

void Application_set_runInBackground(bool value)
{
    SetRunInBackground(value);
}

void Application_DontDestroyOnLoad(managed::Object* target)
{
    // As Object.DontDestroyOnLoad: not raising, null ignored.
    Object* object = ScriptingObjectToObject<Object>(target);
    if (object != nullptr)
        GetScriptBindingHooks().DontDestroyOnLoad(*object);
}

Ref<managed::String> Application_get_dataPath()
{
    return ScriptingStringNew(GetApplicationDataPath());
}

Ref<managed::String> Application_get_streamingAssetsPath()
{
    return ScriptingStringNew(GetStreamingAssetsPath());
}

Ref<managed::String> Application_get_persistentDataPath()
{
    return ScriptingStringNew(GetPersistentDataPath());
}

Ref<managed::String> Application_get_temporaryCachePath()
{
    return ScriptingStringNew(GetTemporaryCachePath());
}

Ref<managed::String> Application_get_srcValue()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    // Without player settings an empty string is converted, so the missing object is not
    // dereferenced. get_absoluteURL does the same.
    return ScriptingStringNew(settings != nullptr ? settings->GetSrcValue() : EngineString());
}

Ref<managed::String> Application_get_absoluteURL()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return ScriptingStringNew(settings != nullptr ? settings->GetAbsoluteURL() : EngineString());
}

void Application_Internal_ExternalCall(const managed::String* script)
{
    // No hosting page: the call is only logged.
    LogString(FormatString("External Call: %s", BindingStringArgument(script).c_str()).c_str());
}

Ref<managed::String> Application_get_velmoVersion()
{
    return ScriptingStringNew(kVelmoVersion);
}

int32_t Application_GetBuildVelmoVersion()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    // Returns 0 when there are no build settings, so a caller should not take 0 for a real
    // version.
    return settings != nullptr ? static_cast<int32_t>(settings->m_NumericVersion) : 0;
}

int32_t Application_GetNumericVelmoVersion(const managed::String* version)
{
    // Converted to a signed 32-bit value, the same return type as GetBuildVelmoVersion, so scripts
    // handle both numbers alike.
    return static_cast<int32_t>(VersionStringToNumber(BindingStringArgument(version)));
}

bool Application_get_webSecurityEnabled()
{
    return false;
}

Ref<managed::String> Application_get_webSecurityHostUrl()
{
    return ScriptingStringNew("");
}

void Application_OpenURL(const managed::String* url)
{
    // The converted string is a temporary that lives until this statement ends. The shell may use
    // the pointer during the call but must copy the text to keep it longer.
    GetPlayerShell().OpenURL(BindingStringArgument(url).c_str());
}

int32_t Application_get_targetFrameRate()
{
    return GetTargetFrameRate();
}

void Application_set_targetFrameRate(int32_t value)
{
    // Tells the shell too, which derives its frame interval from it.
    SetTargetFrameRate(value);
}

int32_t Application_get_systemLanguage()
{
    return GetPlayerShell().GetSystemLanguage();
}

int32_t Application_get_backgroundLoadingPriority()
{
    return GetPreloadManager().GetThreadPriority();
}

void Application_set_backgroundLoadingPriority(int32_t value)
{
    // Applied only while the loading thread runs.
    GetPreloadManager().SetThreadPriority(value);
}

int32_t Application_get_internetReachability()
{
    return GetPlayerShell().GetInternetReachability();
}

Ref<managed::Object> Application_RequestUserAuthorization(int32_t mode)
{
    // The script gets an operation it can wait on, not the decision itself. The reply comes in
    // through ReplyToUserAuthorizationRequest and the outcome is read with HasUserAuthorization,
    // all on the same manager.
    return CreateScriptingAsyncOperation(GetUserAuthorizationManager().RequestUserAuthorization(mode));
}

bool Application_HasUserAuthorization(int32_t mode)
{
    return GetUserAuthorizationManager().HasUserAuthorization(mode);
}

void Application_ReplyToUserAuthorizationRequest(bool reply, bool remember)
{
    GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(reply, remember);
}

int32_t Application_GetUserAuthorizationRequestMode_Internal()
{
    return GetUserAuthorizationManager().GetRequestMode();
}
} // namespace

// Hands over a queued request once. After a true result, further calls return false until a script
// captures again. On false the caller's request is left untouched, so its content must not be
// used.
bool TakeQueuedScreenshot(ScreenshotRequest& request)
{
    if (!s_HasScreenshot)
        return false;
    request = s_Screenshot;
    // Lowering the flag is enough to empty the slot. The old path and factor stay in s_Screenshot
    // but are not read again before the next capture overwrites them.
    s_HasScreenshot = false;
    return true;
}

// Ties the functions above to the managed methods of Application. They are local to this file, so
// a new one has to be bound here to be reachable by name. Properties are bound under their
// accessor names, with the get_ or set_ prefix. Parameter and return types must fit the managed
// declaration: strings arrive as managed::String pointers and objects go back as Ref.
void RegisterApplicationBindings()
{
    VELMO_BIND(Application, Quit, &Application_Quit);
    VELMO_BIND(Application, CancelQuit, &Application_CancelQuit);
    VELMO_BIND(Application, CommitSuicide, &Application_CommitSuicide);
    VELMO_BIND(Application, get_loadedLevel, &Application_get_loadedLevel);
    VELMO_BIND(Application, get_loadedLevelName, &Application_get_loadedLevelName);
    VELMO_BIND(Application, LoadLevelAsync, &Application_LoadLevelAsync);
    VELMO_BIND(Application, get_isLoadingLevel, &Application_get_isLoadingLevel);
    VELMO_BIND(Application, get_levelCount, &Application_get_levelCount);
    VELMO_BIND(Application, GetStreamProgressForLevelByName, &Application_GetStreamProgressForLevelByName);
    // The variants by name and by index are bound under different names because their arguments
    // differ: one takes a string pointer, the other an integer. Keep each name with its own
    // function, here and for CanStreamedLevelBeLoaded below.
    VELMO_BIND(Application, GetStreamProgressForLevel, &Application_GetStreamProgressForLevel);
    VELMO_BIND(Application, get_streamedBytes, &Application_get_streamedBytes);
    VELMO_BIND(Application, CanStreamedLevelBeLoadedByName, &Application_CanStreamedLevelBeLoadedByName);
    VELMO_BIND(Application, CanStreamedLevelBeLoaded, &Application_CanStreamedLevelBeLoaded);
    VELMO_BIND(Application, get_isPlaying, &Application_get_isPlaying);
    VELMO_BIND(Application, get_isEditor, &Application_get_isEditor);
    VELMO_BIND(Application, get_isWebPlayer, &Application_get_isWebPlayer);
    VELMO_BIND(Application, get_platform, &Application_get_platform);
    VELMO_BIND(Application, CaptureScreenshot, &Application_CaptureScreenshot);
    VELMO_BIND(Application, get_runInBackground, &Application_get_runInBackground);
    VELMO_BIND(Application, set_runInBackground, &Application_set_runInBackground);
    VELMO_BIND(Application, DontDestroyOnLoad, &Application_DontDestroyOnLoad);
    VELMO_BIND(Application, get_dataPath, &Application_get_dataPath);
    VELMO_BIND(Application, get_streamingAssetsPath, &Application_get_streamingAssetsPath);
    VELMO_BIND(Application, get_persistentDataPath, &Application_get_persistentDataPath);
    VELMO_BIND(Application, get_temporaryCachePath, &Application_get_temporaryCachePath);
    VELMO_BIND(Application, get_srcValue, &Application_get_srcValue);
    VELMO_BIND(Application, get_absoluteURL, &Application_get_absoluteURL);
    VELMO_BIND(Application, Internal_ExternalCall, &Application_Internal_ExternalCall);
    VELMO_BIND(Application, get_velmoVersion, &Application_get_velmoVersion);
    VELMO_BIND(Application, GetBuildVelmoVersion, &Application_GetBuildVelmoVersion);
    VELMO_BIND(Application, GetNumericVelmoVersion, &Application_GetNumericVelmoVersion);
    VELMO_BIND(Application, get_webSecurityEnabled, &Application_get_webSecurityEnabled);
    VELMO_BIND(Application, get_webSecurityHostUrl, &Application_get_webSecurityHostUrl);
    VELMO_BIND(Application, OpenURL, &Application_OpenURL);
    VELMO_BIND(Application, get_targetFrameRate, &Application_get_targetFrameRate);
    VELMO_BIND(Application, set_targetFrameRate, &Application_set_targetFrameRate);
    VELMO_BIND(Application, get_systemLanguage, &Application_get_systemLanguage);
    VELMO_BIND(Application, get_backgroundLoadingPriority, &Application_get_backgroundLoadingPriority);
    VELMO_BIND(Application, set_backgroundLoadingPriority, &Application_set_backgroundLoadingPriority);
    VELMO_BIND(Application, get_internetReachability, &Application_get_internetReachability);
    VELMO_BIND(Application, RequestUserAuthorization, &Application_RequestUserAuthorization);
    VELMO_BIND(Application, HasUserAuthorization, &Application_HasUserAuthorization);
    VELMO_BIND(Application, ReplyToUserAuthorizationRequest, &Application_ReplyToUserAuthorizationRequest);
    // The _Internal suffix is part of the bound name, as the Internal_ prefix is for ExternalCall,
    // so renaming either side alone breaks the match.
    VELMO_BIND(Application, GetUserAuthorizationRequestMode_Internal, &Application_GetUserAuthorizationRequestMode_Internal);
}
