/*
 * Runs a reusable coin through its life on the board. Awake prepares two tween tables and leaves
 * the object inactive; Spawn switches it on, launches copies of both tables, registers the coin
 * with SceneObjectManager and starts the lifetime countdown. One timer then drives everything by
 * replaced callbacks: lifetime first, then alternating BlinkOff and BlinkOn. Collect, Hide and the
 * last blink all end in Despawn, which returns the coin to the manager and deactivates it.
 */
#include "Game/Board/CoinPickup.h"

#include "Game/Board/SceneObjectManager.h"
#include "Game/Core/GameStrings.h"
#include "Game/Screens/Hud/HudReferences.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include "Platform/Managed/Cast.h"

#include <string>

namespace Game {

using managed::Ref;
using Tween::Tweener;
using VelmoEngine::Transform;
using VelmoEngine::Vector3;

namespace {

// Null when no manager is available; both callers test for it, so a coin can still spawn and
// despawn without one.
Ref<SceneObjectManager> CoinManager()
{
    return SceneObjectManager::get_IsAvailable() ? SceneObjectManager::get_Instance() : nullptr;
}

Ref<CoinsCounter> HudCoinCounter()
{
    if (!HudReferences::get_IsAvailable())
        return nullptr;
    const Ref<HudReferences> hud = HudReferences::get_Instance();
    return hud ? hud->GetCoinsCounter() : nullptr;
}

} // namespace

void CoinPickup::Awake()
{
    timer = get_gameObject()->GetComponent<CountdownTimer>();
    // A prefab made without its timer still lives and blinks.
    if (!timer)
        timer = get_gameObject()->AddComponent<CountdownTimer>();
    coinCounter = HudCoinCounter();

    const Ref<Transform> self = get_transform();
    restRotation = self->get_rotation();
    // Taken as a world scale, because it becomes the growth's end value and OnGrowStep applies it
    // with no parent attached.
    restScale = self->get_lossyScale();
    // A blink is one hidden and one visible half. A count of 3 gives 1 / 6, about 0.17 seconds per
    // half, so a higher count also blinks faster.
    blinkHalfPeriod = 1.0f / (blinkCount * 2.0f);
    // No blinks (or not a number) would give an endless half period: the coin would stay out, hidden, for ever.
    if (!(blinkCount > 0.0f))
    {
        VelmoEngine::Debug::LogError(std::string(GameStrings::kCoinBadBlinkCount) + std::to_string(blinkCount));
        blinkCount = 0.0f;
        blinkHalfPeriod = 0.0f;
    }

    get_gameObject()->SetActive(false);

    using namespace Tween::Params;
    const Ref<managed::Object> host(get_gameObject());
    growTween = managed::New<managed::Hashtable>();
    Tween::Table::Write(growTween, kOrigin, Vector3::get_zero());
    Tween::Table::Write(growTween, kToward, restScale);
    Tween::Table::Write(growTween, kDuration, kSpawnTime);
    Tween::Table::Write(growTween, kEasing, Tweener::EaseType::BackOut);
    Tween::Table::Set(growTween, kOnStep, Tween::Table::Key("OnGrowStep"));
    Tween::Table::Set(growTween, kOnStepHost, host);

    // Runs plain progress from 0 to 1. The end points stay in fields that OnMoveStep reads, so the
    // same table serves every launch although each one has a new origin.
    moveTween = managed::New<managed::Hashtable>();
    Tween::Table::Write(moveTween, kOrigin, 0.0f);
    Tween::Table::Write(moveTween, kToward, 1.0f);
    Tween::Table::Write(moveTween, kDuration, kSpawnTime);
    Tween::Table::Set(moveTween, kOnStep, Tween::Table::Key("OnMoveStep"));
    Tween::Table::Set(moveTween, kOnStepHost, host);
}

void CoinPickup::Spawn(Ref<Transform> origin, int32_t coins)
{
    // Tested before activation, so a coin asked to spawn without an origin stays inactive and
    // unregistered.
    if (!origin)
        return;
    get_gameObject()->SetActive(true);
    SetVisible(true);

    float offset = VelmoEngine::Random::Range(kMinJump, kMaxJump);
    if (VelmoEngine::Random::get_value() < 0.5f)
        offset = -offset;
    // Diagonally: right and down, or left and up.
    startPosition = origin->get_position();
    // The same offset goes on both axes with opposite signs. With 0.1 the coin lands 0.1 along the
    // origin's right and 0.1 against its up, about 0.14 away.
    endPosition = Vector3::op_Addition(startPosition,
                                       Vector3::op_Addition(Vector3::op_Multiply(origin->get_right(), offset),
                                                            Vector3::op_Multiply(origin->get_up(), -offset)));

    const Ref<Transform> self = get_transform();
    self->set_position(startPosition);
    self->set_parent(nullptr);
    // Zero at once, so the coin is not seen at full size before the first growth step arrives.
    self->set_localScale(Vector3::get_zero());
    // The coin rides with whatever carries the enemy.
    if (const Ref<Transform> parent = origin->get_parent())
        self->set_parent(parent->get_parent());

    // Each launch gets its own copy: the kit writes its bookkeeping into the table it runs.
    Tweener::ValueTo(get_gameObject(), growTween->Clone());
    Tweener::ValueTo(get_gameObject(), moveTween->Clone());

    value = coins;
    const Ref<SceneObjectManager> manager = CoinManager();
    if (manager)
        manager->AddActive(Ref<CoinPickup>(this));
    blinkCounter = 0;
    timer->StartCountdownForced(kLifetime, Callback::Bind<&CoinPickup::OnLifetimeOver>(Ref<CoinPickup>(this)), true);
    // A coin dropped while the game is paused waits with it.
    if (manager && manager->paused)
        timer->Pause();
}

void CoinPickup::OnMoveStep(float t)
{
    get_transform()->set_position(Vector3::Lerp(startPosition, endPosition, t));
}

// Under a parent of scale 2, the same local scale would show the coin twice as large as intended.
void CoinPickup::OnGrowStep(Vector3 scale)
{
    const Ref<Transform> self = get_transform();
    const Ref<Transform> parent = self->get_parent();
    self->set_parent(nullptr);
    self->set_localScale(scale);
    self->set_parent(parent);
}

void CoinPickup::Collect()
{
    // Stops the lifetime or blink countdown first, so it does not run on after the coin is back in
    // the pool.
    timer->Stop();
    // The HUD may come up after the pool.
    if (!coinCounter)
        coinCounter = HudCoinCounter();
    if (coinCounter)
        coinCounter->AddCoins(value);
    else
        VelmoEngine::Debug::LogError(std::string(GameStrings::kCoinNoCounter) + std::to_string(value));
    // Reached even when no counter was found: the timer is already stopped, so nothing else would
    // take the coin off the board.
    Despawn();
}

void CoinPickup::Hide()
{
    timer->Stop();
    Despawn();
}

// Does not touch the timer. Collect and Hide stop it beforehand, and the blinking path arrives
// here when its countdown has run out.
void CoinPickup::Despawn()
{
    // A coin taken while it still grows must not go on growing when it is next dropped.
    Tweener::Stop(get_gameObject());
    const Ref<SceneObjectManager> manager = CoinManager();
    if (manager)
    {
        // Moves the coin out from under whatever carried the enemy, so that it is not destroyed
        // along with that object.
        get_transform()->set_parent(manager->get_transform());
        manager->RemoveActive(Ref<CoinPickup>(this));
    }
    // A tap can land during a hidden half, and the next drop must not inherit a disabled renderer.
    SetVisible(true);
    get_gameObject()->SetActive(false);
}

void CoinPickup::PauseTimer()
{
    timer->Pause();
}

void CoinPickup::ResumeTimer()
{
    timer->Resume();
}

void CoinPickup::ResetRotation()
{
    get_transform()->set_rotation(restRotation);
}

void CoinPickup::OnLifetimeOver()
{
    // BlinkOn adds one before comparing, so the count runs from -1 through 0, 1 and 2 to 3 for a
    // blinkCount of 3: four hidden and visible pairs, about 1.33 seconds. A blinkCount of 0 ends
    // after one pair.
    blinkCounter = -1;
    BlinkOff();
}

void CoinPickup::BlinkOff()
{
    SetVisible(false);
    After(blinkHalfPeriod, Callback::Bind<&CoinPickup::BlinkOn>(Ref<CoinPickup>(this)));
}

void CoinPickup::BlinkOn()
{
    SetVisible(true);
    blinkCounter += 1;
    if (static_cast<float>(blinkCounter) >= blinkCount)
        After(blinkHalfPeriod, Callback::Bind<&CoinPickup::Despawn>(Ref<CoinPickup>(this)));
    else
        After(blinkHalfPeriod, Callback::Bind<&CoinPickup::BlinkOff>(Ref<CoinPickup>(this)));
}

void CoinPickup::After(float seconds, Ref<Callback> callback)
{
    // Called from the timer's own callback: the next step replaces it, and a pause set meanwhile holds.
    const bool wasPaused = timer->get_IsPaused();
    timer->StartCountdownForced(seconds, std::move(callback), true);
    if (wasPaused)
        timer->Pause();
}

// Switches only the drawing. The object stays active while hidden, so its timer can bring on the
// next blink step.
void CoinPickup::SetVisible(bool visible)
{
    if (const Ref<VelmoEngine::Renderer> renderer = managed::As<VelmoEngine::Renderer>(get_renderer()))
        renderer->set_enabled(visible);
}

} // namespace Game
