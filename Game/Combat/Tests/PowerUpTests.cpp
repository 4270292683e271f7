// The power-ups' common life cycle and their manager: one at a time, stock and unlocks in the preferences, the
// shop offer without stock, the pause, the cancel at a level's end; then the extra lives, the tower boost and the
// rewind on the combat scene.
#include "Game/Combat/Tests/PowerUpTestSupport.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Board/ComboManager.h"
#include "Game/Combat/PowerUps/BasePowerUp.h"
#include "Game/Combat/PowerUps/ExtraLivesPowerUp.h"
#include "Game/Combat/PowerUps/RewindPowerUp.h"
#include "Game/Combat/PowerUps/TowerBoostPowerUp.h"
#include "Game/Level/LevelController.h"
#include "Game/Combat/PowerUps/PowerUpKind.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Level/GameManager.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/Hud/PowerUpButton.h"
#include "Game/Screens/Menu/MenuManager.h"
#include "Game/Screens/Shop/ShopController.h"
#include "Game/Screens/Shop/ShopScreen.h"
#include "Game/Sprites/MeshSprites/TouchPicker.h"

#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Device/PlayerPrefs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Game::BasePowerUp;
using managed::Ref;
namespace PuStr = Game::CombatStrings;

// Counts the raises of the events it is bound to.
class PowerUpEventLog final : public managed::Object
{
public:
    // The extra-lives fixture binds this to LivesChanged as well, so there `activated` counts
    // changes of the lives and not starts of a power-up.
    void OnActivated() { ++activated; }
    void OnFinished() { ++finished; }
    void OnAvailable(int32_t kind) { available.push_back(kind); }
    void OnUnavailable(int32_t kind) { unavailable.push_back(kind); }
    int32_t activated = 0;
    int32_t finished = 0;
    std::vector<int32_t> available;
    std::vector<int32_t> unavailable;
};

// Two plain power-ups, kind 1 lasting 2 s and kind 5 lasting 3 s, are enough for the common rules.
// The log counts the activation and finish of kind 1 alone, so kind 5 can run without moving
// `activated` or `finished`; the two availability events carry the kind and cover both.
class PowerUpBaseTest : public Game::Tests::PowerUpTest
{
protected:
    void SetUp() override
    {
        PowerUpTest::SetUp();
        // Level music on a source of its own, so the ducking shows in its volume.
        music = Add<VelmoEngine::AudioSource>(MakeGameObject("Music"));
        levels->musicSources = Game::LevelsManager::SourceArray::Create({music});
        freeze = MakePowerUp<BasePowerUp>(1, 2.0f);
        boost = MakePowerUp<BasePowerUp>(5, 3.0f);
        StartManager();
        events = managed::New<PowerUpEventLog>();
        using H = BasePowerUp::Handler;
        powerUps->AddActivatedHandler(1, H::Bind<&PowerUpEventLog::OnActivated>(events));
        powerUps->AddFinishedHandler(1, H::Bind<&PowerUpEventLog::OnFinished>(events));
        using K = Game::PowerUpManager::KindHandler;
        powerUps->add_PowerUpAvailable(K::Bind<&PowerUpEventLog::OnAvailable>(events));
        powerUps->add_PowerUpUnavailable(K::Bind<&PowerUpEventLog::OnUnavailable>(events));
    }

    static int32_t StoredInt(const std::string& key)
    {
        // -7 is the answer for a key that was not written. No test here stores that value, so an
        // absent key differs from a stored 0.
        return VelmoEngine::PlayerPrefs::GetInt(managed::String::FromUtf8(key), -7);
    }

    Ref<VelmoEngine::AudioSource> music;
    Ref<BasePowerUp> freeze;
    Ref<BasePowerUp> boost;
    Ref<PowerUpEventLog> events;
};

// Kind 1 runs for 2 s. After 0.6 s it is still on and kind 5 is refused; after 0.6 + 2.0 = 2.6 s
// it has ended and kind 5 can start.
TEST_F(PowerUpBaseTest, ARunningPowerUpFinishesAfterItsDurationAndAnotherCanThenBeUsed)
{
    Use(1);
    EXPECT_TRUE(freeze->IsActive());
    EXPECT_TRUE(powerUps->get_IsAnyActive());
    EXPECT_EQ(events->activated, 1);
    Play(0.6);
    EXPECT_NEAR(music->get_volume(), 0.5f, 0.01f) << "ducked while it runs";

    // Use adds a unit before it tries the power-up, so a refusal leaves the stock at 1. The later
    // call with false adds none and spends that unit, which brings the stock to 0.
    Use(5);
    EXPECT_FALSE(boost->IsActive()) << "only one runs at a time";
    EXPECT_EQ(powerUps->GetStock(5), 1) << "the refused use keeps its unit";

    Play(2.0);
    EXPECT_FALSE(freeze->IsActive());
    EXPECT_EQ(events->finished, 1);
    EXPECT_FALSE(powerUps->get_IsAnyActive());
    Play(0.5);
    EXPECT_NEAR(music->get_volume(), 1.0f, 0.01f);

    Use(5, false);
    EXPECT_TRUE(boost->IsActive());
    EXPECT_EQ(powerUps->GetStock(5), 0);
}

TEST_F(PowerUpBaseTest, UseRefusedWhileFrozenUnderTheOverlayOrWhileAnotherRuns)
{
    const struct
    {
        const char* name;
        std::function<void()> block;
        std::function<void()> unblock;
    } cases[] = {
        {"frozen", [this] { gm->PushFreeze(); }, [this] { gm->PopFreeze(false); }},
        {"overlay", [this] { gm->ToggleOverlay(); }, [this] { gm->ToggleOverlay(); }},
        {"another runs", [this] { Use(5); }, [this] { boost->Cancel(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.block();
        // A unit is added first so that the refusal can't come from an empty stock. Refused units
        // add up over the cases, 1, 2 and 3, hence the comparison with the stock read just before
        // and not with a fixed number.
        powerUps->AddStock(1, 1);
        const int32_t before = powerUps->GetStock(1);
        powerUps->UsePowerUp(1);
        EXPECT_FALSE(freeze->IsActive());
        EXPECT_EQ(powerUps->GetStock(1), before);
        // In the last case kind 5 does start, but the log is bound to kind 1's activation, so 0
        // holds there too.
        EXPECT_EQ(events->activated, 0);
        c.unblock();
        EXPECT_FALSE(powerUps->frozen || powerUps->overlayOpen || powerUps->get_IsAnyActive());
    }
}

TEST_F(PowerUpBaseTest, ActivatingARunningPowerUpAgainChangesNothing)
{
    Use(1);
    Play(1.0);
    // Called on the power-up itself, past the manager's own refusal. A countdown started afresh
    // here would have 0.9 s left after the 1.1 s below; the first one is over at 2.0 of 2.1 s.
    freeze->Activate();
    EXPECT_EQ(events->activated, 1);
    Play(1.1);
    EXPECT_FALSE(freeze->IsActive()) << "the first countdown was kept";
    EXPECT_EQ(events->finished, 1);
}

TEST_F(PowerUpBaseTest, PausingTheGameHoldsTheCountdown)
{
    // Running time is 1.0 s before the pause and 0.9 s after it, 1.9 of 2 s, so the power-up is
    // still on; the last 0.2 s takes it to 2.1 s. Without the hold, the 3 s of pause alone would
    // end it.
    Use(1);
    Play(1.0);
    gm->Pause();
    Play(3.0);
    EXPECT_TRUE(freeze->IsActive());
    gm->Resume();
    Play(0.9);
    EXPECT_TRUE(freeze->IsActive());
    Play(0.2);
    EXPECT_FALSE(freeze->IsActive());
    EXPECT_EQ(events->finished, 1);
}

TEST_F(PowerUpBaseTest, ALevelCompletionCancelsTheRunningOneWithoutFinished)
{
    Use(1);
    Play(0.5);
    gm->CompleteLevel();
    EXPECT_FALSE(freeze->IsActive());
    EXPECT_FALSE(freeze->durationTimer->get_IsRunning());
    EXPECT_FALSE(powerUps->get_IsAnyActive()) << "a cancel clears the running flag";
    // The cancel came at 0.5 s, with 1.5 s to go, so 2 s more passes the time at which a timer
    // left running would have raised Finished.
    Play(2.0);
    EXPECT_EQ(events->finished, 0);
    EXPECT_NEAR(music->get_volume(), 1.0f, 0.01f) << "the music comes back up";
}

TEST_F(PowerUpBaseTest, ALevelsBeginningClearsTheRunningFlagAndTheUsedNames)
{
    Use(1);
    EXPECT_EQ(powerUps->UsedPowerUpsText()->ToUtf8(), std::string(PuStr::kPowerUpUsedSeparator) + "PowerUpName1");
    powerUps->anyActive = true;
    gm->BeginLevel();
    EXPECT_FALSE(powerUps->get_IsAnyActive());
    EXPECT_EQ(powerUps->UsedPowerUpsText()->ToUtf8(), "");
}

TEST_F(PowerUpBaseTest, StockIsKeptByTheKindsNameAndTheUnlockByItsNumber)
{
    // The two keys are built differently: the stock's ends in the kind's name, the unlock's in its
    // number. The other spelling has to read -7, since a change of either key would leave values
    // already saved unread.
    powerUps->AddStock(5, 2);
    EXPECT_EQ(StoredInt(std::string(PuStr::kPowerUpStockPrefix) + "TowerBoost"), 2);
    EXPECT_EQ(StoredInt(std::string(PuStr::kPowerUpStockPrefix) + "5"), -7);
    powerUps->Unlock(5);
    EXPECT_EQ(StoredInt(std::string(PuStr::kPowerUpUnlockPrefix) + "5"), 1);
    EXPECT_EQ(StoredInt(std::string(PuStr::kPowerUpUnlockPrefix) + "TowerBoost"), -7);

    // A new scene reads them back.
    powerUps->ResetStock();
    // The preference is written after ResetStock, and GetStock still returns 4: the reset drops
    // the stock held in memory, and the next query reads the preferences. Kind 5 reads 2 again, so
    // the reset doesn't erase what is stored.
    VelmoEngine::PlayerPrefs::SetInt(managed::String::FromUtf8(std::string(PuStr::kPowerUpStockPrefix) + "FreezeAll"), 4);
    EXPECT_EQ(powerUps->GetStock(1), 4);
    EXPECT_EQ(powerUps->GetStock(5), 2);
    powerUps->FindPowerUp(5)->SetUnlocked(false);
    powerUps->FindPowerUp(5)->Load();
    EXPECT_TRUE(powerUps->IsUnlocked(5));
}

// The stock of kind 1 goes 0, 1, 2, 1, 0. Just the first and the last step cross between 0 and 1,
// so two raises come from four changes.
TEST_F(PowerUpBaseTest, StockCrossingZeroAnnouncesAvailability)
{
    powerUps->AddStock(1, 1);
    EXPECT_EQ(events->available, std::vector<int32_t>{1});
    EXPECT_EQ(powerUps->get_AvailableKindCount(), 1);
    powerUps->AddStock(1, 1);
    EXPECT_EQ(events->available.size(), 1u) << "only from below 1";
    powerUps->UseOne(1);
    EXPECT_TRUE(events->unavailable.empty());
    Use(1, false);
    EXPECT_EQ(events->unavailable, std::vector<int32_t>{1});
    EXPECT_EQ(powerUps->get_AvailableKindCount(), 0);
    const Ref<Game::PowerUpManager::KindArray> kinds = powerUps->GetAvailableKinds();
    EXPECT_EQ(kinds->GetLength(), 0);
}

TEST_F(PowerUpBaseTest, UnlockQueuesTheKindOnceAndCountsItAgain)
{
    // The second call for kind 5 raises the count again but adds no second entry: the count is 3
    // while the queue holds 5 and 1.
    powerUps->Unlock(5);
    powerUps->Unlock(5);
    powerUps->Unlock(1);
    EXPECT_EQ(powerUps->get_UnlockedKindCount(), 3) << "callers test IsUnlocked first";
    ASSERT_EQ(powerUps->get_NewKinds()->GetCount(), 2);
    // Taking a kind also removes it, which is why removing kind 1 next empties the queue. -1 then
    // says that none is left.
    EXPECT_EQ(powerUps->TakeFirstNewKind(), 5);
    powerUps->RemoveNewKind(1);
    EXPECT_FALSE(powerUps->HasNewKinds());
    EXPECT_EQ(powerUps->TakeFirstNewKind(), -1);
    const Ref<Game::PowerUpManager::KindList> unlocked = powerUps->GetUnlockedKinds();
    ASSERT_EQ(unlocked->GetCount(), 2);
    EXPECT_EQ((*unlocked)[0], 1);
    EXPECT_EQ((*unlocked)[1], 5);
}

TEST_F(PowerUpBaseTest, WithoutStockTheShopOffersTheSelectedPowerUp)
{
    Ref<Game::HudReferences> hud = Game::HudReferences::get_Instance();
    hud->shopController = Make<Game::ShopController>("ShopController");
    // The bar's picker with the boost's button selected.
    Ref<Game::TouchPicker> bar = Make<Game::TouchPicker>(std::string(PuStr::kPowerUpBarName));
    Ref<VelmoEngine::GameObject> buttonObject = MakeGameObject("BoostButton");
    Add<Game::PowerUpButton>(buttonObject)->kind = 5;
    bar->pickedObject = buttonObject;
    // The bar is made after SetUp has started the manager, so the lookup is run by hand here; the
    // assertion below stops the test if it found another picker or none.
    powerUps->OnEnable();  // the bar is looked up by its name
    ASSERT_EQ(powerUps->powerUpBar.Get(), bar.Get());

    // Without an argument the kind comes from the button picked in the bar, here 5. Its stock is
    // 0, so in place of a start the game is paused and the shop opens with 5 pending.
    powerUps->UsePowerUp();
    EXPECT_FALSE(boost->IsActive());
    EXPECT_EQ(powerUps->GetStock(5), 0);
    EXPECT_TRUE(gm->IsInState(managed::String::FromUtf8(Game::GameStrings::kGmStatePaused))) << State();
    EXPECT_TRUE(hud->shopScreen->opening);
    EXPECT_EQ(hud->shopController->GetPendingKind(), 5);
    EXPECT_TRUE(Game::MenuManager::get_Instance()->get_PopupShown());

    // With a unit the same button starts it.
    gm->Resume();
    powerUps->AddStock(5, 1);
    powerUps->UsePowerUp();
    EXPECT_TRUE(boost->IsActive());
}

// The fixture makes kinds 1 and 5, so 3 has no power-up. Queries answer with false, null, 0 or an
// empty string, and the unlock level with -1.
TEST_F(PowerUpBaseTest, AnUnknownKindAnswersNeutrallyWithAWarning)
{
    EXPECT_FALSE(powerUps->FindPowerUp(3));
    EXPECT_TRUE(log.Contains(std::string(PuStr::kPowerUpNotFound) + "3"));
    EXPECT_EQ(powerUps->GetStock(3), 0);
    EXPECT_EQ(powerUps->GetUnlockLevel(3), -1);
    EXPECT_EQ(powerUps->GetUnlockLevel(5), 6);
    EXPECT_EQ(powerUps->GetPrice(3), 0);
    EXPECT_FALSE(powerUps->IsActive(3));
    EXPECT_FALSE(powerUps->IsUnlocked(3));
    EXPECT_EQ(powerUps->GetPowerUpName(3)->ToUtf8(), "");
    EXPECT_FALSE(powerUps->GetPowerUpIcon(3));
    powerUps->AddStock(3, 1);
    powerUps->Unlock(3);
    powerUps->UsePowerUp(3);
    EXPECT_FALSE(powerUps->HasNewKinds());
    EXPECT_EQ(powerUps->get_UnlockedKindCount(), 0);
}

} // namespace

namespace {

using Game::BaseTower;
using Game::TileSlotController;

// ---- Extra lives ----

class ExtraLivesTest : public Game::Tests::PowerUpTest
{
protected:
    void SetUp() override
    {
        PowerUpTest::SetUp();
        // The duration handed in is 0 because this power-up works out its own from the flyers and
        // their flight time. The callback fills in the fields needed for that.
        extra = MakePowerUp<Game::ExtraLivesPowerUp>(3, 0.0f, [this](const Ref<Game::ExtraLivesPowerUp>& p) {
            p->flyers = Game::ExtraLivesPowerUp::ObjectArray::Create(3);
            for (int32_t i = 0; i < 3; ++i)
                (*p->flyers)[i] = MakeGameObject("Flyer" + std::to_string(i));
            p->expectedFlyerCount = 3;
            p->flightTime = 1.0f;
        });
        StartManager();
        // The lives are set before the handler is bound, so this change isn't counted and three
        // arrivals give exactly 3.
        lives->SetLives(5);
        changes = managed::New<PowerUpEventLog>();
        lives->add_LivesChanged(BasePowerUp::Handler::Bind<&PowerUpEventLog::OnActivated>(changes));
    }

    Ref<Game::ExtraLivesPowerUp> extra;
    Ref<PowerUpEventLog> changes;
};

TEST_F(ExtraLivesTest, ThreeFlyersAddThreeLivesOneAtEachArrivalWithoutPopups)
{
    // The last arrival at 0.66 + 2 x 0.33 + 1.0 s; the label from 80 % of it lasts 1.32 s.
    EXPECT_NEAR(extra->duration, 2.32f * 0.8f + 1.32f, 1e-4f);
    // The launches are at 0.66, 0.99 and 1.32 s and a flight takes 1 s, so the lives come at 1.66,
    // 1.99 and 2.32 s: one by 1.8 s, three by 2.8 s. The duration is 1.856 + 1.32 = 3.176 s, which
    // has passed at 3.8 s.
    Use(3);
    Play(1.8);
    EXPECT_EQ(lives->get_Lives(), 6) << "the first flyer arrived at 1.66 s";
    Play(1.0);
    EXPECT_EQ(lives->get_Lives(), 8);
    EXPECT_EQ(changes->activated, 3);
    EXPECT_FALSE(lives->currentPopup && lives->currentPopup->showing) << "no change popup";
    Play(1.0);
    EXPECT_FALSE(extra->IsActive());
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE((*extra->flyers)[i]->get_activeSelf()) << "parked";
}

TEST_F(ExtraLivesTest, PausingHoldsTheFlightsAndALevelCompletionCancelsPendingLaunches)
{
    Use(3);
    Play(1.2);
    gm->Pause();
    Play(3.0);
    EXPECT_EQ(lives->get_Lives(), 5) << "nothing arrives while paused";
    gm->Resume();
    Play(0.6);
    EXPECT_EQ(lives->get_Lives(), 6);
    // At 1.8 s of running time the first life is in and the other two are due at 1.99 and 2.32 s;
    // the 3 s played next would bring both without the cancel.
    gm->CompleteLevel();
    Play(3.0);
    EXPECT_EQ(lives->get_Lives(), 6) << "the pending launches and flights were cancelled";
    EXPECT_FALSE(extra->IsActive());
}

TEST_F(ExtraLivesTest, AFlyerCountOtherThanExpectedIsLogged)
{
    // Nothing is used or stepped after this, so the count is checked while the power-up is made,
    // after the callback has set its fields. The fixture's own power-up has the expected three and
    // adds no error.
    Ref<Game::ExtraLivesPowerUp> other = MakePowerUp<Game::ExtraLivesPowerUp>(4, 0.0f, [](const Ref<Game::ExtraLivesPowerUp>& p) {
        p->flyers = Game::ExtraLivesPowerUp::ObjectArray::Create(0);
        p->expectedFlyerCount = 3;
    });
    EXPECT_EQ(Errors(PuStr::kExtraLivesFlyerCount), 1);
}

// ---- Tower boost ----

class TowerBoostTest : public Game::Tests::PowerUpTest
{
protected:
    void SetUp() override
    {
        PowerUpTest::SetUp();
        boost = MakePowerUp<Game::TowerBoostPowerUp>(5, 4.0f, [](const Ref<Game::TowerBoostPowerUp>& p) {
            p->markerTime = 1.5f;
        });
        StartManager();
    }

    // -1 in a marker list stands for a marker that has been taken away, so it is ruled out before
    // the effects are asked.
    bool Marked(int32_t index) const { return index != -1 && effects->IsPlaying(9, index); }

    Ref<Game::TowerBoostPowerUp> boost;
};

TEST_F(TowerBoostTest, TowersGoUpOneLevelForTheDurationAndFreeSlotsAreMarked)
{
    // The second number of a pair is the tower's level at the start, and a pair beginning with -1
    // leaves its slot free.
    Ref<TileSlotController> slots = MakeSlotTile(2, {{0, 0}, {1, 1}, {2, 2}, {-1, 0}});
    Step();
    Use(5);
    EXPECT_EQ(TowerOn(slots, 0)->get_Level(), 1);
    EXPECT_EQ(TowerOn(slots, 1)->get_Level(), 2);
    EXPECT_EQ(TowerOn(slots, 2)->get_Level(), 2) << "the top level stays";
    EXPECT_TRUE(TowerOn(slots, 0)->get_IsBoosted());
    EXPECT_FALSE(TowerOn(slots, 2)->get_IsBoosted());
    ASSERT_EQ(boost->boostMarkers->GetCount(), 2);
    ASSERT_EQ(boost->emptyMarkers->GetCount(), 1);
    EXPECT_TRUE(Marked((*boost->boostMarkers)[0]));
    EXPECT_TRUE(Marked((*boost->emptyMarkers)[0]));
    EXPECT_TRUE(powerUps->IsActive(5));

    // 2.0 s is past the markerTime of 1.5 s, yet the boost goes on: with something marked, the
    // duration of 4 s counts. At 4.2 s it is over.
    Play(2.0);
    EXPECT_TRUE(boost->IsActive());
    EXPECT_TRUE(Marked((*boost->boostMarkers)[0]));
    Play(2.2);
    EXPECT_FALSE(boost->IsActive());
    EXPECT_EQ(TowerOn(slots, 0)->get_Level(), 0);
    EXPECT_EQ(TowerOn(slots, 1)->get_Level(), 1);
    // The tower that wasn't raised must not be lowered, or it would end at 1.
    EXPECT_EQ(TowerOn(slots, 2)->get_Level(), 2);
    EXPECT_FALSE(TowerOn(slots, 0)->get_IsBoosted());
}

TEST_F(TowerBoostTest, ATowerLeavingItsSlotLosesItsMarkerAndOnlyTheStandingGoDown)
{
    Ref<TileSlotController> slots = MakeSlotTile(2, {{0, 0}, {1, 0}});
    Step();
    Use(5);
    Ref<BaseTower> sold = TowerOn(slots, 1);
    slots->GetSlot(1)->SetTower(nullptr);
    Play(0.1);
    // The entry becomes -1 and isn't removed, so the other markers keep their places in the list.
    EXPECT_EQ((*boost->boostMarkers)[1], -1);
    EXPECT_TRUE(Marked((*boost->boostMarkers)[0]));
    Play(4.0);
    EXPECT_EQ(TowerOn(slots, 0)->get_Level(), 0);
    EXPECT_EQ(sold->get_Level(), 1) << "a tower gone from its slot is left as it is";
}

TEST_F(TowerBoostTest, WithEveryTowerAtTheTopAndNoFreeSlotNothingIsMarkedAndItEndsAfterMarkerTime)
{
    Ref<TileSlotController> slots = MakeSlotTile(2, {{0, 2}, {1, 2}});
    Step();
    Use(5);
    EXPECT_EQ(boost->boostMarkers->GetCount() + boost->emptyMarkers->GetCount(), 0);
    // With nothing marked the run ends at markerTime, 1.5 s, and not at the 4 s handed in: it is
    // on at 1.4 s and over at 1.6 s.
    Play(1.4);
    EXPECT_TRUE(boost->IsActive());
    Play(0.2);
    EXPECT_FALSE(boost->IsActive());
    EXPECT_EQ(TowerOn(slots, 0)->get_Level(), 2);
}

// ---- Rewind ----

class RewindTest : public Game::Tests::PowerUpTest
{
protected:
    void SetUp() override
    {
        PowerUpTest::SetUp();
        rewind = MakePowerUp<Game::RewindPowerUp>(0, 2.0f, [this](const Ref<Game::RewindPowerUp>& p) {
            p->rewindWaves = 2;
            p->handA = MakeGameObject("HandA");
            p->handB = MakeGameObject("HandB");
            p->handA->SetActive(false);
            p->handB->SetActive(false);
        });
        StartManager();
    }

    Ref<Game::RewindPowerUp> rewind;
};

TEST_F(RewindTest, FromWaveOneTwoWavesBackIsWaveZeroWithItsTowersLivesAndCoins)
{
    Ref<TileSlotController> slots = MakeSlotTile(2, {{0, 0}, {-1, 0}});
    // The level's two waves, for the restart.
    levels->levelData->waves = managed::New<Game::LevelData::WaveList>();
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<Game::WaveData> wave = managed::New<Game::WaveData>();
        wave->spawns = managed::New<Game::WaveData::SpawnList>();
        wave->delay = 5.0f;
        levels->levelData->waves->Add(wave);
    }
    Ref<Game::LevelController> level = Game::LevelController::get_Instance();
    Step();
    // The order matters: the record taken by OnWaveStarted(0) must see 9 lives, 100 coins and a
    // combo count of 2, and the values set after it must differ from these, or a rewind that did
    // nothing would pass.
    lives->SetLives(9);
    coins->SetCoins(100);
    Game::ComboManager::get_Instance()->GetComboCounts()->Set(managed::String::FromUtf8("3"), 2);
    gm->OnWaveStarted(0);  // the record of wave 0
    // Since then: the tower upgraded, another built, lives and coins spent, a combo counted.
    TowerOn(slots, 0)->SetLevel(2);
    Ref<VelmoEngine::GameObject> builtObject = Child(slots->get_gameObject(), "Built");
    builtObject->SetActive(false);
    Ref<BaseTower> built = Add<BaseTower>(builtObject);
    built->kind = 1;
    slots->GetSlot(1)->SetTower(built);
    lives->SetLives(4);
    coins->SetCoins(20);
    Game::ComboManager::get_Instance()->GetComboCounts()->Set(managed::String::FromUtf8("3"), 5);
    rewind->SetCurrentWave(1);

    Use(0);
    ASSERT_TRUE(rewind->IsActive());
    EXPECT_FALSE(level->IsRunning()) << "the level's flow stopped";
    EXPECT_EQ(lives->get_Lives(), 9);
    EXPECT_EQ(coins->GetCoins(), 100);
    int32_t combo = 0;
    EXPECT_TRUE(Game::ComboManager::get_Instance()->GetComboCounts()->TryGetValue(managed::String::FromUtf8("3"), combo));
    EXPECT_EQ(combo, 2);
    // Were the live map the record's own, combos counted after the rewind would change the record,
    // and a second rewind to this wave would restore wrong numbers.
    EXPECT_NE(Game::ComboManager::get_Instance()->GetComboCounts().Get(),
              gm->GetWaveStatistics(0)->comboCounts.Get()) << "a copy of the record's map";
    EXPECT_EQ(TowerOn(slots, 0)->get_Level(), 0) << "the upgraded tower back at its recorded level";
    EXPECT_FALSE(TowerOn(slots, 1)) << "the tower built since is gone";
    EXPECT_FALSE(built->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(rewind->handA->get_activeSelf());

    Play(2.1);
    EXPECT_FALSE(rewind->IsActive());
    EXPECT_FALSE(rewind->handA->get_activeSelf());
    EXPECT_TRUE(level->IsRunning()) << "the waves run again";
    EXPECT_EQ(level->CurrentWave(), -1) << "from wave 0";
    EXPECT_EQ(Errors(Game::GameStrings::kControllerNoSuchWave), 0);
}

TEST_F(RewindTest, WithoutARecordNothingChangesAndTheUnitComesBack)
{
    lives->SetLives(4);
    rewind->SetCurrentWave(0);
    // OnWaveStarted was not called, so wave 0 has no record to go back to. Use adds one unit
    // before the attempt, and the stock of 1 afterwards shows that the attempt cost nothing.
    Use(0);
    EXPECT_FALSE(rewind->IsActive());
    EXPECT_FALSE(powerUps->get_IsAnyActive());
    EXPECT_EQ(powerUps->GetStock(0), 1);
    EXPECT_EQ(lives->get_Lives(), 4);
    EXPECT_TRUE(log.Contains(std::string(PuStr::kRewindNoRecord) + "0"));
}

TEST_F(RewindTest, TheTargetWaveStopsAtZero)
{
    // For 1 back 2 the difference is -1 and for 2 back 2 it is 0, both giving 0; 5 back 2 gives 3,
    // so rewindWaves is taken off in full when there is room.
    const struct { int32_t current, back, target; } cases[] = {{1, 2, 0}, {2, 2, 0}, {5, 2, 3}, {0, 1, 0}, {3, 1, 2}};
    for (const auto& c : cases)
    {
        rewind->rewindWaves = c.back;
        rewind->SetCurrentWave(c.current);
        EXPECT_EQ(rewind->TargetWave(), c.target) << c.current << " back " << c.back;
    }
}

} // namespace
