#pragma once
// One finger the mouse simulates (dfMouseTouchInputSource.h): its phase and position as the source sets them, the
// position and time deltas it works out itself, and the mark of a change in the current frame.
// Managed "dfMouseTouchRecord".

#include "GuiKit/Input/dfTouchInfo.h"

#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

#include <cstdint>
#include <limits>

namespace GuiKit {

class dfMouseTouchRecord : public managed::Object
{
    VELMO_MEMBERS(dfMouseTouchRecord)
    VELMO_FIELDS(0, m_Phase, m_Position, m_DeltaPosition, m_DeltaTime, m_LastUpdateTime)
    VELMO_FIELDS(managed::kFieldPublic, IsChanged)
    VELMO_FIELDS(0, m_FingerId)
    VELMO_PROPERTIES(FingerId, Phase, Position)
    VELMO_METHODS(ToTouchInfo)

public:
    // The time of the latest update is the real time now.
    dfMouseTouchRecord();

    int32_t get_FingerId() const { return m_FingerId; }
    void set_FingerId(int32_t value) { m_FingerId = value; }
    VelmoEngine::TouchPhase get_Phase() const { return m_Phase; }
    // Marks the change; Stationary also clears the delta, sets the smallest time delta and takes the time.
    void set_Phase(VelmoEngine::TouchPhase value);
    VelmoEngine::Vector2 get_Position() const { return m_Position; }
    // Marks the change; the delta is the move (none while Began), the time delta the time since the last update.
    void set_Position(VelmoEngine::Vector2 value);

    // Tap count 1 while Began, else 0; the raw position is the position.
    dfTouchInfo ToTouchInfo() const;

    VelmoEngine::TouchPhase m_Phase = VelmoEngine::TouchPhase::Began;
    VelmoEngine::Vector2 m_Position{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    VelmoEngine::Vector2 m_DeltaPosition;
    float m_DeltaTime = 0.0f;
    float m_LastUpdateTime = 0.0f;
    bool IsChanged = false;  // the source clears it at the start of its frame and reads it at the end
    int32_t m_FingerId = 0;
};

} // namespace GuiKit
