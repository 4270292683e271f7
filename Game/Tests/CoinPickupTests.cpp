// The coin pickups on the real engine, at 1/60 s of game time a frame: the chance roll, the pool's rotation and
// its exhaustion, a missing prefab, the jump and growth, the life time and blinking, taps by touch (one coin,
// two overlapping, during the blink), the tile under a coin, the level's end and the pause.
#include "Game/Tests/GameLevelTestSupport.h"

#include "Runtime/Audio/AudioSource.h"

#include "Game/Board/CoinPickup.h"
#include "Game/Board/SceneObjectManager.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/TileSlotController.h"
#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Screens/Hud/HudReferences.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/EngineCallTable.h"
#include "ScriptApi/Math/RandomCalls.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Renderer.h"

#include <cmath>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace cointest {

using Game::CoinPickup;
using Game::SceneObjectManager;
using managed::Ref;
using VelmoEngine::Vector3;
namespace CoinStr = Game::GameStrings;
namespace ec = VelmoEngine::EngineCall;

// Random.value answers these in order, then 0; Random.Range(float, float) answers its minimum.
std::deque<float>& Rolls()
{
    static std::deque<float> rolls;
    return rolls;
}

struct Counter final : managed::Object
{
    int32_t count = 0;
    void Add() { ++count; }
};

class CoinPickupTest : public Game::Tests::GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        // The fixture's frames are 1/30 s: at half speed each is 1/60 s of game time.
        GetTimeManager().SetTimeScale(0.5f);
        Rolls().clear();
        ec::RegisterEngineCall(ec::Random_get_value, [] {
            if (Rolls().empty())
                return 0.0f;
            const float roll = Rolls().front();
            Rolls().pop_front();
            return roll;
        });
        ec::RegisterEngineCall(ec::Random_Range, [](float min, float) { return min; });

        camera = MakeMainCamera();
        camera->get_transform()->set_position(Vector3(0.0f, 0.0f, -10.0f));
        game = Make<Game::GameManager>(std::string(CoinStr::kGmObjectName));
        game->set_enabled(false);
        Ref<Game::HudReferences> hud = Make<Game::HudReferences>("HudReferences");
        coins = Make<Game::CoinsCounter>("Coins");
        hud->coinsCounter = coins;

        // The prefab waits under an inactive holder, so it has not woken; its copies wake as they are made.
        Ref<VelmoEngine::GameObject> holder = MakeGameObject("Prefabs");
        holder->SetActive(false);
        prefab = MakeChild(holder, std::string(CoinStr::kCoinPrefabResource));
        prefab->set_layer(SceneObjectManager::kPickupLayer);
        prefab->get_transform()->set_localScale(Vector3(0.2f, 0.2f, 0.2f));
        Add<VelmoEngine::BoxCollider>(prefab);
        Add<VelmoEngine::MeshRenderer>(prefab);
        Add<Game::CountdownTimer>(prefab);
        Add<CoinPickup>(prefab);
        origin = MakeGameObject("Enemy")->get_transform();
    }

    void TearDown() override
    {
        Rolls().clear();
        GameLevelTest::TearDown();
    }

    // The manager, its pool made at the first frame, the level begun through the game manager's event.
    void MakeManager(bool withPrefab = true, bool begin = true)
    {
        if (withPrefab)
            SetResource(std::string(CoinStr::kCoinPrefabResource), prefab);
        manager = Make<SceneObjectManager>("SceneObjectManager");
        manager->spawnChance = 1.0f;
        collected = managed::New<Counter>();
        manager->add_Collected(SceneObjectManager::Handler::Bind<&Counter::Add>(collected));
        Step();
        if (begin)
            RaiseGameEvent("LevelBegun");
    }

    // Raises one of the game manager's events as the game manager does: its combined handlers called.
    void RaiseGameEvent(std::string_view name)
    {
        const managed::Field* field = managed::ClassOf<Game::GameManager>()->FindField(name);
        ASSERT_NE(field, nullptr) << name;
        const managed::Value value = field->GetValue(game.Get());
        if (const auto handlers = managed::As<managed::Func<void()>>(value.object))
            handlers->Invoke();
    }

    // A drop at origin with this chance roll and jump-direction roll.
    void Drop(float roll = 0.0f, float direction = 0.0f)
    {
        Rolls().push_back(roll);
        Rolls().push_back(direction);
        manager->TrySpawn(origin);
    }

    // The manager of a case put away: a disabled singleton is gone until the next level, as after a load.
    void EndCase()
    {
        manager->get_gameObject()->SetActive(false);
        Game::SingletonSupport::ResetAll();
    }

    int32_t Active() const { return manager->GetActivePickups()->GetCount(); }
    Ref<CoinPickup> Pooled(int32_t index) const { return (*manager->GetPool())[index]; }
    Ref<CoinPickup> FirstOut() const { return (*manager->GetActivePickups())[0]; }
    static bool IsOut(const Ref<CoinPickup>& coin) { return coin->get_gameObject()->get_activeSelf(); }
    static bool IsShown(const Ref<CoinPickup>& coin)
    {
        return managed::As<VelmoEngine::Renderer>(coin->get_renderer())->get_enabled();
    }

    // A finger down on the coin's screen point for a frame, then lifted.
    void Tap(Vector3 world)
    {
        const Vector3 at = camera->WorldToScreenPoint(world);
        TouchBegan(at.x, at.y);
        Step();
        TouchEnded(at.x, at.y);
        Step();
    }
    void Tap(const Ref<CoinPickup>& coin) { Tap(coin->get_transform()->get_position()); }

    int32_t Errors(std::string_view text)
    {
        int32_t count = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            count += entry.type == kLogTypeError && entry.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    Ref<VelmoEngine::Camera> camera;
    Ref<Game::GameManager> game;
    Ref<Game::CoinsCounter> coins;
    Ref<VelmoEngine::GameObject> prefab;
    Ref<VelmoEngine::Transform> origin;
    Ref<SceneObjectManager> manager;
    Ref<Counter> collected;
};

// ---- The pool ----

TEST_F(CoinPickupTest, ThePoolHoldsPoolSizeSleepingCopiesUnderTheManager)
{
    MakeManager();
    ASSERT_EQ(manager->GetPool()->GetCount(), 10);
    for (const Ref<CoinPickup>& coin : *manager->GetPool())
    {
        EXPECT_FALSE(IsOut(coin));
        EXPECT_TRUE(coin->get_transform()->IsChildOf(manager->get_transform()));
        EXPECT_TRUE(coin->timer);
        EXPECT_TRUE(coin->coinCounter == coins);
        EXPECT_FLOAT_EQ(coin->blinkHalfPeriod, 1.0f / 6.0f);
        EXPECT_FLOAT_EQ(coin->restScale.x, 0.2f);
    }
    EXPECT_EQ(Active(), 0);
}

TEST_F(CoinPickupTest, AMissingOrWrongPrefabLogsOneErrorLeavesThePoolEmptyAndNoCoinDrops)
{
    struct Case
    {
        const char* what;
        bool registered;
        std::string_view error;
    };
    for (const Case& c : {Case{"missing", false, CoinStr::kCoinNoPrefab},
                          Case{"no pickup on it", true, CoinStr::kCoinPrefabNoPickup}})
    {
        SCOPED_TRACE(c.what);
        log.Clear();
        if (c.registered)
            SetResource(std::string(CoinStr::kCoinPrefabResource), MakeGameObject("NotACoin"));
        MakeManager(false);
        EXPECT_EQ(Errors(c.error), 1);
        EXPECT_EQ(manager->GetPool()->GetCount(), 0);
        Drop();
        Drop();
        EXPECT_EQ(Active(), 0);
        EXPECT_EQ(Errors(CoinStr::kCoinPoolExhausted), 0);
        EndCase();
    }
}

TEST_F(CoinPickupTest, TheRollDropsAtMostTheChanceExactlyTheChanceIncluded)
{
    MakeManager();
    manager->spawnChance = 0.2f;
    struct Case
    {
        float roll;
        bool drops;
    };
    for (const Case& c : {Case{0.2f, true}, Case{0.0f, true}, Case{std::nextafter(0.2f, 1.0f), false},
                          Case{0.21f, false}, Case{1.0f, false}})
    {
        SCOPED_TRACE(c.roll);
        const int32_t before = Active();
        Drop(c.roll);
        EXPECT_EQ(Active(), before + (c.drops ? 1 : 0));
        Rolls().clear();
    }
}

TEST_F(CoinPickupTest, AFullPoolLogsAndDropsNothingAndTheSearchMovesOnFromTheLastTaken)
{
    MakeManager();
    for (int32_t i = 0; i < 10; ++i)
        Drop();
    EXPECT_EQ(Active(), 10);
    EXPECT_EQ(Errors(CoinStr::kCoinPoolExhausted), 0);
    Drop();
    EXPECT_EQ(Active(), 10);
    EXPECT_EQ(Errors(CoinStr::kCoinPoolExhausted), 1);

    // The fourth coin goes back; the search starts where it stopped (the last) and wraps round to it.
    Pooled(3)->Hide();
    EXPECT_EQ(Active(), 9);
    Drop();
    EXPECT_TRUE(IsOut(Pooled(3)));
    EXPECT_EQ(manager->nextIndex, 3);
    EXPECT_TRUE((*manager->GetActivePickups())[9] == Pooled(3));
}

// ---- The drop ----

TEST_F(CoinPickupTest, ACoinJumpsDiagonallyWhileGrowingAndRidesWithWhatCarriesTheEnemy)
{
    Ref<VelmoEngine::GameObject> tile = MakeGameObject("Tile");
    Ref<VelmoEngine::GameObject> carrier = MakeChild(tile, "Carrier");
    origin->set_parent(carrier->get_transform());
    origin->set_position(Vector3(1.0f, 0.5f, 0.0f));
    MakeManager();
    struct Case
    {
        float direction;
        float dx;
        float dy;
    };
    // Right and down, or left and up, by the jump's shortest length.
    for (const Case& c : {Case{0.25f, -0.066f, 0.066f}, Case{0.75f, 0.066f, -0.066f}})
    {
        SCOPED_TRACE(c.direction);
        Drop(0.0f, c.direction);
        const Ref<CoinPickup> coin = (*manager->GetActivePickups())[Active() - 1];
        EXPECT_TRUE(coin->get_transform()->get_parent() == tile->get_transform());
        EXPECT_EQ(coin->value, 5);
        EXPECT_NEAR(coin->get_transform()->get_lossyScale().x, 0.0f, 1e-6f);
        Step(20);  // past the 0.25 s jump
        const Vector3 at = coin->get_transform()->get_position();
        EXPECT_NEAR(at.x, 1.0f + c.dx, 1e-4f);
        EXPECT_NEAR(at.y, 0.5f + c.dy, 1e-4f);
        EXPECT_NEAR(coin->get_transform()->get_lossyScale().x, 0.2f, 1e-4f);
    }
}

TEST_F(CoinPickupTest, GetActiveWithinTakesTheCoinsOutAtMostTheRadiusAwayInSpawnOrder)
{
    MakeManager();
    origin->set_position(Vector3(0.0f, 0.0f, 0.0f));
    Drop();
    origin->set_position(Vector3(3.0f, 0.0f, 0.0f));
    Drop();
    Step(20);
    const float near = Vector3::Distance((*manager->GetActivePickups())[0]->get_transform()->get_position(),
                                         Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(manager->GetActiveWithin(Vector3(0.0f, 0.0f, 0.0f), near)->GetCount(), 1);
    EXPECT_EQ(manager->GetActiveWithin(Vector3(0.0f, 0.0f, 0.0f), 10.0f)->GetCount(), 2);
    EXPECT_EQ(manager->GetActiveWithin(Vector3(0.0f, 0.0f, 0.0f), near * 0.5f)->GetCount(), 0);
}

// ---- Life time and blinking ----

TEST_F(CoinPickupTest, AfterSevenSecondsACoinOfThreeBlinksBlinksFourTimesAndGoesASixthOfASecondAfterTheLastOn)
{
    MakeManager();
    Drop();
    const Ref<CoinPickup> coin = Pooled(0);
    // Runs of one state: 'S' shown, 'H' hidden, 'F' back in the pool.
    std::vector<std::pair<char, int32_t>> runs;
    for (int32_t frame = 0; frame < 600 && (runs.empty() || runs.back().first != 'F'); ++frame)
    {
        Step();
        const char state = !IsOut(coin) ? 'F' : IsShown(coin) ? 'S' : 'H';
        if (runs.empty() || runs.back().first != state)
            runs.push_back({state, 0});
        ++runs.back().second;
    }
    std::string pattern;
    for (const auto& run : runs)
        pattern += run.first;
    ASSERT_EQ(pattern, "SHSHSHSHSF");
    EXPECT_GE(runs[0].second, 419);  // 7 s, give or take the frame the sum of the frames reaches it
    EXPECT_LE(runs[0].second, 421);
    for (size_t i = 1; i + 1 < runs.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_GE(runs[i].second, 10);  // 1/6 s
        EXPECT_LE(runs[i].second, 11);
    }
    EXPECT_EQ(Active(), 0);
    EXPECT_TRUE(coin->get_transform()->IsChildOf(manager->get_transform()));
    EXPECT_EQ(coins->GetCoins(), 0);
}

TEST_F(CoinPickupTest, ABlinkCountNotAboveZeroIsRefusedAndTheCoinStillGoesWhenItsTimeIsOver)
{
    for (const float count : {0.0f, -2.0f, std::nanf("")})
    {
        SCOPED_TRACE(count);
        log.Clear();
        prefab->GetComponent<CoinPickup>()->blinkCount = count;
        MakeManager();
        EXPECT_GT(Errors(CoinStr::kCoinBadBlinkCount), 0);
        Drop();
        Step(7 * 60 + 4);
        EXPECT_FALSE(IsOut(Pooled(0)));
        EXPECT_EQ(Active(), 0);
        EndCase();
    }
}

// ---- Taps ----

TEST_F(CoinPickupTest, ATapCollectsTheCoinsUnderItPayingTheirFullValueAlsoWhileTheyBlink)
{
    struct Case
    {
        const char* what;
        int32_t drops;
        float wait;  // seconds before the tap
    };
    for (const Case& c : {Case{"one coin", 1, 0.5f}, Case{"two overlapping coins", 2, 0.5f},
                          Case{"a blinking coin, shown", 1, 7.2f}, Case{"a blinking coin, hidden", 1, 7.05f}})
    {
        SCOPED_TRACE(c.what);
        MakeManager();
        coins->SetCoins(0);
        for (int32_t i = 0; i < c.drops; ++i)
            Drop();
        const Ref<CoinPickup> coin = Pooled(0);
        Step(static_cast<int>(std::lround(c.wait * 60.0f)));
        ASSERT_TRUE(IsOut(coin));
        Tap(coin);
        EXPECT_EQ(Active(), 0);
        EXPECT_EQ(coins->GetCoins(), 5 * c.drops);
        EXPECT_EQ(collected->count, c.drops);
        EXPECT_FALSE(coin->timer->get_IsRunning());
        EXPECT_TRUE(IsShown(coin));  // the next drop is not born hidden
        EndCase();
    }
}

TEST_F(CoinPickupTest, ATapOnACoinOverATileKeepsTheSameTapFromOpeningTheTilesMenu)
{
    Ref<VelmoEngine::GameObject> tile = MakeGameObject("Tile");
    Ref<Game::TileSlotController> slots = Add<Game::TileSlotController>(tile);
    Ref<VelmoEngine::GameObject> carrier = MakeChild(tile, "Carrier");
    origin->set_parent(carrier->get_transform());
    MakeManager();
    Drop();
    Step(20);
    slots->ignoreNextRelease = false;
    // Looked at on the press's frame: the slot controller spends the flag on the release.
    const Vector3 at = camera->WorldToScreenPoint(Pooled(0)->get_transform()->get_position());
    TouchBegan(at.x, at.y);
    Step();
    EXPECT_EQ(collected->count, 1);
    EXPECT_TRUE(slots->ignoreNextRelease);
    TouchEnded(at.x, at.y);
    Step();
}

TEST_F(CoinPickupTest, ATapBesideTheCoinsOrOnAnotherLayerCollectsNothing)
{
    MakeManager();
    Drop();
    Step(20);
    Tap(Vector3(2.0f, 2.0f, 0.0f));
    EXPECT_EQ(Active(), 1);
    Pooled(0)->get_gameObject()->set_layer(9);
    Tap(Pooled(0));
    EXPECT_EQ(Active(), 1);
    EXPECT_EQ(collected->count, 0);
}

// ---- The level and the pause ----

TEST_F(CoinPickupTest, TheLevelsEndHidesTheCoinsWithoutPayingAndNoTapIsTakenUntilTheNextBegins)
{
    for (const char* end : {"LevelCompleted", "LevelQuit"})
    {
        SCOPED_TRACE(end);
        MakeManager();
        coins->SetCoins(0);
        Drop();
        Drop();
        Step(20);
        RaiseGameEvent(end);
        EXPECT_EQ(Active(), 0);
        EXPECT_FALSE(IsOut(Pooled(0)));
        EXPECT_FALSE(Pooled(0)->timer->get_IsRunning());
        EXPECT_EQ(coins->GetCoins(), 0);

        Drop();
        Step(20);
        ASSERT_EQ(Active(), 1);
        Tap(FirstOut());
        EXPECT_EQ(Active(), 1);
        RaiseGameEvent("LevelBegun");
        Tap(FirstOut());
        EXPECT_EQ(Active(), 0);
        EXPECT_EQ(coins->GetCoins(), 5);
        EXPECT_EQ(collected->count, 1);
        EndCase();
    }
}

TEST_F(CoinPickupTest, ThePauseHoldsTheCoinsTimersAndTapsAndACoinDroppedInItWaits)
{
    MakeManager();
    Drop();
    Step(60);
    RaiseGameEvent("Paused");
    Drop();  // the second coin drops into the pause
    EXPECT_TRUE(Pooled(1)->timer->get_IsPaused());
    Step(600);
    EXPECT_TRUE(IsOut(Pooled(0)));
    EXPECT_TRUE(IsShown(Pooled(0)));
    Tap(Pooled(0));
    EXPECT_EQ(collected->count, 0);

    RaiseGameEvent("Resumed");
    EXPECT_FALSE(Pooled(0)->timer->get_IsPaused());
    Step(6 * 60 - 30);  // the first coin has half a second left, the second a whole 7 s
    EXPECT_TRUE(IsShown(Pooled(0)));
    Step(60);
    EXPECT_TRUE(Pooled(0)->blinkCounter >= 0);
    EXPECT_EQ(Pooled(1)->blinkCounter, 0);
    // A pause in the middle of a blink holds the blink too.
    RaiseGameEvent("Paused");
    const bool shown = IsShown(Pooled(0));
    const int32_t blinks = Pooled(0)->blinkCounter;
    Step(120);
    EXPECT_EQ(IsShown(Pooled(0)), shown);
    EXPECT_EQ(Pooled(0)->blinkCounter, blinks);
}

TEST_F(CoinPickupTest, FingersCollectEveryFrameTheyRestAndTheMouseOnlyWhenItsButtonGoesDown)
{
    struct Case
    {
        const char* what;
        bool mouseOnly;  // no touch is reported: the emulated mouse button is read instead
        int32_t collected;
    };
    for (const Case& c : {Case{"touches", false, 2}, Case{"mouse", true, 1}})
    {
        SCOPED_TRACE(c.what);
        if (c.mouseOnly)
            ec::RegisterEngineCall(ec::Input_get_touchCount, [] { return int32_t{0}; });
        MakeManager();
        Drop();
        Step(20);
        const Vector3 at = camera->WorldToScreenPoint(Pooled(0)->get_transform()->get_position());
        TouchBegan(at.x, at.y);
        Step();
        EXPECT_EQ(collected->count, 1);
        // A second coin comes out under the finger resting where the first was.
        Drop();
        Step(20);
        EXPECT_EQ(collected->count, c.collected);
        TouchEnded(at.x, at.y);
        Step();
        EndCase();
    }
}

TEST_F(CoinPickupTest, EachDropAndEachCollectedCoinPlaysItsClipOnceOnTheSoundManager)
{
    Ref<VelmoEngine::GameObject> holder = MakeGameObject("SoundManager");
    const Ref<VelmoEngine::AudioSource> own = Add<VelmoEngine::AudioSource>(holder);
    Add<Game::SoundManager>(holder)->audioSource = own;
    const auto shotsOf = [&own](const Ref<VelmoEngine::AudioClip>& clip) {
        int32_t shots = 0;
        if (auto* native = dynamic_cast<::AudioSource*>(::Object::IDToPointer(own->GetInstanceID())))
            for (const ::AudioSource::OneShot* shot : native->GetOneShots())
                shots += shot->clip.GetInstanceID() == clip->GetInstanceID() ? 1 : 0;
        return shots;
    };
    MakeManager();
    const auto makeClip = [](const char* name) {
        return VelmoEngine::AudioClip::Create(managed::String::FromUtf8(name), 44100, 1, 44100, false, false);
    };
    manager->spawnClip = makeClip("drop");
    manager->collectClip = makeClip("take");
    manager->spawnChance = 0.2f;
    Drop();
    Drop(0.5f);  // no drop: no sound
    Rolls().clear();
    Drop();
    EXPECT_EQ(shotsOf(manager->spawnClip), 2);
    Step(20);
    Tap(Pooled(0));
    EXPECT_EQ(collected->count, 2);
    EXPECT_EQ(shotsOf(manager->collectClip), 2);
}

} // namespace cointest
