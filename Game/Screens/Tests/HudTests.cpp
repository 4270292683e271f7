// The HUD's coins counter, power-up buttons and power-up drawer on the real engine: spending and its refusals,
// the label's pulse, the level's reset, the buttons' counts and lock look, and the drawer's moves.
#include "Game/Screens/Tests/HudTestSupport.h"

#include "Game/Combat/PowerUps/BasePowerUp.h"
#include "Game/Screens/Hud/LockablePowerUpButton.h"
#include "Game/Screens/Hud/PowerUpList.h"

#include "ScriptApi/Device/Screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace hud_tests {

using Game::CoinsCounter;
using Game::PowerUpDrawer;
using managed::Ref;
using VelmoEngine::Vector3;

// Counts how often an event is raised. It is a managed object because the event handlers are bound
// to a managed reference; the coins' change event and the drawer's Opened event both use it.
struct ChangeCount final : managed::Object
{
    int32_t count = 0;
    void Add() { ++count; }
};

// Shares its name with the support fixture, hence the qualified base. It adds a listener on the
// coins' change event and moves play off the first level.
class HudTest : public Game::Tests::HudTest
{
protected:
    void SetUp() override
    {
        Game::Tests::HudTest::SetUp();
        changes = managed::New<ChangeCount>();
        coins->add_CoinsChanged(CoinsCounter::Handler::Bind<&ChangeCount::Add>(changes));
        // On level 0 spending depends on the tutorial's permission, which would make the plain
        // spending tests fail; a test that wants that rule sets the index back itself.
        levels->levelIndex = 2;
        Step();
    }
    // A label without a text reads as an empty string, so a comparison fails cleanly instead of
    // dereferencing null.
    std::string Label() const
    {
        const Ref<managed::String> text = coinsLabel->get_Text();
        return text ? text->ToUtf8() : std::string();
    }

    // Runs on through a whole test; set it to 0 before a step whose events are to be counted
    // alone.
    Ref<ChangeCount> changes;
};

// ---- Coins counter ----

TEST_F(HudTest, SpendingNeedsTheWholePriceAndRefusesAKindWithoutOne)
{
    // For a tower row the amount is a kind, not a price. Kind 1 costs 25 in the fixture's
    // catalogue, so 30 coins leave 5 and 24 are refused. A refusal must leave the balance and
    // label alone and raise no event.
    const struct
    {
        const char* name;
        int32_t balance;
        bool tower;
        int32_t amount;
        bool spent;
        int32_t left;
    } cases[] = {
        {"the whole balance", 5, false, 5, true, 0},
        {"one short", 4, false, 5, false, 4},
        {"a tower's price", 30, true, 1, true, 5},
        {"a tower short of its price", 24, true, 1, false, 24},
        {"a kind past the towers (price -1)", 30, true, 9, false, 30},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        coins->SetCoins(c.balance);
        // Cleared after the balance is set, so that only the spending attempt is counted and
        // logged.
        changes->count = 0;
        log.Clear();
        EXPECT_EQ(c.tower ? coins->TrySpendForTower(c.amount) : coins->TrySpend(c.amount), c.spent);
        EXPECT_EQ(coins->GetCoins(), c.left);
        EXPECT_EQ(changes->count, c.spent ? 1 : 0);
        EXPECT_EQ(Label(), std::to_string(c.left));
    }
    EXPECT_TRUE(log.Contains(std::string(Game::ScreenTexts::kCoinsNoPrice) + "9"));
    // Every balance affords a kind without a price.
    coins->SetCoins(0);
    // The missing price is -1 and 0 coins are not less than that, so the answer is yes, although
    // TrySpendForTower refuses the same kind. Being affordable therefore does not promise that a
    // purchase goes through.
    EXPECT_TRUE(coins->CanAffordTower(9));
    EXPECT_FALSE(coins->CanAffordTower(0));
}

TEST_F(HudTest, TheSameAmountLeavesTheLabelAndNegativeAwardsAreKept)
{
    coins->SetCoins(12);
    // A marker written behind the counter's back: if setting the same amount rewrote the label, it
    // would be gone.
    coinsLabel->set_Text(managed::String::FromUtf8("untouched"));
    coins->SetCoins(12);
    EXPECT_EQ(Label(), "untouched");
    coins->AddCoins(-20);
    EXPECT_EQ(coins->GetCoins(), -8);
    // The one event comes from AddCoins, which takes 12 to -8 without stopping at zero; setting
    // the balance raises none.
    EXPECT_EQ(changes->count, 1);
}

// Permission matters on level 0 only. There 1000 coins do not buy something for 1 while spending
// is off, whereas on level 1 the same flag is ignored.
TEST_F(HudTest, OnTheFirstLevelNothingIsAffordableWithoutTheTutorialsPermission)
{
    coins->SetCoins(1000);
    levels->levelIndex = 0;
    Tutorial(Game::TutorialStep::BuildTower, false);
    EXPECT_FALSE(coins->CanAfford(1));
    Tutorial(Game::TutorialStep::UpgradeTower, true);
    EXPECT_TRUE(coins->CanAfford(1000));
    levels->levelIndex = 1;
    Tutorial(Game::TutorialStep::Idle, false);
    EXPECT_TRUE(coins->CanAfford(1000));
}

TEST_F(HudTest, TwoAwardsInQuickSuccessionEachPulseAndTheLabelEndsAtScaleOne)
{
    coins->pulseScale = 1.5f;
    coins->pulseDuration = 0.1f;
    // Called by hand after the pulse's scale and duration are set, so that the counter starts with
    // these values.
    coins->Start();
    coins->AddCoins(1);
    // Two frames are about 0.03 s, well inside the 0.1 s pulse, so the second award arrives while
    // the first is still running. If that one took the enlarged scale as its base, the label would
    // not end at 1.0.
    Step(2);
    coins->AddCoins(1);
    Step(2);
    EXPECT_GT(coinsLabel->get_transform()->get_localScale().x, 1.0f);
    Play(0.5);
    EXPECT_NEAR(coinsLabel->get_transform()->get_localScale().x, 1.0f, 1e-4f);
    EXPECT_EQ(coins->GetCoins(), 2);
}

TEST_F(HudTest, ALevelsStartResetsTheCoinsWithoutTheChangeEvent)
{
    levels->levelData->startingCoins = 80;
    coins->SetCoins(3);
    coins->OnLevelBegun();
    EXPECT_EQ(coins->GetCoins(), 80);
    // Neither SetCoins nor the reset raises the event, so listeners cannot rely on it to learn of
    // a new level's balance.
    EXPECT_EQ(changes->count, 0);
}

// ---- Power-up buttons ----

class PowerUpButtonTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        powerUp = MakePowerUp<Game::BasePowerUp>(2, 1.0f);
        // The entry is fetched before the manager starts and changed afterwards; the tests depend
        // on it staying the one the manager uses.
        entry = powerUps->FindPowerUp(2);
        // Loading leaves no icons (no paths): given afterwards.
        StartManager();
        entry->icon = Texture("Icon2");
        entry->altIcon = Texture("Locked2");
    }
    template <class T>
    Ref<T> MakeButton(int32_t kind)
    {
        const Ref<VelmoEngine::GameObject> go = MakeGameObject("Button");
        // Kept inactive while the kind, icon and label are filled in, because the button reads
        // them as soon as it is enabled.
        go->SetActive(false);
        const Ref<T> button = Add<T>(go);
        button->kind = kind;
        button->icon = Add<Game::MeshSprite>(Child(go, "Icon"));
        button->countLabel = Add<Game::MeshTextSprite>(Child(go, "Count"));
        go->SetActive(true);
        return button;
    }
    static std::string Count(const Ref<Game::PowerUpButton>& button)
    {
        const Ref<managed::String> text = button->countLabel->get_Text();
        return text ? text->ToUtf8() : std::string();
    }

    Ref<Game::BasePowerUp> powerUp;
    Ref<Game::PowerUpEntry> entry;
};

// Kind 4 was not set up by the fixture. The button has to cope with finding no entry by showing a
// count of 0 and an empty icon.
TEST_F(PowerUpButtonTest, AKindWithoutAnEntryShowsNoIconAndNone)
{
    const Ref<Game::PowerUpKindButton> button = MakeButton<Game::PowerUpKindButton>(0);
    button->SetKind(4);
    EXPECT_EQ(Count(button), "0");
    EXPECT_FALSE(button->icon->get_Texture());
}

// Stock goes from 3 to 5 while the button is disabled. Were a second handler left over from the
// repeated Subscribe calls, the label would follow to 5 at once; it must stay at 3 and catch up
// only on being enabled.
TEST_F(PowerUpButtonTest, TheCountFollowsWhileEnabledOnceAndStaysWhileDisabled)
{
    const Ref<Game::PowerUpButton> button = MakeButton<Game::PowerUpButton>(2);
    powerUps->AddStock(2, 3);
    EXPECT_EQ(Count(button), "3");
    // A list bringing it up to date again adds no second handler.
    button->Subscribe();
    button->Subscribe();
    button->set_enabled(false);
    EXPECT_FALSE(button->subscribed);
    powerUps->AddStock(2, 2);
    EXPECT_EQ(Count(button), "3") << "a disabled button keeps its last count";
    button->set_enabled(true);
    EXPECT_EQ(Count(button), "5");
}

TEST_F(PowerUpButtonTest, DisablingAfterThePowerUpManagerShutDownTouchesNothing)
{
    const Ref<Game::PowerUpButton> button = MakeButton<Game::PowerUpButton>(2);
    ASSERT_TRUE(button->subscribed);
    powerUps->ReleaseInstance();
    log.Clear();
    button->set_enabled(false);
    // The flag staying true shows that disabling skipped the unsubscribing, as the manager has
    // already shut down. Asking for it again at this point could bring it back.
    EXPECT_TRUE(button->subscribed);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PowerUpButtonTest, ALockableButtonLooksLockedWhilePowerUpsAreUnavailable)
{
    const Ref<Game::LockablePowerUpButton> button = MakeButton<Game::LockablePowerUpButton>(2);
    button->frame = Child(button->get_gameObject(), "Frame")->get_transform();
    // Set straight on the manager, which tells no button; SetKind then makes this one look at the
    // flag.
    powerUps->frozen = true;
    button->SetKind(2);
    EXPECT_TRUE(Shows(button->icon, managed::As<VelmoEngine::Texture>(entry->altIcon)));
    EXPECT_FALSE(button->countLabel->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(button->frame->get_gameObject()->get_activeSelf());
    // Clearing the flag shows at the next Subscribe.
    powerUps->frozen = false;
    EXPECT_FALSE(button->countLabel->get_gameObject()->get_activeSelf());
    button->Subscribe();
    EXPECT_TRUE(Shows(button->icon, managed::As<VelmoEngine::Texture>(entry->icon)));
    EXPECT_TRUE(button->countLabel->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(button->frame->get_gameObject()->get_activeSelf());
}

// ---- Power-up drawer ----

class DrawerTest : public PowerUpButtonTest
{
protected:
    // Builds the nesting the drawer works on: strip, root, button panel, template. What moves is
    // the strip, the root's parent, so the tests read its height. The drawer itself sits on a
    // separate holder, and one frame after waking it has lowered the strip.
    void SetUp() override
    {
        PowerUpButtonTest::SetUp();
        const Ref<VelmoEngine::GameObject> strip = Child(hud, "Strip");
        strip->get_transform()->set_position(home);
        const Ref<VelmoEngine::GameObject> rootObject = Child(strip, "Root");
        const Ref<VelmoEngine::GameObject> panel = Child(rootObject, "Buttons");
        const Ref<VelmoEngine::GameObject> templateObject = Child(panel, "PowerUp");
        const Ref<Game::PowerUpKindButton> button = Add<Game::PowerUpKindButton>(templateObject);
        button->countLabel = Add<Game::MeshTextSprite>(Child(templateObject, "Count"));
        // Made inactive: the fields are in place before it wakes.
        const Ref<VelmoEngine::GameObject> holder = MakeGameObject("DrawerHolder");
        holder->SetActive(false);
        drawer = Add<PowerUpDrawer>(holder);
        drawer->root = rootObject->get_transform();
        drawer->container = panel->get_transform();
        drawer->templateItem = button;
        drawer->moveDuration = 0.2f;
        holder->SetActive(true);
        stripTransform = strip->get_transform();
        Step();
    }
    float Y() const { return stripTransform->get_position().y; }
    // Twice the move's 0.2 s, so a move begun just before has certainly ended.
    void Settle() { Play(0.4); }

    const Vector3 home{0.0f, 1.0f, 0.0f};
    Ref<PowerUpDrawer> drawer;
    Ref<VelmoEngine::Transform> stripTransform;
};

TEST_F(DrawerTest, ItRestsLoweredRisesOnTheButtonAndAPowerUpPushesItFurther)
{
    EXPECT_NEAR(Y(), home.y - 0.215f, 1e-4f);
    drawer->Toggle();
    EXPECT_TRUE(drawer->IsOpenedByPlayer());
    // A second tap during the move is ignored.
    drawer->Toggle();
    Settle();
    EXPECT_NEAR(Y(), home.y, 1e-4f);
    EXPECT_TRUE(drawer->IsOpen());

    drawer->OnPowerUpActivated();
    Settle();
    EXPECT_NEAR(Y(), home.y - 0.215f - 0.13f, 1e-4f);
    EXPECT_FALSE(drawer->IsOpen());
    drawer->OnPowerUpFinished();
    Settle();
    EXPECT_NEAR(Y(), home.y - 0.215f, 1e-4f);
}

TEST_F(DrawerTest, ATouchOutsideItsStripAndTheTopRightCornerLowersIt)
{
    const float width = static_cast<float>(VelmoEngine::Screen::get_width());
    const float height = static_cast<float>(VelmoEngine::Screen::get_height());
    const struct
    {
        // Fractions of the screen, with y counted from the bottom: 0.97 is close to the top edge,
        // and x 0.1 at half height lies on the drawer's own strip.
        float x, y;
        bool closes;
    } cases[] = {{0.5f, 0.97f, true}, {0.8f, 0.97f, false}, {0.1f, 0.5f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        // Opened anew for each touch, since the case before may have closed it.
        drawer->SetOpen(true);
        Down(0, VelmoEngine::Vector2(c.x * width, c.y * height));
        // The touch has to be held over a frame for the drawer to notice it; pressing and
        // releasing between frames would go unseen.
        Step();
        Up(0);
        Settle();
        EXPECT_EQ(drawer->IsOpen(), !c.closes);
        EXPECT_NEAR(Y(), c.closes ? home.y - 0.215f : home.y, 1e-4f);
    }
}

TEST_F(DrawerTest, ALevelQuitOnlyPlacesItAndClearsItsTwoFlags)
{
    drawer->Toggle();
    drawer->frozen = true;
    Step();
    drawer->OnLevelQuit();
    // Read before another frame runs, because the move still under way may shift the strip again.
    EXPECT_NEAR(Y(), home.y - 0.215f, 1e-4f);
    EXPECT_FALSE(drawer->IsOpenedByPlayer());
    EXPECT_FALSE(drawer->IsFrozen());
    EXPECT_TRUE(drawer->IsMoving()) << "the move under way is left running";
}

TEST_F(DrawerTest, OpeningRaisesOpenedAndTheTowerMenuShowingLowersIt)
{
    const Ref<ChangeCount> opened = managed::New<ChangeCount>();
    drawer->add_Opened(PowerUpDrawer::Handler::Bind<&ChangeCount::Add>(opened));
    drawer->Toggle();
    // Raised by the tap itself, before the drawer has finished rising, so listeners must not
    // expect it to be in place yet.
    EXPECT_EQ(opened->count, 1);
    Settle();
    ASSERT_TRUE(drawer->IsOpen());
    drawer->OnMenuShown();
    Settle();
    EXPECT_FALSE(drawer->IsOpen());
    EXPECT_NEAR(Y(), home.y - 0.215f, 1e-4f);
    // Blocked by the tutorial, its button does nothing.
    drawer->SetBlocked(true);
    drawer->Toggle();
    // Still 1 from the first opening: a blocked tap neither raises the event nor starts a move.
    EXPECT_EQ(opened->count, 1);
    EXPECT_FALSE(drawer->IsMoving());
}

TEST_F(DrawerTest, AListWithoutUnlockedSlotsClosesInsteadOfOpening)
{
    const Ref<VelmoEngine::GameObject> listObject = MakeGameObject("List");
    const Ref<VelmoEngine::GameObject> panel = Child(listObject, "Panel");
    const Ref<Game::PowerUpList> list = Add<Game::PowerUpList>(listObject);
    list->container = panel->get_transform();
    // With no kind unlocked there would be nothing to show, so OpenList has to leave the list
    // closed.
    powerUps->unlockedKindCount = 0;
    list->OpenList();
    EXPECT_FALSE(list->IsOpen());
}

TEST_F(DrawerTest, AListIgnoresKindsAboveFive)
{
    const Ref<Game::PowerUpList> list = Add<Game::PowerUpList>(MakeGameObject("List"));
    log.Clear();
    // Kind 6 is just past the highest kind the list handles, and kind 2 is within the range but
    // has no button here, as the list was given no container. Both calls must return without
    // logging.
    list->RefreshButton(6);
    list->RefreshButton(2);
    EXPECT_TRUE(log.Entries().empty());
}

} // namespace hud_tests
