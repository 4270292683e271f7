// The managed Display, Input touches, LocalNotification and TouchScreenKeyboard over fake engine calls.
#include "ScriptApi/Device/Device.h"
#include "ScriptApi/Device/DeviceCalls.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Device/InputCalls.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/Device/ScreenCalls.h"
#include "ScriptApi/ScriptApiImage.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Testing/CallByName.h"
#include "Platform/Managed/Image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

using namespace VelmoEngine;
using managed::Ref;
namespace ec = EngineCall;

namespace {

// Registers the engine image before the lookup, so a test that uses this helper can run first or
// alone. The search goes by name only, which is enough as long as the method asked for has a
// single overload.
const managed::Method& DisplayMethod(const char* name)
{
    RegisterEngineApiImage();
    const managed::Class* display = managed::ClassOf<Display>();
    const managed::Method* method = display ? display->FindMethod(name) : nullptr;
    EXPECT_NE(method, nullptr) << name;
    return *method;
}

// Display.RecreateDisplayList as the engine calls it: by reflection, with an array of native pointers.
Ref<managed::Exception> Recreate(std::initializer_list<intptr_t> pointers)
{
    // The whole pointer list travels as one argument, a managed array wrapped as an object value,
    // so the span below has length one however many displays are passed.
    const managed::Value argument = managed::Value::FromObject(managed::Array<intptr_t>::Create(pointers));
    // Stays empty when the call succeeds. Callers test it with Get() to tell a clean rebuild from
    // one that raised.
    Ref<managed::Exception> exception;
    DisplayMethod("RecreateDisplayList").Invoke(nullptr, std::span<const managed::Value>(&argument, 1), nullptr,
                                                &exception);
    return exception;
}

// Collects the native pointers in array order, so a single comparison in a test checks the number
// of displays and their order together.
std::vector<intptr_t> Pointers()
{
    std::vector<intptr_t> pointers;
    for (const Ref<Display>& display : *Display::get_displays())
        pointers.push_back(display->m_NativeDisplay);
    return pointers;
}

TEST(DeviceApi, TheClassesAndTheirEngineFacingMembersAreDeclared)
{
    RegisterEngineApiImage();
    managed::Image* image = managed::Image::Find(kEngineApiImageName);
    ASSERT_NE(image, nullptr);
    struct Member
    {
        const char* className;
        const char* method;
        int parameters;
    };
    // Lookups go by name and parameter count. PlayerPrefs.GetInt is listed with two and with one
    // parameter, and TouchScreenKeyboard.Open with five and seven, so losing one overload fails
    // here even while the other remains.
    for (const Member& m : {Member{"Input", "GetKey", 1}, Member{"Input", "GetKeyDown", 1},
                            Member{"Input", "get_touches", 0}, Member{"Time", "get_frameCount", 0},
                            Member{"Time", "set_timeScale", 1}, Member{"PlayerPrefs", "GetInt", 2},
                            Member{"PlayerPrefs", "GetInt", 1}, Member{"Screen", "SetResolution", 3},
                            Member{"Display", "RecreateDisplayList", 1}, Member{"Display", "FireDisplaysUpdated", 0},
                            Member{"Display", "add_onDisplaysUpdated", 1}, Member{"SystemInfo", "get_deviceModel", 0},
                            Member{"TouchScreenKeyboard", "Open", 5}, Member{"TouchScreenKeyboard", "Open", 7},
                            Member{"LocalNotification", ".ctor", 0}})
    {
        const managed::Class* klass = image->FindClass("VelmoEngine", m.className);
        ASSERT_NE(klass, nullptr) << m.className;
        EXPECT_NE(klass->FindMethod(m.method, m.parameters), nullptr) << m.className << "." << m.method;
    }
    EXPECT_EQ(image->FindClass("VelmoEngine", "PlayerPrefsException")->GetParent(),
              managed::ClassOf<managed::Exception>());
    // The engine call fills a Touch through a pointer, so the record's size is part of the
    // contract between the two sides and is pinned at 40 bytes.
    EXPECT_EQ(image->FindClass("VelmoEngine", "Touch")->GetRecordSize(), 40u);
    // A nested class is found under its outer class's name, a plus sign and its own name.
    EXPECT_NE(image->FindClass("VelmoEngine", "Display+DisplaysUpdatedDelegate"), nullptr);
}

// First in this file: the static state before any rebuild.
TEST(DisplayApi, APlaceholderIsTheMainDisplayUntilTheFirstRebuild)
{
    RegisterEngineApiImage();
    // Before the engine has sent any pointers there is already one display, whose native pointer
    // is 0, so scripts can read the list and the main display at any time.
    EXPECT_EQ(Pointers(), std::vector<intptr_t>{0});
    // Compares object identity, not contents: the main display must be the very object in slot
    // zero.
    EXPECT_EQ(Display::get_main().Get(), (*Display::get_displays())[0].Get());
}

TEST(DisplayApi, ARebuildMakesADisplayPerPointerInOrderWithTheFirstMain)
{
    // The first rebuild only provides an older handle. The second one has to build new Display
    // objects rather than rewrite the existing ones, or the handle kept here would change from 11
    // to 0x100.
    ASSERT_FALSE(Recreate({11, 22}).Get());
    const Ref<Display> kept = Display::get_main();
    ASSERT_FALSE(Recreate({0x100, 0x200, 0x300}).Get());
    EXPECT_EQ(Pointers(), (std::vector<intptr_t>{0x100, 0x200, 0x300}));
    EXPECT_EQ(Display::get_main()->m_NativeDisplay, 0x100);
    EXPECT_EQ(Display::get_main().Get(), (*Display::get_displays())[0].Get());
    EXPECT_EQ(kept->m_NativeDisplay, 11);  // an earlier handle keeps its pointer

    // An empty list raises because the main display is taken from element zero. The array has
    // already been swapped by then, so the length read below is 0 even though the call failed.
    Ref<managed::Exception> empty = Recreate({});
    ASSERT_TRUE(empty.Get());
    EXPECT_EQ(empty->GetClass()->GetName(), "IndexOutOfRangeException");
    EXPECT_EQ(Display::get_displays()->GetLength(), 0);  // replaced before the main display is set
    // Leaves the static list with one display again, so that tests running later do not start from
    // the empty one.
    ASSERT_FALSE(Recreate({0x100}).Get());
}

TEST(DisplayApi, FireDisplaysUpdatedRunsTheSubscribedCallbacks)
{
    const managed::Method& fire = DisplayMethod("FireDisplaysUpdated");
    // With no subscriber the delegate is empty, and firing it must still return normally instead
    // of raising.
    EXPECT_TRUE(fire.Invoke(nullptr, {}));  // nobody subscribed
    int first = 0, second = 0;
    // Both callbacks hold references to the local counters, so each has to be unsubscribed before
    // the test returns. Otherwise a later fire would write to dead stack memory.
    auto a = Display::DisplaysUpdatedDelegate::FromCallable([&] { ++first; });
    auto b = Display::DisplaysUpdatedDelegate::FromCallable([&] { ++second; });
    Display::add_onDisplaysUpdated(a);
    Display::add_onDisplaysUpdated(b);
    // This fire reaches both callbacks, giving 1 and 1. The next comes after a is removed and
    // reaches only b, giving 1 and 2, which shows that removing one subscriber leaves the other in
    // place.
    EXPECT_TRUE(fire.Invoke(nullptr, {}));
    Display::remove_onDisplaysUpdated(a);
    EXPECT_TRUE(fire.Invoke(nullptr, {}));
    Display::remove_onDisplaysUpdated(b);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    // Removing the last subscriber must bring the static delegate back to empty, the same state as
    // before the first subscription.
    EXPECT_FALSE(Display::s_DisplaysUpdated.Get());
}

TEST(DisplayApi, PropertiesPassTheDisplaysPointerAndStartFromZero)
{
    // Each fake derives its answers from the display pointer, so a wrong pointer or swapped width
    // and height shows up as a wrong number. For pointer 5 this one gives 6 and 7.
    ec::RegisterEngineCall(ec::Display_GetRenderingExtImpl, [](intptr_t display, int32_t* w, int32_t* h) {
        // The API has to clear both outputs before the call, so an engine that writes nothing
        // yields zero rather than stack garbage.
        EXPECT_EQ(*w, 0);
        EXPECT_EQ(*h, 0);
        *w = int32_t(display) + 1;
        *h = int32_t(display) + 2;
    });
    ec::RegisterEngineCall(ec::Display_GetSystemExtImpl, [](intptr_t display, int32_t* w, int32_t* h) {
        *w = int32_t(display) * 10;
        *h = int32_t(display) * 20;
    });
    ec::RegisterEngineCall(ec::Display_GetRenderingBuffersImpl,
                           [](intptr_t display, RenderBuffer* color, RenderBuffer* depth) {
                               color->m_BufferPtr = display + 1;
                               depth->m_BufferPtr = display + 2;
                           });
    // Static storage lets the lambdas below use the list without capturing it.
    static std::vector<std::string> s_Calls;
    ec::RegisterEngineCall(ec::Display_SetRenderingResolutionImpl, [](intptr_t display, int32_t w, int32_t h) {
        s_Calls.push_back("resolution " + std::to_string(display) + " " + std::to_string(w) + "x" + std::to_string(h));
    });
    // The three integers are ignored, so the test fixes only which display is activated, not the
    // size or rate that Activate() passes along.
    ec::RegisterEngineCall(ec::Display_ActivateDisplayImpl, [](intptr_t display, int32_t, int32_t, int32_t) {
        s_Calls.push_back("activate " + std::to_string(display));
    });
    // Built directly around pointer 5 rather than through a rebuild, so the static display list
    // plays no part here.
    Display display(5);
    EXPECT_EQ(display.get_renderingWidth(), 6);
    EXPECT_EQ(display.get_renderingHeight(), 7);
    EXPECT_EQ(display.get_systemWidth(), 50);
    EXPECT_EQ(display.get_systemHeight(), 100);
    EXPECT_EQ(display.get_colorBuffer().m_BufferPtr, 6);
    EXPECT_EQ(display.get_depthBuffer().m_BufferPtr, 7);
    display.SetRenderingResolution(640, 480);
    display.Activate();
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"resolution 5 640x480", "activate 5"}));
}

// Both counters are at namespace scope so the capture-free fakes and the test body can share them.
int g_CountReads = 0;
int32_t g_TouchCount = 0;

TEST(InputApi, TouchesReadTheCountOnceAndAreNeverNull)
{
    ec::RegisterEngineCall(ec::Input_get_touchCount, [] {
        ++g_CountReads;
        return g_TouchCount;
    });
    ec::RegisterEngineCall(ec::Input_GetTouch, [](int32_t index, Touch* touch) {
        touch->m_FingerId = index + 100;
        ++g_TouchCount;  // the table grows under the snapshot: the array keeps the first count
    });
    Ref<managed::Array<Touch>> none = Input::get_touches();
    // Zero touches must give an empty array, because callers loop over the result without a null
    // check.
    ASSERT_TRUE(none.Get());
    EXPECT_EQ(none->GetLength(), 0);
    // The fake raises the count by one for each touch read, so it ends at 4 while the array must
    // keep length 2. Code that read the count again in its loop condition would go on past the
    // second touch.
    g_TouchCount = 2;
    // The call above has already read the count, so the tally restarts to measure the next call
    // alone.
    g_CountReads = 0;
    Ref<managed::Array<Touch>> two = Input::get_touches();
    EXPECT_EQ(g_CountReads, 1);
    ASSERT_EQ(two->GetLength(), 2);
    EXPECT_EQ((*two)[0].get_fingerId(), 100);
    EXPECT_EQ((*two)[1].get_fingerId(), 101);
}

// Starts at a value the first check does not expect, so a setter that never reached the engine
// call would not pass as 0.0.
double g_FireDate = -1.0;

TEST(DeviceApi, FireDatesAreSecondsSince2001InUniversalTime)
{
    ec::RegisterEngineCall(ec::LocalNotification_SetFireDate, [](managed::Object*, double seconds) {
        g_FireDate = seconds;
    });
    using managed::DateTime;
    using managed::DateTimeKind;
    LocalNotification notification;
    notification.set_fireDate(DateTime(2001, 1, 1, 0, 0, 0, DateTimeKind::Utc));
    EXPECT_EQ(g_FireDate, 0.0);
    notification.set_fireDate(DateTime(2001, 1, 1, 0, 0, 1, DateTimeKind::Utc));
    EXPECT_EQ(g_FireDate, 1.0);
    // Dates before the reference moment are valid and come out negative: one second earlier is
    // -1.0, neither clamped to zero nor rejected.
    notification.set_fireDate(DateTime(2000, 12, 31, 23, 59, 59, DateTimeKind::Utc));
    EXPECT_EQ(g_FireDate, -1.0);

    // A local value is converted first: in a zone five hours east, 05:00 local is midnight universal time.
    const char* zone = std::getenv("TZ");
    // Copied into a string at once, because the pointer from getenv may no longer be valid after
    // setenv changes the variable.
    const std::string saved = zone ? zone : "";
    // POSIX zone strings give the offset to add to local time to reach universal time, so -5 means
    // five hours east. tzset then makes the C library pick up the new value.
    setenv("TZ", "VLM-5", 1);
    tzset();
    notification.set_fireDate(DateTime(2001, 1, 1, 5, 0, 0, DateTimeKind::Local));
    EXPECT_EQ(g_FireDate, 0.0);
    // An unset variable and an empty one mean different things to the C library, so the variable
    // is removed again if it was not there before.
    if (zone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    // Through the declaration, called by name with the date-time record.
    RegisterEngineApiImage();
    DateTime later(2001, 1, 1, 0, 0, 30, DateTimeKind::Utc);
    // The record is passed as a managed argument, and the same array serves both to find the
    // matching declaration and to make the call.
    const managed::Value date[] = {managed::testing::RecordArg(later)};
    const managed::Method* setter = managed::testing::FindDeclared(managed::ClassOf<LocalNotification>(), "set_fireDate", date);
    ASSERT_NE(setter, nullptr);
    ASSERT_TRUE(setter->Invoke(&notification, date));
    EXPECT_EQ(g_FireDate, 30.0);
    // The notification lives on the stack and its finalizer is turned off before it goes out of
    // scope.
    notification.SuppressFinalize();
}

// SystemClock.now and the date-time record's members through their declarations answer as the C++ members.
TEST(DeviceApi, NowAndTheDateTimeMembersByName)
{
    using managed::DateTime;
    using managed::Value;
    using managed::testing::CallForBytes;
    using managed::testing::CallOn;
    RegisterEngineApiImage();
    const managed::Class* dateTime = managed::ClassOf<DateTime>();
    ASSERT_NE(dateTime, nullptr);
    EXPECT_EQ(dateTime->GetFullName(), "System.DateTime");
    // The clock is read before and after the call by name. The result must lie between the two,
    // which checks it without assuming how long the call takes.
    const int64_t before = DateTime::get_Now().get_Ticks();
    const std::vector<std::byte> bytes = CallForBytes(managed::ClassOf<SystemClock>(), Value(), "get_now", {});
    const int64_t after = DateTime::get_Now().get_Ticks();
    // The size is checked with an assertion that stops the test, because the copy below reads
    // exactly that many bytes.
    ASSERT_EQ(bytes.size(), sizeof(DateTime));
    DateTime now;
    std::memcpy(&now, bytes.data(), sizeof now);
    EXPECT_EQ(now.get_Kind(), managed::DateTimeKind::Local);
    EXPECT_LE(before, now.get_Ticks());
    EXPECT_LE(now.get_Ticks(), after);

    // The stamp is already in universal time, so the conversion by name is compared with what the
    // C++ member returns for the same value, in ticks and in kind.
    DateTime stamp(2001, 1, 1, 0, 0, 1, managed::DateTimeKind::Utc);
    const Value self = managed::testing::RecordArg(stamp);
    EXPECT_EQ(CallOn(dateTime, self, "get_Ticks", {}).int64, stamp.get_Ticks());
    EXPECT_EQ(CallOn(dateTime, self, "get_Kind", {}).int32, static_cast<int32_t>(managed::DateTimeKind::Utc));
    const std::vector<std::byte> universal = CallForBytes(dateTime, self, "ToUniversalTime", {});
    ASSERT_EQ(universal.size(), sizeof(DateTime));
    DateTime converted;
    std::memcpy(&converted, universal.data(), sizeof converted);
    EXPECT_EQ(converted.get_Ticks(), stamp.ToUniversalTime().get_Ticks());
    EXPECT_EQ(converted.get_Kind(), stamp.ToUniversalTime().get_Kind());

    // The same members on a box of the record answer alike and leave the record alone.
    for (const char* member : {"get_Ticks", "get_Kind", "ToUniversalTime", "ToLocalTime"})
        EXPECT_EQ(managed::testing::BoxReceiverDifference(dateTime, self, member, {}), "") << member;
}

// Holds one recorded constructor call. The argument record is copied and the strings are turned
// into UTF-8, so the checks can run after the call has returned.
struct KeyboardCall
{
    TouchScreenKeyboard_InternalConstructorHelperArguments arguments;
    std::string text;
    std::string placeholder;
};
std::vector<KeyboardCall> g_Keyboards;

TEST(DeviceApi, TheFiveArgumentOpenHasNoAlertAndAnEmptyPlaceholder)
{
    ec::RegisterEngineCall(ec::TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper,
                           [](managed::Object*, const TouchScreenKeyboard_InternalConstructorHelperArguments* a,
                              const managed::String* text, const managed::String* placeholder) {
                               // Null is recorded as a visible marker, so the check for an empty
                               // placeholder also proves that the short overload passes an empty
                               // string and not null.
                               g_Keyboards.push_back({*a, text ? text->ToUtf8() : "<null>",
                                                      placeholder ? placeholder->ToUtf8() : "<null>"});
                           });
    Ref<TouchScreenKeyboard> keyboard =
        TouchScreenKeyboard::Open(managed::String::FromUtf8("hi"), TouchScreenKeyboardType::EmailAddress, true,
                                  false, true);
    // Differs from the first call in multiline, alert and placeholder, so a flag stored in the
    // wrong field or an overload that drops the last two arguments is noticed.
    Ref<TouchScreenKeyboard> alerting = TouchScreenKeyboard::Open(
        managed::String::FromUtf8(""), TouchScreenKeyboardType::Default, false, true, false, true,
        managed::String::FromUtf8("name"));
    ASSERT_EQ(g_Keyboards.size(), 2u);
    const auto& a = g_Keyboards[0].arguments;
    // The enumeration and the flags cross to the engine as unsigned integers: EmailAddress arrives
    // as 7, true as 1 and false as 0.
    EXPECT_EQ(a.keyboardType, 7u);
    EXPECT_EQ(a.autocorrection, 1u);
    EXPECT_EQ(a.multiline, 0u);
    EXPECT_EQ(a.secure, 1u);
    EXPECT_EQ(a.alert, 0u);
    EXPECT_EQ(g_Keyboards[0].text, "hi");
    EXPECT_EQ(g_Keyboards[0].placeholder, "");
    EXPECT_EQ(g_Keyboards[1].arguments.alert, 1u);
    EXPECT_EQ(g_Keyboards[1].arguments.multiline, 1u);
    EXPECT_EQ(g_Keyboards[1].placeholder, "name");
}

} // namespace
