/*
 * Works out a simulated finger's movement and time deltas from successive setter calls, so the
 * phase has to be set before the position that belongs to it.
 */
#include "GuiKit/Input/dfMouseTouchRecord.h"

#include "ScriptApi/Core/Time.h"

namespace GuiKit {

dfMouseTouchRecord::dfMouseTouchRecord() : m_LastUpdateTime(VelmoEngine::Time::get_realtimeSinceStartup()) {}

void dfMouseTouchRecord::set_Phase(VelmoEngine::TouchPhase value)
{
    IsChanged = true;
    m_Phase = value;
    if (value == VelmoEngine::TouchPhase::Stationary)
    {
        // The smallest denormal, not the smallest normal float: a reader divides by it only past a threshold.
        m_DeltaTime = std::numeric_limits<float>::denorm_min();
        m_DeltaPosition = VelmoEngine::Vector2();
        m_LastUpdateTime = VelmoEngine::Time::get_realtimeSinceStartup();
    }
}

void dfMouseTouchRecord::set_Position(VelmoEngine::Vector2 value)
{
    IsChanged = true;
    // Began takes no delta, because m_Position still holds its lowest-float start value on a new
    // record and a subtraction would give a huge move. Otherwise (10, 10) followed by (13, 14)
    // gives (3, 4).
    m_DeltaPosition = m_Phase == VelmoEngine::TouchPhase::Began ? VelmoEngine::Vector2()
                                                                 : VelmoEngine::Vector2::op_Subtraction(value, m_Position);
    m_Position = value;
    const float now = VelmoEngine::Time::get_realtimeSinceStartup();
    m_DeltaTime = now - m_LastUpdateTime;
    m_LastUpdateTime = now;
}

dfTouchInfo dfMouseTouchRecord::ToTouchInfo() const
{
    const int32_t taps = m_Phase == VelmoEngine::TouchPhase::Began ? 1 : 0;
    return dfTouchInfo(m_FingerId, m_Phase, taps, m_Position, m_DeltaPosition, m_DeltaTime);
}

} // namespace GuiKit
