#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Combat/PowerUps/DelayedIndexedCall.h"
#include "Game/Core/CountdownTimer.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Time.h"

#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Exception.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Game::DelayedIndexedCall;
using managed::Ref;

// The calls a power-up gets: index and game time.
class CoroutineCallLog final : public managed::Object
{
    VELMO_MEMBERS(CoroutineCallLog)

public:
    void Call(int32_t index) { calls.emplace_back(index, VelmoEngine::Time::get_time()); }
    std::vector<std::pair<int32_t, float>> calls;
};

class DelayedCallTest : public Game::Tests::GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        host = Make<Game::CountdownTimer>("PowerUp");
        calls = managed::New<CoroutineCallLog>();
    }

    Ref<DelayedIndexedCall> MakeCall(float delay, int32_t index)
    {
        return managed::New<DelayedIndexedCall>(
            delay, DelayedIndexedCall::Callback::Bind<&CoroutineCallLog::Call>(calls), index);
    }

    // The power-up's activation: part i after start + i x interval.
    float Activate(float start, float interval, int32_t parts)
    {
        const float now = VelmoEngine::Time::get_time();
        for (int32_t i = 0; i < parts; ++i)
            host->StartCoroutine(Ref<managed::IEnumerator>(MakeCall(start + static_cast<float>(i) * interval, i)));
        return now;
    }

    Ref<Game::CountdownTimer> host;
    Ref<CoroutineCallLog> calls;
};

TEST_F(DelayedCallTest, PartsComeInAfterTheStartDelayOneIntervalApart)
{
    const float start = Activate(0.5f, 0.25f, 3);
    StepSeconds(1.2);
    ASSERT_EQ(calls->calls.size(), 3u);
    const float expected[] = {0.5f, 0.75f, 1.0f};
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(calls->calls[i].first, i);
        const float at = calls->calls[i].second - start;
        // The call comes in the first frame whose game time has reached its delay.
        EXPECT_GE(at, expected[i] - 1e-4f) << i;
        EXPECT_LT(at, expected[i] + static_cast<float>(Game::Tests::kFrameTime) + 1e-4f) << i;
    }
}

TEST_F(DelayedCallTest, NoCallWhileTheGameIsPaused)
{
    Activate(0.5f, 0.25f, 3);
    GetTimeManager().SetTimeScale(0.0f);
    StepSeconds(3.0);
    EXPECT_TRUE(calls->calls.empty());
    GetTimeManager().SetTimeScale(1.0f);
    StepSeconds(1.2);
    EXPECT_EQ(calls->calls.size(), 3u);
}

TEST_F(DelayedCallTest, APowerUpGoneBeforeItsPartsGetsNoLateCall)
{
    Activate(0.5f, 0.25f, 3);
    StepSeconds(0.6);
    EXPECT_EQ(calls->calls.size(), 1u);
    host->get_gameObject()->SetActive(false);
    StepSeconds(1.0);
    EXPECT_EQ(calls->calls.size(), 1u);
}

TEST_F(DelayedCallTest, TheCoroutineProtocol)
{
    const Ref<DelayedIndexedCall> call = MakeCall(0.25f, 7);
    EXPECT_EQ(call->get_State(), DelayedIndexedCall::kNotStarted);
    EXPECT_TRUE(call->MoveNext());
    EXPECT_TRUE(managed::As<VelmoEngine::WaitForSeconds>(call->Current())) << "a wait in game time";
    EXPECT_EQ(call->get_State(), DelayedIndexedCall::kWaiting);
    EXPECT_FALSE(call->MoveNext());
    ASSERT_EQ(calls->calls.size(), 1u);
    EXPECT_EQ(calls->calls[0].first, 7);
    EXPECT_FALSE(call->MoveNext()) << "finished: no second call";
    EXPECT_EQ(calls->calls.size(), 1u);

    const Ref<DelayedIndexedCall> disposed = MakeCall(0.25f, 1);
    disposed->MoveNext();
    disposed->Dispose();
    EXPECT_FALSE(disposed->MoveNext());
    EXPECT_EQ(calls->calls.size(), 1u);
    EXPECT_THROW(disposed->Reset(), managed::ThrownException);
}

} // namespace
