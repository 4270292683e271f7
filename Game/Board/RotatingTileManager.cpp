/*
 * Runs the turnable tiles of the active layout: each frame it reads the mouse or the touches,
 * casts a ray to find the tile under a new press, and turns presses and lifts into BeginTurn and
 * Release calls. heldTiles and heldFingers carry the state from frame to frame, while the input
 * flags and usableTileCount decide whether a press is taken. Tiles register into whichever layout
 * activeLayout names, layout 0 at first, and RefreshFromLevel later hands them to the level's
 * layout. No press is accepted until input has been enabled and RefreshFromLevel has set a usable
 * count above zero.
 */
#include "Game/Board/RotatingTileManager.h"

#include "Game/Core/GameStrings.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/TileSlotController.h"
#include "Game/Services/AttributionComponent.h"
#include "Game/Services/ServiceSettings.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Physics/RaycastHit.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Camera.h"

#include <string>
#include <vector>

namespace Game {

using namespace VelmoEngine::prelude;
using VelmoEngine::Vector3;
namespace TileStr = GameStrings;

namespace {

// The touch platforms; 8 is this system's own.
bool TileIsTouchPlatform(int32_t platform)
{
    // A platform code outside this list leaves the manager on the mouse path.
    return platform == 11 || platform == 22 || platform == 8 || platform == 21;
}

const Ref<String>& TilePointerKey()
{
    // Built on the first call and kept for the whole run; the static is a bare pointer, so no
    // destructor runs on the string at exit.
    static const auto* name = new Ref<String>(String::FromUtf8(TileStr::kTilePointerKey));
    return *name;
}

// The tile's build slots: on its own object, else the first below it.
Ref<TileSlotController> TileManagerSlotsOf(const Ref<RotatingTile>& tile)
{
    const Ref<GameObject> object = tile->get_gameObject();
    Ref<TileSlotController> slots = object->GetComponent<TileSlotController>();
    if (IsNone(slots))
        slots = object->GetComponentInChildren<TileSlotController>();
    // Whatever IsSome rejects becomes a plain null here, so callers can test the result with a
    // bare if.
    return IsSome(slots) ? slots : nullptr;
}

// A finger counts as down while it is listed, whatever its phase. A null array means no finger is
// down, so HandleReleases then lets go of every held tile.
bool TileFingerDown(const Ref<managed::Array<VelmoEngine::Touch>>& touches, int32_t finger)
{
    if (touches)
        for (const VelmoEngine::Touch& touch : *touches)
            if (touch.get_fingerId() == finger)
                return true;
    return false;
}

} // namespace

// Both lists exist from construction on, and the methods below use them without a null test.
RotatingTileManager::RotatingTileManager()
    : heldTiles(managed::New<IndexList>()), heldFingers(managed::New<IndexList>())
{
}

// ---- Engine messages ----

void RotatingTileManager::Start()
{
    touchInput = TileIsTouchPlatform(VelmoEngine::Application::get_platform());
}

void RotatingTileManager::OnEnable()
{
    // OnDisable binds the same four methods again to remove them, so an event added here needs its
    // counterpart there.
    const Ref<RotatingTileManager> self(this);
    if (const Ref<GameManager> game = GameManager::get_Instance())
    {
        game->add_LevelCompleted(Handler::Bind<&RotatingTileManager::OnLevelCompleted>(self));
        game->add_LevelQuit(Handler::Bind<&RotatingTileManager::OnLevelQuit>(self));
        game->add_Paused(Handler::Bind<&RotatingTileManager::OnPaused>(self));
        game->add_Resumed(Handler::Bind<&RotatingTileManager::OnResumed>(self));
    }
}

void RotatingTileManager::OnDisable()
{
    // Asked before get_Instance, so that a scene being torn down does not reach for a game manager
    // that is no longer there.
    if (GameManager::get_Exists())
    {
        const Ref<RotatingTileManager> self(this);
        const Ref<GameManager> game = GameManager::get_Instance();
        game->remove_LevelCompleted(Handler::Bind<&RotatingTileManager::OnLevelCompleted>(self));
        game->remove_LevelQuit(Handler::Bind<&RotatingTileManager::OnLevelQuit>(self));
        game->remove_Paused(Handler::Bind<&RotatingTileManager::OnPaused>(self));
        game->remove_Resumed(Handler::Bind<&RotatingTileManager::OnResumed>(self));
    }
    Singleton<RotatingTileManager>::OnDisable();
}

void RotatingTileManager::OnDestroy()
{
    // The inner loop takes the tiles by reference and so empties the array itself.
    // RefreshFromLevel can leave two layouts sharing one array; the second visit then just writes
    // null over null.
    if (VelmoEngine::Application::get_isPlaying() && layouts)
        for (const Ref<TileLayout>& layout : *layouts)
        {
            if (!layout)
                continue;
            if (layout->tiles)
                for (Ref<RotatingTile>& tile : *layout->tiles)
                    tile = nullptr;
            layout->tiles = nullptr;
        }
    Singleton<RotatingTileManager>::OnDestroy();
}

void RotatingTileManager::Update()
{
    // Releases wait along with presses: on the touch path, a finger lifted during a pause is found
    // missing at the first update after it.
    if (!inputEnabled || paused || inputBlocked)
        return;
    // Releases go first so that a lifted finger makes room in the same frame: with two usable
    // tiles and both held, lifting one lets another press in at once.
    HandleReleases();
    if (heldTiles->GetCount() < usableTileCount)
        HandlePresses();
}

// ---- Input ----

void RotatingTileManager::ReleaseTile(int32_t index) const
{
    if (const Ref<RotatingTile> tile = GetTile(index); IsSome(tile))
        tile->Release();
}

void RotatingTileManager::HandleReleases()
{
    // With touches and nothing held, the inner test fails too and the method simply returns.
    if (!touchInput || heldTiles->GetCount() == 0)
    {
        if (heldTiles->GetCount() > 0 && VelmoEngine::Input::GetKeyUp(TilePointerKey()))
        {
            // The index is saved and the lists emptied before the release, so code that the
            // release calls back into finds nothing held.
            const int32_t index = (*heldTiles)[0];
            heldTiles->Clear();
            heldFingers->Clear();
            ReleaseTile(index);
        }
        return;
    }
    // Every finger lifted since the last frame lets its tile go in this one, in press order.
    const Ref<managed::Array<VelmoEngine::Touch>> touches = VelmoEngine::Input::get_touches();
    // Collected here and released after the loop, so a release cannot change the lists while they
    // are being walked.
    std::vector<int32_t> released;
    // The index moves on only past a finger that stays. With fingers 4, 7, 9 and 7 still down, 4
    // goes at place 0, 7 slides into place 0 and is kept, then 9 goes at place 1; the first and
    // third tiles are released, in that order.
    for (int32_t i = 0; i < heldFingers->GetCount();)
    {
        if (TileFingerDown(touches, (*heldFingers)[i]))
        {
            ++i;
            continue;
        }
        heldFingers->RemoveAt(i);
        // On the touch path the two lists run in step, so one index removes a finger together with
        // its tile.
        if (i < heldTiles->GetCount())
        {
            released.push_back((*heldTiles)[i]);
            heldTiles->RemoveAt(i);
        }
    }
    for (const int32_t index : released)
        ReleaseTile(index);
}

void RotatingTileManager::HandlePresses()
{
    if (touchInput)
    {
        HandleTouchPresses();
        return;
    }
    if (!VelmoEngine::Input::GetKeyDown(TilePointerKey()))
        return;
    const Vector3 mouse = VelmoEngine::Input::get_mousePosition();
    TryPress(PickTile(mouse.x, mouse.y), -1);
}

void RotatingTileManager::HandleTouchPresses()
{
    const Ref<managed::Array<VelmoEngine::Touch>> touches = VelmoEngine::Input::get_touches();
    const int32_t count = touches ? touches->GetLength() : 0;
    // HandleReleases has just dropped the lifted fingers, so each held tile still has its finger
    // among the touches. Equal counts therefore mean that no finger is free.
    if (count <= heldTiles->GetCount())
        return;
    // One new finger a frame: the latest one down that holds nothing.
    for (int32_t i = count - 1; i >= 0; --i)
    {
        // The phase is not looked at, so a free finger that slides onto a tile presses it just
        // like one that lands there.
        const VelmoEngine::Touch& touch = (*touches)[i];
        if (heldFingers->Contains(touch.get_fingerId()))
            continue;
        const VelmoEngine::Vector2 at = touch.get_position();
        TryPress(PickTile(at.x, at.y), touch.get_fingerId());
        // The search ends even when the press was refused or hit no tile; older free fingers are
        // not tried in this frame.
        return;
    }
}

bool RotatingTileManager::TryPress(int32_t index, int32_t finger)
{
    // A usable count of 3 admits indices 0 to 2. The held test keeps two fingers from pressing one
    // tile and heldTiles free of duplicates.
    if (index == -1 || index >= usableTileCount || heldTiles->Contains(index) || (firstTileOnly && index != 0))
        return false;
    const Ref<RotatingTile> tile = GetTile(index);
    // BeginTurn comes after the other tests because it acts on the tile. When it refuses, the
    // lists stay untouched, so no release follows for a turn that did not begin.
    if (IsNone(tile) || !tile->BeginTurn(finger))
        return false;
    heldTiles->Add(index);
    if (touchInput)
        heldFingers->Add(finger);
    // Marked after the turn was accepted, so a refused press leaves the tile's tutorial mark
    // alone.
    if (firstTileOnly)
        tile->MarkTutorialTurn(true);
    return true;
}

int32_t RotatingTileManager::PickTile(float x, float y) const
{
    const Ref<VelmoEngine::Camera> camera = VelmoEngine::Camera::get_main();
    if (IsNone(camera))
        return -1;
    // The line from the near point to the far point follows the camera's sight through the screen
    // point, with or without perspective. The cast starts at the near plane, and kTileMask, 1 << 9
    // = 512, limits it to layer 9.
    const Vector3 nearPoint = camera->ScreenToWorldPoint(Vector3(x, y, camera->get_nearClipPlane()));
    const Vector3 farPoint = camera->ScreenToWorldPoint(Vector3(x, y, camera->get_farClipPlane()));
    const Ref<managed::Array<VelmoEngine::RaycastHit>> hits = VelmoEngine::Physics::RaycastAll(
        nearPoint, Vector3::op_Subtraction(farPoint, nearPoint), kPickDistance, kTileMask);
    if (!hits)
        return -1;
    // Distances run from the camera to each tile's own position, not to the point that was hit,
    // and the search does not depend on the order of the hits.
    const Vector3 eye = camera->get_transform()->get_position();
    Ref<RotatingTile> nearest;
    float nearestDistance = 0.0f;
    for (const VelmoEngine::RaycastHit& hit : *hits)
    {
        if (IsNone(hit.m_Collider))
            continue;
        const Ref<RotatingTile> tile = hit.m_Collider->GetComponent<RotatingTile>();
        if (IsNone(tile))
            continue;
        const float distance = Vector3::Distance(tile->get_transform()->get_position(), eye);
        // The earlier hit stays on equal distances.
        if (!nearest || distance < nearestDistance)
        {
            nearest = tile;
            nearestDistance = distance;
        }
    }
    if (!nearest)
        return -1;
    // Turns the tile into its place in the active layout. A tile that is hit but not listed there
    // yields -1, which TryPress refuses.
    const int32_t count = GetTileCount();
    for (int32_t i = 0; i < count; ++i)
        if (GetTile(i) == nearest)
            return i;
    return -1;
}

void RotatingTileManager::ResetInput()
{
    // Resets the three flags that Update tests; the held tiles and the first-tile restriction stay
    // as they are.
    inputEnabled = true;
    paused = false;
    inputBlocked = false;
}

void RotatingTileManager::RotateQueuedTiles()
{
    // Copied first: a release may reach back into the manager.
    std::vector<int32_t> held(heldTiles->begin(), heldTiles->end());
    // Emptied before the first release, so a call back into the manager sees no tile as held.
    heldTiles->Clear();
    heldFingers->Clear();
    for (const int32_t index : held)
        ReleaseTile(index);
    // EnableInput does not lift this block; UnblockInput and ResetInput do.
    inputBlocked = true;
}

void RotatingTileManager::RaiseTutorialTurnDone()
{
    if (!TutorialTurnDone.HasHandlers())
        return;
    // Without a configured token the report gets an empty string instead of null.
    AttributionComponent::RecordEvent(tutorialEventToken ? tutorialEventToken : Str(""), nullptr);
    TutorialTurnDone.Raise();
}

void RotatingTileManager::Configure(Ref<managed::Hashtable> settings)
{
    // Each row pairs a settings key with the address of the static field it fills, so a further
    // setting needs just one more row.
    const ServiceSettings::Entry entries[] = {
        {TileStr::kTileTutorialTokenKey.data(), &tutorialEventToken},
    };
    ServiceSettings::Read(settings, entries);
}

// ---- The game manager's events ----

void RotatingTileManager::OnLevelCompleted()
{
    // Stays off until EnableInput or ResetInput is called.
    inputEnabled = false;
    heldTiles->Clear();
    heldFingers->Clear();
}

void RotatingTileManager::OnLevelQuit()
{
    heldTiles->Clear();
    heldFingers->Clear();
    // Goes through the whole layout rather than heldTiles, since a tile keeps its rotation after
    // its finger has left that list.
    const int32_t count = GetTileCount();
    for (int32_t i = 0; i < count; ++i)
        if (const Ref<RotatingTile> tile = GetTile(i); IsSome(tile))
        {
            tile->ResetRotation();
            tile->Release();
        }
}

// ---- Layouts ----

Ref<TileLayout> RotatingTileManager::Layout(int32_t index) const
{
    // The one bounds check for layouts. An entry may itself be null, so callers test the result
    // even for an index in range.
    if (!layouts || index < 0 || index >= layouts->GetLength())
        return nullptr;
    return (*layouts)[index];
}

void RotatingTileManager::RegisterTile(Ref<RotatingTile> tile)
{
    if (IsNone(tile))
        return;
    if (tile->tileNumber < 1)
    {
        Debug::LogError(std::string(TileStr::kTileNumberBelowOne) + Utf8(tile->get_name()) + ": " +
                        std::to_string(tile->tileNumber));
        return;
    }
    const Ref<TileLayout> layout = Layout(activeLayout);
    if (!layout)
    {
        Debug::LogError(std::string(TileStr::kTileNoLayoutHead) + std::to_string(activeLayout) +
                        std::string(TileStr::kTileNoLayoutTail) + Utf8(tile->get_name()));
        return;
    }
    const int32_t number = tile->tileNumber;
    // The array grows to the tile's number, whatever order the tiles wake in. Tile 5 arriving at a
    // length of 2 makes a length of 5: places 0 and 1 are copied, 2 and 3 stay null until their
    // tiles come, so GetTile can return null below GetTileCount.
    if (!layout->tiles || layout->tiles->GetLength() < number)
    {
        Ref<TileLayout::TileArray> grown = TileLayout::TileArray::Create(number);
        if (layout->tiles)
            for (int32_t i = 0; i < layout->tiles->GetLength(); ++i)
                (*grown)[i] = (*layout->tiles)[i];
        layout->tiles = grown;
    }
    const int32_t index = number - 1;
    // Read before the tile moves, as the old parent cannot be found from the tile afterwards; its
    // child count is checked after the move.
    const Ref<VelmoEngine::Transform> formerParent = tile->get_transform()->get_parent();
    tile->get_transform()->set_parent(get_transform());
    (*layout->tiles)[index] = tile;
    tile->AttachBase();
    if (const Ref<TileSlotController> slots = TileManagerSlotsOf(tile))
        slots->Register(index);
    // A holder that only carried the tile is not left behind.
    if (IsSome(formerParent) && !VelmoEngine::Object::op_Equality(formerParent.Get(), get_transform().Get()) &&
        formerParent->get_childCount() == 0)
        VelmoEngine::Object::Destroy(formerParent->get_gameObject());
}

void RotatingTileManager::SelectLayout(int32_t levelIndex)
{
    if (!Layout(levelIndex))
    {
        Debug::LogError(std::string(TileStr::kTileLayoutMissingHead) + std::to_string(levelIndex) +
                        std::string(TileStr::kTileLayoutMissingTail));
        // Layout 0 can be missing as well when there are no layouts; GetTile and GetTileCount then
        // answer null and 0.
        activeLayout = 0;
        return;
    }
    activeLayout = levelIndex;
}

void RotatingTileManager::RefreshFromLevel()
{
    // Without a levels manager the usable count becomes 0, so Update takes no presses, and layout
    // 0 is selected.
    const Ref<LevelsManager> levels = LevelsManager::get_IsAvailable() ? LevelsManager::get_Instance() : nullptr;
    usableTileCount = levels ? levels->GetTileSetting() : 0;
    SelectLayout(levels ? levels->get_LevelIndex() : 0);
    // The tiles woke before the level was known, into layout 0: they are the level's.
    const Ref<TileLayout> first = Layout(0);
    // Looked up after SelectLayout, which may have changed activeLayout.
    const Ref<TileLayout> active = Layout(activeLayout);
    // The array is shared, not copied: both layouts refer to it afterwards. An empty layout 0
    // leaves the level's own tiles in place.
    if (first && active && first != active && first->tiles && first->tiles->GetLength() > 0)
        active->tiles = first->tiles;
    RegisterSlots();
}

void RotatingTileManager::ActivateLayout(int32_t levelIndex)
{
    // Unlike RefreshFromLevel, this leaves usableTileCount alone and hands no tiles over from
    // layout 0.
    SelectLayout(levelIndex);
    RegisterSlots();
}

void RotatingTileManager::RegisterSlots() const
{
    // The slots get the place in the active layout, the same index that RegisterTile gave them, so
    // running this again after a layout change brings them in line.
    const int32_t count = GetTileCount();
    for (int32_t i = 0; i < count; ++i)
        if (const Ref<RotatingTile> tile = GetTile(i); IsSome(tile))
            if (const Ref<TileSlotController> slots = TileManagerSlotsOf(tile))
                slots->Register(i);
}

Ref<TileLayout::TileArray> RotatingTileManager::GetLevelTiles(int32_t level) const
{
    const Ref<TileLayout> layout = Layout(level);
    // This is the layout's own array, so a write through it changes the layout.
    return layout ? layout->tiles : nullptr;
}

Ref<RotatingTile> RotatingTileManager::GetTile(int32_t index) const
{
    const Ref<TileLayout> layout = Layout(activeLayout);
    if (!layout || !layout->tiles || index < 0 || index >= layout->tiles->GetLength())
        return nullptr;
    return (*layout->tiles)[index];
}

int32_t RotatingTileManager::GetTileCount() const
{
    const Ref<TileLayout> layout = Layout(activeLayout);
    // Empty places count too: an array grown for tiles 1 and 4 alone gives 4, so loops over it
    // test each tile.
    return layout && layout->tiles ? layout->tiles->GetLength() : 0;
}

int32_t RotatingTileManager::GetLevelCount() const
{
    return layouts ? layouts->GetLength() : 0;
}

Ref<VelmoEngine::TextAsset> RotatingTileManager::GetLevelData(int32_t levelIndex) const
{
    const Ref<TileLayout> layout = Layout(levelIndex);
    return layout ? layout->levelData : nullptr;
}

// ---- Questions ----

bool RotatingTileManager::IsAnyTileTurning() const
{
    // Asks the whole layout, since a tile leaves heldTiles on release and may still be turning
    // towards its rest.
    const int32_t count = GetTileCount();
    for (int32_t i = 0; i < count; ++i)
        if (const Ref<RotatingTile> tile = GetTile(i); IsSome(tile) && tile->IsTurning())
            return true;
    return false;
}

bool RotatingTileManager::IsTileChanged(int32_t index) const
{
    const Ref<RotatingTile> tile = GetTile(index);
    // A place without a tile counts as unchanged.
    return IsSome(tile) && tile->get_Changed();
}

bool RotatingTileManager::IsTileChanged(Ref<RotatingTile> tile) const
{
    return IsSome(tile) && tile->get_Changed();
}

bool RotatingTileManager::FirstTilesChanged() const
{
    return IsTileChanged(0) || IsTileChanged(1);
}

int32_t RotatingTileManager::get_ActiveTouchId() const
{
    // The mouse path leaves heldFingers empty, so this is -1 there even while a tile is held.
    return heldFingers->GetCount() > 0 ? (*heldFingers)[0] : -1;
}

int32_t RotatingTileManager::CountTilesHoldingFreeze() const
{
    // Counted afresh on each call from the tiles themselves, so there is no stored total to keep
    // in step.
    int32_t holding = 0;
    const int32_t count = GetTileCount();
    for (int32_t i = 0; i < count; ++i)
        if (const Ref<RotatingTile> tile = GetTile(i); IsSome(tile) && tile->HoldsFreeze())
            ++holding;
    return holding;
}

} // namespace Game
