// The tutorial of the first levels on the real engine and the real managers: level 0's steps from the first
// tower to the turned tile, what every step holds and every finish gives back, level 1's call-the-wave hint and
// level 2's power-up hint, the pause, the sale, the milestones and the scene's tear-down.
#include "Game/Screens/Tests/TutorialTestSupport.h"

#include "Game/Screens/Menu/ScreenController.h"

#include <string>
#include <vector>

namespace tutorial_tests {

using Game::PanelController;
using Game::TutorialStep;
using managed::Ref;
using VelmoEngine::Vector3;
namespace ST = Game::ScreenTexts;

// TEST_F needs a fixture class with the suite's own name, so the shared fixture is derived here
// unchanged.
class TutorialTest : public Game::Tests::TutorialTest
{
};

// Compares each component within 1e-4, which forgives rounding in the placement but still tells
// apart the 0.002 shift towards the camera that the button test expects.
void ExpectNear(const Vector3& got, const Vector3& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// One continuous run, in which each part needs the state left by the one before: the build step,
// two kills, the upgrade step, a ten second wait, the rotate step. Between steps the panel is
// Waiting and not Idle, because something is still to come.
TEST_F(TutorialTest, LevelZeroRunsFromTheFirstTowerToTheTurnedTileAndEachFinishGivesEverythingBack)
{
    panel->SetTarget(slots[0]);
    // Despite its name, currentSlot holds the slot controller of the tile that owns the target,
    // not the slot itself.
    EXPECT_EQ(panel->currentSlot.Get(), tile0.Get());
    panel->StartBuildTower();
    ASSERT_EQ(panel->get_Step(), TutorialStep::BuildTower);
    EXPECT_TRUE(panel->IsPanelShown());
    EXPECT_TRUE(panel->hand->get_activeSelf());
    // On the pointer plane through the hand (z = 0), beside the slot by the hand's extents.
    ExpectNear(HandAt(), Vector3(0.5f, -0.25f, 0.0f), "hand at the slot");
    Holds h = HoldsNow();
    EXPECT_TRUE(h.level && h.content && h.tilesOff);
    // The first build step is the one step that leaves enemies and towers free; the later steps in
    // this run hold both.
    EXPECT_FALSE(h.enemies || h.towers);
    EXPECT_EQ(tile0->restrictedSlot.Get(), slots[0].Get()) << "only the target slot takes the tap";

    // The tap brings the hand back to its rest place; the build finishes the step.
    Game::Tests::TutorialEventOf(tile0, "SlotSelected").Raise();
    // The rest place is kept in local coordinates, so it is compared with the local position and
    // not with HandAt(), which is in world space.
    ExpectNear(panel->hand->get_transform()->get_localPosition(), panel->handRestPosition, "hand at rest");
    Build(tile0, slots[0]);
    EXPECT_EQ(panel->get_Step(), TutorialStep::Waiting);
    EXPECT_FALSE(panel->hand->get_activeSelf());
    EXPECT_FALSE(panel->IsPanelShown());
    // The first phase lasts until the upgrade step starts. Spending becomes allowed at that same
    // point, so both are still at their starting values here.
    EXPECT_TRUE(panel->get_FirstPhase());
    EXPECT_FALSE(panel->get_SpendingAllowed());
    ExpectReleased("after the build");
    EXPECT_EQ(tile0->restrictedSlot, nullptr) << "the slot's tutorial hooks dropped";

    // Two kills: the upgrade step, with spending allowed and the game held.
    Kill();
    EXPECT_EQ(panel->get_Step(), TutorialStep::Waiting);
    Kill();
    ASSERT_EQ(panel->get_Step(), TutorialStep::UpgradeTower);
    EXPECT_FALSE(panel->get_FirstPhase());
    EXPECT_TRUE(panel->get_SpendingAllowed());
    EXPECT_TRUE(panel->hand->get_activeSelf());
    h = HoldsNow();
    EXPECT_TRUE(h.level && h.content && h.enemies && h.towers && h.tilesOff);
    Kill();  // the counter is gone
    // A third kill while the upgrade step is shown must not be counted, or it could start the step
    // again.
    EXPECT_EQ(panel->killCount, 2);

    Upgrade(tile0, slots[0]);
    EXPECT_EQ(panel->get_Step(), TutorialStep::Waiting);
    ExpectReleased("after the upgrade");

    // Ten seconds on, the rotate step: only the first tile turns, its slot taps are held.
    StepSeconds(9.9);
    // 9.9 seconds fall just short of the ten and the 0.2 that follow make 10.1, so the delay is
    // pinned from both sides with room for the length of a frame.
    EXPECT_EQ(panel->get_Step(), TutorialStep::Waiting);
    StepSeconds(0.2);
    ASSERT_EQ(panel->get_Step(), TutorialStep::RotateTile);
    EXPECT_TRUE(panel->rotateHint->get_activeSelf());
    h = HoldsNow();
    // This is the step in which the player has to turn a tile, so input stays on and is narrowed
    // to the first tile instead.
    EXPECT_FALSE(h.tilesOff);
    EXPECT_TRUE(h.firstTileOnly && h.slot0Blocked && h.level && h.enemies && h.towers && h.content);

    // Raises the manager's own signal for a finished turn; no tile is really turned here.
    tiles->RaiseTutorialTurnDone();
    EXPECT_EQ(panel->get_Step(), TutorialStep::Waiting);
    EXPECT_FALSE(panel->rotateHint->get_activeSelf());
    ExpectReleased("after the turn");

    const std::vector<std::string> reported = Milestones();
    // An assert and not an expect, because the two reads by index below need both entries. More
    // milestones may follow without failing the test.
    ASSERT_GE(reported.size(), 2u);
    EXPECT_EQ(reported[0], ST::kTutMilestone1);
    EXPECT_EQ(reported[1], ST::kTutMilestone2);
}

// Starts each step directly, without the events that lead to it, and compares the flags with a
// table. Changing what a step holds means changing its row here.
TEST_F(TutorialTest, EveryStepHoldsItsPartsAndFinishStepReleasesThemAll)
{
    // With no unlocked kind the power-up step refuses to start, and the last row would fail at its
    // first assert.
    powerUps->unlockedKindCount = 1;
    panel->SetTarget(slots[0]);
    struct Case
    {
        const char* name;
        void (PanelController::*start)();
        TutorialStep step;
        // The enemies column also stands for the towers flag, as the two are held together in each
        // row, and queued is compared with tilesBlocked. The level and the content are held in
        // each row, so they have no column.
        bool enemies, tilesOff, queued, firstOnly, slot0, slot1;
    } const cases[] = {
        {"build", &PanelController::StartBuildTower, TutorialStep::BuildTower, false, true, false, false, false, false},
        {"upgrade", &PanelController::StartUpgradeTower, TutorialStep::UpgradeTower, true, true, false, false, false,
         false},
        {"rotate", &PanelController::StartRotateTile, TutorialStep::RotateTile, true, false, false, true, true, false},
        {"sell", &PanelController::StartSellTower, TutorialStep::SellTower, true, true, true, false, false, false},
        {"call", &PanelController::StartCallNextWave, TutorialStep::CallNextWave, true, true, false, false, true,
         false},
        {"second", &PanelController::StartBuildSecondTower, TutorialStep::BuildSecondTower, true, true, true, false,
         false, false},
        {"powerups", &PanelController::StartOpenPowerUps, TutorialStep::OpenPowerUps, true, false, true, false, true,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // ExpectReleased does not look at tilesOff, so tile input is reset here and each row
        // starts from the same state.
        tiles->ResetInput();
        (panel.Get()->*c.start)();
        ASSERT_EQ(panel->get_Step(), c.step);
        const Holds h = HoldsNow();
        EXPECT_TRUE(h.level);
        EXPECT_TRUE(h.content);
        EXPECT_EQ(h.enemies, c.enemies);
        EXPECT_EQ(h.towers, c.enemies);
        EXPECT_EQ(h.tilesOff, c.tilesOff);
        EXPECT_EQ(h.tilesBlocked, c.queued);
        EXPECT_EQ(h.firstTileOnly, c.firstOnly);
        EXPECT_EQ(h.slot0Blocked, c.slot0);
        EXPECT_EQ(h.slot1Blocked, c.slot1);
        // The upgrade and the power-up steps leave the drawer to the player.
        EXPECT_EQ(h.drawerBlocked, c.step != TutorialStep::UpgradeTower && c.step != TutorialStep::OpenPowerUps);
        panel->FinishStep();
        // A step ended by a direct FinishStep goes to Idle. In the level 0 run the player's action
        // ends it and leaves the panel Waiting.
        EXPECT_EQ(panel->get_Step(), TutorialStep::Idle);
        ExpectReleased("finished");
        EXPECT_FALSE(panel->hand->get_activeSelf());
        EXPECT_FALSE(panel->powerUpArrow->get_activeSelf());
    }
}

// A step that holds the drawer first sends an open one back down; the finish frees it again.
TEST_F(TutorialTest, AStepThatHoldsTheDrawerPushesAnOpenOneBackFirst)
{
    drawer->SetOpen(true);
    ASSERT_TRUE(drawer->IsOpen());
    panel->SetTarget(slots[0]);
    panel->StartBuildTower();
    // The block is in force at once, while the drawer is still on its way back, so the player
    // can't open it again during the move.
    EXPECT_TRUE(drawer->IsBlocked());
    EXPECT_TRUE(drawer->IsMoving()) << "pushed back";
    // The drawer's own duration plus a margin of 0.2 seconds, so the move has ended before the
    // drawer is read as closed.
    StepSeconds(drawer->moveDuration + 0.2);
    EXPECT_FALSE(drawer->IsOpen());
    EXPECT_TRUE(drawer->IsBlocked());
    panel->FinishStep();
    EXPECT_FALSE(drawer->IsBlocked());
}

TEST_F(TutorialTest, TheContentStepHoldsTheLevelTimerAndPointsAtThePointUntilSkipped)
{
    panel->StartShowContent(Vector3(1.0f, 1.0f, 0.0f));
    ASSERT_EQ(panel->get_Step(), TutorialStep::ShowContent);
    // The panel's own flag and the timer's state are checked as a pair, here and after the skip:
    // the flag alone would not prove that the timer stopped or went on again.
    EXPECT_TRUE(panel->levelTimerHeld);
    EXPECT_TRUE(panel->levelTimer->get_IsPaused());
    EXPECT_TRUE(panel->contentPointer->get_activeSelf());
    // This step points at a given position and needs no target slot. The usual offset applies: 1 +
    // 0.5 across and 1 - 0.25 up.
    ExpectNear(panel->contentPointer->get_transform()->get_position(), Vector3(1.5f, 0.75f, 0.0f), "pointer");
    EXPECT_TRUE(enemies->frozen);
    panel->SkipStep();
    EXPECT_EQ(panel->get_Step(), TutorialStep::Idle);
    EXPECT_FALSE(panel->levelTimerHeld);
    EXPECT_FALSE(panel->levelTimer->get_IsPaused());
    EXPECT_FALSE(panel->contentPointer->get_activeSelf());
    ExpectReleased("skipped");
}

TEST_F(TutorialTest, LevelOneShowsTheCallNextWaveHintAfterItsDelayWithTheMirroredHandAtTheButton)
{
    // The bare hand of the fixture has no effect to mirror, so it gets one with a clip, and a step
    // to start it, before the level begins.
    const Ref<Game::EffectController> handEffect = Add<Game::EffectController>(panel->hand);
    Game::Tests::AddClips(handEffect, {"point"});
    Step();
    levels->levelIndex = 1;
    // Set by the test so that the wait is known: no hint after 3.9 seconds, the hint after 4.1.
    // Both this and levelIndex are in place before LevelBegun is raised.
    panel->nextWaveHintDelay = 4.0f;
    GameEvent("LevelBegun");
    StepSeconds(3.9);
    EXPECT_EQ(panel->get_Step(), TutorialStep::Idle);
    StepSeconds(0.2);
    ASSERT_EQ(panel->get_Step(), TutorialStep::CallNextWave);
    EXPECT_TRUE(screen->IsCallWaveButtonShown());
    // Here the hand stands to the left of its target, while at a slot it stands to the right, so
    // its picture is turned to face the button.
    EXPECT_TRUE(handEffect->IsMirrored());
    // Left of the button by the hand's extents, half of them down, a little nearer the camera.
    ExpectNear(HandAt(), Vector3(2.5f, 1.75f, -0.002f), "hand at the button");
    panel->SkipStep();
    EXPECT_EQ(panel->get_Step(), TutorialStep::Idle);
    ExpectReleased("skipped");
}

TEST_F(TutorialTest, LevelTwoShowsThePowerUpHintOnlyOnItsWaveWithNoStepShownAndAnUnlockedSlot)
{
    levels->levelIndex = 2;
    // The rows below differ from the passing one in a single condition each, so a failure names
    // the condition that broke. The row that shows the hint comes last.
    panel->powerUpHintWave = 2;
    struct Case
    {
        const char* name;
        int32_t unlocked;
        int32_t wave;
        bool stepShown;
        bool hint;
    } const cases[] = {
        {"another wave", 1, 1, false, false},
        {"a step shown", 1, 2, true, false},
        {"no unlocked slot", 0, 2, false, false},
        {"its wave", 1, 2, false, true},
    };
    // Raised once for all the rows, so listening for the hint's wave has to outlast the
    // EndTutorial call that closes each of them.
    GameEvent("LevelBegun");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        powerUps->unlockedKindCount = c.unlocked;
        if (c.stepShown)
            panel->StartShowContent(Vector3(0.0f, 0.0f, 0.0f));
        Wave(c.wave);
        // Long enough for the hint to have appeared in the passing row, so in the other rows its
        // absence means it was refused and not just late.
        StepSeconds(3.1);
        EXPECT_EQ(panel->get_Step() == TutorialStep::OpenPowerUps, c.hint);
        if (c.hint)
        {
            EXPECT_TRUE(panel->powerUpArrow->get_activeSelf());
            // The power-up step points with the arrow in place of the hand.
            EXPECT_FALSE(panel->hand->get_activeSelf());
            // The drawer's event is what finishes the step, as it does when the player opens the
            // drawer.
            drawer->RaiseScreenEvent();
            EXPECT_EQ(panel->get_Step(), TutorialStep::Idle);
            EXPECT_FALSE(panel->powerUpArrow->get_activeSelf());
            ExpectReleased("drawer opened");
        }
        // Takes down the content step left by the second row, which would otherwise keep the hint
        // away in the rows after it.
        panel->EndTutorial();
    }
}

// In these four steps the panel watches the target's tower. A sale ends the whole tutorial, so the
// step becomes Idle and not Waiting.
TEST_F(TutorialTest, SellingTheWatchedTowerEndsTheTutorialInAnyWatchingStepAndGivesTheTilesBack)
{
    struct Case
    {
        const char* name;
        void (PanelController::*start)();
    } const cases[] = {
        {"build", &PanelController::StartBuildTower},
        {"upgrade", &PanelController::StartUpgradeTower},
        {"sell", &PanelController::StartSellTower},
        {"second", &PanelController::StartBuildSecondTower},
    };
    level->tutorialSoldEffect = Make<Game::EffectController>("SoldEffect");
    Game::Tests::AddClips(level->tutorialSoldEffect, {"cheer"});
    Step();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The effect may still be playing from the row before; stopping it makes the later check
        // prove that this sale started it.
        level->tutorialSoldEffect->Stop();
        panel->SetTarget(slots[0]);
        // Built before the step starts, because a build during the build or second tower step
        // would finish that step and leave nothing for the sale to end.
        Build(tile0, slots[0]);
        (panel.Get()->*c.start)();
        ASSERT_TRUE(panel->IsStepActive());
        Sell(tile0, slots[0]);
        EXPECT_EQ(panel->get_Step(), TutorialStep::Idle);
        // Checked on its own, since ExpectReleased leaves this flag out and the steps here had
        // turned tile input off.
        EXPECT_TRUE(tiles->inputEnabled);
        EXPECT_TRUE(level->tutorialSoldEffect->IsPlaying(managed::String::FromUtf8("cheer")))
            << "the level controller's reaction to the sale";
        ExpectReleased("sold");
    }
}

TEST_F(TutorialTest, RebuildingDuringTheSellStepShowsTheHandAgainAndKeepsTheStep)
{
    panel->SetTarget(slots[0]);
    Build(tile0, slots[0]);
    panel->StartSellTower();
    Game::Tests::TutorialEventOf(tile0, "SlotSelected").Raise();
    // In the build step a tap sends the hand to its rest place; in the sell step it hides the
    // hand, and the rebuild has to bring it back.
    EXPECT_FALSE(panel->hand->get_activeSelf()) << "a tap hides the hand";
    // No sale comes between the two builds, as a sale would end the tutorial and there would be no
    // step left to keep.
    Build(tile0, slots[0]);
    EXPECT_EQ(panel->get_Step(), TutorialStep::SellTower);
    EXPECT_TRUE(panel->hand->get_activeSelf());
    const std::vector<std::string> reported = Milestones();
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), ST::kTutMilestone3);
}

TEST_F(TutorialTest, TheSecondTowerFreesTheTilesReportsMilestoneFourAndItsWaveStartsTheSellStep)
{
    // The wave is chosen here so that wave 2 can show that nothing happens too early and wave 3
    // that the sell step starts.
    panel->sellHintWave = 3;
    panel->SetTarget(slots[0]);
    panel->StartBuildSecondTower();
    Build(tile0, slots[0]);
    EXPECT_EQ(panel->get_Step(), TutorialStep::Waiting);
    EXPECT_TRUE(tiles->inputEnabled);
    ExpectReleased("built");
    ASSERT_FALSE(Milestones().empty());
    EXPECT_EQ(Milestones().back(), ST::kTutMilestone4);
    Wave(2);
    EXPECT_EQ(panel->get_Step(), TutorialStep::Waiting);
    Wave(3);
    EXPECT_EQ(panel->get_Step(), TutorialStep::SellTower);
    // The same wave is raised again after the end: a handler left behind would start the sell step
    // a second time.
    panel->EndTutorial();
    Wave(3);
    EXPECT_EQ(panel->get_Step(), TutorialStep::Idle) << "the wave handler is gone";
}

TEST_F(TutorialTest, PausingDuringTheCountdownToTheRotateStepHoldsItUntilTheGameResumes)
{
    panel->SetTarget(slots[0]);
    panel->StartBuildTower();
    Build(tile0, slots[0]);
    Kill();
    Kill();
    Upgrade(tile0, slots[0]);
    StepSeconds(5.0);
    // The pause event stops the countdown and HidePanels takes the panel's objects off the screen;
    // the test undoes both in reverse order.
    GameEvent("Paused");
    panel->HidePanels();
    StepSeconds(20.0);
    EXPECT_EQ(panel->get_Step(), TutorialStep::Waiting);
    panel->ShowPanels();
    GameEvent("Resumed");
    StepSeconds(4.9);
    EXPECT_EQ(panel->get_Step(), TutorialStep::Waiting);
    StepSeconds(0.2);
    EXPECT_EQ(panel->get_Step(), TutorialStep::RotateTile);
}

TEST_F(TutorialTest, HidingAndShowingAroundAPauseRestoresTheStepsObjects)
{
    panel->SetTarget(slots[0]);
    panel->StartBuildTower();
    panel->HidePanels();
    EXPECT_FALSE(panel->IsPanelShown());
    EXPECT_FALSE(panel->hand->get_activeSelf());
    // Moved away while hidden, so the last check passes only if ShowPanels works out the place
    // again and does not merely switch the hand back on.
    panel->hand->get_transform()->set_position(Vector3(9.0f, 9.0f, 0.0f));
    panel->ShowPanels();
    EXPECT_TRUE(panel->IsPanelShown());
    EXPECT_TRUE(panel->hand->get_activeSelf());
    ExpectNear(HandAt(), Vector3(0.5f, -0.25f, 0.0f), "placed again at the target");
}

TEST_F(TutorialTest, AStepStartedWhileThePanelIsShownReplaysItsAppearanceTwoFramesLater)
{
    panel->SetTarget(slots[0]);
    panel->StartBuildTower();
    // Three frames let the first step's own appearance run out, so the pending flag seen below
    // belongs to the second step alone.
    Step(3);
    EXPECT_FALSE(panel->panelAnimationPending);
    // Started over the build step with no finish in between; the panel is still shown, which is
    // the case that needs the delayed replay.
    panel->StartUpgradeTower();
    for (int frame = 1; frame <= 2; ++frame)
    {
        Step();
        EXPECT_TRUE(panel->panelAnimationPending) << frame;
    }
    Step();
    EXPECT_FALSE(panel->panelAnimationPending) << "the appear clip on the third frame";
    EXPECT_TRUE(panel->IsPanelShown());
}

TEST_F(TutorialTest, QuittingATutorialLevelEndsTheTutorialAndResetsItsPermissions)
{
    panel->SetTarget(slots[0]);
    // Built with no step active, so the upgrade step has a tower on its target.
    Build(tile0, slots[0]);
    panel->StartUpgradeTower();
    ASSERT_TRUE(panel->get_SpendingAllowed());
    GameEvent("LevelQuit");
    EXPECT_EQ(panel->get_Step(), TutorialStep::Idle);
    // Quitting puts both permissions back to their starting values, so a level played later begins
    // again in the first phase without spending.
    EXPECT_TRUE(panel->get_FirstPhase());
    EXPECT_FALSE(panel->get_SpendingAllowed());
    ExpectReleased("quit");
    // Two kills are what starts the upgrade step in level 0, so they would reveal a counter that
    // is still attached.
    Kill();
    Kill();
    EXPECT_EQ(panel->get_Step(), TutorialStep::Idle) << "no kill counter left";
}

TEST_F(TutorialTest, BadInputIsRefusedWithoutAChange)
{
    // No unlocked power-up slot: the power-up step does not start.
    powerUps->unlockedKindCount = 0;
    panel->StartOpenPowerUps();
    EXPECT_EQ(panel->get_Step(), TutorialStep::Idle);
    EXPECT_FALSE(panel->IsPanelShown());
    // No HUD camera: one error, the pointer stays.
    panel->hudCamera = nullptr;
    // Placing goes through the HUD camera. Without one the call logs its error and returns with
    // the pointer still at the origin, where the fixture made it.
    panel->PlaceAt(Vector3(1.0f, 1.0f, 0.0f), panel->contentPointer);
    EXPECT_TRUE(log.Contains(std::string(ST::kTutNoCamera)));
    ExpectNear(panel->contentPointer->get_transform()->get_position(), Vector3(0.0f, 0.0f, 0.0f), "unmoved");
    // A null target: nothing watched, nothing placed.
    panel->SetTarget(nullptr);
    EXPECT_EQ(panel->target, nullptr);
}

// The parameter is the panel's index in the order of destruction, so the panel meets managers that
// are alive, gone, or some of each.
class TutorialUnloadTest : public Game::Tests::TutorialTest, public ::testing::WithParamInterface<int>
{
};

// The panel destroyed at that place among the managers (0: first, 7: last).
TEST_P(TutorialUnloadTest, TheSceneUnloadedInAnyOrderMakesNoManagerAndLogsNoError)
{
    // These must match the object names given in the fixture's SetUp, as the objects are looked up
    // by name. Seven managers leave eight places for the panel, 0 to 7.
    const char* const managers[] = {"EnemyManager", "TowerManager", "LevelController", "LevelContentLoader",
                                    "RotatingTileManager", "PowerUpManager", "LevelsManager"};
    panel->SetTarget(slots[0]);
    panel->StartBuildTower();
    Build(tile0, slots[0]);  // the kill counter set
    // Leaves the panel with a step active and its holds in force, so that its tear-down has
    // something to give back to each manager.
    panel->StartUpgradeTower();
    log.Clear();
    std::vector<Ref<VelmoEngine::GameObject>> order;
    for (const char* name : managers)
        order.push_back(VelmoEngine::GameObject::Find(managed::String::FromUtf8(name)));
    // The panel goes in front of the manager at that index: with 3 it is destroyed after
    // LevelController and before LevelContentLoader, with 7 after them all.
    order.insert(order.begin() + GetParam(), panel->get_gameObject());
    for (const Ref<VelmoEngine::GameObject>& object : order)
        if (object)
            VelmoEngine::Object::DestroyImmediate(object);
    // A tear-down that asks for a manager already destroyed could create it anew, and the new
    // object would be found here by its name.
    for (const char* name : managers)
        EXPECT_EQ(VelmoEngine::GameObject::Find(managed::String::FromUtf8(name)), nullptr) << name;
    // Only entries of the error type fail the test; other messages are let through.
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_NE(entry.type, kLogTypeError) << entry.message;
}

// First, in the middle and last: all the managers alive, some of them gone, and none left when the
// panel is destroyed.
INSTANTIATE_TEST_SUITE_P(PanelAtEveryPlace, TutorialUnloadTest, ::testing::Values(0, 3, 7));

// ---- The screen controller's additions ----

class ScreenControllerAdditionsTest : public Game::Tests::GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        screen = Make<Game::ScreenController>("Catalogue");
        screen->panelObject = MakeGameObject("CataloguePanel");
        screen->closeButton = MakeGameObject("CloseButton");
        // The panel and close button are assigned before this first step, so the controller has
        // them when its frames begin.
        Step();
    }
    Ref<Game::ScreenController> screen;
};

TEST_F(ScreenControllerAdditionsTest, EnemyRecordsAreFoundByKindWithTheirIconFrameAndAbsentKindsGiveNone)
{
    screen->enemyCards = managed::New<Game::ScreenController::EnemyCardList>();
    // Kind 4 comes twice on purpose, to show which of two equal records is returned.
    for (const int32_t kind : {4, 9, 4})
    {
        const Ref<Game::EnemyCatalogueRecord> record = managed::New<Game::EnemyCatalogueRecord>();
        record->enemyKind = kind;
        // The count is read before the record is added, so the frames are 40, 91 and 42. The two
        // records of kind 4 thus differ, and finding 40 proves that the first one wins.
        record->iconFrame = 10 * kind + screen->enemyCards->GetCount();
        record->card = managed::New<Game::EnemyCardRecord>();
        screen->enemyCards->Add(record);
    }
    const struct
    {
        int32_t kind;
        int32_t frame;  // -1: none
    } cases[] = {{4, 40}, {9, 91}, {5, -1}, {-1, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        const Ref<Game::EnemyCatalogueRecord> found = screen->FindEnemyRecord(c.kind);
        EXPECT_EQ(found ? found->iconFrame : -1, c.frame) << "the first record of the kind";
        // The card is reached through the record, so it must be there for the same kinds and
        // missing for the same ones.
        EXPECT_EQ(static_cast<bool>(screen->FindEnemyCard(c.kind)), c.frame != -1);
    }
    // With no list at all the searches give null and do not fail. The tower and power-up lists
    // were not filled by this test, and their searches give null too.
    screen->enemyCards = nullptr;
    EXPECT_EQ(screen->FindEnemyRecord(4), nullptr);
    EXPECT_EQ(screen->FindTowerCard(0), nullptr);
    EXPECT_EQ(screen->FindPowerUpCard(0), nullptr);
}

TEST_F(ScreenControllerAdditionsTest, TheCloseButtonClosesUnlessBusyAndDialogsKeepTheSelection)
{
    screen->Open();
    // Open leaves the controller busy until the opening ends; FinishOpen ends it below without
    // waiting for the time to pass.
    ASSERT_TRUE(screen->IsBusy());
    screen->OnCloseButton();
    EXPECT_TRUE(screen->isInteractive) << "refused while the opening runs";
    screen->FinishOpen();
    screen->OnCloseButton();
    EXPECT_FALSE(screen->isInteractive);
    // The screen stops being interactive at once, but its panel object is switched off only when
    // the closing has run, which 0.7 seconds cover.
    StepSeconds(0.7);
    EXPECT_FALSE(screen->panelObject->get_activeSelf()) << "closed as Close does";

    EXPECT_EQ(screen->GetPendingPowerUpKind(), -1);
    EXPECT_FALSE(screen->IsDialogOpen());
    screen->selectedA = 3;
    screen->PrepareDialog();
    EXPECT_TRUE(screen->IsDialogOpen());
    // Stands for a selection changed while the dialog is open. RestoreDialog has to bring back the
    // 3 that PrepareDialog saved, not keep the -1, and close the dialog as well.
    screen->selectedA = -1;
    screen->RestoreDialog();
    EXPECT_FALSE(screen->IsDialogOpen());
    EXPECT_EQ(screen->selectedA, 3);
}

} // namespace tutorial_tests
