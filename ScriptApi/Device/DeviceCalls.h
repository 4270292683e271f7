/*
 * Turns six lists of device calls into managed stubs and table rows, so the device API can call
 * functions that are registered by name. A list is expanded once with the stub macro and once with
 * the row macros, which keeps a stub and its row on the same name and signature. The rows are all
 * LATER, so FindUnmatchedRegistrations accepts them while they are unregistered and reports one
 * that has been registered.
 */
#pragma once

// Engine calls of the device classes (rows: EngineCallTable.h). LATER: the application shell binds them.

#include "ScriptApi/Device/Device.h"
#include "ScriptApi/EngineCallTable.h"

// CALL is unused in this list but has to stay a parameter, because VELMO_DECLARE_ENGINE_CALLS
// passes two macros to its list. The get_deviceName row, for example, yields the stub
// SystemInfo_get_deviceName, bound by the name "VelmoEngine.SystemInfo::get_deviceName".
#define VELMO_SYSTEMINFO_CALLS(CALL, LATER)                                                                         \
    LATER(SystemInfo, get_operatingSystem, Ref<String>())                                                           \
    LATER(SystemInfo, get_graphicsDeviceVersion, Ref<String>())                                                     \
    LATER(SystemInfo, get_graphicsShaderLevel, int32_t())                                                           \
    LATER(SystemInfo, get_npotSupport, int32_t())                                                                   \
    LATER(SystemInfo, get_deviceUniqueIdentifier, Ref<String>())                                                    \
    LATER(SystemInfo, get_deviceName, Ref<String>())                                                                \
    LATER(SystemInfo, get_deviceModel, Ref<String>())                                                               \
    LATER(SystemInfo, get_deviceType, int32_t())

#define VELMO_IPHONE_CALLS(CALL, LATER) LATER(iPhone, get_generation, int32_t())

// The commas inside the signature do not split it, since the stub and row macros take it as
// variadic arguments.
#define VELMO_HANDHELD_CALLS(CALL, LATER)                                                                           \
    LATER(Handheld, INTERNAL_CALL_PlayFullScreenMovie,                                                              \
          bool(const String* path, const Color* bgColor, int32_t controlMode, int32_t scalingMode))

// Rows with a self parameter act on one keyboard object; get_visible and set_hideInput have none
// and work without an instance. Adding or dropping self changes the signature, and a function of
// the old signature then no longer compiles in RegisterEngineCall.
#define VELMO_TOUCHSCREENKEYBOARD_CALLS(CALL, LATER)                                                                \
    LATER(TouchScreenKeyboard, TouchScreenKeyboard_InternalConstructorHelper,                                       \
          void(Obj* self, const TouchScreenKeyboard_InternalConstructorHelperArguments* arguments, const String* text, \
               const String* textPlaceholder))                                                                      \
    LATER(TouchScreenKeyboard, Destroy, void(Obj* self))                                                            \
    LATER(TouchScreenKeyboard, get_text, Ref<String>(Obj* self))                                                    \
    LATER(TouchScreenKeyboard, get_done, bool(Obj* self))                                                           \
    LATER(TouchScreenKeyboard, get_wasCanceled, bool(Obj* self))                                                    \
    LATER(TouchScreenKeyboard, get_visible, bool())                                                                 \
    LATER(TouchScreenKeyboard, set_active, void(Obj* self, bool value))                                             \
    LATER(TouchScreenKeyboard, set_hideInput, void(bool value))

// Destroy needs its own row beside the one of TouchScreenKeyboard: the class is part of the bound
// name, so registering one does not bind the other.
#define VELMO_IPHONEKEYBOARD_CALLS(CALL, LATER) LATER(iPhoneKeyboard, Destroy, void(Obj* self))

// The fire date crosses as a double count of seconds, so no managed date type enters the
// signature.
#define VELMO_LOCALNOTIFICATION_CALLS(CALL, LATER)                                                                  \
    LATER(LocalNotification, InitWrapper, void(Obj* self))                                                          \
    LATER(LocalNotification, SetFireDate, void(Obj* self, double secondsSinceReferenceDate))                        \
    LATER(LocalNotification, set_alertBody, void(Obj* self, const String* text))                                    \
    LATER(LocalNotification, Destroy, void(Obj* self))

// These lines stand outside any namespace because the macro opens VelmoEngine::EngineCall itself.
// The second argument names the row array; with Table appended, as in kHandheldCallsTable, it
// names the object that links the rows into the global list.
VELMO_DECLARE_ENGINE_CALLS(VELMO_SYSTEMINFO_CALLS, kSystemInfoCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_IPHONE_CALLS, kiPhoneCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_HANDHELD_CALLS, kHandheldCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_TOUCHSCREENKEYBOARD_CALLS, kTouchScreenKeyboardCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_IPHONEKEYBOARD_CALLS, kiPhoneKeyboardCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_LOCALNOTIFICATION_CALLS, kLocalNotificationCalls)
