#pragma once
// InputManager (class 13, context slot 1): the global manager that turns raw
// input into what scripts ask for: key and button states (held, pressed and
// released this frame), the mouse, 12 rows of 20 joystick axes, the text typed
// this frame, the fingers of this frame (Touch), and named virtual axes
// (InputAxis) that combine keys, mouse movement or a joystick axis into one
// smoothed value. The shell feeds it between frames (SetKeyState,
// SetJoystickAxis, the mouse setters, SetTouches); the player loop runs
// UpdateInput early in the frame and InputEndFrame at its end.
// Main thread only.
#include <bitset>
#include <span>
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"

class InputManager;

// Key codes are 0..569; 0 is "no key".
constexpr int kKeyCodeCount = 570;
constexpr int kMouseButton0KeyCode = 323;
// code = kJoystickButton0KeyCode + 20 x joystick + button (joystick 0 = any).
constexpr int kJoystickButton0KeyCode = 330;

enum TouchPhase : SInt32
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCancelled = 4,
};

// One finger of the frame as scripts read it: the managed Touch record's
// layout (40 bytes, this field order), so the binding copies it whole.
struct Touch
{
    SInt32 fingerId = 0;
    Vector2f position;      // screen pixels, origin bottom left
    Vector2f rawPosition;   // points of the reference view, origin top left
    Vector2f positionDelta; // pixels since the finger was last reported
    float timeDelta = 0.0f;
    SInt32 tapCount = 0;
    SInt32 phase = kTouchCancelled;
};
static_assert(sizeof(Touch) == 40, "the managed Touch record");

// Name of a key code ("space", "joystick 2 button 5"); empty when the code has
// none or the name tables are not built (before the InputManager class's
// initialisation, after its clean-up).
const EngineString& KeyCodeToKeyName(int keyCode);
// Code of a key name (exact, lower case); 0 when unknown or empty.
int KeyNameToKeyCode(const EngineString& name);

// One virtual axis: its settings (serialized) and its current value.
class InputAxis
{
public:
    enum AxisType
    {
        kKeyOrButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2
    };

    InputAxis() = default;
    explicit InputAxis(const char* name) : m_Name(name) {}
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    // Advances the value by the time manager's active delta time (0 without a
    // time manager) from the input state of the given manager.
    virtual void Update(const InputManager& input);

    float GetValue() const { return m_Value; }
    float GetRawValue() const { return m_RawValue; }
    // Value and raw value back to 0.
    void ResetValue() { m_Value = m_RawValue = 0.0f; }

    static const char* GetTypeString() { return "InputAxis"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Settings; several axes may share a name.
    EngineString m_Name;
    EngineString m_DescriptiveName;
    EngineString m_DescriptiveNegativeName;
    int m_PositiveButton = 0;
    int m_NegativeButton = 0;
    int m_AltPositiveButton = 0;
    int m_AltNegativeButton = 0;
    int m_JoyNum = 0;  // joystick row for joystick axes (0 = any joystick)
    int m_Type = kKeyOrButton;
    int m_Axis = 0;    // mouse: 0 x, 1 y, else scroll wheel; joystick: axis index
    float m_Gravity = 0.0f;     // units per second back to 0
    float m_Dead = 0.001f;      // joystick dead zone
    float m_Sensitivity = 0.1f; // keys: units per second; mouse, joystick: multiplier
    bool m_Snap = false;        // keys: jump to 0 when the opposite direction is pressed
    bool m_Invert = false;

private:
    // Moves the value towards 0 by dt x gravity, stopping at 0.
    void ApplyGravity(float deltaTime);

    float m_Value = 0.0f;
    float m_RawValue = 0.0f;
};

class InputManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager, kInputManagerClassID)
public:
    static constexpr int kJoystickRowCount = 12;
    static constexpr int kJoystickAxisCount = 20;
    // Field flags of the serialized settings.
    static constexpr UInt32 kSettingFieldFlags = 2048;

    typedef dynamic_array<InputAxis> Axes;

    // Default axes, all input cleared, simulate-mouse-with-touches on.
    InputManager(MemLabelId label, int mode);
    ~InputManager() override;

    // Removes all axes, clears the composition string, makes the default axes.
    void Reset() override;
    // After loading: ResetInputAxes.
    void CheckConsistency() override { ResetInputAxes(); }

    // Build / free the key-name tables.
    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // --- Axes ---------------------------------------------------------------
    Axes& GetAxes() { return m_Axes; }
    const Axes& GetAxes() const { return m_Axes; }
    // Replaces the axes with the fifteen default ones.
    void MakeDefaultInputAxes();

    // Among the axes of that name, the value of the largest magnitude (the
    // first wins ties); 0 when none has the name.
    float GetAxis(const char* name) const;
    // The same over the raw values.
    float GetAxisRaw(const char* name) const;
    // Some key-or-button axis of that name has one of its four keys pressed
    // / released this frame.
    bool GetButtonDown(const char* name) const;
    bool GetButtonUp(const char* name) const;

    // --- Keys (codes outside 1..569 are ignored / read as false) ------------
    // A down of a key not held counts as a press, an up of a held key as a
    // release; a repeated down of a held key is no new press.
    void SetKeyState(int keyCode, bool down);
    // Held or pressed this frame (a press and release within a frame counts).
    bool GetKey(int keyCode) const;
    bool GetKeyDown(int keyCode) const;
    bool GetKeyUp(int keyCode) const;

    // --- Joysticks (row 0 combines rows 1..11 at each UpdateInput) ----------
    // Ignored outside 12 x 20.
    void SetJoystickAxis(int row, int axis, float value);
    // 0 outside 12 x 20.
    float GetJoystickAxis(int row, int axis) const;

    // --- Mouse (written by the shell each frame) ----------------------------
    // x, y and the scroll wheel as z.
    void SetMouseDelta(const Vector3f& delta) { m_MouseDelta = delta; }
    const Vector3f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    const Vector2f& GetMousePosition() const { return m_MousePosition; }

    // --- Touches (pushed by the shell once per frame, kept until the next) ----
    // Replaces the frame's touches with these, in this order.
    void SetTouches(std::span<const Touch> touches) { m_Touches.assign(touches.begin(), touches.end()); }
    unsigned GetTouchCount() const { return unsigned(m_Touches.size()); }
    // Copies the index-th touch; false, out untouched, past the count.
    bool GetTouch(unsigned index, Touch& out) const;

    // --- Frame --------------------------------------------------------------
    // Combines the joystick rows into row 0, then updates every axis in order.
    void UpdateInput();
    // Clears the pressed and released sets, the mouse delta and the input string.
    void InputEndFrame();
    // Every axis value, key set, joystick value and the mouse delta to 0.
    void ResetInputAxes();

    // --- Text and flags -----------------------------------------------------
    // Characters typed this frame.
    const EngineString& GetInputString() const { return m_InputString; }
    void SetInputString(const EngineString& text) { m_InputString = text; }
    void AppendInputString(const EngineString& text) { m_InputString += text; }
    // Text being composed by the platform's input method.
    const EngineString& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const EngineString& text) { m_CompositionString = text; }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(const Vector2f& position) { m_CompositionCursorPos = position; }
    // A text field of the immediate-mode GUI has keyboard input.
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool value) { m_TextFieldInput = value; }
    // Set by the script-side quit, cleared by its cancel; read by the shell.
    bool GetQuitRequested() const { return m_QuitRequested; }
    void SetQuitRequested(bool value) { m_QuitRequested = value; }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool value) { m_SimulateMouseWithTouches = value; }

private:
    static bool IsKeyCode(int keyCode) { return keyCode > 0 && keyCode < kKeyCodeCount; }
    static bool IsJoystickAxis(int row, int axis)
    {
        return row >= 0 && row < kJoystickRowCount && axis >= 0 && axis < kJoystickAxisCount;
    }

    Axes m_Axes;
    std::bitset<kKeyCodeCount> m_CurrentKeyState;
    std::bitset<kKeyCodeCount> m_ThisFrameKeyDown;
    std::bitset<kKeyCodeCount> m_ThisFrameKeyUp;
    Vector3f m_MouseDelta;
    Vector2f m_MousePosition;
    dynamic_array<Touch> m_Touches;
    float m_JoystickPos[kJoystickRowCount][kJoystickAxisCount] = {};
    EngineString m_InputString;
    EngineString m_CompositionString;
    Vector2f m_CompositionCursorPos;
    bool m_TextFieldInput = false;
    bool m_QuitRequested = false;
    bool m_SimulateMouseWithTouches = true;
};

// A key field stored by its name: written as the code's name (empty when
// unknown), read back through the name table (unknown or empty gives 0).
template<class TransferFunction>
void TransferKeyName(TransferFunction& transfer, int& keyCode, const char* name, UInt32 fieldFlags)
{
    EngineString keyName;
    if constexpr (!TransferFunction::IsReading())
        keyName = KeyCodeToKeyName(keyCode);
    transfer.Transfer(keyName, name, fieldFlags);
    if constexpr (TransferFunction::IsReading())
        keyCode = KeyNameToKeyCode(keyName);
}

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapping())
        return; // no references
    else
    {
        const UInt32 flags = InputManager::kSettingFieldFlags;
        transfer.SetVersion(3);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_DescriptiveName, "descriptiveName");
        transfer.Transfer(m_DescriptiveNegativeName, "descriptiveNegativeName");
        TransferKeyName(transfer, m_NegativeButton, "negativeButton", flags);
        TransferKeyName(transfer, m_PositiveButton, "positiveButton", flags);
        TransferKeyName(transfer, m_AltNegativeButton, "altNegativeButton", flags);
        TransferKeyName(transfer, m_AltPositiveButton, "altPositiveButton", flags);
        transfer.Transfer(m_Gravity, "gravity");
        transfer.Transfer(m_Dead, "dead");
        transfer.Transfer(m_Sensitivity, "sensitivity", flags);
        transfer.Transfer(m_Snap, "snap");
        transfer.Transfer(m_Invert, "invert");
        transfer.Align();
        transfer.Transfer(m_Type, "type", flags);
        transfer.Transfer(m_Axis, "axis");
        transfer.Transfer(m_JoyNum, "joyNum");
    }
}

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Loaded axes start from their defaults (value 0), not from the old ones.
    if constexpr (TransferFunction::IsReading())
        m_Axes.clear();
    transfer.Transfer(m_Axes, "m_Axes", kSettingFieldFlags);
}

// The manager in slot 1 (must be there) / null when the slot is empty.
InputManager& GetInputManager();
InputManager* GetInputManagerPtr();
