// Build slots and their tile's slot controller on the real engine: slots shown by the level's schedule, taps
// through the shell's touch table picked with the camera's ray (the nearest hit), the build and tower menus, the
// range circle, building, upgrading and selling, the first level's hints, and the level's end.
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Board/RotatingTile.h"
#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Tests/EffectTestSupport.h"
#include "Game/Combat/PowerUps/BasePowerUp.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelController.h"
#include "Game/Level/LevelData.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/RewardGiver.h"
#include "Game/Level/TileSlotController.h"
#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/Hud/PanelController.h"
#include "Game/Screens/Hud/PowerUpDrawer.h"
#include "Game/Screens/Hud/TowerPopupMenu.h"
#include "Game/Screens/ScreenTexts.h"

#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/TagManager.h"
#include "Runtime/Shaders/Material.h"

#include <functional>
#include <string>
#include <vector>

namespace build_slot_tests {

using Game::BuildSlot;
using Game::TileSlotController;
using managed::Ref;
using VelmoEngine::Vector3;
namespace ve = VelmoEngine;

// A manager's event raised as its own code raises it (the field is the manager's, found by name).
template <class Owner, class Signature = void()>
managed::EventField<Signature>& EventOf(const Ref<Owner>& owner, const char* name)
{
    // The cast of the field's address is unchecked, so Signature has to match the field's declared
    // type: WaveStarted needs void(int32_t), while the plain events use the default. A non-fatal
    // check is used because a fatal one needs a function that returns void.
    const managed::Field* field = managed::ClassOf<Owner>()->FindField(name);
    EXPECT_NE(field, nullptr) << name;
    return *static_cast<managed::EventField<Signature>*>(field->GetAddress(owner.Get()));
}

// Builds a small level by hand: camera, HUD, managers, range circle and game manager. The tests
// then add tiles with MakeTile, drive them by raising the managers' events or by touches, and read
// the result from the slots, the menus and the recorded events.
class BuildSlotTest : public Game::Tests::GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        Ref<ve::Camera> camera = Make<ve::Camera>("Main Camera");
        // The tag is set on the native object, which is looked up through the instance id of the
        // managed one.
        if (auto* native = dynamic_cast<::GameObject*>(::Object::IDToPointer(camera->get_gameObject()->GetInstanceID())))
            native->SetTag(kMainCameraTag);
        // Ten units in front of the plane z = 0 where most slots lie, so a slot with a smaller z
        // is nearer to the camera.
        camera->get_transform()->set_position(Vector3(0.0f, 0.0f, -10.0f));
        this->camera = camera;

        // The HUD object: its references (the coin counter), the power-up screen and the tower popup menu.
        const Ref<ve::GameObject> hud = MakeGameObject(std::string(Game::ScreenTexts::kHudObjectName));
        Add<Game::HudReferences>(hud)->coinsCounter = coins = Make<Game::CoinsCounter>("Coins");
        drawer = Add<Game::PowerUpDrawer>(hud);
        popup = Add<Game::TowerPopupMenu>(hud);
        panel = Make<Game::PanelController>("PanelController");
        towers = Make<Game::TowerManager>("TowerManager");
        effects = Make<Game::SFXManager>("SFXManager");
        // Slots play these two kinds of effect when they are shown, so both need a pool before a
        // level begins.
        for (const int32_t kind : {BuildSlot::kSelectEffectKind, BuildSlot::kIdleEffectKind})
            Game::Tests::AddEffectPool(effects, kind, 8);
        powerUps = Make<Game::PowerUpManager>("PowerUpManager");
        {
            const Ref<ve::GameObject> holder = MakeGameObject("Boost");
            // The object stays inactive until the kind is set, so that the component already has
            // kind 5 when it becomes active and is entered with the manager.
            holder->SetActive(false);
            boost = Add<Game::BasePowerUp>(holder);
            boost->kind = 5;
            holder->SetActive(true);
            powerUps->AddEntry(boost);
        }
        levels = Make<Game::LevelsManager>("LevelsManager");
        // A level without hints, so slots behave as plain ones. The hint test changes the index to
        // 0 for itself.
        levels->levelIndex = 2;
        levels->levelData = managed::New<Game::LevelData>();
        // Starts empty; MakeTile appends one schedule for each tile.
        levels->levelData->slotSchedules = managed::New<Game::LevelData::ScheduleList>();
        tileManager = Make<Game::RotatingTileManager>(std::string(Game::ScreenTexts::kTileManagerObjectName));
        level = Make<Game::LevelController>("LevelController");

        range = MakeGameObject("Range");
        Ref<ve::Renderer> renderer = Add<ve::MeshRenderer>(range);
        Ref<ve::Material> material = managed::New<ve::Material>();
        // The managed material needs a native one behind it before its colour can be set and read
        // back. It is created without a shader.
        BindScriptingObject(material.Get(), ::Material::CreateForShader(nullptr, 0));
        renderer->set_material(material);

        const Ref<ve::GameObject> gameObject = MakeGameObject(std::string(Game::GameStrings::kGmObjectName));
        // Kept inactive until the timer, the audio source, the reward giver and the range circle
        // are in place, so the manager does not wake up with parts of its object absent.
        gameObject->SetActive(false);
        game = Add<Game::GameManager>(gameObject);
        Add<ve::AudioSource>(gameObject);
        Add<Game::CountdownTimer>(gameObject);
        Add<Game::RewardGiver>(gameObject);
        game->rangeIndicator = range;
        gameObject->SetActive(true);
        // Runs one frame so that the objects made here have started before a test adds its tiles.
        Step();
    }

    // Wave numbers here count from 1, while the wave event carries an index from 0: a slot with
    // openFrom 3 appears at wave index 2.
    struct SlotSetup
    {
        std::string name;
        Vector3 position;
        int32_t openFrom = 1;  // the wave number it opens at; 0: not in the level's data
    };

    // A tile (its slot controller, tile and timer) with its slots as children, each with a collider; the level's
    // schedule gets the slots' opening waves. Registered as the tile manager registers it.
    Ref<TileSlotController> MakeTile(const std::string& name, const std::vector<SlotSetup>& setups)
    {
        const Ref<ve::GameObject> tile = MakeGameObject(name);
        Add<Game::RotatingTile>(tile);
        Add<Game::CountdownTimer>(tile);
        const Ref<TileSlotController> controller = Add<TileSlotController>(tile);
        // Each tile has its own schedule, keyed by slot name, so two tiles can both have a slot
        // named slot0.
        const Ref<Game::SlotSchedule> schedule = managed::New<Game::SlotSchedule>();
        schedule->slots = managed::New<Game::SlotSchedule::SlotMap>();
        for (const SlotSetup& setup : setups)
        {
            // Below a group object, as tiles hang their slots: the owner is found up the chain.
            const Ref<ve::GameObject> group = MakeChild(tile, setup.name + "Group");
            const Ref<ve::GameObject> object = MakeChild(group, setup.name);
            object->get_transform()->set_position(setup.position);
            Add<ve::BoxCollider>(object);
            Add<ve::MeshRenderer>(object);
            // The list runs on across tiles in the order of creation. After a tile with two slots,
            // the first slot of the next tile is slots[2].
            slots.push_back(Add<BuildSlot>(object));
            if (setup.openFrom > 0)
                schedule->slots->Set(managed::String::FromUtf8(setup.name), setup.openFrom);
        }
        // Taken before the schedule is added, so the count is the position the new entry will get:
        // 0 for the first tile, 1 for the second. Register passes this index on to the controller.
        const int32_t index = levels->levelData->slotSchedules->GetCount();
        levels->levelData->slotSchedules->Add(schedule);
        Step();  // the slots' and the controller's Start
        controller->Register(index);
        return controller;
    }

    // The level begins and the start delay runs out.
    void Begin()
    {
        GameEvent("LevelBegun");
        // Longer than the 0.33 s during which a controller ignores taps after the level begins, so
        // a test can tap straight after this call.
        StepSeconds(0.4);
    }

    // Takes the index from 0, not the wave number. The event is raised directly, so waves can be
    // skipped or repeated without playing the level.
    void Wave(int32_t wave) { EventOf<Game::LevelController, void(int32_t)>(level, "WaveStarted").Raise(wave); }
    void GameEvent(const char* name) { EventOf(game, name).Raise(); }

    // A tap (press and release) at the screen point over a world position.
    void TapAt(Vector3 world, const std::function<void()>& beforeRelease = {})
    {
        const Vector3 screen = camera->WorldToScreenPoint(world);
        TouchBegan(screen.x, screen.y);
        // Press and release are handled in separate frames, as with a real finger.
        Step();
        TouchEnded(screen.x, screen.y);
        if (beforeRelease)
            beforeRelease();
        Step();
    }
    // Aims at the slot's position, which does not promise that this slot is hit: one lying in
    // front of it takes the tap.
    void Tap(const Ref<BuildSlot>& slot) { TapAt(slot->get_transform()->get_position()); }

    // A tower built on the slot through the controller, as the build menu asks for it.
    Ref<Game::BaseTower> BuildOn(const Ref<TileSlotController>& controller, const Ref<BuildSlot>& slot, int32_t kind)
    {
        controller->set_SelectedSlot(slot);
        controller->BuildTower(kind);
        return slot->get_Tower();
    }

    // An index of -1 means that the slot holds no effect, so it is ruled out before the manager is
    // asked.
    bool Effect(int32_t kind, int32_t index) const { return index != -1 && effects->IsPlaying(kind, index); }

    // What the controller raised, in order.
    void Record(const Ref<TileSlotController>& controller)
    {
        controller->add_SlotSelected(TileSlotController::Handler::FromCallable([this] { events.push_back("selected"); }));
        controller->add_MenuClosed(TileSlotController::MenuHandler::FromCallable([this](bool built, bool sold) {
            events.push_back(std::string("closed ") + (built ? "1" : "0") + (sold ? "1" : "0"));
        }));
        controller->add_TowerBuilt(TileSlotController::Handler::FromCallable([this] { events.push_back("built"); }));
        controller->add_TowerBuiltOfKind(TileSlotController::KindHandler::FromCallable(
            [this](int32_t kind) { events.push_back("kind " + std::to_string(kind)); }));
        controller->add_TowerSold(TileSlotController::Handler::FromCallable([this] { events.push_back("sold"); }));
    }

    Ref<ve::Camera> camera;
    Ref<Game::LevelsManager> levels;
    Ref<Game::CoinsCounter> coins;
    Ref<Game::PowerUpDrawer> drawer;
    Ref<Game::TowerPopupMenu> popup;
    Ref<Game::PanelController> panel;
    Ref<Game::TowerManager> towers;
    Ref<Game::SFXManager> effects;
    Ref<Game::PowerUpManager> powerUps;
    // Kind 5, whose running state the slot controller asks.
    Ref<Game::BasePowerUp> boost;
    Ref<Game::RotatingTileManager> tileManager;
    Ref<Game::LevelController> level;
    Ref<Game::GameManager> game;
    Ref<ve::GameObject> range;
    std::vector<Ref<BuildSlot>> slots;
    std::vector<std::string> events;
};

TEST_F(BuildSlotTest, ASlotOpenFromWaveThreeIsHiddenUntilWaveIndexTwoThenShownWithItsSelectEffect)
{
    const Ref<TileSlotController> tile =
        MakeTile("Tile", {{"slot0", Vector3(0.0f, 0.0f, 0.0f), 1}, {"slot1", Vector3(2.0f, 0.0f, 0.0f), 3}});
    // The slots hang below group objects, so this also shows that the controller finds them deeper
    // than its direct children.
    ASSERT_EQ(tile->get_Slots()->GetLength(), 2);
    EXPECT_EQ(slots[0]->owner.Get(), tile.Get());
    // The level's data prepared: open slots shown without effects, the others hidden.
    EventOf(levels, "LevelLeft").Raise();
    EXPECT_TRUE(slots[0]->get_gameObject()->get_activeSelf());
    EXPECT_EQ(slots[0]->selectEffectIndex, -1);
    EXPECT_FALSE(slots[1]->get_gameObject()->get_activeSelf());

    Begin();
    EXPECT_TRUE(Effect(BuildSlot::kSelectEffectKind, slots[0]->selectEffectIndex));
    EXPECT_TRUE(Effect(BuildSlot::kIdleEffectKind, slots[0]->idleEffectIndex));
    // Indices 0 and 1 are the first and second waves, both before the third wave at which slot1
    // opens.
    for (int32_t wave : {0, 1})
    {
        Wave(wave);
        EXPECT_FALSE(slots[1]->get_gameObject()->get_activeSelf()) << "wave index " << wave;
    }
    Wave(2);
    ASSERT_TRUE(slots[1]->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(Effect(BuildSlot::kSelectEffectKind, slots[1]->selectEffectIndex));
    EXPECT_TRUE(Effect(BuildSlot::kIdleEffectKind, slots[1]->idleEffectIndex));

    // The select effect plays once: when it dies out the slot forgets it and a later wave does not replay it.
    effects->FinishInstance(BuildSlot::kSelectEffectKind, slots[1]->selectEffectIndex);
    EXPECT_EQ(slots[1]->selectEffectIndex, -1);
    // The slot is already showing at this wave, so its idle effect goes on while the select effect
    // stays forgotten.
    Wave(3);
    EXPECT_EQ(slots[1]->selectEffectIndex, -1);
    EXPECT_TRUE(Effect(BuildSlot::kIdleEffectKind, slots[1]->idleEffectIndex));
}

TEST_F(BuildSlotTest, SellingRefundsThreeQuartersOfTheInvestedCoinsTruncatedAndFreesTheSlot)
{
    const Ref<TileSlotController> tile = MakeTile("Tile", {{"slot0", Vector3(0.0f, 0.0f, 0.0f)}});
    Begin();
    Record(tile);
    const struct
    {
        int32_t invested;
        int32_t refund;
    } cases[] = {{250, 187}, {133, 99}, {1, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.invested);
        events.clear();
        // From a balance of 0, the coins after the sale are the refund itself.
        coins->SetCoins(0);
        const Ref<Game::BaseTower> tower = BuildOn(tile, slots[0], 1);
        ASSERT_TRUE(tower);
        // Replaces whatever the build recorded, so that the refund depends on the case's number
        // alone.
        tower->set_InvestedCoins(c.invested);
        // Building cleared the selection, and SellTower works on the selected slot.
        tile->set_SelectedSlot(slots[0]);
        // The circle is shown by hand because no tap opened the tower menu; the sale has to hide
        // it again.
        range->SetActive(true);
        tile->SellTower();
        EXPECT_EQ(coins->GetCoins(), c.refund);
        EXPECT_TRUE(slots[0]->IsFree());
        EXPECT_FALSE(slots[0]->get_Tower());
        EXPECT_FALSE(tile->get_SelectedSlot());
        EXPECT_FALSE(range->get_activeSelf());
        EXPECT_TRUE(Effect(BuildSlot::kIdleEffectKind, slots[0]->idleEffectIndex)) << "shown free again";
        // The first three entries come from the build, the last two from the sale. Selecting
        // through the setter adds no "selected" entry.
        EXPECT_EQ(events, (std::vector<std::string>{"built", "kind 1", "closed 10", "sold", "closed 01"}));
    }
}

TEST_F(BuildSlotTest, BuildingPlacesTheTowerOnTheSlotAndABuildTheManagerRefusesLeavesTheSlotFreeAndSelected)
{
    const Ref<TileSlotController> tile = MakeTile("Tile", {{"slot0", Vector3(1.0f, 2.0f, 0.0f)}});
    Begin();
    Record(tile);
    tile->set_SelectedSlot(slots[0]);
    log.Clear();
    // The towers' manager has no tower of kind 12. The refusal is logged with the kind at the end
    // of the message, and no event is raised, not even for a closed menu.
    tile->BuildTower(12);
    EXPECT_TRUE(log.Contains(std::string(Game::GameStrings::kSlotNoTower) + "12"));
    EXPECT_TRUE(slots[0]->IsFree());
    EXPECT_EQ(tile->get_SelectedSlot().Get(), slots[0].Get());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(Effect(BuildSlot::kIdleEffectKind, slots[0]->idleEffectIndex));

    // The slot is not selected again first: this build relies on the refused one having left the
    // selection in place.
    tile->BuildTower(4);
    const Ref<Game::BaseTower> tower = slots[0]->get_Tower();
    ASSERT_TRUE(tower);
    EXPECT_FALSE(slots[0]->IsFree());
    EXPECT_EQ(tower->get_Slot().Get(), slots[0].Get());
    EXPECT_TRUE(tower->get_IsBuilt());
    // The tower becomes a sibling of the slot under the group object, not its child, so the slot's
    // own state does not carry over to it.
    EXPECT_EQ(tower->get_transform()->get_parent().Get(), slots[0]->get_transform()->get_parent().Get());
    const Vector3 at = tower->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.x, 1.0f);
    EXPECT_FLOAT_EQ(at.y, 2.0f);
    // An occupied slot stays an active object and turns off just its renderer, which leaves it
    // able to take the taps that open the tower menu.
    EXPECT_FALSE(managed::As<ve::Renderer>(slots[0]->get_renderer())->get_enabled());
    EXPECT_EQ(slots[0]->idleEffectIndex, -1);
    EXPECT_EQ(slots[0]->selectEffectIndex, -1);
    EXPECT_FALSE(tile->get_SelectedSlot());
    EXPECT_EQ(events, (std::vector<std::string>{"built", "kind 4", "closed 10"}));

    // With nothing selected there is nothing to build on, upgrade or sell: an error each, no event.
    events.clear();
    log.Clear();
    tile->BuildTower(4);
    tile->UpgradeTower(10);
    tile->SellTower();
    // Counts the whole log, which is why it is cleared before the three calls: one entry for each.
    EXPECT_EQ(log.Entries().size(), 3u);
    EXPECT_TRUE(events.empty());
}

TEST_F(BuildSlotTest, TapsOpenTheBuildMenuOnAFreeSlotAndTheTowerMenuWithItsRangeCircleOnAnOccupiedOne)
{
    const Ref<TileSlotController> tile =
        MakeTile("Tile", {{"slot0", Vector3(-1.5f, 1.0f, 0.0f)}, {"slot1", Vector3(1.5f, -1.0f, 0.0f)}});
    Begin();
    const Ref<Game::BaseTower> tower = BuildOn(tile, slots[1], 3);
    ASSERT_TRUE(tower);
    // Set directly so that the range below is looked up for kind 3 at level 1.
    tower->level = 1;

    Tap(slots[0]);
    EXPECT_EQ(tile->get_SelectedSlot().Get(), slots[0].Get());
    EXPECT_EQ(towers->get_LastMenu()->ToUtf8(), "build");
    // A free slot has no tower and so no range to show.
    EXPECT_FALSE(range->get_activeSelf());

    Tap(slots[1]);
    EXPECT_EQ(tile->get_SelectedSlot().Get(), slots[1].Get());
    EXPECT_EQ(towers->get_LastMenu()->ToUtf8(), "tower");
    ASSERT_TRUE(range->get_activeSelf());
    const Vector3 at = range->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.x, 1.5f);
    EXPECT_FLOAT_EQ(at.y, -1.0f);
    // The circle takes x and y from the slot but not its z of 0; it is drawn nearer to the camera.
    EXPECT_FLOAT_EQ(at.z, -3.6198981f);
    // The range is a radius and the circle is scaled by its diameter, hence the factor of 2.
    const float diameter = 2.0f * towers->GetRange(3, 1);
    const Vector3 scale = range->get_transform()->get_localScale();
    EXPECT_FLOAT_EQ(scale.x, diameter);
    EXPECT_FLOAT_EQ(scale.y, diameter);
    EXPECT_FLOAT_EQ(scale.z, diameter);
    const ve::Color colour = managed::As<ve::Renderer>(range->get_renderer())->get_material()->get_color();
    const ve::Color expected = popup->GetKindColour(3);
    EXPECT_FLOAT_EQ(colour.r, expected.r);
    EXPECT_FLOAT_EQ(colour.g, expected.g);
    EXPECT_FLOAT_EQ(colour.b, expected.b);

    // The range after an upgrade, then the upgrade itself.
    tile->ShowNextLevelRange();
    // The preview uses the level after the tower's present one, so level 1 shows the range of
    // level 2. It changes the circle, not the tower.
    EXPECT_FLOAT_EQ(range->get_transform()->get_localScale().x, 2.0f * towers->GetRange(3, 2));
    tile->UpgradeTower(40);
    EXPECT_FALSE(range->get_activeSelf());
    EXPECT_FALSE(tile->get_SelectedSlot());

    // Tapping the selected slot again, or empty ground, closes the menu.
    Tap(slots[0]);
    // Read after the menu is open, so that the checks below count just the closings that follow
    // and not those that came earlier.
    const int32_t hides = popup->hideCount;
    Tap(slots[0]);
    EXPECT_EQ(popup->hideCount, hides + 1);
    EXPECT_FALSE(tile->get_SelectedSlot());
    // The tap before cleared the selection, so this one opens the menu again instead of closing
    // it.
    Tap(slots[0]);
    // No slot lies here; the two are at (-1.5, 1) and (1.5, -1).
    TapAt(Vector3(0.0f, 4.0f, 0.0f));
    EXPECT_EQ(popup->hideCount, hides + 2);
    EXPECT_FALSE(tile->get_SelectedSlot());
}

TEST_F(BuildSlotTest, TheNearestHitPicksTheSlotAndASlotOfAnotherTileClearsTheSelectionWithoutClosingTheMenu)
{
    // Both slots lie on the line through the middle of the screen, 10 and 8 units from the camera.
    // A tap aimed at slot0 therefore passes through slot1 first.
    const Ref<TileSlotController> tile =
        MakeTile("Tile", {{"slot0", Vector3(0.0f, 0.0f, 0.0f)}, {"slot1", Vector3(0.0f, 0.0f, -2.0f)}});
    const Ref<TileSlotController> other = MakeTile("Other", {{"slot0", Vector3(3.0f, 0.0f, 0.0f)}});
    Begin();
    Tap(slots[0]);
    EXPECT_EQ(tile->get_SelectedSlot().Get(), slots[1].Get()) << "the slot nearer to the camera";
    const int32_t hides = popup->hideCount;
    // The third slot belongs to the other tile. Both controllers see the same tap: this one drops
    // its selection, the other selects the slot.
    Tap(slots[2]);
    EXPECT_FALSE(tile->get_SelectedSlot());
    EXPECT_TRUE(tile->foreignSlotTouched);
    EXPECT_EQ(other->get_SelectedSlot().Get(), slots[2].Get());
    EXPECT_EQ(popup->hideCount, hides) << "the other tile's controller takes the tap";
}

TEST_F(BuildSlotTest, WithARestrictedSlotOnlyThatSlotCanBeSelectedAndTappingItAgainKeepsItsMenu)
{
    const Ref<TileSlotController> tile =
        MakeTile("Tile", {{"slot0", Vector3(-1.5f, 0.0f, 0.0f)}, {"slot1", Vector3(1.5f, 0.0f, 0.0f)}});
    Begin();
    Record(tile);
    tile->SetRestrictedSlot(slots[1]);
    int32_t hides = popup->hideCount;
    Tap(slots[0]);
    // The refused slot raises no event, yet the tap still hides the popup once, as a tap on empty
    // ground does.
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(tile->get_SelectedSlot());
    EXPECT_EQ(popup->hideCount, hides + 1);
    // The text is still empty because no menu has been opened in this test so far.
    EXPECT_EQ(towers->get_LastMenu()->ToUtf8(), "");

    hides = popup->hideCount;
    Tap(slots[1]);
    EXPECT_EQ(events, std::vector<std::string>{"selected"});
    EXPECT_EQ(towers->get_LastMenu()->ToUtf8(), "build");
    // Without a restriction a second tap on the selected slot would close its menu. Here the
    // selection stays and the hide count does not move.
    Tap(slots[1]);
    EXPECT_EQ(tile->get_SelectedSlot().Get(), slots[1].Get());
    EXPECT_EQ(popup->hideCount, hides);

    // The tutorial's end lifts the restriction and drops its handlers.
    tile->ClearTutorialState();
    events.clear();
    Tap(slots[0]);
    EXPECT_EQ(tile->get_SelectedSlot().Get(), slots[0].Get());
    // The tap does select the slot, so an empty list shows that the recording handlers are gone
    // and not that the tap was missed.
    EXPECT_TRUE(events.empty());
}

TEST_F(BuildSlotTest, TapsAreIgnoredWhileTheControllerCannotTakeThem)
{
    const Ref<TileSlotController> tile = MakeTile("Tile", {{"slot0", Vector3(0.0f, 0.0f, 0.0f)}});
    // Locked before the level begins.
    Tap(slots[0]);
    EXPECT_FALSE(tile->get_SelectedSlot());
    // Within 0.33 s of the level's begin.
    GameEvent("LevelBegun");
    // The frames of this tap fall inside the delay. The wait after it then carries the time past
    // 0.33 s, and the same tap is accepted.
    Tap(slots[0]);
    EXPECT_FALSE(tile->get_SelectedSlot()) << "a tap within the start delay";
    StepSeconds(0.33);
    Tap(slots[0]);
    EXPECT_EQ(tile->get_SelectedSlot().Get(), slots[0].Get());
    // A selected slot would turn the next tap into a closing one, so each step here starts with
    // nothing selected.
    tile->set_SelectedSlot(nullptr);

    const struct
    {
        const char* name;
        std::function<void()> set;
        std::function<void()> undo;
    } cases[] = {
        {"paused", [&] { GameEvent("Paused"); }, [&] { GameEvent("Resumed"); }},
        {"blocked", [&] { tile->Block(); }, [&] { tile->Unblock(); }},
        {"a finger on a tile", [&] { tileManager->heldFingers->Add(0); }, [&] { tileManager->heldFingers->Clear(); }},
        {"the tile turning",
         [&] { tile->rotatingTile->state = static_cast<int32_t>(Game::RotatingTileState::Turning); },
         [&] { tile->rotatingTile->state = static_cast<int32_t>(Game::RotatingTileState::Idle); }},
        {"the next release ignored", [&] { tile->IgnoreNextRelease(); }, [] {}},
        {"the menu guard", [&] { tile->SetMenuGuard(true); }, [] {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set as the finger lifts: the two one-frame flags last only for the frame they are set in.
        TapAt(slots[0]->get_transform()->get_position(), c.set);
        EXPECT_FALSE(tile->get_SelectedSlot());
        // Tapping again after the undo proves that the case's state alone held back the first tap
        // and that it leaves nothing behind.
        c.undo();
        Tap(slots[0]);
        EXPECT_EQ(tile->get_SelectedSlot().Get(), slots[0].Get()) << "taken again";
        tile->set_SelectedSlot(nullptr);
    }
}

TEST_F(BuildSlotTest, WhileThePowerUpScreenIsOpenOnlyTapsInTheBottomQuarterSelect)
{
    // The third coordinate is the distance from the camera: 10 units from z = -10 gives the plane
    // z = 0 where the slots lie. Heights of 0.1 and 0.6 of the screen fall inside and outside the
    // bottom quarter.
    const float low = camera->ScreenToWorldPoint(Vector3(0.0f, 0.1f * static_cast<float>(ve::Screen::get_height()), 10.0f)).y;
    const float high = camera->ScreenToWorldPoint(Vector3(0.0f, 0.6f * static_cast<float>(ve::Screen::get_height()), 10.0f)).y;
    const Ref<TileSlotController> tile =
        MakeTile("Tile", {{"slot0", Vector3(0.0f, low, 0.0f)}, {"slot1", Vector3(0.0f, high, 0.0f)}});
    Begin();
    drawer->SetOpen(true);
    Tap(slots[1]);
    EXPECT_FALSE(tile->get_SelectedSlot());
    Tap(slots[0]);
    EXPECT_EQ(tile->get_SelectedSlot().Get(), slots[0].Get());
    // The screen's own event clears the selection.
    drawer->RaiseScreenEvent();
    EXPECT_FALSE(tile->get_SelectedSlot());
    // The slot refused above is accepted once the screen is closed, so its position on the screen
    // was not the obstacle by itself.
    drawer->SetOpen(false);
    Tap(slots[1]);
    EXPECT_EQ(tile->get_SelectedSlot().Get(), slots[1].Get());
}

TEST_F(BuildSlotTest, TheFirstLevelsSecondHintSlotMakesTheCoinsUpToOneHundred)
{
    // Hints belong to the level with index 0. The index is set before the tile is made and the
    // level begins.
    levels->levelIndex = 0;
    const std::string first(Game::GameStrings::kSlotFirstHintName);
    const std::string second(Game::GameStrings::kSlotSecondHintName);
    // The controller knows the hint slots by their object names. The second opens with the third
    // wave, so its hint is due at wave index 2.
    const Ref<TileSlotController> tile =
        MakeTile("Tile", {{first, Vector3(-1.5f, 0.0f, 0.0f), 1}, {second, Vector3(1.5f, 0.0f, 0.0f), 3}});
    const struct
    {
        int32_t coins;
        int32_t after;
    } cases[] = {{40, 100}, {150, 150}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.coins);
        coins->SetCoins(c.coins);
        Begin();
        EXPECT_EQ(panel->get_HintSlot().Get(), slots[0].Get()) << "the first hint slot at wave index 0";
        // The wave before the second hint slot opens has to leave the coins as they are.
        Wave(1);
        EXPECT_EQ(coins->GetCoins(), c.coins);
        Wave(2);
        EXPECT_EQ(coins->GetCoins(), c.after);
        EXPECT_EQ(panel->get_HintSlot().Get(), slots[1].Get());
        EXPECT_EQ(panel->get_Step(), Game::TutorialStep::BuildSecondTower);
        // Ends the tutorial so that the repeated wave below would be seen if it started the step
        // again; the step has to stay Idle.
        panel->EndTutorial();
        Wave(2);
        EXPECT_EQ(panel->get_Step(), Game::TutorialStep::Idle) << "once per level";
        // The quit makes the hint due once more, so the second case can run on the same tile.
        GameEvent("LevelQuit");
    }
    // On another level the hint slots are plain slots.
    levels->levelIndex = 1;
    coins->SetCoins(40);
    Begin();
    Wave(2);
    EXPECT_EQ(coins->GetCoins(), 40);
}

TEST_F(BuildSlotTest, TheLevelsEndClearsItsSlotsAndAQuitRemovesTheTowersAndResetsThem)
{
    const Ref<TileSlotController> tile =
        MakeTile("Tile", {{"slot0", Vector3(-1.5f, 0.0f, 0.0f)}, {"slot1", Vector3(1.5f, 0.0f, 0.0f)}});
    Begin();
    const Ref<Game::BaseTower> tower = BuildOn(tile, slots[0], 2);
    ASSERT_TRUE(tower);
    GameEvent("LevelQuit");
    EXPECT_TRUE(slots[0]->IsFree());
    EXPECT_FALSE(slots[0]->get_Tower());
    // Building turned the renderer off. The quit turns it on again and sets firstShow, so the slot
    // is ready for the next time the level begins.
    EXPECT_TRUE(managed::As<ve::Renderer>(slots[0]->get_renderer())->get_enabled());
    EXPECT_TRUE(slots[0]->firstShow);
    EXPECT_EQ(slots[1]->idleEffectIndex, -1);
    EXPECT_TRUE(tile->locked);
    // The quit unsubscribed the waves: a late wave start shows nothing.
    Wave(1);
    EXPECT_EQ(slots[1]->idleEffectIndex, -1);

    // Shows that a controller works again after a quit: the level begins, the lock lifts and a
    // tower can be built on the other slot.
    Begin();
    BuildOn(tile, slots[1], 2);
    // Completing the level, like quitting it, frees the slot, ends the idle effects and locks the
    // controller, so the tap below selects nothing.
    GameEvent("LevelCompleted");
    EXPECT_TRUE(slots[1]->IsFree());
    EXPECT_EQ(slots[0]->idleEffectIndex, -1);
    EXPECT_TRUE(tile->locked);
    Tap(slots[0]);
    EXPECT_FALSE(tile->get_SelectedSlot());
}

TEST_F(BuildSlotTest, TheNeighboursAreThoseOfTheSlotHoldingTheTower)
{
    const Ref<TileSlotController> tile =
        MakeTile("Tile", {{"slot0", Vector3(-1.5f, 0.0f, 0.0f)}, {"slot1", Vector3(1.5f, 0.0f, 0.0f)}});
    // The link is set on slot0 alone and does not run back from slot1. The tower stands on slot0,
    // so the answer has to come from that slot's own list.
    slots[0]->neighbours = BuildSlot::SlotArray::Create({slots[1]});
    Begin();
    const Ref<Game::BaseTower> tower = BuildOn(tile, slots[0], 2);
    ASSERT_TRUE(tower);
    const auto neighbours = tile->GetNeighbourSlots(tower);
    ASSERT_TRUE(neighbours);
    ASSERT_EQ(neighbours->GetLength(), 1);
    EXPECT_EQ((*neighbours)[0].Get(), slots[1].Get());
    // No tower gives no array at all, not an empty one.
    EXPECT_FALSE(tile->GetNeighbourSlots(nullptr));
    // A slot hidden by the schedule holds no tower the towers can ask about.
    slots[0]->get_gameObject()->SetActive(false);
    EXPECT_FALSE(tile->GetNeighbourSlots(tower));
}

TEST_F(BuildSlotTest, ABoostedTowerCannotBeSelectedWhileTheTowerBoostRuns)
{
    const Ref<TileSlotController> tile = MakeTile("Tile", {{"slot0", Vector3(0.0f, 0.0f, 0.0f)}});
    Begin();
    const Ref<Game::BaseTower> tower = BuildOn(tile, slots[0], 1);
    ASSERT_TRUE(tower);
    const struct
    {
        bool boosted;
        bool boostRuns;
        bool selects;
    } cases[] = {{true, true, false}, {true, false, true}, {false, true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "boosted " << c.boosted << ", boost runs " << c.boostRuns);
        tower->set_IsBoosted(c.boosted);
        boost->active = c.boostRuns;
        // A slot still selected from the case before would be closed by the tap, and the null
        // selection would look like a refusal.
        tile->set_SelectedSlot(nullptr);
        Tap(slots[0]);
        EXPECT_EQ(tile->get_SelectedSlot().Get(), c.selects ? slots[0].Get() : nullptr);
    }
}

} // namespace build_slot_tests
