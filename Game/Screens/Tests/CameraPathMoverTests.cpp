/*
 * Moves a camera rig to a target marker and back and checks where it is along the way, when the
 * start and finish events come and what happens to the game on arrival. The fixture creates both
 * objects under the names the mover looks for and then lets it prepare, which records their
 * positions as homes. Each test requests a move or jump, runs game time and reads the rig's
 * position and the two event counters. The last test shifts a board tile to show that the target
 * is aligned to it for a move and put back afterwards.
 */
#include "Game/Screens/Tests/GameScreenTestSupport.h"

#include "Game/Board/RotatingTile.h"
#include "Game/Board/RotatingTileManager.h"
#include "Game/Core/Singleton.h"
#include "Game/Level/GameManager.h"
#include "Game/Screens/Hud/ArrivalAction.h"
#include "Game/Screens/Hud/CameraPathMover.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Physics/Physics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace camerapathmovertest {

using Game::ArrivalAction;
using Game::Tests::GameScreenTest;
using managed::Ref;
using VelmoEngine::Vector3;

// Home and target differ on all three axes, so an axis left out of a move would be noticed.
const Vector3 kHome(0.0f, 5.0f, -10.0f);
const Vector3 kTarget(4.0f, 2.0f, -4.0f);
// The target one unit along its own x axis, turned a quarter about y: the world's -z.
const Vector3 kShiftedTarget(4.0f, 2.0f, -5.0f);
// The place where the first tile was authored. The target's shift is the tile's offset from this
// point, so a tile standing exactly here would shift nothing.
const Vector3 kTileReference(-0.00669515f, 1.4546829f, -3.708026f);

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The camera rig and its target marker found by the mover's preparation; the game manager in play.
class CameraPathMoverTest : public GameScreenTest
{
protected:
    // Both objects must exist and stand in their places before Prepare, which finds them by name
    // and records where they are.
    void SetUp() override
    {
        GameScreenTest::SetUp();
        rig = MakeGameObject(std::string(Game::GameStrings::kCameraRigName));
        rig->get_transform()->set_position(kHome);
        target = MakeGameObject(std::string(Game::GameStrings::kCameraTargetName));
        target->get_transform()->set_position(kTarget);
        // At 60 game frames a second, half a second makes a move 30 frames long.
        mover->moveSeconds = 0.5f;
        mover->Prepare();
        mover->add_MoveStarted(Game::CameraPathMover::MoveHandler::FromCallable([this] { ++started; }));
        mover->add_MoveFinished(Game::CameraPathMover::MoveHandler::FromCallable([this] { ++finished; }));
    }

    Vector3 Camera() const { return rig->get_transform()->get_position(); }

    Ref<VelmoEngine::GameObject> rig;
    Ref<VelmoEngine::GameObject> target;
    int32_t started = 0;
    int32_t finished = 0;
};

TEST_F(CameraPathMoverTest, ACompletedMoveStartsAtOnceAndFinishesASettleTimeAfterItsLastStep)
{
    mover->SetModeResume();
    mover->MoveToTarget();
    Step();
    EXPECT_EQ(started, 1);
    StepGameSeconds(0.25);
    // Half the move time gives the midpoint on each axis: (0 + 4) / 2 = 2, (5 + 2) / 2 = 3.5 and
    // (-10 - 4) / 2 = -7.
    ExpectNear(Camera(), Vector3(2.0f, 3.5f, -7.0f), 0.05f);
    StepGameSeconds(0.26);
    ExpectNear(Camera(), kTarget);
    EXPECT_EQ(finished, 0);
    // These two waits bracket the settle time: 18 frames after the camera was seen on the target
    // the event is still missing, and 3 frames later it has come.
    StepGameSeconds(0.3);
    EXPECT_EQ(finished, 0);
    StepGameSeconds(0.05);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(started, 1);
    // The marker is back at its home.
    ExpectNear(target->get_transform()->get_position(), kTarget);

    mover->MoveHome();
    // 0.9 s covers the 0.5 s move and the settle time after it, so the finish event is included.
    // Other tests use the same wait.
    StepGameSeconds(0.9);
    ExpectNear(Camera(), kHome);
    EXPECT_EQ(started, 2);
    EXPECT_EQ(finished, 2);
}

// A rig the scene sets has its homes recorded too, once: a later preparation keeps them.
TEST_F(CameraPathMoverTest, ARigSetInTheSceneHasItsHomeRecordedOnceAndTheMoveHomeReturnsThere)
{
    Ref<Game::CameraPathMover> second = Make<Game::CameraPathMover>("SecondMover");
    second->cameraObject = rig;
    second->targetObject = target;
    second->moveSeconds = 0.5f;
    second->Prepare();
    ExpectNear(second->cameraHome, kHome);
    ExpectNear(second->targetHome, kTarget);

    // The jump takes the rig away from its home, so a Prepare that recorded again would store the
    // target's position and the check would fail.
    second->JumpToTarget();
    second->Prepare();
    ExpectNear(second->cameraHome, kHome); // recorded once
    second->MoveHome();
    StepGameSeconds(0.9);
    ExpectNear(Camera(), kHome);
}

TEST_F(CameraPathMoverTest, ASecondMoveStartsFromWhereTheFirstLeftTheCameraAndCancelsIt)
{
    mover->MoveToTarget();
    StepGameSeconds(0.25);
    const Vector3 halfway = Camera();
    mover->MoveToTarget();
    Step(2);
    EXPECT_LT(Vector3::Distance(Camera(), halfway), 0.3f) << "no jump back home";
    // 23 frames into the second move the camera is still on its way. The first move had only about
    // 15 frames left, so a camera still following it would have arrived by now.
    StepGameSeconds(0.35);
    EXPECT_GT(Vector3::Distance(Camera(), kTarget), 0.01f) << "the second move takes its full time";
    StepGameSeconds(0.2);
    ExpectNear(Camera(), kTarget);
    StepGameSeconds(0.4);
    EXPECT_EQ(finished, 1) << "the cancelled move raised nothing";
}

// The mode is chosen before the move and acts at its end. The level has to be playing first, so
// that there is a running game to pause.
TEST_F(CameraPathMoverTest, TheModeAtTheEndOfAMovePausesOrResumesTheGame)
{
    PlayLevel();
    mover->SetModePause();
    mover->MoveToTarget();
    StepGameSeconds(0.9);
    EXPECT_EQ(mover->get_Mode(), static_cast<int32_t>(ArrivalAction::Pause));
    EXPECT_TRUE(game->IsPaused());

    mover->SetModeResume();
    mover->MoveHome();
    StepGameSeconds(0.9);
    EXPECT_FALSE(game->IsPaused());
}

// No tile manager exists here, so there is nothing to align to. The jump takes effect in the call
// itself, without a frame.
TEST_F(CameraPathMoverTest, WithoutATileZeroTheTargetStaysAndTheJumpLandsOnIt)
{
    mover->JumpToTarget();
    ExpectNear(Camera(), kTarget);
    ExpectNear(target->get_transform()->get_position(), kTarget);
}

// The first tile one unit along x from its authored place; the marker turned a quarter about y, so its own x
// axis is the world's -z.
TEST_F(CameraPathMoverTest, TheTargetFollowsTileZeroInTheMarkersOwnAxes)
{
    Ref<Game::RotatingTileManager> tiles = Make<Game::RotatingTileManager>("RotatingTileManager");
    tiles->layouts = Game::RotatingTileManager::LayoutArray::Create(1);
    (*tiles->layouts)[0] = managed::New<Game::TileLayout>();
    tiles->ResetInput();
    Ref<VelmoEngine::GameObject> tileObject = MakeGameObject("Tile1");
    // The object stays inactive until its position, collider and number are set, so the tile is
    // complete when it first becomes active. Tile number 1 is the one GetTile returns for index 0.
    tileObject->SetActive(false);
    tileObject->get_transform()->set_position(Vector3(kTileReference.x + 1.0f, kTileReference.y, kTileReference.z));
    Add<VelmoEngine::BoxCollider>(tileObject);
    Ref<Game::RotatingTile> tile = Add<Game::RotatingTile>(tileObject);
    tile->tileNumber = 1;
    tileObject->SetActive(true);
    Step();
    ASSERT_EQ(tiles->GetTile(0), tile);

    // With this turn the tile's shift of +1 in x becomes -1 in z, which takes the target from z =
    // -4 to z = -5.
    target->get_transform()->set_rotation(VelmoEngine::Quaternion::Euler(Vector3(0.0f, 90.0f, 0.0f)));
    mover->AlignTarget();
    ExpectNear(target->get_transform()->get_position(), kShiftedTarget);
    mover->ResetTarget();
    ExpectNear(target->get_transform()->get_position(), kTarget);

    // No explicit alignment is needed here: the move aligns the marker itself, ends at the shifted
    // place and puts the marker back.
    mover->MoveToTarget();
    StepGameSeconds(0.9);
    ExpectNear(Camera(), kShiftedTarget);
    ExpectNear(target->get_transform()->get_position(), kTarget);
}

} // namespace camerapathmovertest
