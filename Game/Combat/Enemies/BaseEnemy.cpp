#include "Game/Combat/Enemies/BaseEnemy.h"

#include "Game/Board/RotatingTile.h"
#include "Game/Board/SceneObjectManager.h"
#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/PathMarker.h"
#include "Game/Screens/Hud/HudReferences.h"

#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Rendering/Material.h"
#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include <algorithm>
#include <string>

namespace Game {

using managed::Ref;
using VelmoEngine::Color;
using VelmoEngine::Vector3;

namespace BaseEnemyLocal {

namespace S = CombatStrings;

Ref<managed::String> BeText(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

bool BeIsNamed(const Ref<managed::String>& name, std::string_view text)
{
    return name && name->ToUtf8() == text;
}

Ref<SFXManager> BeEffects()
{
    return SFXManager::get_IsAvailable() ? SFXManager::get_Instance() : nullptr;
}

Ref<EnemyManager> BeEnemies()
{
    return EnemyManager::get_IsAvailable() ? EnemyManager::get_Instance() : nullptr;
}

Ref<LivesController> BeLives()
{
    return LivesController::get_IsAvailable() ? LivesController::get_Instance() : nullptr;
}

// Stops the instance in the slot (released now, or left to finish) and empties the slot.
void BeStopSlot(int32_t kind, int32_t& slot, bool releaseNow)
{
    if (slot == -1)
        return;
    if (const Ref<SFXManager> fx = BeEffects())
        fx->Stop(kind, slot, releaseNow);
    slot = -1;
}

Vector3 BeOffset(Vector3 a, float dx, float dy, float dz)
{
    return Vector3(a.x + dx, a.y + dy, a.z + dz);
}

Vector3 BeLerp(Vector3 a, Vector3 b, float t)
{
    return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

float BeClamp(float v, float lo, float hi)
{
    return std::min(std::max(v, lo), hi);
}

void BeTweens(const Ref<VelmoEngine::GameObject>& target, int32_t action)
{
    if (!VelmoEngine::IsSome(target))
        return;
    if (action == 0)
        Tween::Tweener::Pause(target);
    else if (action == 1)
        Tween::Tweener::Resume(target);
    else
        Tween::Tweener::Stop(target);
}

} // namespace BaseEnemyLocal

using namespace BaseEnemyLocal;

BaseEnemy::BaseEnemy() = default;

// ---- Engine messages ----

void BaseEnemy::Awake()
{
    const Ref<VelmoEngine::Transform> self = get_transform();
    if (VelmoEngine::IsSome(healthBar))
        healthBarScaleX = healthBar->get_transform()->get_localScale().x;
    restRotation = self->get_rotation();
    if (VelmoEngine::IsSome(body))
        movement = body->GetComponent<BaseEnemyMovement>();
    if (movement)
        movement->SetHasVerticalClips(hasVerticalClips);
    TakeTransforms();
    if (HudReferences::get_IsAvailable())
        if (const Ref<HudReferences> hud = HudReferences::get_Instance())
            coinCounter = hud->GetCoinsCounter();
    maxTintDrop = std::max({1.0f - freezeTint.r, 1.0f - freezeTint.g, 1.0f - freezeTint.b});
    if (VelmoEngine::IsSome(targetPoint))
        targetPointRest = targetPoint->get_transform()->get_localPosition();
    if (VelmoEngine::IsSome(rewardLabel))
        rewardLabelRest = rewardLabel->get_transform()->get_localPosition();
    const Ref<VelmoEngine::GameObject> go = get_gameObject();
    freezeTimer = go->AddComponent<CountdownTimer>();
    chillTimer = go->AddComponent<CountdownTimer>();
    dotTimer = go->AddComponent<CountdownTimer>();
    removeTimer = go->AddComponent<CountdownTimer>();
    deathAnimTimer = go->AddComponent<CountdownTimer>();
    vanishTimer = go->AddComponent<CountdownTimer>();
    slowTimer = go->AddComponent<CountdownTimer>();
    boostTimer = go->AddComponent<CountdownTimer>();
    effectController = go->GetComponent<EffectController>();
    if (!VelmoEngine::IsSome(effectController))
        effectController = go->GetComponentInChildren<EffectController>();
    if (VelmoEngine::IsSome(effectController))
    {
        spriteRenderer = VelmoEngine::As<VelmoEngine::Renderer>(effectController->get_renderer());
        const Ref<VelmoEngine::Material> material =
            VelmoEngine::IsSome(spriteRenderer) ? spriteRenderer->get_material() : nullptr;
        hasColour = VelmoEngine::IsSome(material) && material->HasProperty(BeText(S::kEnemyColour));
        if (hasColour)
            restColor = material->GetColor(BeText(S::kEnemyColour));
    }
    using namespace Tween::Params;
    rewardTween = managed::New<managed::Hashtable>();
    Tween::Table::Write(rewardTween, kDuration, 0.66f);
    Tween::Table::Write(rewardTween, kPlace, Vector3());
    Tween::Table::Set(rewardTween, kOnFinish, BeText(S::kEnemyOnResetReward));
    Tween::Table::Set(rewardTween, kOnFinishHost, Ref<managed::Object>(go));
}

void BaseEnemy::Update()
{
    Move();
    if (alive && !dead && !paused && burning)
        TakeDamage(burnDamagePerSecond * VelmoEngine::Time::get_deltaTime(), lastDamageSource);
    if (alive)
        get_transform()->set_rotation(restRotation);
    if (alive && finished && AreAttachedEffectsFinished())
        Deactivate();
}

void BaseEnemy::Move()
{
    if (alive && !waiting && !dead && !paused && !frozenTimed && !freezeHeld && !stopped && movement)
        movement->Step();
}

// ---- Spawn and routes ----

void BaseEnemy::Spawn(Ref<Waypoints> route, Ref<managed::String> key, int32_t waveTag)
{
    (void)waveTag;
    if (alive)
        return;
    TakeTransforms();
    const Ref<VelmoEngine::Transform> self = rootTransform;
    self->set_parent(nullptr);
    self->set_rotation(restRotation);
    statKey = std::move(key);
    if (baseScaleX == 0.0f)
        baseScaleX = self->get_localScale().x;
    if (VelmoEngine::IsSome(rewardLabel))
        rewardLabel->get_gameObject()->SetActive(false);
    const Ref<EnemyManager> enemies = BeEnemies();
    speed = enemies ? enemies->GetEnemySpeed(enemyType, statKey) : 0.0f;
    if (movement && route && route->GetLength() >= 2)
        movement->Init(route, speed);
    reward = enemies ? enemies->GetEnemyReward(enemyType, statKey) : 0;
    if (VelmoEngine::IsSome(targetPoint))
        targetPoint->get_transform()->set_localPosition(targetPointRest);
    maxHealth = health = enemies ? enemies->GetEnemyHealth(enemyType, statKey) : 0.0f;
    armour = enemies ? enemies->GetEnemyArmour(enemyType, statKey) : 0.0f;
    EndBoost();
    ResetFreezeFactor();
    if (VelmoEngine::IsSome(healthBar))
    {
        Vector3 scale = healthBar->get_transform()->get_localScale();
        scale.x = healthBarScaleX;
        healthBar->get_transform()->set_localScale(scale);
    }
    SetAlpha(1.0f);
    frozen = frozenTimed = freezeHeld = stopped = freezing = waiting = burning = dead = paused = reachedGoal = false;
    finished = false;
    alive = true;
    if (VelmoEngine::IsSome(effectController))
    {
        effectController->Play(BeText(S::kEnemyClipWalk), true);
        if (hasColour)
            SetColour(restColor);
    }
}

void BaseEnemy::SpawnPlaced(Vector3 position, Ref<VelmoEngine::Transform> parent, int32_t index,
                            Ref<PathMarker> from, Ref<Waypoints> route, Ref<managed::String> key, int32_t waveTag)
{
    Spawn(route, std::move(key), waveTag);
    if (enemyType == 6 || enemyType == 7 || enemyType == 18 || enemyType == 19)
        index = 1;
    if (alive && movement)
        movement->PlaceAt(position, std::move(parent), index, std::move(from));
}

void BaseEnemy::SetRoute(Ref<Waypoints> route, Ref<PathMarker> from)
{
    if (movement)
        movement->SetRoute(std::move(route), std::move(from));
}

// ---- Damage ----

void BaseEnemy::ApplyDamage(float amount, bool ignoreArmour, bool ignoreMultiplier, int32_t source, bool extra)
{
    (void)extra;
    if (!alive || dead || reachedGoal)
        return;
    lastDamageSource = source;
    const float dealt =
        std::max(0.0f, amount * (ignoreMultiplier ? 1.0f : damageMultiplier) - (ignoreArmour ? 0.0f : armour));
    health -= dealt;
    if (health <= 0.0f)
    {
        health = 0.0f;
        Die(true);
    }
    UpdateHealthBar();
}

void BaseEnemy::TakeDamage(float amount, bool ignoreArmour, bool ignoreMultiplier, int32_t source)
{
    ApplyDamage(amount, ignoreArmour, ignoreMultiplier, source, false);
}

void BaseEnemy::TakeContinuousDamage(float damagePerSecond)
{
    if (!alive || dead || reachedGoal)
        return;
    TakeDamage(damagePerSecond * VelmoEngine::Time::get_deltaTime(), true, lastDamageSource);
}

void BaseEnemy::StartBurning(float damagePerSecond, float duration)
{
    if (!alive || dead || reachedGoal)
        return;
    dotTimer->StartCountdownForced(duration,
                                   CountdownTimer::Callback::Bind<&BaseEnemy::EndBurning>(Ref<BaseEnemy>(this)), true);
    burnDamagePerSecond = damagePerSecond;
    burning = true;
}

void BaseEnemy::Heal(float amount)
{
    health = std::min(health + amount, maxHealth);
    UpdateHealthBar();
}

void BaseEnemy::UpdateHealthBar()
{
    if (!VelmoEngine::IsSome(healthBar))
        return;
    Vector3 scale = healthBar->get_transform()->get_localScale();
    scale.x = maxHealth != 0.0f ? healthBarScaleX * health / maxHealth : 0.0f;
    healthBar->get_transform()->set_localScale(scale);
}

// ---- Timed modifiers ----

void BaseEnemy::BoostDamage(float multiplier, float duration)
{
    damageMultiplier = multiplier;
    boostTimer->StartCountdown(duration, CountdownTimer::Callback::Bind<&BaseEnemy::EndBoost>(Ref<BaseEnemy>(this)));
    // One looping effect per boost: a running one is kept, not played over.
    if (boostFx == -1)
        if (const Ref<SFXManager> fx = BeEffects())
            boostFx =
                fx->Play(30, movement ? movement->get_transform()->get_position() : get_transform()->get_position(),
                         get_transform(), SFXManager::Hash({BeText(S::kEnemyFxParameter), managed::Box(0)}), true);
}

void BaseEnemy::EndBoost()
{
    damageMultiplier = 1.0f;
    BeStopSlot(30, boostFx, true);
}

void BaseEnemy::Slow(float factor, float duration)
{
    if (!alive || dead)
        return;
    if (movement)
        movement->SetSlowFactor(factor);
    slowTimer->StartCountdown(duration, CountdownTimer::Callback::Bind<&BaseEnemy::EndSlow>(Ref<BaseEnemy>(this)));
    if (slowFx == -1)
        if (const Ref<SFXManager> fx = BeEffects())
            slowFx =
                fx->Play(29, movement ? movement->get_transform()->get_position() : get_transform()->get_position(),
                         get_transform(), SFXManager::Hash({BeText(S::kEnemyFxParameter), managed::Box(0)}), true);
}

void BaseEnemy::EndSlow()
{
    if (movement)
        movement->SetSlowFactor(1.0f);
    BeStopSlot(29, slowFx, true);
}

// ---- Chill ----

int32_t BaseEnemy::ChillKind() const
{
    if (enemyType == 13 || enemyType == 14)
        return 34;
    return IsLargeType(enemyType) ? 36 : 35;
}

bool BaseEnemy::IsLargeType(int32_t type)
{
    switch (type)
    {
    case 8: case 9: case 10: case 11: case 12: case 15: case 22: case 25:
        return true;
    default:
        return false;
    }
}

bool BaseEnemy::get_IsChilled() const
{
    return chillTimer && chillTimer->get_IsRunning();
}

bool BaseEnemy::get_IsHeld() const
{
    return movement && movement->IsHeld();
}

void BaseEnemy::Chill(float factor, float duration)
{
    if (!alive || dead || reachedGoal || freezeHeld || frozenTimed)
        return;
    if (!chillTimer->get_IsRunning())
    {
        const Vector3 at = movement ? movement->get_transform()->get_position() : get_transform()->get_position();
        if (const Ref<SFXManager> fx = BeEffects())
        {
            chillBurstFx = fx->PlayAttached(1, at, get_transform(), false);
            WatchSlot(1, chillBurstFx);
            chillFx = fx->PlayAttached(ChillKind(), at, get_transform(), true);
        }
        if (movement)
            movement->SetChillDivisor(factor);
        if (VelmoEngine::IsSome(effectController) && factor != 0.0f)
            effectController->set_Speed(1.0f / factor);
    }
    chillTimer->StartCountdownForced(duration,
                                     CountdownTimer::Callback::Bind<&BaseEnemy::EndChill>(Ref<BaseEnemy>(this)), true);
}

void BaseEnemy::EndChill()
{
    StopChillFx(false);
    if (movement)
        movement->SetChillDivisor(1.0f);
    if (VelmoEngine::IsSome(effectController))
        effectController->set_Speed(1.0f);
}

void BaseEnemy::StopChillFx(bool releaseNow)
{
    if (chillFx == -1)
        return;
    if (releaseNow)
    {
        BeStopSlot(ChillKind(), chillFx, true);
        return;
    }
    WatchSlot(ChillKind(), chillFx);
    if (const Ref<SFXManager> fx = BeEffects())
        fx->Stop(ChillKind(), chillFx, false);
}

// ---- Hold and the tile wait ----

void BaseEnemy::Hold(float factor)
{
    if (!alive || dead)
        return;
    if (VelmoEngine::IsSome(effectController))
    {
        holdClip = effectController->CurrentName();
        effectController->Play(BeText(S::kEnemyClipIdle));
    }
    if (movement)
        movement->SetHold(factor);
}

void BaseEnemy::EndHold()
{
    if (!alive || dead)
        return;
    if (VelmoEngine::IsSome(effectController) && holdClip && holdClip->GetLength() > 0)
        effectController->Play(holdClip);
    if (movement)
        movement->ClearHold();
}

void BaseEnemy::StartTileWait()
{
    const Ref<RotatingTile> tile = GetCurrentTile();
    if (!VelmoEngine::IsSome(tile) || tile->tileNumber != 2)
        return;
    if (VelmoEngine::IsSome(effectController))
    {
        waitClip = effectController->CurrentName();
        effectController->Play(BeText(S::kEnemyClipIdle));
    }
    waiting = true;
}

void BaseEnemy::EndTileWait()
{
    if (VelmoEngine::IsSome(effectController))
    {
        if (waitClip && waitClip->GetLength() > 0)
            effectController->Play(waitClip, true);
        effectController->ResumeCurrent();
    }
    waiting = false;
}

// ---- Freeze ----

void BaseEnemy::ResetFreezeFactor()
{
    if (movement)
        movement->SetFreezeFactor(1.0f);
}

void BaseEnemy::Freeze(float duration, float tweenTime, bool gradual)
{
    if (!alive || dead || reachedGoal || frozen)
        return;
    if (chillTimer->get_IsRunning())
        chillTimer->Finish();
    freezeTweenTime = tweenTime;
    freezeDuration = IsLargeType(enemyType) && !gradual ? 0.2f : duration;
    if (gradual)
    {
        StartFreezeTween(false);
        return;
    }
    if (IsLargeType(enemyType))
    {
        StartFreezeTween(true);
        return;
    }
    if (freezing)
    {
        if (freezeHeld)
        {
            freezeTimer->Stop();
            freezeHeld = false;
        }
        else
            Tween::Tweener::Stop(get_gameObject());
        EndFreeze();
    }
    frozen = frozenTimed = true;
    if (iceFx == -1)
        if (const Ref<SFXManager> fx = BeEffects())
            iceFx = fx->PlayAttached(39, get_transform()->get_position(), get_transform(), true);
    freezeTimer->StartCountdownForced(freezeDuration,
                                      CountdownTimer::Callback::Bind<&BaseEnemy::Thaw>(Ref<BaseEnemy>(this)), true);
    if (VelmoEngine::IsSome(effectController))
    {
        effectController->PauseCurrent();
        if (hasColour)
            SetColour(freezeTint);
    }
}

void BaseEnemy::StartFreezeTween(bool quick)
{
    if (!alive || dead)
        return;
    if (!quick && frostFx == -1)
        if (const Ref<SFXManager> fx = BeEffects())
            frostFx = fx->PlayAttached(
                6, movement ? movement->get_transform()->get_position() : get_transform()->get_position(),
                get_transform(), true);
    if (!VelmoEngine::IsSome(effectController))
        return;
    (quick ? frozen : freezing) = true;
    ResetFreezeFactor();
    if (!quick)
        effectController->set_Speed(1.0f);
    using namespace Tween::Params;
    const Ref<managed::Object> self(get_gameObject());
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kOrigin, speed);
    Tween::Table::Write(table, kToward, 0.0f);
    Tween::Table::Write(table, kDuration, quick ? 0.1f : freezeTweenTime);
    Tween::Table::Set(table, kOnStep, BeText(S::kEnemyOnFreezeStep));
    Tween::Table::Set(table, kOnStepHost, self);
    Tween::Table::Set(table, kOnFinish, BeText(S::kEnemyOnFreezeDone));
    Tween::Table::Set(table, kOnFinishHost, self);
    Tween::Tweener::ValueTo(get_gameObject(), table);
}

void BaseEnemy::FreezeUpdate(float value)
{
    const float f = speed != 0.0f ? value / speed : 0.0f;
    if (movement)
        movement->SetFreezeFactor(f);
    if (!IsLargeType(enemyType) && VelmoEngine::IsSome(effectController))
        effectController->set_Speed(f);
    if (hasColour)
    {
        const float drop = (1.0f - f) * maxTintDrop;
        SetColour(Color(BeClamp(restColor.r - drop, freezeTint.r, 1.0f),
                        BeClamp(restColor.g - drop, freezeTint.g, 1.0f),
                        BeClamp(restColor.b - drop, freezeTint.b, 1.0f), restColor.a));
    }
}

void BaseEnemy::OnFreezeTweenComplete()
{
    if (!alive || dead)
        return;
    if (VelmoEngine::IsSome(effectController))
        effectController->PauseCurrent();
    freezeHeld = true;
    if (hasColour)
        SetColour(freezeTint);
    freezeTimer->StartCountdownForced(freezeDuration,
                                      CountdownTimer::Callback::Bind<&BaseEnemy::Thaw>(Ref<BaseEnemy>(this)), true);
}

void BaseEnemy::Thaw()
{
    if (!alive || dead || !VelmoEngine::IsSome(effectController))
        return;
    effectController->ResumeCurrent();
    if (movement)
        movement->SetFreezeFactor(0.0f);
    effectController->set_Speed(0.0f);
    using namespace Tween::Params;
    const Ref<managed::Object> self(get_gameObject());
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kOrigin, 0.0f);
    Tween::Table::Write(table, kToward, speed);
    Tween::Table::Write(table, kDuration, freezeTweenTime);
    Tween::Table::Set(table, kOnStep, BeText(S::kEnemyOnThawStep));
    Tween::Table::Set(table, kOnStepHost, self);
    Tween::Table::Set(table, kOnFinish, BeText(S::kEnemyOnThawDone));
    Tween::Table::Set(table, kOnFinishHost, self);
    Tween::Tweener::ValueTo(get_gameObject(), table);
    const Ref<SFXManager> fx = BeEffects();
    if (frozenTimed)
    {
        frozenTimed = false;
        if (iceFx != -1 && fx)
        {
            WatchSlot(39, iceFx);
            fx->Stop(39, iceFx, false);
        }
    }
    if (freezeHeld)
    {
        freezeHeld = false;
        if (frostFx != -1 && fx)
        {
            WatchSlot(6, frostFx);
            fx->Stop(6, frostFx, false);
        }
    }
}

void BaseEnemy::ThawUpdate(float value)
{
    const float f = speed != 0.0f ? value / speed : 1.0f;
    if (movement)
        movement->SetFreezeFactor(f);
    if (VelmoEngine::IsSome(effectController))
        effectController->set_Speed(f);
    if (hasColour)
    {
        const float up = maxTintDrop * f;
        SetColour(Color(BeClamp(freezeTint.r + up, 0.0f, 1.0f), BeClamp(freezeTint.g + up, 0.0f, 1.0f),
                        BeClamp(freezeTint.b + up, 0.0f, 1.0f), freezeTint.a));
    }
}

void BaseEnemy::EndFreeze()
{
    if (!alive || dead)
        return;
    ResetFreezeFactor();
    if (VelmoEngine::IsSome(effectController))
        effectController->set_Speed(1.0f);
    if (hasColour)
        SetColour(restColor);
    if (frozen)
        frozen = false;
    else
        freezing = false;
}

// ---- Death ----

void BaseEnemy::Die(bool animate)
{
    StopAttachedEffects();
    StopTweens();
    StopTimers();
    if (reward != 0)
    {
        ShowReward();
        if (VelmoEngine::IsSome(coinCounter))
            coinCounter->AddCoins(reward);
    }
    const Ref<BaseEnemy> self(this);
    const Ref<EnemyManager> enemies = BeEnemies();
    if (enemies)
        enemies->NotifyEnemyKilled(enemyType, get_gameObject());
    dead = true;
    if (enemies)
        enemies->RemoveLiveEnemy(self);
    if (!animate)
    {
        TrySpawnDrop();
        finished = true;
        return;
    }
    if (movement)
        movement->ClearHold();
    float clipLength = 0.0f;
    if (VelmoEngine::IsSome(effectController))
    {
        effectController->ResumeCurrent();
        effectController->set_Speed(1.0f);
        effectController->Play(BeText(S::kEnemyClipDeath), true);
        clipLength = effectController->GetDuration(BeText(S::kEnemyClipDeath));
    }
    EndFreeze();
    deathAnimTimer->StartCountdown(clipLength,
                                   CountdownTimer::Callback::Bind<&BaseEnemy::OnDeathAnimationFinished>(self));
    removeTimer->StartCountdown(std::max(clipLength + 0.3f, 0.66f),
                                CountdownTimer::Callback::Bind<&BaseEnemy::OnRemoveTimer>(self));
}

void BaseEnemy::OnRemoveTimer()
{
    TrySpawnDrop();
    finished = true;
}

void BaseEnemy::ShowReward()
{
    if (!VelmoEngine::IsSome(rewardLabel))
        return;
    const Ref<VelmoEngine::GameObject> label = rewardLabel->get_gameObject();
    label->SetActive(true);
    const Ref<VelmoEngine::Transform> at = rewardLabel->get_transform();
    at->set_localPosition(rewardLabelRest);
    rewardLabel->set_Text(BeText(std::string(S::kEnemyRewardPrefix) + std::to_string(reward)));
    const Vector3 target = at->TransformPoint(BeOffset(rewardLabelRest, 0.0f, 0.5f, 0.0f));
    at->set_parent(nullptr);
    Tween::Table::Write(rewardTween, Tween::Params::kPlace, target);
    Tween::Tweener::MoveTo(label, rewardTween);
}

void BaseEnemy::ResetRewardLabel()
{
    if (!VelmoEngine::IsSome(rewardLabel))
        return;
    const Ref<VelmoEngine::Transform> at = rewardLabel->get_transform();
    if (at->get_parent() != get_transform())
        at->set_parent(get_transform());
    if (rewardLabel->get_gameObject()->get_activeSelf())
        rewardLabel->get_gameObject()->SetActive(false);
}

void BaseEnemy::TrySpawnDrop()
{
    switch (enemyType)
    {
    case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 15: case 18: case 19: case 22: case 25:
        return;
    default:
        break;
    }
    if (SceneObjectManager::get_IsAvailable() && movement)
        if (const Ref<SceneObjectManager> objects = SceneObjectManager::get_Instance())
            objects->TrySpawn(movement->get_transform());
}

// ---- The goal ----

void BaseEnemy::ReachGoal()
{
    if (reachedGoal)
        return;
    reachedGoal = true;
    if (const Ref<EnemyManager> enemies = BeEnemies())
        enemies->RemoveLiveEnemy(Ref<BaseEnemy>(this));
    Vanish();
}

void BaseEnemy::Vanish()
{
    StopAttachedEffects();
    StopTweens();
    StopTimers();
    if (VelmoEngine::IsSome(effectController))
        effectController->StopCurrent();
    PlayGoalEffect();
    if (const Ref<SFXManager> fx = BeEffects())
    {
        vanishFx = fx->PlayAttached(43, get_transform()->get_position(), get_transform(), false);
        WatchSlot(43, vanishFx);
    }
    if (VelmoEngine::IsSome(spriteRenderer))
    {
        using namespace Tween::Params;
        const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
        Tween::Table::Write(table, kOrigin, 1.0f);
        Tween::Table::Write(table, kToward, 0.0f);
        Tween::Table::Write(table, kDuration, vanishTime);
        Tween::Table::Set(table, kOnStep, BeText(S::kEnemyOnFadeStep));
        Tween::Table::Set(table, kOnStepHost, Ref<managed::Object>(get_gameObject()));
        Tween::Tweener::ValueTo(spriteRenderer->get_gameObject(), table);
    }
    vanishTimer->StartCountdown(vanishTime * vanishOrbFraction,
                                CountdownTimer::Callback::Bind<&BaseEnemy::OnVanishTimer>(Ref<BaseEnemy>(this)));
}

void BaseEnemy::PlayGoalEffect()
{
    const Ref<LivesController> lives = BeLives();
    const Ref<SFXManager> fx = BeEffects();
    if (!VelmoEngine::IsSome(lives) || !fx)
        return;
    goalFx = fx->PlayAttached(38, lives->get_transform()->get_position(), lives->get_transform(), false);
    WatchSlot(38, goalFx);
}

void BaseEnemy::SetAlpha(float alpha)
{
    const Ref<managed::String> colour = BeText(S::kEnemyColour);
    auto fade = [&](const Ref<VelmoEngine::Renderer>& renderer) {
        const Ref<VelmoEngine::Material> material = VelmoEngine::IsSome(renderer) ? renderer->get_material() : nullptr;
        if (!VelmoEngine::IsSome(material) || !material->HasProperty(colour))
            return;
        Color c = material->GetColor(colour);
        c.a = alpha;
        material->SetColor(colour, c);
    };
    fade(spriteRenderer);
    if (VelmoEngine::IsSome(healthBar))
        fade(VelmoEngine::As<VelmoEngine::Renderer>(healthBar->get_renderer()));
    if (VelmoEngine::IsSome(healthBarBack))
        fade(VelmoEngine::As<VelmoEngine::Renderer>(healthBarBack->get_renderer()));
}

void BaseEnemy::OnVanishTimer()
{
    if (VelmoEngine::IsSome(targetPoint))
        if (const Ref<SFXManager> fx = BeEffects())
            orbTrailFx =
                fx->PlayAttached(37, targetPoint->get_transform()->get_position(), targetPoint->get_transform(), true);
    if (orbDelay == 0.0f)
        LaunchOrb();
    else
        vanishTimer->StartCountdown(orbDelay,
                                    CountdownTimer::Callback::Bind<&BaseEnemy::LaunchOrb>(Ref<BaseEnemy>(this)));
}

void BaseEnemy::BuildOrbPath()
{
    const Ref<LivesController> lives = BeLives();
    const Vector3 s = targetPoint->get_transform()->get_position();
    const Vector3 t = VelmoEngine::IsSome(lives) ? lives->get_transform()->get_position() : s;
    Vector3 m = BeLerp(s, t, 0.5f);
    m.y = std::max(s.y, t.y) + 0.2f;
    orbPath = PathPoints::Create(5);
    (*orbPath)[0] = s;
    Vector3 p1 = BeLerp(s, t, 0.25f);
    p1.z -= 0.1f;
    p1.y = BeLerp(s, m, 0.5f).y;
    Vector3 p2 = BeLerp(s, t, 0.5f);
    p2.z -= 0.1f;
    p2.y = m.y;
    Vector3 p3 = BeLerp(s, t, 0.75f);
    p3.z -= 0.1f;
    p3.y = BeLerp(t, m, 0.5f).y;
    (*orbPath)[1] = p1;
    (*orbPath)[2] = p2;
    (*orbPath)[3] = p3;
    (*orbPath)[4] = t;
}

void BaseEnemy::LaunchOrb()
{
    if (!VelmoEngine::IsSome(targetPoint))
    {
        OnOrbArrived();
        return;
    }
    if (const Ref<LivesController> lives = BeLives(); VelmoEngine::IsSome(lives))
        targetPoint->get_transform()->set_parent(lives->get_transform());
    BuildOrbPath();
    using namespace Tween::Params;
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Set(table, kWaypoints, orbPath);
    Tween::Table::Write(table, kDuration, orbFlightTime);
    Tween::Table::Write(table, kEasing, static_cast<Tween::Tweener::EaseType>(orbEaseType));
    Tween::Table::Write(table, kFaceAlong, false);
    Tween::Table::Set(table, kOnFinish, BeText(S::kEnemyOnOrbArrived));
    Tween::Table::Set(table, kOnFinishHost, Ref<managed::Object>(get_gameObject()));
    Tween::Tweener::MoveTo(targetPoint, table);
}

void BaseEnemy::OnOrbArrived()
{
    if (VelmoEngine::IsSome(targetPoint))
        targetPoint->get_transform()->set_parent(get_transform());
    BeStopSlot(37, orbTrailFx, true);
    OnReachedGoal();
    finished = true;
}

void BaseEnemy::OnReachedGoal()
{
    const Ref<EnemyManager> enemies = BeEnemies();
    const int32_t damage = enemies ? enemies->GetEnemyDamage(enemyType, statKey) : 0;
    if (GameManager::get_Exists())
        GameManager::get_Instance()->LoseLives(damage);
}

// ---- Attached effects ----

void BaseEnemy::WatchSlot(int32_t kind, int32_t& slot)
{
    if (slot == -1)
        return;
    if (const Ref<SFXManager> fx = BeEffects())
        fx->AddReleasedHandler(kind, slot,
                               SFXReleasedHandler::Bind<&BaseEnemy::OnAttachedEffectFinished>(Ref<BaseEnemy>(this)),
                               Ref<managed::Object>(this));
}

void BaseEnemy::OnAttachedEffectFinished(int32_t kind, int32_t& slot)
{
    if (slot == -1)
        return;
    if (const Ref<SFXManager> fx = BeEffects())
        fx->RemoveReleasedHandler(kind, slot,
                                  SFXReleasedHandler::Bind<&BaseEnemy::OnAttachedEffectFinished>(Ref<BaseEnemy>(this)));
    slot = -1;
}

bool BaseEnemy::AreAttachedEffectsFinished()
{
    const Ref<SFXManager> fx = BeEffects();
    auto sweep = [&](int32_t kind, int32_t& slot) {
        if (slot != -1 && (!fx || !fx->IsPlaying(kind, slot)))
            slot = -1;
    };
    sweep(1, chillBurstFx);
    sweep(38, goalFx);
    sweep(6, frostFx);
    sweep(30, boostFx);
    sweep(29, slowFx);
    sweep(ChillKind(), chillFx);
    sweep(37, orbTrailFx);
    return chillBurstFx == -1 && goalFx == -1 && frostFx == -1 && boostFx == -1 && slowFx == -1 && chillFx == -1 &&
           orbTrailFx == -1;
}

void BaseEnemy::StopAttachedEffects()
{
    BeStopSlot(39, iceFx, true);
    BeStopSlot(6, frostFx, true);
    BeStopSlot(43, vanishFx, true);
    StopChillFx(true);
    BeStopSlot(1, chillBurstFx, true);
    BeStopSlot(29, slowFx, true);
    BeStopSlot(30, boostFx, true);
    BeStopSlot(37, orbTrailFx, true);
    BeStopSlot(38, goalFx, true);
}

void BaseEnemy::StopTweens()
{
    BeTweens(get_gameObject(), 2);
    if (VelmoEngine::IsSome(rewardLabel))
        BeTweens(rewardLabel->get_gameObject(), 2);
    BeTweens(targetPoint, 2);
    if (VelmoEngine::IsSome(spriteRenderer))
        BeTweens(spriteRenderer->get_gameObject(), 2);
}

void BaseEnemy::StopTimers()
{
    for (const Ref<CountdownTimer>& timer :
         {freezeTimer, chillTimer, dotTimer, removeTimer, deathAnimTimer, vanishTimer, slowTimer, boostTimer})
        if (VelmoEngine::IsSome(timer))
            timer->Stop();
}

void BaseEnemy::Deactivate()
{
    if (VelmoEngine::IsSome(effectController))
        effectController->StopCurrent();
    alive = false;
    StopAttachedEffects();
    StopTweens();
    ResetRewardLabel();
    StopTimers();
    Park();
}

void BaseEnemy::Park()
{
    const Ref<EnemyManager> enemies = BeEnemies();
    get_transform()->set_parent(enemies ? enemies->get_transform() : nullptr);
    get_transform()->set_localPosition(Vector3());
    get_gameObject()->SetActive(false);
    DropTransforms();
}

void BaseEnemy::TakeTransforms()
{
    rootTransform = get_transform();
    if (movement)
        movement->TakeTransform();
}

void BaseEnemy::DropTransforms()
{
    rootTransform = nullptr;
    if (movement)
        movement->DropTransform();
}

// ---- Facing and clips ----

void BaseEnemy::SetFacing(bool movingLeft)
{
    facingRight = !movingLeft;
    if (VelmoEngine::IsSome(effectController))
        effectController->SetMirrored(movingLeft);
}

void BaseEnemy::PlayWalkClip()
{
    if (VelmoEngine::IsSome(effectController))
        effectController->Play(BeText(CombatStrings::kEnemyClipWalk), true);
}

void BaseEnemy::PlayVerticalClip(bool up)
{
    if (VelmoEngine::IsSome(effectController))
        effectController->Play(BeText(up ? CombatStrings::kEnemyClipWalkUp : CombatStrings::kEnemyClipWalkDown));
}

void BaseEnemy::SetColour(Color colour)
{
    const Ref<VelmoEngine::Material> material =
        VelmoEngine::IsSome(spriteRenderer) ? spriteRenderer->get_material() : nullptr;
    if (VelmoEngine::IsSome(material))
        material->SetColor(BeText(CombatStrings::kEnemyColour), colour);
}

// ---- Queries ----

Vector3 BaseEnemy::GetTargetPosition() const
{
    const Ref<VelmoEngine::GameObject>& point = targetPoint;
    return VelmoEngine::IsSome(point) ? point->get_transform()->get_position()
                                      : const_cast<BaseEnemy*>(this)->get_transform()->get_position();
}

Ref<RotatingTile> BaseEnemy::GetCurrentTile() const
{
    return BaseEnemyMovement::FindTile(const_cast<BaseEnemy*>(this)->get_gameObject());
}

bool BaseEnemy::IsOnTurningTile() const
{
    const Ref<RotatingTile> tile = GetCurrentTile();
    return VelmoEngine::IsSome(tile) && tile->IsTurning();
}

// ---- Pause and freeze of the game ----

// The attached effects a pause holds and a resume restarts, in that order.
static void BeEachAttachedEffect(const BaseEnemy& enemy, int32_t chillKind,
                                 void (SFXManager::*operation)(int32_t, int32_t))
{
    const Ref<SFXManager> fx = BeEffects();
    if (!fx)
        return;
    const std::pair<int32_t, int32_t> slots[] = {
        {39, enemy.iceFx},        {6, enemy.frostFx},   {43, enemy.vanishFx},
        {1, enemy.chillBurstFx},  {29, enemy.slowFx},   {30, enemy.boostFx},
        {37, enemy.orbTrailFx},   {38, enemy.goalFx},   {chillKind, enemy.chillFx}};
    for (const auto& [kind, slot] : slots)
        if (slot != -1)
            ((*fx).*operation)(kind, slot);
}

void BaseEnemy::PauseTweensAndEffects(bool selfOnly)
{
    if (!alive || paused)
        return;
    paused = true;
    for (const Ref<CountdownTimer>& timer :
         {freezeTimer, chillTimer, dotTimer, removeTimer, deathAnimTimer, vanishTimer, slowTimer, boostTimer})
        if (VelmoEngine::IsSome(timer))
            timer->Pause();
    BeTweens(get_gameObject(), 0);
    if (selfOnly)
        return;
    BeTweens(targetPoint, 0);
    if (VelmoEngine::IsSome(rewardLabel))
        BeTweens(rewardLabel->get_gameObject(), 0);
    if (VelmoEngine::IsSome(spriteRenderer))
        BeTweens(spriteRenderer->get_gameObject(), 0);
    if (VelmoEngine::IsSome(effectController))
        effectController->PauseCurrent();
    BeEachAttachedEffect(*this, ChillKind(), &SFXManager::Pause);
}

void BaseEnemy::ResumeTweensAndEffects(bool selfOnly)
{
    if (!alive || !paused)
        return;
    paused = false;
    for (const Ref<CountdownTimer>& timer :
         {freezeTimer, chillTimer, dotTimer, removeTimer, deathAnimTimer, vanishTimer, slowTimer, boostTimer})
        if (VelmoEngine::IsSome(timer))
            timer->Resume();
    if (movement)
        movement->Recalculate();
    BeTweens(get_gameObject(), 1);
    if (selfOnly)
        return;
    BeTweens(targetPoint, 1);
    if (VelmoEngine::IsSome(rewardLabel))
        BeTweens(rewardLabel->get_gameObject(), 1);
    if (VelmoEngine::IsSome(spriteRenderer))
        BeTweens(spriteRenderer->get_gameObject(), 1);
    if (VelmoEngine::IsSome(effectController))
        effectController->ResumeCurrent();
    BeEachAttachedEffect(*this, ChillKind(), &SFXManager::Resume);
}

void BaseEnemy::PauseForFreeze()
{
    if (!alive)
        return;
    PauseTweensAndEffects(true);
    if (!VelmoEngine::IsSome(effectController) || dead)
        return;
    if (!IsOnTurningTile())
        effectController->PauseCurrent();
    else if (!BeIsNamed(effectController->CurrentName(), CombatStrings::kEnemyClipIdle))
    {
        // Riding a turning tile, the enemy idles instead of freezing.
        resumeClip = effectController->CurrentName();
        effectController->Play(BeText(CombatStrings::kEnemyClipIdle));
    }
}

void BaseEnemy::ResumeAfterFreeze()
{
    if (!alive)
        return;
    ResumeTweensAndEffects(true);
    if (!VelmoEngine::IsSome(effectController) || dead)
        return;
    if (BeIsNamed(effectController->CurrentName(), CombatStrings::kEnemyClipIdle) && resumeClip)
        effectController->Play(resumeClip, true);
    else
        effectController->ResumeCurrent();
}

void BaseEnemy::EndFreezeStayPaused()
{
    if (!VelmoEngine::IsSome(effectController) || dead || IsOnTurningTile())
        return;
    effectController->Play(
        resumeClip && resumeClip->GetLength() > 0 ? resumeClip : BeText(CombatStrings::kEnemyClipWalk), true);
    effectController->PauseCurrent();
}

void BaseEnemy::RestoreWalkAnimation()
{
    if (!VelmoEngine::IsSome(effectController) || dead ||
        !BeIsNamed(effectController->CurrentName(), CombatStrings::kEnemyClipIdle))
        return;
    if (resumeClip)
        effectController->Play(resumeClip, true);
    effectController->PauseCurrent();
}

} // namespace Game
