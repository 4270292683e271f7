// The effect controller: clips collected and played by name, restarts, random order, mirroring, durations.

#include "Game/Tests/GameLevelTestSupport.h"
#include "Game/Combat/Tests/EffectTestSupport.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Effects/EffectController.h"
#include "Game/Combat/Effects/MeshEffect.h"
#include "Game/Core/GameStrings.h"

#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshFilter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using managed::Ref;
using Game::EffectController;
using Game::MeshEffect;
namespace ve = VelmoEngine;

Ref<managed::String> Name(const std::string& text) { return managed::String::FromUtf8(text); }

// Counts the controller's notifications.
class ClipEvents final : public managed::Object
{
    VELMO_MEMBERS(ClipEvents)

public:
    void Finished() { ++finished; }
    void Looped() { ++looped; }
    int finished = 0;
    int looped = 0;
};

class EffectControllerTest : public Game::Tests::GameLevelTest
{
protected:
    // The last frame is an index counted from 0, so the default of 7 gives clips of eight frames.
    // No frame of the game has run yet when the controller is returned.
    Ref<EffectController> Controller(std::initializer_list<std::string> names, int32_t lastFrame = 7)
    {
        const Ref<EffectController> controller = Make<EffectController>("Picture");
        Game::Tests::AddClips(controller, names, lastFrame);
        return controller;
    }
    // Looks the clip up in the controller's own table, so tests can read and advance the very
    // object that plays. An unknown name gives null, which callers here don't check for.
    static Ref<MeshEffect> Clip(const Ref<EffectController>& controller, const std::string& name)
    {
        Ref<MeshEffect> clip;
        controller->effects->TryGetValue(Name(name), clip);
        return clip;
    }
    // Frames of the clip at its fps, one per update.
    static void Frames(const Ref<MeshEffect>& clip, int count)
    {
        // Advances the clip directly, without the game loop. The extra 0.001 s keeps rounding from
        // leaving a step just short of a frame; at 15 fps a step is about 0.0677 s against 0.0667
        // s, too little extra to skip a frame in the few steps used here.
        for (int i = 0; i < count; ++i)
            clip->Advance(1.0f / clip->fps + 0.001f, 0.0f);
    }
};

TEST_F(EffectControllerTest, ReplayingTheCurrentClipKeepsItRunningUnlessRestarted)
{
    const Ref<EffectController> controller = Controller({"walk", "die"});
    controller->Play(Name("walk"));
    const Ref<MeshEffect> walk = Clip(controller, "walk");
    Frames(walk, 3);
    ASSERT_EQ(walk->currentFrame, 3);
    // Play with the current name leaves the clip alone, so callers can ask for the same clip
    // repeatedly without holding it at frame 0.
    controller->Play(Name("walk"));
    EXPECT_EQ(walk->currentFrame, 3) << "the running clip goes on";
    // The second argument forces the restart even though the name is already current.
    controller->Play(Name("walk"), true);
    EXPECT_EQ(walk->currentFrame, 0) << "a restart begins at the first frame";
    controller->Play(Name("die"));
    EXPECT_FALSE(walk->IsPlaying()) << "switching stops the previous clip where it is";
    EXPECT_TRUE(controller->IsPlaying(Name("die")));
    EXPECT_EQ(controller->CurrentName()->ToUtf8(), "die");
}

TEST_F(EffectControllerTest, AfterStopCurrentTheSameNamePlaysOnlyAfterAnotherClipOrARestart)
{
    const Ref<EffectController> controller = Controller({"walk", "die"});
    controller->Play(Name("walk"));
    // Stops the clip but keeps its name as the current one. Play compares names, not whether the
    // clip is running, so the next plain Play does nothing.
    controller->StopCurrent();
    EXPECT_FALSE(controller->IsPlaying(Name("walk")));
    controller->Play(Name("walk"));
    EXPECT_FALSE(controller->IsPlaying(Name("walk"))) << "still the current name";
    controller->Play(Name("walk"), true);
    EXPECT_TRUE(controller->IsPlaying(Name("walk")));
    controller->StopCurrent();
    // Playing another clip changes the current name, so "walk" counts as a new clip again and
    // starts without the restart flag.
    controller->Play(Name("die"));
    controller->Play(Name("walk"));
    EXPECT_TRUE(controller->IsPlaying(Name("walk")));
    controller->PauseCurrent();
    EXPECT_TRUE(Clip(controller, "walk")->paused);
    controller->ResumeCurrent();
    EXPECT_FALSE(Clip(controller, "walk")->paused);
}

TEST_F(EffectControllerTest, WithInvertMirrorMirroringShowsTheUnmirroredPicture)
{
    const Ref<EffectController> controller = Make<EffectController>("Picture");
    const Ref<ve::Mesh> quad = ve::Mesh::Create();
    const Ref<EffectController::UVArray> corners = EffectController::UVArray::Create(4);
    // Integer division is intended: the corners come out as (0,0), (1,0), (0,1), (1,1). Corner 0
    // therefore has u = 0 in the mesh's own coordinates, the value checked below.
    for (int32_t i = 0; i < 4; ++i)
        (*corners)[i] = ve::Vector2(static_cast<float>(i % 2), static_cast<float>(i / 2));
    // Set before the coordinates so that four of them meet four vertices; the positions themselves
    // don't matter to this test.
    const Ref<managed::Array<ve::Vector3>> vertices = managed::Array<ve::Vector3>::Create(4);
    quad->set_vertices(vertices);
    quad->set_uv(corners);
    Add<ve::MeshFilter>(controller->get_gameObject())->set_mesh(quad);
    Game::Tests::AddClips(controller, {"walk"});
    controller->invertMirror = true;
    controller->Play(Name("walk"));
    // Fetches the mesh anew on each call, so it returns what is shown at that moment. One corner
    // is enough to tell the two coordinate sets apart.
    const auto shownU = [&] {
        return (*controller->get_gameObject()->GetComponent<ve::MeshFilter>()->get_mesh()->get_uv())[0].x;
    };
    controller->SetMirrored(false);
    EXPECT_FLOAT_EQ(shownU(), (*controller->mirrorUVs)[0].x) << "inverted: the mirror set";
    // IsMirrored reports what was asked for, not which coordinate set is shown; under invertMirror
    // the two are opposites.
    EXPECT_FALSE(controller->IsMirrored());
    controller->SetMirrored(true);
    EXPECT_FLOAT_EQ(shownU(), 0.0f) << "inverted: the mesh's own coordinates";
    EXPECT_TRUE(controller->IsMirrored());

    // Without this flag SetMirrored(false) would bring back the mirror set, as it did above; with
    // it the picture stays at the u of 0 already shown.
    Clip(controller, "walk")->mirrorDisabled = true;
    controller->SetMirrored(false);
    EXPECT_FLOAT_EQ(shownU(), 0.0f) << "a clip that ignores mirroring keeps its picture";
}

TEST_F(EffectControllerTest, RandomPlayTakesEveryClipOnceBeforeAnyRepeats)
{
    const Ref<EffectController> controller = Make<EffectController>("Picture");
    // A last frame of 1 makes two-frame clips, short enough to end after two steps.
    Game::Tests::AddClips(controller, {"a", "b", "c"}, 1);
    controller->playRandom = true;
    Step();  // Start plays the first
    std::vector<std::string> played{controller->CurrentName()->ToUtf8()};
    for (int i = 0; i < 2; ++i)
    {
        // Fetched before advancing, because the clip's end makes the next one current while the
        // check below is about the one that ended.
        const Ref<MeshEffect> running = Clip(controller, played.back());
        Frames(running, 2);  // past its last frame: its end starts the next
        ASSERT_FALSE(running->IsPlaying());
        played.push_back(controller->CurrentName()->ToUtf8());
    }
    // Three plays forming a set of three names means none came twice. The order is random, so only
    // the set can be compared.
    EXPECT_EQ(std::set<std::string>(played.begin(), played.end()), (std::set<std::string>{"a", "b", "c"}));
}

TEST_F(EffectControllerTest, DurationsCountTheFramesAtTheSpeedTheyPlay)
{
    const Ref<EffectController> controller = Controller({"walk"}, 11);
    Step();  // Start collects the clips
    // Last frame 11 means 12 frames, and 12 / 15 fps = 0.8 s. Doubling the speed below makes it 12
    // / 30 = 0.4 s.
    EXPECT_NEAR(controller->GetDuration(Name("walk")), 0.8f, 1e-6f);
    EXPECT_EQ(controller->GetFrameCount(Name("walk")), 12);
    controller->PlayWithSpeed(Name("walk"), 2.0f);
    EXPECT_NEAR(controller->GetCurrentDuration(), 0.4f, 1e-6f) << "twice as fast, over in half the time";
    EXPECT_TRUE(controller->IsSpeedChanged());
    controller->ResetSpeed();
    EXPECT_FALSE(controller->IsSpeedChanged());
    // Unknown names answer with 0 for duration and frame count instead of failing, so a caller
    // that divides by them must check first.
    EXPECT_FLOAT_EQ(controller->GetDuration(Name("none")), 0.0f);
    EXPECT_EQ(controller->GetFrameCount(Name("none")), 0);
    EXPECT_EQ(controller->GetLastFrame(Name("walk")), 11);
    EXPECT_FLOAT_EQ(controller->GetFPS(Name("walk")), 15.0f);
}

TEST_F(EffectControllerTest, TheDefaultClipStartsAsTheClipsAreCollected)
{
    const Ref<EffectController> controller = Make<EffectController>("Picture");
    Game::Tests::AddClips(controller, {"idle", "walk"});
    // Set before the first frame, because the default is picked up when Start collects the clips;
    // no Play call is needed.
    controller->defaultEffect = Name("walk");
    Step();
    EXPECT_TRUE(controller->IsPlaying(Name("walk")));
    EXPECT_TRUE(controller->HasEffect(Name("idle")));
}

TEST_F(EffectControllerTest, UnknownNamesAndMissingClipsChangeNothing)
{
    const Ref<EffectController> empty = Make<EffectController>("Empty");
    // Drops messages from the setup, so the count below covers the two calls that follow.
    log.Clear();
    empty->PlayRandom();
    empty->PlayRandom();
    // Two calls but one message: the controller reports an empty clip list once and then stays
    // quiet.
    EXPECT_EQ(log.Occurrences(std::string(Game::CombatStrings::kEffectNothingToPlay)), 1u);
    EXPECT_EQ(empty->CurrentName()->ToUtf8(), "");

    const Ref<EffectController> controller = Controller({"walk"});
    controller->Play(Name("walk"));
    // The failed request is logged with the name at its end, and the running clip stays both
    // current and playing.
    controller->Play(Name("gone"));
    EXPECT_TRUE(log.Contains(std::string(Game::GameStrings::kEffectUnknownClip) + "gone"));
    EXPECT_TRUE(controller->IsPlaying(Name("walk")));
    // Showing a frame follows the same rule as playing: an unknown name must not replace the
    // current one.
    controller->ShowStaticFrame(Name("gone"));
    controller->ShowFrame(Name("gone"), 2);
    EXPECT_EQ(controller->CurrentName()->ToUtf8(), "walk");
}

TEST_F(EffectControllerTest, ShownFramesAndStepsSelectTheFrameWithoutOrWithPlaying)
{
    const Ref<EffectController> controller = Controller({"walk", "meter"});
    controller->Play(Name("walk"));
    // Makes "meter" the current clip and stops "walk", yet leaves "meter" still on frame 4.
    // PlayAtStep below also picks a frame but lets the clip run on from it.
    controller->ShowFrame(Name("meter"), 4);
    EXPECT_EQ(controller->CurrentName()->ToUtf8(), "meter");
    EXPECT_EQ(controller->GetCurrentFrame(), 4);
    EXPECT_FALSE(controller->IsPlaying(Name("meter"))) << "shown, not playing";
    EXPECT_FALSE(controller->IsPlaying(Name("walk")));
    controller->PlayAtStep(Name("walk"), 3);
    EXPECT_EQ(controller->GetCurrentFrame(), 3);
    EXPECT_TRUE(controller->IsPlaying(Name("walk")));
}

TEST_F(EffectControllerTest, ClipEndsAndLoopsReachTheSubscribers)
{
    const Ref<EffectController> controller = Make<EffectController>("Picture");
    Game::Tests::AddClips(controller, {"once"}, 1);
    // A second call adds to the controller's clips, which gives it one clip that ends and one that
    // loops.
    Game::Tests::AddClips(controller, {"loop"}, 1, Game::MeshEffectLoop::Loop);
    const Ref<ClipEvents> events = managed::New<ClipEvents>();
    controller->AddClipFinishedHandler(EffectController::Handler::Bind<&ClipEvents::Finished>(events));
    controller->AddClipLoopedHandler(EffectController::Handler::Bind<&ClipEvents::Looped>(events));
    controller->Play(Name("loop"));
    // With two frames, each second step wraps round: 0 to 1, back to 0, to 1, back to 0. Four
    // steps make two loops.
    Frames(Clip(controller, "loop"), 4);
    EXPECT_EQ(events->looped, 2);
    controller->Play(Name("once"));
    // The clip ends on the second step, and the two steps after that must not report the end
    // again. The count of 1 also shows that switching away from "loop" was not reported as an end.
    Frames(Clip(controller, "once"), 4);
    EXPECT_EQ(events->finished, 1);
}

TEST_F(EffectControllerTest, AGamePauseHoldsTheCurrentClipUntilTheResume)
{
    const Ref<EffectController> controller = Controller({"walk"});
    controller->Play(Name("walk"));
    // Calls the handler directly, so game time keeps running; the clip is held by its own paused
    // flag and not by a stopped clock.
    controller->OnGamePaused();  // the game manager's Paused
    EXPECT_TRUE(Clip(controller, "walk")->paused);
    Step(10);
    EXPECT_EQ(Clip(controller, "walk")->currentFrame, 0) << "held while paused";
    controller->OnGameResumed();
    EXPECT_FALSE(Clip(controller, "walk")->paused);
    // Steps the game loop rather than the clip, which shows that the controller's own update moves
    // the clip on again.
    Step(4);
    EXPECT_GT(Clip(controller, "walk")->currentFrame, 0);
}

} // namespace

namespace {

// Covers a controller that has clip names but no frames, the form enemy prefabs in the combat
// fixture use. Each such clip counts as one frame and doesn't end by itself, so it is still
// playing after 30 frames of the game and stops only when told to.
TEST_F(EffectControllerTest, NamedClipsWithoutPicturesPlayUntilStopped)
{
    const Ref<EffectController> controller = Make<EffectController>("Sprite");
    // The names alone are enough: Play works right after they are set, before any frame has run.
    controller->clipNames = EffectController::NameArray::Create({Name("walk"), Name("idle")});
    controller->Play(Name("walk"));
    Step(30);
    EXPECT_TRUE(controller->IsPlaying(Name("walk")));
    EXPECT_TRUE(controller->HasEffect(Name("idle")));
    EXPECT_EQ(controller->GetFrameCount(Name("walk")), 1);
    controller->StopCurrent();
    EXPECT_FALSE(controller->IsPlaying(Name("walk")));
}

} // namespace
