/*
 * Keeps the coin balance, shows it in the label and raises CoinsChanged when coins are added or
 * spent. SetCoins is where the balance and the text are written; AddCoins and TrySpend go through
 * it and raise the event afterwards, so handlers see the new value. While enabled in the level
 * scene, the counter listens for LevelBegun to load the level's starting coins. Adding coins also
 * pulses the label with two chained tweens.
 */
#include "Game/Screens/Hud/CoinsCounter.h"

#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Screens/ScreenTexts.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/Hud/PanelController.h"
#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Prelude.h"

#include <string>

namespace Game {

using managed::Ref;

// OnEnable and OnDisable share this test, so subscribing and unsubscribing follow the same rule. A
// null scene name counts as being elsewhere.
static bool CoinsCounterInLevelScene()
{
    const Ref<managed::String> scene = VelmoEngine::Application::get_loadedLevelName();
    return scene && scene->ToUtf8() == ScreenTexts::kGameSceneName;
}

static Ref<managed::String> CoinsCounterText(std::string_view text)
{
    return managed::String::FromUtf8(std::string(text));
}

static Ref<TowerManager> CoinsCounterTowers()
{
    return HudReferences::Existing<TowerManager>();
}

void CoinsCounter::Start()
{
    using namespace Tween::Params;
    const Ref<managed::Object> self(get_gameObject());
    // Both tables are built once and reused by every pulse. This one scales from 1 to pulseScale
    // and on finishing calls PulseBack, which runs shrinkTween back to 1, so a full pulse lasts
    // twice pulseDuration.
    growTween = managed::New<managed::Hashtable>();
    Tween::Table::Write(growTween, kOrigin, 1.0f);
    Tween::Table::Write(growTween, kToward, pulseScale);
    Tween::Table::Write(growTween, kDuration, pulseDuration);
    Tween::Table::Set(growTween, kOnStep, CoinsCounterText(ScreenTexts::kCoinsPulseStep));
    Tween::Table::Set(growTween, kOnStepHost, self);
    Tween::Table::Set(growTween, kOnFinish, CoinsCounterText(ScreenTexts::kCoinsPulseBack));
    Tween::Table::Set(growTween, kOnFinishHost, self);

    // It has no finish callback, which is what ends the pulse after this half.
    shrinkTween = managed::New<managed::Hashtable>();
    Tween::Table::Write(shrinkTween, kOrigin, pulseScale);
    Tween::Table::Write(shrinkTween, kToward, 1.0f);
    Tween::Table::Write(shrinkTween, kDuration, pulseDuration);
    Tween::Table::Set(shrinkTween, kOnStep, CoinsCounterText(ScreenTexts::kCoinsPulseStep));
    Tween::Table::Set(shrinkTween, kOnStepHost, self);
}

void CoinsCounter::OnEnable()
{
    if (!CoinsCounterInLevelScene())
        return;
    if (const Ref<GameManager> game = GameManager::get_Instance())
        game->add_LevelBegun(Handler::Bind<&CoinsCounter::OnLevelBegun>(Ref<CoinsCounter>(this)));
}

void CoinsCounter::OnDisable()
{
    if (!GameManager::get_Exists() || !CoinsCounterInLevelScene())
        return;
    // A newly bound handler is passed here, so removal depends on matching by method and target,
    // not on being the same delegate object.
    if (const Ref<GameManager> game = GameManager::get_Instance())
        game->remove_LevelBegun(Handler::Bind<&CoinsCounter::OnLevelBegun>(Ref<CoinsCounter>(this)));
}

void CoinsCounter::OnLevelBegun()
{
    // The starting amount goes through SetCoins alone, so CoinsChanged is not raised for it.
    if (LevelsManager::get_IsAvailable())
        if (const Ref<LevelsManager> levels = LevelsManager::get_Instance())
            SetCoins(levels->GetStartingCoins());
}

void CoinsCounter::AddCoins(int32_t amount)
{
    // Before Start there are no tables yet: the coins count, the label does not pulse.
    if (growTween)
        Tween::Tweener::ValueTo(get_gameObject(), growTween);
    SetCoins(coins + amount);
    CoinsChanged.Raise();
}

void CoinsCounter::SetCoins(int32_t value)
{
    // An unchanged value leaves the label's text as it is.
    if (value == coins)
        return;
    coins = value;
    if (VelmoEngine::IsSome(label))
        label->set_Text(managed::String::FromUtf8(std::to_string(value)));
}

bool CoinsCounter::TrySpend(int32_t amount)
{
    // Spending the exact balance is allowed: with 50 coins, a price of 50 leaves 0, while 51 is
    // refused with no change and no event.
    if (coins < amount)
        return false;
    SetCoins(coins - amount);
    CoinsChanged.Raise();
    return true;
}

bool CoinsCounter::TrySpendForTower(int32_t kind)
{
    const Ref<TowerManager> towers = CoinsCounterTowers();
    // A missing TowerManager gives -1 as well, so it takes the same error path as an unknown kind.
    const int32_t price = towers ? towers->GetBuildCost(kind) : -1;
    // An unknown kind's price of -1 would pay the player a coin for a tower that is never built.
    if (price < 0)
    {
        VelmoEngine::Debug::LogError(std::string(ScreenTexts::kCoinsNoPrice) + std::to_string(kind));
        return false;
    }
    return TrySpend(price);
}

bool CoinsCounter::CanAffordTower(int32_t kind) const
{
    const Ref<TowerManager> towers = CoinsCounterTowers();
    return coins >= (towers ? towers->GetBuildCost(kind) : -1);
}

bool CoinsCounter::CanAfford(int32_t amount) const
{
    // At level index 0 the panel can forbid spending whatever the balance. If either the levels
    // manager or the panel is absent, only the balance decides.
    if (const Ref<LevelsManager> levels = HudReferences::Existing<LevelsManager>(); levels && levels->get_LevelIndex() == 0)
        if (const Ref<PanelController> panel = HudReferences::Existing<PanelController>();
            panel && !panel->get_SpendingAllowed())
            return false;
    return coins >= amount;
}

void CoinsCounter::OnPulseUpdate(float value)
{
    if (VelmoEngine::IsSome(label))
        label->get_transform()->set_localScale(VelmoEngine::Vector3(value, value, value));
}

void CoinsCounter::PulseBack()
{
    if (shrinkTween)
        Tween::Tweener::ValueTo(get_gameObject(), shrinkTween);
}

} // namespace Game
