// The touch sample and the mouse finger's record: deltas, the Stationary time delta (the smallest denormal), tap
// counts, and the byte-copy conversions to and from the engine's touch record.
#include "GuiKit/Input/dfMouseTouchRecord.h"
#include "GuiKit/Input/dfTouchInfo.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"
#include "GuiKit/Tests/InputTestSupport.h"

#include "ScriptApi/Core/Time.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <limits>

namespace touchrecord_tests {

using GuiKit::dfMouseTouchRecord;
using GuiKit::dfTouchInfo;
using managed::Ref;
using VelmoEngine::Touch;
using VelmoEngine::TouchPhase;
using VelmoEngine::Vector2;

constexpr float kSmallest = 1.401298e-45f;

class TouchRecord : public guikittest::GuiKitTest
{
protected:
    static float Now() { return VelmoEngine::Time::get_realtimeSinceStartup(); }
};

bool SameBytes(const Touch& a, const Touch& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Denormals reach memory and arithmetic unflushed: the literal is the smallest positive float, and halving the
// smallest normal float does not give zero (no flush-to-zero or denormals-are-zero mode in the process).
TEST(TouchRecordNumbers, DenormalsAreKept)
{
    EXPECT_EQ(kSmallest, std::numeric_limits<float>::denorm_min());
    EXPECT_GT(kSmallest, 0.0f);
    EXPECT_LT(kSmallest, FLT_MIN);
    volatile float normal = FLT_MIN;
    volatile float half = normal / 2.0f;
    EXPECT_GT(half, 0.0f);
    volatile float smallest = kSmallest;
    EXPECT_EQ(smallest * 1.0f, kSmallest);
    EXPECT_EQ(smallest + smallest, 2.0f * kSmallest);
}

// A new record: Began, at the lowest float, no deltas, its last update the real time at construction. The first
// position set while Began gives no delta (not the distance from the lowest float) and the time since construction.
TEST_F(TouchRecord, FirstPositionWhileBeganHasNoDelta)
{
    const float made = Now();
    Ref<dfMouseTouchRecord> record = managed::New<dfMouseTouchRecord>();
    EXPECT_EQ(record->get_Phase(), TouchPhase::Began);
    EXPECT_EQ(record->get_Position().x, std::numeric_limits<float>::lowest());
    EXPECT_EQ(record->get_Position().y, std::numeric_limits<float>::lowest());
    EXPECT_EQ(record->m_DeltaTime, 0.0f);
    EXPECT_EQ(record->m_LastUpdateTime, made);
    EXPECT_FALSE(record->IsChanged);

    AdvanceTime(0.3);
    record->set_Position(Vector2(10, 20));
    EXPECT_TRUE(record->IsChanged);
    EXPECT_EQ(record->m_DeltaPosition.x, 0.0f);
    EXPECT_EQ(record->m_DeltaPosition.y, 0.0f);
    EXPECT_EQ(record->m_DeltaTime, Now() - made);
    EXPECT_NEAR(record->m_DeltaTime, 0.3f, 1e-4f);
    EXPECT_EQ(record->m_LastUpdateTime, Now());

    // Out of Began a move is the difference from the old position, over the time since the last update.
    record->set_Phase(TouchPhase::Moved);
    const float before = Now();
    AdvanceTime(0.05);
    record->set_Position(Vector2(13, 16));
    EXPECT_EQ(record->m_DeltaPosition.x, 3.0f);
    EXPECT_EQ(record->m_DeltaPosition.y, -4.0f);
    EXPECT_EQ(record->m_DeltaTime, Now() - before);
}

// Stationary clears the delta, sets the time delta to 1.401298e-45 (not the smallest normal float) and takes the
// time; it survives the conversions to the touch sample and the engine record bit for bit.
TEST_F(TouchRecord, StationaryHasTheSmallestTimeDelta)
{
    Ref<dfMouseTouchRecord> record = managed::New<dfMouseTouchRecord>();
    record->set_Position(Vector2(1, 1));
    record->set_Phase(TouchPhase::Moved);
    AdvanceTime(0.2);
    record->set_Position(Vector2(4, 5));
    record->IsChanged = false;
    AdvanceTime(0.2);

    record->set_Phase(TouchPhase::Stationary);
    EXPECT_TRUE(record->IsChanged);
    EXPECT_EQ(record->m_DeltaTime, kSmallest);
    EXPECT_NE(record->m_DeltaTime, FLT_MIN);
    EXPECT_EQ(record->m_DeltaPosition.x, 0.0f);
    EXPECT_EQ(record->m_DeltaPosition.y, 0.0f);
    EXPECT_EQ(record->m_LastUpdateTime, Now());

    const dfTouchInfo info = record->ToTouchInfo();
    EXPECT_EQ(info.get_DeltaTime(), kSmallest);
    const Touch touch = info.ToTouch();
    EXPECT_EQ(touch.get_deltaTime(), kSmallest);
    EXPECT_EQ(dfTouchInfo::FromTouch(touch).get_DeltaTime(), kSmallest);
}

// Every phase but Stationary, Began again too, leaves the delta, the time delta and the time as they were; each
// marks the record changed.
TEST_F(TouchRecord, OtherPhasesLeaveTheDeltas)
{
    for (TouchPhase phase : {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended, TouchPhase::Canceled})
    {
        Ref<dfMouseTouchRecord> record = managed::New<dfMouseTouchRecord>();
        record->set_Phase(TouchPhase::Moved);
        record->set_Position(Vector2(2, 2));
        AdvanceTime(0.1);
        record->set_Position(Vector2(5, 6));
        const Vector2 delta = record->m_DeltaPosition;
        const float timeDelta = record->m_DeltaTime;
        const float updated = record->m_LastUpdateTime;
        record->IsChanged = false;
        AdvanceTime(0.1);

        record->set_Phase(phase);
        EXPECT_EQ(record->get_Phase(), phase);
        EXPECT_TRUE(record->IsChanged);
        EXPECT_EQ(record->m_DeltaPosition.x, delta.x);
        EXPECT_EQ(record->m_DeltaPosition.y, delta.y);
        EXPECT_EQ(record->m_DeltaTime, timeDelta);
        EXPECT_GT(timeDelta, 0.09f);
        EXPECT_EQ(record->m_LastUpdateTime, updated);
        EXPECT_LT(updated, Now());
    }
}

// The sample of a record: its finger, phase, position (the raw position too), deltas; a tap while Began only.
TEST_F(TouchRecord, TouchInfoTapsOnlyWhileBegan)
{
    const struct
    {
        TouchPhase phase;
        int32_t taps;
    } cases[] = {{TouchPhase::Began, 1},
                 {TouchPhase::Moved, 0},
                 {TouchPhase::Stationary, 0},
                 {TouchPhase::Ended, 0},
                 {TouchPhase::Canceled, 0}};
    for (const auto& c : cases)
    {
        Ref<dfMouseTouchRecord> record = managed::New<dfMouseTouchRecord>();
        record->set_FingerId(7);
        record->set_Phase(TouchPhase::Moved);
        record->set_Position(Vector2(3, 4));
        AdvanceTime(0.05);
        record->set_Position(Vector2(6, 8));
        record->set_Phase(c.phase);
        const dfTouchInfo info = record->ToTouchInfo();
        EXPECT_EQ(info.get_TapCount(), c.taps) << int(c.phase);
        EXPECT_EQ(info.get_Phase(), c.phase);
        EXPECT_EQ(info.get_FingerId(), 7);
        EXPECT_EQ(info.get_Position().x, 6.0f);
        EXPECT_EQ(info.get_Position().y, 8.0f);
        EXPECT_EQ(info.get_RawPosition().x, 6.0f);
        EXPECT_EQ(info.get_RawPosition().y, 8.0f);
        EXPECT_EQ(info.get_DeltaPosition().x, c.phase == TouchPhase::Stationary ? 0.0f : 3.0f);
        EXPECT_EQ(info.get_DeltaTime(), record->m_DeltaTime);
    }
}

// FromTouch then ToTouch gives the engine touch back with its raw position zeroed; a sample made by the
// constructor converts whole, its raw position being its position; ToTouch then FromTouch keeps every field but
// the raw position.
TEST(TouchInfoConversion, RoundTrips)
{
    Touch engine = guikittest::FakeInput::MakeTouch(3, TouchPhase::Stationary, Vector2(11.5f, -2.25f),
                                                    Vector2(0.5f, 7), kSmallest, 2);
    engine.m_RawPosition = Vector2(99, 98);

    const dfTouchInfo fromEngine = dfTouchInfo::FromTouch(engine);
    EXPECT_EQ(fromEngine.get_RawPosition().x, 0.0f);
    EXPECT_EQ(fromEngine.get_RawPosition().y, 0.0f);
    Touch expected = engine;
    expected.m_RawPosition = Vector2();
    EXPECT_TRUE(SameBytes(fromEngine.ToTouch(), expected));

    const dfTouchInfo made(5, TouchPhase::Moved, 1, Vector2(8, 9), Vector2(-1, 2), 0.125f);
    const Touch touch = made.ToTouch();
    EXPECT_EQ(touch.m_FingerId, 5);
    EXPECT_EQ(touch.m_Phase, TouchPhase::Moved);
    EXPECT_EQ(touch.m_TapCount, 1);
    EXPECT_EQ(touch.m_Position.x, 8.0f);
    EXPECT_EQ(touch.m_RawPosition.x, 8.0f);
    EXPECT_EQ(touch.m_RawPosition.y, 9.0f);
    EXPECT_EQ(touch.m_PositionDelta.x, -1.0f);
    EXPECT_EQ(touch.m_PositionDelta.y, 2.0f);
    EXPECT_EQ(touch.m_TimeDelta, 0.125f);

    const dfTouchInfo back = dfTouchInfo::FromTouch(touch);
    Touch backTouch = touch;
    backTouch.m_RawPosition = Vector2();
    EXPECT_TRUE(SameBytes(back.ToTouch(), backTouch));
}

} // namespace touchrecord_tests
