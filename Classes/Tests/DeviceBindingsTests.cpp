// The device and SystemInfo bindings through the real bridge: their rows,
// the movie call's answer and colour, the notification calls without a
// platform notification class, the generation and the system answers.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Classes/Bindings/DeviceBindings.h"
#include "Classes/Bindings/SystemInfoBindings.h"
#include "Classes/Tests/DeviceInfoTestSupport.h"
#include "Classes/UI/Keyboard.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Testing/CallByName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Mono/Tests/TwinsTestSupport.h"
#include "ScriptApi/Core/NotificationServicesCalls.h"
#include "ScriptApi/Device/Device.h"
#include "ScriptApi/Device/DeviceCalls.h"

namespace EC = VelmoEngine::EngineCall;
using managed::Ref;
using VelmoEngine::TouchScreenKeyboard;
using VelmoEngine::TouchScreenKeyboardType;

namespace device_bindings_tests
{
using twinstest::Raised;
using twinstest::Utf8;

// One call as the installed movie player saw it. The path is copied into a string, so it can still
// be compared after the call has returned, whatever became of the character pointer the player was
// given.
struct MovieCall
{
    std::string path;
    ColorRGBA32 color;
    int controlMode, scalingMode;
};
// The recording lambda captures nothing and reaches this list only because it lives at namespace
// scope. SetUp empties it, so the indexes in a test start at 0.
std::vector<MovieCall> s_Movies;

// Gives each test a scripted device and an empty movie list, then withdraws the process-wide hooks
// again. The base SetUp runs first, before the script bindings are registered.
class DeviceBindingsTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        monotest::MonoTest::SetUp();
        RegisterDeviceScriptBindings();
        RegisterSystemInfoScriptBindings();
        // The platform is a member of the fixture, so the pointer set here must be withdrawn in
        // TearDown, before the fixture is destroyed. Setting it also drops device answers cached
        // by earlier tests, so each test reads its own.
        SetDevicePlatform(&m_Platform);
        s_Movies.clear();
    }
    void TearDown() override
    {
        // The keyboard is one shared instance. Without this, the text, the done state or a visible
        // keyboard from one test would reach the next.
        KeyboardDelegate::Destroy();
        SetFullScreenMoviePlayer(nullptr);
        SetDevicePlatform(nullptr);
    }
    devicetest::ScriptedDevicePlatform m_Platform;
};

TEST_F(DeviceBindingsTest, RegistersItsRowsWithTheirSignatures)
{
    // Walks the same row tables that describe the calls and looks each row up by name, so a row
    // that was never registered, or was registered with another C++ signature, fails here.
    for (std::span<const EC::CallRow> table :
         {std::span<const EC::CallRow>(EC::kSystemInfoCalls), std::span<const EC::CallRow>(EC::kHandheldCalls),
          std::span<const EC::CallRow>(EC::kiPhoneCalls), std::span<const EC::CallRow>(EC::kTouchScreenKeyboardCalls),
          std::span<const EC::CallRow>(EC::kiPhoneKeyboardCalls), std::span<const EC::CallRow>(EC::kLocalNotificationCalls),
          std::span<const EC::CallRow>(EC::kNotificationServicesCalls)})
        for (const EC::CallRow& row : table)
        {
            // Adds the call's name to a failure message; the checks below would otherwise not tell
            // which row failed.
            SCOPED_TRACE(row.name);
            const std::type_info* signature = managed::GetInternalCallSignature(row.name);
            // Must be an ASSERT: the next line dereferences the pointer. A missing row therefore
            // ends the whole test, and later rows are not checked in that run.
            ASSERT_NE(signature, nullptr);
            EXPECT_TRUE(*signature == *row.signature);
        }
}

TEST_F(DeviceBindingsTest, MovieAnswersTrueAndConvertsTheBackground)
{
    const VelmoEngine::Color black{0, 0, 0, 1};
    // No movie player: still true, also for an empty path.
    EXPECT_TRUE(EC::Handheld_INTERNAL_CALL_PlayFullScreenMovie(managed::String::FromUtf8("").Get(), &black, 0, 1));
    EXPECT_TRUE(EC::Handheld_INTERNAL_CALL_PlayFullScreenMovie(nullptr, &black, 0, 1));

    SetFullScreenMoviePlayer([](const char* path, ColorRGBA32 color, int control, int scaling) {
        s_Movies.push_back({path, color, control, scaling});
    });
    // The channels cover both clamps and both roundings: -0.5 is held at 0 and 1.5 at 255, while
    // 0.2 and 0.5 go through the formula. The modes 2 and 3 differ so that swapped arguments would
    // show.
    const VelmoEngine::Color color{-0.5f, 0.2f, 0.5f, 1.5f};
    EXPECT_TRUE(EC::Handheld_INTERNAL_CALL_PlayFullScreenMovie(managed::String::FromUtf8("intro.mp4").Get(), &color, 2, 3));
    ASSERT_EQ(s_Movies.size(), 1u);
    EXPECT_EQ(s_Movies[0].path, "intro.mp4");
    EXPECT_EQ(s_Movies[0].controlMode, 2);
    EXPECT_EQ(s_Movies[0].scalingMode, 3);
    EXPECT_EQ(s_Movies[0].color.r, 0);
    EXPECT_EQ(s_Movies[0].color.g, 51);  // 0.2 x 255 + 0.5 = 51.5
    EXPECT_EQ(s_Movies[0].color.b, 128); // 0.5 x 255 + 0.5 = 128
    EXPECT_EQ(s_Movies[0].color.a, 255);
    // The added half must not push the ends out of a byte: 0.0 gives 0.5, cut to 0, and 1.0 gives
    // 255.5, cut to 255. A value just above 1 also stays at 255 instead of wrapping to 0.
    const ColorRGBA32 edges = MovieBackgroundColor(ColorRGBAf(0.0f, 1.0f, 1.0001f, 0.999f));
    EXPECT_EQ(edges.r, 0);
    EXPECT_EQ(edges.g, 255);
    EXPECT_EQ(edges.b, 255);
    EXPECT_EQ(edges.a, 255); // 0.999 x 255 + 0.5 = 255.2

    // Through the declaration, called by name: the colour record, the modes as numbers.
    VelmoEngine::Color tint{1.0f, 0.0f, 0.2f, 1.0f};
    const managed::Value args[] = {managed::Value::FromObject(managed::String::FromUtf8("outro.mp4")),
                                   managed::testing::RecordArg(tint), managed::Value::Int32(1), managed::Value::Int32(2)};
    const managed::Value answer = managed::testing::CallOn(managed::ClassOf<VelmoEngine::Handheld>(), managed::Value(),
                                                           "PlayFullScreenMovie", args);
    // The kind is checked as well as the value, so an answer handed back as a number instead of a
    // boolean fails.
    EXPECT_EQ(answer.kind, managed::ValueKind::Boolean);
    EXPECT_TRUE(answer.boolean);
    // The list was not cleared after the direct call, so this movie is the second entry and is
    // read at index 1.
    ASSERT_EQ(s_Movies.size(), 2u);
    EXPECT_EQ(s_Movies[1].path, "outro.mp4");
    EXPECT_EQ(s_Movies[1].controlMode, 1);
    EXPECT_EQ(s_Movies[1].scalingMode, 2);
    EXPECT_EQ(s_Movies[1].color.r, 255);
    EXPECT_EQ(s_Movies[1].color.b, 51);
}

TEST_F(DeviceBindingsTest, NotificationsWithoutAPlatformNotificationClass)
{
    // Raised gives the text of the managed exception a call raised, or an empty string when it
    // raised none. Scheduling null must raise, while cancelling with nothing scheduled must pass
    // quietly.
    EXPECT_EQ(Raised([] { EC::NotificationServices_ScheduleLocalNotification(nullptr); }),
              "System.NullReferenceException: (null)");
    EXPECT_EQ(Raised([] { EC::NotificationServices_CancelAllLocalNotifications(); }), "");
}

TEST_F(DeviceBindingsTest, GenerationAndSystemAnswers)
{
    // The answers are set before the first query because the device functions keep what they read;
    // a model changed after the first call would not be seen.
    m_Platform.model = "iPad4,4";
    m_Platform.strings[DevicePlatform::kSystemName] = "iPhone OS";
    m_Platform.strings[DevicePlatform::kSystemVersion] = "8.0";
    m_Platform.strings[DevicePlatform::kIdentifierForVendor] = "6F1E-22";
    EXPECT_EQ(EC::iPhone_get_generation(), 20);
    // Built from two device strings, the system name and the version, joined by one space.
    EXPECT_EQ(Utf8(EC::SystemInfo_get_operatingSystem()), "iPhone OS 8.0");
    EXPECT_EQ(Utf8(EC::SystemInfo_get_deviceModel()), "iPad4,4");
    EXPECT_EQ(Utf8(EC::SystemInfo_get_deviceUniqueIdentifier()), "6F1E-22");
    // Utf8 shows a null managed string as "<null>", which keeps it apart from an empty one. No
    // kDeviceName entry was put in the map, so the platform reports no answer and the binding
    // returns null.
    EXPECT_EQ(Utf8(EC::SystemInfo_get_deviceName()), "<null>"); // the device does not answer it
    EXPECT_EQ(EC::SystemInfo_get_deviceType(), 1);
    // The graphics answers are compared with the live capabilities rather than fixed numbers, so
    // the test holds for whatever device state the run starts with.
    EXPECT_EQ(EC::SystemInfo_get_graphicsShaderLevel(), gGraphicsCaps.shaderLevel);
    EXPECT_EQ(EC::SystemInfo_get_npotSupport(), gGraphicsCaps.npotTextureLevel);
    EXPECT_EQ(Utf8(EC::SystemInfo_get_graphicsDeviceVersion()), gGraphicsCaps.versionString);
}
// The Ref returned here is a temporary. Pass Text(...).Get() straight into a call; the Ref is gone
// at the end of that statement.
Ref<managed::String> Text(const char* text)
{
    return managed::String::FromUtf8(text);
}

// The text and the done and visible states belong to the one KeyboardDelegate, not to the managed
// objects, so both objects must report the same thing after every change.
TEST_F(DeviceBindingsTest, TwoKeyboardsShareTheOnePlatformKeyboard)
{
    Ref<TouchScreenKeyboard> first =
        TouchScreenKeyboard::Open(Text("Ada"), TouchScreenKeyboardType::Default, true, false, false);
    ASSERT_NE(first->m_Ptr, nullptr);
    EXPECT_TRUE(TouchScreenKeyboard::get_visible());
    EXPECT_EQ(Utf8(first->get_text()), "Ada");

    // The second one re-shows the same keyboard with its own parameters.
    Ref<TouchScreenKeyboard> second = TouchScreenKeyboard::Open(Text("Bob"), TouchScreenKeyboardType::NumberPad, false,
                                                                true, false, false, Text("name"));
    KeyboardDelegate& keyboard = KeyboardDelegate::Instance();
    EXPECT_EQ(keyboard.GetInputView(), &keyboard.GetTextView()); // multi-line now
    // The first object was opened with "Ada" but reads the shared text, which the second Open
    // replaced.
    EXPECT_EQ(Utf8(first->get_text()), "Bob");
    EXPECT_EQ(Utf8(second->get_text()), "Bob");
    keyboard.SetText("Bobby");
    EXPECT_EQ(Utf8(first->get_text()), "Bobby");
    EXPECT_FALSE(first->get_done());
    // Finishing ends the input for both objects, and it is not a cancel, so wasCanceled stays
    // false.
    keyboard.TextInputDone();
    EXPECT_TRUE(first->get_done());
    EXPECT_TRUE(second->get_done());
    EXPECT_FALSE(second->get_wasCanceled());
    EXPECT_FALSE(TouchScreenKeyboard::get_visible());

    // Disposed: neutral answers, no raise; a second disposal does nothing.
    EC::TouchScreenKeyboard_Destroy(first.Get());
    // Destroy clears m_Ptr, and that null is what makes the later calls neutral: get_done now
    // answers false although it was true just before.
    EXPECT_EQ(first->m_Ptr, nullptr);
    EXPECT_FALSE(first->get_done());
    EXPECT_FALSE(first->get_wasCanceled());
    EXPECT_EQ(Utf8(first->get_text()), "");
    EXPECT_EQ(Raised([&] { first->set_active(true); }), "");
    EC::TouchScreenKeyboard_Destroy(first.Get());
    // Releasing the first object, even twice, must leave the shared keyboard alone: the second
    // object still sees it as done.
    EXPECT_TRUE(second->get_done());
    // A null object gets the same neutral answers as a disposed one, and both Destroy calls accept
    // it.
    EXPECT_FALSE(EC::TouchScreenKeyboard_get_done(nullptr));
    EXPECT_EQ(Utf8(EC::TouchScreenKeyboard_get_text(nullptr)), "");
    EC::TouchScreenKeyboard_Destroy(nullptr);
    EC::iPhoneKeyboard_Destroy(nullptr);
}

TEST_F(DeviceBindingsTest, KeyboardActivationCancelAndHiddenInput)
{
    Ref<TouchScreenKeyboard> keyboard =
        TouchScreenKeyboard::Open(Text("start"), TouchScreenKeyboardType::Default, true, false, false);
    KeyboardDelegate& platform = KeyboardDelegate::Instance();
    platform.SetText("typed");
    platform.TextInputCancel();
    // A cancelled input counts as done too, so a script must read wasCanceled to tell the two
    // endings apart.
    EXPECT_TRUE(keyboard->get_done());
    EXPECT_TRUE(keyboard->get_wasCanceled());
    EXPECT_EQ(Utf8(keyboard->get_text()), "start"); // cancelled: the initial text

    keyboard->set_active(true); // shown again without text
    EXPECT_TRUE(TouchScreenKeyboard::get_visible());
    // Showing the keyboard again clears the done state left by the cancel. The text starts empty
    // and does not return to "start".
    EXPECT_FALSE(keyboard->get_done());
    EXPECT_EQ(Utf8(keyboard->get_text()), "");
    keyboard->set_active(false);
    EXPECT_FALSE(TouchScreenKeyboard::get_visible());
    // Hiding through set_active(false) also ends the input as done, without a call to
    // TextInputDone.
    EXPECT_TRUE(keyboard->get_done());

    TouchScreenKeyboard::set_hideInput(true);
    EXPECT_TRUE(KeyboardGetInputHidden());
    // The setting is static and not tied to a keyboard object, so it is put back before the test
    // ends.
    TouchScreenKeyboard::set_hideInput(false);
    EXPECT_FALSE(KeyboardGetInputHidden());
}

TEST_F(DeviceBindingsTest, LocalNotificationsHoldNoPlatformObject)
{
    Ref<VelmoEngine::LocalNotification> notification = managed::New<VelmoEngine::LocalNotification>();
    // managed::New is followed by an explicit ctor() call, and only after both is m_Ptr expected
    // to be set.
    notification->ctor();
    ASSERT_NE(notification->m_Ptr, nullptr);
    EC::LocalNotification_SetFireDate(notification.Get(), 0.0);
    EC::LocalNotification_set_alertBody(notification.Get(), Text("Your towers are ready").Get());
    // A null body after a real one must be accepted, and scheduling the notification afterwards
    // still raises nothing.
    EC::LocalNotification_set_alertBody(notification.Get(), nullptr);
    EXPECT_EQ(Raised([&] { EC::NotificationServices_ScheduleLocalNotification(notification.Get()); }), "");
    EC::LocalNotification_Destroy(notification.Get());
    EXPECT_EQ(notification->m_Ptr, nullptr);
    EC::LocalNotification_Destroy(notification.Get()); // already released: nothing
}
} // namespace device_bindings_tests
