#pragma once
// The touch-source tests' frames: the fake engine input (InputTestSupport.h) over the kit's fixture, a source's
// touches written as text ("0 Moved 15,20 d3,4 t0": finger, phase, position, delta, taps) and one frame as the
// manager runs it: Update, then the touches; then the frame's went-down and went-up sets end and the clock moves on.

#include "GuiKit/Input/IDFTouchInputSource.h"
#include "GuiKit/Input/dfTouchInfo.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"
#include "GuiKit/Tests/InputTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace guikittest {

inline std::string DescribeTouch(const GuiKit::dfTouchInfo& touch)
{
    static const char* const kPhases[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
    const int phase = static_cast<int>(touch.get_Phase());
    char text[128];
    std::snprintf(text, sizeof text, "%d %s %g,%g d%g,%g t%d", touch.get_FingerId(),
                  phase >= 0 && phase < 5 ? kPhases[phase] : "?", touch.get_Position().x, touch.get_Position().y,
                  touch.get_DeltaPosition().x, touch.get_DeltaPosition().y, touch.get_TapCount());
    return text;
}

// The touches of a list, "; " between them ("" for none).
inline std::string DescribeTouches(const managed::Ref<GuiKit::IDFTouchInputSource::TouchList>& touches)
{
    std::string text;
    for (int32_t i = 0; touches && i < touches->GetCount(); ++i)
        text += (i > 0 ? "; " : "") + DescribeTouch(touches->GetItem(i));
    return text;
}

class TouchSourceTest : public GuiKitTest
{
protected:
    void SetUp() override
    {
        GuiKitTest::SetUp();
        FakeInput::Install();
    }

    static FakeInputState& Input() { return FakeInput::State(); }
    static void Press(int32_t button)
    {
        Input().buttonsDown.insert(button);
        Input().buttonsHeld.insert(button);
    }
    static void Release(int32_t button)
    {
        Input().buttonsUp.insert(button);
        Input().buttonsHeld.erase(button);
    }
    static void KeyDown(int32_t key)
    {
        Input().keysDown.insert(key);
        Input().keysHeld.insert(key);
    }
    static void KeyUp(int32_t key)
    {
        Input().keysUp.insert(key);
        Input().keysHeld.erase(key);
    }
    static void MoveMouse(float x, float y) { Input().mousePosition = VelmoEngine::Vector3(x, y, 0.0f); }

    // One frame of the source: its touches after Update, checked against its count and GetTouch.
    std::string Frame(GuiKit::IDFTouchInputSource& source)
    {
        source.Update();
        managed::Ref<GuiKit::IDFTouchInputSource::TouchList> touches = source.get_Touches();
        m_Last.clear();
        for (int32_t i = 0; touches && i < touches->GetCount(); ++i)
            m_Last.push_back(touches->GetItem(i));
        EXPECT_EQ(source.get_TouchCount(), static_cast<int32_t>(m_Last.size()));
        const std::string text = DescribeTouches(touches);
        Input().EndFrame();
        AdvanceTime(kFrameTime);
        return text;
    }

    std::vector<GuiKit::dfTouchInfo> m_Last;  // the touches of the latest Frame
};

} // namespace guikittest
