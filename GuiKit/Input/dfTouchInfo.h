/*
 * Carries one touch sample by value and converts it to and from the engine's record with a raw
 * memory copy. The copy works only while both types have the same size, field offsets and trivial
 * copyability, which the assertions at the end check when the code is compiled. The two directions
 * differ in the raw position: FromTouch clears it, ToTouch passes it on.
 */
#pragma once
// The kit's touch sample: the engine's touch record field for field, so one converts to the other by a copy.
// Managed "dfTouchInfo", a value type.

#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/MemberLists.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace GuiKit {

// The order of the fields is the memory layout that the copies rely on, so a field can't be added,
// moved or resized here alone.
struct dfTouchInfo
{
    VELMO_MEMBERS(dfTouchInfo)
    VELMO_FIELDS(0, m_FingerId, m_Position, m_RawPosition, m_PositionDelta, m_TimeDelta, m_TapCount, m_Phase)
    VELMO_GETTERS(FingerId, Position, RawPosition, DeltaPosition, DeltaTime, TapCount, Phase)
    VELMO_METHODS(FromTouch, ToTouch)
    VELMO_CONSTRUCTOR(int32_t, VelmoEngine::TouchPhase, int32_t, VelmoEngine::Vector2, VelmoEngine::Vector2, float)

    int32_t m_FingerId = 0;
    VelmoEngine::Vector2 m_Position;
    VelmoEngine::Vector2 m_RawPosition;
    VelmoEngine::Vector2 m_PositionDelta;
    float m_TimeDelta = 0.0f;
    int32_t m_TapCount = 0;
    VelmoEngine::TouchPhase m_Phase = VelmoEngine::TouchPhase::Began;

    dfTouchInfo() = default;
    // The raw position is the position.
    dfTouchInfo(int32_t fingerId, VelmoEngine::TouchPhase phase, int32_t tapCount, VelmoEngine::Vector2 position,
                VelmoEngine::Vector2 deltaPosition, float deltaTime)
        : m_FingerId(fingerId), m_Position(position), m_RawPosition(position), m_PositionDelta(deltaPosition),
          m_TimeDelta(deltaTime), m_TapCount(tapCount), m_Phase(phase)
    {
    }

    int32_t get_FingerId() const { return m_FingerId; }
    VelmoEngine::Vector2 get_Position() const { return m_Position; }
    VelmoEngine::Vector2 get_RawPosition() const { return m_RawPosition; }
    VelmoEngine::Vector2 get_DeltaPosition() const { return m_PositionDelta; }
    float get_DeltaTime() const { return m_TimeDelta; }
    int32_t get_TapCount() const { return m_TapCount; }
    VelmoEngine::TouchPhase get_Phase() const { return m_Phase; }

    // The engine touch's fields; its raw position is not taken (left zero).
    static dfTouchInfo FromTouch(VelmoEngine::Touch touch)
    {
        dfTouchInfo info;
        std::memcpy(static_cast<void*>(&info), &touch, sizeof info);
        // Clearing comes after the copy, which would otherwise bring the engine's value back. A
        // sample passed through FromTouch and then ToTouch therefore ends with a raw position of
        // (0, 0).
        info.m_RawPosition = VelmoEngine::Vector2();
        return info;
    }
    // The whole record, raw position included.
    VelmoEngine::Touch ToTouch() const
    {
        VelmoEngine::Touch touch;
        std::memcpy(static_cast<void*>(&touch), this, sizeof touch);
        return touch;
    }
};

// Equal sizes keep both copies from running past the end of either object.
static_assert(sizeof(dfTouchInfo) == sizeof(VelmoEngine::Touch), "a copy of the engine's touch record");
// One 4-byte finger id, three 8-byte vectors and three more 4-byte fields: 4 + 24 + 12 = 40, with
// no padding.
static_assert(sizeof(dfTouchInfo) == 40);
static_assert(std::is_trivially_copyable_v<dfTouchInfo> && std::is_trivially_copyable_v<VelmoEngine::Touch>);
// Size alone would miss a swap of equal-sized fields: exchanging m_TimeDelta and m_TapCount still
// gives 40 bytes, but float bits would be read as a count.
static_assert(offsetof(dfTouchInfo, m_FingerId) == offsetof(VelmoEngine::Touch, m_FingerId));
static_assert(offsetof(dfTouchInfo, m_Position) == offsetof(VelmoEngine::Touch, m_Position));
static_assert(offsetof(dfTouchInfo, m_RawPosition) == offsetof(VelmoEngine::Touch, m_RawPosition));
static_assert(offsetof(dfTouchInfo, m_PositionDelta) == offsetof(VelmoEngine::Touch, m_PositionDelta));
static_assert(offsetof(dfTouchInfo, m_TimeDelta) == offsetof(VelmoEngine::Touch, m_TimeDelta));
static_assert(offsetof(dfTouchInfo, m_TapCount) == offsetof(VelmoEngine::Touch, m_TapCount));
static_assert(offsetof(dfTouchInfo, m_Phase) == offsetof(VelmoEngine::Touch, m_Phase));

} // namespace GuiKit
