/*
 * Runs a tower from its building on a slot to its return to the manager's pool. Each frame Update
 * lets UpdateTargeting look for enemies once the firing period is over; the choice goes to
 * FinishTargeting, which shoots through LaunchNext from a ring of reused projectiles. Build resets
 * what an earlier use left behind and Remove undoes its subscription, so the two belong in pairs.
 * Pause and freeze share one flag, while stun, power-up and range display each block firing on
 * their own. The range display is a chain of timer and tween callbacks from ShowRange to
 * HideRange.
 */
#include "Game/Combat/Towers/BaseTower.h"

#include "Game/Board/RotatingTile.h"
#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/BaseEnemyMovement.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Projectiles/Projectile.h"
#include "Game/Combat/Effects/EffectController.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Combat/Towers/TowerLookUps.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/TileSlotController.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/Hud/TowerPopupMenu.h"
#include "Game/Screens/ScreenTexts.h"

#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include "Platform/Managed/Cast.h"

#include <cmath>
#include <limits>
#include <string>

namespace Game {

using managed::Ref;
using VelmoEngine::GameObject;
using VelmoEngine::IsNone;
using VelmoEngine::IsSome;
using VelmoEngine::Vector3;

using namespace tower_look_ups;

namespace base_tower_detail {

Ref<managed::String> BtText(std::string_view text)
{
    return managed::String::FromUtf8(std::string(text));
}

// The tiles carry no type value yet: every tile answers 0, so the tile power-up disables no tower.
int32_t TileTypeOf(const Ref<RotatingTile>& tile)
{
    (void)tile;
    return 0;
}

} // namespace base_tower_detail

using namespace base_tower_detail;

// ---- Engine messages ----

void BaseTower::Awake()
{
    // Recorded here and not in Start, because a slot can build the tower in the frame it is taken,
    // before Start runs, and Build writes these values back.
    const Ref<VelmoEngine::Transform> self = get_transform();
    restScale = self->get_localScale();
    restRotation = self->get_rotation();
}

void BaseTower::Start()
{
    projectilePool = managed::New<ProjectileList>();
    // Build may have run first and made this list already, so an existing one is kept.
    if (!projectilesInFlight)
        projectilesInFlight = managed::New<ProjectileList>();
    CreateProjectiles();
    effects = get_gameObject()->GetComponentInChildren<EffectController>();
    // A missing component is turned into a plain null, so that the simple test below is enough.
    if (IsNone(effects))
        effects = nullptr;
    // The model is the object directly above the effects, and with no effects found it keeps the
    // value it had. Scaling, tweens and the destroy animation all act on it.
    if (effects)
        if (const Ref<VelmoEngine::Transform> parent = effects->get_transform()->get_parent(); IsSome(parent))
            model = parent->get_gameObject();
    // The bag is sized once, here. PlayShotSound therefore checks each drawn index against the
    // sounds present at that time.
    shotSoundBag = managed::New<RandomIndexBag>();
    shotSoundBag->Init(shotSounds ? shotSounds->GetLength() : 0);
    // Level -1 is the tower without upgrades; the first upgrade makes it 0. Texture lists hold the
    // base look first and are therefore read at level + 1.
    level = -1;
    if (IsSome(model))
        restModelScale = model->get_transform()->get_localScale();
    // The timers exist only from here on. A tower built before its Start has none yet, which is
    // why their users test them first.
    displayTimer = get_gameObject()->AddComponent<CountdownTimer>();
    actionTimer = get_gameObject()->AddComponent<CountdownTimer>();
    const Ref<GameObject> hud = GameObject::Find(BtText(ScreenTexts::kHudObjectName));
    if (IsSome(hud))
        if (const Ref<TowerPopupMenu> menu = hud->GetComponent<TowerPopupMenu>(); IsSome(menu))
            popupMenu = menu;
}

void BaseTower::OnEnable()
{
    if (!PowerUpManager::get_IsAvailable())
        return;
    const Ref<PowerUpManager> powerUps = PowerUpManager::get_Instance();
    if (!powerUps)
        return;
    const Ref<BaseTower> self(this);
    using H = PowerUpManager::Handler;
    // Activation of 4 has its own handler, which looks at the tile; the three endings share one.
    // Each registration has its counterpart in OnDisable, and a change here has to be made there
    // too, or handlers pile up as pooled towers are switched on and off.
    powerUps->AddActivatedHandler(0, H::Bind<&BaseTower::OnPowerUpStarted>(self));
    powerUps->AddActivatedHandler(2, H::Bind<&BaseTower::OnPowerUpStarted>(self));
    powerUps->AddActivatedHandler(4, H::Bind<&BaseTower::OnTilePowerUpStarted>(self));
    powerUps->AddFinishedHandler(0, H::Bind<&BaseTower::OnPowerUpEnded>(self));
    powerUps->AddFinishedHandler(2, H::Bind<&BaseTower::OnPowerUpEnded>(self));
    powerUps->AddFinishedHandler(4, H::Bind<&BaseTower::OnPowerUpEnded>(self));
}

void BaseTower::OnDisable()
{
    if (PowerUpManager::get_IsAvailable())
        if (const Ref<PowerUpManager> powerUps = PowerUpManager::get_Instance())
        {
            const Ref<BaseTower> self(this);
            using H = PowerUpManager::Handler;
            powerUps->RemoveActivatedHandler(0, H::Bind<&BaseTower::OnPowerUpStarted>(self));
            powerUps->RemoveActivatedHandler(2, H::Bind<&BaseTower::OnPowerUpStarted>(self));
            powerUps->RemoveActivatedHandler(4, H::Bind<&BaseTower::OnTilePowerUpStarted>(self));
            powerUps->RemoveFinishedHandler(0, H::Bind<&BaseTower::OnPowerUpEnded>(self));
            powerUps->RemoveFinishedHandler(2, H::Bind<&BaseTower::OnPowerUpEnded>(self));
            powerUps->RemoveFinishedHandler(4, H::Bind<&BaseTower::OnPowerUpEnded>(self));
        }
    // The textures belong to one stay on a slot. Remove switches the object off and so leads here,
    // and the next Build brings new ones.
    bodyTextures = nullptr;
    markerTextures = nullptr;
}

void BaseTower::Update()
{
    // While one of these conditions blocks the tower its firing timer stands still too, since only
    // TargetingDue advances it. A pause therefore does not shorten the wait that follows.
    if (built && !paused && !powerUpDisabled && !showingRange && !IsStunned())
        UpdateTargeting();
    // The world rotation is written back each frame, even during a pause, so a tower under a
    // turning parent stays upright.
    if (built)
        get_transform()->set_rotation(restRotation);
}

// ---- Targeting and firing ----

bool BaseTower::TargetingDue()
{
    // Asking advances the timer, so this may be called only once a frame; a second call would make
    // the tower fire too early.
    fireTimer += VelmoEngine::Time::get_deltaTime();
    // With a rate of 2 a pass is due after 0.5 seconds. If the last pass found nobody,
    // searchEveryFrame makes it due at once, so an enemy entering the range is not kept waiting.
    return !(fireTimer < 1.0f / fireRate && !searchEveryFrame);
}

// ChooseNearestToGoal passes the opposite of this answer on: these four types are measured with
// penalize false, the others with true.
bool BaseTower::MeasuredWithoutPenalty(int32_t enemyKind)
{
    return enemyKind == 6 || enemyKind == 7 || enemyKind == 18 || enemyKind == 19;
}

float BaseTower::TargetMeasure(const Ref<BaseEnemy>& enemy, bool penalize) const
{
    const Ref<BaseEnemyMovement>& movement = enemy->get_Movement();
    // An enemy without its walk counts as farthest.
    if (IsNone(movement))
        return std::numeric_limits<float>::max();
    // The tower's own kind goes along, so the same enemy can measure differently for different
    // towers.
    return movement->DistanceToGoal(penalize, kind);
}

// Null, when there is no enemy manager, and an empty list mean the same to the callers: nobody to
// shoot at, and a new search next frame.
Ref<BaseTower::EnemyList> BaseTower::EnemiesInRange()
{
    if (!EnemyManager::get_IsAvailable())
        return nullptr;
    const Ref<EnemyManager> enemies = EnemyManager::get_Instance();
    return enemies ? enemies->GetEnemiesInRange(get_transform()->get_position(), range) : nullptr;
}

Ref<BaseEnemy> BaseTower::ChooseNearestToGoal(const Ref<EnemyList>& candidates) const
{
    // The first usable enemy is taken whatever its measure, so even one without its walk is chosen
    // when it is alone. The starting measure of 0 is not compared before that. Measures of 7, 4
    // and 4 choose the second enemy.
    Ref<BaseEnemy> best;
    float bestMeasure = 0.0f;
    for (int32_t i = 0; candidates && i < candidates->GetCount(); ++i)
    {
        const Ref<BaseEnemy>& enemy = (*candidates)[i];
        if (IsNone(enemy))
            continue;
        const float measure = TargetMeasure(enemy, !MeasuredWithoutPenalty(enemy->enemyType));
        // Strictly smaller: ties keep the earlier enemy.
        if (!best || measure < bestMeasure)
        {
            best = enemy;
            bestMeasure = measure;
        }
    }
    return best;
}

void BaseTower::FinishTargeting(const Ref<EnemyList>& found, Ref<BaseEnemy> chosen)
{
    // Depends on who was in range, not on who was chosen. A tower that found only enemies it may
    // not shoot waits a full period before looking again.
    searchEveryFrame = !found || found->GetCount() == 0;
    // Stored before Shoot, because LaunchNext reads its aim from the field through GetTarget.
    target = std::move(chosen);
    if (target)
        Shoot();
    // Set to 0 whether a shot was fired or not. Time beyond the period is dropped and not credited
    // to the next shot.
    fireTimer = 0.0f;
}

void BaseTower::UpdateTargeting()
{
    if (!TargetingDue())
        return;
    // Cleared only when a pass is due; between passes the field still names the last target.
    target = nullptr;
    const Ref<EnemyList> found = EnemiesInRange();
    FinishTargeting(found, ChooseNearestToGoal(found));
}

Ref<BaseEnemy> BaseTower::GetTarget() const
{
    return managed::As<BaseEnemy>(target);
}

// Answers null for a pool not made yet, an index outside it and an entry that is no Projectile, so
// the loops over the pool need no checks of their own.
Ref<Projectile> BaseTower::GetPoolProjectile(int32_t index) const
{
    if (!projectilePool || index < 0 || index >= projectilePool->GetCount())
        return nullptr;
    return managed::As<Projectile>((*projectilePool)[index]);
}

void BaseTower::CreateProjectiles()
{
    // The pool of these kinds stays empty, so LaunchNext answers false for them and the base Shoot
    // does nothing.
    if (kind == 4 || kind == 7 || kind == 8)
        return;
    const std::string name =
        std::string(CombatStrings::kProjectilePrefabFolder) + (projectileKey ? projectileKey->ToUtf8() : std::string());
    const Ref<GameObject> prefab = managed::As<GameObject>(VelmoEngine::Resources::Load(managed::String::FromUtf8(name)));
    // A prefab without the component counts as missing: the error is logged once and the pool
    // stays empty, rather than being filled with entries that cannot fly.
    if (!prefab || !prefab->GetComponent<Projectile>())
    {
        VelmoEngine::Debug::LogError(std::string(CombatStrings::kTowerNoProjectile) + name);
        return;
    }
    for (int32_t i = 0; i < kProjectileCount; ++i)
    {
        const Ref<GameObject> copy = managed::As<GameObject>(VelmoEngine::Object::Instantiate(prefab));
        // Stopping here leaves a shorter pool, which LaunchNext can handle because it works with
        // the actual count and not with kProjectileCount.
        if (!copy)
            return;
        copy->get_transform()->set_parent(get_transform());
        projectilePool->Add(Ref<VelmoEngine::MonoBehaviour>(copy->GetComponent<Projectile>()));
        copy->SetActive(false);
    }
}

bool BaseTower::LaunchNext()
{
    const int32_t count = projectilePool ? projectilePool->GetCount() : 0;
    const Ref<BaseEnemy> at = GetTarget();
    if (count == 0 || !at)
        return false;
    // The position outlives a single use of the tower, so it is brought back into the pool before
    // it serves as an index.
    if (nextProjectile >= count)
        nextProjectile = 0;
    const Ref<Projectile> projectile = GetPoolProjectile(nextProjectile);
    if (projectile)
    {
        // Nothing checks whether the projectile is still flying. When shots come faster than they
        // land, the ring comes round and the same projectile stands in the list twice.
        projectilesInFlight->Add(Ref<VelmoEngine::MonoBehaviour>(projectile));
        projectile->get_gameObject()->SetActive(true);
        projectile->Launch(Ref<BaseTower>(this), at, get_transform()->get_position(), projectileSpeed);
    }
    // Moves on even if the entry was unusable, so one bad entry does not block the ring. With
    // fifteen projectiles, position 14 is followed by 0.
    nextProjectile = (nextProjectile + 1) % count;
    return true;
}

void BaseTower::PlayShotSound()
{
    if (!shotSounds || shotSounds->GetLength() == 0 || !shotSoundBag)
        return;
    const int32_t index = shotSoundBag->Next();
    if (index < 0 || index >= shotSounds->GetLength())
        return;
    if (const Ref<SoundManager> sounds = Sounds())
        sounds->Play(get_TowerAudio(), (*shotSounds)[index]);
}

void BaseTower::PlayLevelEffect()
{
    if (effectPrefix && effectPrefix->GetLength() > 0 && IsSome(effects))
        effects->Play(LevelEffectName(effectPrefix, level), true);
}

void BaseTower::Shoot()
{
    if (!LaunchNext())
        return;
    if (shotSounds && shotSounds->GetLength() > 0)
    {
        // Only kind 0 goes through the limiter shared by all towers; without a manager it stays
        // silent. The limiter is asked only when there are sounds, so a mute tower uses up none of
        // its places.
        const Ref<TowerManager> towers = kind == 0 ? Towers() : nullptr;
        if (kind != 0 || (towers && towers->TryStartShotSound()))
            PlayShotSound();
    }
    // Also plays when the limiter refused the sound; only a launch that did not happen leaves it
    // out.
    PlayLevelEffect();
}

// ---- Building and levels ----

void BaseTower::Build(Ref<TextureArray> bodies, Ref<TextureArray> markers)
{
    built = true;
    boostedByPowerUp = false;
    showingRange = false;
    if (IsSome(rangeIndicator))
        rangeIndicator->SetActive(false);
    level = -1;
    const Ref<TowerManager> towers = Towers();
    // An unknown kind's cost reads -1; nothing was paid for it.
    const int32_t cost = towers ? towers->GetBuildCost(kind) : 0;
    // The sum SellValue works from. Unknown kinds start at 0, so the -1 cannot turn into a
    // negative sell value.
    invested = cost > 0 ? static_cast<float>(cost) : 0.0f;
    if (!projectilesInFlight)
        projectilesInFlight = managed::New<ProjectileList>();
    // A pooled tower may still list projectiles from its last stay.
    projectilesInFlight->Clear();
    bodyTextures = std::move(bodies);
    markerTextures = std::move(markers);
    const bool hasMarkers = markerTextures && markerTextures->GetLength() > 0;
    if (IsSome(upgradeMarker))
        upgradeMarker->SetActive(hasMarkers);
    if (towers)
    {
        range = towers->GetRange(kind, -1);
        fireRate = towers->GetFireRate(kind);
        projectileSpeed = towers->GetProjectileSpeed(kind);
    }
    const Ref<VelmoEngine::Transform> self = get_transform();
    // A previous stay may have scaled the tower in RefreshLevel or the model in ScaleModel, so
    // both return to their recorded rest size.
    self->set_localScale(restScale);
    self->set_rotation(restRotation);
    if (IsSome(model))
        model->get_transform()->set_localScale(restModelScale);
    // Half the depth to the anchor comes forward, so the tower sorts over its slot.
    if (IsSome(anchor))
    {
        const Ref<VelmoEngine::Transform> parent = self->get_parent();
        self->set_parent(nullptr);
        // With the tower at depth 2 and the anchor at 6 the difference is -4, half of it is added,
        // and the tower ends at depth 0.
        const Vector3 d = Vector3::op_Subtraction(self->get_position(), anchor->get_transform()->get_position());
        Vector3 p = self->get_position();
        p.z += d.z / 2.0f;
        self->set_position(p);
        self->set_parent(parent);
    }
    RefreshUpgradeOffer(false);
    // Remove takes this subscription back. A second Build without a Remove in between would
    // subscribe the tower twice.
    if (const Ref<CoinsCounter> coins = get_Wallet())
        coins->add_CoinsChanged(managed::Func<void()>::Bind<&BaseTower::OnWalletChanged>(Ref<BaseTower>(this)));
    if (IsSome(effects))
        effects->ShowStaticFrame(LevelEffectName(effectPrefix, -1));
    SetTexture(bodyObject, bodyTextures, 0);
    if (hasMarkers)
        SetTexture(upgradeMarker, markerTextures, 0);
    // A tower built while an overlay is open was not there when the others were paused, so it has
    // to pause itself. This comes last, when the tower is fully set up.
    if (GameManager::get_Exists())
        if (const Ref<GameManager> game = GameManager::get_Instance(); game && game->IsOverlayOpen())
            Pause();
}

void BaseTower::Upgrade(int32_t price)
{
    if (level < kMaxLevel)
    {
        // Raised before RefreshLevel, which reads range, textures and scale for the level the
        // field holds.
        ++level;
        RefreshLevel();
    }
    // Added to what the tower has cost so far: 30 for building and 15 for the first upgrade make
    // 45, which sells for 33.
    invested += static_cast<float>(price);
    OnWalletChanged();
}

void BaseTower::SetLevel(int32_t newLevel)
{
    level = newLevel;
    RefreshLevel();
    // Summed in 64 bits, so that several large prices cannot overflow on the way.
    int64_t sum = 0;
    if (const Ref<TowerManager> towers = Towers())
        for (int32_t i = 0; i <= newLevel; ++i)
            sum += towers->GetUpgradeCost(kind, i);
    // Replaces the sum instead of adding to it, and the build cost is not part of it. Upgrade
    // prices of 15 and 25 give 40 at level 1; level -1 gives 0, as the loop does not run.
    invested = static_cast<float>(sum);
    OnWalletChanged();
}

void BaseTower::SetTexture(const Ref<GameObject>& object, const Ref<TextureArray>& textures, int32_t index)
{
    // An index past the end is normal, as when a tower has fewer textures than levels: the object
    // keeps the texture it shows.
    if (!textures || index < 0 || index >= textures->GetLength())
        return;
    if (const Ref<VelmoEngine::Material> material = RendererMaterial(object))
        material->set_mainTexture((*textures)[index]);
}

void BaseTower::RefreshLevel()
{
    if (const Ref<TowerManager> towers = Towers())
        range = towers->GetRange(kind, level);
    if (IsSome(effects))
        effects->ShowStaticFrame(LevelEffectName(effectPrefix, level));
    // A hidden indicator can be skipped, because ShowRange sets the texture for the current level
    // when it opens.
    if (IsSome(rangeIndicator) && rangeIndicator->get_activeSelf())
        SetTexture(rangeIndicator, rangeTextures, level + 1);
    SetTexture(bodyObject, bodyTextures, level + 1);
    SetTexture(upgradeMarker, markerTextures, level + 1);
    if (level > 0 && levelScales && level + 1 < levelScales->GetLength())
    {
        const Ref<VelmoEngine::Transform> self = get_transform();
        // Multiplies the scale the tower has now, so the factors of successive upgrades build on
        // each other until Build restores the rest scale. A scale of 0.5 with a factor of 1.2
        // becomes 0.6.
        self->set_localScale(Vector3::op_Multiply(self->get_localScale(), (*levelScales)[level + 1]));
    }
    if (IsSome(upgradeSound))
        if (const Ref<SoundManager> sounds = Sounds())
            sounds->PlayOneShotDefault(upgradeSound);
    // FindTile logs an error if no tile is above the tower, so changing the level of a tower that
    // stands off the board leaves that line in the log.
    if (const Ref<RotatingTile> tile = FindTile())
        if (IsSome(tile->buildSlot))
            tile->buildSlot->RaiseTowerUpgraded();
}

void BaseTower::RefreshUpgradeOffer(bool playSound)
{
    const Ref<TowerManager> towers = Towers();
    if (!towers)
        return;
    const int32_t next = level + 1;
    // With two upgrades, level 1 gives next = 2 and there is nothing left to offer.
    if (next >= towers->GetUpgradeCount(kind))
        return;
    const int32_t price = towers->GetUpgradeCost(kind, next);
    if (playSound)
        if (const Ref<CoinsCounter> coins = get_Wallet(); coins && coins->CanAfford(price))
            towers->PlayTowerSound(upgradeReadySound);
}

int32_t BaseTower::SellValue() const
{
    return TowerManager::SellValueOf(invested);
}

int32_t BaseTower::get_InvestedCoins() const
{
    // A sum beyond the integer range ends at its limit, where a plain cast would be undefined.
    return VelmoEngine::detail::SaturatingToInt32(static_cast<double>(invested));
}

// ---- Pause and freeze ----

void BaseTower::HoldAll(bool hold, bool freeze)
{
    // One flag serves pause and freeze and counts nothing: a single resumption of either sort ends
    // both.
    paused = hold;
    // Only active projectiles are told; those waiting in the pool are switched off and have no
    // flight to halt.
    for (int32_t i = 0; projectilePool && i < projectilePool->GetCount(); ++i)
        if (const Ref<Projectile> projectile = GetPoolProjectile(i);
            IsSome(projectile) && projectile->get_gameObject()->get_activeSelf())
        {
            // The one place where freeze and pause differ: it decides which pair of calls the
            // projectiles get. Timers, effects, audio and tweens are treated alike.
            if (freeze)
                hold ? projectile->OnFreezeStarted() : projectile->OnFreezeEnded();
            else
                hold ? projectile->Pause() : projectile->Resume();
        }
    if (IsSome(displayTimer))
    {
        if (hold)
            displayTimer->Pause();
        else
            displayTimer->Resume();
    }
    if (IsSome(actionTimer))
    {
        if (hold)
            actionTimer->Pause();
        else
            actionTimer->Resume();
    }
    // A stun lasts its time of play: its countdown waits with the tower.
    if (IsSome(stunTimer))
    {
        if (hold)
            stunTimer->Pause();
        else
            stunTimer->Resume();
    }
    if (effectPrefix && effectPrefix->GetLength() > 0 && IsSome(effects))
    {
        if (hold)
            effects->PauseCurrent();
        else
            effects->ResumeCurrent();
    }
    const Ref<VelmoEngine::AudioSource> audio = get_TowerAudio();
    if (IsSome(audio) && audio->get_isPlaying())
    {
        if (hold)
            audio->Pause();
        else
        {
            const float time = audio->get_time();
            audio->Play();
            audio->set_time(time);
        }
    }
    if (IsSome(model))
    {
        // The fades of the range display run as tweens on the model as well, so they halt together
        // with displayTimer and the two stay in step.
        if (hold)
            Tween::Tweener::Pause(model);
        else
            Tween::Tweener::Resume(model);
    }
}

void BaseTower::Pause() { HoldAll(true, false); }
void BaseTower::Resume() { HoldAll(false, false); }
void BaseTower::Freeze() { HoldAll(true, true); }
void BaseTower::Unfreeze() { HoldAll(false, true); }

// ---- Leaving play ----

void BaseTower::Remove(bool returnProjectiles)
{
    // Cleared so that the next user of this pooled tower does not inherit them. With built false,
    // Update neither aims nor turns the tower any more.
    paused = false;
    built = false;
    powerUpDisabled = false;
    boostedByPowerUp = false;
    EndStun();
    if (returnProjectiles)
        ReturnAllProjectiles();
    if (const Ref<CoinsCounter> coins = get_Wallet())
        coins->remove_CoinsChanged(managed::Func<void()>::Bind<&BaseTower::OnWalletChanged>(Ref<BaseTower>(this)));
    const Ref<TowerManager> towers = Towers();
    if (towers)
    {
        // Back under the manager, where PrepareTowerPools keeps waiting towers, so the tower no
        // longer moves with or depends on its tile.
        get_transform()->set_parent(towers->get_transform());
        get_transform()->set_localPosition(Vector3());
    }
    // Stopped so that no pending callback, such as the end of a range display, reaches a tower
    // that already waits in the pool or stands elsewhere.
    if (IsSome(displayTimer))
        displayTimer->Stop();
    if (IsSome(actionTimer))
        actionTimer->Stop();
    if (IsSome(stunTimer))
        stunTimer->Stop();
    if (IsSome(model))
        Tween::Tweener::Stop(model);
    // Listeners hear of the return after the state is reset but while the object is still active.
    // Switching it off comes last and also leads to OnDisable, which drops the power-up handlers.
    if (towers)
        towers->NotifyTowerReturned(Ref<BaseTower>(this));
    get_gameObject()->SetActive(false);
}

void BaseTower::RemoveNow()
{
    Remove(true);
}

void BaseTower::ReturnAllProjectiles()
{
    // Goes through the pool and not through projectilesInFlight, which can name a projectile twice
    // and which ReturnProjectile shortens.
    for (int32_t i = 0; projectilePool && i < projectilePool->GetCount(); ++i)
        if (const Ref<Projectile> projectile = GetPoolProjectile(i); IsSome(projectile))
            projectile->ReturnToTower();
}

void BaseTower::ReturnProjectile(Ref<VelmoEngine::MonoBehaviour> projectile)
{
    // The list is missing until Start or Build has run.
    if (projectilesInFlight)
        projectilesInFlight->Remove(projectile);
}

void BaseTower::DestroyByEnemy()
{
    // Without a model or its animation nothing happens at all: the tower keeps standing and
    // firing. Both checks therefore come before the first change.
    if (IsNone(model))
        return;
    const Ref<VelmoEngine::Animation> animation = model->GetComponent<VelmoEngine::Animation>();
    if (IsNone(animation))
        return;
    // The menu is closed only if it is open for this tower's own slot; one opened on another slot
    // stays.
    if (IsSome(popupMenu) && popupMenu->IsOpen() && IsSome(popupMenu->target))
        if (const Ref<BuildSlot> slot = get_BuildSlot(); slot && slot->owner == popupMenu->target)
            popupMenu->Hide();
    if (SFXManager::get_IsAvailable())
        if (const Ref<SFXManager> sfx = SFXManager::get_Instance())
            destroySoundInstance = sfx->PlayAt(kDestroyEffectKind, get_transform()->get_position(), false);
    const Ref<TowerManager> towers = Towers();
    // The build menu stays off while the animation runs; FinishDestroyByEnemy switches it on
    // again.
    if (towers)
        towers->DisableMenu();
    const Ref<managed::String> clip = BtText(CombatStrings::kTowerDestroyClip);
    animation->Play(clip);
    const Ref<VelmoEngine::AnimationClip> played = animation->GetClip(clip);
    // A missing clip gives a length of 0, and the countdown still leads to the removal.
    const float length = IsSome(played) ? played->get_length() : 0.0f;
    if (IsSome(actionTimer))
        actionTimer->StartCountdownForced(
            length, CountdownTimer::Callback::Bind<&BaseTower::FinishDestroyByEnemy>(Ref<BaseTower>(this)), true);
}

void BaseTower::FinishDestroyByEnemy()
{
    if (const Ref<TowerManager> towers = Towers())
        towers->EnableMenu();
    if (const Ref<BuildSlot> slot = get_BuildSlot())
    {
        // The slot is emptied and shown first, so it is free for building again by the time
        // RemoveNow reports the return.
        slot->Clear();
        slot->Show();
    }
    RemoveNow();
}

void BaseTower::Stun(float seconds)
{
    // Made at the first stun and kept for later ones, so towers that are never stunned carry no
    // such timer.
    if (IsNone(stunTimer))
        stunTimer = get_gameObject()->AddComponent<CountdownTimer>();
    if (IsSome(stunTimer))
        stunTimer->StartCountdownForced(seconds, CountdownTimer::Callback::Bind<&BaseTower::EndStun>(Ref<BaseTower>(this)),
                                        true);
}

void BaseTower::EndStun()
{
    // Serves both as the countdown's callback and as a way for Remove to end a stun early; a tower
    // never stunned has nothing to stop.
    if (IsSome(stunTimer))
        stunTimer->Stop();
}

bool BaseTower::IsStunned() const
{
    // The running countdown is itself the stunned state. There is no separate flag that could
    // disagree with it.
    return IsSome(stunTimer) && stunTimer->get_IsRunning();
}

// ---- Range display ----

void BaseTower::ShowRange(float duration)
{
    displayDuration = duration;
    // Too short a time is only reported; the display still goes ahead.
    if (duration - 2.0f * fadeTime <= 0.0f)
        VelmoEngine::Debug::LogError(BtText(CombatStrings::kRangeTooShort));
    // Update does not aim while this is set, so the tower holds its fire until HideRange clears
    // it.
    showingRange = true;
    if (IsSome(displayTimer))
        displayTimer->StartCountdownForced(
            fadeTime, CountdownTimer::Callback::Bind<&BaseTower::OnRangeFadedIn>(Ref<BaseTower>(this)), true);
    // Has to be read before the model shrinks below, since FadeOutRange and HideRange return to
    // this size.
    displayModelScale = IsSome(model) ? model->get_transform()->get_localScale() : Vector3();
    // The pulses share a fraction of the whole time. For 4 seconds, a fraction of 0.5 and two
    // pulses, each lasts 1 second; with no pulses the period is 0 and no division takes place.
    pulsePeriod = pulseCount > 0 ? pulseFraction * duration / static_cast<float>(pulseCount) : 0.0f;
    pulsesDone = 0;
    if (IsSome(model))
    {
        Tween::Tweener::Stop(model);
        ScaleModel(Vector3::op_Multiply(displayModelScale, shrinkFactor));
    }
    if (IsSome(rangeIndicator))
    {
        rangeIndicator->SetActive(true);
        SetTexture(rangeIndicator, rangeTextures, level + 1);
    }
    // Made invisible at once, so the indicator does not flash at its old alpha before the fade in
    // begins.
    SetRangeColour(0.0f);
    TweenRangeValue(0.0f, 1.0f, fadeTime, CombatStrings::kSetRangeAlpha, {});
}

void BaseTower::OnRangeFadedIn()
{
    // Waits for what the two fades and the pulses leave over. Of 4 seconds with fades of 0.5 and
    // two pulses of 1, that is 4 - 1 - 2 = 1 second.
    if (IsSome(displayTimer))
        displayTimer->StartCountdownForced(
            displayDuration - 2.0f * fadeTime - pulsePeriod * static_cast<float>(pulseCount),
            CountdownTimer::Callback::Bind<&BaseTower::PulseRange>(Ref<BaseTower>(this)), true);
}

void BaseTower::PulseRange()
{
    // Called first by the timer and then by each pulse as it finishes, so it counts its own
    // rounds. With a pulse count of 0 it goes straight to the fade out.
    if (pulsesDone < pulseCount)
    {
        if (IsSome(model))
            Tween::Tweener::Stop(model);
        TweenRangeValue(1.0f, 0.0f, pulsePeriod, CombatStrings::kSetRangePulse, CombatStrings::kPulseRange);
        ++pulsesDone;
    }
    else
        FadeOutRange();
}

void BaseTower::FadeOutRange()
{
    if (IsSome(model))
    {
        // Must come before the two tweens started below: both run on the model, and a later stop
        // would end them too.
        Tween::Tweener::Stop(model);
        ScaleModel(displayModelScale);
    }
    TweenRangeValue(1.0f, 0.0f, fadeTime, CombatStrings::kSetRangeAlpha, {});
    // Runs as long as the fade, so the indicator is switched off when it has become invisible.
    if (IsSome(displayTimer))
        displayTimer->StartCountdownForced(fadeTime,
                                           CountdownTimer::Callback::Bind<&BaseTower::HideRange>(Ref<BaseTower>(this)), true);
}

void BaseTower::HideRange()
{
    if (IsSome(model))
    {
        Tween::Tweener::Stop(model);
        // Written directly, so the model has its exact size again even if the scaling tween was
        // cut short.
        model->get_transform()->set_localScale(displayModelScale);
    }
    SetRangeColour(0.0f);
    if (IsSome(rangeIndicator))
        rangeIndicator->SetActive(false);
    showingRange = false;
}

void BaseTower::SetRangeColour(float alpha)
{
    if (const Ref<VelmoEngine::Material> material = RendererMaterial(rangeIndicator))
        material->set_color(VelmoEngine::Color(1.0f, 1.0f, 1.0f, alpha));
}

void BaseTower::SetRangeAlpha(float alpha)
{
    SetRangeColour(alpha);
}

void BaseTower::SetRangePulse(float t)
{
    // The pulse runs t from 1 to 0, and the alpha goes from 1 to 0 at t = 0.5 and back to 1. It
    // starts and ends fully visible, so pulses join each other and the fade out without a jump.
    SetRangeColour(std::fabs(std::sin(3.14159274f * t) - 1.0f));
}

void BaseTower::ScaleModel(Vector3 scale)
{
    using namespace Tween::Params;
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kSize, scale);
    // The same time as the fades of the range, so shrinking and growing back go along with them.
    Tween::Table::Write(table, kDuration, fadeTime);
    Tween::Table::Write(table, kEasing, Tween::Tweener::EaseType::BounceOut);
    Tween::Tweener::ScaleTo(model, table);
}

void BaseTower::TweenRangeValue(float from, float to, float time, std::string_view onStep, std::string_view onFinish)
{
    // The model carries the tween, so without one no step or finish callback comes.
    if (IsNone(model))
        return;
    using namespace Tween::Params;
    // The callbacks go to the tower's own object, where the methods live, although the tween runs
    // on the model.
    const Ref<managed::Object> self(get_gameObject());
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kOrigin, from);
    Tween::Table::Write(table, kToward, to);
    Tween::Table::Write(table, kDuration, time);
    Tween::Table::Set(table, kOnStep, Tween::Table::Key(std::string(onStep).c_str()));
    Tween::Table::Set(table, kOnStepHost, self);
    if (!onFinish.empty())
    {
        Tween::Table::Set(table, kOnFinish, Tween::Table::Key(std::string(onFinish).c_str()));
        Tween::Table::Set(table, kOnFinishHost, self);
    }
    Tween::Tweener::ValueTo(model, table);
}

// ---- Tile, accessors ----

Ref<RotatingTile> BaseTower::FindTile()
{
    // Starts at the parent and climbs, so the nearest tile wins and a tile on the tower's own
    // object is not considered.
    for (Ref<VelmoEngine::Transform> up = get_transform()->get_parent(); IsSome(up); up = up->get_parent())
        if (const Ref<RotatingTile> tile = up->get_gameObject()->GetComponent<RotatingTile>(); IsSome(tile))
            return tile;
    VelmoEngine::Debug::LogError(BtText(CombatStrings::kTowerNoTile));
    return nullptr;
}

void BaseTower::OnTilePowerUpStarted()
{
    // FindTile reports a missing tile itself; the tower is then simply left enabled.
    if (const Ref<RotatingTile> tile = FindTile(); tile && TileTypeOf(tile) == kTowerFreeTileType)
        powerUpDisabled = true;
}

Ref<BuildSlot> BaseTower::get_Slot() const
{
    return get_BuildSlot();
}

void BaseTower::set_Slot(Ref<BuildSlot> standsOn)
{
    set_BuildSlot(std::move(standsOn));
}

Ref<BuildSlot> BaseTower::get_BuildSlot() const
{
    // The field holds a more general type, so the slot is cast back with each reading.
    return managed::As<BuildSlot>(buildSlot);
}

void BaseTower::set_BuildSlot(Ref<BuildSlot> standsOn)
{
    buildSlot = std::move(standsOn);
}

Ref<CoinsCounter> BaseTower::get_Wallet()
{
    // Looked up on first use and again if the counter found earlier is gone. Callers get null when
    // there is none, and each of them tests for it.
    if (IsNone(wallet) && HudReferences::get_IsAvailable())
        if (const Ref<HudReferences> hud = HudReferences::get_Instance())
            wallet = hud->GetCoinsCounter();
    return IsSome(wallet) ? wallet : nullptr;
}

Ref<VelmoEngine::AudioSource> BaseTower::get_TowerAudio()
{
    if (IsNone(audioSource))
    {
        audioSource = get_gameObject()->GetComponent<VelmoEngine::AudioSource>();
        // Asking for the audio source creates it if the object has none, so even a pause can add
        // the component.
        if (IsNone(audioSource))
            audioSource = get_gameObject()->AddComponent<VelmoEngine::AudioSource>();
    }
    return audioSource;
}

} // namespace Game
