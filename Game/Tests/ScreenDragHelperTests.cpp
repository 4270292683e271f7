// The drag scroller: on the real engine through the shell's touches (a press under the threshold, a drag that
// follows the finger, a flick that coasts, the start-up's aspect correction), and its steps fed with values for
// the arithmetic (a slow release, the braking curve, a bound, a reversal, presses while coasting).
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Core/GameStrings.h"
#include "Game/Scene/ScreenDragHelper.h"

#include "ScriptApi/Rendering/Camera.h"

#include <string>
#include <vector>

namespace screen_drag_helper_tests {

using Game::ScreenDragHelper;
using managed::Ref;
namespace ve = VelmoEngine;
namespace GS = Game::GameStrings;

constexpr float kHeight = static_cast<float>(Game::Tests::kScreenHeight);
constexpr float kFrame = 1.0f / 30.0f;

class ScreenDragHelperTest : public Game::Tests::GameLevelTest
{
protected:
    // A started scroller at height 0, active; with values, its Update is off and the test feeds its steps.
    Ref<ScreenDragHelper> MakeScroller(bool fedByTest)
    {
        Ref<ve::GameObject> object = MakeGameObject("Scroller");
        object->get_transform()->set_localPosition(ve::Vector3(1.0f, 0.0f, 2.0f));
        scroller = Add<ScreenDragHelper>(object);
        Step();
        if (fedByTest)
            scroller->set_enabled(false);
        scroller->Activate(false);
        return scroller;
    }
    float Y() { return scroller->get_transform()->get_localPosition().y; }

    // One frame of the pointer at y (x does not matter).
    void Down(float y) { scroller->Tick(true, false, ve::Vector2(100.0f, y), kHeight, kFrame); }
    void Held(float y) { scroller->Tick(false, false, ve::Vector2(100.0f, y), kHeight, kFrame); }
    void Up(float y) { scroller->Tick(false, true, ve::Vector2(100.0f, y), kHeight, kFrame); }
    void Idle() { Held(0.0f); }

    // A drag from 300 with a threshold's worth of travel, then frames of step pixels down, released one step on.
    void Flick(float step, int frames)
    {
        float y = 300.0f;
        Down(y);
        y -= 32.0f;
        Held(y);  // the drag begins here
        for (int i = 0; i < frames; ++i)
        {
            y -= step;
            Held(y);
        }
        Up(y - step);
    }

    Ref<ScreenDragHelper> scroller;
};

TEST_F(ScreenDragHelperTest, StartUpCorrectsTheHeightsForTheMainCamerasAspect)
{
    Ref<ve::Camera> camera = MakeMainCamera();
    Ref<ve::GameObject> object = MakeGameObject("Scroller");
    Ref<ScreenDragHelper> helper = Add<ScreenDragHelper>(object);
    helper->defaultY = 0.2f;
    Step();
    const float factor = camera->get_aspect() / 0.666666f;
    EXPECT_NEAR(factor, 2.25f, 1e-4f);  // the fixture's 480 x 320 screen
    EXPECT_FLOAT_EQ(helper->minY, -0.5f * factor);
    EXPECT_FLOAT_EQ(helper->maxY, 0.5f * factor);
    EXPECT_FLOAT_EQ(helper->defaultY, 0.2f * factor);
    helper->SetMaxY(0.4f);
    EXPECT_FLOAT_EQ(helper->maxY, 0.4f * factor);

    helper->Activate(true);
    const ve::Vector3 position = object->get_transform()->get_localPosition();
    EXPECT_FLOAT_EQ(position.y, 0.2f * factor);
    EXPECT_TRUE(helper->IsActive());
}

TEST_F(ScreenDragHelperTest, WithoutAMainCameraTheHeightsStayAsSetWithAWarning)
{
    MakeScroller(false);
    EXPECT_FLOAT_EQ(scroller->minY, -0.5f);
    EXPECT_FLOAT_EQ(scroller->maxY, 0.5f);
    EXPECT_TRUE(log.Contains(std::string(GS::kDragNoCamera)));
}

TEST_F(ScreenDragHelperTest, APressMovingLessThanFivePercentOfTheScreenNeverMovesTheObject)
{
    MakeScroller(false);
    TouchBegan(100.0f, 200.0f);
    Step();
    ASSERT_TRUE(scroller->pressed);
    TouchMoved(100.0f, 185.0f);  // 15 of 320 pixels: under 5 %
    Step();
    TouchEnded(100.0f, 185.0f);
    Step(3);
    EXPECT_FALSE(scroller->pressed);
    EXPECT_FALSE(scroller->IsMoving());
    EXPECT_EQ(Y(), 0.0f);
}

TEST_F(ScreenDragHelperTest, ADragFollowsTheFingerAndAFlickCoastsBrakingAsItSlows)
{
    MakeScroller(false);
    TouchBegan(100.0f, 300.0f);
    Step();
    TouchMoved(100.0f, 268.0f);  // past the threshold: the drag begins from here
    Step();
    EXPECT_TRUE(scroller->dragging);
    EXPECT_EQ(Y(), 0.0f);
    // Three screen heights a second: 32 pixels a frame; moving the finger down lowers the object.
    TouchMoved(100.0f, 236.0f);
    Step();
    EXPECT_NEAR(Y(), -0.01f, 1e-6f);
    TouchMoved(100.0f, 204.0f);
    Step();
    EXPECT_NEAR(Y(), -0.02f, 1e-6f);
    TouchEnded(100.0f, 172.0f);
    Step();
    EXPECT_TRUE(scroller->coasting);
    EXPECT_NEAR(scroller->velocity, 3.0f, 1e-4f);
    EXPECT_TRUE(scroller->IsMoving());

    Step();
    const float first = 3.0f - 3.625f * kFrame;
    EXPECT_NEAR(scroller->velocity, first, 1e-4f);
    EXPECT_NEAR(Y(), -0.02f - first * kFrame, 1e-5f);
    Step();
    EXPECT_NEAR(scroller->velocity, first - scroller->BrakeAt(first) * kFrame, 1e-4f);
    EXPECT_LT(scroller->BrakeAt(first), 3.625f);
    // x and z are the object's own.
    EXPECT_EQ(scroller->get_transform()->get_localPosition().x, 1.0f);
    EXPECT_EQ(scroller->get_transform()->get_localPosition().z, 2.0f);
}

TEST_F(ScreenDragHelperTest, TheBrakingRisesThirteenEighthsPerUnitOfSpeedFromTwo)
{
    MakeScroller(true);
    struct Row
    {
        float speed;
        float brake;
    };
    for (const Row& row : {Row{0.0f, 2.0f}, Row{1.0f, 2.0f}, Row{2.0f, 2.0f}, Row{3.0f, 3.625f},
                           Row{3.5f, 4.4375f}, Row{10.0f, 15.0f}})
    {
        SCOPED_TRACE(row.speed);
        EXPECT_FLOAT_EQ(scroller->BrakeAt(row.speed), row.brake);
    }
}

TEST_F(ScreenDragHelperTest, ReleasingAfterASlowDragStopsTheObjectAtOnce)
{
    MakeScroller(true);
    Flick(10.0f, 3);  // 20 pixels over the last two frames
    EXPECT_FALSE(scroller->IsMoving());
    const float stopped = Y();
    EXPECT_NEAR(stopped, -0.009375f, 1e-6f);  // where the last held frame put it
    Idle();
    Idle();
    EXPECT_EQ(Y(), stopped);
}

TEST_F(ScreenDragHelperTest, AFlickIsMeasuredOverTheLastTwoFramesAndLimitedToTheMaximumSpeed)
{
    struct Row
    {
        float step;
        float velocity;
    };
    // 32 pixels a frame: 3 heights a second; 64: 6, limited to 3.5.
    for (const Row& row : {Row{32.0f, 3.0f}, Row{64.0f, 3.5f}})
    {
        SCOPED_TRACE(row.step);
        MakeScroller(true);
        Flick(row.step, 4);
        EXPECT_TRUE(scroller->coasting);
        EXPECT_NEAR(scroller->velocity, row.velocity, 1e-4f);
    }
    // Released where the last frame left the finger: no coasting.
    MakeScroller(true);
    Down(300.0f);
    Held(268.0f);
    Held(236.0f);
    Held(204.0f);
    Up(204.0f);
    EXPECT_FALSE(scroller->coasting);
}

TEST_F(ScreenDragHelperTest, CoastingIntoABoundStopsExactlyAtIt)
{
    MakeScroller(true);
    scroller->minY = -0.05f;
    Flick(32.0f, 2);
    ASSERT_TRUE(scroller->coasting);
    Idle();
    Idle();
    EXPECT_EQ(Y(), -0.05f);
    EXPECT_FALSE(scroller->coasting);

    // The other way, into the top.
    MakeScroller(true);
    scroller->maxY = 0.05f;
    Down(20.0f);
    Held(52.0f);
    Held(84.0f);
    Held(116.0f);
    Up(148.0f);
    ASSERT_TRUE(scroller->coasting);
    EXPECT_LT(scroller->velocity, 0.0f);
    for (int i = 0; i < 3; ++i)
        Idle();
    EXPECT_EQ(Y(), 0.05f);
    EXPECT_FALSE(scroller->coasting);
}

TEST_F(ScreenDragHelperTest, CoastingBrakesToAStopAndANewPressStopsItAtOnce)
{
    MakeScroller(true);
    scroller->minY = -10.0f;
    Flick(32.0f, 2);
    const float released = Y();
    float speed = scroller->velocity;
    for (int frames = 0; scroller->coasting && frames < 100; ++frames)
    {
        Idle();
        EXPECT_LT(scroller->velocity, speed);
        speed = scroller->velocity;
    }
    EXPECT_FALSE(scroller->coasting);
    EXPECT_EQ(scroller->velocity, 0.0f);
    EXPECT_LT(Y(), released - 1.0f);
    const float stopped = Y();
    Idle();
    EXPECT_EQ(Y(), stopped);

    Flick(32.0f, 2);
    ASSERT_TRUE(scroller->coasting);
    Idle();
    const float caught = Y();
    Down(150.0f);
    EXPECT_FALSE(scroller->coasting);
    EXPECT_TRUE(scroller->pressed);
    EXPECT_EQ(scroller->velocity, 0.0f);
    Held(150.0f);
    EXPECT_EQ(Y(), caught);
}

TEST_F(ScreenDragHelperTest, AfterTheDragTurnsBackTheObjectFollowsOnWithoutAJump)
{
    MakeScroller(true);
    Down(300.0f);
    Held(268.0f);  // the drag's origin
    Held(236.0f);
    EXPECT_NEAR(Y(), -0.01f, 1e-6f);
    Held(290.0f);  // back past the origin
    EXPECT_NEAR(Y(), 0.006875f, 1e-6f);
    // Wherever the finger goes, the object stays where the drag from the origin puts it.
    for (float y : {300.0f, 280.0f, 250.0f})
    {
        SCOPED_TRACE(y);
        Held(y);
        EXPECT_NEAR(Y(), -(268.0f - y) / kHeight * 0.1f, 1e-6f);
    }
}

TEST_F(ScreenDragHelperTest, DeactivatedItIgnoresTheFingerAndFreezesWhereItIs)
{
    MakeScroller(false);
    scroller->minY = -10.0f;
    TouchBegan(100.0f, 300.0f);
    Step();
    TouchMoved(100.0f, 268.0f);
    Step();
    TouchMoved(100.0f, 236.0f);
    Step();
    TouchMoved(100.0f, 204.0f);
    Step();
    TouchEnded(100.0f, 172.0f);
    Step(2);
    ASSERT_TRUE(scroller->coasting);
    scroller->Deactivate();
    const float frozen = Y();
    Step(3);
    EXPECT_EQ(Y(), frozen);
    TouchBegan(100.0f, 300.0f);
    Step();
    TouchMoved(100.0f, 200.0f);
    Step();
    EXPECT_EQ(Y(), frozen);
    EXPECT_FALSE(scroller->IsActive());
}

} // namespace screen_drag_helper_tests
