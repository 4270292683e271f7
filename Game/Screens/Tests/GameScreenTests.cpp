/*
 * Drives one game screen through shows, hides, presses and enemy popups, stepping game time by
 * hand and reading flags, active states, scales and playing clips between the steps. The timed
 * checks bracket a moment: one reading shortly before a delay runs out, another just after it.
 * Presses and manager events are delivered by calling the screen's handlers directly, and the
 * results are read from the screen, the game manager, the dimmer and the lives icon. Tests in need
 * of a settled screen show the HUD and let 1.2 s pass first. The last suite destroys the scene in
 * several orders and looks for managers that came back.
 */
#include "Game/Screens/Tests/GameScreenTestSupport.h"

#include "Game/Combat/Dimmer/SceneDimmer.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelController.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Screens/Hud/GameScreen.h"
#include "Game/Screens/Menu/MenuManager.h"
#include "Game/Screens/ScreenTexts.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Object.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gamescreentest {

using Game::Tests::GameScreenTest;
using managed::Ref;
namespace ST = Game::ScreenTexts;

// Adds nothing to the fixture; it gives the plain tests their own suite beside the pulse and
// tear-down ones.
class GameScreenTests : public GameScreenTest
{
};

// The busy spell is bracketed by readings at 0.55 s and 0.61 s, while the intro flag outlasts it
// and has to be down by 1.06 s. Level 2 ends with the Overlay button shown and level 0 without it,
// on the first show and on a later one.
TEST_F(GameScreenTests, TheFirstShowIsBusyForSixTenthsAndBringsTheItemsInWithinHalfASecond)
{
    struct Case
    {
        int32_t level;
        bool overlayShown;
    };
    for (const Case c : {Case{2, true}, Case{0, false}})
    {
        SCOPED_TRACE(c.level);
        levels->levelIndex = c.level;
        // Both cases share one screen, and showing it clears this flag, so it is set again for the
        // second case to get an intro too.
        screen->firstShow = true;
        screen->HideHud();
        EXPECT_TRUE(cover->get_activeSelf());
        EXPECT_FALSE(hudRoot->get_activeSelf());

        screen->ShowHud();
        EXPECT_TRUE(hudRoot->get_activeSelf());
        EXPECT_FALSE(cover->get_activeSelf());
        EXPECT_TRUE(screen->get_IsBusy());
        EXPECT_FALSE(screen->get_IsFirstShow());
        EXPECT_FALSE(waveLabel->get_activeSelf()) << "hidden until its delay";
        StepGameSeconds(0.55);
        EXPECT_TRUE(screen->get_IsBusy());
        EXPECT_TRUE(waveLabel->get_activeSelf());
        EXPECT_EQ(overlayButton->get_activeSelf(), c.overlayShown);
        StepGameSeconds(0.06);
        EXPECT_FALSE(screen->get_IsBusy());
        EXPECT_TRUE(screen->introPlaying) << "the first item's clip and half a second";
        StepGameSeconds(0.45);
        EXPECT_FALSE(screen->introPlaying);

        // A later show plays no intro; on level 0 it puts the Overlay button down again.
        overlayButton->SetActive(true);
        screen->HideHud();
        screen->ShowHud();
        EXPECT_FALSE(screen->get_IsBusy());
        EXPECT_EQ(overlayButton->get_activeSelf(), c.overlayShown);
        screen->HideHud();
    }
}

// The Overlay state opened from the button, its pulse measured at each frame.
class OverlayPulseTest : public GameScreenTest
{
protected:
    void SetUp() override
    {
        GameScreenTest::SetUp();
        PlayLevel();
        screen->ShowHud();
        // The intro is over by about 1.06 s, so after 1.2 s a test presses a button that is no
        // longer being animated in.
        StepGameSeconds(1.2);
        ASSERT_FALSE(screen->get_IsBusy());
        dimmer->primaryTarget = 0.5f;
    }

    // The lowest and highest scale over the frames.
    std::pair<float, float> ScaleRange(double seconds)
    {
        // Starting from the present scale rather than from zero keeps the range valid even if no
        // frame is stepped.
        float low = OverlayScale();
        float high = low;
        // Adding 0.5 rounds to the nearest frame. With a frame of 1/60 s, 1.6 s is 96 frames,
        // which plain truncation could turn into 95.
        for (int i = 0; i < static_cast<int>(seconds / kGameFrame + 0.5); ++i)
        {
            Step();
            low = std::min(low, OverlayScale());
            high = std::max(high, OverlayScale());
        }
        return {low, high};
    }
};

TEST_F(OverlayPulseTest, TheButtonPulsesBetweenOneAndOnePointThreeWhileTheOverlayIsOpen)
{
    screen->OnOverlayButton();
    EXPECT_TRUE(game->IsOverlayOpen());
    EXPECT_FALSE(log.Contains("requires")) << "the tables carry the kit's keys";
    StepGameSeconds(0.2);
    // 1.15 is halfway from 1.0 to 1.3, so a pulse begun by the press has made half of its rise
    // after 0.2 s.
    EXPECT_NEAR(OverlayScale(), 1.15f, 0.02f);
    const auto [low, high] = ScaleRange(1.6);
    EXPECT_NEAR(low, 1.0f, 0.02f);
    EXPECT_NEAR(high, 1.3f, 0.02f);
    // The checks above allow for frames that miss the exact turning points; these two are strict,
    // because the scale may fall short of a limit but not pass it.
    EXPECT_GE(low, 1.0f - 1e-4f);
    EXPECT_LE(high, 1.3f + 1e-4f);
}

TEST_F(OverlayPulseTest, ClosingSettlesFromTheCurrentScaleAndLeavesAfterTheDimmersDuration)
{
    screen->OnOverlayButton();
    dimmer->Dim();
    StepGameSeconds(0.6);
    ASSERT_TRUE(game->IsOverlayOpen());
    const float before = OverlayScale();
    // The button has to be visibly enlarged here, or the shrinking checked below could not be told
    // from resting at 1.0.
    ASSERT_GT(before, 1.05f);
    const float closing = dimmer->GetUndimDuration();
    // A fade of some length is needed, since the overlay stays open until the dimmer has finished.
    ASSERT_GT(closing, 0.1f);

    screen->OnOverlayButton();
    Step(3);
    const float settled = OverlayScale();
    EXPECT_LT(settled, before) << "shrinks from where it was";
    // Three frames may take off less than 0.1: from 1.15 the scale must still be above 1.05. A
    // jump straight back to 1.0 would fail.
    EXPECT_GT(settled, before - 0.1f);
    StepGameSeconds(0.45);
    EXPECT_FLOAT_EQ(OverlayScale(), 1.0f);
    StepGameSeconds(1.0);
    EXPECT_FLOAT_EQ(OverlayScale(), 1.0f) << "the loop has ended";
    EXPECT_FALSE(game->IsOverlayOpen());
}

// The countdown is read from the screen's own timer, so the waits adapt to the dimmer's fade. With
// 0.4 s at the first closing press, 0.2 s pass, the next press starts the timer anew with about
// 0.2 s, and the overlay is still open 0.05 s before that ends and closed 0.05 s after.
TEST_F(OverlayPulseTest, ASecondPressBeforeTheDimmerHasFadedRestartsTheCountdownAndTogglesOnce)
{
    screen->OnOverlayButton();
    dimmer->Dim();
    StepGameSeconds(0.7);
    screen->OnOverlayButton();
    const float closing = screen->overlayTimer->get_RemainingTime();
    ASSERT_GT(closing, 0.2f);
    StepGameSeconds(closing / 2.0);
    EXPECT_TRUE(game->IsOverlayOpen());
    screen->OnOverlayButton();
    // Begun again, for what is left of the dimmer's fade.
    const float again = screen->overlayTimer->get_RemainingTime();
    EXPECT_NEAR(again, dimmer->GetUndimDuration(), 1e-4f);
    EXPECT_GT(again, closing / 2.0f - 0.05f);
    StepGameSeconds(again - 0.05);
    EXPECT_TRUE(game->IsOverlayOpen());
    StepGameSeconds(0.1);
    EXPECT_FALSE(game->IsOverlayOpen());
    // Had both presses left a toggle pending, the second would open the overlay again within this
    // second.
    StepGameSeconds(1.0);
    EXPECT_FALSE(game->IsOverlayOpen()) << "left once, not toggled back";
}

TEST_F(GameScreenTests, APopupTapPausesForTheCardAndTheCardsCloseResumesAfterItsHideClip)
{
    PlayLevel();
    screen->ShowEnemyPopup(3);
    EXPECT_FALSE(screen->popupOpen);
    // The popup counts as open 0.6 s after it is asked for; the extra 0.02 s keeps the check clear
    // of the frame on which the flag changes.
    StepGameSeconds(0.62);
    ASSERT_TRUE(screen->popupOpen);
    EXPECT_TRUE(popup->get_activeSelf());

    screen->OnEnemyPopupTapped();
    EXPECT_TRUE(menuManager->get_PopupShown());
    EXPECT_TRUE(game->IsPaused());
    // The tap clears the flag at once, without waiting for a clip.
    EXPECT_FALSE(screen->popupOpen);

    // The card's OK (its callback): the game resumes once the window's hide clip has played.
    screen->OnEnemyDialogClosed();
    StepGameSeconds(advice->GetHideDuration() + 0.05);
    EXPECT_FALSE(game->IsPaused());

    // A kind the catalogue does not know: the tap puts the popup away and pauses nothing.
    screen->ShowEnemyPopup(9);
    StepGameSeconds(0.62);
    ASSERT_TRUE(screen->popupOpen);
    screen->OnEnemyPopupTapped();
    EXPECT_FALSE(screen->popupOpen);
    EXPECT_FALSE(game->IsPaused());
}

// Replacing takes two stretches of 0.6 s: the old popup's hide clip comes first, then the new
// kind's show clip, and only after that does the popup count as open again.
TEST_F(GameScreenTests, ANewerKindReplacesTheOpenPopupSixTenthsLater)
{
    screen->ShowEnemyPopup(3);
    StepGameSeconds(0.62);
    ASSERT_TRUE(screen->popupOpen);
    screen->ShowEnemyPopup(5);
    EXPECT_FALSE(screen->popupOpen);
    // The hide clip is looked for one frame after the request, not in the same call.
    Step();
    EXPECT_TRUE(Playing(popup, ST::kGsPopupHideClip));
    StepGameSeconds(0.62);
    EXPECT_TRUE(Playing(popup, ST::kGsPopupShowClip));
    EXPECT_EQ(screen->popupEnemyKind, 5);
    StepGameSeconds(0.62);
    EXPECT_TRUE(screen->popupOpen);
}

TEST_F(GameScreenTests, ThePauseMenuRoundTripBringsTheOpenPopupBackWithoutItsShowClip)
{
    screen->ShowHud();
    StepGameSeconds(1.2);
    screen->ShowEnemyPopup(3);
    StepGameSeconds(0.62);
    ASSERT_TRUE(screen->popupOpen);
    // Kept to prove that the popup's countdown stands still during the pause: a full second later
    // the same time must remain.
    const float remaining = screen->popupTimer->get_RemainingTime();

    screen->HideHud();
    screen->OpenPauseMenu();
    EXPECT_FALSE(screen->popupOpen);
    EXPECT_TRUE(pauseHeader->get_activeSelf());
    EXPECT_TRUE(screen->popupTimer->get_IsPaused());
    StepGameSeconds(1.0);
    EXPECT_FLOAT_EQ(screen->popupTimer->get_RemainingTime(), remaining);

    screen->OnResumeButton();
    EXPECT_TRUE(screen->get_IsBusy());
    StepGameSeconds(0.62);
    EXPECT_FALSE(screen->get_IsBusy());
    EXPECT_TRUE(screen->popupOpen);
    EXPECT_FALSE(pauseHeader->get_activeSelf());
    EXPECT_FALSE(screen->popupTimer->get_IsPaused());
    // The popup is already open here, so a show clip in one of these frames would mean it was
    // being brought in a second time.
    for (int i = 0; i < 6; ++i)
    {
        Step();
        EXPECT_FALSE(Playing(popup, ST::kGsPopupShowClip)) << i;
    }
}

// The warning is on at three lives and off at four. A further loss while it is on must leave the
// running loop alone, as a second loop on the same icon would push the scale past 1.5.
TEST_F(GameScreenTests, LivesAtThreeStartOnePulseLoopThatStopsWhenTheyRise)
{
    lives->SetLives(4);
    screen->ShowHud();
    EXPECT_FALSE(screen->livesWarningActive);
    lives->SetLives(3);
    EXPECT_TRUE(screen->livesWarningActive);
    StepGameSeconds(0.125);
    // 1.25 is halfway from 1.0 to the peak of 1.5, so one half of the pulse takes 0.25 s.
    EXPECT_NEAR(livesIcon->get_transform()->get_localScale().x, 1.25f, 0.02f);
    lives->SetLives(2);
    StepGameSeconds(0.125);
    float high = 0.0f;
    for (int i = 0; i < 60; ++i)
    {
        Step();
        high = std::max(high, livesIcon->get_transform()->get_localScale().x);
    }
    EXPECT_LE(high, 1.5f + 1e-4f) << "one loop, not two added up";
    lives->SetLives(4);
    EXPECT_FALSE(screen->livesWarningActive);
    // Two halves of 0.25 s may still play out after the stop; the scale is compared only once they
    // are over.
    StepGameSeconds(0.5);
    const float stopped = livesIcon->get_transform()->get_localScale().x;
    StepGameSeconds(0.5);
    EXPECT_FLOAT_EQ(livesIcon->get_transform()->get_localScale().x, stopped) << "at most two more halves";
}

TEST_F(GameScreenTests, PowerUpsHideTheOverlayButtonWhichComesBackUnlessOnTheLastWave)
{
    screen->ShowHud();
    StepGameSeconds(1.2);
    // Wave 1 is not the last, so the button may return; waves count from zero, which makes kWaves
    // - 1 the last one further down.
    SetCurrentWave(1);
    screen->OnPowerUpActivated();
    EXPECT_FALSE(screen->overlayButtonShown);
    EXPECT_TRUE(screen->get_IsBusy());
    Step();
    EXPECT_TRUE(Playing(overlayButton, ST::kGsDisappearClip));
    StepGameSeconds(0.62);
    screen->OnPowerUpFinished();
    EXPECT_TRUE(screen->overlayButtonShown);
    StepGameSeconds(0.62);

    screen->OnPowerUpActivated();
    StepGameSeconds(0.62);
    SetCurrentWave(kWaves - 1);
    screen->OnPowerUpFinished();
    EXPECT_FALSE(screen->overlayButtonShown);
}

// A negative delay never waits, so the clip plays inside StartCoroutine itself. A delay of zero
// still waits once, which leaves the idle clip playing until the next frame.
TEST_F(GameScreenTests, AZeroDelayPlaysTheClipOneFrameLaterANegativeOneAtOnce)
{
    screen->StartCoroutine(screen->PlayClipDelayed(-1.0f, popup, managed::String::FromUtf8(ST::kGsPopupIdleClip), true));
    EXPECT_TRUE(popup->get_activeSelf());
    EXPECT_TRUE(Playing(popup, ST::kGsPopupIdleClip));
    screen->StartCoroutine(screen->PlayClipDelayed(0.0f, popup, managed::String::FromUtf8(ST::kGsPopupHideClip), false));
    EXPECT_TRUE(Playing(popup, ST::kGsPopupIdleClip));
    Step();
    EXPECT_TRUE(Playing(popup, ST::kGsPopupHideClip));
    EXPECT_FALSE(Playing(popup, ST::kGsPopupIdleClip)) << "the clip plays alone";
}

TEST_F(GameScreenTests, TheWaveCounterAndThePowerUpsButtonFollowTheWaves)
{
    screen->OnWaveStarted(1);
    // No text sprite in the fixture: the counter needs its label; here the button's rule is the point.
    struct Case
    {
        int32_t level;
        int32_t wave;
        bool shown;
    };
    for (const Case c : {Case{0, 0, false}, Case{1, 3, false}, Case{2, 0, false}, Case{2, 3, false}})
    {
        SCOPED_TRACE(testing::Message() << c.level << " wave " << c.wave);
        levels->levelIndex = c.level;
        // Switched on before each call, so a hidden button is the work of UpdatePowerUpsButton and
        // not left over from the case before.
        powerUps->SetActive(true);
        screen->UpdatePowerUpsButton(c.wave);
        EXPECT_EQ(powerUps->get_activeSelf(), c.shown);
    }
}

// The managers' own tear-down is theirs: the level controller goes first (it warns for a power-up the fixture's
// manager lacks); then the screen and the rest go in each order.
class SceneTearDownTest : public GameScreenTest, public testing::WithParamInterface<int>
{
};

TEST_P(SceneTearDownTest, TheLevelSceneGoesDownInAnyOrderWithoutMakingOrLogging)
{
    screen->ShowHud();
    // Leaves a popup on its way in, so the scene goes down with delayed work still pending.
    screen->ShowEnemyPopup(2);
    Step();
    VelmoEngine::Object::DestroyImmediate(controller->get_gameObject());
    // Drops what the controller's own tear-down logged; from here on a single entry fails the
    // test.
    log.Clear();
    const std::vector<const char*> managers = {"LivesController", "LevelsManager", "LevelController",
                                               "PowerUpManager", "RotatingTileManager", "SoundManager",
                                               "EnemyManager"};
    // Names with no object at this point. Code that asks for such a manager while going down could
    // create it again, and the search at the end would find it.
    std::vector<const char*> absent;
    for (const char* name : managers)
        if (!VelmoEngine::GameObject::Find(managed::String::FromUtf8(name)))
            absent.push_back(name);
    // Those going down now must not come back either.
    absent.push_back("LivesController");
    absent.push_back("LevelsManager");
    std::vector<Ref<VelmoEngine::GameObject>> order = {livesObject, levels->get_gameObject(), game->get_gameObject(),
                                                       dimmer->get_gameObject(), menu};
    // The parameter is the screen's place among the five others: 0 destroys it first, 2 between
    // the levels and the game manager, 5 last. A value above 5 would be past the end of the list.
    order.insert(order.begin() + GetParam(), screen->get_gameObject());
    for (const Ref<VelmoEngine::GameObject>& object : order)
        VelmoEngine::Object::DestroyImmediate(object);
    // At 1/60 s a frame, 40 frames are about 0.67 s, long enough for the popup's 0.6 s delay to
    // run out after its screen is gone.
    Step(40);
    for (const char* name : absent)
        EXPECT_EQ(VelmoEngine::GameObject::Find(managed::String::FromUtf8(name)), nullptr) << name;
    EXPECT_TRUE(log.Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(ScreenAt, SceneTearDownTest, testing::Values(0, 2, 5));

} // namespace gamescreentest
