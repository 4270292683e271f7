/*
 * Keeps the signatures of the engine entry points in list macros, so that one row per call serves
 * every expansion of the list. A row gives the managed class, the entry name and the native
 * signature, and the script classes reach it as a function of namespace EngineCall named
 * Class_Entry, such as AssetBundle_Unload. Control runs from a script-facing method through that
 * function into the engine, and the result comes back along the same path. CALL and LATER are
 * macro parameters, so whoever expands a list decides what each kind of row turns into.
 */
#pragma once

// Engine calls of VelmoEngine.Application, VelmoEngine.AsyncOperation and the asset-bundle classes (rows:
// EngineCallTable.h). The bridge registers the log callback's and AsyncOperation's rows; the player's bindings
// (Runtime/Player/Bindings) the other Application rows and AssetBundle's, hence LATER; AssetBundleCreateRequest's
// stay unbound (nothing makes such a request).

#include "ScriptApi/EngineCallTable.h"

// Row names must be unique within a class because they become function names, so overloads by
// level name carry the suffix ByName. All eight level-loading forms share the LoadLevelAsync row:
// LoadLevel(3) stands for (null, 3, false, true), and LoadLevelAdditiveAsync("Cave") for ("Cave",
// -1, true, false). Enums cross as int32_t, so ThreadPriority::High travels as 4 and WebCam with
// Microphone as 1 | 2 = 3; their numeric values are part of the contract. Each line but the last
// needs its trailing backslash, and a // comment inside the list would swallow the rows after it.
#define VELMO_APPLICATION_CALLS(CALL, LATER)                                                                        \
    LATER(Application, Quit, void())                                                                                \
    LATER(Application, CancelQuit, void())                                                                          \
    LATER(Application, CommitSuicide, void(int32_t mode))                                                           \
    LATER(Application, get_loadedLevel, int32_t())                                                                  \
    LATER(Application, get_loadedLevelName, Ref<String>())                                                          \
    LATER(Application, LoadLevelAsync,                                                                              \
          Ref<Obj>(const String* levelName, int32_t index, bool additive, bool mustCompleteNextFrame))              \
    LATER(Application, get_isLoadingLevel, bool())                                                                  \
    LATER(Application, get_levelCount, int32_t())                                                                   \
    LATER(Application, GetStreamProgressForLevelByName, float(const String* levelName))                             \
    LATER(Application, GetStreamProgressForLevel, float(int32_t levelIndex))                                        \
    LATER(Application, get_streamedBytes, int32_t())                                                                \
    LATER(Application, CanStreamedLevelBeLoadedByName, bool(const String* levelName))                               \
    LATER(Application, CanStreamedLevelBeLoaded, bool(int32_t levelIndex))                                          \
    LATER(Application, get_isPlaying, bool())                                                                       \
    LATER(Application, get_isEditor, bool())                                                                        \
    LATER(Application, get_isWebPlayer, bool())                                                                     \
    LATER(Application, get_platform, int32_t())                                                                     \
    LATER(Application, CaptureScreenshot, void(const String* filename, int32_t superSize))                          \
    LATER(Application, get_runInBackground, bool())                                                                 \
    LATER(Application, set_runInBackground, void(bool value))                                                       \
    LATER(Application, DontDestroyOnLoad, void(Obj* target))                                                        \
    LATER(Application, get_dataPath, Ref<String>())                                                                 \
    LATER(Application, get_streamingAssetsPath, Ref<String>())                                                      \
    LATER(Application, get_persistentDataPath, Ref<String>())                                                       \
    LATER(Application, get_temporaryCachePath, Ref<String>())                                                       \
    LATER(Application, get_srcValue, Ref<String>())                                                                 \
    LATER(Application, get_absoluteURL, Ref<String>())                                                              \
    LATER(Application, Internal_ExternalCall, void(const String* script))                                           \
    LATER(Application, get_velmoVersion, Ref<String>())                                                             \
    LATER(Application, GetBuildVelmoVersion, int32_t())                                                             \
    LATER(Application, GetNumericVelmoVersion, int32_t(const String* version))                                      \
    LATER(Application, get_webSecurityEnabled, bool())                                                              \
    LATER(Application, get_webSecurityHostUrl, Ref<String>())                                                       \
    LATER(Application, OpenURL, void(const String* url))                                                            \
    LATER(Application, get_targetFrameRate, int32_t())                                                              \
    LATER(Application, set_targetFrameRate, void(int32_t value))                                                    \
    LATER(Application, get_systemLanguage, int32_t())                                                              \
    CALL(Application, SetLogCallbackDefined, void(bool defined, bool threaded))                                     \
    LATER(Application, get_backgroundLoadingPriority, int32_t())                                                    \
    LATER(Application, set_backgroundLoadingPriority, void(int32_t value))                                          \
    LATER(Application, get_internetReachability, int32_t())                                                         \
    LATER(Application, RequestUserAuthorization, Ref<Obj>(int32_t mode))                                            \
    LATER(Application, HasUserAuthorization, bool(int32_t mode))                                                    \
    LATER(Application, ReplyToUserAuthorizationRequest, void(bool reply, bool remember))                            \
    LATER(Application, GetUserAuthorizationRequestMode_Internal, int32_t())

// Instance calls take the managed object itself as their first argument, not its native pointer.
// InternalDestroy is also handed to the finalizer helper as a function, so its signature has to
// keep fitting what that helper accepts. The LATER parameter has no row here but must stay, since
// every list goes through the same declaring macro, which supplies both.
#define VELMO_ASYNCOPERATION_CALLS(CALL, LATER)                                                                     \
    CALL(AsyncOperation, InternalDestroy, void(Obj* self))                                                          \
    CALL(AsyncOperation, get_isDone, bool(Obj* self))                                                               \
    CALL(AsyncOperation, get_progress, float(Obj* self))

// Objects come back as plain Ref<Obj>, and the wrappers in AsyncOperation.cpp narrow them to the
// managed type they promise. A bundle-creation request derives from AsyncOperation, so its isDone,
// progress and finalizer use the rows of the list above and need none here. AssetBundleRequest and
// ResourceRequest add no methods of their own and therefore have no rows.
#define VELMO_ASSETBUNDLE_CALLS(CALL, LATER)                                                                        \
    LATER(AssetBundleCreateRequest, get_assetBundle, Ref<Obj>(Obj* self))                                           \
    LATER(AssetBundleCreateRequest, DisableCompatibilityChecks, void(Obj* self))                                    \
    LATER(AssetBundle, get_mainAsset, Ref<Obj>(Obj* self))                                                          \
    LATER(AssetBundle, Unload, void(Obj* self, bool unloadAllLoadedObjects))

// These lines come after the lists they expand, and each pairs a list with the name of its table.
// A new row needs nothing more here, while a new list needs a line of its own, or its functions
// are never declared and the wrappers calling them do not compile. The signature of a row is thus
// the one the wrappers are compiled against: changing a parameter means changing the calling
// wrapper as well.
VELMO_DECLARE_ENGINE_CALLS(VELMO_APPLICATION_CALLS, kApplicationCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_ASYNCOPERATION_CALLS, kAsyncOperationCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_ASSETBUNDLE_CALLS, kAssetBundleCalls)
