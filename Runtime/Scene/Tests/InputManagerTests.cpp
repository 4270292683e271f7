/*
 * Feeds simulated key, mouse, joystick and touch input to the input manager and checks the axis
 * values, button events, key names and serialized form that result. A test that needs a frame sets
 * the input state, runs an update that turns it into axis values, reads them, and then ends the
 * frame, which clears key presses, mouse movement and typed text. Those must therefore be read
 * before the frame ends. A fake clock drives the time manager, so the smoothing of axes moves in
 * known steps. Several tests pick axes by index and so depend on the order of the default list.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/InputManager.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Scene/TimeManager.h"

static scenetest::SceneTestClass<TimeManager> s_TimeManagerClass;
static scenetest::SceneTestClass<InputManager> s_InputManagerClass;

namespace
{
// In seconds. The clock is a free function that can't reach the fixture, so its time lives here;
// SetUp sets it and Step advances it.
double s_Now = 0.0;
double FakeClock() { return s_Now; }

const int kRight = 275, kLeft = 276, kMouse0 = 323, kLeftCtrl = 306;

// Each test has its own input manager; the axes read the delta time of the
// time manager in the slot, driven here at 60 frames per second.
class InputManagerTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        s_Now = 500.0;
        // The clock is replaced before the time manager is reset, so that its times start from the
        // fake 500 s and not from real time. The updates that follow run with the clock standing
        // still, before the first Step moves it.
        SetTimeSinceStartupOverride(&FakeClock);
        ASSERT_NE(nullptr, GetTimeManagerPtr());
        GetTimeManager().SetTimeScale(1.0f);
        GetTimeManager().ResetTime();
        GetTimeManager().Update();
        GetTimeManager().Update();
        input = CreateObjectFromCode<InputManager>();
        ASSERT_NE(nullptr, input);
    }
    void TearDown() override
    {
        DeleteObject(input);
        SetTimeSinceStartupOverride(nullptr);
        // Reset only after the override is gone, so that the time manager, which outlives the
        // test's input manager, doesn't keep the fake times.
        GetTimeManager().ResetTime();
    }

    // Start of a frame: the clock advances 1/60 s, then the input update.
    void Step()
    {
        s_Now += 1.0 / 60.0;
        // The time manager goes first: the axes use its delta time, and the other order would give
        // them the step of the previous frame.
        GetTimeManager().Update();
        input->UpdateInput();
    }
    // A whole frame; the value of the axis after its update.
    float Frame(const char* axis)
    {
        Step();
        // Read before the frame ends. Ending it here means that a key pressed before the call
        // counts as newly pressed in this frame only.
        const float value = input->GetAxis(axis);
        input->InputEndFrame();
        return value;
    }

    InputManager* input = nullptr;
};

// mouseAxis selects the component of the mouse delta, 0 for x and 1 for y. Fields not set here
// keep what the InputAxis constructor gives them.
InputAxis MouseAxis(const char* name, int mouseAxis, float sensitivity)
{
    InputAxis axis(name);
    axis.m_Type = InputAxis::kMouseMovement;
    axis.m_Axis = mouseAxis;
    axis.m_Sensitivity = sensitivity;
    return axis;
}
} // namespace

TEST_F(InputManagerTest, KeyNameTable)
{
    struct Case { int code; const char* name; };
    // Each pair is checked in both directions, mostly at the ends of the code ranges. Numbered
    // names are computed from a base: "world 95" is 160 + 95 = 255. Numbered joysticks start at
    // 350 with 20 buttons each, so "joystick 2 button 5" is 350 + 20 + 5 = 375 and "joystick 11
    // button 19" is 350 + 200 + 19 = 569, the last code.
    for (Case c : {Case{8, "backspace"}, Case{13, "return"}, Case{32, "space"}, Case{33, "!"}, Case{36, "$"},
                   Case{38, "&"}, Case{48, "0"}, Case{64, "@"}, Case{91, "["}, Case{96, "`"}, Case{97, "a"},
                   Case{122, "z"}, Case{127, "delete"}, Case{160, "world 0"}, Case{255, "world 95"},
                   Case{256, "[0]"}, Case{266, "[.]"}, Case{270, "[+]"}, Case{271, "enter"}, Case{272, "equals"},
                   Case{273, "up"}, Case{281, "page down"}, Case{282, "f1"}, Case{296, "f15"},
                   Case{300, "numlock"}, Case{306, "left ctrl"}, Case{313, "alt gr"}, Case{322, "undo"},
                   Case{323, "mouse 0"}, Case{329, "mouse 6"}, Case{330, "joystick button 0"},
                   Case{333, "joystick button 3"}, Case{349, "joystick button 19"},
                   Case{350, "joystick 1 button 0"}, Case{375, "joystick 2 button 5"},
                   Case{569, "joystick 11 button 19"}})
    {
        EXPECT_EQ(c.name, KeyCodeToKeyName(c.code)) << c.code;
        EXPECT_EQ(c.code, KeyNameToKeyCode(c.name)) << c.name;
    }
    // Codes in the gaps between the ranges. 65 and 90 are the ASCII capitals, which have no entry,
    // and 570 is one past the last code.
    for (int code : {-1, 0, 1, 7, 10, 11, 14, 18, 20, 26, 28, 31, 37, 65, 90, 123, 126, 128, 159, 297, 299, 570})
        EXPECT_EQ("", KeyCodeToKeyName(code)) << code;
    // Names are case-sensitive, and their numbers must be range-checked before a code is computed:
    // "world 96" would otherwise give 160 + 96 = 256, the code of "[0]", and "joystick 0 button 1"
    // would give 350 - 20 + 1 = 331, the code of "joystick button 1".
    for (const char* name : {"", "A", "Space", "joystick 0 button 1", "joystick 12 button 0", "world 96", "f16"})
        EXPECT_EQ(0, KeyNameToKeyCode(name)) << name;
}

// The default axes answer by name: each key moves its own axis (and no other) in its direction.
TEST_F(InputManagerTest, DefaultAxesAnswerTheirKeys)
{
    ASSERT_NE(nullptr, GetInputManagerPtr());
    EXPECT_STREQ("InputManager", GetInputManager().GetName());

    const char* const names[] = {"Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump"};
    struct Case { const char* key; const char* axis; float raw; };
    const Case cases[] = {
        {"right", "Horizontal", 1}, {"left", "Horizontal", -1}, {"d", "Horizontal", 1}, {"a", "Horizontal", -1},
        {"up", "Vertical", 1}, {"down", "Vertical", -1}, {"w", "Vertical", 1}, {"s", "Vertical", -1},
        {"left ctrl", "Fire1", 1}, {"mouse 0", "Fire1", 1}, {"joystick button 0", "Fire1", 1},
        {"left alt", "Fire2", 1}, {"mouse 1", "Fire2", 1}, {"joystick button 1", "Fire2", 1},
        {"left cmd", "Fire3", 1}, {"mouse 2", "Fire3", 1}, {"joystick button 2", "Fire3", 1},
        {"space", "Jump", 1}, {"joystick button 3", "Jump", 1},
    };
    // The raw value is checked because it has no smoothing: it is 1 or -1 in the first frame,
    // where a smoothed key axis has only begun to move.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        const int code = KeyNameToKeyCode(c.key);
        ASSERT_NE(0, code);
        input->SetKeyState(code, true);
        Step();
        for (const char* name : names)
            EXPECT_EQ(std::strcmp(name, c.axis) == 0 ? c.raw : 0.0f, input->GetAxisRaw(name)) << name;
        // The negative key counts as a button press too: "left" gives a raw value of -1, and
        // "Horizontal" still reports down.
        EXPECT_TRUE(input->GetButtonDown(c.axis));
        input->InputEndFrame();
        input->SetKeyState(code, false);
        // Clears the values this key built up, so that a case doesn't depend on the one before it.
        input->ResetInputAxes();
    }
    // The other keys move none of them.
    input->SetKeyState(KeyNameToKeyCode("x"), true);
    Step();
    for (const char* name : names)
        EXPECT_EQ(0.0f, input->GetAxisRaw(name)) << name;
    input->InputEndFrame();

    EXPECT_TRUE(input->GetSimulateMouseWithTouches());
    EXPECT_FALSE(input->GetTextFieldInput());
    EXPECT_FALSE(input->GetQuitRequested());

    // Reset rebuilds them and clears the composition string.
    input->GetAxes().clear();
    // With the axis list emptied above, "Horizontal" can answer at the end of the test only if
    // Reset has built the axes again.
    input->SetCompositionString("ka");
    input->Reset();
    EXPECT_EQ("", input->GetCompositionString());
    input->SetKeyState(kRight, true);
    Step();
    EXPECT_EQ(1.0f, input->GetAxisRaw("Horizontal"));
}

TEST_F(InputManagerTest, KeyStates)
{
    // After each event of the sequence (no end of frame between): held-or-pressed, pressed, released.
    struct Event { int code; bool down; bool endFrameBefore; bool key, keyDown, keyUp; };
    // A row with endFrameBefore set begins a new frame; one without it adds to the frame of the
    // row before. Pressed and released flags last until the frame ends, and a key counts as held
    // while its pressed flag is set. That is why the sixth row has all three true although the key
    // is already up.
    const Event sequence[] = {
        {kRight, true, false, true, true, false},   // press
        {kRight, true, true, true, false, false},   // repeated down of a held key: no new press
        {kRight, false, true, false, false, true},  // release
        {kRight, false, true, false, false, false}, // up of a key not held: nothing
        {kLeft, true, true, true, true, false},     // press and release within a frame:
        {kLeft, false, false, true, true, true},    //   still counts as held this frame
        {kLeft, false, true, false, false, false},
    };
    for (const Event& e : sequence)
    {
        if (e.endFrameBefore)
            input->InputEndFrame();
        input->SetKeyState(e.code, e.down);
        EXPECT_EQ(e.key, input->GetKey(e.code));
        EXPECT_EQ(e.keyDown, input->GetKeyDown(e.code));
        EXPECT_EQ(e.keyUp, input->GetKeyUp(e.code));
    }
    // Codes outside 1..569 are ignored.
    for (int code : {-1, 0, 570})
    {
        input->SetKeyState(code, true);
        EXPECT_FALSE(input->GetKey(code));
        EXPECT_FALSE(input->GetKeyDown(code));
    }
}

TEST_F(InputManagerTest, KeyAxisSensitivityGravityAndSnap)
{
    // Hold "right": +0.05 a frame, 1 after 20 frames.
    input->SetKeyState(kRight, true);
    // 3 per second times 1/60 s is 0.05 a frame. The sum of rounded steps needs a tolerance, but
    // the limit at 1 makes the value after frame 21 exact.
    for (int frame = 1; frame <= 20; ++frame)
        EXPECT_NEAR(0.05f * frame, Frame("Horizontal"), 1e-5) << frame;
    EXPECT_EQ(1.0f, Frame("Horizontal"));
    EXPECT_EQ(1.0f, input->GetAxisRaw("Horizontal"));
    // Release: back to 0 at 3 per second, stopping at 0.
    input->SetKeyState(kRight, false);
    for (int frame = 1; frame <= 19; ++frame)
        EXPECT_NEAR(1.0f - 0.05f * frame, Frame("Horizontal"), 1e-5) << frame;
    // Frame 19 leaves about 0.05. Rounding may leave a tiny rest after frame 20, so that value
    // isn't checked; one frame later it must be exactly 0 and not have passed below it.
    Frame("Horizontal");
    EXPECT_EQ(0.0f, Frame("Horizontal"));
    EXPECT_EQ(0.0f, input->GetAxisRaw("Horizontal"));

    // Up to 0.5, then both keys: the value stays.
    input->SetKeyState(kRight, true);
    // Ten frames of 0.05 make 0.5.
    for (int frame = 0; frame < 10; ++frame)
        Frame("Horizontal");
    input->SetKeyState(kLeft, true);
    EXPECT_NEAR(0.5f, Frame("Horizontal"), 1e-5);
    EXPECT_NEAR(0.5f, Frame("Horizontal"), 1e-5);
    // Only "left" while positive: snap to 0, then down.
    input->SetKeyState(kRight, false);
    // The frame that snaps ends at exactly 0; the movement of -0.05 starts in the next one.
    EXPECT_EQ(0.0f, Frame("Horizontal"));
    EXPECT_NEAR(-0.05f, Frame("Horizontal"), 1e-5);
    EXPECT_EQ(-1.0f, input->GetAxisRaw("Horizontal"));

    // Without snap, the opposite key works against the value with sensitivity
    // plus gravity (3 + 3: 0.1 a frame) while the value stays negative.
    for (int frame = 0; frame < 9; ++frame)
        Frame("Horizontal");
    // Nine more frames have taken the value from -0.05 to -0.5, so a single frame against it gives
    // -0.5 + 0.1 = -0.4. Snap must be off before that frame, or the value would jump to 0. Index 0
    // is the key axis "Horizontal".
    input->SetKeyState(kLeft, false);
    input->GetAxes()[0].m_Snap = false;
    input->SetKeyState(kRight, true);
    EXPECT_NEAR(-0.4f, Frame("Horizontal"), 1e-5);
}

TEST_F(InputManagerTest, ButtonAxisAndButtonEvents)
{
    // "Fire1" by its alt key "mouse 0": 1 in the first frame, 0 after release.
    input->SetKeyState(kMouse0, true);
    Step();
    EXPECT_EQ(1.0f, input->GetAxis("Fire1"));
    EXPECT_TRUE(input->GetButtonDown("Fire1"));
    EXPECT_FALSE(input->GetButtonUp("Fire1"));
    input->InputEndFrame();
    // The key is still held in this frame, but its pressed flag went with the end of the last one.
    Step();
    EXPECT_FALSE(input->GetButtonDown("Fire1"));
    input->InputEndFrame();
    input->SetKeyState(kMouse0, false);
    Step();
    EXPECT_EQ(0.0f, input->GetAxis("Fire1"));
    EXPECT_TRUE(input->GetButtonUp("Fire1"));
    input->InputEndFrame();
    EXPECT_FALSE(input->GetButtonUp("Fire1"));

    // Pressed and released between two frames: held for that frame's update.
    input->SetKeyState(kLeftCtrl, true);
    input->SetKeyState(kLeftCtrl, false);
    Step();
    EXPECT_EQ(1.0f, input->GetAxis("Fire1"));
    EXPECT_TRUE(input->GetButtonDown("Fire1") && input->GetButtonUp("Fire1"));
    input->InputEndFrame();

    // Only key-or-button axes answer; unknown names give false and 0.
    input->SetKeyState(kRight, true);
    // kRight was pressed in this same frame, as the check on "Horizontal" confirms, so the false
    // for "Mouse X" comes from the axis type and not from an idle key.
    input->GetAxes()[6].m_PositiveButton = kRight; // "Mouse X" is a mouse axis
    EXPECT_FALSE(input->GetButtonDown("Mouse X"));
    EXPECT_TRUE(input->GetButtonDown("Horizontal"));
    EXPECT_FALSE(input->GetButtonDown("Nothing"));
    EXPECT_EQ(0.0f, input->GetAxis("Nothing"));
}

TEST_F(InputManagerTest, MouseAxesAndEndOfFrame)
{
    input->SetMouseDelta(Vector3f(2.0f, -3.0f, 0.5f));
    input->SetMousePosition(Vector2f(100.0f, 50.0f));
    input->AppendInputString("ab");
    Step();
    // A mouse axis is the movement times its sensitivity of 0.1, without the delta time: 2 gives
    // 0.2, -3 gives -0.3, and the wheel, held in z, turns 0.5 into 0.05. The raw value leaves the
    // factor out.
    EXPECT_FLOAT_EQ(0.2f, input->GetAxis("Mouse X"));
    EXPECT_FLOAT_EQ(-0.3f, input->GetAxis("Mouse Y"));
    EXPECT_FLOAT_EQ(0.05f, input->GetAxis("Mouse ScrollWheel"));
    EXPECT_FLOAT_EQ(-3.0f, input->GetAxisRaw("Mouse Y"));
    EXPECT_EQ("ab", input->GetInputString());

    // This press comes after the update. The end of the frame clears its pressed flag, and only
    // the held state carries over.
    input->SetKeyState(kRight, true);
    input->InputEndFrame();
    // Movement and typed text belong to one frame and are cleared; the position is a lasting state
    // and stays.
    EXPECT_EQ(Vector3f(), input->GetMouseDelta());
    EXPECT_EQ(Vector2f(100.0f, 50.0f), input->GetMousePosition());
    EXPECT_EQ("", input->GetInputString());
    EXPECT_FALSE(input->GetKeyDown(kRight));
    EXPECT_TRUE(input->GetKey(kRight));
    Step();
    EXPECT_EQ(0.0f, input->GetAxis("Mouse X"));
}

TEST_F(InputManagerTest, JoystickDeadZoneAndInvert)
{
    // Default joystick axes: dead 0.19, sensitivity 1; "Vertical" inverted.
    struct Case { float raw; float value; };
    // Beyond the dead zone the rest of the range is stretched to reach 1: (0.595 - 0.19) / (1 -
    // 0.19) = 0.405 / 0.81 = 0.5. An input of exactly 0.19 still gives 0. An input of 3 is limited
    // to 1, while the raw value stays 3.
    for (Case c : {Case{0.1f, 0.0f}, Case{-0.18f, 0.0f}, Case{0.19f, 0.0f}, Case{0.595f, 0.5f}, Case{-0.595f, -0.5f},
                   Case{1.0f, 1.0f}, Case{3.0f, 1.0f}, Case{-3.0f, -1.0f}})
    {
        SCOPED_TRACE(c.raw);
        // Only row 4 is written. The default axes see it through row 0, which the update fills
        // from the other rows.
        input->SetJoystickAxis(4, 0, c.raw);
        input->SetJoystickAxis(4, 1, c.raw);
        Step();
        // Taken by index, because key axes and joystick axes share the names "Horizontal" and
        // "Vertical", and a lookup by name would choose among them.
        EXPECT_NEAR(c.value, input->GetAxes()[9].GetValue(), 1e-6);
        EXPECT_EQ(c.raw, input->GetAxes()[9].GetRawValue());
        EXPECT_NEAR(-c.value, input->GetAxes()[10].GetValue(), 1e-6);
        EXPECT_EQ(-c.raw, input->GetAxes()[10].GetRawValue());
    }
    // A joystick row of its own is read directly.
    input->GetAxes()[9].m_JoyNum = 4;
    input->SetJoystickAxis(4, 0, 0.595f);
    Step();
    EXPECT_NEAR(0.5f, input->GetAxes()[9].GetValue(), 1e-6);
}

TEST_F(InputManagerTest, JoystickRowZeroCombinesTheOthers)
{
    input->SetJoystickAxis(3, 2, 0.4f);
    input->SetJoystickAxis(5, 2, -0.7f);
    input->SetJoystickAxis(2, 7, 0.3f);
    input->SetJoystickAxis(6, 7, -0.3f); // equal magnitude: the earlier row stays
    input->SetJoystickAxis(11, 19, 0.25f);
    input->SetJoystickAxis(0, 5, 0.9f);  // row 0 is recomputed
    input->UpdateInput();
    // For each axis, row 0 takes the entry of largest magnitude with its sign: -0.7 beats 0.4. On
    // a tie the lower row wins, so 0.3 from row 2 stays against -0.3 from row 6. The 0.9 written
    // to row 0 itself is lost, as no other row has a value for axis 5.
    EXPECT_EQ(-0.7f, input->GetJoystickAxis(0, 2));
    EXPECT_EQ(0.3f, input->GetJoystickAxis(0, 7));
    EXPECT_EQ(0.25f, input->GetJoystickAxis(0, 19));
    EXPECT_EQ(0.0f, input->GetJoystickAxis(0, 5));
    // Outside 12 x 20: ignored, read as 0.
    for (auto [row, axis] : {std::pair{-1, 0}, std::pair{12, 0}, std::pair{0, 20}, std::pair{1, -1}})
    {
        // Row and axis must each be checked by themselves: in a flat table of 12 x 20, {0, 20}
        // would fall on {1, 0} and {1, -1} on {0, 19}, both inside it.
        input->SetJoystickAxis(row, axis, 1.0f);
        EXPECT_EQ(0.0f, input->GetJoystickAxis(row, axis));
    }
}

TEST_F(InputManagerTest, GetAxisTakesTheLargestMagnitudeFirstWinningTies)
{
    // Only the three axes below may answer. "Other" reads the same x with five times the
    // sensitivity, so it would win if the name were ignored.
    input->GetAxes().clear();
    input->GetAxes().push_back(MouseAxis("Look", 0, 1.0f));
    input->GetAxes().push_back(MouseAxis("Other", 0, 5.0f));
    input->GetAxes().push_back(MouseAxis("Look", 1, 1.0f));
    struct Case { float x, y, look; };
    // The first "Look" follows x and the second y. With 0.5 and -0.5 the magnitudes are equal and
    // the first in the list wins; with 0.5 and -0.8 the second wins and keeps its sign.
    for (Case c : {Case{0.5f, -0.5f, 0.5f}, Case{-0.5f, 0.5f, -0.5f}, Case{0.5f, -0.8f, -0.8f}, Case{0.0f, 0.0f, 0.0f}})
    {
        input->SetMouseDelta(Vector3f(c.x, c.y, 0.0f));
        input->UpdateInput();
        EXPECT_EQ(c.look, input->GetAxis("Look")) << c.x << " " << c.y;
    }
}

TEST_F(InputManagerTest, PushedTouchesReplaceTheLastFrameAndOutlastItsEnd)
{
    const Touch first[] = {{1, {10, 20}, {5, 10}, {2, 0}, 0.5f, 1, kTouchBegan},
                           {4, {30, 40}, {15, 20}, {0, 0}, 0.0f, 2, kTouchStationary}};
    const Touch second[] = {{4, {31, 40}, {16, 20}, {1, 0}, 0.25f, 2, kTouchMoved}};
    input->SetTouches(first);
    ASSERT_EQ(2u, input->GetTouchCount());
    Touch read;
    ASSERT_TRUE(input->GetTouch(1, read));
    // Comparing all bytes covers every field of the record, but padding too, should a change to
    // Touch introduce any.
    EXPECT_EQ(0, std::memcmp(&first[1], &read, sizeof read));

    // Touches outlast the end of the frame, unlike key presses and mouse movement; the next
    // SetTouches replaces the whole list. The record that starts with 4 moves from index 1 to
    // index 0, so an index doesn't identify a touch across frames.
    input->InputEndFrame();
    EXPECT_EQ(2u, input->GetTouchCount());
    input->SetTouches(second);
    ASSERT_EQ(1u, input->GetTouchCount());
    ASSERT_TRUE(input->GetTouch(0, read));
    EXPECT_EQ(0, std::memcmp(&second[0], &read, sizeof read));
    // Past the count nothing is read and the record stays as it was.
    EXPECT_FALSE(input->GetTouch(1, read));
    EXPECT_EQ(0, std::memcmp(&second[0], &read, sizeof read));
    input->SetTouches({});
    EXPECT_EQ(0u, input->GetTouchCount());
    EXPECT_FALSE(input->GetTouch(0, read));
}

TEST_F(InputManagerTest, ResetInputAxesClearsEverything)
{
    input->SetKeyState(kRight, true);
    input->SetKeyState(kLeftCtrl, true);
    input->SetJoystickAxis(1, 0, 0.8f);
    input->SetMouseDelta(Vector3f(1.0f, 1.0f, 1.0f));
    Step();
    // Needs a nonzero value first, or the zeros checked below would prove nothing.
    ASSERT_NE(0.0f, input->GetAxis("Horizontal"));
    // CheckConsistency does the clearing here; ResetInputAxes isn't called directly.
    input->CheckConsistency();
    for (const InputAxis& axis : input->GetAxes())
    {
        EXPECT_EQ(0.0f, axis.GetValue()) << axis.m_Name;
        EXPECT_EQ(0.0f, axis.GetRawValue()) << axis.m_Name;
    }
    EXPECT_FALSE(input->GetKey(kRight) || input->GetKeyDown(kRight) || input->GetKeyDown(kLeftCtrl));
    EXPECT_EQ(0.0f, input->GetJoystickAxis(1, 0));
    EXPECT_EQ(Vector3f(), input->GetMouseDelta());
}

TEST_F(InputManagerTest, SerializedForm)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    input->TransferTypeTree(builder);
    EXPECT_EQ("Base", tree.m_Name);
    EXPECT_EQ("InputManager", tree.m_Type);
    ASSERT_EQ(1u, tree.m_Children.size());
    const TypeTree* axes = TypeTree::FindByPath(tree, "m_Axes");
    ASSERT_NE(nullptr, axes);
    EXPECT_EQ("vector", axes->m_Type);
    // The mask leaves the other flags open; only this bit is required.
    EXPECT_EQ(2048u, axes->m_MetaFlag & 2048u);
    const TypeTree* data = TypeTree::FindByPath(tree, "m_Axes.Array.data");
    ASSERT_NE(nullptr, data);
    EXPECT_EQ("InputAxis", data->m_Type);
    EXPECT_EQ(3, data->m_Version);

    // (Nodes inherit their parent's field flags, so every field shows 2048.)
    struct Field { const char* name; const char* type; };
    // Order, names and types are all compared, since each is part of the stored form. The four
    // button fields are strings here, although the axis holds key codes: they are stored by key
    // name.
    const Field fields[] = {
        {"m_Name", "string"}, {"descriptiveName", "string"}, {"descriptiveNegativeName", "string"},
        {"negativeButton", "string"}, {"positiveButton", "string"}, {"altNegativeButton", "string"},
        {"altPositiveButton", "string"}, {"gravity", "float"}, {"dead", "float"}, {"sensitivity", "float"},
        {"snap", "bool"}, {"invert", "bool"}, {"type", "int"}, {"axis", "int"}, {"joyNum", "int"}};
    // Must stop the test on a mismatch, because the loop indexes fields once per child and would
    // run past its end if there were more children.
    ASSERT_EQ(std::size(fields), data->m_Children.size());
    size_t i = 0;
    for (const TypeTree& child : data->m_Children)
    {
        const Field& f = fields[i++];
        EXPECT_EQ(f.name, child.m_Name);
        EXPECT_EQ(f.type, child.m_Type) << f.name;
        EXPECT_EQ(2048u, child.m_MetaFlag & 2048u) << f.name;
    }
    // Alignment after the two bools.
    EXPECT_NE(0u, TypeTree::FindByPath(tree, "m_Axes.Array.data.invert")->m_MetaFlag & kFieldFlagAlignAfter);
    // A string is itself an array in the tree, so a path can go on to its characters.
    EXPECT_EQ("char", TypeTree::FindByPath(tree, "m_Axes.Array.data.positiveButton.Array.data")->m_Type);
}

TEST_F(InputManagerTest, AxesRoundTripWithKeysAsNames)
{
    InputAxis custom("Steer");
    custom.m_DescriptiveName = "Right";
    custom.m_DescriptiveNegativeName = "Left";
    // The four buttons get different kinds of code, so that swapped fields or a name that doesn't
    // convert back would show: "z" is 122, "joystick 2 button 5" is 375, "world 95" is 255, and
    // 297 has no name.
    custom.m_PositiveButton = KeyNameToKeyCode("z");
    custom.m_NegativeButton = KeyNameToKeyCode("joystick 2 button 5");
    custom.m_AltPositiveButton = 297; // no name: written empty, read back as none
    custom.m_AltNegativeButton = KeyNameToKeyCode("world 95");
    custom.m_Type = 2;
    custom.m_Axis = 7;
    custom.m_JoyNum = 3;
    custom.m_Gravity = 1.5f;
    custom.m_Dead = 0.25f;
    custom.m_Sensitivity = 2.5f;
    custom.m_Snap = true;
    custom.m_Invert = true;
    input->GetAxes().push_back(custom);
    dynamic_array<UInt8> bytes = WriteObjectToBytes(*input);
    // The data starts with the element count of the axis array: the 15 default axes and the one
    // added here make 16.
    SInt32 count;
    std::memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(16, count);

    InputManager* loaded = CreateObjectFromCode<InputManager>();
    // Emptied so that the axes compared below can only have come from the bytes, not from the
    // defaults of a new manager.
    loaded->GetAxes().clear();
    ReadObjectFromBytes(*loaded, bytes);
    ASSERT_EQ(input->GetAxes().size(), loaded->GetAxes().size());
    for (size_t i = 0; i < loaded->GetAxes().size(); ++i)
    {
        SCOPED_TRACE(i);
        const InputAxis& a = input->GetAxes()[i];
        const InputAxis& b = loaded->GetAxes()[i];
        EXPECT_EQ(a.m_Name, b.m_Name);
        EXPECT_EQ(a.m_DescriptiveName, b.m_DescriptiveName);
        EXPECT_EQ(a.m_DescriptiveNegativeName, b.m_DescriptiveNegativeName);
        EXPECT_EQ(a.m_PositiveButton, b.m_PositiveButton);
        EXPECT_EQ(a.m_NegativeButton, b.m_NegativeButton);
        // Index 15 is the added axis, whose code 297 is lost because only names are stored.
        EXPECT_EQ(i == 15 ? 0 : a.m_AltPositiveButton, b.m_AltPositiveButton);
        EXPECT_EQ(a.m_AltNegativeButton, b.m_AltNegativeButton);
        EXPECT_EQ(a.m_Type, b.m_Type);
        EXPECT_EQ(a.m_Axis, b.m_Axis);
        EXPECT_EQ(a.m_JoyNum, b.m_JoyNum);
        EXPECT_EQ(a.m_Gravity, b.m_Gravity);
        EXPECT_EQ(a.m_Dead, b.m_Dead);
        EXPECT_EQ(a.m_Sensitivity, b.m_Sensitivity);
        EXPECT_EQ(a.m_Snap, b.m_Snap);
        EXPECT_EQ(a.m_Invert, b.m_Invert);
    }

    // A key name not in the table loads as no key: patch "z" to "Z".
    const UInt8 pattern[] = {1, 0, 0, 0, 'z'};
    // A string is stored as a four-byte length, low byte first, followed by its characters, so the
    // pattern is the length 1 and then 'z'. The search returns the first match, which is the added
    // axis only while no axis before it uses "z". Changing the character at offset 4 keeps the
    // length, so the data behind it stays in place.
    UInt8* at = std::search(bytes.begin(), bytes.end(), std::begin(pattern), std::end(pattern));
    ASSERT_NE(bytes.end(), at);
    at[4] = 'Z';
    // Reads over the axes loaded before, where this button was 122. The 0 shows that an unknown
    // name replaces the old key and doesn't leave it.
    ReadObjectFromBytes(*loaded, bytes);
    EXPECT_EQ(0, loaded->GetAxes()[15].m_PositiveButton);
    // TearDown deletes only the fixture's own manager, so this second one has to be deleted here.
    DeleteObject(loaded);
}
