#include "GuiKit/Markup/Tweens/dfAnimatedValue.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Exception.h"
#include "ScriptApi/Core/TimeCalls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace animated_value_tests {

using GuiKit::dfAnimatedColor;
using GuiKit::dfAnimatedColor32;
using GuiKit::dfAnimatedFloat;
using GuiKit::dfAnimatedInt;
using GuiKit::dfAnimatedQuaternion;
using GuiKit::dfAnimatedValue;
using GuiKit::dfAnimatedVector2;
using GuiKit::dfAnimatedVector3;
using GuiKit::dfAnimatedVector4;
using GuiKit::dfEaseStyle;
using managed::New;
using managed::Ref;
using VelmoEngine::Color;
using VelmoEngine::Color32;
using VelmoEngine::Quaternion;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
using VelmoEngine::Vector4;

// Real time as animated values see it: a fake Time.get_realtimeSinceStartup binding that moves on by a binary
// fraction per frame, so that elapsed times are exact.
float s_Now = 0.0f;
float FakeRealtime() { return s_Now; }

constexpr float kFrame = 0.125f;

// Exact equality, component by component (the engine's own == on vectors is approximate).
bool Same(float a, float b) { return a == b; }
bool Same(int32_t a, int32_t b) { return a == b; }
bool Same(const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; }
bool Same(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool Same(const Vector4& a, const Vector4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
bool Same(const Quaternion& a, const Quaternion& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
bool Same(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
bool Same(const Color32& a, const Color32& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

class AnimatedValueTest : public guikittest::GuiKitTest
{
protected:
    void SetUp() override
    {
        GuiKitTest::SetUp();
        s_Now = 10.0f;
        guikittest::BindRealtime(&FakeRealtime);
    }
    void TearDown() override
    {
        guikittest::RestoreRealtime();
        GuiKitTest::TearDown();
    }

    // Frames of the player loop, the real time moving on with each.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Step();
            s_Now += kFrame;
        }
    }
    // Whole seconds (and eighths) as frames.
    void Seconds(float seconds) { Frames(static_cast<int>(seconds / kFrame)); }
};

TEST_F(AnimatedValueTest, ReadsTheBlendUntilTheEndThenTheExactEndValue)
{
    Ref<dfAnimatedFloat> value = New<dfAnimatedFloat>(0.0f, 10.0f, 2.0f);
    EXPECT_EQ(value->get_EaseStyle(), dfEaseStyle::Linear);
    EXPECT_EQ(value->get_Value(), 0.0f);
    Seconds(1.0f);
    EXPECT_EQ(value->get_Value(), 5.0f);
    EXPECT_FALSE(value->get_IsDone());
    Seconds(1.0f);
    EXPECT_EQ(value->get_Value(), 10.0f);
    EXPECT_TRUE(value->get_IsDone());
    Seconds(3.0f);
    EXPECT_EQ(dfAnimatedValue<float>::op_Implicit(value), 10.0f);
}

TEST_F(AnimatedValueTest, OnlyAReadMarksTheValueDone)
{
    Ref<dfAnimatedFloat> value = New<dfAnimatedFloat>(1.0f, 4.0f, 1.0f);
    Seconds(5.0f);
    EXPECT_FALSE(value->get_IsDone());
    EXPECT_EQ(value->get_Value(), 4.0f);
    EXPECT_TRUE(value->get_IsDone());
}

// The end value on the first read, without waiting and without a division by the duration.
TEST_F(AnimatedValueTest, ConstantsAndDurationsOfZeroOrLessGiveTheEndAtOnce)
{
    Ref<dfAnimatedFloat> seven = dfAnimatedFloat::op_Implicit(7.0f);
    EXPECT_FALSE(seven->get_IsDone());
    EXPECT_EQ(seven->get_Value(), 7.0f);
    EXPECT_TRUE(seven->get_IsDone());
    EXPECT_EQ(seven->get_StartValue(), 7.0f);
    EXPECT_EQ(seven->get_Duration(), 0.0f);

    for (float duration : {0.0f, -1.0f})
    {
        Ref<dfAnimatedVector3> value = New<dfAnimatedVector3>(Vector3(1, 2, 3), Vector3(4, 5, 6), duration);
        EXPECT_TRUE(Same(value->get_Value(), Vector3(4, 5, 6))) << duration;
        EXPECT_TRUE(value->get_IsDone()) << duration;
    }
    Ref<dfAnimatedInt> three = dfAnimatedInt::op_Implicit(3);
    EXPECT_EQ(dfAnimatedValue<int32_t>::op_Implicit(three), 3);
}

TEST_F(AnimatedValueTest, SettingAnEndRestartsFromTheOldStart)
{
    Ref<dfAnimatedFloat> value = New<dfAnimatedFloat>(0.0f, 10.0f, 1.0f);
    Seconds(2.0f);
    EXPECT_EQ(value->get_Value(), 10.0f);
    ASSERT_TRUE(value->get_IsDone());
    value->set_EndValue(20.0f);
    EXPECT_FALSE(value->get_IsDone());
    EXPECT_EQ(value->get_Value(), 0.0f);
    Seconds(0.5f);
    EXPECT_EQ(value->get_Value(), 10.0f);

    // Start value and duration restart the same way.
    Seconds(0.25f);
    value->set_StartValue(4.0f);
    EXPECT_EQ(value->get_Value(), 4.0f);
    Seconds(0.5f);
    value->set_Duration(2.0f);
    Seconds(1.0f);
    EXPECT_EQ(value->get_Value(), 12.0f);
}

// QuadIn at 0.5 s of 1 s is 0.25, Linear 0.5: the curve changes in place and the clock runs on.
TEST_F(AnimatedValueTest, ANewEaseStyleChangesTheCurveWithoutARestart)
{
    Ref<dfAnimatedFloat> value = New<dfAnimatedFloat>(0.0f, 8.0f, 1.0f);
    Seconds(0.5f);
    EXPECT_EQ(value->get_Value(), 4.0f);
    value->set_EaseStyle(dfEaseStyle::QuadIn);
    EXPECT_EQ(value->get_EaseStyle(), dfEaseStyle::QuadIn);
    EXPECT_EQ(value->get_Value(), 2.0f);
    Seconds(0.5f);
    EXPECT_EQ(value->get_Value(), 8.0f);
    EXPECT_TRUE(value->get_IsDone());
}

// An unknown style raises and changes nothing: the stored style and the curve stay together.
TEST_F(AnimatedValueTest, AnUnknownEaseStyleRaisesAndKeepsTheCurve)
{
    Ref<dfAnimatedFloat> value = New<dfAnimatedFloat>(0.0f, 8.0f, 1.0f);
    value->set_EaseStyle(dfEaseStyle::QuadIn);
    Seconds(0.5f);
    for (int32_t style : {27, -1})
    {
        try
        {
            value->set_EaseStyle(static_cast<dfEaseStyle>(style));
            ADD_FAILURE() << "style " << style << " was taken";
        }
        catch (const managed::ThrownException& e)
        {
            EXPECT_TRUE(managed::Is<managed::NotImplementedException>(e.GetException())) << e.what();
        }
        EXPECT_EQ(value->get_EaseStyle(), dfEaseStyle::QuadIn);
        EXPECT_EQ(value->get_Value(), 2.0f);
    }
}

// The blend at an exact fraction of the duration, eased: the times are eighths of a second over 1 s.
TEST_F(AnimatedValueTest, IntegersRoundTheBlendHalfToEven)
{
    struct Case
    {
        int32_t start, end;
        dfEaseStyle style;
        float seconds;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 1, dfEaseStyle::Linear, 0.375f, 0},  // 0.375
        {0, 1, dfEaseStyle::Linear, 0.5f, 0},    // exactly a half: to the even 0
        {0, 1, dfEaseStyle::Linear, 0.625f, 1},  // past the half
        {0, 1, dfEaseStyle::QuadIn, 0.625f, 0},  // eased to 0.390625, still below the half
        {0, 3, dfEaseStyle::Linear, 0.5f, 2},    // 1.5 to the even 2
        {0, 5, dfEaseStyle::Linear, 0.5f, 2},    // 2.5 to the even 2
        {-1, 2, dfEaseStyle::Linear, 0.5f, 0},   // 0.5 to the even 0
        {10, 0, dfEaseStyle::Linear, 0.25f, 8},  // 7.5 to the even 8
    };
    for (const Case& c : cases)
    {
        Ref<dfAnimatedInt> value = New<dfAnimatedInt>(c.start, c.end, 1.0f);
        value->set_EaseStyle(c.style);
        Seconds(c.seconds);
        EXPECT_EQ(value->get_Value(), c.expected) << c.start << " to " << c.end << " at " << c.seconds;
    }
}

TEST_F(AnimatedValueTest, Color32ChannelsAreTruncated)
{
    Ref<dfAnimatedColor32> value = New<dfAnimatedColor32>(Color32(0, 255, 10, 0), Color32(255, 0, 11, 255), 1.0f);
    Seconds(0.5f);
    const Color32 half = value->get_Value();
    EXPECT_EQ(half.r, 127);  // 127.5
    EXPECT_EQ(half.g, 127);  // 127.5
    EXPECT_EQ(half.b, 10);   // 10.5
    EXPECT_EQ(half.a, 127);
}

// Each blend is the engine's: the quaternion a normalised linear one (at a quarter it differs from the spherical
// blend's 22.5 degrees), the vectors and colours per component.
TEST_F(AnimatedValueTest, EachTypeBlendsPerComponent)
{
    constexpr float kSin45 = 0.70710677f;
    Ref<dfAnimatedVector3> vector3 = New<dfAnimatedVector3>(Vector3(0, 0, 0), Vector3(10, 20, 30), 1.0f);
    vector3->set_EaseStyle(dfEaseStyle::QuadInOut);
    Ref<dfAnimatedVector2> vector2 = New<dfAnimatedVector2>(Vector2(0, 8), Vector2(8, 0), 1.0f);
    Ref<dfAnimatedVector4> vector4 = New<dfAnimatedVector4>(Vector4(0, 0, 0, 0), Vector4(4, 8, 12, 16), 1.0f);
    Ref<dfAnimatedColor> color = New<dfAnimatedColor>(Color(0, 0, 0, 0), Color(1, 0.5f, 2, 1), 1.0f);
    Ref<dfAnimatedQuaternion> rotation =
        New<dfAnimatedQuaternion>(Quaternion{0, 0, 0, 1}, Quaternion{0, 0, kSin45, kSin45}, 1.0f);
    Seconds(0.25f);
    EXPECT_TRUE(Same(vector3->get_Value(), Vector3(1.25f, 2.5f, 3.75f)));  // QuadInOut(0.25) = 0.125
    EXPECT_TRUE(Same(vector2->get_Value(), Vector2(2, 6)));
    const Vector4 v4 = vector4->get_Value();
    EXPECT_EQ(v4.x, 1.0f);
    EXPECT_EQ(v4.w, 4.0f);
    const Color c = color->get_Value();
    EXPECT_EQ(c.r, 0.25f);
    EXPECT_EQ(c.b, 0.5f);  // not clamped: only the blend's t is
    const double z = 0.25 * kSin45, w = 0.75 + 0.25 * kSin45, length = std::sqrt(z * z + w * w);
    const Quaternion q = rotation->get_Value();
    EXPECT_NEAR(q.z, z / length, 1e-6);
    EXPECT_NEAR(q.w, w / length, 1e-6);
    EXPECT_NEAR(2.0 * std::atan2(q.z, q.w) * 180.0 / M_PI, 2.0 * std::atan2(z, w) * 180.0 / M_PI, 1e-4);
    EXPECT_GT(std::abs(2.0 * std::atan2(q.z, q.w) * 180.0 / M_PI - 22.5), 0.1);
}

// Overshooting curves at times where they leave 0..1: every type stops at its start (BackIn early) and end
// (BackOut late, Spring's overshoot near the end).
template <class V, class T>
void ExpectHeldAtTheEnds(const T& start, const T& end, const std::vector<std::pair<dfEaseStyle, float>>& below,
                         const std::vector<std::pair<dfEaseStyle, float>>& above, const std::function<void()>& reset,
                         const std::function<void(float)>& wait, const char* name)
{
    for (const auto& [style, seconds] : below)
    {
        reset();
        Ref<V> value = New<V>(start, end, 1.0f);
        value->set_EaseStyle(style);
        wait(seconds);
        EXPECT_TRUE(Same(value->get_Value(), start)) << name << " style " << int(style) << " at " << seconds;
    }
    for (const auto& [style, seconds] : above)
    {
        reset();
        Ref<V> value = New<V>(start, end, 1.0f);
        value->set_EaseStyle(style);
        wait(seconds);
        EXPECT_TRUE(Same(value->get_Value(), end)) << name << " style " << int(style) << " at " << seconds;
        EXPECT_FALSE(value->get_IsDone()) << name;
    }
}

TEST_F(AnimatedValueTest, OvershootingCurvesStopAtTheEndsForEveryType)
{
    // BackIn is below 0 up to about 0.59 of the way, BackOut above 1 from about 0.41; Spring is above 1 at 0.625.
    const std::vector<std::pair<dfEaseStyle, float>> below = {
        {dfEaseStyle::BackIn, 0.125f}, {dfEaseStyle::BackIn, 0.5f}, {dfEaseStyle::BackInOut, 0.125f}};
    const std::vector<std::pair<dfEaseStyle, float>> above = {
        {dfEaseStyle::BackOut, 0.5f}, {dfEaseStyle::BackOut, 0.875f}, {dfEaseStyle::BackInOut, 0.875f},
        {dfEaseStyle::Spring, 0.625f}};
    const auto reset = [] { s_Now = 10.0f; };
    const auto wait = [](float seconds) { s_Now += seconds; };
    // The quaternions are normalised already, so the engine's blend at 0 and 1 gives them back as they are.
    ExpectHeldAtTheEnds<dfAnimatedFloat>(2.0f, 7.0f, below, above, reset, wait, "float");
    ExpectHeldAtTheEnds<dfAnimatedInt>(-3, 9, below, above, reset, wait, "int");
    ExpectHeldAtTheEnds<dfAnimatedVector2>(Vector2(1, -1), Vector2(-5, 5), below, above, reset, wait, "Vector2");
    ExpectHeldAtTheEnds<dfAnimatedVector3>(Vector3(1, 2, 3), Vector3(4, -5, 6), below, above, reset, wait,
                                           "Vector3");
    ExpectHeldAtTheEnds<dfAnimatedVector4>(Vector4(1, 2, 3, 4), Vector4(-4, 3, -2, 1), below, above, reset, wait,
                                           "Vector4");
    ExpectHeldAtTheEnds<dfAnimatedQuaternion>(Quaternion{0, 0, 0, 1}, Quaternion{0, 1, 0, 0}, below, above, reset,
                                              wait, "Quaternion");
    ExpectHeldAtTheEnds<dfAnimatedColor>(Color(0, 0.25f, 1, 1), Color(1, 0.75f, 0, 0.5f), below, above, reset, wait,
                                         "Color");
    ExpectHeldAtTheEnds<dfAnimatedColor32>(Color32(0, 64, 255, 255), Color32(255, 192, 0, 128), below, above, reset,
                                           wait, "Color32");
}

// Managed code reaches each blend through the base's Lerp: every concrete class is a direct child of its generic
// instance and overrides that one method.
TEST_F(AnimatedValueTest, TheConcreteClassesOverrideTheGenericLerp)
{
    struct Expected
    {
        const managed::Class* concrete;
        const managed::Class* generic;
        const char* genericName;
    };
    const Expected classes[] = {
        {managed::ClassOf<dfAnimatedFloat>(), managed::ClassOf<dfAnimatedValue<float>>(),
         "dfAnimatedValue`1[System.Single]"},
        {managed::ClassOf<dfAnimatedInt>(), managed::ClassOf<dfAnimatedValue<int32_t>>(),
         "dfAnimatedValue`1[System.Int32]"},
        {managed::ClassOf<dfAnimatedVector3>(), managed::ClassOf<dfAnimatedValue<Vector3>>(),
         "dfAnimatedValue`1[VelmoEngine.Vector3]"},
        {managed::ClassOf<dfAnimatedColor32>(), managed::ClassOf<dfAnimatedValue<Color32>>(),
         "dfAnimatedValue`1[VelmoEngine.Color32]"},
    };
    for (const Expected& e : classes)
    {
        ASSERT_NE(e.concrete, nullptr);
        ASSERT_NE(e.generic, nullptr);
        EXPECT_EQ(e.generic->GetName(), e.genericName);
        EXPECT_EQ(e.concrete->GetParent(), e.generic) << e.concrete->GetName();
        const managed::Method* lerp = e.generic->FindMethod("Lerp", 3, 0);
        ASSERT_NE(lerp, nullptr) << e.genericName;
        const managed::Method* own = e.concrete->FindOverride(*lerp);
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own, lerp) << e.concrete->GetName();
    }
}

} // namespace animated_value_tests
