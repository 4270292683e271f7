#pragma once

// Input for scripts: keys, axes, buttons, the mouse, touches and text input. A static class; every member reads
// the engine's input state of the current frame.

#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

enum class TouchPhase : int32_t
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
};

// One finger of the current frame, written whole by the engine (its input manager's 40-byte record).
struct Touch
{
    VELMO_MEMBERS(Touch)
    VELMO_FIELDS(0, m_FingerId, m_Position, m_RawPosition, m_PositionDelta, m_TimeDelta, m_TapCount, m_Phase)
    VELMO_GETTERS(fingerId, position, deltaPosition, deltaTime, tapCount, phase)
    int32_t m_FingerId = 0;
    Vector2 m_Position;
    Vector2 m_RawPosition;  // in points of the reference view; not exposed
    Vector2 m_PositionDelta;
    float m_TimeDelta = 0.0f;
    int32_t m_TapCount = 0;
    TouchPhase m_Phase = TouchPhase::Began;

    int32_t get_fingerId() const { return m_FingerId; }
    Vector2 get_position() const { return m_Position; }
    Vector2 get_deltaPosition() const { return m_PositionDelta; }
    float get_deltaTime() const { return m_TimeDelta; }
    int32_t get_tapCount() const { return m_TapCount; }
    TouchPhase get_phase() const { return m_Phase; }
};
static_assert(sizeof(Touch) == 40, "the touch table's record");

class Input : public managed::Object
{
    VELMO_MEMBERS(Input)
    VELMO_OVERLOADS(GetKey, bool(int32_t))
    VELMO_OVERLOADS(GetKeyDown, bool(int32_t), bool(managed::Ref<managed::String>))
    VELMO_OVERLOADS(GetKeyUp, bool(int32_t), bool(managed::Ref<managed::String>))
    VELMO_METHODS(GetAxis, GetButtonDown, GetButtonUp, GetMouseButton, GetMouseButtonDown, GetMouseButtonUp)
    VELMO_SETTERS(simulateMouseWithTouches)
    VELMO_GETTERS(inputString, compositionString, touchCount, touches, mousePosition)
    VELMO_SETTERS(compositionCursorPos)
    VELMO_METHODS(GetTouch)

public:
    static bool GetKey(int32_t key);
    static bool GetKeyDown(int32_t key);
    static bool GetKeyDown(managed::Ref<managed::String> name);
    static bool GetKeyUp(int32_t key);
    static bool GetKeyUp(managed::Ref<managed::String> name);
    static float GetAxis(managed::Ref<managed::String> axisName);
    static bool GetButtonDown(managed::Ref<managed::String> buttonName);
    static bool GetButtonUp(managed::Ref<managed::String> buttonName);
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);
    static Vector3 get_mousePosition();
    static void set_simulateMouseWithTouches(bool value);
    static managed::Ref<managed::String> get_inputString();
    static managed::Ref<managed::String> get_compositionString();
    static void set_compositionCursorPos(Vector2 value);
    static int32_t get_touchCount();
    static Touch GetTouch(int32_t index);
    // A snapshot: the count is read once, then each touch.
    static managed::Ref<managed::Array<Touch>> get_touches();
};

} // namespace VelmoEngine
