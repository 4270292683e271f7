/*
 * Connects the script-facing device classes to engine calls, converting enums, flags and dates to
 * the plain values those calls take. Keyboards and notifications hold an engine record in m_Ptr:
 * the C++ constructor registers the object for finalization, ctor, where there is one, asks the
 * engine to set the record up, and Finalize hands it to the matching destroy call. SystemInfo,
 * iPhone, Handheld and SystemClock have only static members and keep no state. DeclareDevice
 * registers the types with the managed image.
 */
#include "ScriptApi/Device/Device.h"

#include "ScriptApi/Device/DeviceCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::Ref;
using managed::String;
namespace ec = EngineCall;

Ref<String> SystemInfo::get_operatingSystem() { return ec::SystemInfo_get_operatingSystem(); }
Ref<String> SystemInfo::get_graphicsDeviceVersion() { return ec::SystemInfo_get_graphicsDeviceVersion(); }
int32_t SystemInfo::get_graphicsShaderLevel() { return ec::SystemInfo_get_graphicsShaderLevel(); }
// The cast does not check the range, so the enum's numbers must agree with the engine's; an
// unlisted number would pass through unchanged.
NPOTSupport SystemInfo::get_npotSupport() { return static_cast<NPOTSupport>(ec::SystemInfo_get_npotSupport()); }
Ref<String> SystemInfo::get_deviceUniqueIdentifier() { return ec::SystemInfo_get_deviceUniqueIdentifier(); }
Ref<String> SystemInfo::get_deviceName() { return ec::SystemInfo_get_deviceName(); }
Ref<String> SystemInfo::get_deviceModel() { return ec::SystemInfo_get_deviceModel(); }
DeviceType SystemInfo::get_deviceType() { return static_cast<DeviceType>(ec::SystemInfo_get_deviceType()); }

int32_t iPhone::get_generation() { return ec::iPhone_get_generation(); }

bool Handheld::PlayFullScreenMovie(Ref<String> path, Color bgColor, FullScreenMovieControlMode controlMode,
                                   FullScreenMovieScalingMode scalingMode)
{
    // The colour goes by address of this call's own copy, which is gone once the method returns.
    // The two modes travel as their plain numbers.
    return ec::Handheld_INTERNAL_CALL_PlayFullScreenMovie(path.Get(), &bgColor, static_cast<int32_t>(controlMode),
                                                          static_cast<int32_t>(scalingMode));
}

// Registration happens when the object is made, before ctor runs, so Finalize can meet an m_Ptr
// that is still null.
TouchScreenKeyboard::TouchScreenKeyboard() { RegisterForFinalization(); }

void TouchScreenKeyboard::ctor(Ref<String> text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                               bool multiline, bool secure, bool alert, Ref<String> textPlaceholder)
{
    // The engine reads this record by layout, so the fields and their order must stay in step with
    // it. Each flag is widened to a 32-bit 1 or 0, and the two texts go separately.
    TouchScreenKeyboard_InternalConstructorHelperArguments arguments;
    arguments.keyboardType = static_cast<uint32_t>(keyboardType);
    arguments.autocorrection = autocorrection ? 1u : 0u;
    arguments.multiline = multiline ? 1u : 0u;
    arguments.secure = secure ? 1u : 0u;
    arguments.alert = alert ? 1u : 0u;
    ec::TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper(this, &arguments, text.Get(),
                                                                          textPlaceholder.Get());
}

Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(Ref<String> text, TouchScreenKeyboardType keyboardType,
                                                   bool autocorrection, bool multiline, bool secure)
{
    // The short form means no alert style and an empty, not null, placeholder.
    return Open(text, keyboardType, autocorrection, multiline, secure, false, detail::Str(""));
}

Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(Ref<String> text, TouchScreenKeyboardType keyboardType,
                                                   bool autocorrection, bool multiline, bool secure, bool alert,
                                                   Ref<String> textPlaceholder)
{
    // Two steps, because the C++ constructor takes no values and does not call the engine; the
    // keyboard is set up only in ctor.
    Ref<TouchScreenKeyboard> keyboard = managed::New<TouchScreenKeyboard>();
    keyboard->ctor(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
    return keyboard;
}

Ref<String> TouchScreenKeyboard::get_text() { return ec::TouchScreenKeyboard_get_text(this); }
bool TouchScreenKeyboard::get_done() { return ec::TouchScreenKeyboard_get_done(this); }
bool TouchScreenKeyboard::get_wasCanceled() { return ec::TouchScreenKeyboard_get_wasCanceled(this); }
// Visibility, like hideInput below, concerns no single keyboard, so no object is passed.
bool TouchScreenKeyboard::get_visible() { return ec::TouchScreenKeyboard_get_visible(); }
void TouchScreenKeyboard::set_active(bool value) { ec::TouchScreenKeyboard_set_active(this, value); }
void TouchScreenKeyboard::set_hideInput(bool value) { ec::TouchScreenKeyboard_set_hideInput(value); }

void TouchScreenKeyboard::Finalize()
{
    // Each class must pass its own destroy call, since the handle itself is an untyped pointer.
    detail::FinalizeNativeHandle(this, m_Ptr, ec::TouchScreenKeyboard_Destroy, "TouchScreenKeyboard");
}

iPhoneKeyboard::iPhoneKeyboard() { RegisterForFinalization(); }

void iPhoneKeyboard::Finalize()
{
    detail::FinalizeNativeHandle(this, m_Ptr, ec::iPhoneKeyboard_Destroy, "iPhoneKeyboard");
}

LocalNotification::LocalNotification() { RegisterForFinalization(); }

// Has to run before the setters, which rely on the holder the engine makes here.
void LocalNotification::ctor() { ec::LocalNotification_InitWrapper(this); }

int64_t LocalNotification::GetReferenceDateTicks()
{
    // Computed on the first call and kept; C++ makes the initialisation of a local static safe
    // against concurrent first calls.
    static const int64_t s_Ticks = managed::DateTime(2001, 1, 1, 0, 0, 0, managed::DateTimeKind::Utc).get_Ticks();
    return s_Ticks;
}

void LocalNotification::set_fireDate(managed::DateTime value)
{
    // The value is converted to universal time first because the reference is universal; otherwise
    // the result would be off by the local offset. Subtracting as integers keeps full precision,
    // as whole tick counts of this size exceed what a double holds exactly.
    const int64_t ticks = value.ToUniversalTime().get_Ticks() - GetReferenceDateTicks();
    // A tick is 100 nanoseconds, so ten million make a second: 00:01:30 on the reference day is
    // 900,000,000 ticks and gives 90.0. Dates before the reference give negative seconds.
    ec::LocalNotification_SetFireDate(this, static_cast<double>(ticks) / 10'000'000.0);
}

void LocalNotification::set_alertBody(Ref<String> value) { ec::LocalNotification_set_alertBody(this, value.Get()); }

void LocalNotification::Finalize()
{
    detail::FinalizeNativeHandle(this, m_Ptr, ec::LocalNotification_Destroy, "LocalNotification");
}

managed::DateTime SystemClock::get_now() { return managed::DateTime::get_Now(); }

// Enum names and values are listed by hand, so a new enumerator in the header must be added here
// as well for scripts to see it. Classes with a member list take their members from it through
// Members().
void DeclareDevice(managed::Image& image)
{
    managed::ClassBuilder<DeviceType>(image, kNs, "DeviceType")
        .EnumValue("Unknown", DeviceType::Unknown)
        .EnumValue("Handheld", DeviceType::Handheld)
        .EnumValue("Console", DeviceType::Console)
        .EnumValue("Desktop", DeviceType::Desktop);
    managed::ClassBuilder<NPOTSupport>(image, kNs, "NPOTSupport")
        .EnumValue("None", NPOTSupport::None)
        .EnumValue("Restricted", NPOTSupport::Restricted)
        .EnumValue("Full", NPOTSupport::Full);
    using S = SystemInfo;
    managed::ClassBuilder<S>(image, kNs, "SystemInfo", managed::kClassSealed).Members();
    managed::ClassBuilder<iPhone>(image, kNs, "iPhone", managed::kClassSealed).Members();
    managed::ClassBuilder<FullScreenMovieControlMode>(image, kNs, "FullScreenMovieControlMode")
        .EnumValue("Full", FullScreenMovieControlMode::Full)
        .EnumValue("Minimal", FullScreenMovieControlMode::Minimal)
        .EnumValue("CancelOnInput", FullScreenMovieControlMode::CancelOnInput)
        .EnumValue("Hidden", FullScreenMovieControlMode::Hidden);
    managed::ClassBuilder<FullScreenMovieScalingMode>(image, kNs, "FullScreenMovieScalingMode")
        .EnumValue("None", FullScreenMovieScalingMode::None)
        .EnumValue("AspectFit", FullScreenMovieScalingMode::AspectFit)
        .EnumValue("AspectFill", FullScreenMovieScalingMode::AspectFill)
        .EnumValue("Fill", FullScreenMovieScalingMode::Fill);
    managed::ClassBuilder<Handheld>(image, kNs, "Handheld", managed::kClassSealed).Members();
    managed::ClassBuilder<TouchScreenKeyboardType>(image, kNs, "TouchScreenKeyboardType")
        .EnumValue("Default", TouchScreenKeyboardType::Default)
        .EnumValue("ASCIICapable", TouchScreenKeyboardType::ASCIICapable)
        .EnumValue("NumbersAndPunctuation", TouchScreenKeyboardType::NumbersAndPunctuation)
        .EnumValue("URL", TouchScreenKeyboardType::URL)
        .EnumValue("NumberPad", TouchScreenKeyboardType::NumberPad)
        .EnumValue("PhonePad", TouchScreenKeyboardType::PhonePad)
        .EnumValue("NamePhonePad", TouchScreenKeyboardType::NamePhonePad)
        .EnumValue("EmailAddress", TouchScreenKeyboardType::EmailAddress);
    using A = TouchScreenKeyboard_InternalConstructorHelperArguments;
    // Registered like a class because the record has a managed counterpart whose fields come from
    // the same list.
    managed::ClassBuilder<A>(image, kNs, "TouchScreenKeyboard_InternalConstructorHelperArguments").Members();
    using K = TouchScreenKeyboard;
    managed::ClassBuilder<K>(image, kNs, "TouchScreenKeyboard", managed::kClassSealed).Members();
    // No Members() here, as the class has no member list; it is registered by name alone.
    managed::ClassBuilder<iPhoneKeyboard>(image, kNs, "iPhoneKeyboard", managed::kClassSealed);
    using L = LocalNotification;
    managed::ClassBuilder<L>(image, kNs, "LocalNotification", managed::kClassSealed).Members();
    managed::ClassBuilder<SystemClock>(image, kNs, "SystemClock", managed::kClassSealed).Members();
}

} // namespace VelmoEngine
