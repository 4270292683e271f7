/*
 * Draws one slot of the tower menu as a build, upgrade or sell option, without carrying the action
 * out. SetKind stores the kind and RefreshOption redraws the slot from current state: the menu's
 * mode and prices, the coins counter and, on the first level, the tutorial step. Outside upgrade
 * mode the kind is a tower to build; in upgrade mode a positive kind means upgrade and any other
 * means sell. First-level steps also start or stop the slot's blinking animation.
 */
#include "Game/Screens/Hud/TowerOptionSlot.h"

#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/Hud/PanelController.h"
#include "Game/Screens/Hud/TowerPopupMenu.h"

#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Renderer.h"

#include <string>

namespace Game {

using managed::Ref;

namespace option_slot_detail {

bool OptionOnFirstLevel()
{
    const Ref<LevelsManager> levels = HudReferences::Existing<LevelsManager>();
    return levels && levels->get_LevelIndex() == 0;
}

int32_t OptionPanelMode()
{
    const Ref<PanelController> panel = HudReferences::Existing<PanelController>();
    return panel ? static_cast<int32_t>(panel->get_Step()) : 0;
}

bool OptionSellPermission()
{
    const Ref<PanelController> panel = HudReferences::Existing<PanelController>();
    // Without a panel the answer is no, which on the first level shows the sale as disabled
    // outside its own step.
    return panel && panel->get_SpendingAllowed();
}

void OptionShowRenderer(const Ref<MeshSpriteBase>& sprite, bool shown)
{
    if (VelmoEngine::IsNone(sprite))
        return;
    if (const Ref<VelmoEngine::Renderer> renderer = sprite->get_gameObject()->GetComponent<VelmoEngine::Renderer>();
        VelmoEngine::IsSome(renderer))
        renderer->set_enabled(shown);
}

void OptionShowTexture(const Ref<MeshSpriteBase>& sprite, const Ref<VelmoEngine::Texture>& texture)
{
    if (VelmoEngine::IsSome(sprite))
        sprite->set_Texture(VelmoEngine::IsSome(texture) ? texture : nullptr);
}

} // namespace option_slot_detail

using namespace option_slot_detail;

void TowerOptionSlot::SetKind(int32_t value)
{
    kind = value;
    RefreshOption();
}

void TowerOptionSlot::RefreshOption()
{
    // Only the sell option uses this sprite, so it is hidden first in case the slot showed a sale
    // before.
    OptionShowRenderer(towerSprite, false);
    const Ref<TowerPopupMenu> owner = VelmoEngine::IsSome(menu) ? menu : nullptr;
    const Ref<CoinsCounter> coins = owner ? owner->GetCoinsCounter() : HudReferences::FindCoinsCounter();
    const bool firstLevel = OptionOnFirstLevel();
    // The step counts only on the first level; elsewhere mode is a filler 0, so each start or stop
    // of the blink also tests firstLevel.
    const int32_t mode = firstLevel ? OptionPanelMode() : 0;
    const Ref<VelmoEngine::Animation> blink = get_gameObject()->GetComponent<VelmoEngine::Animation>();
    const auto play = [&blink] {
        if (VelmoEngine::IsSome(blink))
            blink->Play();
    };
    const auto stop = [&blink] {
        if (VelmoEngine::IsSome(blink))
            blink->Stop();
    };
    const auto showPrice = [this](int32_t price, VelmoEngine::Color colour) {
        if (VelmoEngine::IsNone(priceLabel))
            return;
        priceLabel->set_Color(colour);
        priceLabel->set_Text(managed::String::FromUtf8(std::to_string(price)));
    };

    // True only with an owner, so the code after the build branch can use owner without a check.
    const bool upgradeMode = owner && owner->upgradeMode;
    if (!upgradeMode)
    {
        const Ref<TowerManager> towers = HudReferences::Existing<TowerManager>();
        const int32_t price = towers ? towers->GetBuildCost(kind) : -1;
        const bool buildStep = mode == static_cast<int32_t>(TutorialStep::BuildTower) ||
                               mode == static_cast<int32_t>(TutorialStep::BuildSecondTower);
        // A missing coins counter counts as not enough coins.
        if (coins && coins->CanAffordTower(kind))
        {
            showPrice(price, affordableColour);
            OptionShowTexture(icon, owner ? owner->GetBuildIcon(kind) : nullptr);
            if (firstLevel && buildStep)
                play();
        }
        else
        {
            showPrice(price, unaffordableColour);
            OptionShowTexture(icon, owner ? owner->GetBuildDisabledIcon(kind) : nullptr);
        }
        if (firstLevel && !buildStep)
            stop();
        return;
    }
    if (kind > 0)
    {
        const int32_t cost = owner->upgradeCost;
        const bool upgradeStep = mode == static_cast<int32_t>(TutorialStep::UpgradeTower);
        if (coins && coins->CanAfford(cost))
        {
            showPrice(cost, affordableColour);
            OptionShowTexture(icon, owner->GetUpgradeIcon());
            if (firstLevel && upgradeStep)
                play();
        }
        else
        {
            showPrice(cost, unaffordableColour);
            OptionShowTexture(icon, owner->GetUpgradeDisabledIcon());
        }
        if (firstLevel && !upgradeStep)
            stop();
        return;
    }
    OptionShowRenderer(towerSprite, true);
    const bool sellStep = mode == static_cast<int32_t>(TutorialStep::SellTower);
    // Selling is open on other levels; on the first it needs the sell step or the panel's
    // permission.
    const bool allowed = !firstLevel || sellStep || OptionSellPermission();
    if (allowed)
    {
        showPrice(owner->sellValue, refundColour);
        // The sign marks a sale and the rest names the tower: kind -3 shows the build icon of
        // tower 3.
        OptionShowTexture(towerSprite, owner->GetBuildIcon(-kind));
        if (firstLevel && sellStep)
            play();
    }
    else
    {
        OptionShowTexture(towerSprite, owner->GetBuildDisabledIcon(-kind));
        // The value stays visible, in the colour used for prices out of reach.
        showPrice(owner->sellValue, unaffordableColour);
    }
    if (firstLevel && !sellStep)
        stop();
    OptionShowTexture(icon, owner->GetSellIcon());
}

} // namespace Game
