// Mathf's engine calls through the registered bindings, and the frame step the short SmoothDamp forms read.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include "Runtime/Scene/TimeManager.h"
#include "ScriptApi/Math/Mathf.h"

#include <cmath>
#include <limits>

using VelmoEngine::Mathf;

namespace
{
class MathfBindingsTest : public monotest::MonoTest
{
};

TEST_F(MathfBindingsTest, NextPowerOfTwoReadsTheValueUnsigned)
{
    struct Case { int32_t value, result; };
    const Case cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {1024, 1024}, {1025, 2048},
        {(1 << 30) + 1, std::numeric_limits<int32_t>::min()},  // 2^31
        {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()},
        // Above 2^31 the addition wraps to 0.
        {std::numeric_limits<int32_t>::min() + 1, 0}, {-1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mathf::NextPowerOfTwo(c.value), c.result) << c.value;
}

TEST_F(MathfBindingsTest, ShortSmoothDampReadsTheTimeManagersDeltaTime)
{
    TimeManager& time = GetTimeManager();
    time.ResetTime();
    time.Update();
    time.Update();  // the second update after a reset advances by the nominal 0.02
    ASSERT_EQ(time.GetDeltaTime(), 0.02f);
    float shortVelocity = 0.0f, longVelocity = 0.0f;
    const float expected =
        Mathf::SmoothDamp(0.0f, 10.0f, longVelocity, 0.3f, std::numeric_limits<float>::infinity(), 0.02f);
    EXPECT_EQ(Mathf::SmoothDamp(0.0f, 10.0f, shortVelocity, 0.3f), expected);
    EXPECT_EQ(shortVelocity, longVelocity);
}
} // namespace
