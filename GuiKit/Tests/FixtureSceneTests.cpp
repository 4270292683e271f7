// The fixture itself: the scene it makes (camera, a unit-per-pixel root with the atlas and font) and its fakes (play
// mode, window, clock).
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Device/Screen.h"

namespace fixturescenetests {

using managed::Ref;
using VelmoEngine::Vector2;

// Adds nothing to GuiKitTest; the subclass only gives these tests a suite name of their own.
class FixtureSceneTest : public guikittest::GuiKitTest
{
};

TEST_F(FixtureSceneTest, TheSceneHasACameraAndARootOfAUnitPerPixel)
{
    // Assertions that stop the test, because the lines below dereference both pointers.
    ASSERT_TRUE(m_Camera);
    ASSERT_TRUE(m_Root);
    EXPECT_EQ(m_Root->get_RenderCamera(), m_Camera);
    EXPECT_FLOAT_EQ(m_Root->PixelsToUnits(), 1.0f);
    EXPECT_EQ(m_Root->get_DefaultAtlas(), m_Atlas);
    ASSERT_TRUE(m_Atlas->GetItem(GuiKit::RenderTest::kBorderedItem));
    EXPECT_EQ(m_Root->get_DefaultFont(), m_Font);
    EXPECT_EQ(m_Font->get_LineHeight(), GuiKit::RenderTest::kLineHeight);
    // The root must report the same size in play mode and in edit mode. The loop ends in edit
    // mode, so play mode is set again before the size is read for the new window.
    for (bool playing : {true, false})
    {
        SetPlaying(playing);
        EXPECT_EQ(VelmoEngine::Application::get_isPlaying(), playing);
        const Vector2 size = m_Root->GetScreenSize();
        EXPECT_EQ(size.x, 4.0f) << playing;
        EXPECT_EQ(size.y, 2.0f) << playing;
    }
    EXPECT_EQ(VelmoEngine::Screen::get_width(), guikittest::kWindowWidth);
    EXPECT_EQ(VelmoEngine::Screen::get_height(), guikittest::kWindowHeight);
    // Making the window 800 by 200 takes the root's width from 4 to 8, so the size follows the
    // window and is not fixed at setup.
    SetWindow(800, 200);
    SetPlaying(true);
    EXPECT_EQ(m_Root->GetScreenSize().x, 8.0f);
    EXPECT_EQ(VelmoEngine::Screen::get_width(), 800);
}

TEST_F(FixtureSceneTest, TheClockMovesWithFramesAndByHand)
{
    // Only differences from this reading are compared, so the clock's starting value doesn't
    // matter.
    const float start = VelmoEngine::Time::get_realtimeSinceStartup();
    Step(2);
    EXPECT_NEAR(VelmoEngine::Time::get_realtimeSinceStartup() - start, 2 * guikittest::kFrameTime, 1e-4);
    AdvanceTime(1.0);
    // The second is added on top of the two frames already stepped; setting the clock to 1.0 would
    // fail here.
    EXPECT_NEAR(VelmoEngine::Time::get_realtimeSinceStartup() - start, 1.0 + 2 * guikittest::kFrameTime, 1e-4);
}

} // namespace fixturescenetests
