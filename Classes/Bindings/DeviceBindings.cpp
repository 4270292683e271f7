// The device classes' bindings (see DeviceBindings.h).
#include "Classes/Bindings/DeviceBindings.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/Velmo/DeviceInfo.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "ScriptApi/Core/NotificationServicesCalls.h"
#include "ScriptApi/Device/Device.h"
#include "ScriptApi/Device/DeviceCalls.h"

using managed::Ref;

namespace
{
// Connects script calls for full-screen movies, the on-screen keyboard, the device generation and
// local notifications to native code. Keyboard and notification objects own a native record
// through their m_Ptr: the constructor helpers fill it, the Destroy functions free and clear it,
// and the keyboard's accessors accept an object without one. Movies go through the one player
// pointer held here, which stays null until SetFullScreenMoviePlayer sets it.
// RegisterDeviceScriptBindings ties the functions to their script names.
FullScreenMoviePlayer s_MoviePlayer = nullptr;

// The answer is true whether or not the shell plays the movie.
bool Handheld_INTERNAL_CALL_PlayFullScreenMovie(const managed::String* path, const VelmoEngine::Color* background,
                                                int32_t controlMode, int32_t scalingMode)
{
    const EngineString file = BindingStringArgument(path);
    // The cast reads the script's colour as a ColorRGBAf, so both types must keep the same layout.
    // Without a colour the background is opaque black.
    const ColorRGBA32 color = background != nullptr
                                  ? MovieBackgroundColor(*reinterpret_cast<const ColorRGBAf*>(background))
                                  : ColorRGBA32(0, 0, 0, 255);
    // The player gets a pointer into a local string, valid only until this function returns.
    if (s_MoviePlayer != nullptr)
        s_MoviePlayer(file.c_str(), color, controlMode, scalingMode);
    return true;
}

// The keyboard record of a managed keyboard (its first field); null for a
// null or foreign object and for a disposed keyboard.
template<class Handle>
KeyboardRequest* KeyboardRecord(managed::Object* self)
{
    // The dynamic_cast turns both a null and a foreign object into null. The cast of m_Ptr is
    // unchecked, so nothing but a KeyboardRequest may be stored there.
    Handle* handle = dynamic_cast<Handle*>(self);
    return handle != nullptr ? static_cast<KeyboardRequest*>(handle->m_Ptr) : nullptr;
}

template<class Handle>
void DestroyKeyboardRecord(managed::Object* self)
{
    if (Handle* handle = dynamic_cast<Handle*>(self); handle != nullptr && handle->m_Ptr != nullptr)
    {
        // Uses kMemInput, the label the constructor helper allocates with; change the two
        // together.
        VELMO_DELETE(static_cast<KeyboardRequest*>(handle->m_Ptr), kMemInput);
        // Clearing the pointer makes a second Destroy do nothing and lets the accessors see the
        // keyboard as disposed.
        handle->m_Ptr = nullptr;
    }
}

// The record shows the one platform keyboard at once; a second keyboard
// re-shows it with its own parameters.
void TouchScreenKeyboard_InternalConstructorHelper(
    managed::Object* self, const VelmoEngine::TouchScreenKeyboard_InternalConstructorHelperArguments* arguments,
    const managed::String* text, const managed::String* placeholder)
{
    auto* handle = dynamic_cast<VelmoEngine::TouchScreenKeyboard*>(self);
    // A null or foreign object, or missing arguments, raises before anything is allocated, so no
    // record is left without an owner.
    if (handle == nullptr || arguments == nullptr)
        RaiseNullReferenceException();
    const EngineString shownText = BindingStringArgument(text);
    const EngineString shownPlaceholder = BindingStringArgument(placeholder);
    auto* record = VELMO_NEW(KeyboardRequest, kMemInput)(shownText.c_str(), static_cast<int>(arguments->keyboardType),
                                       arguments->autocorrection != 0, arguments->multiline != 0,
                                       arguments->secure != 0, arguments->alert != 0, shownPlaceholder.c_str());
    // The new record is complete before the old one goes, so m_Ptr still points to a live record
    // if building the new one throws. From here the handle owns the new record until Destroy.
    VELMO_DELETE(static_cast<KeyboardRequest*>(handle->m_Ptr), kMemInput);
    handle->m_Ptr = record;
}

void TouchScreenKeyboard_Destroy(managed::Object* self)
{
    DestroyKeyboardRecord<VelmoEngine::TouchScreenKeyboard>(self);
}

// The same; a null object, which managed code never passes, is not touched either.
void iPhoneKeyboard_Destroy(managed::Object* self)
{
    DestroyKeyboardRecord<VelmoEngine::iPhoneKeyboard>(self);
}

// A disposed keyboard gives an empty string, not an exception.
Ref<managed::String> TouchScreenKeyboard_get_text(managed::Object* self)
{
    KeyboardRequest* record = KeyboardRecord<VelmoEngine::TouchScreenKeyboard>(self);
    return ScriptingStringNew(record != nullptr ? record->GetText() : std::string());
}

// Takes no keyboard object: the setting belongs to the platform keyboard and so is shared by all
// records.
void TouchScreenKeyboard_set_hideInput(bool value)
{
    KeyboardSetInputHidden(value);
}

void TouchScreenKeyboard_set_active(managed::Object* self, bool value)
{
    if (KeyboardRequest* record = KeyboardRecord<VelmoEngine::TouchScreenKeyboard>(self))
        record->SetActive(value);
}

// Without a record this answers false, so a disposed keyboard reads as not done; get_wasCanceled
// follows the same rule.
bool TouchScreenKeyboard_get_done(managed::Object* self)
{
    KeyboardRequest* record = KeyboardRecord<VelmoEngine::TouchScreenKeyboard>(self);
    return record != nullptr && record->IsDone();
}

bool TouchScreenKeyboard_get_wasCanceled(managed::Object* self)
{
    KeyboardRequest* record = KeyboardRecord<VelmoEngine::TouchScreenKeyboard>(self);
    return record != nullptr && record->WasCanceled();
}

// Asks the platform keyboard itself, so the answer doesn't depend on which script object showed
// it.
bool TouchScreenKeyboard_get_visible()
{
    return KeyboardIsActive();
}

// A local notification's holder: the platform object, none while the
// platform has no local-notification class.
struct LocalNotificationHolder
{
    void* notification = nullptr;
};

// Null for a null or foreign object and for a notification without a holder, so callers test the
// result before they use it.
LocalNotificationHolder* NotificationHolder(managed::Object* self)
{
    auto* handle = dynamic_cast<VelmoEngine::LocalNotification*>(self);
    return handle != nullptr ? static_cast<LocalNotificationHolder*>(handle->m_Ptr) : nullptr;
}

void LocalNotification_InitWrapper(managed::Object* self)
{
    auto* handle = dynamic_cast<VelmoEngine::LocalNotification*>(self);
    if (handle == nullptr)
        RaiseNullReferenceException();
    // Running this again on the same object replaces its holder, so a notification owns at most
    // one.
    VELMO_DELETE(static_cast<LocalNotificationHolder*>(handle->m_Ptr), kMemDefault);
    handle->m_Ptr = VELMO_NEW(LocalNotificationHolder, kMemDefault)();
}

// The fire date and the alert body go to the platform object, when there is one.
void LocalNotification_SetFireDate(managed::Object* self, double)
{
    LocalNotificationHolder* holder = NotificationHolder(self);
    if (holder == nullptr || holder->notification == nullptr)
        return;
}

void LocalNotification_set_alertBody(managed::Object* self, const managed::String*)
{
    LocalNotificationHolder* holder = NotificationHolder(self);
    if (holder == nullptr || holder->notification == nullptr)
        return;
}

void LocalNotification_Destroy(managed::Object* self)
{
    auto* handle = dynamic_cast<VelmoEngine::LocalNotification*>(self);
    // Unlike InitWrapper, this raises nothing: a null, foreign or already destroyed object is
    // passed over.
    if (handle == nullptr || handle->m_Ptr == nullptr)
        return;
    VELMO_DELETE(static_cast<LocalNotificationHolder*>(handle->m_Ptr), kMemDefault);
    handle->m_Ptr = nullptr;
}

int32_t iPhone_get_generation()
{
    return GetDeviceGeneration();
}

// The platform has no local-notification class: no notification has a
// platform object, so scheduling schedules nothing.
void NotificationServices_ScheduleLocalNotification(managed::Object* notification)
{
    // Null is the one argument that raises; with any other object the call returns without effect.
    if (notification == nullptr)
        RaiseNullReferenceExceptionWithMessage("(null)");
}

// The application keeps no list of scheduled local notifications.
void NotificationServices_CancelAllLocalNotifications()
{
}
} // namespace

// Takes effect from the next movie call; null goes back to playing nothing.
void SetFullScreenMoviePlayer(FullScreenMoviePlayer player)
{
    s_MoviePlayer = player;
}

// Converts each channel on its own, alpha included, by clamping to 0..1 and rounding to the
// nearest of 256 steps.
ColorRGBA32 MovieBackgroundColor(const ColorRGBAf& color)
{
    const auto channel = [](float value) -> UInt8 {
        // The two limits come before the conversion because casting a float outside UInt8's range
        // is undefined.
        if (value <= 0.0f)
            return 0;
        if (value > 1.0f)
            return 255;
        // The cast truncates, so adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
        // Exactly 1 also comes through here, and 255.5 is cut to 255.
        return static_cast<UInt8>(value * 255.0f + 0.5f);
    };
    return ColorRGBA32(channel(color.r), channel(color.g), channel(color.b), channel(color.a));
}

// The bound functions have internal linkage and are otherwise unreferenced, so scripts reach them
// only once this has run. A new function needs its own line here.
void RegisterDeviceScriptBindings()
{
    VELMO_BIND(Handheld, INTERNAL_CALL_PlayFullScreenMovie, &Handheld_INTERNAL_CALL_PlayFullScreenMovie);
    VELMO_BIND(TouchScreenKeyboard, TouchScreenKeyboard_InternalConstructorHelper,
               &TouchScreenKeyboard_InternalConstructorHelper);
    VELMO_BIND(TouchScreenKeyboard, Destroy, &TouchScreenKeyboard_Destroy);
    // Both keyboard classes bind a Destroy of their own because the record is found by casting to
    // the exact handle type.
    VELMO_BIND(iPhoneKeyboard, Destroy, &iPhoneKeyboard_Destroy);
    VELMO_BIND(TouchScreenKeyboard, get_text, &TouchScreenKeyboard_get_text);
    VELMO_BIND(TouchScreenKeyboard, set_hideInput, &TouchScreenKeyboard_set_hideInput);
    VELMO_BIND(TouchScreenKeyboard, set_active, &TouchScreenKeyboard_set_active);
    VELMO_BIND(TouchScreenKeyboard, get_done, &TouchScreenKeyboard_get_done);
    VELMO_BIND(TouchScreenKeyboard, get_wasCanceled, &TouchScreenKeyboard_get_wasCanceled);
    VELMO_BIND(TouchScreenKeyboard, get_visible, &TouchScreenKeyboard_get_visible);
    VELMO_BIND(iPhone, get_generation, &iPhone_get_generation);
    VELMO_BIND(LocalNotification, InitWrapper, &LocalNotification_InitWrapper);
    VELMO_BIND(LocalNotification, SetFireDate, &LocalNotification_SetFireDate);
    VELMO_BIND(LocalNotification, set_alertBody, &LocalNotification_set_alertBody);
    VELMO_BIND(LocalNotification, Destroy, &LocalNotification_Destroy);
    VELMO_BIND(NotificationServices, ScheduleLocalNotification, &NotificationServices_ScheduleLocalNotification);
    VELMO_BIND(NotificationServices, CancelAllLocalNotifications, &NotificationServices_CancelAllLocalNotifications);
}
