/*
 * Puts a lives counter on a tappable scene object and checks its count, its pooled number popups,
 * its scale pulse and its tap reaction. The fixture builds the scene by hand: a camera, a disabled
 * game manager, and a target with a collider, an orb child to pulse and a popup child as the
 * pool's template. Tests change the count through SetLives or AddLives, let frames run, then read
 * popup text, visibility and scale. Level state arrives by raising the game manager's events by
 * name; a tap is ignored until LevelBegun has been raised, so the tests that expect a reaction
 * raise it first.
 */
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Effects/EffectController.h"
#include "Game/Combat/Lives/LivesChangePopup.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Level/GameManager.h"
#include "Game/Sprites/MeshSprites/MeshTextSprite.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Tween/Tweener.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Delegate.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using Game::LivesChangePopup;
using Game::LivesController;
using managed::Ref;
using VelmoEngine::Vector3;

// A managed object, because the controller's event takes a managed delegate bound to an instance.
// The count tells one announcement from two, which a plain flag could not.
class LivesCounter final : public managed::Object
{
    VELMO_MEMBERS(LivesCounter)

public:
    void Add() { ++count; }
    int32_t count = 0;
};

class LivesTest : public Game::Tests::GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        camera = MakeMainCamera();
        // Moved back along z so that the target lies in front of the camera. The tap tests project
        // the target to the screen and rely on the ray through that point meeting its collider.
        camera->get_transform()->set_position(Vector3(0.0f, 0.0f, -10.0f));
        game = Make<Game::GameManager>("GameManager");
        // It is needed for its events, which the tests raise themselves through RaiseGameEvent, so
        // it stays disabled.
        game->set_enabled(false);

        target = MakeGameObject("LivesController");
        Add<VelmoEngine::BoxCollider>(target);
        orb = MakeChild(target, "Orb");
        // The popup template sits above the target; the pool's first popup is the template itself.
        Ref<VelmoEngine::GameObject> popupObject = MakeChild(target, "LivesPopup");
        popupObject->get_transform()->set_localPosition(Vector3(0.0f, 1.0f, 0.0f));
        Ref<VelmoEngine::GameObject> back = MakeChild(popupObject, "Back");
        Ref<VelmoEngine::GameObject> text = MakeChild(popupObject, "Text");
        Add<Game::MeshTextSprite>(text);
        Ref<LivesChangePopup> popup = Add<LivesChangePopup>(popupObject);
        popup->background = back;
        popup->textObject = text;
        popup->holdTime = 1.0f;
        // Called by hand after the assignments, so that it runs with the background, the text
        // object and the hold time already in place.
        popup->Awake();

        lives = Add<LivesController>(target);
        lives->popupPrefab = popupObject;
        lives->pulseTarget = orb->get_transform();
        lives->pulsePeak = 1.5f;
        // The pulse tests depend on these two values: the scale may not pass 1.5, and the orb must
        // be back at 1 within half a second.
        lives->pulseTime = 0.1f;
        changes = managed::New<LivesCounter>();
        // Bound before the first frame runs. The first test expects a count of exactly 1 after its
        // first SetLives, so the controller's start-up must not announce anything.
        lives->add_LivesChanged(LivesController::Handler::Bind<&LivesCounter::Add>(changes));
        Step();
    }

    // One of the game manager's events, raised as the game manager raises it.
    void RaiseGameEvent(std::string_view name)
    {
        // The event is found by its field name through the class data, so a renamed event shows up
        // when the test runs and not when it compiles.
        const managed::Field* field = managed::ClassOf<Game::GameManager>()->FindField(name);
        // A failed assertion here leaves this helper but not the calling test, which carries on as
        // if the event had been raised.
        ASSERT_NE(field, nullptr) << name;
        const managed::Value value = field->GetValue(game.Get());
        // With no subscriber the field holds no delegate, the cast gives null and nothing is
        // invoked.
        if (const auto handlers = managed::As<managed::Func<void()>>(value.object))
            handlers->Invoke();
    }

    // Index 0 is the template itself and index 1 the second popup of the pool. The index is not
    // checked, so the pool must already hold that many.
    Ref<LivesChangePopup> Popup(int32_t index) const
    {
        return (*lives->popupPool->get_Objects())[index]->GetComponent<LivesChangePopup>();
    }
    static std::string Shown(const Ref<LivesChangePopup>& popup) { return popup->get_Text()->ToUtf8(); }
    static bool Visible(const Ref<LivesChangePopup>& popup) { return popup->get_gameObject()->get_activeSelf(); }

    Vector3 TargetOnScreen() const { return camera->WorldToScreenPoint(target->get_transform()->get_position()); }

    Ref<VelmoEngine::Camera> camera;
    Ref<Game::GameManager> game;
    Ref<VelmoEngine::GameObject> target;
    Ref<VelmoEngine::GameObject> orb;
    Ref<LivesController> lives;
    Ref<LivesCounter> changes;
};

TEST_F(LivesTest, OnlyARealChangeIsAnnounced)
{
    lives->SetLives(5);
    EXPECT_EQ(changes->count, 1);
    lives->SetLives(5);
    EXPECT_EQ(changes->count, 1) << "the same value again";
    // 5 - 7 gives -2, which is stored as it is and announced as the second change.
    lives->AddLives(-7, false);
    EXPECT_EQ(lives->get_Lives(), -2) << "below 0 here; the game manager clamps";
    EXPECT_EQ(changes->count, 2);
}

TEST_F(LivesTest, NoChangeStillEndsTheIdleShowAndPulsesButShowsNoNumber)
{
    // SetLives leaves the idle show running, as the assertion below confirms, so it is the zero
    // change that ends it.
    lives->SetLives(4);
    const int32_t before = changes->count;
    ASSERT_TRUE(lives->get_IsIdle());
    lives->AddLives(0);
    EXPECT_EQ(changes->count, before);
    EXPECT_FALSE(lives->get_IsIdle());
    EXPECT_FALSE(Visible(Popup(0)));
    EXPECT_FALSE(Visible(Popup(1)));
    EXPECT_GT(Tween::Tweener::Count(target), 0) << "the pulse";
    // Five times the pulse time of 0.1 s, enough for the scale to go up and come back.
    StepSeconds(0.5);
    EXPECT_FLOAT_EQ(orb->get_transform()->get_localScale().x, 1.0f) << "back after the pulse";
}

TEST_F(LivesTest, ThePulseScalesTheTargetUpToItsPeak)
{
    // The scale is written at once, without a tween or a frame in between.
    lives->SetPulseScale(1.25f);
    EXPECT_FLOAT_EQ(orb->get_transform()->get_localScale().y, 1.25f);
    lives->AddLives(-1);
    float peak = 0.0f;
    // The top of the pulse can fall between two frames, so the largest scale over ten frames is
    // kept. That is why the lower bound is 1.2 and not the full 1.5, while the upper bound allows
    // just a rounding error.
    for (int i = 0; i < 10; ++i)
    {
        Step();
        peak = std::max(peak, orb->get_transform()->get_localScale().x);
    }
    EXPECT_GT(peak, 1.2f);
    EXPECT_LE(peak, 1.5f + 1e-4f);
}

TEST_F(LivesTest, LossesWithinTheHoldAddUpAndAGainIsNotMergedIntoThem)
{
    lives->SetLives(10);
    lives->AddLives(-1);
    // One frame is far less than the hold of 1 s, so the second loss finds the first number still
    // showing and adds to it: -1 and -2 read as -3.
    Step();
    lives->AddLives(-2);
    EXPECT_EQ(Shown(Popup(0)), "-3");
    EXPECT_FALSE(Visible(Popup(1)));
    // The count still moves, 10 - 1 - 2 + 1 = 8, but the gain gets no number of its own while the
    // loss is held.
    lives->AddLives(1);
    EXPECT_EQ(lives->get_Lives(), 8);
    EXPECT_EQ(Shown(Popup(0)), "-3") << "a gain does not change the loss shown";
    EXPECT_FALSE(Visible(Popup(1)));
}

TEST_F(LivesTest, AGainReadsWithItsPlusSign)
{
    lives->AddLives(2);
    EXPECT_EQ(Shown(Popup(0)), "+2");
    lives->AddLives(1);
    EXPECT_EQ(Shown(Popup(0)), "+3");
    // The mirror of the loss case: a loss during a held gain leaves the +3 as it was.
    lives->AddLives(-1);
    EXPECT_EQ(Shown(Popup(0)), "+3");
}

TEST_F(LivesTest, TheShownNumberRisesDetachedAndReturnsToItsPlaceWhenHidden)
{
    const Ref<LivesChangePopup> popup = Popup(0);
    // Taken before the change, because showing the popup detaches it from the target and moves it.
    const Vector3 start = popup->get_transform()->get_position();
    lives->AddLives(-1);
    EXPECT_TRUE(Visible(popup));
    EXPECT_FALSE(popup->get_transform()->get_parent()) << "detached while it shows";
    // Long enough for the whole rise of 0.4 units but not for the popup to be hidden; the further
    // 3 s below cover the rest of the fade.
    StepSeconds(2.2);
    EXPECT_NEAR(popup->get_transform()->get_position().y, start.y + 0.4f, 1e-3f);
    StepSeconds(3.0);
    EXPECT_FALSE(Visible(popup));
    EXPECT_EQ(popup->get_transform()->get_parent().Get(), target->get_transform().Get());
}

TEST_F(LivesTest, AChangeWhileTheNumberFadesTakesTheOtherPopupAndBusyPopupsAreReusedInTurn)
{
    // Both holds are cut to 0.1 s so that a number starts to fade 0.6 s after it appears. A fading
    // popup is still visible but no longer counts as showing, and this test turns on that
    // difference.
    Popup(0)->holdTime = 0.1f;
    Popup(1)->holdTime = 0.1f;
    lives->AddLives(-1);
    StepSeconds(0.7);  // fade-in 0.5 s, hold 0.1 s: fading out
    ASSERT_FALSE(Popup(0)->get_IsShowing());
    ASSERT_TRUE(Visible(Popup(0)));
    lives->AddLives(-2);
    EXPECT_EQ(Shown(Popup(0)), "-1");
    EXPECT_EQ(Shown(Popup(1)), "-2");
    // At 1.4 s in all, the first popup is still fading and the second, started at 0.7 s, has begun
    // to. Neither can take a merged value, so the next change must restart one of them.
    StepSeconds(0.7);
    ASSERT_TRUE(Visible(Popup(0)));
    ASSERT_FALSE(Popup(1)->get_IsShowing());
    lives->AddLives(-4);
    EXPECT_EQ(Shown(Popup(0)), "-4") << "the next in turn, restarted";
    EXPECT_TRUE(Popup(0)->get_IsShowing());
    // Its old fade-out is over: it stays for the whole new show.
    StepSeconds(1.0);
    EXPECT_TRUE(Visible(Popup(0)));
}

TEST_F(LivesTest, ATapOnTheTargetReactsOnThePressOfTheButton)
{
    RaiseGameEvent("LevelBegun");
    // With touch input off, the controller follows the button instead of the fingers.
    lives->touchInput = false;
    const Vector3 at = TargetOnScreen();
    TouchBegan(at.x, at.y);
    Step();
    EXPECT_TRUE(lives->tapReacting) << "on the press";
    EXPECT_TRUE(lives->pressed);
    TouchEnded(at.x, at.y);
    Step();
    EXPECT_TRUE(lives->pressed) << "the reaction plays: the frame's tests fail before the release is seen";
    // Stands in for the end of the reaction's effect, since the fixture puts no effect controller
    // on the target.
    lives->OnEffectFinished();
    EXPECT_FALSE(lives->tapReacting || lives->pressed);
    EXPECT_TRUE(lives->get_IsIdle());
}

TEST_F(LivesTest, TapsAreIgnoredWhileTheTargetIsBusyOrWithTwoFingers)
{
    RaiseGameEvent("LevelBegun");
    lives->touchInput = true;
    const Vector3 at = TargetOnScreen();

    // A hurt reaction takes the target out of idle, and a press is accepted just from idle.
    lives->PlayHurtReaction(0);
    ASSERT_FALSE(lives->get_IsIdle());
    TouchBegan(at.x, at.y);
    Step();
    EXPECT_FALSE(lives->tapReacting) << "a hurt reaction plays";
    TouchEnded(at.x, at.y);
    Step();

    // Back to idle first, so that the number of fingers is the one thing left to block the tap.
    lives->OnEffectFinished();
    fakes.touchCount = 2;
    Step();
    EXPECT_FALSE(lives->tapReacting) << "two fingers";
    fakes.touchCount = 0;

    TouchBegan(at.x, at.y);
    Step();
    EXPECT_TRUE(lives->tapReacting) << "one finger on the idle target";
}

TEST_F(LivesTest, NoTapOutsideALevelOrOffTheTarget)
{
    lives->touchInput = false;
    const Vector3 at = TargetOnScreen();
    TouchBegan(at.x, at.y);
    Step();
    EXPECT_FALSE(lives->tapReacting) << "no level runs";
    // Released so that the next press counts as a new one and not as the first still held.
    TouchEnded(at.x, at.y);
    Step();
    RaiseGameEvent("LevelBegun");
    // The level now runs, so it is the position, away from the target, that must stop the tap.
    TouchBegan(2.0f, 2.0f);
    Step();
    EXPECT_FALSE(lives->tapReacting) << "the ray misses";
}

TEST_F(LivesTest, AChangeEndsATapReactionButThePressStaysUntilReleased)
{
    RaiseGameEvent("LevelBegun");
    lives->touchInput = false;
    const Vector3 at = TargetOnScreen();
    TouchBegan(at.x, at.y);
    Step();
    ASSERT_TRUE(lives->tapReacting);
    // The change ends the reaction at once, but the button is still down, so the press mark has to
    // stay or the same press could start another tap.
    lives->AddLives(-1);
    EXPECT_FALSE(lives->tapReacting);
    EXPECT_TRUE(lives->pressed);
}

TEST_F(LivesTest, TheTargetsEffectEndingBringsItBackToIdleOnce)
{
    const Ref<Game::EffectController> effects = Add<Game::EffectController>(target);
    // Two calls must leave a single handler on the effect's event. A doubled one could outlive the
    // one removal on disable, and would then clear tapReacting at the end of this test.
    lives->StartIdle();
    lives->StartIdle();  // every visit of the level menu
    RaiseGameEvent("LevelBegun");
    // Sets the state of a tap in progress by hand, so no input or ray is needed.
    lives->tapReacting = true;
    lives->pressed = true;
    lives->idle = false;
    effects->RaiseFinished();
    EXPECT_FALSE(lives->tapReacting || lives->pressed);
    EXPECT_TRUE(lives->get_IsIdle());
    lives->get_gameObject()->SetActive(false);
    lives->tapReacting = true;
    effects->RaiseFinished();
    EXPECT_TRUE(lives->tapReacting) << "off the event once disabled";
}

TEST_F(LivesTest, LevelEventsResetTheTapState)
{
    lives->tapReacting = true;
    lives->pressed = true;
    lives->idle = false;
    RaiseGameEvent("LevelBegun");
    EXPECT_TRUE(lives->levelRunning);
    EXPECT_FALSE(lives->tapReacting || lives->pressed);
    EXPECT_TRUE(lives->get_IsIdle());
    // Winning sets levelWon and leaves levelRunning alone; it is quitting that clears both.
    RaiseGameEvent("LevelCompleted");
    EXPECT_TRUE(lives->levelWon);
    RaiseGameEvent("LevelQuit");
    EXPECT_FALSE(lives->levelRunning || lives->levelWon);
}

TEST_F(LivesTest, TheOrbLandsOnThePulsedTargetElseOnTheController)
{
    EXPECT_EQ(lives->get_GoalTransform().Get(), orb->get_transform().Get());
    // Without a pulse target, the controller's own transform is the goal, so callers still get a
    // place to aim at.
    lives->pulseTarget = nullptr;
    EXPECT_EQ(lives->get_GoalTransform().Get(), target->get_transform().Get());
}

TEST_F(LivesTest, WithoutAPopupPrefabAChangeOnlyPulsesWithAWarning)
{
    // This controller has neither a popup prefab nor a pulse target. The count must still go from
    // 0 to -1, with the missing prefab reported in the log.
    Ref<VelmoEngine::GameObject> bare = MakeGameObject("Bare");
    Ref<LivesController> plain = Add<LivesController>(bare);
    Step();
    plain->AddLives(-1);
    EXPECT_EQ(plain->get_Lives(), -1);
    EXPECT_TRUE(log.Contains(std::string(Game::CombatStrings::kLivesNoPopupPrefab)));
}

} // namespace
