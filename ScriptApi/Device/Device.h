#pragma once

// The device classes: SystemInfo (identity and capabilities), iPhone (generation), Handheld (full-screen movies),
// the on-screen keyboard (TouchScreenKeyboard and its older twin iPhoneKeyboard), LocalNotification and
// SystemClock. Their engine side is the application shell's.

#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/DateTime.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

enum class DeviceType : int32_t
{
    Unknown = 0,
    Handheld = 1,
    Console = 2,
    Desktop = 3,
};

enum class NPOTSupport : int32_t
{
    None = 0,
    Restricted = 1,
    Full = 2,
};

class SystemInfo : public managed::Object
{
    VELMO_MEMBERS(SystemInfo)
    VELMO_GETTERS(operatingSystem, graphicsDeviceVersion, graphicsShaderLevel, npotSupport, deviceUniqueIdentifier,
        deviceName, deviceModel, deviceType)
public:
    static managed::Ref<managed::String> get_operatingSystem();
    static managed::Ref<managed::String> get_graphicsDeviceVersion();
    static int32_t get_graphicsShaderLevel();
    static NPOTSupport get_npotSupport();
    static managed::Ref<managed::String> get_deviceUniqueIdentifier();
    static managed::Ref<managed::String> get_deviceName();
    static managed::Ref<managed::String> get_deviceModel();
    static DeviceType get_deviceType();
};

// The device generation the shell derives from the model identifier (0: unknown).
class iPhone : public managed::Object
{
    VELMO_MEMBERS(iPhone)
    VELMO_GETTERS(generation)

public:
    static int32_t get_generation();
};

enum class FullScreenMovieControlMode : int32_t
{
    Full = 0,
    Minimal = 1,
    CancelOnInput = 2,
    Hidden = 3,
};

enum class FullScreenMovieScalingMode : int32_t
{
    None = 0,
    AspectFit = 1,
    AspectFill = 2,
    Fill = 3,
};

class Handheld : public managed::Object
{
    VELMO_MEMBERS(Handheld)
    VELMO_METHODS(PlayFullScreenMovie)

public:
    static bool PlayFullScreenMovie(managed::Ref<managed::String> path, Color bgColor,
                                    FullScreenMovieControlMode controlMode, FullScreenMovieScalingMode scalingMode);
};

enum class TouchScreenKeyboardType : int32_t
{
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
};

// The construction record handed to the engine by reference: the keyboard type, then four flags of 1 or 0.
struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    VELMO_MEMBERS(TouchScreenKeyboard_InternalConstructorHelperArguments)
    VELMO_FIELDS(0, keyboardType, autocorrection, multiline, secure, alert)
    uint32_t keyboardType = 0;
    uint32_t autocorrection = 0;
    uint32_t multiline = 0;
    uint32_t secure = 0;
    uint32_t alert = 0;
};

class TouchScreenKeyboard : public managed::Object
{
    VELMO_MEMBERS(TouchScreenKeyboard)
    VELMO_METHOD_AS(ctor, ".ctor")
    VELMO_OVERLOADS(Open, managed::Ref<TouchScreenKeyboard>(managed::Ref<managed::String>, TouchScreenKeyboardType, bool, bool, bool),
        managed::Ref<TouchScreenKeyboard>(managed::Ref<managed::String>, TouchScreenKeyboardType, bool, bool, bool, bool, managed::Ref<managed::String>))
    VELMO_GETTERS(text, done, wasCanceled, visible)
    VELMO_SETTERS(active, hideInput)

public:
    void* m_Ptr = nullptr;  // the engine's keyboard record; the first member

    // The managed constructor: shows the keyboard with these values.
    void ctor(managed::Ref<managed::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection,
              bool multiline, bool secure, bool alert, managed::Ref<managed::String> textPlaceholder);
    static managed::Ref<TouchScreenKeyboard> Open(managed::Ref<managed::String> text, TouchScreenKeyboardType keyboardType,
                                                  bool autocorrection, bool multiline, bool secure);
    static managed::Ref<TouchScreenKeyboard> Open(managed::Ref<managed::String> text, TouchScreenKeyboardType keyboardType,
                                                  bool autocorrection, bool multiline, bool secure, bool alert,
                                                  managed::Ref<managed::String> textPlaceholder);
    managed::Ref<managed::String> get_text();
    bool get_done();
    bool get_wasCanceled();
    static bool get_visible();
    void set_active(bool value);
    static void set_hideInput(bool value);

    TouchScreenKeyboard();
    void Finalize() override;
};

class iPhoneKeyboard : public managed::Object
{
public:
    void* m_Ptr = nullptr;  // the engine's keyboard record; the first member
    iPhoneKeyboard();
    void Finalize() override;
};

class LocalNotification : public managed::Object
{
    VELMO_MEMBERS(LocalNotification)
    VELMO_METHOD_AS(ctor, ".ctor")
    VELMO_SETTERS(fireDate, alertBody)

public:
    void* m_Ptr = nullptr;  // the engine's notification holder; the first member

    // The managed constructor: the engine makes the holder.
    void ctor();
    // Seconds since 1 January 2001 00:00:00 universal time go to the engine.
    void set_fireDate(managed::DateTime value);
    void set_alertBody(managed::Ref<managed::String> value);

    // The ticks of 1 January 2001 00:00:00 universal time.
    static int64_t GetReferenceDateTicks();

    LocalNotification();
    void Finalize() override;
};

class SystemClock : public managed::Object
{
    VELMO_MEMBERS(SystemClock)
    VELMO_GETTERS(now)

public:
    // The class library's current local date-time.
    static managed::DateTime get_now();
};

} // namespace VelmoEngine
