/*
 * Gives screen tests a small working level, wired by hand in place of a scene. SetUp creates the
 * managers first, because MakeScreen copies references to some of them into the screen, then runs
 * one frame and clears the log so that a test sees only its own messages. Tests call the screen or
 * the game and advance time with Step or StepGameSeconds, which also run the animation pass.
 * PlayLevel, SetWaveCount and SetCurrentWave bring the level into the state a test needs.
 */
#pragma once
// The in-level screen's fixture: the real game manager (played into its Playing state), levels manager with a
// level of kWaves waves, level controller, lives controller, scene dimmer and camera path mover, and a game
// screen whose objects carry real animation clips ("Appear" and the others, kClipSeconds long). Frames are
// 1/60 s of game time (the time scale is 0.5 on the fixture's 1/30 s frames).
//
//   class MyTest : public Game::Tests::GameScreenTest {};
//   TEST_F(MyTest, Shows)
//   {
//       screen->ShowHud();
//       StepGameSeconds(0.6);   // Step runs the animation pass too
//   }

#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Combat/Dimmer/SceneDimmer.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Core/GameStrings.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelController.h"
#include "Game/Level/LevelData.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/RewardGiver.h"
#include "Game/Screens/Advice/AdviceManager.h"
#include "Game/Screens/Hud/CameraPathMover.h"
#include "Game/Screens/Hud/GameScreen.h"
#include "Game/Screens/Hud/PanelController.h"
#include "Game/Screens/Menu/MenuManager.h"
#include "Game/Screens/Menu/ScreenController.h"
#include "Game/Screens/ScreenTexts.h"

#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Physics/Physics.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Value.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Game::Tests {

class GameScreenTest : public GameLevelTest
{
protected:
    static constexpr int32_t kWaves = 5;
    static constexpr float kClipSeconds = 0.5f;
    // One fixture frame of 1/30 s at time scale 0.5. A change to the scale set in SetUp must be
    // matched here, or StepGameSeconds runs the wrong number of frames.
    static constexpr double kGameFrame = 1.0 / 60.0;

    void SetUp() override
    {
        GameLevelTest::SetUp();
        GetTimeManager().SetTimeScale(0.5f);

        levels = Make<LevelsManager>("LevelsManager");
        levels->levelIndex = 2;
        // This writes into levels, so the levels manager has to exist already.
        SetWaveCount(kWaves);
        mover = Make<CameraPathMover>("CameraPath");
        menu = MakeGameObject(std::string(GameStrings::kMenuManagerObjectName));
        menuManager = Add<MenuManager>(menu);

        Ref<VelmoEngine::GameObject> gameObject = MakeGameObject(std::string(GameStrings::kGmObjectName));
        // The object is inactive while its components are added and the mover is assigned, so the
        // game manager first becomes active with everything beside it in place.
        gameObject->SetActive(false);
        game = Add<GameManager>(gameObject);
        Add<VelmoEngine::AudioSource>(gameObject);
        Add<CountdownTimer>(gameObject);
        Add<RewardGiver>(gameObject);
        game->cameraPathMover = mover;
        gameObject->SetActive(true);

        Ref<VelmoEngine::GameObject> controllerObject = MakeGameObject(std::string(ScreenTexts::kGsLevelControllerObject));
        Add<VelmoEngine::AudioSource>(controllerObject);
        controller = Add<LevelController>(controllerObject);
        livesObject = MakeGameObject("LivesController");
        lives = Add<LivesController>(livesObject);
        Ref<VelmoEngine::GameObject> dimmerObject = MakeGameObject(std::string(ScreenTexts::kGsDimmerObject));
        dimmer = Add<SceneDimmer>(dimmerObject);
        advice = Make<AdviceManager>("Advice");
        panel = Make<PanelController>("PanelController");

        // The panel and advice managers must exist by now; MakeScreen copies their references, and
        // a later assignment would leave null in the screen.
        MakeScreen();
        Step();
        log.Clear();
    }

    // Replaces the whole level data, so a test can call it again for another count. Each wave gets
    // an empty spawn list rather than none, and a count of 0 gives an empty list of waves.
    void SetWaveCount(int32_t count)
    {
        Ref<LevelData> data = managed::New<LevelData>();
        data->waves = managed::New<LevelData::WaveList>();
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<WaveData> wave = managed::New<WaveData>();
            wave->spawns = managed::New<WaveData::SpawnList>();
            data->waves->Add(wave);
        }
        levels->levelData = data;
    }

    // The HUD as a level scene holds it: the root's children, the items that appear in the intro, the pause
    // items, the popup with its collider.
    void MakeScreen()
    {
        Ref<VelmoEngine::GameObject> holder = MakeGameObject("GameScreen");
        // The screen stays inactive until the last line of this method, so all its fields are
        // assigned before it first becomes active.
        holder->SetActive(false);
        screen = Add<GameScreen>(holder);
        hudRoot = MakeGameObject("HudRoot");
        overlayButton = Item("OverlayButton");
        overlayFrame = Item("OverlayFrame");
        nextWave = Item(std::string(ScreenTexts::kGsConditionalChild));
        Add<VelmoEngine::BoxCollider>(nextWave);
        powerUps = Item("PowerUpsButton");
        waveLabel = Item("WaveLabel");
        pauseHeader = Item(std::string(ScreenTexts::kGsPauseOnlyChildA));
        pauseMarker = Item(std::string(ScreenTexts::kGsPauseOnlyChildB));
        resumeButton = MakeGameObject("ResumeButton");
        AddClips(resumeButton);
        cover = MakeGameObject("Cover");
        popup = MakeGameObject("EnemyPopup");
        AddClips(popup);
        Add<VelmoEngine::BoxCollider>(popup);
        livesIcon = MakeGameObject("LivesIcon");

        screen->hudRoot = hudRoot;
        // Only these three are listed as intro items; the other children of the root, such as the
        // next wave button, reach the screen through fields of their own.
        screen->hudItems = GameScreen::ObjectArray::Create({waveLabel, overlayButton, powerUps});
        screen->pauseItems = GameScreen::ObjectArray::Create({resumeButton});
        screen->powerUpsButton = powerUps;
        screen->coverPanel = cover;
        screen->overlayButton = overlayButton;
        screen->overlayButtonFrame = overlayFrame;
        screen->pauseHeader = pauseHeader;
        screen->pauseMarkerItem = pauseMarker;
        screen->nextWaveButton = nextWave;
        screen->enemyPopup = popup;
        screen->panelController = panel;
        screen->adviceManager = advice;
        // The catalogue knows enemy kind 3 (icon frame 7) and no other.
        Ref<VelmoEngine::GameObject> catalogObject = MakeGameObject("Catalog");
        // This object is never activated: the screen controller serves only as the catalogue the
        // screen looks enemies up in.
        catalogObject->SetActive(false);
        catalog = Add<ScreenController>(catalogObject);
        Ref<EnemyCatalogueRecord> known = managed::New<EnemyCatalogueRecord>();
        known->enemyKind = 3;
        known->iconFrame = 7;
        known->card = managed::New<EnemyCardRecord>();
        catalog->enemyCards = managed::New<ScreenController::EnemyCardList>();
        catalog->enemyCards->Add(known);
        screen->enemyCatalog = catalog;
        screen->livesWarning = livesIcon->get_transform();
        // In frames of 1/60 s the popup stays for 180 and a pulse of the lives icon takes 15.
        screen->popupShowSeconds = 3.0f;
        screen->livesPulseScale = 1.5f;
        screen->livesPulseSeconds = 0.25f;
        holder->SetActive(true);
    }

    // Makes a child of the HUD root that can play every clip. The resume button, cover, popup and
    // lives icon are made without it and stand outside the root.
    Ref<VelmoEngine::GameObject> Item(const std::string& name)
    {
        Ref<VelmoEngine::GameObject> item = MakeChild(hudRoot, name);
        AddClips(item);
        return item;
    }

    // Real legacy clips of kClipSeconds that move nothing the tests read.
    void AddClips(const Ref<VelmoEngine::GameObject>& target)
    {
        Ref<VelmoEngine::Animation> animation = Add<VelmoEngine::Animation>(target);
        for (std::string_view name : {ScreenTexts::kGsAppearClip, ScreenTexts::kGsDisappearClip,
                                      ScreenTexts::kGsPressClip, ScreenTexts::kGsPopupShowClip,
                                      ScreenTexts::kGsPopupHideClip, ScreenTexts::kGsPopupIdleClip})
        {
            Ref<VelmoEngine::AnimationClip> clip = managed::New<VelmoEngine::AnimationClip>();
            clip->Ctor();
            // The curve runs from 0 to 0, so its last key at kClipSeconds matters only for giving
            // the clip its length.
            clip->SetCurve(managed::String::FromUtf8(""), managed::TypeOf<VelmoEngine::Transform>(),
                           managed::String::FromUtf8("m_LocalPosition.z"),
                           VelmoEngine::AnimationCurve::Linear(0.0f, 0.0f, kClipSeconds, 0.0f));
            animation->AddClip(clip, managed::String::FromUtf8(name));
        }
    }

    // False also when the target has no Animation at all, so a false result alone does not prove
    // that the clip exists and has stopped.
    bool Playing(const Ref<VelmoEngine::GameObject>& target, std::string_view clip)
    {
        Ref<VelmoEngine::Animation> animation = target->GetComponent<VelmoEngine::Animation>();
        return animation && animation->IsPlaying(managed::String::FromUtf8(clip));
    }

    // The fixture's frames, with the legacy animation pass the player runs after Update, so clips end.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            GameLevelTest::Step();
            CallModuleHook(GetModuleHookTable().AnimationUpdate);
        }
    }

    // Frames of 1/60 s until at least seconds of game time have passed.
    void StepGameSeconds(double seconds) { Step(static_cast<int>(seconds / kGameFrame + 0.5)); }

    // Into Playing as a level start gets there.
    void PlayLevel()
    {
        game->GoToMenu();
        game->StartLevel();
        game->BeginLevel();
        game->Resume();
        log.Clear();
    }

    // The level controller's current wave, written by name as the scene data would.
    void SetCurrentWave(int32_t wave)
    {
        const managed::Field* field = managed::ClassOf<LevelController>()->FindField("currentWave");
        ASSERT_NE(field, nullptr);
        field->SetValue(controller.Get(), managed::Value::Int32(wave));
    }

    float OverlayScale() const { return overlayButton->get_transform()->get_localScale().x; }

    // These are null until SetUp has run. The catalogue, the screen and the objects from hudRoot
    // down are filled by MakeScreen, the rest by SetUp itself.
    Ref<LevelsManager> levels;
    Ref<CameraPathMover> mover;
    Ref<VelmoEngine::GameObject> menu;
    Ref<MenuManager> menuManager;
    Ref<GameManager> game;
    Ref<LevelController> controller;
    Ref<VelmoEngine::GameObject> livesObject;
    Ref<LivesController> lives;
    Ref<SceneDimmer> dimmer;
    Ref<AdviceManager> advice;
    Ref<ScreenController> catalog;
    Ref<PanelController> panel;
    Ref<GameScreen> screen;
    Ref<VelmoEngine::GameObject> hudRoot;
    Ref<VelmoEngine::GameObject> overlayButton;
    Ref<VelmoEngine::GameObject> overlayFrame;
    Ref<VelmoEngine::GameObject> nextWave;
    Ref<VelmoEngine::GameObject> powerUps;
    Ref<VelmoEngine::GameObject> waveLabel;
    Ref<VelmoEngine::GameObject> pauseHeader;
    Ref<VelmoEngine::GameObject> pauseMarker;
    Ref<VelmoEngine::GameObject> resumeButton;
    Ref<VelmoEngine::GameObject> cover;
    Ref<VelmoEngine::GameObject> popup;
    Ref<VelmoEngine::GameObject> livesIcon;
};

} // namespace Game::Tests
