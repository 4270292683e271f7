// The scripts' Input, Time and Screen through the managed API and the real
// bindings: key-code checks, key names, frame bits, mouse buttons, touches
// pushed into the input manager.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <cstring>
#include <functional>
#include <vector>
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Testing/CallByName.h"
#include "Runtime/Scene/InputManager.h"
#include "Runtime/Scene/ScreenManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Device/Screen.h"

using VelmoEngine::Input;

namespace
{
// The raised exception's class name and message; "" for both when nothing was raised.
template<class F>
std::pair<std::string, std::string> Raised(F&& call)
{
    // Only managed::ThrownException is caught; a C++ exception of another type passes through to
    // the test framework.
    try
    {
        call();
    }
    catch (const managed::ThrownException& thrown)
    {
        return {std::string(thrown.GetException()->GetClass()->GetName()), thrown.GetException()->GetMessageUtf8()};
    }
    // Two empty strings never equal an expected class and message, so a call that fails to raise
    // also fails the comparison in the caller.
    return {};
}

// The tests push state into the input manager, as the platform would, and read it back through the
// managed Input class. The manager is reached through a global accessor and outlives a single
// test, so the fixture clears keys, frame bits and touches on both sides of each one.
class InputBindingsTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        MonoTest::SetUp();
        GetInputManager().ResetInputAxes();
        // Ending the frame drops the down and up bits left by earlier key changes; otherwise a key
        // pressed in one test could still count as just pressed in the next.
        GetInputManager().InputEndFrame();
        GetInputManager().SetTouches({});
    }
    void TearDown() override
    {
        GetInputManager().ResetInputAxes();
        GetInputManager().InputEndFrame();
        GetInputManager().SetTouches({});
    }
};

TEST_F(InputBindingsTest, KeyCodesOutsideTheKeySetsRaiseAndNoKeyIsFalse)
{
    // 569 is the highest code accepted and 570 the first refused. Code 0 lies inside the range and
    // so does not raise, but it stands for no key and answers false.
    GetInputManager().SetKeyState(569, true);
    EXPECT_TRUE(Input::GetKey(569));
    EXPECT_FALSE(Input::GetKey(0));
    EXPECT_FALSE(Input::GetKeyDown(0));
    EXPECT_FALSE(Input::GetKeyUp(0));
    using Call = bool (*)(int32_t);
    // The casts pick the int32_t overloads, as GetKeyDown and GetKeyUp also exist for key names.
    for (Call call : {Call(&Input::GetKey), Call(&Input::GetKeyDown), Call(&Input::GetKeyUp)})
        for (int32_t key : {-1, 570, INT32_MIN})
        {
            SCOPED_TRACE(key);
            EXPECT_EQ(Raised([&] { call(key); }),
                      std::make_pair(std::string("VelmoException"), std::string("Invalid KeyCode enum.")));
        }
}

TEST_F(InputBindingsTest, APressAndReleaseWithinOneFrameCountsAsHeldThatFrame)
{
    // Both changes arrive before InputEndFrame, so one frame sees the press and the release. A
    // script that polls once per frame would miss a quick tap if the release simply cleared the
    // held state.
    InputManager& input = GetInputManager();
    input.SetKeyState(97, true);
    input.SetKeyState(97, false);
    EXPECT_TRUE(Input::GetKey(97));
    EXPECT_TRUE(Input::GetKeyDown(97));
    EXPECT_TRUE(Input::GetKeyUp(97));
    // The end of the frame clears the down and up bits, and since the key was already released,
    // the held answer goes with them.
    input.InputEndFrame();
    EXPECT_FALSE(Input::GetKey(97));
    EXPECT_FALSE(Input::GetKeyDown(97));
    EXPECT_FALSE(Input::GetKeyUp(97));
}

TEST_F(InputBindingsTest, KeyNamesReadTheFrameBitsAndUnknownNamesRaise)
{
    // The name is asked from the engine rather than spelled out here. It must not be empty,
    // because an empty name is treated as unknown and would raise below.
    const EngineString name = KeyCodeToKeyName(97);
    ASSERT_FALSE(name.empty());
    GetInputManager().SetKeyState(97, true);
    EXPECT_TRUE(Input::GetKeyDown(managed::String::FromUtf8(name)));
    EXPECT_FALSE(Input::GetKeyUp(managed::String::FromUtf8(name)));
    for (const char* unknown : {"no such key", ""})
    {
        SCOPED_TRACE(unknown);
        // For the empty name the message holds two spaces in a row, "named:  is unknown", as
        // nothing stands between the fixed parts.
        const std::string message = std::string("Input Key named: ") + unknown + " is unknown";
        EXPECT_EQ(Raised([&] { Input::GetKeyDown(managed::String::FromUtf8(unknown)); }),
                  std::make_pair(std::string("VelmoException"), message));
        EXPECT_EQ(Raised([&] { Input::GetKeyUp(managed::String::FromUtf8(unknown)); }),
                  std::make_pair(std::string("VelmoException"), message));
    }
    // A null string gives the same message as an empty one, so it ends in the unknown-name
    // exception and not in a null reference.
    EXPECT_EQ(Raised([&] { Input::GetKeyDown(nullptr); }).second, "Input Key named:  is unknown");
}

TEST_F(InputBindingsTest, MouseButtonsAreKeyCodesFrom323AndOthersAnswerFalse)
{
    InputManager& input = GetInputManager();
    // With button 0 at code 323, button 246 lands on 323 + 246 = 569, the last valid key code,
    // which makes it the highest button that can answer true.
    input.SetKeyState(kMouseButton0KeyCode, true);
    input.SetKeyState(kMouseButton0KeyCode + 246, true);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_TRUE(Input::GetMouseButton(246));
    // Button 247 would be code 570, -1 would be 322, a key below the mouse buttons, and -323 would
    // be 0. Adding 323 to INT32_MAX would overflow, so the button has to be checked before the sum
    // is formed. Unlike GetKey, these calls answer false and do not raise.
    for (int32_t button : {-1, -323, 247, INT32_MAX, INT32_MIN})
    {
        SCOPED_TRACE(button);
        EXPECT_FALSE(Input::GetMouseButton(button));
        EXPECT_FALSE(Input::GetMouseButtonDown(button));
        EXPECT_FALSE(Input::GetMouseButtonUp(button));
    }
}

TEST_F(InputBindingsTest, MouseTextAndCompositionGoToTheInputManager)
{
    InputManager& input = GetInputManager();
    input.SetMousePosition(Vector2f(12.5f, -3.0f));
    input.SetInputString("ab");
    input.SetCompositionString("k");
    const VelmoEngine::Vector3 mouse = Input::get_mousePosition();
    EXPECT_EQ(mouse.x, 12.5f);
    EXPECT_EQ(mouse.y, -3.0f);
    // The manager's position has only two components; z is filled with 0.
    EXPECT_EQ(mouse.z, 0.0f);
    EXPECT_EQ(Input::get_inputString()->ToUtf8(), "ab");
    EXPECT_EQ(Input::get_compositionString()->ToUtf8(), "k");
    // This goes the other way: the script writes and the manager is read.
    Input::set_compositionCursorPos(VelmoEngine::Vector2(4.0f, 5.0f));
    EXPECT_EQ(input.GetCompositionCursorPos().x, 4.0f);
    EXPECT_EQ(input.GetCompositionCursorPos().y, 5.0f);
    // The test flips whatever value it finds, so it holds for either starting state, and then puts
    // the old value back.
    const bool simulate = input.GetSimulateMouseWithTouches();
    Input::set_simulateMouseWithTouches(!simulate);
    EXPECT_EQ(input.GetSimulateMouseWithTouches(), !simulate);
    input.SetSimulateMouseWithTouches(simulate);
    // The fixture does not call the string setters, so the test empties both strings itself.
    input.SetInputString("");
    input.SetCompositionString("");
}

TEST_F(InputBindingsTest, WithoutPushedTouchesThereAreNone)
{
    EXPECT_EQ(Input::get_touchCount(), 0);
    // Without touches a script gets an empty array, not null, and can loop over it unchecked.
    // Index 0 is already out of bounds then.
    managed::Ref<managed::Array<VelmoEngine::Touch>> touches = Input::get_touches();
    ASSERT_TRUE(touches.Get());
    EXPECT_EQ(touches->GetLength(), 0);
    EXPECT_EQ(Raised([] { Input::GetTouch(0); }).second, "Index out of bounds.");
}

TEST_F(InputBindingsTest, TouchesComeWholeFromTheInputManagerAndIndicesAreChecked)
{
    // The fields are given in order: finger id, three vectors, delta time, tap count and phase.
    // The first touch has different values in its vectors, so a getter that reads the wrong one is
    // caught.
    const Touch first = {3, {10.0f, 20.0f}, {5.0f, 6.0f}, {1.0f, -2.0f}, 0.25f, 2, kTouchMoved};
    const Touch second = {7, {30.0f, 40.0f}, {15.0f, 16.0f}, {0.0f, 0.0f}, 0.0f, 1, kTouchEnded};
    const Touch pushed[] = {first, second};
    GetInputManager().SetTouches(pushed);
    EXPECT_EQ(Input::get_touchCount(), 2);
    const VelmoEngine::Touch touch = Input::GetTouch(0);
    // Comparing the whole struct bytewise ties the native and managed Touch to one layout;
    // reordering the fields of one alone breaks this check.
    EXPECT_EQ(std::memcmp(&touch, &first, sizeof first), 0);
    EXPECT_EQ(touch.get_fingerId(), 3);
    EXPECT_EQ(touch.get_position().x, 10.0f);
    EXPECT_EQ(touch.get_deltaPosition().y, -2.0f);  // the third vector; the second is never exposed
    EXPECT_EQ(touch.get_deltaTime(), 0.25f);
    EXPECT_EQ(touch.get_tapCount(), 2);
    EXPECT_EQ(touch.get_phase(), VelmoEngine::TouchPhase::Moved);
    managed::Ref<managed::Array<VelmoEngine::Touch>> touches = Input::get_touches();
    ASSERT_EQ(touches->GetLength(), 2);
    EXPECT_EQ((*touches)[1].get_fingerId(), 7);
    EXPECT_EQ((*touches)[1].get_phase(), VelmoEngine::TouchPhase::Ended);
    // With two touches pushed the valid indices are 0 and 1, so 2 is the first one past the end.
    for (int32_t index : {2, -1})
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(Raised([&] { Input::GetTouch(index); }),
                  std::make_pair(std::string("VelmoException"), std::string("Index out of bounds.")));
    }
}

// The record members called by name through their declarations answer what the C++ members answer (a touch's
// also on a box of it); a bad touch index fails the call with the member's exception.
TEST_F(InputBindingsTest, RecordMembersByNameAnswerAsTheMembers)
{
    using managed::Value;
    using managed::testing::BytesOf;
    using managed::testing::CallForBytes;
    using managed::testing::CallOn;
    const Touch first = {3, {10.0f, 20.0f}, {5.0f, 6.0f}, {1.0f, -2.0f}, 0.25f, 2, kTouchMoved};
    // The delta position and delta time are not zero here, so a by-name getter that merely
    // returned zeroes would not match.
    const Touch second = {7, {30.0f, 40.0f}, {15.0f, 16.0f}, {0.5f, 0.0f}, 0.125f, 1, kTouchEnded};
    const Touch pushed[] = {first, second};
    GetInputManager().SetTouches(pushed);
    GetInputManager().SetMousePosition(Vector2f(12.5f, -3.0f));
    const managed::Class* input = managed::ClassOf<Input>();
    // The rows below hold spans into these arrays and do not own their arguments, so the arrays
    // must outlive the rows.
    const Value index[][1] = {{Value::Int32(0)}, {Value::Int32(1)}};
    struct Row
    {
        const char* name;
        std::span<const Value> args;
        std::function<std::vector<std::byte>()> member;
    };
    const Row rows[] = {
        {"get_mousePosition", {}, [] { return BytesOf(Input::get_mousePosition()); }},
        {"GetTouch", index[0], [] { return BytesOf(Input::GetTouch(0)); }},
        {"GetTouch", index[1], [] { return BytesOf(Input::GetTouch(1)); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The members are static, so the receiver is an empty Value. The result must not be empty
        // before it is compared with the bytes of the direct C++ call.
        const std::vector<std::byte> declared = CallForBytes(input, Value(), row.name, row.args);
        ASSERT_FALSE(declared.empty());
        EXPECT_EQ(declared, row.member());
    }

    VelmoEngine::Touch touch = Input::GetTouch(1);
    const managed::Class* touchClass = managed::ClassOf<VelmoEngine::Touch>();
    const Value record = managed::testing::RecordArg(touch);
    EXPECT_EQ(CallForBytes(touchClass, record, "get_position", {}), BytesOf(touch.get_position()));
    EXPECT_EQ(CallForBytes(touchClass, record, "get_deltaPosition", {}), BytesOf(touch.get_deltaPosition()));
    EXPECT_EQ(CallOn(touchClass, record, "get_fingerId", {}).int32, touch.get_fingerId());
    EXPECT_EQ(CallOn(touchClass, record, "get_tapCount", {}).int32, touch.get_tapCount());
    EXPECT_EQ(CallOn(touchClass, record, "get_deltaTime", {}).float32, touch.get_deltaTime());
    // The enum comes back in the int32 slot of the Value, so the C++ side is cast to match.
    EXPECT_EQ(CallOn(touchClass, record, "get_phase", {}).int32, static_cast<int32_t>(touch.get_phase()));
    for (const char* name : {"get_fingerId", "get_position", "get_deltaPosition", "get_deltaTime", "get_tapCount",
                             "get_phase"})
        EXPECT_EQ(managed::testing::BoxReceiverDifference(touchClass, record, name, {}), "") << name << " on a box";

    VelmoEngine::Vector2 cursor(4.0f, 5.0f);
    const Value cursorArg[] = {managed::testing::RecordArg(cursor)};
    // A setter has no result to compare, so the test asserts that the invocation succeeded and
    // then reads the position from the manager.
    ASSERT_TRUE(managed::testing::FindDeclared(input, "set_compositionCursorPos", cursorArg)->Invoke(nullptr, cursorArg));
    EXPECT_EQ(GetInputManager().GetCompositionCursorPos(), Vector2f(4.0f, 5.0f));

    // Two touches are pushed, so index 2 is out of bounds. Called by name, the member does not
    // throw through Invoke: it returns false and hands the exception over in the last argument.
    const Value bad[] = {Value::Int32(2)};
    Value result;
    managed::Ref<managed::Exception> exception;
    EXPECT_FALSE(managed::testing::FindDeclared(input, "GetTouch", bad)->Invoke(Value(), bad, &result, &exception));
    ASSERT_TRUE(exception);
    EXPECT_EQ(exception->GetMessageUtf8(), "Index out of bounds.");
}

TEST_F(InputBindingsTest, TimeReadsTheTimeManagerAndRefusesScalesOutOfRange)
{
    TimeManager& time = GetTimeManager();
    EXPECT_EQ(VelmoEngine::Time::get_frameCount(), time.GetFrameCount());
    // The manager's time is narrowed to float as well, so both sides are compared at the precision
    // a script sees.
    EXPECT_EQ(VelmoEngine::Time::get_time(), float(time.GetCurTime()));
    // This clock runs on between two reads, so only its sign can be checked.
    EXPECT_GE(VelmoEngine::Time::get_realtimeSinceStartup(), 0.0f);
    // The time manager is shared with other tests, so the scale is saved here and restored at the
    // end.
    const float scale = time.GetTimeScale();
    VelmoEngine::Time::set_timeScale(2.0f);
    EXPECT_EQ(time.GetTimeScale(), 2.0f);
    // Both values lie half a unit outside 0 to 100. The scale staying at 2 shows that they are
    // refused and not clamped, which would have given 0 or 100.
    for (float bad : {-0.5f, 100.5f})
    {
        LogCapture log;
        VelmoEngine::Time::set_timeScale(bad);
        EXPECT_TRUE(log.Contains("Time.timeScale is out of range. Needs to be between 0 and 100."));
        EXPECT_EQ(time.GetTimeScale(), 2.0f);
    }
    VelmoEngine::Time::set_timeScale(scale);
}

TEST_F(InputBindingsTest, ScreenGoesToTheScreenManager)
{
    // Expected values are read from the manager, so the test does not depend on a particular
    // screen size or orientation.
    ScreenManager& screen = GetScreenManager();
    EXPECT_EQ(VelmoEngine::Screen::get_width(), screen.GetWidth());
    EXPECT_EQ(VelmoEngine::Screen::get_height(), screen.GetHeight());
    EXPECT_EQ(VelmoEngine::Screen::get_orientation(), screen.GetScreenOrientation());
    EXPECT_EQ(VelmoEngine::Screen::get_fullScreen(), screen.IsFullscreen());
}
} // namespace
