#pragma once
// The walk of an enemy that goes from one type-15 marker's route to the next in the manager's cycle until its kind
// hands it to the tiles (useTiles) and to the ordinary waypoint test (normalGoal).

#include "Game/Combat/Enemies/BaseEnemyMovement.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

namespace Game {

class MarkerPathMovement : public BaseEnemyMovement
{
    VELMO_SCRIPT("Game", MarkerPathMovement, BaseEnemyMovement)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, normalGoal, useTiles)
    VELMO_METHODS(Start, ReachedWaypoint, OnRouteEnd, SetNormalGoal, SetUseTiles, ClearSource)
    VELMO_PROPERTIES(NormalGoal, UseTiles)

public:
    // The enemy type that walks the marker cycle.
    static constexpr int32_t kMarkerWalkerType = 15;

    void Start() override;
    bool ReachedWaypoint(float t) override;
    void OnRouteEnd() override;

    void SetNormalGoal(bool value)
    {
        if (normalGoal != value)
            normalGoal = value;
    }
    void SetUseTiles(bool value)
    {
        if (useTiles != value)
            useTiles = value;
    }
    bool get_NormalGoal() const { return normalGoal; }
    void set_NormalGoal(bool value) { SetNormalGoal(value); }
    bool get_UseTiles() const { return useTiles; }
    void set_UseTiles(bool value) { SetUseTiles(value); }
    void ClearSource() { source = nullptr; }

    bool normalGoal = false;
    bool useTiles = false;
};

} // namespace Game
