#pragma once
// The level's turnable tiles: one layout per level (its tiles, which register themselves as they wake, and the
// level's data text), the active one the current level's. Turns the pointer (the mouse, or every finger on a
// touch platform) into presses and releases of the tile under it, remembers which tiles are held and by which
// finger, finishes the held turns at once before a popup opens, and answers the questions about the tiles.

#include "Game/Board/RotatingTile.h"
#include "Game/Core/Singleton.h"

#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Core/TextAsset.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>
#include <utility>

namespace Game {

// One level's entry: its tiles (tile number k at index k - 1) and its level data.
class TileLayout final : public managed::Object
{
    VELMO_MEMBERS(TileLayout)
    VELMO_FIELDS(managed::kFieldPublic, tiles, levelData)

public:
    using TileArray = managed::Array<managed::Ref<RotatingTile>>;

    managed::Ref<TileArray> tiles;
    managed::Ref<VelmoEngine::TextAsset> levelData;
};

class RotatingTileManager : public Singleton<RotatingTileManager>
{
    VELMO_SCRIPT("Game", RotatingTileManager, Singleton<RotatingTileManager>)
    VELMO_STATIC_FIELDS(0, tutorialEventToken)
    VELMO_FIELDS(managed::kFieldPublic, layouts, turnPitchCurve)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, heldTiles, heldFingers, TutorialTurnDone,
                 usableTileCount, activeLayout, inputEnabled, paused, touchInput, inputBlocked, firstTileOnly)
    VELMO_EVENTS(TutorialTurnDone)
    VELMO_METHODS(Start, Update, OnEnable, OnDisable, OnDestroy, OnPaused, OnResumed, RegisterTile,
                  RefreshFromLevel, ActivateLayout, GetTile, GetTileCount, GetLevelCount, GetLevelData,
                  IsAnyTileTurning, FirstTilesChanged, ResetInput, EnableInput, DisableInput, RotateQueuedTiles,
                  UnblockInput, IsInputBlocked, RestrictToFirstTile, ClearTileRestriction, RaiseTutorialTurnDone,
                  OnLevelCompleted, OnLevelQuit, PickTile, CountTilesHoldingFreeze)
    VELMO_OVERLOADS(IsTileChanged, bool(int32_t) const, bool(managed::Ref<RotatingTile>) const)
    VELMO_GETTERS(ActiveTouchId)

public:
    using LayoutArray = managed::Array<managed::Ref<TileLayout>>;
    using IndexList = managed::List<int32_t>;
    using Handler = managed::Func<void()>;

    // Picking casts this far from the camera, on the tiles' layer only.
    static constexpr float kPickDistance = 100.0f;
    static constexpr int32_t kTileLayer = 9;
    static constexpr int32_t kTileMask = 1 << kTileLayer;

    RotatingTileManager();

    // ---- Engine messages ----
    // Decides mouse or touches for the whole run from the platform code.
    void Start();
    void Update();
    void OnEnable();
    void OnDisable();
    // Drops every tile reference (while playing).
    void OnDestroy();
    void OnPaused() { paused = true; }
    void OnResumed() { paused = false; }

    void add_TutorialTurnDone(managed::Ref<Handler> handler) { TutorialTurnDone.Add(std::move(handler)); }
    void remove_TutorialTurnDone(managed::Ref<Handler> handler) { TutorialTurnDone.Remove(std::move(handler)); }

    // ---- Layouts ----
    // A waking tile takes its place (tile number - 1) in the active layout, which grows to hold it; it moves
    // under the manager (a former parent left empty goes), gets the base when it carries it, and its build slot
    // learns its index. A tile number below 1, or no active layout to hold it, is refused with an error.
    void RegisterTile(managed::Ref<RotatingTile> tile);
    // After the level data is read: the level's usable tile count and layout (a level past the layouts logs an
    // error and layout 0 stays); the tiles registered so far (layout 0's) become the level's.
    void RefreshFromLevel();
    // Makes the level's layout active and registers its tiles' build slots by their places; a level past the
    // layouts logs an error and layout 0 becomes active.
    void ActivateLayout(int32_t levelIndex);
    int32_t GetActiveLayout() const { return activeLayout; }
    // The tile at index of the active layout; none past the end.
    managed::Ref<RotatingTile> GetTile(int32_t index) const;
    int32_t GetTileCount() const;
    // The number of levels (one layout each) and each level's data text (none past the end).
    int32_t GetLevelCount() const;
    managed::Ref<VelmoEngine::TextAsset> GetLevelData(int32_t levelIndex) const;
    // The tiles of the level's own layout; none for a level past the layouts.
    managed::Ref<TileLayout::TileArray> GetLevelTiles(int32_t level) const;

    // ---- Questions ----
    // True as soon as a tile of the active layout turns.
    bool IsAnyTileTurning() const;
    bool IsTileChanged(int32_t index) const;
    bool IsTileChanged(managed::Ref<RotatingTile> tile) const;
    // Tile 0 changed, or else tile 1.
    bool FirstTilesChanged() const;
    // The first finger holding a tile; -1 when none does.
    int32_t get_ActiveTouchId() const;
    // The tiles of the active layout that hold a turn's freeze (the overlay takes them out of the count while
    // it is open).
    int32_t CountTilesHoldingFreeze() const;
    // The index in the active layout of the nearest tile under the screen point; -1 for none.
    int32_t PickTile(float x, float y) const;

    // ---- Input ----
    void ResetInput();
    void EnableInput() { inputEnabled = true; }
    void DisableInput() { inputEnabled = false; }
    // Before a popup opens: every held tile released in press order (snapping as usual); no press is taken until
    // inputBlocked is cleared.
    void RotateQueuedTiles();
    void UnblockInput() { inputBlocked = false; }
    bool IsInputBlocked() const { return inputBlocked; }
    void RestrictToFirstTile() { firstTileOnly = true; }
    void ClearTileRestriction() { firstTileOnly = false; }
    // A tutorial turn came to rest at 180 or 270: reported to the attribution package and raised, only when
    // someone listens.
    void RaiseTutorialTurnDone();

    // ---- The game manager's events ----
    // Input off and the held tiles forgotten, not released (their freezes go when the level is left).
    void OnLevelCompleted();
    // Every tile of the active layout shown at 0 and released.
    void OnLevelQuit();

    // The tutorial event's token, from the game's service settings.
    static void Configure(managed::Ref<managed::Hashtable> settings);
    static void ResetConfiguration() { tutorialEventToken = nullptr; }
    static inline managed::Ref<managed::String> tutorialEventToken;

    managed::Ref<LayoutArray> layouts;
    // A click's pitch by the seconds since the tile's previous click.
    managed::Ref<VelmoEngine::AnimationCurve> turnPitchCurve;
    // Indices in the active layout of the tiles pressed or turning under the player's fingers, in press order;
    // on the touch path heldFingers holds each one's finger.
    managed::Ref<IndexList> heldTiles;
    managed::Ref<IndexList> heldFingers;
    managed::EventField<void()> TutorialTurnDone;
    int32_t usableTileCount = 0;
    int32_t activeLayout = 0;
    bool inputEnabled = false;
    bool paused = false;
    bool touchInput = false;
    bool inputBlocked = false;
    bool firstTileOnly = false;

private:
    managed::Ref<TileLayout> Layout(int32_t index) const;
    // The active layout index for the level; past the layouts an error and 0.
    void SelectLayout(int32_t levelIndex);
    void RegisterSlots() const;
    void HandleReleases();
    void HandlePresses();
    void HandleTouchPresses();
    // The press accepted for the tile at index by finger (-1: the mouse).
    bool TryPress(int32_t index, int32_t finger);
    void ReleaseTile(int32_t index) const;
};

} // namespace Game
