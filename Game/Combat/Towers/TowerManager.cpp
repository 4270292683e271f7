/*
 * Keeps a pool of ready-made towers per kind, hands them out paid or free, and passes level, pause
 * and freeze events to the standing ones. PrepareTowerPools has to run first, since takers and
 * queries find a pool by using the kind as list index. An inactive object is a free tower: taking
 * one activates it, and no list changes when it comes back. Start hooks the handlers to the game
 * and levels managers, OnDestroy unhooks them. OnLevelBegun resets the per-level state and may
 * start a tower introduction, which continues through a delayed call and the advice card's
 * callback.
 */
#include "Game/Combat/Towers/TowerManager.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Combat/Towers/ItemCatalog.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/PrefabSpawner.h"
#include "Game/Level/TileSlotController.h"
#include "Game/Screens/Advice/AdviceManager.h"
#include "Game/Screens/Hud/TowerPopupMenu.h"
#include "Game/Screens/Menu/MenuManager.h"
#include "Game/Screens/Menu/ScreenController.h"
#include "Game/Screens/ScreenTexts.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Camera.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Exception.h"

#include <string>

namespace Game {

using managed::Ref;
using VelmoEngine::GameObject;
using VelmoEngine::IsNone;
using VelmoEngine::IsSome;
using VelmoEngine::Vector3;

namespace tower_manager_detail {

Ref<managed::String> TmText(std::string_view text)
{
    return managed::String::FromUtf8(std::string(text));
}

// Saving and loading both build their keys here, the prefix and then the kind in decimal, so a
// change to the form orphans the flags already stored.
Ref<managed::String> IntroKey(int32_t kind)
{
    return managed::String::FromUtf8(std::string(CombatStrings::kTowerIntroPrefix) + std::to_string(kind));
}

// Null while no levels manager is available; callers test the result before use.
Ref<LevelsManager> TmLevels()
{
    return LevelsManager::get_IsAvailable() ? LevelsManager::get_Instance() : nullptr;
}

Ref<GameManager> TmGame()
{
    return GameManager::get_Exists() ? GameManager::get_Instance() : nullptr;
}

bool TmOverlayOn()
{
    const Ref<GameManager> game = TmGame();
    return game && game->IsOverlayOpen();
}

bool InPlayScene()
{
    const Ref<managed::String> scene = VelmoEngine::Application::get_loadedLevelName();
    return scene && scene->ToUtf8() == ScreenTexts::kGameSceneName;
}

// Looks the holder up by name on each call and quietly does nothing when the object or its
// component is missing.
void RearmTiles()
{
    const Ref<GameObject> holder = GameObject::Find(TmText(ScreenTexts::kTileManagerObjectName));
    if (IsSome(holder))
        if (const Ref<RotatingTileManager> tiles = holder->GetComponent<RotatingTileManager>(); IsSome(tiles))
            tiles->ResetInput();
}

} // namespace tower_manager_detail

using namespace tower_manager_detail;

// ---- Pool records and the delayed call ----

TowerPool::TowerPool() : towers(managed::New<TowerList>()) {}

// Runs as a two-step enumerator: the first call yields the wait and returns true, the second
// invokes the action and returns false.
bool TowerCallAfterDelay::MoveNext()
{
    const int32_t was = state;
    // Marked finished before anything else, so an action that throws or advances this enumerator
    // again cannot be invoked twice.
    state = kFinished;
    if (was == kStart)
    {
        current = VelmoEngine::WaitForSeconds::Create(seconds);
        state = kWaited;
        return true;
    }
    if (was == kWaited && action)
        action->Invoke();
    return false;
}

// A delay cannot be rewound; CallAfterDelay makes a new enumerator for every use.
void TowerCallAfterDelay::Reset()
{
    managed::Throw(managed::New<managed::NotSupportedException>("Specified method is not supported."));
}

// ---- Life cycle ----

TowerManager::TowerManager()
    : pools(managed::New<PoolList>()),
      usedKinds(managed::New<NameList>())
{
}

void TowerManager::Awake()
{
    audioSource = get_gameObject()->AddComponent<VelmoEngine::AudioSource>();
    if (IsSome(audioSource))
        audioSource->set_loop(false);
    // One timer per permitted sound, so that every sound counted by TryStartShotSound can have a
    // countdown of its own.
    shotSoundTimers = TimerArray::Create(kShotSoundLimit);
    for (int32_t i = 0; i < kShotSoundLimit; ++i)
        (*shotSoundTimers)[i] = get_gameObject()->AddComponent<CountdownTimer>();
    kindIntroduced = FlagArray::Create(kKindCount);
    spawner = get_gameObject()->GetComponent<PrefabSpawner>();
    // Turned into a plain null because FillPool tests the spawner directly and not through IsSome.
    if (IsNone(spawner))
        spawner = nullptr;
    // The catalogue is fetched at the first statistic (StatEntry): a scene that asks none makes none.
}

void TowerManager::Start()
{
    if (InPlayScene())
        Subscribe(true);
}

void TowerManager::OnDestroy()
{
    // Taking the handlers off needs both managers, and either may already be gone when the scene
    // is torn down.
    if (subscribed && LevelsManager::get_IsAvailable() && GameManager::get_Exists())
        Subscribe(false);
    DestroyPools();
    Singleton<TowerManager>::OnDestroy();
}

// Adding and removing use the same bindings, and the two branches must stay mirror images: a
// handler added but not removed would still point at this manager after its end. If either manager
// is missing, the method leaves before touching subscribed, so the flag keeps telling what is
// really hooked up.
void TowerManager::Subscribe(bool add)
{
    const Ref<GameManager> game = TmGame();
    const Ref<LevelsManager> levels = TmLevels();
    if (!game || !levels)
        return;
    const Ref<TowerManager> self(this);
    using H = GameManager::Handler;
    const Ref<H> begun = H::Bind<&TowerManager::OnLevelBegun>(self);
    const Ref<H> pause = H::Bind<&TowerManager::PauseAllTowers>(self);
    const Ref<H> resume = H::Bind<&TowerManager::ResumeAllTowers>(self);
    const Ref<H> freeze = H::Bind<&TowerManager::FreezeAllTowers>(self);
    const Ref<H> unfreeze = H::Bind<&TowerManager::UnfreezeAllTowers>(self);
    const Ref<H> completed = H::Bind<&TowerManager::OnLevelCompleted>(self);
    const Ref<H> quit = H::Bind<&TowerManager::OnLevelQuit>(self);
    const Ref<LevelsManager::Handler> left = LevelsManager::Handler::Bind<&TowerManager::OnLevelLeft>(self);
    if (add)
    {
        game->add_LevelBegun(begun);
        game->add_Paused(pause);
        // Pausing and the overlay share one handler, so it may be called twice in a row;
        // towersPaused turns the second call into a no-op.
        game->add_OverlayOpened(pause);
        game->add_Resumed(resume);
        game->add_OverlayClosed(resume);
        game->add_FreezeStarted(freeze);
        game->add_FreezeEnded(unfreeze);
        game->add_LevelCompleted(completed);
        game->add_LevelQuit(quit);
        levels->add_LevelLeft(left);
    }
    else
    {
        game->remove_LevelBegun(begun);
        game->remove_Paused(pause);
        game->remove_OverlayOpened(pause);
        game->remove_Resumed(resume);
        game->remove_OverlayClosed(resume);
        game->remove_FreezeStarted(freeze);
        game->remove_FreezeEnded(unfreeze);
        game->remove_LevelCompleted(completed);
        game->remove_LevelQuit(quit);
        levels->remove_LevelLeft(left);
    }
    subscribed = add;
}

// ---- Pools ----

Ref<TowerPool> TowerManager::PoolOf(int32_t kind) const
{
    // A kind outside the list yields null instead of an index error. Before PrepareTowerPools the
    // list is empty, so every kind ends here.
    if (!pools || kind < 0 || kind >= pools->GetCount())
        return nullptr;
    return (*pools)[kind];
}

// Visits the active towers of all pools, whether or not they are built yet. Loose towers from
// CreateTower are in no pool and are not reached. A visitor may deactivate its tower, as that
// alters no list, but it must not add or remove pool entries during the walk.
template <class F>
void TowerManager::ForEachStanding(F&& visit) const
{
    if (!pools)
        return;
    for (int32_t k = 0; k < pools->GetCount(); ++k)
    {
        const Ref<TowerPool>& pool = (*pools)[k];
        if (!pool || !pool->towers)
            continue;
        for (int32_t i = 0; i < pool->towers->GetCount(); ++i)
            if (const Ref<BaseTower>& tower = (*pool->towers)[i];
                IsSome(tower) && tower->get_gameObject()->get_activeSelf())
                visit(tower);
    }
}

// Destroys standing towers as well as free ones, so references to pooled towers held elsewhere are
// dead afterwards.
void TowerManager::DestroyPools()
{
    if (!pools)
        return;
    for (int32_t k = 0; k < pools->GetCount(); ++k)
        if (const Ref<TowerPool>& pool = (*pools)[k]; pool && pool->towers)
        {
            for (int32_t i = 0; i < pool->towers->GetCount(); ++i)
                if (const Ref<BaseTower>& tower = (*pool->towers)[i]; IsSome(tower))
                    VelmoEngine::Object::Destroy(Ref<VelmoEngine::Object>(tower->get_gameObject()));
            pool->towers->Clear();
        }
    pools->Clear();
}

// Leaves the pool empty when the kind has no prefab name, the prefab does not load, or it carries
// no tower; TakeFree then returns null for that kind. The kind must not be negative: only the
// upper end is tested here, and both callers guarantee the lower one.
void TowerManager::FillPool(int32_t kind, const Ref<TowerPool>& pool)
{
    if (!towerPrefabNames || kind >= towerPrefabNames->GetLength() || !(*towerPrefabNames)[kind])
        return;
    // The link kinds' weapons: the spawner's first prefab for kind 7, its second for kind 3.
    if (const int32_t weaponPrefab = kind == 7 ? 0 : kind == 3 ? 1 : -1;
        weaponPrefab >= 0 && spawner && spawner->prefabNames && weaponPrefab < spawner->prefabNames->GetLength())
        spawner->Preload(weaponPrefab);
    const std::string name = std::string(CombatStrings::kTowerPrefabFolder) + (*towerPrefabNames)[kind]->ToUtf8();
    const Ref<GameObject> prefab = managed::As<GameObject>(VelmoEngine::Resources::Load(managed::String::FromUtf8(name)));
    if (!prefab)
    {
        VelmoEngine::Debug::LogError(std::string(CombatStrings::kTowerNoPrefab) + name);
        return;
    }
    // Tested once on the prefab, so that no copy made below puts an empty entry into the pool.
    if (!prefab->GetComponent<BaseTower>())
    {
        VelmoEngine::Debug::LogError(std::string(CombatStrings::kTowerPrefabNoTower) + name);
        return;
    }
    for (int32_t i = 0; i < towersPerKind; ++i)
    {
        const Ref<GameObject> copy = managed::As<GameObject>(VelmoEngine::Object::Instantiate(prefab));
        if (!copy)
            return;
        copy->get_transform()->set_parent(get_transform());
        const Ref<BaseTower> tower = copy->GetComponent<BaseTower>();
        // Being switched off is what marks the copy as free for TakeFree.
        copy->SetActive(false);
        pool->towers->Add(tower);
    }
}

// Rebuilds all pools from the items the level offers. Without a levels manager the list still gets
// its pools, all of them empty.
void TowerManager::PrepareTowerPools()
{
    DestroyPools();
    const Ref<LevelsManager> levels = TmLevels();
    const Ref<LevelData::IntList> offered = levels ? levels->GetAvailableItems() : nullptr;
    const int32_t names = towerPrefabNames ? towerPrefabNames->GetLength() : 0;
    for (int32_t kind = 0; kind < kKindCount && kind < names; ++kind)
    {
        const Ref<TowerPool> pool = managed::New<TowerPool>();
        if (offered && offered->Contains(kind))
            FillPool(kind, pool);
        // Added even when the kind is not offered, because position and kind must agree. With
        // kinds 0 and 2 offered, the list holds a filled, an empty and a filled pool, and kind 2
        // is found at index 2.
        pools->Add(pool);
    }
}

// Fills pools that are still empty, for kinds that join after PrepareTowerPools. A kind that
// already has towers is passed over, so a repeated entry does not double its pool, and a kind
// without a pool is ignored.
void TowerManager::AddTowerKinds(Ref<KindList> kinds)
{
    if (!kinds)
        return;
    for (int32_t i = 0; i < kinds->GetCount(); ++i)
        if (const Ref<TowerPool> pool = PoolOf((*kinds)[i]); pool && pool->towers->GetCount() == 0)
            FillPool((*kinds)[i], pool);
}

// Finds a free tower first, then takes the coins, then activates it. In this order a full pool
// costs nothing, and a refused payment leaves the tower free and next unchanged.
Ref<BaseTower> TowerManager::TakeFree(int32_t kind, bool pay)
{
    const Ref<TowerPool> pool = PoolOf(kind);
    const int32_t count = pool ? pool->towers->GetCount() : 0;
    if (count == 0)
        return nullptr;
    // One round from next: the first free tower, or none when every tower of the kind stands.
    int32_t found = -1;
    for (int32_t step = 0; step < count; ++step)
    {
        // The remainder wraps the search around the end. With four towers, next at 3 and tower 3
        // standing, the steps look at 3 and then 0; if 0 is free it is taken and next becomes 1.
        const int32_t i = (pool->next + step) % count;
        const Ref<BaseTower>& tower = (*pool->towers)[i];
        if (IsSome(tower) && !tower->get_gameObject()->get_activeSelf())
        {
            found = i;
            break;
        }
    }
    if (found < 0)
    {
        VelmoEngine::Debug::LogWarning(std::string(CombatStrings::kTowerPoolExhausted) + std::to_string(kind));
        return nullptr;
    }
    if (pay)
    {
        const Ref<CoinsCounter> wallet =
            HudReferences::get_IsAvailable() && HudReferences::get_Instance() ? HudReferences::get_Instance()->GetCoinsCounter()
                                                                             : nullptr;
        // A missing wallet counts as a refusal, so a paid tower is not given away for nothing.
        if (IsNone(wallet) || !wallet->TrySpendForTower(kind))
            return nullptr;
    }
    pool->next = (found + 1) % count;
    const Ref<BaseTower> tower = (*pool->towers)[found];
    tower->get_gameObject()->SetActive(true);
    // Raised once the object is active, but before the kind is noted below: a listener that asks
    // for the used kinds at the first take does not find this one yet.
    TowerTaken.Raise(tower);
    const Ref<managed::String> key = managed::String::FromUtf8(std::to_string(kind));
    // Keeps one entry per kind however many of its towers are taken, in the order of their first
    // use since the level began.
    if (!usedKinds->Contains(key))
        usedKinds->Add(key);
    return tower;
}

// Null can mean an empty pool, no free tower or too few coins; the caller cannot tell which.
Ref<BaseTower> TowerManager::TakeTower(int32_t kind)
{
    return TakeFree(kind, true);
}

// Gives a tower without payment.
Ref<BaseTower> TowerManager::CreateTower(int32_t kind)
{
    if (kind < 0 || kind >= towerKinds || kind >= kKindCount)
        return nullptr;
    // A filled pool decides alone: when all its towers stand the result is null, and no loose
    // tower is made in their place.
    if (const Ref<TowerPool> pool = PoolOf(kind); pool && pool->towers->GetCount() > 0)
        return TakeFree(kind, false);
    const Ref<GameObject> go =
        GameObject::Create(managed::String::FromUtf8(std::string(CombatStrings::kLooseTowerName) + std::to_string(kind)));
    // The loose tower is a bare BaseTower that joins no pool, so the pause walk, the built-tower
    // queries and TowerTaken pass it by.
    Ref<BaseTower> tower = go->AddComponent<BaseTower>();
    if (tower)
        tower->kind = kind;
    return tower;
}

// Raises the event and nothing more; the pool needs no entry back, since the tower counts as free
// once its object is inactive.
void TowerManager::NotifyTowerReturned(Ref<BaseTower> tower)
{
    TowerReturned.Raise(tower);
}

// Returns null for a kind without a pool and an empty list for a pool without built towers, so
// callers must allow for both. The list is a new one, which the caller may change without harming
// the pool.
Ref<TowerManager::TowerList> TowerManager::GetBuiltTowers(int32_t kind) const
{
    const Ref<TowerPool> pool = PoolOf(kind);
    if (!pool)
        return nullptr;
    Ref<TowerList> built = managed::New<TowerList>();
    for (int32_t i = 0; i < pool->towers->GetCount(); ++i)
        if (const Ref<BaseTower>& tower = (*pool->towers)[i]; IsSome(tower) && tower->get_Built())
            built->Add(tower);
    return built;
}

// Stops at the first built tower and makes no list, unlike GetBuiltTowers.
bool TowerManager::AnyTowerBuilt(int32_t kind) const
{
    const Ref<TowerPool> pool = PoolOf(kind);
    if (!pool)
        return false;
    for (int32_t i = 0; i < pool->towers->GetCount(); ++i)
        if (const Ref<BaseTower>& tower = (*pool->towers)[i]; IsSome(tower) && tower->get_Built())
            return true;
    return false;
}

bool TowerManager::AnyTowerBuiltOfKinds(Ref<KindList> kinds) const
{
    if (!kinds)
        return false;
    for (int32_t i = 0; i < kinds->GetCount(); ++i)
        if (AnyTowerBuilt((*kinds)[i]))
            return true;
    return false;
}

// Walks the copy from GetBuiltTowers, so the loop does not depend on the pool's own list staying
// as it is.
void TowerManager::ShowRangeOfBuiltTowers(int32_t kind, float seconds)
{
    if (const Ref<TowerList> built = GetBuiltTowers(kind))
        for (int32_t i = 0; i < built->GetCount(); ++i)
            (*built)[i]->ShowRange(seconds);
}

void TowerManager::StunTowers(int32_t kind, float seconds)
{
    if (const Ref<TowerList> built = GetBuiltTowers(kind))
        for (int32_t i = 0; i < built->GetCount(); ++i)
            (*built)[i]->Stun(seconds);
}

// The place where the next search starts, not a count of towers: one past the tower last taken, or
// 0 after a wrap, at level start and for a kind without a pool.
int32_t TowerManager::GetPoolPosition(int32_t kind) const
{
    const Ref<TowerPool> pool = PoolOf(kind);
    return pool ? pool->next : 0;
}

Ref<managed::String> TowerManager::GetUsedKindsText() const
{
    std::string text;
    // The separator goes before every entry, the first included, so kinds 4 and 7 give separator,
    // 4, separator, 7. A parser has to expect the leading one.
    for (int32_t i = 0; i < usedKinds->GetCount(); ++i)
        text += std::string(CombatStrings::kUsedKindSeparator) + (*usedKinds)[i]->ToUtf8();
    return managed::String::FromUtf8(text);
}

// ---- Menu placement ----

int32_t TowerManager::SellValueOf(float investedCoins)
{
    // Goes through the saturating helper because a plain cast of a value beyond the int32 range is
    // undefined in C++.
    return VelmoEngine::detail::SaturatingToInt32(static_cast<double>(investedCoins * kSellShare));
}

// Carries a world point over to the user-interface camera: the main camera turns it into a screen
// point, and the other camera turns that into a point of its own world. While menus are disabled
// it returns false and leaves the three outputs as they were, so callers must test the result
// before reading them.
bool TowerManager::MenuPlacement(Vector3 worldPosition, Vector3& placed, Vector3& direction, float& distance) const
{
    if (!menuEnabled)
        return false;
    const Ref<VelmoEngine::Camera> main = VelmoEngine::Camera::get_main();
    const Vector3 screen = IsSome(main) ? main->WorldToScreenPoint(worldPosition) : worldPosition;
    const Ref<VelmoEngine::Camera> ui =
        IsSome(uiCameraObject) ? uiCameraObject->GetComponent<VelmoEngine::Camera>() : nullptr;
    // Without a user-interface camera the screen point is of no use, so the untouched world
    // position stands in.
    placed = IsSome(ui) ? ui->ScreenToWorldPoint(screen) : worldPosition;
    const Vector3 origin = IsSome(uiCameraObject) ? uiCameraObject->get_transform()->get_position() : Vector3();
    const Vector3 d = Vector3::op_Subtraction(placed, origin);
    // Length and unit direction of the line from the camera to the placed point. A camera at the
    // origin and a point at (3, 4, 0) give 5 and (0.6, 0.8, 0).
    distance = d.get_magnitude();
    direction = d.get_normalized();
    return true;
}

void TowerManager::ShowBuildMenu(Vector3 worldPosition, Ref<BuildSlot> place)
{
    Vector3 placed, direction;
    float distance = 0.0f;
    // Serves as the gate too: while menuEnabled is false no menu opens and menuPosition keeps its
    // old value.
    if (!MenuPlacement(worldPosition, placed, direction, distance))
        return;
    menuPosition = placed;
    // The popup places itself over the world position through the cameras.
    if (IsSome(popupMenu))
        popupMenu->ShowBuildMenu(worldPosition, std::move(place));
}

void TowerManager::ShowTowerMenu(Ref<BaseTower> tower, Ref<BuildSlot> place)
{
    (void)place;
    if (IsNone(tower))
        return;
    const Vector3 worldPosition = tower->get_transform()->get_position();
    Vector3 placed, direction;
    float distance = 0.0f;
    if (!MenuPlacement(worldPosition, placed, direction, distance))
        return;
    menuPosition = placed;
    // The popup is given the level plus one, so a tower at level 0 is passed as 1. The sell value
    // is read now and handed over as a number.
    if (IsSome(popupMenu))
        popupMenu->ShowUpgradeMenu(tower->get_Kind(), tower->get_Level() + 1, worldPosition, tower,
                                   tower->SellValue());
}

void TowerManager::HideMenu()
{
    if (IsSome(popupMenu))
        popupMenu->Hide();
}

// Only records which menu is open and for what; the popup itself is shown by ShowBuildMenu. The
// tower is cleared so that none from an earlier tower menu lingers.
void TowerManager::OpenBuildMenu(Vector3 position, Ref<TileSlotController> slots)
{
    lastMenu = VelmoEngine::prelude::Str(GameStrings::kTowerBuildMenu);
    menuPosition = position;
    menuTower = nullptr;
    menuSlots = std::move(slots);
}

// Records the tower and its slots but leaves menuPosition as it was.
void TowerManager::OpenTowerMenu(Ref<BaseTower> tower, Ref<TileSlotController> slots)
{
    lastMenu = VelmoEngine::prelude::Str(GameStrings::kTowerMenu);
    menuTower = std::move(tower);
    menuSlots = std::move(slots);
}

// Searches for the popup through the HUD object instead of using popupMenu, and only if a menu was
// recorded. The record is cleared in either case, which also lets go of the tower and the slots.
void TowerManager::CloseTowerPopup()
{
    if (lastMenu)
    {
        const Ref<GameObject> hud = GameObject::Find(VelmoEngine::prelude::Str(ScreenTexts::kHudObjectName));
        if (IsSome(hud))
            if (const Ref<TowerPopupMenu> menu = hud->GetComponent<TowerPopupMenu>(); IsSome(menu))
                menu->Hide();
    }
    lastMenu = nullptr;
    menuTower = nullptr;
    menuSlots = nullptr;
}

Ref<managed::String> TowerManager::get_LastMenu() const
{
    return lastMenu ? lastMenu : managed::String::FromUtf8("");
}

// ---- Pausing ----

void TowerManager::PauseAllTowers()
{
    // Pausing and freezing share this flag, so whichever comes first reaches the towers and the
    // other is ignored until the flag is cleared.
    if (towersPaused)
        return;
    ForEachStanding([](const Ref<BaseTower>& tower) { tower->Pause(); });
    towersPaused = true;
}

void TowerManager::FreezeAllTowers()
{
    if (towersPaused)
        return;
    ForEachStanding([](const Ref<BaseTower>& tower) { tower->Freeze(); });
    towersPaused = true;
}

void TowerManager::ResumeAllTowers()
{
    // An open panel holds the towers still, whoever asks for the resume. The request is dropped,
    // not queued.
    if (!towersPaused || panelOpen)
        return;
    ForEachStanding([](const Ref<BaseTower>& tower) { tower->Resume(); });
    towersPaused = false;
}

void TowerManager::UnfreezeAllTowers()
{
    if (!towersPaused || panelOpen)
        return;
    ForEachStanding([](const Ref<BaseTower>& tower) { tower->Unfreeze(); });
    towersPaused = false;
}

void TowerManager::OnPanelOpened()
{
    // Set even under an open overlay, where the towers are left alone: if the overlay closes
    // first, ResumeAllTowers sees the panel and keeps them paused.
    panelOpen = true;
    if (!TmOverlayOn())
        PauseAllTowers();
}

void TowerManager::OnPanelClosed()
{
    // Has to be cleared before the call below, which would otherwise refuse. Under an open overlay
    // nothing resumes here; the overlay's closing event does it later.
    panelOpen = false;
    if (!TmOverlayOn())
        ResumeAllTowers();
}

// ---- Sounds ----

void TowerManager::PlayTowerSound(Ref<VelmoEngine::AudioClip> clip)
{
    // A missing clip, source or sound manager means silence, not an error.
    if (IsNone(clip) || IsNone(audioSource) || !SoundManager::get_IsAvailable())
        return;
    if (const Ref<SoundManager> sounds = SoundManager::get_Instance())
        sounds->PlayClip(audioSource, clip, false);
}

// Limits how many shot sounds overlap. A true result has already used up one place, which comes
// back through OnShotSoundEnded when the timer runs out, so a caller should ask only when about to
// play. With a limit of 3, a fourth request inside the window is refused.
bool TowerManager::TryStartShotSound()
{
    if (activeShotSounds >= kShotSoundLimit)
        return false;
    if (shotSoundTimers && nextShotSoundTimer < shotSoundTimers->GetLength())
        if (const Ref<CountdownTimer>& timer = (*shotSoundTimers)[nextShotSoundTimer]; IsSome(timer))
            timer->StartCountdownForced(kShotSoundWindow,
                                        CountdownTimer::Callback::Bind<&TowerManager::OnShotSoundEnded>(Ref<TowerManager>(this)),
                                        true);
    // The timers are used in a ring. All run for the same window, so the one started longest ago
    // ends first, and it is also the next in turn.
    nextShotSoundTimer = (nextShotSoundTimer + 1) % kShotSoundLimit;
    ++activeShotSounds;
    return true;
}

void TowerManager::OnShotSoundEnded()
{
    // The guard keeps the count from going below zero, which would let more sounds through than
    // the limit.
    if (activeShotSounds > 0)
        --activeShotSounds;
}

// ---- Level flow ----

void TowerManager::OnLevelBegun()
{
    const Ref<GameObject> hud = GameObject::Find(VelmoEngine::prelude::Str(ScreenTexts::kHudObjectName));
    popupMenu = IsSome(hud) ? hud->GetComponent<TowerPopupMenu>() : nullptr;
    if (IsNone(popupMenu))
        popupMenu = nullptr;
    // The user-interface camera is the one the popup menu is seen through.
    uiCameraObject = popupMenu && IsSome(popupMenu->menuCamera) ? popupMenu->menuCamera->get_gameObject() : nullptr;
    // Each search starts again at the first tower of its pool. This presumes that no entry in the
    // list is null, which PrepareTowerPools ensures.
    for (int32_t k = 0; k < pools->GetCount(); ++k)
        (*pools)[k]->next = 0;
    usedKinds->Clear();
    // Stays set until OnLevelQuit, so a level begun again without quitting does not introduce
    // towers a second time.
    if (!introDoneThisLevel)
    {
        introDoneThisLevel = true;
        const Ref<LevelsManager> levels = TmLevels();
        const Ref<LevelData::IntList> offered = levels ? levels->GetAvailableItems() : nullptr;
        for (int32_t i = 0; offered && i < offered->GetCount(); ++i)
        {
            const int32_t kind = (*offered)[i];
            // The range test comes first because an offered kind is used as an index into a flag
            // array of kKindCount entries.
            if (kind < 0 || kind >= kKindCount || (*kindIntroduced)[kind])
                continue;
            (*kindIntroduced)[kind] = true;
            // Without an advice manager the loop runs on and marks all remaining new kinds with no
            // card shown. With one, the method leaves after the first new kind, and the others
            // stay unmarked for a later level.
            if (IsSome(adviceManager))
            {
                // The delayed action takes no argument, so the kind waits in this field for
                // ShowIntroduction.
                pendingIntroKind = kind;
                StartCoroutine(CallAfterDelay(kIntroductionDelay,
                                              Action::Bind<&TowerManager::ShowIntroduction>(Ref<TowerManager>(this))));
                return;
            }
        }
    }
    menuEnabled = true;
    RearmTiles();
}

void TowerManager::ShowIntroduction()
{
    if (const Ref<MenuManager> menus = MenuManager::get_Instance())
        menus->set_PopupShown(true);
    // Read and cleared before the card opens, so the field holds a kind only between scheduling
    // and showing.
    const int32_t kind = pendingIntroKind;
    pendingIntroKind = -1;
    if (IsSome(adviceManager))
        adviceManager->ShowTowerCard(kind, Action::Bind<&TowerManager::OnIntroductionClosed>(Ref<TowerManager>(this)),
                                     false);
    if (const Ref<GameManager> game = TmGame())
        game->Pause();
}

void TowerManager::OnIntroductionClosed()
{
    RearmTiles();
    // Saved as soon as the card closes, so the introduction counts as seen even if the level is
    // lost or left afterwards.
    SaveIntroductionFlags();
    const float wait = IsSome(adviceManager) ? adviceManager->GetHideDuration() : 0.0f;
    const Ref<GameManager> game = TmGame();
    if (!game)
        return;
    // Waits until the card has had time to hide. Whether the overlay opens or the game resumes is
    // settled now, at closing, not when the delay ends.
    StartCoroutine(CallAfterDelay(wait, TmOverlayOn() ? Action::Bind<&GameManager::OpenOverlay>(game)
                                                      : Action::Bind<&GameManager::Resume>(game)));
}

Ref<managed::IEnumerator> TowerManager::CallAfterDelay(float seconds, Ref<Action> action)
{
    return managed::New<TowerCallAfterDelay>(seconds, std::move(action));
}

// Gives false for a kind out of range or a missing array, so SaveIntroductionFlags can call it
// before the flags exist and writes 0.
bool TowerManager::IsKindIntroduced(int32_t kind) const
{
    return kindIntroduced && kind >= 0 && kind < kindIntroduced->GetLength() && (*kindIntroduced)[kind];
}

// Writes every kind, not just those changed, and saves the preferences once after the loop.
void TowerManager::SaveIntroductionFlags()
{
    for (int32_t kind = 0; kind < kKindCount; ++kind)
        VelmoEngine::PlayerPrefs::SetInt(IntroKey(kind), IsKindIntroduced(kind) ? 1 : 0);
    VelmoEngine::PlayerPrefs::Save();
}

// Replaces the flags in memory, so marks set since the last save are lost. A kind with no stored
// value, or any value but 1, counts as not introduced.
void TowerManager::LoadIntroductionFlags()
{
    if (!kindIntroduced)
        kindIntroduced = FlagArray::Create(kKindCount);
    for (int32_t kind = 0; kind < kKindCount; ++kind)
        (*kindIntroduced)[kind] = VelmoEngine::PlayerPrefs::GetInt(IntroKey(kind), 0) == 1;
}

// Saves only if lives remain. Otherwise the unsaved marks stay in memory until OnLevelLeft
// overwrites them.
void TowerManager::OnLevelCompleted()
{
    if (LivesController::get_IsAvailable())
        if (const Ref<LivesController> lives = LivesController::get_Instance(); lives && lives->get_Lives() > 0)
            SaveIntroductionFlags();
}

// Returns to the saved state: a kind that was marked but whose card was not closed becomes new
// again, unless a won level has saved it.
void TowerManager::OnLevelLeft()
{
    LoadIntroductionFlags();
}

// Takes the standing towers off the board but keeps the pools, and lets the next level begin with
// an introduction again.
void TowerManager::OnLevelQuit()
{
    ForEachStanding([](const Ref<BaseTower>& tower) { tower->RemoveNow(); });
    HideMenu();
    introDoneThisLevel = false;
}

} // namespace Game
