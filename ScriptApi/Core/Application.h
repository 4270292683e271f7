#pragma once

// Application: levels, paths, platform and version, quitting, URLs, calls into a hosting page, user authorization
// and the log-callback registry. A static class: every member is an engine call of ApplicationCalls.h except the
// level-loading family (fixed arguments), the script-call text builder and the log-callback registry.

#include "ScriptApi/Core/AsyncOperation.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

enum class NetworkReachability : int32_t
{
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

enum class ThreadPriority : int32_t
{
    Low = 0,
    BelowNormal = 1,
    Normal = 2,
    High = 4,
};

// Bits of the capture devices a script asks to use.
enum class UserAuthorization : int32_t
{
    WebCam = 1,
    Microphone = 2,
};

class Application : public managed::Object
{
    VELMO_MEMBERS(Application)
    VELMO_STATIC_FIELDS(0, s_LogCallback)
    VELMO_METHODS(Quit, CancelQuit)
    VELMO_GETTERS(loadedLevel, loadedLevelName, isLoadingLevel, levelCount)
    VELMO_OVERLOADS(LoadLevel, void(int32_t), void(managed::Ref<managed::String>))
    VELMO_OVERLOADS(LoadLevelAsync, managed::Ref<AsyncOperation>(int32_t), managed::Ref<AsyncOperation>(managed::Ref<managed::String>))
    VELMO_OVERLOADS(LoadLevelAdditiveAsync, managed::Ref<AsyncOperation>(int32_t), managed::Ref<AsyncOperation>(managed::Ref<managed::String>))
    VELMO_OVERLOADS(LoadLevelAdditive, void(int32_t), void(managed::Ref<managed::String>))
    VELMO_OVERLOADS(GetStreamProgressForLevel, float(int32_t), float(managed::Ref<managed::String>))
    VELMO_GETTERS(streamedBytes)
    VELMO_OVERLOADS(CanStreamedLevelBeLoaded, bool(int32_t), bool(managed::Ref<managed::String>))
    VELMO_GETTERS(isPlaying, isEditor, isPlayer, isWebPlayer, platform)
    VELMO_OVERLOADS(CaptureScreenshot, void(managed::Ref<managed::String>), void(managed::Ref<managed::String>, int32_t))
    VELMO_PROPERTIES(runInBackground)
    VELMO_METHODS(DontDestroyOnLoad)
    VELMO_GETTERS(dataPath, streamingAssetsPath, persistentDataPath, temporaryCachePath, srcValue, absoluteURL,
        absoluteUrl, velmoVersion)
    VELMO_METHODS(GetBuildVelmoVersion, GetNumericVelmoVersion)
    VELMO_GETTERS(webSecurityEnabled, webSecurityHostUrl)
    VELMO_METHODS(OpenURL)
    VELMO_PROPERTIES(targetFrameRate)
    VELMO_GETTERS(systemLanguage)
    VELMO_PROPERTIES(backgroundLoadingPriority)
    VELMO_GETTERS(internetReachability)
    VELMO_METHODS(ExternalCall, ExternalEval, BuildInvocationForArguments, ObjectToJSString, RequestUserAuthorization,
        HasUserAuthorization, ReplyToUserAuthorizationRequest, GetUserAuthorizationRequestMode, RegisterLogCallback,
        RegisterLogCallbackThreaded, CallLogCallback)
public:
    using String = managed::String;
    template <class T>
    using Ref = managed::Ref<T>;

    // Message text, stack-trace text, kind.
    using LogCallback = managed::Func<void(Ref<String>, Ref<String>, LogType)>;

    static void Quit();
    static void CancelQuit();
    static int32_t get_loadedLevel();
    static Ref<String> get_loadedLevelName();
    static bool get_isLoadingLevel();
    static int32_t get_levelCount();

    // Every form is the engine's LoadLevelAsync(name or null, index or -1, additive, must complete next frame):
    // the synchronous ones complete in the next frame and drop the operation.
    static void LoadLevel(int32_t index);
    static void LoadLevel(Ref<String> name);
    static Ref<AsyncOperation> LoadLevelAsync(int32_t index);
    static Ref<AsyncOperation> LoadLevelAsync(Ref<String> levelName);
    static Ref<AsyncOperation> LoadLevelAdditiveAsync(int32_t index);
    static Ref<AsyncOperation> LoadLevelAdditiveAsync(Ref<String> levelName);
    static void LoadLevelAdditive(int32_t index);
    static void LoadLevelAdditive(Ref<String> name);

    static float GetStreamProgressForLevel(int32_t levelIndex);
    static float GetStreamProgressForLevel(Ref<String> levelName);
    static int32_t get_streamedBytes();
    static bool CanStreamedLevelBeLoaded(int32_t levelIndex);
    static bool CanStreamedLevelBeLoaded(Ref<String> levelName);

    static bool get_isPlaying();
    static bool get_isEditor();
    static bool get_isPlayer();  // not the editor
    static bool get_isWebPlayer();
    static int32_t get_platform();
    static void CaptureScreenshot(Ref<String> filename);
    static void CaptureScreenshot(Ref<String> filename, int32_t superSize);
    static bool get_runInBackground();
    static void set_runInBackground(bool value);
    static void DontDestroyOnLoad(Ref<VelmoEngine::Object> target);

    static Ref<String> get_dataPath();
    static Ref<String> get_streamingAssetsPath();
    static Ref<String> get_persistentDataPath();
    static Ref<String> get_temporaryCachePath();
    static Ref<String> get_srcValue();
    static Ref<String> get_absoluteURL();
    static Ref<String> get_absoluteUrl();  // the older name of absoluteURL
    static Ref<String> get_velmoVersion();
    static int32_t GetBuildVelmoVersion();
    static int32_t GetNumericVelmoVersion(Ref<String> version);
    static bool get_webSecurityEnabled();
    static Ref<String> get_webSecurityHostUrl();
    static void OpenURL(Ref<String> url);
    static int32_t get_targetFrameRate();
    static void set_targetFrameRate(int32_t value);
    static int32_t get_systemLanguage();
    static ThreadPriority get_backgroundLoadingPriority();
    static void set_backgroundLoadingPriority(ThreadPriority value);
    static NetworkReachability get_internetReachability();

    // One line of page script: the function called with every argument rendered by ObjectToJSString.
    static void ExternalCall(Ref<String> functionName, Ref<managed::ArrayBase> args);
    // The script with a ';' appended when it is not empty and does not end in one.
    static void ExternalEval(Ref<String> script);
    // "name(a, b);" (a null argument array gives "name();").
    static Ref<String> BuildInvocationForArguments(Ref<String> functionName, Ref<managed::ArrayBase> args);
    // One value as page script: "null"; strings escaped and double-quoted; integers as they are; floats in the
    // invariant format; arrays and array lists as "new Array(...)"; anything else as its text, quoted.
    static Ref<String> ObjectToJSString(Ref<managed::Object> value);

    static Ref<AsyncOperation> RequestUserAuthorization(UserAuthorization mode);
    static bool HasUserAuthorization(UserAuthorization mode);
    static void ReplyToUserAuthorizationRequest(bool reply);
    static UserAuthorization GetUserAuthorizationRequestMode();

    // Stores the callback (null clears it) and tells the engine whether one exists; the threaded form lets the
    // engine call it from any thread.
    static void RegisterLogCallback(Ref<LogCallback> handler);
    static void RegisterLogCallbackThreaded(Ref<LogCallback> handler);
    // Called by the engine by name for every message; does nothing without a callback. The callback's
    // exceptions propagate to the engine's call.
    static void CallLogCallback(Ref<String> logString, Ref<String> stackTrace, LogType type);

    // The static field behind the registration; the registration functions guard it.
    static Ref<LogCallback> s_LogCallback;
};

// One entry of the download cache.
struct CacheIndex
{
    VELMO_MEMBERS(CacheIndex)
    VELMO_FIELDS(managed::kFieldPublic, name, bytesUsed, expires)
    managed::Ref<managed::String> name;
    int32_t bytesUsed = 0;
    int32_t expires = 0;
};

} // namespace VelmoEngine
