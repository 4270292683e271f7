#pragma once
// Brings screen objects (menu buttons, panel pieces) to a target point: at once, or with a move tween straight
// to it or along a stretch of the waypoint list, optionally from an entry object and on to an exit object. A
// fading move fades the object in as it leaves its start and makes it vanish near its end; the tween reports
// each frame of such a move back with a ticket naming the mover, so one mover ignores another's frames.

#include "Tween/Tweener.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

// How Place brings an object to its target (the scene chooses).
enum class PathEntryKind : int32_t
{
    Jump = 0,
    // From the entry object along the waypoints up to the target (the object switched on first).
    EntryForward = 14,
    // From the entry object along the waypoints back from the last one to the target.
    EntryBackward = 15,
    // Kept for the stored data: handled as an unknown kind.
    Reserved16 = 16,
    Reserved17 = 17,
    // From the target back to the first waypoint.
    TargetBackward = 18,
    // From the target on to the last waypoint.
    TargetForward = 19,
};

// What a fading move's frames carry back to the mover.
class PathMoveTicket final : public managed::Object
{
    VELMO_MEMBERS(PathMoveTicket)
    VELMO_FIELDS(managed::kFieldPublic, moverName, moved)

public:
    PathMoveTicket() = default;
    PathMoveTicket(managed::Ref<managed::String> name, managed::Ref<VelmoEngine::GameObject> object)
        : moverName(std::move(name)), moved(std::move(object))
    {
    }

    managed::Ref<managed::String> moverName;
    managed::Ref<VelmoEngine::GameObject> moved;
};

class PathMover : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", PathMover, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, moverName, entryObject, exitObject, waypoints)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, path)
    VELMO_FIELDS(managed::kFieldPublic, entryKind, easing, duration, fadeIn, fadeInDistance, fadeOut,
                 fadeOutDistance)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, targetIndex, target, fadeStart)
    VELMO_OVERLOADS(MoveAlong, void(managed::Ref<VelmoEngine::GameObject>),
                    void(managed::Ref<VelmoEngine::GameObject>, bool),
                    void(managed::Ref<VelmoEngine::GameObject>, bool, int32_t),
                    void(managed::Ref<VelmoEngine::GameObject>, bool, int32_t, bool))
    VELMO_METHODS(SetWaypoints, GetDuration, GetEasing, Place, Move, SetAlpha, SetAlphaTree, OnMoveStep, FindTarget,
                  StartFadingMove)

public:
    using Vector3Array = managed::Array<VelmoEngine::Vector3>;
    using EaseType = Tween::Tweener::EaseType;

    // The entry and exit points stand this much nearer the viewer than their objects.
    static constexpr float kEndRaise = 0.003001f;

    void SetWaypoints(managed::Ref<Vector3Array> points) { waypoints = std::move(points); }
    float GetDuration() const { return duration; }
    EaseType GetEasing() const { return easing; }

    // Records the target and brings the object there as entryKind says.
    void Place(managed::Ref<VelmoEngine::GameObject> object, VelmoEngine::Vector3 point);
    void MoveAlong(managed::Ref<VelmoEngine::GameObject> object);
    void MoveAlong(managed::Ref<VelmoEngine::GameObject> object, bool fromEntry);
    void MoveAlong(managed::Ref<VelmoEngine::GameObject> object, bool fromEntry, int32_t direction);
    void MoveAlong(managed::Ref<VelmoEngine::GameObject> object, bool fromEntry, int32_t direction,
                   bool forwardLower);
    // Along the stretch of waypoints from the target: direction 1 forward (forwardLower: from the first waypoint
    // up to the target instead), otherwise backward (backwardLower: from the target down to the first waypoint
    // instead of from the last one down to the target). A target that is no waypoint is flown to straight.
    void Move(managed::Ref<VelmoEngine::GameObject> object, bool fromEntry, int32_t direction, bool forwardLower,
              bool backwardLower);

    void SetAlpha(managed::Ref<VelmoEngine::GameObject> object, float alpha);
    // The object's and its whole subtree's alpha; deactivate switches the object off afterwards.
    void SetAlphaTree(managed::Ref<VelmoEngine::GameObject> object, float alpha, bool deactivate);

    // Each frame of a fading move (the tween's step message).
    void OnMoveStep(managed::Ref<PathMoveTicket> ticket);

    // targetIndex: the first waypoint equal to the target, -1 for none.
    void FindTarget();
    // A fading move to the target or along the path when a fade is asked for; whether one started.
    bool StartFadingMove(managed::Ref<VelmoEngine::GameObject> object);

    // ---- Fields, in this order ----
    managed::Ref<managed::String> moverName;
    managed::Ref<VelmoEngine::GameObject> entryObject;
    managed::Ref<VelmoEngine::GameObject> exitObject;
    managed::Ref<Vector3Array> waypoints;
    // The path of the latest move.
    managed::Ref<Vector3Array> path;
    PathEntryKind entryKind = PathEntryKind::Jump;
    EaseType easing = EaseType::QuadIn;
    float duration = 0.0f;
    bool fadeIn = false;
    float fadeInDistance = 0.0f;
    bool fadeOut = false;
    float fadeOutDistance = 0.0f;
    int32_t targetIndex = -1;
    VelmoEngine::Vector3 target;
    VelmoEngine::Vector3 fadeStart;
};

} // namespace Game
