#pragma once
// The HUD's fixture: the combat scene of a level in play (game manager, levels, towers, power-ups, coins; 1/60 s
// of game time a frame) with the HUD's own pieces made in code on the HUD object: the coins counter's label, a
// tower catalogue with prices, the tower popup menu over a container of cloned option buttons, the power-up
// drawer, and power-up buttons.
//
//   class MyTest : public Game::Tests::HudTest {};
//   TEST_F(MyTest, Opens)
//   {
//       MakeMenu();                          // the menu and its options, started
//       menu->ShowBuildMenu(At(slot), slot);
//       EXPECT_EQ(Option(0)->GetKind(), 0);
//   }

#include "Game/Combat/Tests/PowerUpTestSupport.h"

#include "Game/Combat/PowerUps/BasePowerUp.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Combat/Towers/ItemCatalog.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/Hud/PanelController.h"
#include "Game/Screens/Hud/PowerUpDrawer.h"
#include "Game/Screens/Hud/PowerUpKindButton.h"
#include "Game/Screens/Hud/TowerOptionSlot.h"
#include "Game/Screens/Hud/TowerPopupMenu.h"
#include "Game/Screens/ScreenTexts.h"
#include "Game/Sprites/MeshSprites/MeshSprite.h"
#include "Game/Sprites/MeshSprites/MeshTextSprite.h"

#include "ScriptApi/Animation/AnimationCalls.h"
#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/EngineCallTable.h"
#include "ScriptApi/Rendering/Texture.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace Game::Tests {

// The animation components playing their default clip (the options' blink): recorded, not run.
inline std::map<const managed::Object*, bool>& HudBlinks()
{
    static std::map<const managed::Object*, bool> blinks;
    return blinks;
}

class HudTest : public PowerUpTest
{
protected:
    // The catalogue's towers: build prices, and kind 0's two upgrade prices.
    static constexpr int32_t kBuildPrices[] = {10, 25, 40};
    static constexpr int32_t kUpgradePrices[] = {20, 30};

    void SetUp() override
    {
        PowerUpTest::SetUp();
        namespace ec = VelmoEngine::EngineCall;
        HudBlinks().clear();
        ec::RegisterEngineCall(ec::Animation_PlayDefaultAnimation, [](managed::Object* self, int32_t) {
            HudBlinks()[self] = true;
            return true;
        });
        ec::RegisterEngineCall(ec::Animation_INTERNAL_CALL_Stop, [](managed::Object* self) { HudBlinks()[self] = false; });
        // The fixture's managers stand disabled; the HUD asks whether they shut down before letting go of them.
        Singleton<PowerUpManager>::ForgetStatics();
        Singleton<LevelsManager>::ForgetStatics();
        Singleton<TowerManager>::ForgetStatics();
        powerUps = PowerUpManager::get_Instance();
        towers = TowerManager::get_Instance();
        hud = HudReferences::get_Holder();

        coinsLabel = Add<MeshTextSprite>(Child(coins->get_gameObject(), "CoinsLabel"));
        coins->label = coinsLabel;

        catalog = ItemCatalog::get_Instance();
        catalog->entries->Clear();
        for (int32_t price : kBuildPrices)
        {
            const Ref<ItemCatalogEntry> entry = managed::New<ItemCatalogEntry>();
            entry->price = price;
            catalog->entries->Add(entry);
        }
        for (int32_t price : kUpgradePrices)
        {
            const Ref<ItemLevel> level = managed::New<ItemLevel>();
            level->price = price;
            (*catalog->entries)[0]->levels->Add(level);
        }
        towers->catalog = catalog;
        log.Clear();
    }

    // ---- The tower popup menu ----

    // The menu on the HUD object over a container holding a background panel and an option template (an icon, a
    // price label, a tower sprite and a blink clip holder); its icons as resources "Build<k>", "BuildOff<k>",
    // "Upgrade", "UpgradeOff", "Sell". One frame runs its Start (9 clones, closed).
    void MakeMenu()
    {
        container = Child(hud, "MenuContainer");
        const Ref<VelmoEngine::GameObject> templateObject = Child(container, "Option");
        Add<VelmoEngine::Animation>(templateObject);
        const Ref<TowerOptionSlot> option = Add<TowerOptionSlot>(templateObject);
        option->icon = Add<MeshSprite>(Child(templateObject, "Icon"));
        option->priceLabel = Add<MeshTextSprite>(Child(templateObject, "Price"));
        option->towerSprite = Add<MeshSprite>(Child(templateObject, "Tower"));

        for (int32_t kind = 0; kind < TowerPopupMenu::kOptionCount; ++kind)
        {
            buildIcons.push_back(Texture("Build" + std::to_string(kind)));
            buildOffIcons.push_back(Texture("BuildOff" + std::to_string(kind)));
        }
        upgradeIcon = Texture("Upgrade");
        upgradeOffIcon = Texture("UpgradeOff");
        sellIcon = Texture("Sell");

        menu = Add<TowerPopupMenu>(hud);
        option->menu = menu;
        menu->container = container->get_transform();
        menu->templateItem = option;
        menu->menuCamera = camera;
        menu->buildIconNames = Names("Build");
        menu->buildDisabledIconNames = Names("BuildOff");
        menu->upgradeIconName = managed::String::FromUtf8("Upgrade");
        menu->upgradeDisabledIconName = managed::String::FromUtf8("UpgradeOff");
        menu->sellIconName = managed::String::FromUtf8("Sell");
        Step();
    }

    Ref<TowerOptionSlot> Option(int32_t index) const { return (*menu->options)[index]; }
    bool OptionShown(int32_t index) const { return Option(index)->get_gameObject()->get_activeSelf(); }
    std::string PriceText(int32_t index) const
    {
        const Ref<managed::String> text = Option(index)->priceLabel->get_Text();
        return text ? text->ToUtf8() : std::string();
    }
    VelmoEngine::Color PriceColour(int32_t index) const { return Option(index)->priceLabel->get_Color(); }
    bool Blinking(int32_t index) const
    {
        const Ref<VelmoEngine::Animation> clip = Option(index)->get_gameObject()->GetComponent<VelmoEngine::Animation>();
        const auto found = HudBlinks().find(clip.Get());
        return found != HudBlinks().end() && found->second;
    }

    // A slot controller on a tile of the level with one free slot at the origin.
    Ref<BuildSlot> MakeSlot()
    {
        const Ref<TileSlotController> controller = MakeSlotTile(2, {{-1, 0}});
        return (*controller->slots)[0];
    }

    // ---- Textures ----

    Ref<VelmoEngine::Texture> Texture(const std::string& resource)
    {
        const Ref<VelmoEngine::Texture2D> texture = VelmoEngine::Texture2D::Create(2, 2);
        texture->set_name(managed::String::FromUtf8(resource));
        SetResource(resource, texture);
        return texture;
    }
    static Ref<TowerPopupMenu::NameArray> Names(const std::string& prefix)
    {
        Ref<TowerPopupMenu::NameArray> names = TowerPopupMenu::NameArray::Create(TowerPopupMenu::kOptionCount);
        for (int32_t kind = 0; kind < TowerPopupMenu::kOptionCount; ++kind)
            (*names)[kind] = managed::String::FromUtf8(prefix + std::to_string(kind));
        return names;
    }
    static bool Shows(const Ref<MeshSpriteBase>& sprite, const Ref<VelmoEngine::Texture>& texture)
    {
        return sprite->get_Texture().Get() == texture.Get();
    }

    // ---- The first level's tutorial ----

    // The tutorial's panel controller (made on first use) at a step, with or without the permission to spend.
    void Tutorial(TutorialStep step, bool spending = false)
    {
        if (!tutorial)
            tutorial = Make<PanelController>(managed::ClassOf<PanelController>()->GetName());
        tutorial->step = step;
        tutorial->spendingAllowed = spending;
    }

    Ref<PowerUpManager> powerUps;
    Ref<TowerManager> towers;
    Ref<ItemCatalog> catalog;
    Ref<VelmoEngine::GameObject> hud;
    Ref<MeshTextSprite> coinsLabel;
    Ref<VelmoEngine::GameObject> container;
    Ref<TowerPopupMenu> menu;
    std::vector<Ref<VelmoEngine::Texture>> buildIcons;
    std::vector<Ref<VelmoEngine::Texture>> buildOffIcons;
    Ref<VelmoEngine::Texture> upgradeIcon;
    Ref<VelmoEngine::Texture> upgradeOffIcon;
    Ref<VelmoEngine::Texture> sellIcon;
    Ref<PanelController> tutorial;
};

} // namespace Game::Tests
