// The flyer loader on the real engine: the kinds and schedule texts (read once, all or nothing, one error naming
// the asset), the launch spacing of an entry, exits past either edge, taps through the shell's touches (press and
// release over a flyer, the tutorial countdown, pause and hold, a fleeing flyer taken again), the coin popup's
// fades and rise, the overlay and the level's end.
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/Effects/EffectController.h"
#include "Game/Combat/Tests/EffectTestSupport.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Core/GameStrings.h"
#include "Game/Level/BonusFlyer.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelContentLoader.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/RewardGiver.h"
#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/Hud/PanelController.h"
#include "Game/Sprites/MeshSprites/MeshTextSprite.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/EngineCallTable.h"
#include "ScriptApi/Rendering/MaterialCalls.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Runtime/Shaders/Material.h"

#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace flyertest {

using Game::BonusFlyer;
using Game::FlyerKind;
using Game::LevelContentLoader;
using managed::Ref;
using VelmoEngine::Vector3;
namespace FlStr = Game::GameStrings;

std::string Key(std::string_view key)
{
    return "\"" + std::string(key) + "\"";
}

// Numbers are kept as text because the JSON carries them in quotes; a test can then write "fast"
// or "2.5" where a number or a whole number belongs.
struct Kind
{
    std::string speed = "1";
    std::string coins = "7";
};

// Builds the list two objects deep, with one element per kind. An empty vector still gives a valid
// text whose list has no elements.
std::string KindsText(const std::vector<Kind>& list)
{
    std::string items;
    for (const Kind& kind : list)
        items += (items.empty() ? "" : ",") + std::string("{") + Key(FlStr::kFlyerKeySpeed) + ":\"" + kind.speed +
                 "\"," + Key(FlStr::kFlyerKeyCoinValue) + ":\"" + kind.coins + "\"}";
    return "{" + Key(FlStr::kFlyerKeyKinds) + ":{" + Key(FlStr::kFlyerKeyKindList) + ":[" + items + "]}}";
}

// One line of the schedule, in the order the tests' braces use: {"1", "8", "0", "4"} means a delay
// of 1 s, then 4 flyers of kind 0 spread over a window of 8 s. The kind is an index into the
// loader's kinds.
struct Entry
{
    std::string delay = "0";
    std::string window = "1";
    std::string kind = "0";
    std::string count = "1";
    bool special = false;
};

std::string EntryText(const Entry& e)
{
    std::string text = "{" + Key(FlStr::kLevelKeyWaveDelay) + ":\"" + e.delay + "\"," + Key(FlStr::kFlyerKeyWindow) +
                       ":\"" + e.window + "\"," + Key(FlStr::kFlyerKeyKind) + ":\"" + e.kind + "\"," +
                       Key(FlStr::kFlyerKeyCount) + ":\"" + e.count + "\"";
    // The key is written just for special entries; when it is absent the loader has to take the
    // entry as an ordinary one.
    if (e.special)
        text += "," + Key(FlStr::kFlyerKeySpecial) + ":\"1\"";
    return text + "}";
}

// The level body around raw entries text ("" leaves the entries out).
std::string ScheduleWith(const std::string& entries)
{
    // With no entries the list's key is left out altogether, and the body becomes an empty object
    // that is still well-formed.
    const std::string list = entries.empty() ? std::string() : Key(FlStr::kFlyerKeyEntries) + ":[" + entries + "]";
    return "{" + Key(FlStr::kLevelKeyLevel) + ":{" + Key(FlStr::kLevelKeyBody) + ":{" + list + "}}}";
}

// An empty vector ends in the same text as ScheduleWith(""), a level without the list.
std::string ScheduleText(const std::vector<Entry>& entries)
{
    std::string text;
    for (const Entry& e : entries)
        text += (text.empty() ? "" : ",") + EntryText(e);
    return ScheduleWith(text);
}

// Material colours as the engine calls write them (a material without a shader keeps none of its own).
std::map<const managed::Object*, VelmoEngine::Color>& Colours()
{
    // Lives as long as the program and is keyed by address, so a test that uses it clears it
    // first; a new material could otherwise meet the colour of an earlier one.
    static std::map<const managed::Object*, VelmoEngine::Color> colours;
    return colours;
}
void FakeGetColour(managed::Object* self, int32_t, VelmoEngine::Color* out)
{
    *out = Colours()[self];
}
// The property number is ignored, so a material has one colour here whichever property is written.
void FakeSetColour(managed::Object* self, int32_t, const VelmoEngine::Color* colour)
{
    Colours()[self] = *colour;
}

const std::string kKindsResource(FlStr::kFlyerKindsResource);
// Ends in the name given to the level data asset in SetUp. The two must stay the same, or the
// loader looks for a schedule that the tests did not install.
const std::string kScheduleResource = std::string(FlStr::kFlyerScheduleFolder) + "level02";

class LevelContentLoaderTest : public Game::Tests::GameLevelTest
{
protected:
    // Builds what the loader meets in a level: camera, levels manager, tiles with one layout, coin
    // counter, panel and the flyer prefab as a resource. The loader itself is left out, because
    // each test decides on its texts and slots first.
    void SetUp() override
    {
        GameLevelTest::SetUp();
        camera = MakeMainCamera();
        // Ten units in front of the plane z = 0 where the flyers move; the depth of 10 used when
        // converting screen points comes from this.
        camera->get_transform()->set_position(Vector3(0.0f, 0.0f, -10.0f));

        levels = Make<Game::LevelsManager>("LevelsManager");
        levels->levelIndex = 0;
        Ref<Game::RotatingTileManager> tiles = Make<Game::RotatingTileManager>("RotatingTileManager");
        Ref<Game::TileLayout> layout = managed::New<Game::TileLayout>();
        layout->levelData = MakeTextAsset("{}", "level02");
        // One layout, to go with levelIndex 0 above. Its level data is an empty object, as the
        // flyer schedule is a resource of its own.
        tiles->layouts = Game::RotatingTileManager::LayoutArray::Create({layout});
        this->tiles = tiles;

        Ref<Game::HudReferences> hud = Make<Game::HudReferences>("HudReferences");
        coins = Make<Game::CoinsCounter>("Coins");
        hud->coinsCounter = coins;
        panel = Make<Game::PanelController>("PanelController");

        // The prefab: a flyer with its clips and a collider, parked away from the playfield.
        prefab = MakeGameObject("FlyerPrefab");
        // The x of 3 is not arbitrary: pooled flyers must remember it as their home position, and
        // the launch test uses it as the outer limit.
        prefab->get_transform()->set_position(Vector3(3.0f, 0.0f, 0.0f));
        Ref<Game::EffectController> effects = Add<Game::EffectController>(prefab);
        // Both clips loop, so IsPlaying still holds some frames after a clip was started.
        Game::Tests::AddClips(effects, {std::string(FlStr::kFlyerClipFly), std::string(FlStr::kFlyerClipCatch)}, 7,
                              Game::MeshEffectLoop::Loop);
        Add<VelmoEngine::BoxCollider>(prefab);
        Add<BonusFlyer>(prefab);
        // Inactive, so the prefab itself neither moves nor gets in the way of a touch.
        prefab->SetActive(false);
        SetResource(std::string(FlStr::kFlyerPrefabFolder) + "bird", prefab);

        // 44100 samples at 44100 per second: one second of sound on one channel.
        clip = VelmoEngine::AudioClip::Create(managed::String::FromUtf8("flap"), 44100, 1, 44100, false, false);
        // Runs a frame for the objects made so far. The timer can be stopped and the log emptied
        // after it, so tests begin without these leftovers.
        Step();
        // The levels manager's own start-up countdown is not what these tests follow.
        if (levels->timer)
            levels->timer->Stop();
        log.Clear();
    }

    // The loader with kinds kind slots, its kinds and schedule texts as resources (empty: none), started.
    void MakeLoader(int32_t kindSlots, const std::string& kindsText, const std::string& scheduleText)
    {
        // An empty text installs nothing but does not remove a resource set earlier either; a test
        // that wants it gone has to erase it first.
        if (!kindsText.empty())
            SetResource(kKindsResource, MakeTextAsset(kindsText, kKindsResource));
        if (!scheduleText.empty())
            SetResource(kScheduleResource, MakeTextAsset(scheduleText, kScheduleResource));
        Ref<VelmoEngine::GameObject> holder = MakeGameObject("LevelContentLoader");
        source = Add<VelmoEngine::AudioSource>(holder);
        source->set_clip(clip);
        loader = Add<LevelContentLoader>(holder);
        // The slots and their prefab names must be in place before the Step below, since that is
        // where the pools are filled from them.
        loader->kinds = LevelContentLoader::KindArray::Create(kindSlots);
        for (Ref<FlyerKind>& kind : *loader->kinds)
        {
            // Each slot needs an object of its own; the new array holds none yet, and a shared one
            // would share its pool too.
            kind = managed::New<FlyerKind>();
            kind->prefabName = managed::String::FromUtf8("bird");
        }
        Step();  // Start: kinds and pools
    }

    // Sets up a single kind and plays the order the game uses: leaving the previous level reads
    // the schedule, beginning the level starts it. The other way round there would be no entries
    // to start with.
    void Begin(const std::vector<Entry>& entries, const Kind& kind = {})
    {
        MakeLoader(1, KindsText({kind}), ScheduleText(entries));
        loader->OnLevelLeft();
        loader->OnLevelBegun();
    }

    int32_t Active() const { return loader->GetActiveFlyers()->GetCount(); }
    // Needs an active flyer, which is why callers first assert that FramesUntilActive succeeded.
    Ref<BonusFlyer> First() const { return (*loader->GetActiveFlyers())[0]; }
    // Frames until the active list reaches count (-1 when it does not within limit frames).
    int32_t FramesUntilActive(int32_t count, int32_t limit = 600)
    {
        // Steps before it looks, so the result is at least 1 even if enough flyers were already
        // active. At 30 frames a second the default limit is 20 s.
        for (int32_t frame = 1; frame <= limit; ++frame)
        {
            Step();
            if (Active() >= count)
                return frame;
        }
        return -1;
    }
    Vector3 ScreenOf(const Ref<BonusFlyer>& flyer) const
    {
        return camera->WorldToScreenPoint(flyer->get_transform()->get_position());
    }
    // A press and a release, each on its own frame, at the flyer's screen point (or at away).
    void Tap(const Ref<BonusFlyer>& flyer, bool releaseOver = true)
    {
        const Vector3 at = ScreenOf(flyer);
        TouchBegan(at.x, at.y);
        // The press gets a frame of its own, so that the loader sees it before the release
        // arrives.
        Step();
        // Asked again after that frame: a flyer that was not caught has moved on, and its old
        // screen point would miss it. The point (1, 1) is a screen corner, away from where flyers
        // are launched.
        const Vector3 release = releaseOver ? ScreenOf(flyer) : Vector3(1.0f, 1.0f, 0.0f);
        TouchEnded(release.x, release.y);
        Step();
    }
    int32_t Errors(std::string_view text)
    {
        // Counts errors that contain the text. Other log types are left out, so an ordinary
        // message with the same words does not count.
        int32_t count = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            count += entry.type == kLogTypeError && entry.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    int32_t AllErrors()
    {
        // The same count without a text to match, used to show that no further error stands beside
        // the expected one.
        int32_t count = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            count += entry.type == kLogTypeError ? 1 : 0;
        return count;
    }

    Ref<VelmoEngine::Camera> camera;
    Ref<Game::LevelsManager> levels;
    Ref<Game::RotatingTileManager> tiles;
    Ref<Game::CoinsCounter> coins;
    Ref<Game::PanelController> panel;
    Ref<VelmoEngine::GameObject> prefab;
    Ref<VelmoEngine::AudioClip> clip;
    Ref<VelmoEngine::AudioSource> source;
    Ref<LevelContentLoader> loader;
};

// ---- Content ----

TEST_F(LevelContentLoaderTest, KindsFillTheLoadersKindsInOrderSkippingExtraElementsAndLeavingMissingOnesAtZero)
{
    struct Case
    {
        int32_t slots;
        std::vector<Kind> elements;
        std::vector<float> speeds;
        std::vector<int32_t> values;
    };
    // Two slots with three elements: the third element, 9 and 9, is dropped. Three slots with one
    // element: the two without one stay at speed 0 and value 0.
    for (const Case& c : {Case{2, {{"1.5", "3"}, {"2", "5"}, {"9", "9"}}, {1.5f, 2.0f}, {3, 5}},
                          Case{3, {{"0.5", "10"}}, {0.5f, 0.0f, 0.0f}, {10, 0, 0}}})
    {
        SCOPED_TRACE(c.slots);
        MakeLoader(c.slots, KindsText(c.elements), "");
        for (int32_t i = 0; i < c.slots; ++i)
        {
            EXPECT_FLOAT_EQ((*loader->kinds)[i]->speed, c.speeds[static_cast<size_t>(i)]);
            EXPECT_EQ((*loader->kinds)[i]->coinValue, c.values[static_cast<size_t>(i)]);
            // The pool is filled to its full size even for a slot that got no element from the
            // text.
            EXPECT_EQ((*loader->kinds)[i]->pool->GetCount(), FlyerKind::kPoolSize);
        }
        EXPECT_EQ(AllErrors(), 0);
        // Switched off so that this case's loader does not go on running beside the next one.
        loader->get_gameObject()->SetActive(false);
    }
}

TEST_F(LevelContentLoaderTest, PooledFlyersWaitInactiveAtTheLoaderRememberingWhereTheyWereMade)
{
    MakeLoader(1, KindsText({{}}), "");
    for (const Ref<BonusFlyer>& flyer : *(*loader->kinds)[0]->pool)
    {
        EXPECT_FALSE(flyer->get_gameObject()->get_activeSelf());
        EXPECT_TRUE(flyer->get_transform()->IsChildOf(loader->get_transform()));
        // The flyer now hangs under the loader but still knows the prefab's x, the place it was
        // made at.
        EXPECT_FLOAT_EQ(flyer->homePosition.x, 3.0f);
        EXPECT_TRUE(flyer->effects);
    }
}

TEST_F(LevelContentLoaderTest, TheScheduleIsReadOnceAndAnEmptyOneIsAskedForAgain)
{
    MakeLoader(1, KindsText({{"1", "4"}}), ScheduleWith(""));
    // Goes through the levels manager's event instead of calling the loader, which also shows that
    // the loader listens to it.
    levels->LevelLeft.Raise();
    EXPECT_EQ(loader->GetSchedule()->GetCount(), 0);
    SetResource(kScheduleResource,
                MakeTextAsset(ScheduleText({{"1", "2", "0", "3"}, {"0", "1", "0", "1", true}}), kScheduleResource));
    // The list from the first read was empty, so the event leads to a second read and finds the
    // text installed meanwhile.
    levels->LevelLeft.Raise();
    ASSERT_EQ(loader->GetSchedule()->GetCount(), 2);
    const Game::FlyerWave& second = *(*loader->GetSchedule())[1];
    EXPECT_TRUE(second.special);
    EXPECT_FALSE((*loader->GetSchedule())[0]->special);
    EXPECT_EQ((*loader->GetSchedule())[0]->count, 3);
    // Two entries at 4 coins give 8. The first entry's three flyers do not multiply its share.
    EXPECT_EQ(loader->TotalValue(), 8);  // once per entry

    // The same resource now has one entry of 9 flyers. A loader that read it again would show 1
    // entry with count 9 instead of 2 entries with count 3.
    SetResource(kScheduleResource, MakeTextAsset(ScheduleText({{"1", "2", "0", "9"}}), kScheduleResource));
    levels->LevelLeft.Raise();
    EXPECT_EQ(loader->GetSchedule()->GetCount(), 2);
    EXPECT_EQ((*loader->GetSchedule())[0]->count, 3);
    EXPECT_EQ(AllErrors(), 0);
}

TEST_F(LevelContentLoaderTest, BadKindsOrScheduleTextsGiveOneErrorNamingTheAssetAndTheLevelRunsWithoutFlyers)
{
    const std::string goodKinds = KindsText({{}});
    // Would launch its first flyer 0.05 s after the start. The 30 frames run below are therefore
    // long enough for flyers to appear if a bad text were accepted.
    const std::string goodSchedule = ScheduleText({{"0", "0.1", "0", "2"}});
    // One broken text beside a good one, and the resource that the error has to name.
    struct Case
    {
        const char* what;
        std::string kinds;     // "" : no such resource
        std::string schedule;  // "" : no such resource
        const std::string& asset;
    };
    // Besides texts that do not parse, these include numbers that do but are out of range: a speed
    // of 0 or below, coins below 0, a fraction where a whole number belongs, and kind 1 where the
    // single slot is kind 0.
    const Case cases[] = {
        {"kinds missing", "", goodSchedule, kKindsResource},
        {"kinds not JSON", "{\"flyerKinds\":", goodSchedule, kKindsResource},
        {"kinds speed not a number", KindsText({{"fast", "7"}}), goodSchedule, kKindsResource},
        {"kinds coins a fraction", KindsText({{"1", "2.5"}}), goodSchedule, kKindsResource},
        {"kinds speed zero", KindsText({{"0", "7"}}), goodSchedule, kKindsResource},
        {"kinds speed backwards", KindsText({{"-2", "7"}}), goodSchedule, kKindsResource},
        {"kinds coins below zero", KindsText({{"1", "-5"}}), goodSchedule, kKindsResource},
        {"kinds element no object",
         "{" + Key(FlStr::kFlyerKeyKinds) + ":{" + Key(FlStr::kFlyerKeyKindList) + ":[\"1\"]}}", goodSchedule,
         kKindsResource},
        {"schedule missing", goodKinds, "", kScheduleResource},
        {"schedule not JSON", goodKinds, "[1,", kScheduleResource},
        {"schedule delay not a number", goodKinds, ScheduleText({{"soon", "1", "0", "1"}}), kScheduleResource},
        {"schedule count a fraction", goodKinds, ScheduleText({{"0", "1", "0", "1.5"}}), kScheduleResource},
        {"schedule entry no object", goodKinds, ScheduleWith(EntryText({}) + ",[]"), kScheduleResource},
        {"schedule kind outside", goodKinds, ScheduleText({{"0", "1", "1", "1"}}), kScheduleResource},
        {"schedule entries no list", goodKinds,
         "{" + Key(FlStr::kLevelKeyLevel) + ":{" + Key(FlStr::kLevelKeyBody) + ":{" + Key(FlStr::kFlyerKeyEntries) +
             ":\"3\"}}}",
         kScheduleResource},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Takes away the texts of the previous case, because MakeLoader skips an empty text and
        // would leave the old one in place.
        fakes.resources.erase(kKindsResource);
        fakes.resources.erase(kScheduleResource);
        log.Clear();
        MakeLoader(1, c.kinds, c.schedule);
        loader->OnLevelLeft();
        loader->OnLevelBegun();
        Step(30);
        // One error in total, although the level was left, begun and run for a second: the failure
        // is not reported again at a later step.
        EXPECT_EQ(AllErrors(), 1);
        EXPECT_EQ(Errors(c.asset + ": "), 1);
        EXPECT_EQ(Active(), 0);
        // Ends the level and switches the loader off before the next case builds its own.
        loader->OnLevelEnded();
        loader->get_gameObject()->SetActive(false);
    }
}

TEST_F(LevelContentLoaderTest, AKindWithoutPrefabNameOrWithAPrefabThatDoesNotLoadGetsNoFlyers)
{
    for (const char* name : {"", "nothing"})
    {
        SCOPED_TRACE(name);
        log.Clear();
        // Both texts are good here, so the one error below can come just from the prefab that is
        // not found. The loader is built by hand because MakeLoader gives its kinds the name of a
        // prefab that exists.
        SetResource(kKindsResource, MakeTextAsset(KindsText({{}}), kKindsResource));
        SetResource(kScheduleResource, MakeTextAsset(ScheduleText({{"0", "0.1", "0", "1"}}), kScheduleResource));
        Ref<VelmoEngine::GameObject> holder = MakeGameObject("LevelContentLoader");
        loader = Add<LevelContentLoader>(holder);
        loader->kinds = LevelContentLoader::KindArray::Create({managed::New<FlyerKind>()});
        (*loader->kinds)[0]->prefabName = managed::String::FromUtf8(name);
        Step();
        loader->OnLevelLeft();
        loader->OnLevelBegun();
        Step(30);
        EXPECT_EQ(AllErrors(), 1);
        EXPECT_EQ((*loader->kinds)[0]->pool->GetCount(), 0);
        // Taking from the empty pool answers with no flyer, and the schedule gets past its launch
        // without one.
        EXPECT_FALSE((*loader->kinds)[0]->Take());
        EXPECT_EQ(Active(), 0);
        holder->SetActive(false);
    }
}

// ---- The schedule ----

TEST_F(LevelContentLoaderTest, AnEntryOfFourOverEightSecondsLaunchesAfterTwoThenOneAndAHalfThenShorterWaits)
{
    // The slow speed of 0.05 keeps the flyers inside the edges for the whole test, so the number
    // of active flyers equals the number launched.
    Begin({{"1", "8", "0", "4"}}, {"0.05", "1"});
    std::vector<float> waits;
    for (int32_t launched = 1; launched <= 4; ++launched)
    {
        const int32_t frames = FramesUntilActive(launched);
        ASSERT_GT(frames, 0) << launched;
        waits.push_back(static_cast<float>(frames * Game::Tests::kFrameTime));
        // The next wait, just started by this launch.
        if (launched < 4)
        {
            // Each wait is the rest of the window divided by the entry's count. 8 / 4 = 2 s; 6 s
            // are left, and 6 / 4 = 1.5; 4.5 / 4 = 1.125; 3.375 / 4 = 0.84375. The divisor stays
            // at 4, so the waits shrink and the last launch comes before the window ends.
            EXPECT_NEAR(loader->GetTimer()->get_RemainingTime(),
                        (std::vector<float>{1.5f, 1.125f, 0.84375f}[static_cast<size_t>(launched - 1)]), 1e-5f);
        }
    }
    // The first value is the delay of 1 s plus the first wait of 2 s.
    const std::vector<float> expected = {3.0f, 1.5f, 1.125f, 0.84375f};
    // Launches fall on whole frames, so a measured wait can be off by one frame.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(waits[i], expected[i], 1.01 * Game::Tests::kFrameTime) << i;
    // Ten more seconds: no fifth flyer comes, and none of the four has left.
    Step(300);
    EXPECT_EQ(Active(), 4);
}

TEST_F(LevelContentLoaderTest, AnEntryOfCountZeroLaunchesNothingAndTheNextWaitsFromTheEndOfItsDelay)
{
    Begin({{"1", "4", "0", "0"}, {"2", "2", "0", "1"}}, {"0.05", "1"});
    const int32_t frames = FramesUntilActive(1);
    // 1 s for the first delay, 2 s for the second and 2 / 1 = 2 s for its single flyer make 5 s.
    // The empty entry's window of 4 s is not waited for; with it the result would be 9.
    EXPECT_NEAR(frames * Game::Tests::kFrameTime, 5.0, 2.01 * Game::Tests::kFrameTime);
    Step(300);
    EXPECT_EQ(Active(), 1);
}

TEST_F(LevelContentLoaderTest, AFlyerLeavesPastEitherEdgeBackToItsPoolStoppingTheLoadersSound)
{
    // One position close to an edge, and whether a single frame takes the flyer out from there.
    struct Case
    {
        int32_t direction;
        float x;
        float speed;
        bool left;
    };
    Begin({{"0", "0.1", "0", "1"}});
    ASSERT_GT(FramesUntilActive(1), 0);
    const Ref<BonusFlyer> flyer = First();
    // At the same x, speed 3 carries the flyer over the edge within one frame and 0.3 does not.
    // The last case is far out on the left but heads right, and it stays: what counts is the edge
    // ahead of it.
    for (const Case c : {Case{1, 4.25f, 3.0f, true}, Case{1, 4.25f, 0.3f, false}, Case{-1, -4.25f, 3.0f, true},
                         Case{-1, -4.25f, 0.3f, false}, Case{1, -4.25f, 3.0f, false}})
    {
        SCOPED_TRACE(testing::Message() << c.direction << " " << c.x << " " << c.speed);
        // The previous case may have sent the flyer back to its pool, so it is switched on and
        // launched anew each time.
        flyer->get_gameObject()->SetActive(true);
        flyer->Launch(c.speed, 0.5f, 0.5f);
        // After a case in which it stayed, the flyer is still in the list; adding it unchecked
        // would list it twice.
        if (loader->GetActiveFlyers()->IndexOf(flyer) < 0)
            loader->GetActiveFlyers()->Add(flyer);
        // Set after Launch, so that the case's direction and place are the ones in force for the
        // next frame.
        flyer->direction = c.direction;
        flyer->position.x = c.x;
        source->Play();
        Step();
        EXPECT_EQ(flyer->get_gameObject()->get_activeSelf(), !c.left);
        EXPECT_EQ(loader->GetActiveFlyers()->IndexOf(flyer) >= 0, !c.left);
        // The loader's sound goes on as long as the flyer stays and stops together with its
        // departure.
        EXPECT_EQ(source->get_isPlaying(), !c.left);
        if (c.left)
        {
            EXPECT_TRUE(flyer->get_transform()->IsChildOf(loader->get_transform()));
            EXPECT_FALSE(flyer->get_IsFlying());
        }
    }
}

TEST_F(LevelContentLoaderTest, ALaunchedFlyerCrossesFromTheSideItsDirectionSaysWithinTheBandAtItsDepth)
{
    // Ten flyers give several directions and heights a chance to occur; the checks below hold for
    // whichever are chosen.
    Begin({{"0", "3", "0", "10"}});
    ASSERT_GT(FramesUntilActive(10), 0);
    const float height = static_cast<float>(VelmoEngine::Screen::get_height());
    // The band runs from half to three quarters of the screen's height, converted at the camera's
    // distance of 10 from the flyers' plane.
    const float top = camera->ScreenToWorldPoint(Vector3(0.0f, height * 0.75f, 10.0f)).y;
    const float bottom = camera->ScreenToWorldPoint(Vector3(0.0f, height * 0.5f, 10.0f)).y;
    for (const Ref<BonusFlyer>& flyer : *loader->GetActiveFlyers())
    {
        // A launched flyer is taken out from under the loader and goes back there when it leaves.
        EXPECT_EQ(flyer->get_transform()->get_parent(), nullptr);
        EXPECT_EQ(flyer->effects->IsFlipped(), flyer->direction == 1);
        EXPECT_TRUE(flyer->effects->IsPlaying(managed::String::FromUtf8(FlStr::kFlyerClipFly)));
        const Vector3 at = flyer->get_transform()->get_position();
        EXPECT_LE(at.y, top + 1e-4f);
        EXPECT_GE(at.y, bottom - 1e-4f);
        EXPECT_FLOAT_EQ(at.z, 0.0f);
        // Not further out than the 3 units of the prefab's place: flyers enter there and move
        // inward.
        EXPECT_LE(std::abs(at.x), 3.0f + 1e-4f);
    }
}

// ---- Taps ----

TEST_F(LevelContentLoaderTest, APressCatchesAFlyerAndAReleaseOverItCollectsItsCoinsWithItsPopupAndSound)
{
    Begin({{"0", "0.1", "0", "1"}}, {"0.1", "7"});
    ASSERT_GT(FramesUntilActive(1), 0);
    const Ref<BonusFlyer> flyer = First();
    int32_t collected = 0;
    loader->add_FlyerCollected(LevelContentLoader::Handler::FromCallable([&collected] { ++collected; }));
    const Vector3 at = ScreenOf(flyer);
    TouchBegan(at.x, at.y);
    Step();
    EXPECT_TRUE(flyer->get_IsCaught());
    EXPECT_TRUE(flyer->effects->IsPlaying(managed::String::FromUtf8(FlStr::kFlyerClipCatch)));
    // The tiles take no input while a flyer is held, so the same touch cannot turn a tile as well.
    // The block ends with the release, as checked below.
    EXPECT_TRUE(tiles->IsInputBlocked());
    const Vector3 still = flyer->get_transform()->get_position();
    Step(5);
    // A caught flyer stands still for as long as the finger stays down.
    EXPECT_FLOAT_EQ(flyer->get_transform()->get_position().x, still.x);
    TouchEnded(at.x, at.y);
    Step();
    EXPECT_EQ(collected, 1);
    EXPECT_EQ(coins->GetCoins(), 7);
    EXPECT_FALSE(tiles->IsInputBlocked());
    // A collected flyer leaves the active list at once, although it is still seen flying away.
    EXPECT_EQ(Active(), 0);
    // Fleeing has its own speed: this kind moves at 0.1 and another test's at 0.02, and both flee
    // at 0.5. The clip is sped up by the flee factor.
    EXPECT_FLOAT_EQ(flyer->speed, 0.5f);
    EXPECT_FLOAT_EQ(flyer->effects->get_Speed(), LevelContentLoader::kFleeFactor);
    EXPECT_NE(flyer->get_transform()->get_position().x, still.x);
}

TEST_F(LevelContentLoaderTest, AReleaseAwayFromThePressedFlyerGrantsNothingAndItFlees)
{
    Begin({{"0", "0.1", "0", "1"}}, {"0.1", "7"});
    ASSERT_GT(FramesUntilActive(1), 0);
    const Ref<BonusFlyer> flyer = First();
    Tap(flyer, false);
    EXPECT_EQ(coins->GetCoins(), 0);
    // In contrast to a collected flyer, one that was let go stays in the active list while it
    // flees.
    EXPECT_EQ(Active(), 1);
    EXPECT_TRUE(flyer->get_IsFlying());
    EXPECT_FLOAT_EQ(flyer->speed, 0.5f);
}

TEST_F(LevelContentLoaderTest, AFleeingFlyerIsNotCaughtAgainButAReleaseOverItCollectsItAgain)
{
    Begin({{"0", "0.1", "0", "1"}}, {"0.02", "7"});
    ASSERT_GT(FramesUntilActive(1), 0);
    const Ref<BonusFlyer> flyer = First();
    Tap(flyer);
    ASSERT_EQ(coins->GetCoins(), 7);
    const Vector3 at = ScreenOf(flyer);
    TouchBegan(at.x, at.y);
    // Taken after the press but before its frame, so any movement in that frame shows that the
    // press did not hold the flyer.
    const float x = flyer->get_transform()->get_position().x;
    Step();
    EXPECT_NE(flyer->get_transform()->get_position().x, x);  // not caught: it keeps going
    // The fleeing flyer is quick, so the release needs its present screen point rather than that
    // of the press.
    const Vector3 over = ScreenOf(flyer);
    TouchEnded(over.x, over.y);
    Step();
    // 7 for the first release and 7 for the second.
    EXPECT_EQ(coins->GetCoins(), 14);
    // The second collection does not make it faster still.
    EXPECT_FLOAT_EQ(flyer->speed, 0.5f);
}

TEST_F(LevelContentLoaderTest, TapsAreIgnoredWhilePausedWithoutAHoldAndCatchDuringAHold)
{
    Begin({{"0", "0.1", "0", "1"}}, {"0.1", "7"});
    ASSERT_GT(FramesUntilActive(1), 0);
    const Ref<BonusFlyer> flyer = First();
    // A pause freezes the flyer itself and lets no tap through; a hold, further down, stops the
    // timer and leaves flyers and taps alone.
    loader->OnGamePaused();
    EXPECT_TRUE(flyer->paused);
    Tap(flyer);
    EXPECT_FALSE(flyer->get_IsCaught());
    EXPECT_EQ(coins->GetCoins(), 0);
    loader->OnGameResumed();
    EXPECT_FALSE(flyer->paused);

    loader->Hold();
    EXPECT_FALSE(flyer->paused);  // a hold stops only the schedule, and the loader's sound plays
    EXPECT_TRUE(source->get_isPlaying());
    EXPECT_TRUE(loader->GetTimer()->get_IsPaused());
    Tap(flyer);
    EXPECT_EQ(coins->GetCoins(), 7);
    loader->Release();
    EXPECT_FALSE(loader->GetTimer()->get_IsPaused());
    EXPECT_TRUE(log.Contains(std::string(FlStr::kFlyerResumedLog) + "False"));
}

TEST_F(LevelContentLoaderTest, ASpecialFlyerIgnoresTapsThroughItsCountdownThenItsHintCollectsOnAnyRelease)
{
    Begin({{"0", "0.1", "0", "1", true}}, {"0.02", "7"});
    ASSERT_GT(FramesUntilActive(1), 0);
    const Ref<BonusFlyer> flyer = First();
    // A special flyer starts the tutorial countdown at its launch, and taps count for nothing
    // until the hint appears.
    EXPECT_TRUE(loader->IsTutorialPending());
    Tap(flyer);
    EXPECT_FALSE(flyer->get_IsCaught());
    // Tap runs two frames, one for the press and one for the release, and both belong to the
    // countdown measured here.
    int32_t frames = 2;  // the tap's
    while (!loader->IsHintShown() && frames < 200)
    {
        Step();
        ++frames;
    }
    ASSERT_TRUE(loader->IsHintShown());
    // Measured from the launch, so the ignored tap neither restarts nor shortens the countdown.
    EXPECT_NEAR(frames * Game::Tests::kFrameTime, LevelContentLoader::kTutorialDelay, 1.01 * Game::Tests::kFrameTime);
    EXPECT_EQ(panel->get_HintMode(), 5);
    EXPECT_TRUE(flyer->paused);
    EXPECT_FALSE(flyer->effects->paused);  // the hint keeps it animated
    // Released in the screen corner, away from the flyer, and collected all the same: while the
    // hint is up the place of the release does not matter.
    Tap(flyer, false);
    EXPECT_EQ(coins->GetCoins(), 7);
    EXPECT_FALSE(loader->IsHintShown());
    EXPECT_FALSE(loader->IsTutorialPending());
    EXPECT_EQ(panel->get_HintMode(), 0) << "the flyer's hint closed";
}

TEST_F(LevelContentLoaderTest, ASpecialFlyerGoneBeforeItsCountdownEndsShowsNoHintAndNoneStaysPending)
{
    // Speed 20 takes the flyer across the playfield well within the 120 frames, or 4 s, that
    // follow.
    Begin({{"0", "0.1", "0", "1", true}}, {"20", "7"});
    ASSERT_GT(FramesUntilActive(1), 0);
    Step(120);
    EXPECT_EQ(Active(), 0);
    // Leaving has to cancel the countdown. If it stayed pending, the hint would later open for a
    // flyer that is back in its pool.
    EXPECT_FALSE(loader->IsTutorialPending());
    EXPECT_FALSE(loader->IsHintShown());
    EXPECT_EQ(panel->get_HintMode(), 0);
}

// ---- Popup ----

TEST_F(LevelContentLoaderTest, TheCoinPopupFadesInHoldsFadesOutAndHidesWhileRising)
{
    Colours().clear();
    namespace ec = VelmoEngine::EngineCall;
    // Routes the colour calls to the map above, as the material made below has no shader to hold a
    // colour.
    ec::RegisterEngineCall(ec::Material_GetColor, &FakeGetColour);
    ec::RegisterEngineCall(ec::Material_INTERNAL_CALL_SetColor, &FakeSetColour);
    Ref<VelmoEngine::GameObject> popup = MakeGameObject("Popup");
    Ref<VelmoEngine::Renderer> renderer = Add<VelmoEngine::MeshRenderer>(popup);
    Ref<VelmoEngine::Material> material = managed::New<VelmoEngine::Material>();
    BindScriptingObject(material.Get(), ::Material::CreateForShader(nullptr, 0));
    renderer->set_material(material);
    Ref<VelmoEngine::GameObject> hudObject = MakeGameObject("HudCamera");
    hudObject->get_transform()->set_position(Vector3(0.0f, 0.0f, -10.0f));
    Ref<VelmoEngine::Camera> hud = Add<VelmoEngine::Camera>(hudObject);
    Ref<VelmoEngine::GameObject> planePoint = MakeGameObject("PlanePoint");
    Ref<Game::MeshTextSprite> text = Make<Game::MeshTextSprite>("PopupText");

    SetResource(kKindsResource, MakeTextAsset(KindsText({{"0.02", "12"}}), kKindsResource));
    SetResource(kScheduleResource, MakeTextAsset(ScheduleText({{"0", "0.1", "0", "1"}}), kScheduleResource));
    Ref<VelmoEngine::GameObject> holder = MakeGameObject("LevelContentLoader");
    // The loader is added by hand because the popup, its text, the camera and the plane point have
    // to be set before the Step that starts it.
    loader = Add<LevelContentLoader>(holder);
    loader->kinds = LevelContentLoader::KindArray::Create({managed::New<FlyerKind>()});
    (*loader->kinds)[0]->prefabName = managed::String::FromUtf8("bird");
    loader->popup = popup;
    loader->popupText = text;
    loader->hudCamera = hud;
    loader->planePoint = planePoint;
    Step();
    // The start hides the popup, which was active when it was made.
    EXPECT_FALSE(popup->get_activeSelf());
    loader->OnLevelLeft();
    loader->OnLevelBegun();
    ASSERT_GT(FramesUntilActive(1), 0);
    Tap(First());
    ASSERT_TRUE(popup->get_activeSelf());
    EXPECT_EQ(text->get_Text()->ToUtf8(), std::string(FlStr::kFlyerPopupPrefix) + "12");
    const float startY = popup->get_transform()->get_position().y;
    // The renderer's own copy of the material, made on the first write.
    const auto alpha = [&] { return renderer->get_material()->get_color().a; };
    // It begins almost transparent; the collection's own frame may already have faded it in a
    // little.
    EXPECT_LT(alpha(), 0.1f);
    // Frame by frame from the collection: when it is fully shown, when it starts to fade, when it hides.
    int32_t shown = -1;
    int32_t fading = -1;
    int32_t hidden = -1;
    float previous = alpha();
    // 90 frames are 3 s, well beyond the 2.1 s expected, so a popup that fails to hide ends the
    // loop and not the test run.
    for (int32_t frame = 1; frame <= 90 && hidden < 0; ++frame)
    {
        Step();
        if (!popup->get_activeSelf())
        {
            hidden = frame;
            break;
        }
        const float now = alpha();
        // Up to full alpha the value must not fall, and from then on it must not rise. The frame
        // that reaches full alpha is still checked as rising, because shown is set just below.
        if (shown < 0)
            EXPECT_GE(now, previous) << frame;
        else
            EXPECT_LE(now, previous) << frame;
        // The threshold of 0.999 leaves room for rounding in the fade. One frame cannot count as
        // both shown and fading, since the two conditions exclude each other.
        if (shown < 0 && now >= 0.999f)
            shown = frame;
        if (shown >= 0 && fading < 0 && now < 0.999f)
            fading = frame;
        previous = now;
    }
    const double frame = Game::Tests::kFrameTime;
    // In frames of 1/30 s: fully shown near frame 15, fading from about frame 45, hidden near
    // frame 63. The tolerance grows towards the end because each phase can add a frame of its own.
    EXPECT_NEAR(shown * frame, 0.5, 2.01 * frame);
    EXPECT_NEAR((fading - shown) * frame, 1.0, 2.01 * frame);
    EXPECT_NEAR(hidden * frame, 2.1, 3.01 * frame);
    EXPECT_LT(alpha(), 0.1f);
    // The whole rise is 0.25 units, measured from where the popup stood right after the
    // collection.
    EXPECT_NEAR(popup->get_transform()->get_position().y, startY + 0.25f, 1e-3f);
}

// ---- Game events ----

class LevelContentLoaderGameTest : public LevelContentLoaderTest
{
protected:
    void SetUp() override
    {
        LevelContentLoaderTest::SetUp();
        Ref<VelmoEngine::GameObject> gameObject = MakeGameObject(std::string(FlStr::kGmObjectName));
        // Inactive while the components are added, so that the manager wakes up with its audio
        // source, timer and reward giver already beside it.
        gameObject->SetActive(false);
        game = Add<Game::GameManager>(gameObject);
        Add<VelmoEngine::AudioSource>(gameObject);
        Add<Game::CountdownTimer>(gameObject);
        Add<Game::RewardGiver>(gameObject);
        gameObject->SetActive(true);
        // Two flyers over 4 s: the first wait is 4 / 2 = 2 s and the second (4 - 2) / 2 = 1 s. The
        // tests below count on both numbers.
        MakeLoader(1, KindsText({{"0.05", "3"}}), ScheduleText({{"0", "4", "0", "2"}}));
        // Has the schedule read before the level begins; the calls after it lead the game from the
        // menu into a running level, where the loader reacts to the game's own events.
        levels->LevelLeft.Raise();
        game->GoToMenu();
        game->StartLevel();
        game->BeginLevel();
        game->Resume();
    }

    Ref<Game::GameManager> game;
};

TEST_F(LevelContentLoaderGameTest, AnOverlayStopsTheScheduleAndClosingItResumesWhereItWas)
{
    Step(30);  // 1 s of the first 2 s wait
    game->ToggleOverlay();
    ASSERT_TRUE(game->IsOverlayOpen());
    // Four seconds with the overlay open, longer than the second that was left of the wait, so a
    // timer still running would have launched a flyer.
    Step(120);
    EXPECT_EQ(Active(), 0);
    game->ToggleOverlay();
    const int32_t frames = FramesUntilActive(1);
    // What remains is the second half of the 2 s wait; a timer started afresh would need the full
    // 2 s.
    EXPECT_NEAR(frames * Game::Tests::kFrameTime, 1.0, 2.01 * Game::Tests::kFrameTime);
}

TEST_F(LevelContentLoaderGameTest, NothingStaysActiveAfterTheLevelEndsAndTheTimerDoesNotFire)
{
    ASSERT_GT(FramesUntilActive(1), 0);
    const Ref<BonusFlyer> flyer = First();
    game->QuitLevel();
    EXPECT_EQ(Active(), 0);
    EXPECT_FALSE(loader->IsRunning());
    EXPECT_FALSE(loader->GetTimer()->get_IsRunning());
    // Covers the whole pool, both the flyer that was out and those that were still waiting.
    for (const Ref<BonusFlyer>& pooled : *(*loader->kinds)[0]->pool)
        EXPECT_FALSE(pooled->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(flyer->get_transform()->IsChildOf(loader->get_transform()));
    // Five seconds, while the second flyer was due 1 s after the first; a timer left running would
    // have fired by then.
    Step(150);
    EXPECT_EQ(Active(), 0);
}

} // namespace flyertest
