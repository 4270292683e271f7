/*
 * Turns key, mouse and joystick state into named axis values and button answers. State arrives
 * through setters such as SetKeyState and SetJoystickAxis; UpdateInput then merges the joysticks
 * and lets each axis compute its value from that state, and InputEndFrame drops what counts for
 * one frame only. Several axes may share a name, and the lookups by name combine them. Key names
 * and codes translate through one table shared by the whole process, which InitializeClass has to
 * build before a manager is constructed, because the default axes name their keys as text.
 */
#include "Runtime/Scene/InputManager.h"
#include <cmath>
#include <cstdio>
#include <map>
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/TimeManager.h"

IMPLEMENT_OBJECT_CLASS(InputManager)

namespace
{
// Code -> name and its reverse, built once by the class initialisation.
struct KeyNameTables
{
    // Indexed by key code; an empty string marks a code without a name.
    EngineString names[kKeyCodeCount];
    std::map<EngineString, int> codes;
};

// Null before InitializeClass and again after CleanupClass; the lookups then answer an empty name
// or code 0.
KeyNameTables* s_KeyNames = nullptr;

const EngineString& EmptyKeyName()
{
    // Static because callers get a reference, which must outlive the call.
    static const EngineString empty;
    return empty;
}

void NameRange(KeyNameTables& tables, int firstCode, std::initializer_list<const char*> names)
{
    // Names consecutive codes from firstCode on. Nothing checks the end, so the whole list must
    // fit below kKeyCodeCount.
    int code = firstCode;
    for (const char* name : names)
        tables.names[code++] = name;
}

void FillKeyNames(KeyNameTables& tables)
{
    tables.names[8] = "backspace";
    tables.names[9] = "tab";
    tables.names[12] = "clear";
    tables.names[13] = "return";
    tables.names[19] = "pause";
    tables.names[27] = "escape";
    tables.names[32] = "space";
    // The printable ASCII characters by their own text; 37 and the upper-case
    // letters have no name.
    for (int code = 33; code <= 122; ++code)
        if (code != 37 && (code < 65 || code > 90))
            tables.names[code] = EngineString(1, static_cast<char>(code));
    tables.names[127] = "delete";
    char buffer[64];
    for (int code = 160; code <= 255; ++code)
    {
        std::snprintf(buffer, sizeof(buffer), "world %d", code - 160);
        tables.names[code] = buffer;
    }
    for (int digit = 0; digit <= 9; ++digit)
    {
        std::snprintf(buffer, sizeof(buffer), "[%d]", digit);
        tables.names[256 + digit] = buffer;
    }
    NameRange(tables, 266, {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals"});
    NameRange(tables, 273, {"up", "down", "right", "left", "insert", "home", "end", "page up", "page down"});
    for (int f = 1; f <= 15; ++f)
    {
        std::snprintf(buffer, sizeof(buffer), "f%d", f);
        // f1 lands on 282, right after "page down" at 273 + 8 = 281, and f15 on 296.
        tables.names[281 + f] = buffer;
    }
    NameRange(tables, 300,
              {"numlock", "caps lock", "scroll lock", "right shift", "left shift", "right ctrl", "left ctrl",
               "right alt", "left alt", "right cmd", "left cmd", "left super", "right super", "alt gr", "compose",
               "help", "print screen", "sys req", "break", "menu", "power", "euro", "undo"});
    for (int button = 0; button <= 6; ++button)
    {
        std::snprintf(buffer, sizeof(buffer), "mouse %d", button);
        tables.names[kMouseButton0KeyCode + button] = buffer;
    }
    for (int joystick = 0; joystick < InputManager::kJoystickRowCount; ++joystick)
        for (int button = 0; button < 20; ++button)
        {
            // Row 0 gets names without a joystick number, matching the joystick state, where row 0
            // stands for all joysticks together. Each row takes 20 codes, so "joystick 2 button 3"
            // is kJoystickButton0KeyCode + 43.
            if (joystick == 0)
                std::snprintf(buffer, sizeof(buffer), "joystick button %d", button);
            else
                std::snprintf(buffer, sizeof(buffer), "joystick %d button %d", joystick, button);
            tables.names[kJoystickButton0KeyCode + 20 * joystick + button] = buffer;
        }

    // The reverse map is filled last, from the finished names. emplace keeps an existing entry, so
    // a name given to two codes would resolve to the lower one.
    for (int code = 0; code < kKeyCodeCount; ++code)
        if (!tables.names[code].empty())
            tables.codes.emplace(tables.names[code], code);
}

struct DefaultAxis
{
    const char* name;
    int type;
    // An empty string becomes code 0, which means no key.
    const char* keys[4]; // positive, negative, alt positive, alt negative
    int axis;
    float gravity, dead, sensitivity;
    bool snap, invert;
};

// Names repeat on purpose: the keyboard and joystick entries for "Horizontal" are separate axes
// that GetAxis and the button queries combine by name.
const DefaultAxis kDefaultAxes[] = {
    {"Horizontal", 0, {"right", "left", "d", "a"}, 0, 3, 0.001f, 3, true, false},
    {"Vertical", 0, {"up", "down", "w", "s"}, 0, 3, 0.001f, 3, true, false},
    {"Fire1", 0, {"left ctrl", "", "mouse 0", ""}, 0, 1000, 0.001f, 1000, false, false},
    {"Fire2", 0, {"left alt", "", "mouse 1", ""}, 0, 1000, 0.001f, 1000, false, false},
    {"Fire3", 0, {"left cmd", "", "mouse 2", ""}, 0, 1000, 0.001f, 1000, false, false},
    {"Jump", 0, {"space", "", "", ""}, 0, 1000, 0.001f, 1000, false, false},
    {"Mouse X", 1, {"", "", "", ""}, 0, 0, 0, 0.1f, false, false},
    {"Mouse Y", 1, {"", "", "", ""}, 1, 0, 0, 0.1f, false, false},
    {"Mouse ScrollWheel", 1, {"", "", "", ""}, 2, 0, 0, 0.1f, false, false},
    {"Horizontal", 2, {"", "", "", ""}, 0, 0, 0.19f, 1, false, false},
    {"Vertical", 2, {"", "", "", ""}, 1, 0, 0.19f, 1, false, true},
    {"Fire1", 0, {"joystick button 0", "", "", ""}, 0, 1000, 0.001f, 1000, false, false},
    {"Fire2", 0, {"joystick button 1", "", "", ""}, 0, 1000, 0.001f, 1000, false, false},
    {"Fire3", 0, {"joystick button 2", "", "", ""}, 0, 1000, 0.001f, 1000, false, false},
    {"Jump", 0, {"joystick button 3", "", "", ""}, 0, 1000, 0.001f, 1000, false, false},
};
} // namespace

const EngineString& KeyCodeToKeyName(int keyCode)
{
    if (s_KeyNames == nullptr || keyCode < 0 || keyCode >= kKeyCodeCount)
        return EmptyKeyName();
    return s_KeyNames->names[keyCode];
}

int KeyNameToKeyCode(const EngineString& name)
{
    // Answers 0 for an empty or unknown name too, so callers can't tell these apart from "no key".
    if (s_KeyNames == nullptr || name.empty())
        return 0;
    auto found = s_KeyNames->codes.find(name);
    return found != s_KeyNames->codes.end() ? found->second : 0;
}

// --- InputAxis ---------------------------------------------------------------

void InputAxis::ApplyGravity(float deltaTime)
{
    // Zero gravity means the value stays where it is once the keys are released.
    if (m_Gravity == 0.0f)
        return;
    // Moves the value towards 0 without crossing it: with gravity 3 and a frame of 0.02 s the step
    // is 0.06, so 0.5 becomes 0.44 but 0.05 becomes 0 rather than -0.01.
    const float step = deltaTime * m_Gravity;
    if (m_Value > 0.0f)
        m_Value = m_Value - step > 0.0f ? m_Value - step : 0.0f;
    else if (m_Value < 0.0f)
        m_Value = m_Value + step < 0.0f ? m_Value + step : 0.0f;
}

void InputAxis::Update(const InputManager& input)
{
    // Without a time manager the step is 0, so key axes stop ramping, while mouse and joystick
    // axes, which don't use the time, still work.
    const TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;

    // Work on the uninverted value.
    if (m_Invert)
        m_Value = -m_Value;

    switch (m_Type)
    {
    case kKeyOrButton:
    {
        const bool positive = input.GetKey(m_PositiveButton) || input.GetKey(m_AltPositiveButton);
        const bool negative = input.GetKey(m_NegativeButton) || input.GetKey(m_AltNegativeButton);
        m_RawValue = 0.0f;
        // Opposite keys cancel the raw value but leave the smoothed one where it was, without
        // gravity. The break leaves only the switch, so the inversion below is still undone.
        if (positive && negative)
            break;
        if (positive)
        {
            // Snapping spends this update on returning to 0; the ramp towards 1 starts with the
            // next one.
            if (m_Snap && m_Value < 0.0f)
                m_Value = 0.0f;
            else
            {
                // Without snap, a value on the opposite side is pulled back by sensitivity and
                // gravity together: at -0.5 with both 3 and a frame of 0.02 s it goes to -0.44,
                // then -0.38.
                m_Value += dt * m_Sensitivity;
                if (m_Value < 0.0f)
                    m_Value += dt * m_Gravity;
            }
            if (m_Value > 1.0f)
                m_Value = 1.0f;
            m_RawValue = 1.0f;
        }
        else if (negative)
        {
            if (m_Snap && m_Value > 0.0f)
                m_Value = 0.0f;
            else
            {
                m_Value -= dt * m_Sensitivity;
                if (m_Value > 0.0f)
                    m_Value -= dt * m_Gravity;
            }
            if (m_Value < -1.0f)
                m_Value = -1.0f;
            m_RawValue = -1.0f;
        }
        else
            ApplyGravity(dt);
        break;
    }
    case kMouseMovement:
    {
        const Vector3f& delta = input.GetMouseDelta();
        // Axis 0 reads x, 1 reads y and any other number z. The result is neither clamped nor
        // scaled by time, since the delta already covers the frame's movement.
        m_RawValue = m_Axis == 0 ? delta.x : (m_Axis == 1 ? delta.y : delta.z);
        m_Value = m_RawValue * m_Sensitivity;
        break;
    }
    case kJoystickAxis:
    {
        m_RawValue = input.GetJoystickAxis(m_JoyNum, m_Axis);
        // Sensitivity applies before the dead zone, and what lies beyond the dead zone is
        // stretched to reach the full range. With dead 0.19, 0.1 gives 0 and 0.595 gives (0.595 -
        // 0.19) / 0.81 = 0.5, so the value doesn't jump at the edge.
        const float v = m_RawValue * m_Sensitivity;
        if (v > 1.0f)
            m_Value = 1.0f;
        else if (v < -1.0f)
            m_Value = -1.0f;
        else if (v > -m_Dead && v < m_Dead)
            m_Value = 0.0f;
        else if (1.0f - m_Dead <= 0.0f)
            m_Value = v > 0.0f ? 1.0f : -1.0f; // dead zone 1: only full deflection counts
        else if (v > 0.0f)
            m_Value = (v - m_Dead) / (1.0f - m_Dead);
        else
            m_Value = -((-v - m_Dead) / (1.0f - m_Dead));
        break;
    }
    default:
        break;
    }

    if (m_Invert)
    {
        // Restores the sign flipped before the switch. The cases above set the raw value without
        // inversion, so it is flipped only here.
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}

// --- InputManager ------------------------------------------------------------

InputManager::InputManager(MemLabelId label, int mode) : GlobalGameManager(label, mode)
{
    // Resolves key names through the shared table; if InitializeClass hasn't run, all the keys
    // come out as 0.
    MakeDefaultInputAxes();
}

InputManager::~InputManager() {}

void InputManager::InitializeClass()
{
    if (s_KeyNames != nullptr)
        return;
    s_KeyNames = new KeyNameTables;
    FillKeyNames(*s_KeyNames);
}

void InputManager::CleanupClass()
{
    // References handed out by KeyCodeToKeyName for valid codes point into this table and end with
    // it.
    delete s_KeyNames;
    s_KeyNames = nullptr;
}

bool InputManager::GetTouch(unsigned index, Touch& out) const
{
    if (index >= m_Touches.size())
        return false;
    out = m_Touches[index];
    return true;
}

void InputManager::Reset()
{
    Super::Reset();
    m_CompositionString.clear();
    MakeDefaultInputAxes();
}

void InputManager::MakeDefaultInputAxes()
{
    // Discards the current axes, customised ones included, before rebuilding the list.
    m_Axes.clear();
    for (const DefaultAxis& entry : kDefaultAxes)
    {
        InputAxis axis(entry.name);
        axis.m_Type = entry.type;
        axis.m_PositiveButton = KeyNameToKeyCode(entry.keys[0]);
        axis.m_NegativeButton = KeyNameToKeyCode(entry.keys[1]);
        axis.m_AltPositiveButton = KeyNameToKeyCode(entry.keys[2]);
        axis.m_AltNegativeButton = KeyNameToKeyCode(entry.keys[3]);
        axis.m_Axis = entry.axis;
        axis.m_Gravity = entry.gravity;
        axis.m_Dead = entry.dead;
        axis.m_Sensitivity = entry.sensitivity;
        axis.m_Snap = entry.snap;
        axis.m_Invert = entry.invert;
        m_Axes.push_back(axis);
    }
}

float InputManager::GetAxis(const char* name) const
{
    float result = 0.0f;
    // The axis furthest from 0 wins, sign kept: 0.3 from the keyboard and -0.8 from the joystick
    // give -0.8. On a tie the earlier axis stays, and an unknown name gives 0.
    for (const InputAxis& axis : m_Axes)
        if (axis.m_Name == name && std::fabs(axis.GetValue()) > std::fabs(result))
            result = axis.GetValue();
    return result;
}

float InputManager::GetAxisRaw(const char* name) const
{
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
        if (axis.m_Name == name && std::fabs(axis.GetRawValue()) > std::fabs(result))
            result = axis.GetRawValue();
    return result;
}

bool InputManager::GetButtonDown(const char* name) const
{
    // Any of the four keys counts, the negative ones too, so "Horizontal" reports a press of
    // "left". Mouse and joystick axes are passed over.
    for (const InputAxis& axis : m_Axes)
        if (axis.m_Type == InputAxis::kKeyOrButton && axis.m_Name == name &&
            (GetKeyDown(axis.m_PositiveButton) || GetKeyDown(axis.m_NegativeButton) ||
             GetKeyDown(axis.m_AltPositiveButton) || GetKeyDown(axis.m_AltNegativeButton)))
            return true;
    return false;
}

bool InputManager::GetButtonUp(const char* name) const
{
    for (const InputAxis& axis : m_Axes)
        if (axis.m_Type == InputAxis::kKeyOrButton && axis.m_Name == name &&
            (GetKeyUp(axis.m_PositiveButton) || GetKeyUp(axis.m_NegativeButton) ||
             GetKeyUp(axis.m_AltPositiveButton) || GetKeyUp(axis.m_AltNegativeButton)))
            return true;
    return false;
}

void InputManager::SetKeyState(int keyCode, bool down)
{
    // Code 0 is "no key": axes without a key must never see it held.
    if (!IsKeyCode(keyCode))
        return;
    // Only a change of state marks the frame, so repeated down reports for a held key don't count
    // as new presses.
    const bool held = m_CurrentKeyState.test(keyCode);
    if (down && !held)
        m_ThisFrameKeyDown.set(keyCode);
    else if (!down && held)
        m_ThisFrameKeyUp.set(keyCode);
    m_CurrentKeyState.set(keyCode, down);
}

bool InputManager::GetKey(int keyCode) const
{
    // The press mark counts as held, so a key pressed and released within one frame is still seen
    // by the axes.
    return IsKeyCode(keyCode) && (m_CurrentKeyState.test(keyCode) || m_ThisFrameKeyDown.test(keyCode));
}

bool InputManager::GetKeyDown(int keyCode) const { return IsKeyCode(keyCode) && m_ThisFrameKeyDown.test(keyCode); }
bool InputManager::GetKeyUp(int keyCode) const { return IsKeyCode(keyCode) && m_ThisFrameKeyUp.test(keyCode); }

void InputManager::SetJoystickAxis(int row, int axis, float value)
{
    if (IsJoystickAxis(row, axis))
        m_JoystickPos[row][axis] = value;
}

float InputManager::GetJoystickAxis(int row, int axis) const
{
    return IsJoystickAxis(row, axis) ? m_JoystickPos[row][axis] : 0.0f;
}

void InputManager::UpdateInput()
{
    // Row 0 is rebuilt from the other rows on each call, keeping the strongest deflection per
    // axis, so a value set there directly is lost. This must come before the axes update, as they
    // may read row 0.
    float* combined = m_JoystickPos[0];
    for (int axis = 0; axis < kJoystickAxisCount; ++axis)
        combined[axis] = 0.0f;
    for (int row = 1; row < kJoystickRowCount; ++row)
        for (int axis = 0; axis < kJoystickAxisCount; ++axis)
            if (std::fabs(m_JoystickPos[row][axis]) > std::fabs(combined[axis]))
                combined[axis] = m_JoystickPos[row][axis];

    for (InputAxis& axis : m_Axes)
        axis.Update(*this);
}

void InputManager::InputEndFrame()
{
    // Has to run after everything that reads the frame's input. Held keys and joystick positions
    // persist until they are set again.
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    m_MouseDelta = Vector3f();
    m_InputString.clear();
}

void InputManager::ResetInputAxes()
{
    for (InputAxis& axis : m_Axes)
        axis.ResetValue();
    // Held keys are forgotten without a release mark. If such a key is reported down again,
    // SetKeyState treats it as a new press.
    m_CurrentKeyState.reset();
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    for (auto& row : m_JoystickPos)
        for (float& value : row)
            value = 0.0f;
    m_MouseDelta = Vector3f();
}

// Dereferences the slot directly, so the manager must exist; GetInputManagerPtr hands back the
// pointer for callers that need to test it.
InputManager& GetInputManager() { return *static_cast<InputManager*>(GetManagerPtrFromContext(kInputManagerSlot)); }
InputManager* GetInputManagerPtr() { return static_cast<InputManager*>(GetManagerPtrFromContext(kInputManagerSlot)); }
