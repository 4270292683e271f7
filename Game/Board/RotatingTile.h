#pragma once
// A path tile the player turns: pressed by a finger or the mouse, it follows the pointer's angle about the screen
// centre and, released, snaps to the nearest multiple of its step. The game is frozen while it turns. The first
// tile of a layout also carries the level's two music clips.

#include "Game/Level/PathMarker.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class TileSlotController;

// A tile's turn state; the game is frozen while a tile is Turning or Snapping.
enum class RotatingTileState : int32_t
{
    Idle = 1,
    Pressed = 2,
    Turning = 3,
    Snapping = 4,
};

class RotatingTile : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", RotatingTile, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, baseAnchor, turnClip)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, audioSource, buildSlot)
    VELMO_FIELDS(managed::kFieldPublic, paths, snapStep, tileNumber, clickAngle, clickInterval)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, turnedSinceClick, timeSinceClick, state,
                 pressPoint, angle, angleAtPress, dragAngle, targetAngle, fingerId, changed, tutorialTurn)
    VELMO_FIELDS(managed::kFieldPublic, levelMusic, finalWaveMusic)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, holdsFreeze)
    VELMO_METHODS(Awake, Update, UpdateDrag)
    VELMO_OVERLOADS(BeginTurn, bool(), bool(int32_t))
    VELMO_METHODS(Release, ResetRotation, IsTurning, MarkTutorialTurn, AttachBase, GetPath, FindNearestPath,
                  GetTouchPosition, HoldFreeze)
    VELMO_OVERLOADS(GiveUpFreeze, bool(), bool(bool))
    VELMO_GETTERS(Changed)
    // The tween kit's callbacks, by name.
    VELMO_METHODS(OnSnapStep, OnSnapDone)

public:
    using PathArray = managed::Array<managed::Ref<PathMarker>>;

    // The pointer must move this far (degrees about the screen centre) before a press becomes a turn.
    static constexpr float kTurnThreshold = 5.0f;
    static constexpr float kSnapSeconds = 0.33f;
    static constexpr float kDefaultStep = 45.0f;

    // Out of line: the build slot's class is only declared here.
    ~RotatingTile() override;

    // ---- Engine messages ----
    // Finds or adds the audio source, finds the build slot, refuses a step below 1 (45 kept) and registers with
    // the tile manager.
    void Awake();
    void Update() { UpdateDrag(); }
    void UpdateDrag();

    // ---- Turns (the tile manager's calls) ----
    // A press by the finger (-1: the mouse); false unless the tile is Idle.
    bool BeginTurn() { return BeginTurn(-1); }
    bool BeginTurn(int32_t finger);
    // Ends a press (the angle restored) or a turn (snapped to the nearest step); a snap still running finishes at
    // once.
    void Release();
    // The tile shown at 0 and resting there; a snap still running is finished at 0.
    void ResetRotation();
    bool IsTurning() const
    {
        return state == static_cast<int32_t>(RotatingTileState::Turning) ||
               state == static_cast<int32_t>(RotatingTileState::Snapping);
    }
    // The last completed turn left the tile in another orientation than at its press.
    bool get_Changed() const { return changed; }
    // The argument is not used.
    void MarkTutorialTurn(bool) { tutorialTurn = true; }

    // ---- The snap tween's callbacks ----
    void OnSnapStep(float value);
    // The snap has ended: the tile rests at its target and lets its freeze go.
    void OnSnapDone();

    // ---- Freezes ----
    // The turn's freeze: counted once while the tile holds none. While the overlay is open the game manager has
    // taken the turns' freezes out of its count, so nothing is pushed then, yet the tile holds its share.
    void HoldFreeze();
    // Lets the freeze go, once: popped (with keepFrozen for the enemies) unless the overlay holds it; false when
    // the tile holds none.
    bool GiveUpFreeze() { return GiveUpFreeze(false); }
    bool GiveUpFreeze(bool keepFrozen);
    bool HoldsFreeze() const { return holdsFreeze; }

    // ---- Queries ----
    // The player's base moved onto baseAnchor and made a child of the tile (nothing without an anchor, or when
    // the base stands there already).
    void AttachBase();
    // The marker at index, the first past the end; none without markers.
    managed::Ref<PathMarker> GetPath(int32_t index) const;
    // The marker whose first waypoint is nearest to the object (the first of equal distances); none without
    // markers.
    managed::Ref<PathMarker> FindNearestPath(managed::Ref<VelmoEngine::GameObject> object) const;
    // The screen position of the holding finger; (0, 0) when it is not among the touches.
    VelmoEngine::Vector2 GetTouchPosition() const;

    managed::Ref<VelmoEngine::GameObject> baseAnchor;
    managed::Ref<VelmoEngine::AudioClip> turnClip;
    managed::Ref<VelmoEngine::AudioSource> audioSource;
    managed::Ref<TileSlotController> buildSlot;
    managed::Ref<PathArray> paths;
    float snapStep = kDefaultStep;
    // 1-based place in the layout.
    int32_t tileNumber = 1;
    // Degrees turned and seconds passed that must both be reached between two clicks.
    float clickAngle = 2.0f;
    float clickInterval = 0.1f;
    float turnedSinceClick = 0.0f;
    float timeSinceClick = 0.0f;
    // A RotatingTileState.
    int32_t state = static_cast<int32_t>(RotatingTileState::Idle);
    // Centred normalised screen coordinates of the pointer at the press, then at the start of the turn.
    VelmoEngine::Vector3 pressPoint;
    float angle = 0.0f;
    float angleAtPress = 0.0f;
    float dragAngle = 0.0f;
    float targetAngle = 0.0f;
    // -1: the mouse.
    int32_t fingerId = -1;
    bool changed = false;
    bool tutorialTurn = false;
    managed::Ref<VelmoEngine::AudioClip> levelMusic;
    managed::Ref<VelmoEngine::AudioClip> finalWaveMusic;
    bool holdsFreeze = false;

private:
    void Drag();
    // The pointer in centred normalised coordinates; false when the holding finger has lifted.
    bool PointerPoint(VelmoEngine::Vector3& point) const;
    void ShowAngle(float shown);
    void StartSnap();
    void PlayTurnSound(float turned);
    // The freeze let go at the end of a turn; a tutorial turn resting at 180 or 270 is reported once.
    void EndTurnFreeze();
};

} // namespace Game
