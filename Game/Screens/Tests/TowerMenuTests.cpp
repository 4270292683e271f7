// The tower popup menu on the real engine: the options it lays out over a free slot and over a tower, their
// prices, colours, icons and the first level's blinking, the coins changes while open, and reopening.
#include "Game/Screens/Tests/HudTestSupport.h"

#include "Game/Screens/Hud/PopupCloser.h"
#include "Game/Screens/Hud/PowerUpDrawer.h"

#include "ScriptApi/Physics/Physics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tower_menu_tests {

using Game::TowerOptionSlot;
using Game::TowerPopupMenu;
using Game::TutorialStep;
using managed::Ref;
using VelmoEngine::Color;
using VelmoEngine::Vector3;

const Color kAffordable(0.2549f, 0.0353f, 0.2902f, 1.0f);
const Color kUnaffordable(0.1451f, 0.1451f, 0.1451f, 1.0f);
const Color kRefund(1.0f, 1.0f, 0.0f, 1.0f);

// Compares the channels exactly, with no tolerance, so the colour constants here have to hold the
// same float values as the ones the menu sets.
bool SameColour(Color a, Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A managed object, because the menu's event handler is bound to a target held by Ref; it counts
// how often the event was raised.
struct ShowCount final : managed::Object
{
    int32_t count = 0;
    void Add() { ++count; }
};

// Holds one menu and one free slot per test, with a second tile added only when a tower is needed.
// Tests of the first level's rules set levelIndex to 0 themselves before they open the menu.
class TowerMenuTest : public Game::Tests::HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // Outside the first level unless a test goes there.
        levels->levelIndex = 2;
        MakeMenu();
        slot = MakeSlot();
        Step();
    }

    void OpenBuild(int32_t balance)
    {
        // The balance is set before the menu opens, so the first colours and icons already follow
        // from it.
        coins->SetCoins(balance);
        menu->ShowBuildMenu(slot->get_transform()->get_position(), slot);
    }

    // A tower of kind 0 at level on a second tile (made on first use); its menu opened.
    Ref<Game::BaseTower> OpenTower(int32_t level, int32_t refund = 7)
    {
        if (!towerTile)
        {
            towerTile = MakeSlotTile(3, {{0, 0}});
            Step();
        }
        const Ref<Game::BaseTower> tower = TowerOn(towerTile, 0);
        const Ref<Game::BuildSlot> standsOn = (*towerTile->slots)[0];
        // The tile, slot and tower are linked by hand here, before the menu is opened on the
        // tower.
        standsOn->owner = towerTile;
        tower->set_Slot(standsOn);
        tower->level = level;
        // The second argument is the level the upgrade would lead to: a tower at level 0 passes 1
        // and is offered kUpgradePrices[1], while one at level 1 passes 2, which the menu takes as
        // past the last level.
        menu->ShowUpgradeMenu(0, level + 1, tower->get_transform()->get_position(), tower, refund);
        return tower;
    }

    Ref<Game::BuildSlot> slot;
    Ref<Game::TileSlotController> towerTile;
};

TEST_F(TowerMenuTest, TheBuildMenuOffersEachPricedKindColouredByTheCoins)
{
    // 25 coins sit exactly on the second price: 10 and 25 can be paid, 40 cannot, so a price equal
    // to the balance counts as affordable.
    OpenBuild(25);
    ASSERT_TRUE(menu->IsOpen());
    EXPECT_EQ(menu->GetOptionCount(), 3);
    const struct
    {
        const char* price;
        bool affordable;
    } expected[] = {{"10", true}, {"25", true}, {"40", false}};
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(OptionShown(i));
        EXPECT_EQ(Option(i)->GetKind(), i);
        EXPECT_EQ(PriceText(i), expected[i].price);
        EXPECT_TRUE(SameColour(PriceColour(i), expected[i].affordable ? kAffordable : kUnaffordable));
        EXPECT_TRUE(Shows(Option(i)->icon, expected[i].affordable ? buildIcons[i] : buildOffIcons[i]));
    }
    // The option objects beyond the three in use have to stay hidden.
    for (int32_t i = 3; i < TowerPopupMenu::kOptionCount; ++i)
        EXPECT_FALSE(OptionShown(i)) << i;

    // While open every coins change refreshes the options.
    coins->AddCoins(20);
    // 25 + 20 = 45 coins now cover the price of 40, and the open menu shows it without being
    // reopened.
    EXPECT_TRUE(SameColour(PriceColour(2), kAffordable));
    EXPECT_TRUE(Shows(Option(2)->icon, buildIcons[2]));
}

TEST_F(TowerMenuTest, OnTheFirstLevelOnlyAffordableBuildOptionsBlinkInTheBuildSteps)
{
    levels->levelIndex = 0;
    Tutorial(TutorialStep::BuildTower);
    OpenBuild(25);
    EXPECT_TRUE(Blinking(0));
    EXPECT_TRUE(Blinking(1));
    EXPECT_FALSE(Blinking(2));
    // Affordable from the next coins change on.
    coins->AddCoins(15);
    // 25 + 15 = 40, exactly the third option's price.
    EXPECT_TRUE(Blinking(2));

    // Outside the build steps every option stops.
    Tutorial(TutorialStep::UpgradeTower);
    // The coins change makes the open menu look at its options again. With 41 coins all three are
    // still affordable, so only the new step can be what stops the blinking.
    coins->AddCoins(1);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(Blinking(i)) << i;
}

TEST_F(TowerMenuTest, OnTheFirstLevelEachOptionBlinksOnlyInItsOwnStep)
{
    levels->levelIndex = 0;
    const struct
    {
        const char* name;
        TutorialStep step;
        bool towerMenu;
        // In the build menu this index is the tower kind; in a tower's menu 0 is the sell option
        // and 1 the upgrade.
        int32_t option;
        bool blinks;
    } cases[] = {
        {"build, second tower", TutorialStep::BuildSecondTower, false, 0, true},
        {"build, rotate step", TutorialStep::RotateTile, false, 0, false},
        {"upgrade, its step", TutorialStep::UpgradeTower, true, 1, true},
        {"upgrade, sell step", TutorialStep::SellTower, true, 1, false},
        {"sell, upgrade step", TutorialStep::UpgradeTower, true, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The permission is given in all the cases, which shows that it does not make the sell
        // option blink in the upgrade step.
        Tutorial(c.step, true);
        if (c.towerMenu)
        {
            coins->SetCoins(100);
            OpenTower(0);
        }
        else
            OpenBuild(100);
        EXPECT_EQ(Blinking(c.option), c.blinks);
        menu->Hide();
    }
}

TEST_F(TowerMenuTest, TheDrawerOpeningClosesTheMenu)
{
    const Ref<VelmoEngine::GameObject> holder = MakeGameObject("DrawerHolder");
    holder->SetActive(false);
    const Ref<Game::PowerUpDrawer> drawer = Add<Game::PowerUpDrawer>(holder);
    holder->SetActive(true);
    menu->hud = drawer;
    // The menu was already enabled when hud was assigned, so it is switched off and on to run its
    // enabling again with the drawer in place.
    menu->set_enabled(false);
    menu->set_enabled(true);
    OpenBuild(50);
    drawer->RaiseScreenEvent();
    EXPECT_FALSE(menu->IsOpen()) << "the drawer's Opened closes the menu";
}

TEST_F(TowerMenuTest, APressOnTheBackdropClosesTheMenuAndOneElsewhereDoesNot)
{
    const Ref<VelmoEngine::GameObject> backdrop = MakeGameObject("Backdrop");
    // Kept inactive until the collider, the menu and the camera are set, so the closer does not
    // start without them.
    backdrop->SetActive(false);
    backdrop->get_transform()->set_position(Vector3(0.0f, 0.0f, -5.0f));
    // The scaled box covers the middle of the view but not its corner: a press at 0.5 of the
    // screen hits it and one at 0.95 misses.
    backdrop->get_transform()->set_localScale(Vector3(2.0f, 2.0f, 0.1f));
    Add<VelmoEngine::BoxCollider>(backdrop);
    const Ref<Game::PopupCloser> closer = Add<Game::PopupCloser>(backdrop);
    closer->menu = menu;
    closer->camera = camera;
    backdrop->SetActive(true);
    const VelmoEngine::Vector2 screen = ScreenSize();

    OpenBuild(50);
    Down(0, VelmoEngine::Vector2(screen.x * 0.95f, screen.y * 0.95f));
    // One frame passes with the press held and another after the release, so the scripts see the
    // two as separate changes.
    Step();
    Up(0);
    Step();
    EXPECT_TRUE(menu->IsOpen()) << "a press that misses the backdrop";
    Down(0, VelmoEngine::Vector2(screen.x * 0.5f, screen.y * 0.5f));
    Step();
    Up(0);
    Step();
    EXPECT_FALSE(menu->IsOpen());
}

TEST_F(TowerMenuTest, ATowersMenuSellsAndUpgradesAndAtItsLastLevelFollowsNoCoins)
{
    coins->SetCoins(100);
    OpenTower(0, 7);
    ASSERT_TRUE(menu->IsOpen());
    EXPECT_EQ(menu->GetOptionCount(), 2);
    // Minus 0 is still 0, so for this tower the refund price and the sell icon below are what tell
    // the option from a build option.
    EXPECT_EQ(Option(0)->GetKind(), 0) << "sell: minus the tower's kind";
    EXPECT_EQ(Option(1)->GetKind(), TowerOptionSlot::kCentralKind);
    EXPECT_EQ(PriceText(0), "7");
    EXPECT_TRUE(SameColour(PriceColour(0), kRefund));
    EXPECT_TRUE(Shows(Option(0)->icon, sellIcon));
    EXPECT_TRUE(Shows(Option(0)->towerSprite, buildIcons[0]));
    EXPECT_EQ(PriceText(1), std::to_string(kUpgradePrices[1]));
    EXPECT_TRUE(Shows(Option(1)->icon, upgradeIcon));
    EXPECT_TRUE(menu->subscribedToCoins);

    menu->Hide();
    EXPECT_FALSE(menu->subscribedToCoins);
    // With no upgrade left to pay for, no price in the menu depends on the balance, so it has no
    // reason to follow the coins.
    OpenTower(1);
    EXPECT_TRUE(menu->IsMaxLevel());
    EXPECT_EQ(menu->GetOptionCount(), 1);
    EXPECT_FALSE(menu->subscribedToCoins) << "no coins handler at the last level";
}

TEST_F(TowerMenuTest, SellingOnTheFirstLevelWaitsForTheSellStepOrThePermission)
{
    levels->levelIndex = 0;
    const struct
    {
        const char* name;
        TutorialStep step;
        bool permission;
        bool allowed;
    } cases[] = {
        {"other step, no permission", TutorialStep::BuildSecondTower, false, false},
        {"sell step", TutorialStep::SellTower, false, true},
        {"permission", TutorialStep::Waiting, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Tutorial(c.step, c.permission);
        coins->SetCoins(100);
        OpenTower(0, 9);
        // The grey here comes from the tutorial and not from the balance: selling costs nothing,
        // and the 100 coins are the same in each case.
        EXPECT_TRUE(SameColour(PriceColour(0), c.allowed ? kRefund : kUnaffordable));
        EXPECT_TRUE(Shows(Option(0)->towerSprite, c.allowed ? buildIcons[0] : buildOffIcons[0]));
        // The permission allows the sale but does not draw attention to it; the blinking belongs
        // to the sell step alone.
        EXPECT_EQ(Blinking(0), c.step == TutorialStep::SellTower);
        menu->Hide();
    }
}

TEST_F(TowerMenuTest, BuildIconsAreNoneAboveKindEight)
{
    // Kind 8 is the last with an icon. Kinds outside the range, below as well as above, give an
    // empty reference and not an index error.
    EXPECT_EQ(menu->GetBuildIcon(8).Get(), buildIcons[8].Get());
    EXPECT_FALSE(menu->GetBuildIcon(9));
    EXPECT_FALSE(menu->GetBuildDisabledIcon(9));
    EXPECT_FALSE(menu->GetBuildIcon(-1));
}

TEST_F(TowerMenuTest, OpeningWhileOpenClosesFirstAndReopensAtTheNewPlace)
{
    const Ref<ShowCount> shows = managed::New<ShowCount>();
    // Added before the first opening, so the two openings below bring the count to 2.
    menu->add_MenuShown(TowerPopupMenu::Handler::Bind<&ShowCount::Add>(shows));
    OpenBuild(50);
    const Vector3 first = menu->menuPosition;
    // Read after the first opening, so that the difference counts only the hide made by the second
    // one.
    const int32_t hides = menu->hideCount;
    coins->SetCoins(50);
    menu->ShowBuildMenu(Vector3(first.x + 2.0f, first.y, first.z), slot);
    EXPECT_EQ(menu->hideCount, hides + 1);
    EXPECT_EQ(shows->count, 2);
    EXPECT_TRUE(menu->IsOpen());
    EXPECT_NE(menu->menuPosition.x, first.x);
    // One coins handler, not two.
    int32_t handlers = 0;
    // Counts the entries of the coins event whose target is this menu. If reopening subscribed
    // again without first unsubscribing, there would be 2, and each coins change would refresh the
    // options twice.
    for (const managed::DelegateEntry& entry : coins->CoinsChanged.GetHandlers()->GetInvocationList())
        handlers += entry.target.Get() == static_cast<managed::Object*>(menu.Get()) ? 1 : 0;
    EXPECT_EQ(handlers, 1);
}

} // namespace tower_menu_tests
