/*
 * Turns a path tile by pointer and settles it on a step. A press is armed by BeginTurn; UpdateDrag
 * then polls the pointer, and once it has moved far enough Drag turns the tile and takes one game
 * freeze. Release rounds the angle and either rests the tile at once or starts a tween, whose
 * callbacks redraw it and finally hand the freeze back. The state field decides what each entry
 * point may do, and angle holds the resting angle throughout a drag, so the shown angle is always
 * rebuilt from it rather than accumulated.
 */
#include "Game/Board/RotatingTile.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/TileSlotController.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Prelude.h"
#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include <cmath>
#include <string>

namespace Game {

using namespace VelmoEngine::prelude;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
namespace TileStr = GameStrings;

namespace {

constexpr float kTileDegreesPerRadian = 57.29578f;

// None in a scene without one: the tile then turns without freezing anything.
Ref<GameManager> TileGame()
{
    return GameManager::get_Instance();
}

// Availability is asked before the instance, so callers get null when there is no manager and must
// test for it.
Ref<RotatingTileManager> TileOwnManager()
{
    return RotatingTileManager::get_IsAvailable() ? RotatingTileManager::get_Instance() : nullptr;
}

float TilePointAngle(const Vector3& point)
{
    return VelmoEngine::Mathf::Atan2(point.y, point.x) * kTileDegreesPerRadian;
}

// The angle from one pointer reading to the next, the short way round: crossing the screen's left half line is
// a small move, not a whole turn.
float TileShortDelta(float delta)
{
    // Two Atan2 angles can differ by up to 360. A press at 170 and a pointer at -170 give 340,
    // which becomes -20. The result lies in [-180, 180).
    while (delta >= 180.0f)
        delta -= 360.0f;
    while (delta < -180.0f)
        delta += 360.0f;
    return delta;
}

// Orientations equal up to whole turns (a snap to 360 rests where 0 did).
bool TileSameOrientation(float a, float b)
{
    // The remainder is compared exactly: 360 against 0 matches, while 45 against 0 does not.
    const float difference = std::fmod(a - b, 360.0f);
    return difference == 0.0f;
}

} // namespace

RotatingTile::~RotatingTile() = default;

// ---- Engine messages ----

void RotatingTile::Awake()
{
    const Ref<GameObject> self = get_gameObject();
    audioSource = self->GetComponent<VelmoEngine::AudioSource>();
    if (IsNone(audioSource))
    {
        self->AddComponent<VelmoEngine::AudioSource>();
        audioSource = self->GetComponent<VelmoEngine::AudioSource>();
    }
    // May be none for a tile without a build slot, so Drag tests it before use.
    buildSlot = self->GetComponent<TileSlotController>();
    // A step below 1 truncates to 0 in the snap's division.
    if (!(snapStep >= 1.0f))
    {
        Debug::LogError(std::string(TileStr::kTileStepBelowOne) + Utf8(get_name()) +
                        std::string(TileStr::kTileStepBelowOneTail) + std::to_string(snapStep));
        snapStep = kDefaultStep;
    }
    if (const Ref<RotatingTileManager> manager = TileOwnManager())
        manager->RegisterTile(Ref<RotatingTile>(this));
}

void RotatingTile::UpdateDrag()
{
    // Idle tiles have no pointer to follow, and while Snapping the tween moves the tile, so a drag
    // then would fight it.
    if (state == static_cast<int32_t>(RotatingTileState::Pressed) ||
        state == static_cast<int32_t>(RotatingTileState::Turning))
        Drag();
}

// ---- Pointer ----

Vector2 RotatingTile::GetTouchPosition() const
{
    const int32_t count = VelmoEngine::Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const VelmoEngine::Touch touch = VelmoEngine::Input::GetTouch(i);
        if (touch.get_fingerId() == fingerId)
            return touch.get_position();
    }
    return Vector2(0.0f, 0.0f);
}

// On failure point is left unwritten, so callers must check the result before reading it.
bool RotatingTile::PointerPoint(Vector3& point) const
{
    Vector2 screen;
    if (fingerId == -1)
    {
        const Vector3 mouse = VelmoEngine::Input::get_mousePosition();
        screen = Vector2(mouse.x, mouse.y);
    }
    else
    {
        bool found = false;
        const int32_t count = VelmoEngine::Input::get_touchCount();
        for (int32_t i = 0; i < count && !found; ++i)
        {
            const VelmoEngine::Touch touch = VelmoEngine::Input::GetTouch(i);
            if (touch.get_fingerId() == fingerId)
            {
                screen = touch.get_position();
                found = true;
            }
        }
        // Lifted before the manager saw it go: the tile keeps its last angle until the release.
        if (!found)
            return false;
    }
    const float width = static_cast<float>(VelmoEngine::Screen::get_width());
    const float height = static_cast<float>(VelmoEngine::Screen::get_height());
    // Guards the divisions below against a screen without a size.
    if (!(width > 0.0f) || !(height > 0.0f))
        return false;
    // Each axis is scaled by its own size, so angles are independent of the aspect ratio: on a
    // 1920 by 1080 screen the pixel (1440, 810) becomes (0.25, 0.25), which is 45 degrees.
    point = Vector3(screen.x / width - 0.5f, screen.y / height - 0.5f, 0.0f);
    return true;
}

// ---- Turns ----

bool RotatingTile::BeginTurn(int32_t finger)
{
    // Refusing every state but Idle keeps a second finger from taking over a held tile, and a new
    // press from cutting into a running snap.
    if (state != static_cast<int32_t>(RotatingTileState::Idle))
        return false;
    state = static_cast<int32_t>(RotatingTileState::Pressed);
    fingerId = finger;
    Vector3 point;
    // With no readable pointer the lower left corner stands in, so a later Drag still has a point
    // to measure from.
    pressPoint = PointerPoint(point) ? point : Vector3(-0.5f, -0.5f, 0.0f);
    angleAtPress = dragAngle = angle;
    return true;
}

void RotatingTile::Drag()
{
    Vector3 point;
    if (!PointerPoint(point))
        return;
    // Measured from pressPoint, which stays fixed during the turn. A pointer going from 10 to 40
    // degrees gives -30, so a tile resting at 90 is shown at 60.
    float delta = TileShortDelta(TilePointAngle(pressPoint) - TilePointAngle(point));
    const Ref<GameManager> game = TileGame();
    if (state == static_cast<int32_t>(RotatingTileState::Pressed))
    {
        // A won level holds a press where it is until it is released.
        if ((game && game->IsLevelComplete()) || std::fabs(delta) < kTurnThreshold)
            return;
        state = static_cast<int32_t>(RotatingTileState::Turning);
        turnedSinceClick = 0.0f;
        timeSinceClick = 0.0f;
        // Measuring starts afresh from here, so the tile does not jump by the degrees spent on
        // passing the threshold.
        pressPoint = point;
        delta = 0.0f;
        if (IsSome(buildSlot))
            buildSlot->HideMenu();
        HoldFreeze();
        return;
    }
    // angle itself is not written here; adding delta to a stored sum each frame would count the
    // same movement again and again.
    const float shown = delta + angle;
    ShowAngle(shown);
    PlayTurnSound(dragAngle - shown);
    dragAngle = shown;
}

void RotatingTile::Release()
{
    switch (static_cast<RotatingTileState>(state))
    {
    case RotatingTileState::Turning:
        break;
    case RotatingTileState::Snapping:
        // Finished now (a level left mid-snap): the tween would otherwise come back after the tile rests.
        Tween::Tweener::Stop(get_gameObject());
        ShowAngle(targetAngle);
        OnSnapDone();
        return;
    case RotatingTileState::Pressed:
        // The tile was not rotated and no freeze was taken while Pressed, so there is nothing to
        // redraw or give back.
        changed = false;
        angle = angleAtPress;
        state = static_cast<int32_t>(RotatingTileState::Idle);
        return;
    default:
        // At rest already: the angle is its own, not an older press's.
        changed = false;
        state = static_cast<int32_t>(RotatingTileState::Idle);
        return;
    }
    using VelmoEngine::detail::SaturatingToInt32;
    // Whole degrees within one turn: 400.7 becomes 40. The remainder keeps the sign, so -30 needs
    // the added 360 to become 330.
    angle = static_cast<float>(SaturatingToInt32(dragAngle) % 360);
    if (angle < 0.0f)
        angle += 360.0f;
    const int32_t step = SaturatingToInt32(snapStep);
    // Rounds down to a step, then up from the halfway point. With a step of 45, 330 gives 315 and
    // stays there, while 350 gives 315 and, being 35 past it, goes on to 360. The target may thus
    // be 360, which lets the snap run forward instead of back through the whole circle.
    targetAngle = snapStep * static_cast<float>(SaturatingToInt32(angle) / (step > 0 ? step : 1));
    if (angle - targetAngle >= snapStep / 2.0f)
        targetAngle += snapStep;
    // Already on a step, so no tween is started and the work of OnSnapDone is done here.
    if (targetAngle == angle)
    {
        state = static_cast<int32_t>(RotatingTileState::Idle);
        changed = !TileSameOrientation(angleAtPress, angle);
        ShowAngle(angle);
        EndTurnFreeze();
        return;
    }
    StartSnap();
    state = static_cast<int32_t>(RotatingTileState::Snapping);
}

void RotatingTile::StartSnap()
{
    using namespace Tween::Params;
    const Ref<managed::Object> self(get_gameObject());
    Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    // Starts from the rounded angle, not from dragAngle. The duration is the same however far the
    // tile has to go.
    Tween::Table::Write(table, kOrigin, angle);
    Tween::Table::Write(table, kToward, targetAngle);
    Tween::Table::Write(table, kDuration, kSnapSeconds);
    Tween::Table::Write(table, kEasing, Tween::Tweener::EaseType::Linear);
    // The callbacks are looked up by name on this game object, so these strings must match the
    // methods registered in the class.
    Tween::Table::Set(table, kOnStep, Str(TileStr::kTileSnapStepCallback));
    Tween::Table::Set(table, kOnStepHost, self);
    Tween::Table::Set(table, kOnFinish, Str(TileStr::kTileSnapDoneCallback));
    Tween::Table::Set(table, kOnFinishHost, self);
    Tween::Tweener::ValueTo(get_gameObject(), table);
}

void RotatingTile::OnSnapStep(float value)
{
    ShowAngle(value);
    // The tweened value itself as the turned amount: during a snap the clicks come at the time interval alone.
    PlayTurnSound(value);
}

void RotatingTile::OnSnapDone()
{
    // Not normalised: a snap to 360 stays at 360 until the next release.
    angle = targetAngle;
    // Compared with the angle at the press, so a tile turned away and brought back counts as
    // unchanged.
    changed = !TileSameOrientation(angleAtPress, angle);
    if (IsTurning())
    {
        state = static_cast<int32_t>(RotatingTileState::Idle);
        EndTurnFreeze();
    }
    else
        // No turn to end, but a tile at rest holds no freeze.
        GiveUpFreeze(false);
    state = static_cast<int32_t>(RotatingTileState::Idle);
}

void RotatingTile::ResetRotation()
{
    ShowAngle(0.0f);
    dragAngle = 0.0f;
    angle = 0.0f;
    // A release after the reset restores 0, not the angle of the last press.
    angleAtPress = 0.0f;
    if (state == static_cast<int32_t>(RotatingTileState::Snapping))
    {
        // The tween is stopped first so that it cannot draw over the 0 just shown. With the target
        // and angleAtPress both 0, OnSnapDone then rests the tile as unchanged and releases its
        // freeze.
        Tween::Tweener::Stop(get_gameObject());
        targetAngle = 0.0f;
        OnSnapDone();
    }
}

// Changes only what is seen; the angle fields are the caller's to keep in step.
void RotatingTile::ShowAngle(float shown)
{
    get_transform()->set_localRotation(VelmoEngine::Quaternion::Euler(Vector3(shown, 90.0f, -90.0f)));
}

// ---- Freezes ----

void RotatingTile::HoldFreeze()
{
    if (holdsFreeze)
        return;
    const Ref<GameManager> game = TileGame();
    if (!game)
        return;
    // Set even when the overlay is open and nothing is pushed, so that GiveUpFreeze later knows
    // this tile has a share. Without a game manager it stays false.
    holdsFreeze = true;
    if (!game->IsOverlayOpen())
        game->PushFreeze();
}

bool RotatingTile::GiveUpFreeze(bool keepFrozen)
{
    if (!holdsFreeze)
        return false;
    // Cleared before the pop, so one hold can lead to one pop at most, even if this is called
    // again.
    holdsFreeze = false;
    if (const Ref<GameManager> game = TileGame(); game && !game->IsOverlayOpen())
        game->PopFreeze(keepFrozen);
    return true;
}

void RotatingTile::EndTurnFreeze()
{
    if (!tutorialTurn)
    {
        GiveUpFreeze(false);
        return;
    }
    // Exact comparison works because a resting angle is a whole number or a multiple of the step,
    // such as 4 times 45.
    if (angle == 270.0f || angle == 180.0f)
    {
        GiveUpFreeze(false);
        // The flag and the freeze are both cleared before the manager is told, so whoever reacts
        // finds the turn fully ended.
        tutorialTurn = false;
        if (const Ref<RotatingTileManager> manager = TileOwnManager())
            manager->RaiseTutorialTurnDone();
        return;
    }
    // Judged again at the tile's next turn.
    GiveUpFreeze(true);
}

// ---- Clicks ----

void RotatingTile::PlayTurnSound(float turned)
{
    turnedSinceClick += VelmoEngine::Mathf::Abs(turned);
    timeSinceClick += VelmoEngine::Time::get_deltaTime();
    // Both limits must be met: with the defaults, a fast spin clicks at most every 0.1 seconds and
    // a slow one waits for 2 degrees.
    if (turnedSinceClick < clickAngle || timeSinceClick < clickInterval)
        return;
    if (IsSome(turnClip))
    {
        const Ref<SoundManager> sound = SoundManager::get_Instance();
        if (IsSome(audioSource))
        {
            // The curve is read at the seconds since the last click, so slower turning reads
            // further along it.
            if (const Ref<RotatingTileManager> manager = TileOwnManager(); manager && manager->turnPitchCurve)
                audioSource->set_pitch(manager->turnPitchCurve->Evaluate(timeSinceClick));
            if (sound)
                sound->PlayOneShot(audioSource, turnClip);
        }
        else if (sound)
            sound->PlayOneShotDefault(turnClip);
    }
    // Reset even when no clip was set, so the counters do not grow without end.
    turnedSinceClick = 0.0f;
    timeSinceClick = 0.0f;
}

// ---- Queries ----

void RotatingTile::AttachBase()
{
    if (IsNone(baseAnchor) || !LivesController::get_IsAvailable())
        return;
    const Ref<LivesController> lives = LivesController::get_Instance();
    if (IsNone(lives))
        return;
    const Ref<VelmoEngine::Transform> anchor = baseAnchor->get_transform();
    const Ref<VelmoEngine::Transform> livesTransform = lives->get_transform();
    if (!Vector3::op_Inequality(livesTransform->get_position(), anchor->get_position()))
        return;
    const Ref<VelmoEngine::Transform> parent = livesTransform->get_parent();
    // The object to move is the grandparent of the lives controller, so both levels above it must
    // exist.
    const Ref<VelmoEngine::Transform> base = IsSome(parent) ? parent->get_parent() : nullptr;
    if (IsNone(base))
    {
        Debug::LogError(TileStr::kTileNoBase);
        return;
    }
    // Placed in world space first, then parented so that it turns with the tile; zeroing the local
    // y puts it level with the tile's origin whatever the anchor's height.
    base->set_position(anchor->get_position());
    base->set_parent(get_transform());
    Vector3 local = base->get_localPosition();
    local.y = 0.0f;
    base->set_localPosition(local);
}

Ref<PathMarker> RotatingTile::GetPath(int32_t index) const
{
    if (!paths || paths->GetLength() == 0)
        return nullptr;
    // A negative index also falls back to the first marker.
    return index >= 0 && index < paths->GetLength() ? (*paths)[index] : (*paths)[0];
}

Ref<PathMarker> RotatingTile::FindNearestPath(Ref<GameObject> object) const
{
    if (!paths || IsNone(object))
        return nullptr;
    const Vector3 position = object->get_transform()->get_position();
    Ref<PathMarker> nearest;
    float nearestDistance = 0.0f;
    for (const Ref<PathMarker>& marker : *paths)
    {
        // A marker without a first waypoint has nothing to measure.
        if (IsNone(marker) || !marker->branchA || marker->branchA->GetLength() == 0 || IsNone((*marker->branchA)[0]))
            continue;
        const float distance = Vector3::Distance((*marker->branchA)[0]->get_transform()->get_position(), position);
        // The first usable marker is taken whatever its distance, which is why nearestDistance can
        // start at 0; the strict comparison then keeps the earlier of two equals.
        if (!nearest || distance < nearestDistance)
        {
            nearest = marker;
            nearestDistance = distance;
        }
    }
    return nearest;
}

} // namespace Game
