#pragma once
// A level scene for the turnable tiles on the real engine, at 1/60 s of game time a frame: the game manager in
// play with the managers it calls, a main camera looking down +z from z = -10, the tile manager under its name
// with one or more layouts, tiles made on layer 9 with a box collider at a screen point, up to four scripted
// fingers, the platform code faked, and the one-shots of every audio source recorded with their pitch.
//
//   class MyTest : public Game::Tests::TileSceneTest {};
//   TEST_F(MyTest, Turns)
//   {
//       Ref<Game::RotatingTile> tile = MakeTile(1, 0.0f);   // tile 1 under the screen point at 0 degrees
//       Refresh(1);                                          // the level's data read: one usable tile
//       Down(0, At(0.0f));  Step();                          // the manager presses it
//       Move(0, At(-6.0f)); Step();                          // past the 5 degree threshold: turning
//       Move(0, At(-52.0f)); Step();                         // the tile shows 46
//       Up(0); Step(2);                                      // released: snapping
//   }
//
// Angles: At(a) is the screen point at a degrees about the screen centre in the tiles' own measure (centred,
// normalised by the screen's width and height), radius 0.3. Moving the pointer clockwise (to lower angles) turns a
// tile to higher angles.

#include "Game/Tests/LanguageTestSupport.h"

#include "Game/Board/ComboManager.h"
#include "Game/Board/RotatingTile.h"
#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Combat/Towers/ItemCatalog.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelData.h"
#include "Game/Level/LevelLoader.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/RewardGiver.h"
#include "Game/Screens/Advice/AdviceManager.h"
#include "Game/Screens/Hud/CameraPathMover.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/Menu/MenuManager.h"
#include "Game/Screens/Shop/ItemUnlockScreen.h"
#include "Game/Screens/Shop/ShopScreen.h"

#include "ScriptApi/Audio/AudioCalls.h"
#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/ApplicationCalls.h"
#include "ScriptApi/EngineCallTable.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Classes/Velmo/TouchInput.h"
#include "Platform/Apple/Touch.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Game::Tests {

// Application.platform answers this (8, this system's own, unless a test says otherwise).
inline int32_t& TilePlatformCode()
{
    static int32_t code = 8;
    return code;
}

struct TileOneShot
{
    managed::Object* source = nullptr;
    managed::Object* clip = nullptr;
    float pitch = 0.0f;
};
inline std::vector<TileOneShot>& TileOneShots()
{
    static std::vector<TileOneShot> shots;
    return shots;
}

class TileSceneTest : public LanguageTest
{
protected:
    void SetUp() override
    {
        LanguageTest::SetUp();
        namespace ec = VelmoEngine::EngineCall;
        TilePlatformCode() = 8;
        ec::RegisterEngineCall(ec::Application_get_platform, [] { return TilePlatformCode(); });
        TileOneShots().clear();
        ec::RegisterEngineCall(ec::AudioSource_PlayOneShot, [](managed::Object* source, managed::Object* clip, float) {
            auto* audio = dynamic_cast<VelmoEngine::AudioSource*>(source);
            TileOneShots().push_back({source, clip, audio ? audio->get_pitch() : 0.0f});
        });

        // The managers the game manager calls, found by their names; disabled, so only the calls act on them.
        lives = Sibling<LivesController>();
        levels = Sibling<LevelsManager>();
        levels->levelIndex = 0;
        levels->levelData = managed::New<LevelData>();
        levels->levelData->startingLives = 10;
        enemies = Sibling<EnemyManager>();
        Sibling<TowerManager>();
        Sibling<PowerUpManager>();
        Sibling<ItemCatalog>();
        sound = Sibling<SoundManager>();
        Ref<HudReferences> hud = Sibling<HudReferences>();
        hud->itemUnlockScreen = Make<ItemUnlockScreen>("ItemUnlock");
        hud->shopScreen = Make<ShopScreen>("Shop");
        loader = Make<LevelLoader>("Loader");
        levels->levelLoader = loader;
        camera = MakeMainCamera();
        camera->get_transform()->set_position(VelmoEngine::Vector3(0.0f, 0.0f, -10.0f));
        mover = Make<CameraPathMover>("CameraPath");
        advice = Make<AdviceManager>("Advice");
        menu = Make<MenuManager>(std::string(GameStrings::kMenuManagerObjectName));

        Ref<VelmoEngine::GameObject> go = MakeGameObject(std::string(GameStrings::kGmObjectName));
        go->SetActive(false);
        gm = Add<GameManager>(go);
        Add<VelmoEngine::AudioSource>(go);
        Add<CountdownTimer>(go);
        Add<RewardGiver>(go);
        gm->cameraPathMover = mover;
        gm->adviceManager = advice;
        gm->levelLoader = loader;
        gm->hurtClips = GameManager::ClipArray::Create({});
        go->SetActive(true);
        Step();
        ToPlaying();

        // After the camera's arrival, which runs on game time: from here on a frame is 1/60 s.
        GetTimeManager().SetTimeScale(0.5f);
        MakeTileManager(1);
        log.Clear();
    }

    void TearDown() override
    {
        TileOneShots().clear();
        RotatingTileManager::ResetConfiguration();
        LanguageTest::TearDown();
    }

    // Menu, level start, then the camera's arrival begins the level and play starts.
    void ToPlaying()
    {
        gm->GoToMenu();
        gm->StartLevel();
        StepSeconds((mover->get_MoveSeconds() + 0.5) / GetTimeManager().GetTimeScale());
        ASSERT_TRUE(gm->IsInState(managed::String::FromUtf8(GameStrings::kGmStatePlaying))) << State();
    }

    // The tile manager under its name with that many empty layouts, input on; its Start runs at the next Step.
    // A manager made before (by the test, or on demand by a lookup) is put away first.
    void MakeTileManager(int32_t layoutCount)
    {
        const Ref<managed::String> name = managed::String::FromUtf8("RotatingTileManager");
        while (const Ref<VelmoEngine::GameObject> old = VelmoEngine::GameObject::Find(name))
            old->SetActive(false);
        SingletonSupport::ResetAll();
        tiles = Make<RotatingTileManager>("RotatingTileManager");
        tiles->layouts = RotatingTileManager::LayoutArray::Create(layoutCount);
        for (int32_t i = 0; i < layoutCount; ++i)
            (*tiles->layouts)[i] = managed::New<TileLayout>();
        tiles->ResetInput();
    }

    // The level's data read with usable tiles (and the level index).
    void Refresh(int32_t usable, int32_t level = 0)
    {
        levels->levelIndex = level;
        levels->levelData->tileSetting = usable;
        tiles->RefreshFromLevel();
    }

    // Tile number under the screen point at angle (its z: depth from the plane z = 0), woken with these settings;
    // set runs on the sleeping tile before it wakes.
    template <class Set>
    Ref<RotatingTile> MakeTile(int32_t number, float angle, float depth, Set set)
    {
        Ref<VelmoEngine::GameObject> go = MakeGameObject("Tile" + std::to_string(number));
        go->SetActive(false);
        go->set_layer(RotatingTileManager::kTileLayer);
        const VelmoEngine::Vector2 at = At(angle);
        VelmoEngine::Vector3 world = camera->ScreenToWorldPoint(VelmoEngine::Vector3(at.x, at.y, 10.0f + depth));
        go->get_transform()->set_position(world);
        Add<VelmoEngine::BoxCollider>(go);
        Ref<RotatingTile> tile = Add<RotatingTile>(go);
        tile->tileNumber = number;
        set(tile);
        go->SetActive(true);
        return tile;
    }
    Ref<RotatingTile> MakeTile(int32_t number, float angle, float depth = 0.0f)
    {
        return MakeTile(number, angle, depth, [](const Ref<RotatingTile>&) {});
    }

    // The screen point at angle degrees about the centre, in the tiles' measure.
    static VelmoEngine::Vector2 At(float degrees, float radius = 0.3f)
    {
        const double radians = static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
        return VelmoEngine::Vector2(static_cast<float>(kScreenWidth * (0.5 + radius * std::cos(radians))),
                                    static_cast<float>(kScreenHeight * (0.5 + radius * std::sin(radians))));
    }

    // ---- Fingers (finger i takes the first free slot of the touch table: ids in order of first touch) ----

    void Down(int i, VelmoEngine::Vector2 at)
    {
        apple::Touch& touch = fingers[static_cast<size_t>(i)];
        touch.phase = apple::kTouchPhaseBegan;
        touch.location = touch.previousLocation = ViewPoint(at.x, at.y);
        down[static_cast<size_t>(i)] = true;
        SendFingers(i);
    }
    void Move(int i, VelmoEngine::Vector2 at)
    {
        apple::Touch& touch = fingers[static_cast<size_t>(i)];
        touch.previousLocation = touch.location;
        touch.location = ViewPoint(at.x, at.y);
        touch.phase = apple::kTouchPhaseMoved;
        SendFingers(i);
    }
    void Up(int i)
    {
        apple::Touch& touch = fingers[static_cast<size_t>(i)];
        touch.previousLocation = touch.location;
        touch.phase = apple::kTouchPhaseEnded;
        down[static_cast<size_t>(i)] = false;
        SendFingers(i);
    }
    // Finger i moved in steps of at most 10 degrees, a frame each, from one angle to another.
    void Sweep(int i, float from, float to)
    {
        const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(to - from) / 10.0f)));
        for (int s = 1; s <= steps; ++s)
        {
            Move(i, At(from + (to - from) * static_cast<float>(s) / static_cast<float>(steps)));
            Step();
        }
    }

    // ---- Game ----

    std::string State() const
    {
        const Ref<FSMState>& state = gm->GetCurrentState();
        return state && state->name ? state->name->ToUtf8() : std::string();
    }
    static RotatingTileState TileState(const Ref<RotatingTile>& tile)
    {
        return static_cast<RotatingTileState>(tile->state);
    }
    int32_t Errors(std::string_view text)
    {
        int32_t count = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            count += entry.type == kLogTypeError && entry.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    template <class T>
    Ref<T> Sibling()
    {
        Ref<T> component = Make<T>(managed::ClassOf<T>()->GetName());
        component->set_enabled(false);
        return component;
    }

    Ref<GameManager> gm;
    Ref<LivesController> lives;
    Ref<LevelsManager> levels;
    Ref<EnemyManager> enemies;
    Ref<SoundManager> sound;
    Ref<LevelLoader> loader;
    Ref<VelmoEngine::Camera> camera;
    Ref<CameraPathMover> mover;
    Ref<AdviceManager> advice;
    Ref<MenuManager> menu;
    Ref<RotatingTileManager> tiles;

private:
    void SendFingers(int changedIndex)
    {
        apple::Touch* changed[] = {&fingers[static_cast<size_t>(changedIndex)]};
        changed[0]->view = m_TouchView.get();
        changed[0]->timestamp = GameClock();
        std::vector<apple::Touch*> all;
        for (size_t i = 0; i < fingers.size(); ++i)
            if (down[i])
                all.push_back(&fingers[i]);
        ProcessTouches(std::span<apple::Touch* const>(changed), std::span<apple::Touch* const>(all));
    }

    std::array<apple::Touch, 4> fingers{};
    std::array<bool, 4> down{};
};

} // namespace Game::Tests
