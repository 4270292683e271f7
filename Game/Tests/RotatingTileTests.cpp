// The turnable tile on the real engine, pressed and turned by a scripted finger about the screen centre: the
// threshold, the snap and its tween, the orientation, the freeze it holds, the won level, the open overlay, the
// tutorial turns, the clicks and their pitch, the base it carries, its route markers and a refused step.
#include "Game/Tests/RotatingTileTestSupport.h"

#include "Game/Level/PathMarker.h"

#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Math/Quaternion.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace rotating_tile_tests {

using Game::RotatingTile;
using Game::RotatingTileState;
using Game::Tests::TileOneShots;
using managed::Ref;
using VelmoEngine::Vector3;
namespace GS = Game::GameStrings;

struct Counter final : managed::Object
{
    int32_t count = 0;
    void Add() { ++count; }
};

class RotatingTileTest : public Game::Tests::TileSceneTest
{
protected:
    // The tile at 0 degrees, woken with its step; the manager takes no presses (no usable tiles), so the finger
    // works on the tile alone.
    Ref<RotatingTile> TileWithStep(float step, int32_t number = 1)
    {
        return MakeTile(number, 0.0f, 0.0f, [step](const Ref<RotatingTile>& tile) { tile->snapStep = step; });
    }

    // Finger 0 presses the tile where it stands and moves 6 degrees: the turn begins there. The press is the
    // tile's own BeginTurn.
    void PressAndStart(const Ref<RotatingTile>& tile, float from = 0.0f)
    {
        Down(0, At(from));
        Step();
        ASSERT_TRUE(tile->BeginTurn(0));
        Move(0, At(from - 6.0f));
        Step();
        ASSERT_EQ(TileState(tile), RotatingTileState::Turning);
    }
    // Then turned by degrees (the pointer clockwise for a positive turn).
    void TurnBy(const Ref<RotatingTile>& tile, float degrees, float from = 0.0f)
    {
        PressAndStart(tile, from);
        Sweep(0, from - 6.0f, from - 6.0f - degrees);
    }
    // Released and lifted, then frames until any snap has ended.
    void ReleaseAndRest(const Ref<RotatingTile>& tile)
    {
        tile->Release();
        Up(0);
        Step(30);
    }

    // The tile's orientation is Euler(a, 90, -90).
    static bool ShowsAngle(const Ref<RotatingTile>& tile, float a)
    {
        const VelmoEngine::Quaternion shown = tile->get_transform()->get_localRotation();
        const VelmoEngine::Quaternion expected = VelmoEngine::Quaternion::Euler(Vector3(a, 90.0f, -90.0f));
        return std::fabs(std::fabs(VelmoEngine::Quaternion::Dot(shown, expected)) - 1.0f) < 1e-4f;
    }
};

// ---- Turns ----

struct TurnCase
{
    const char* name;
    float step;
    float degrees;        // the turn past the threshold; NaN: only a 4.9 degree press
    bool snaps;           // a tween after the release (else at rest at once)
    float releasedAngle;  // angle right after the release (normalised)
    float restAngle;
    bool changed;
};

TEST_F(RotatingTileTest, ATurnSnapsToTheNearestStepAndHoldsOneFreezeUntilItRests)
{
    const float none = std::numeric_limits<float>::quiet_NaN();
    const TurnCase cases[] = {
        {"4.9 degrees, then released", 45.0f, none, false, 0.0f, 0.0f, false},
        {"44.5 with step 90", 90.0f, 44.5f, true, 44.0f, 0.0f, false},
        {"46.5 with step 90", 90.0f, 46.5f, true, 46.0f, 90.0f, true},
        {"-29.5 with step 90: 331, then 360", 90.0f, -29.5f, true, 331.0f, 360.0f, false},
        {"90.5 with step 90: on a step", 90.0f, 90.5f, false, 90.0f, 90.0f, true},
        {"100.5 with the default step", 45.0f, 100.5f, true, 100.0f, 90.0f, true},
    };
    int number = 0;
    for (const TurnCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<RotatingTile> tile = TileWithStep(c.step, ++number);
        const VelmoEngine::Quaternion woken = tile->get_transform()->get_localRotation();
        if (std::isnan(c.degrees))
        {
            Down(0, At(0.0f));
            Step();
            ASSERT_TRUE(tile->BeginTurn(0));
            Move(0, At(-4.9f));
            Step(3);
            EXPECT_EQ(TileState(tile), RotatingTileState::Pressed);
            EXPECT_EQ(gm->FreezeCount(), 0);
        }
        else
        {
            TurnBy(tile, c.degrees);
            EXPECT_EQ(gm->FreezeCount(), 1);
            EXPECT_TRUE(gm->IsFrozen());
            EXPECT_TRUE(tile->HoldsFreeze());
            EXPECT_NEAR(tile->dragAngle, c.degrees, 0.01f);
            EXPECT_TRUE(ShowsAngle(tile, c.degrees));
        }
        tile->Release();
        EXPECT_EQ(TileState(tile), c.snaps ? RotatingTileState::Snapping : RotatingTileState::Idle);
        EXPECT_FLOAT_EQ(tile->angle, c.releasedAngle);
        EXPECT_EQ(gm->FreezeCount(), c.snaps ? 1 : 0) << "popped at the rest";
        Up(0);
        Step(30);
        EXPECT_EQ(TileState(tile), RotatingTileState::Idle);
        EXPECT_FLOAT_EQ(tile->angle, c.restAngle);
        if (std::isnan(c.degrees))
            EXPECT_EQ(VelmoEngine::Quaternion::Dot(tile->get_transform()->get_localRotation(), woken), 1.0f);
        else
            EXPECT_TRUE(ShowsAngle(tile, c.restAngle));
        EXPECT_EQ(tile->get_Changed(), c.changed);
        EXPECT_EQ(gm->FreezeCount(), 0);
        EXPECT_FALSE(tile->HoldsFreeze());
        EXPECT_EQ(State(), GS::kGmStatePlaying);
        EXPECT_FALSE(log.Contains("FSM.")) << log.Console();
        tile->get_gameObject()->SetActive(false);
    }
}

TEST_F(RotatingTileTest, TheSnapTakesAThirdOfASecondAndASnapTo360IsNormalisedAtTheNextRelease)
{
    Ref<RotatingTile> tile = TileWithStep(90.0f);
    TurnBy(tile, -29.5f);
    tile->Release();
    Up(0);
    Step(12);  // 0.2 s
    EXPECT_EQ(TileState(tile), RotatingTileState::Snapping);
    EXPECT_EQ(gm->FreezeCount(), 1);
    Step(18);
    ASSERT_EQ(TileState(tile), RotatingTileState::Idle);
    EXPECT_FLOAT_EQ(tile->angle, 360.0f);

    // From 360 by 10.5 more: 370 reads as 10 and snaps back to 0, where the tile was before either turn.
    Step();
    TurnBy(tile, 10.5f);
    EXPECT_NEAR(tile->dragAngle, 370.5f, 0.01f);
    tile->Release();
    EXPECT_FLOAT_EQ(tile->angle, 10.0f);
    Up(0);
    Step(30);
    EXPECT_FLOAT_EQ(tile->angle, 0.0f);
    EXPECT_FALSE(tile->get_Changed());
    EXPECT_EQ(gm->FreezeCount(), 0);
}

TEST_F(RotatingTileTest, APressIsRefusedUnlessTheTileRests)
{
    Ref<RotatingTile> tile = TileWithStep(90.0f);
    TurnBy(tile, 46.5f);
    EXPECT_FALSE(tile->BeginTurn(0)) << "turning";
    tile->Release();
    EXPECT_FALSE(tile->BeginTurn(0)) << "snapping";
    Up(0);
    Step(30);
    EXPECT_TRUE(tile->BeginTurn(0));
    EXPECT_FALSE(tile->BeginTurn(1)) << "pressed";
    tile->Release();
    EXPECT_EQ(TileState(tile), RotatingTileState::Idle);
    EXPECT_FLOAT_EQ(tile->angle, 90.0f);
}

// A small move across the screen's left half line is a small move, not a whole turn.
TEST_F(RotatingTileTest, TwoDegreesAcrossTheLeftHalfLineStayAPress)
{
    Ref<RotatingTile> tile = TileWithStep(90.0f);
    Down(0, At(179.0f));
    Step();
    ASSERT_TRUE(tile->BeginTurn(0));
    Move(0, At(181.0f));
    Step(2);
    EXPECT_EQ(TileState(tile), RotatingTileState::Pressed);
    EXPECT_EQ(gm->FreezeCount(), 0);
    Move(0, At(187.0f));
    Step();
    EXPECT_EQ(TileState(tile), RotatingTileState::Turning);
    Sweep(0, 187.0f, 197.0f);
    EXPECT_NEAR(tile->dragAngle, -10.0f, 0.01f);
    ReleaseAndRest(tile);
    EXPECT_FLOAT_EQ(tile->angle, 360.0f);
}

// A finger gone before the manager lets the tile go leaves the tile where the finger last had it.
TEST_F(RotatingTileTest, ALiftedFingerLeavesTheTileAtItsLastAngle)
{
    Ref<RotatingTile> tile = TileWithStep(90.0f);
    TurnBy(tile, 50.5f);
    Up(0);
    Step(3);
    EXPECT_EQ(TileState(tile), RotatingTileState::Turning);
    EXPECT_NEAR(tile->dragAngle, 50.5f, 0.01f);
    EXPECT_EQ(tile->GetTouchPosition().x, 0.0f);
    tile->Release();
    Step(30);
    EXPECT_FLOAT_EQ(tile->angle, 90.0f);
    EXPECT_EQ(gm->FreezeCount(), 0);
}

TEST_F(RotatingTileTest, AWonLevelHoldsAPressWhateverThePointerDoes)
{
    Ref<RotatingTile> tile = TileWithStep(90.0f);
    const VelmoEngine::Quaternion woken = tile->get_transform()->get_localRotation();
    gm->CompleteLevel();
    ASSERT_TRUE(gm->IsLevelComplete());
    Down(0, At(0.0f));
    Step();
    ASSERT_TRUE(tile->BeginTurn(0));
    Sweep(0, 0.0f, -120.0f);
    EXPECT_EQ(TileState(tile), RotatingTileState::Pressed);
    EXPECT_EQ(VelmoEngine::Quaternion::Dot(tile->get_transform()->get_localRotation(), woken), 1.0f);
    EXPECT_EQ(gm->FreezeCount(), 0);
    tile->Release();
    EXPECT_EQ(TileState(tile), RotatingTileState::Idle);
    EXPECT_FLOAT_EQ(tile->angle, 0.0f);
    EXPECT_FALSE(tile->get_Changed());
}

// The overlay takes a turning tile's freeze out of the count while it is open and gives it back at the close;
// a turn begun under the overlay pushes nothing and, at rest under it, pops nothing.
TEST_F(RotatingTileTest, TheOpenOverlayNeitherPushesNorPopsTheTurnsFreeze)
{
    struct Case
    {
        const char* name;
        bool openBefore;       // overlay open at the press
        bool toggleMidTurn;    // toggled once while turning
        int32_t countTurning;  // after the toggle, while turning
        bool closeAfter;       // still open at the rest: closed then
    };
    const Case cases[] = {
        {"open throughout", true, false, 0, true},
        {"opened while turning", false, true, 0, true},
        {"closed while turning", true, true, 1, false},
    };
    int number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<RotatingTile> tile = TileWithStep(90.0f, ++number);
        if (c.openBefore)
            gm->ToggleOverlay();
        TurnBy(tile, 46.5f);
        EXPECT_EQ(gm->FreezeCount(), c.openBefore ? 0 : 1);
        if (c.toggleMidTurn)
            gm->ToggleOverlay();
        EXPECT_EQ(gm->FreezeCount(), c.countTurning);
        EXPECT_EQ(gm->IsOverlayOpen(), !(c.openBefore && c.toggleMidTurn));
        ReleaseAndRest(tile);
        EXPECT_FLOAT_EQ(tile->angle, 90.0f);
        EXPECT_EQ(gm->FreezeCount(), 0);
        if (c.closeAfter)
            gm->ToggleOverlay();
        EXPECT_EQ(gm->FreezeCount(), 0);
        EXPECT_EQ(State(), GS::kGmStatePlaying);
        EXPECT_FALSE(log.Contains("FSM.")) << log.Console();
        tile->get_gameObject()->SetActive(false);
    }
}

// ---- Tutorial turns ----

TEST_F(RotatingTileTest, ATutorialTurnIsReportedOnceAtRestAt180Or270AndJudgedAgainElsewhere)
{
    struct Case
    {
        float degrees;
        float rest;
        bool reported;
    };
    const Case cases[] = {
        {10.5f, 0.0f, false}, {-10.5f, 360.0f, false}, {90.5f, 90.0f, false},
        {180.5f, 180.0f, true}, {250.5f, 270.0f, true},
    };
    const Ref<Counter> done = managed::New<Counter>();
    tiles->add_TutorialTurnDone(Game::RotatingTileManager::Handler::Bind<&Counter::Add>(done));
    int number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rest);
        done->count = 0;
        Ref<RotatingTile> tile = TileWithStep(90.0f, ++number);
        tile->MarkTutorialTurn(false);
        TurnBy(tile, c.degrees);
        EXPECT_EQ(gm->FreezeCount(), 1);
        ReleaseAndRest(tile);
        EXPECT_FLOAT_EQ(tile->angle, c.rest);
        EXPECT_EQ(gm->FreezeCount(), 0);
        EXPECT_EQ(done->count, c.reported ? 1 : 0);
        EXPECT_EQ(tile->tutorialTurn, !c.reported) << "judged again at the next turn";
        EXPECT_EQ(State(), GS::kGmStatePlaying);
        tile->get_gameObject()->SetActive(false);
    }
}

TEST_F(RotatingTileTest, ATutorialTurnEndingUnderTheOverlayPopsNothing)
{
    Ref<RotatingTile> tile = TileWithStep(90.0f);
    tile->MarkTutorialTurn(false);
    TurnBy(tile, 180.5f);
    gm->ToggleOverlay();
    EXPECT_EQ(gm->FreezeCount(), 0);
    ReleaseAndRest(tile);
    EXPECT_EQ(gm->FreezeCount(), 0);
    gm->ToggleOverlay();
    EXPECT_EQ(gm->FreezeCount(), 0);
    EXPECT_EQ(State(), GS::kGmStatePlaying);
}

// ---- Clicks ----

TEST_F(RotatingTileTest, ClicksComeByAngleAndIntervalAtThePitchOfTheTimeSinceThePreviousOne)
{
    struct Case
    {
        const char* name;
        float perFrame;  // degrees the pointer moves each frame
        int frames;
        bool ownSource;
        size_t clicks;
        float pitch;  // the curve is 1 + seconds
    };
    const Case cases[] = {
        // 6 frames reach the 0.09 s interval first.
        {"fast: by the interval", 10.0f, 12, true, 2, 1.0f + 6.0f / 60.0f},
        // 10 frames reach the 2 degrees first.
        {"slow: by the angle", 0.22f, 21, true, 2, 1.0f + 10.0f / 60.0f},
        {"no source: the sound manager's", 10.0f, 12, false, 2, 1.0f},
    };
    tiles->turnPitchCurve = VelmoEngine::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 2.0f);
    const Ref<VelmoEngine::AudioClip> click =
        VelmoEngine::AudioClip::Create(managed::String::FromUtf8("click"), 441, 1, 44100, false, false);
    sound->audioSource = Add<VelmoEngine::AudioSource>(sound->get_gameObject());
    int number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<RotatingTile> tile = MakeTile(++number, 0.0f, 0.0f, [&](const Ref<RotatingTile>& made) {
            made->snapStep = 90.0f;
            made->turnClip = click;
            made->clickInterval = 0.09f;
        });
        if (!c.ownSource)
            tile->audioSource = nullptr;
        PressAndStart(tile);
        TileOneShots().clear();
        for (int k = 1; k <= c.frames; ++k)
        {
            Move(0, At(-6.0f - c.perFrame * static_cast<float>(k)));
            Step();
        }
        const VelmoEngine::AudioSource* expected = c.ownSource ? tile->audioSource.Get() : sound->audioSource.Get();
        ASSERT_EQ(TileOneShots().size(), c.clicks);
        for (const Game::Tests::TileOneShot& shot : TileOneShots())
        {
            EXPECT_EQ(shot.source, expected);
            EXPECT_EQ(shot.clip, click.Get());
            EXPECT_NEAR(shot.pitch, c.pitch, 1e-3f);
        }
        tile->Release();
        Up(0);
        Step(30);
        tile->get_gameObject()->SetActive(false);
    }
}

// The snap passes its tweened angle as the turned amount: towards 90 every step is far past 2 degrees, so the
// clicks come at the interval alone.
TEST_F(RotatingTileTest, TheSnapClicksAtTheIntervalAlone)
{
    const Ref<VelmoEngine::AudioClip> click =
        VelmoEngine::AudioClip::Create(managed::String::FromUtf8("click"), 441, 1, 44100, false, false);
    Ref<RotatingTile> tile = MakeTile(1, 0.0f, 0.0f, [&](const Ref<RotatingTile>& made) {
        made->snapStep = 90.0f;
        made->turnClip = click;
        made->clickInterval = 0.09f;
    });
    TurnBy(tile, 46.5f);
    tile->Release();
    tile->turnedSinceClick = 0.0f;
    tile->timeSinceClick = 0.0f;
    TileOneShots().clear();
    Up(0);
    Step(30);
    ASSERT_EQ(TileState(tile), RotatingTileState::Idle);
    EXPECT_EQ(TileOneShots().size(), 3u) << "0.33 s at one click per 0.1 s";
}

// ---- The base, the markers, the step ----

TEST_F(RotatingTileTest, TheBaseMovesOntoItsAnchorAndTurnsWithTheTile)
{
    // The base stands two levels above the lives controller.
    lives->set_enabled(true);
    Game::SingletonSupport::ResetAll();
    Ref<VelmoEngine::GameObject> base = MakeGameObject("Base");
    Ref<VelmoEngine::GameObject> stand = MakeChild(base, "Stand");
    lives->get_transform()->set_parent(stand->get_transform());
    base->get_transform()->set_position(Vector3(-3.0f, 2.0f, 1.0f));

    Ref<VelmoEngine::GameObject> anchor;
    Ref<RotatingTile> tile = MakeTile(1, 0.0f, 0.0f, [&](const Ref<RotatingTile>& made) {
        made->snapStep = 90.0f;
        anchor = MakeChild(made->get_gameObject(), "Anchor");
        anchor->get_transform()->set_localPosition(Vector3(0.5f, 0.25f, 0.0f));
        made->baseAnchor = anchor;
    });
    ASSERT_TRUE(base->get_transform()->get_parent() == tile->get_transform()) << "attached at registration";
    const Vector3 local = base->get_transform()->get_localPosition();
    EXPECT_NEAR(local.x, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(local.y, 0.0f) << "on the tile's surface";
    EXPECT_NEAR(local.z, 0.0f, 1e-4f);

    // At its anchor already: the base stays where it is.
    anchor->get_transform()->set_localPosition(Vector3(0.5f, 0.0f, 0.0f));
    Ref<VelmoEngine::GameObject> elsewhere = MakeGameObject("Elsewhere");
    base->get_transform()->set_parent(elsewhere->get_transform());
    tile->AttachBase();
    EXPECT_TRUE(base->get_transform()->get_parent() == elsewhere->get_transform());

    // Carried, it turns with the tile.
    base->get_transform()->set_parent(tile->get_transform());
    const Vector3 before = base->get_transform()->get_position();
    TurnBy(tile, 90.5f);
    ReleaseAndRest(tile);
    EXPECT_GT(Vector3::Distance(base->get_transform()->get_position(), before), 0.1f);

    // No anchor: nothing moves.
    tile->baseAnchor = nullptr;
    base->get_transform()->set_parent(nullptr);
    base->get_transform()->set_position(Vector3(-3.0f, 2.0f, 1.0f));
    tile->AttachBase();
    EXPECT_FALSE(base->get_transform()->get_parent());
}

TEST_F(RotatingTileTest, GetPathFallsBackToTheFirstMarkerAndFindNearestPathKeepsTheFirstOfATie)
{
    Ref<RotatingTile> tile = TileWithStep(90.0f);
    EXPECT_FALSE(tile->GetPath(0)) << "no markers";
    EXPECT_FALSE(tile->FindNearestPath(tile->get_gameObject()));

    // Markers whose first waypoints stand at these points; the last has no waypoint.
    const std::vector<Vector3> firsts = {Vector3(2.0f, 0.0f, 0.0f), Vector3(0.0f, 2.0f, 0.0f),
                                         Vector3(0.0f, -1.0f, 0.0f)};
    tile->paths = RotatingTile::PathArray::Create(4);
    for (int32_t i = 0; i < 4; ++i)
    {
        Ref<VelmoEngine::GameObject> go = MakeGameObject("Marker" + std::to_string(i));
        Ref<Game::PathMarker> marker = Add<Game::PathMarker>(go);
        if (i < 3)
        {
            Ref<VelmoEngine::GameObject> waypoint = MakeGameObject("Waypoint" + std::to_string(i));
            waypoint->get_transform()->set_position(firsts[static_cast<size_t>(i)]);
            marker->branchA = Game::PathMarker::Branch::Create({waypoint});
        }
        (*tile->paths)[i] = marker;
    }
    struct PathCase
    {
        int32_t index;
        int32_t marker;
    };
    for (const PathCase& c : {PathCase{0, 0}, PathCase{3, 3}, PathCase{4, 0}, PathCase{9, 0}, PathCase{-1, 0}})
        EXPECT_EQ(tile->GetPath(c.index).Get(), (*tile->paths)[c.marker].Get()) << c.index;

    struct NearCase
    {
        Vector3 at;
        int32_t marker;
    };
    const NearCase near[] = {
        {Vector3(0.0f, 0.0f, 0.0f), 2},   // 1 against 2 and 2
        {Vector3(1.0f, 1.0f, 0.0f), 0},   // markers 0 and 1 tie: the first
        {Vector3(0.0f, 3.0f, 0.0f), 1},
        {Vector3(0.0f, -9.0f, 0.0f), 2},  // the marker without waypoints is never chosen
    };
    Ref<VelmoEngine::GameObject> enemy = MakeGameObject("Enemy");
    for (const NearCase& c : near)
    {
        enemy->get_transform()->set_position(c.at);
        EXPECT_EQ(tile->FindNearestPath(enemy).Get(), (*tile->paths)[c.marker].Get()) << c.at.x << "," << c.at.y;
    }
}

TEST_F(RotatingTileTest, AStepBelowOneIsRefusedAtWakeAndTheTileKeeps45)
{
    struct Case
    {
        float step;
        float kept;
        bool error;
    };
    const Case cases[] = {{0.5f, 45.0f, true}, {0.0f, 45.0f, true}, {-90.0f, 45.0f, true}, {1.0f, 1.0f, false},
                          {90.0f, 90.0f, false}};
    int number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        log.Clear();
        Ref<RotatingTile> tile = MakeTile(++number, 0.0f, 0.0f, [&](const Ref<RotatingTile>& made) {
            made->snapStep = c.step;
        });
        EXPECT_FLOAT_EQ(tile->snapStep, c.kept);
        EXPECT_EQ(Errors(GS::kTileStepBelowOne), c.error ? 1 : 0) << log.Console();
        tile->get_gameObject()->SetActive(false);
    }
    // A kept 45 snaps as 45 does.
    log.Clear();
    Ref<RotatingTile> tile = MakeTile(9, 0.0f, 0.0f, [](const Ref<RotatingTile>& made) { made->snapStep = 0.0f; });
    TurnBy(tile, 30.5f);
    ReleaseAndRest(tile);
    EXPECT_FLOAT_EQ(tile->angle, 45.0f);
}

} // namespace rotating_tile_tests
