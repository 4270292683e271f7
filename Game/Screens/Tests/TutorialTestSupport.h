/*
 * Builds a small level scene for each test and gives the tests short calls to drive it and read it
 * back. SetUp makes the managers first, then the game object and the panel controller, both filled
 * while inactive so that they wake complete, and last two tiles whose slots go into one shared
 * list. Tests then build, upgrade or sell through a tile's controller, or raise an owner's event
 * by name, and compare the panel's step with a snapshot of the hold flags, the reported milestones
 * and the hand's position.
 */
#pragma once
// A level scene for the tutorial: the real game manager, levels manager, level controller, content loader, enemy,
// tower, power-up and tile managers, one layout of tiles (each with its slot controller and slots), the HUD
// object with the tower popup menu and the drawer, and the panel controller with its panel, hand, pointers and
// the HUD camera (the main camera here). Events are raised as their owners raise them.
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Board/RotatingTile.h"
#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Combat/Tests/EffectTestSupport.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/Singleton.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelContentLoader.h"
#include "Game/Level/LevelController.h"
#include "Game/Level/LevelData.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/RewardGiver.h"
#include "Game/Level/TileSlotController.h"
#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Screens/Hud/GameScreen.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/Hud/PanelController.h"
#include "Game/Screens/Hud/PowerUpDrawer.h"
#include "Game/Screens/Hud/TowerPopupMenu.h"
#include "Game/Screens/ScreenTexts.h"
#include "Game/Services/AttributionComponent.h"
#include "Game/Services/InstallTracker.h"

#include "Platform/Plugins/SocialSdk.h"

#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/MeshRenderer.h"

#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/TagManager.h"

#include <string>
#include <vector>

namespace Game::Tests {

// An owner's event raised as its own code raises it (the field found by name).
template <class Owner, class Signature = void()>
managed::EventField<Signature>& TutorialEventOf(const managed::Ref<Owner>& owner, const char* name)
{
    // The field is found by its name at run time and the cast takes Signature on the caller's
    // word, so both must match the owner's declaration. The default void() fits events without
    // arguments; WaveStarted, which carries the wave number, needs void(int32_t) spelled out.
    const managed::Field* field = managed::ClassOf<Owner>()->FindField(name);
    EXPECT_NE(field, nullptr) << name;
    return *static_cast<managed::EventField<Signature>*>(field->GetAddress(owner.Get()));
}

class TutorialTest : public GameLevelTest
{
protected:
    using Vector3 = VelmoEngine::Vector3;

    void SetUp() override
    {
        GameLevelTest::SetUp();
        InstallTracker::ResetForTests();
        // The tracker's journal is static and outlives a fixture. Without the reset, Milestones()
        // would also return the events of the tests that ran before.
        plugins::AttributionTracker::Reset();

        // First: the other managers' start-ups look it up.
        levels = Make<LevelsManager>("LevelsManager");
        // Level 0 with an empty schedule list is the starting point. Tests of another level set
        // levelIndex before they raise LevelBegun.
        levels->levelIndex = 0;
        levels->levelData = managed::New<LevelData>();
        levels->levelData->slotSchedules = managed::New<LevelData::ScheduleList>();
        camera = Make<VelmoEngine::Camera>("Main Camera");
        if (auto* native = dynamic_cast<::GameObject*>(::Object::IDToPointer(camera->get_gameObject()->GetInstanceID())))
            native->SetTag(kMainCameraTag);
        // Ten units back from the z = 0 plane where the slots, the pointers and the next-wave
        // button stand. The hand positions the tests expect rest on this, and a negative z shift
        // means nearer the camera.
        camera->get_transform()->set_position(Vector3(0.0f, 0.0f, -10.0f));
        Make<AttributionComponent>("Attribution");

        const managed::Ref<VelmoEngine::GameObject> hud = MakeGameObject(std::string(ScreenTexts::kHudObjectName));
        // One counter is stored twice, in the HUD references for the game code and in the fixture
        // for the tests.
        Add<HudReferences>(hud)->coinsCounter = coins = Make<CoinsCounter>("Coins");
        drawer = Add<PowerUpDrawer>(hud);
        popup = Add<TowerPopupMenu>(hud);
        towers = Make<TowerManager>("TowerManager");
        effects = Make<SFXManager>("SFXManager");
        for (const int32_t kind : {BuildSlot::kSelectEffectKind, BuildSlot::kIdleEffectKind})
            AddEffectPool(effects, kind, 8);
        powerUps = Make<PowerUpManager>("PowerUpManager");
        enemies = Make<EnemyManager>("EnemyManager");
        content = Make<LevelContentLoader>("LevelContentLoader");
        tiles = Make<RotatingTileManager>(std::string(ScreenTexts::kTileManagerObjectName));
        // The one layout has to be in place before MakeTile runs below, because the tiles register
        // with this manager as they wake.
        tiles->layouts = RotatingTileManager::LayoutArray::Create(1);
        (*tiles->layouts)[0] = managed::New<TileLayout>();
        tiles->ResetInput();
        level = Make<LevelController>("LevelController");
        screen = Make<GameScreen>("GameScreen");

        const managed::Ref<VelmoEngine::GameObject> gameObject = MakeGameObject(std::string(GameStrings::kGmObjectName));
        // Inactive while it is filled, so the manager's start-up waits for SetActive(true) and
        // finds its sibling components and rangeIndicator already there. The panel's holder and
        // each tile are built in the same way.
        gameObject->SetActive(false);
        game = Add<GameManager>(gameObject);
        Add<VelmoEngine::AudioSource>(gameObject);
        Add<CountdownTimer>(gameObject);
        Add<RewardGiver>(gameObject);
        game->rangeIndicator = MakeGameObject("Range");
        gameObject->SetActive(true);

        // The panel controller wakes with its scene references in place.
        const managed::Ref<VelmoEngine::GameObject> holder = MakeGameObject("PanelController");
        holder->SetActive(false);
        panel = Add<PanelController>(holder);
        panel->panel = MakeGameObject("HintPanel");
        panel->hudCamera = camera->get_gameObject();
        panel->hand = Pointer("Hand");
        panel->contentPointer = Pointer("ContentPointer");
        panel->powerUpArrow = MakeGameObject("PowerUpArrow");
        panel->rotateHint = MakeGameObject("RotateHint");
        panel->nextWaveButton = MakeGameObject("NextWaveButton");
        // Away from the origin, so that a hand placed at the button can't be mistaken for one that
        // never moved: with extents of 0.5 it is expected at x = 3 - 0.5 and y = 2 - 0.25.
        panel->nextWaveButton->get_transform()->set_position(Vector3(3.0f, 2.0f, 0.0f));
        panel->gameScreen = screen;
        holder->SetActive(true);

        // Tile numbers count from 1 while the fields and the slots list count from 0, so tile0
        // carries number 1 and owns slots[0].
        tile0 = MakeTile(1, Vector3(0.0f, 0.0f, 0.0f));
        tile1 = MakeTile(2, Vector3(4.0f, 0.0f, 0.0f));
        // One step lets the new objects start; the log is cleared after it, so a test's log checks
        // see only what the test itself caused.
        Step();
        log.Clear();
    }

    // A pointer at the origin with a unit box collider (extents 0.5).
    managed::Ref<VelmoEngine::GameObject> Pointer(const std::string& name)
    {
        const managed::Ref<VelmoEngine::GameObject> object = MakeGameObject(name);
        // The extents decide how far the pointer stands from its target: 0.5 to the side and half
        // of 0.5 down, so a target at (0, 0, 0) puts it at (0.5, -0.25, 0).
        Add<VelmoEngine::BoxCollider>(object);
        return object;
    }

    // Tile number with one slot at the position, registered with the tile manager as it wakes.
    managed::Ref<TileSlotController> MakeTile(int32_t number, Vector3 slotAt)
    {
        const managed::Ref<VelmoEngine::GameObject> tile = MakeGameObject("Tile" + std::to_string(number));
        tile->SetActive(false);
        const managed::Ref<RotatingTile> turning = Add<RotatingTile>(tile);
        // Set before the tile is activated, as the number must be known when the tile wakes and
        // registers.
        turning->tileNumber = number;
        Add<CountdownTimer>(tile);
        const managed::Ref<TileSlotController> controller = Add<TileSlotController>(tile);
        const managed::Ref<VelmoEngine::GameObject> object = MakeChild(tile, "slot" + std::to_string(number));
        object->get_transform()->set_position(slotAt);
        Add<VelmoEngine::BoxCollider>(object);
        Add<VelmoEngine::MeshRenderer>(object);
        slots.push_back(Add<BuildSlot>(object));
        tile->SetActive(true);
        return controller;
    }

    // A tower of kind 0 built on the slot through its controller, as the build menu asks for it.
    void Build(const managed::Ref<TileSlotController>& controller, const managed::Ref<BuildSlot>& slot)
    {
        // The controller's calls take no slot and work on the selected one, so the selection has
        // to come first here and in the two helpers below.
        controller->set_SelectedSlot(slot);
        controller->BuildTower(0);
    }
    void Upgrade(const managed::Ref<TileSlotController>& controller, const managed::Ref<BuildSlot>& slot)
    {
        controller->set_SelectedSlot(slot);
        controller->UpgradeTower(0);
    }
    void Sell(const managed::Ref<TileSlotController>& controller, const managed::Ref<BuildSlot>& slot)
    {
        controller->set_SelectedSlot(slot);
        controller->SellTower();
    }
    // Only the event is raised: no enemy has to exist and none is removed.
    void Kill() { TutorialEventOf(enemies, "EnemyKilled").Raise(); }
    void Wave(int32_t wave) { TutorialEventOf<LevelController, void(int32_t)>(level, "WaveStarted").Raise(wave); }
    void GameEvent(const char* name) { TutorialEventOf(game, name).Raise(); }

    // Every hold a step can put on the game, as its owner records it.
    struct Holds
    {
        // tilesOff is the inverse of the manager's inputEnabled, while tilesBlocked is its
        // separate inputBlocked flag; a step can set either one without the other.
        bool level, content, enemies, towers, tilesOff, tilesBlocked, firstTileOnly, slot0Blocked, slot1Blocked,
            drawerBlocked;
    };
    Holds HoldsNow() const
    {
        // The values are matched to the fields by position and all are bool, so a swapped pair
        // would still compile. Keep this list in the order of the declaration above.
        return {level->IsHeld(),    content->held,        enemies->frozen,
                towers->panelOpen,  !tiles->inputEnabled, tiles->inputBlocked,
                tiles->firstTileOnly, tile0->blocked,     tile1->blocked,
                drawer->IsBlocked()};
    }
    // Checks each flag except tilesOff. Tests that expect tile input back look at inputEnabled
    // themselves.
    void ExpectReleased(const std::string& where) const
    {
        SCOPED_TRACE(where);
        const Holds h = HoldsNow();
        EXPECT_FALSE(h.level);
        EXPECT_FALSE(h.content);
        EXPECT_FALSE(h.enemies);
        EXPECT_FALSE(h.towers);
        EXPECT_FALSE(h.tilesBlocked);
        EXPECT_FALSE(h.firstTileOnly);
        EXPECT_FALSE(h.slot0Blocked);
        EXPECT_FALSE(h.slot1Blocked);
        EXPECT_FALSE(h.drawerBlocked);
    }

    // The milestone events that reached the attribution package, in order.
    std::vector<std::string> Milestones() const
    {
        std::vector<std::string> names;
        // A call without arguments is passed over; for the others the first argument is taken as
        // the event's name.
        for (const plugins::PluginCall& call : plugins::AttributionTracker::Journal().Calls())
            if (!call.args.empty())
                names.push_back(call.args[0]);
        return names;
    }

    Vector3 HandAt() const { return panel->hand->get_transform()->get_position(); }

    managed::Ref<VelmoEngine::Camera> camera;
    managed::Ref<CoinsCounter> coins;
    managed::Ref<PowerUpDrawer> drawer;
    managed::Ref<TowerPopupMenu> popup;
    managed::Ref<TowerManager> towers;
    managed::Ref<SFXManager> effects;
    managed::Ref<PowerUpManager> powerUps;
    managed::Ref<EnemyManager> enemies;
    managed::Ref<LevelContentLoader> content;
    managed::Ref<LevelsManager> levels;
    managed::Ref<RotatingTileManager> tiles;
    managed::Ref<LevelController> level;
    managed::Ref<GameScreen> screen;
    managed::Ref<GameManager> game;
    managed::Ref<PanelController> panel;
    managed::Ref<TileSlotController> tile0;
    managed::Ref<TileSlotController> tile1;
    // Filled by MakeTile in call order, so the index matches the number in tile0 and tile1.
    std::vector<managed::Ref<BuildSlot>> slots;
};

} // namespace Game::Tests
