// The coroutine sequences of the kit's and the sprite kit's components and of the development scripts, on the
// game's real engine at 60 frames a second: what each waits for, what it changes at each step and when it ends.
#include "Game/Screens/Tests/WidgetsCTestSupport.h"

#include "Game/Core/DebugPanel.h"
#include "Game/Core/EffectBehaviours.h"
#include "Game/Core/GameStrings.h"
#include "Game/Sprites/Atlas/TPBaseAnimation.h"
#include "Game/Sprites/Atlas/TPFramePlayers.h"
#include "GuiKit/Controls/dfTextbox.h"
#include "GuiKit/Markup/Bindings/dfMemberRef.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Markup/Tweens/dfEasingFunctions.h"
#include "GuiKit/Markup/Tweens/dfTweenGroup.h"
#include "GuiKit/Markup/Tweens/dfTweenTypes.h"

#include "ScriptApi/Particles/ParticleSystem.h"
#include "ScriptApi/Prelude.h"

#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Scene/ParticleModuleHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace sequencetests {

using managed::Ref;
using managed::String;
using VelmoEngine::GameObject;
using VelmoEngine::IsNone;
using VelmoEngine::IsSome;
using VelmoEngine::Vector3;
namespace GS = Game::GameStrings;

// What a value tween steps: a field.
class SequenceTweenProbe : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("ScreenTests", SequenceTweenProbe, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, value)

public:
    float value = 0.0f;
};

// The sprite kit's frame-animation base with frames 0 .. lastIndex, noting each frame it is asked to show.
class SequenceNotedFrames : public Game::TPBaseAnimation
{
    VELMO_SCRIPT("ScreenTests", SequenceNotedFrames, Game::TPBaseAnimation)

public:
    int32_t LastFrameIndex() override { return lastIndex; }
    void ShowFrame(int32_t i) override
    {
        currentFrame = i;
        shown.push_back(i);
    }
    void ClearFrames() override {}
    void SetupCollider() override {}
    void Refresh() override {}

    int32_t lastIndex = 2;
    std::vector<int32_t> shown;
};

monotest::ScriptImageRegistration s_SequenceScripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<SequenceTweenProbe, SequenceNotedFrames>(image);
});

class SequenceTest : public widgetsctest::WidgetsCTest
{
protected:
    // A linear float tween of the probe's value from start to end.
    Ref<GuiKit::dfTweenFloat> AddValueTween(const std::string& name, float start, float end, float seconds)
    {
        if (!probe)
            probe = Make<SequenceTweenProbe>("Probe");
        Ref<GuiKit::dfTweenFloat> tween = Make<GuiKit::dfTweenFloat>(name);
        tween->set_Target(managed::New<GuiKit::dfMemberRef>(Ref<VelmoEngine::Component>(probe),
                                                            String::FromUtf8("value")));
        tween->set_EaseStyle(GuiKit::dfEaseStyle::Linear);
        tween->set_StartValue(start);
        tween->set_EndValue(end);
        tween->set_Duration(seconds);
        return tween;
    }

    // Frames as the player runs them, the particle systems updated after each frame's scripts.
    void StepWithParticles(int frames)
    {
        ParticleModuleHooks& particles = GetParticleModuleHooks();
        for (int i = 0; i < frames; ++i)
        {
            Step();
            particles.BeginParticleSystemsUpdate();
            particles.EndParticleSystemsUpdate();
            particles.SyncParticleJobs();
        }
    }
    // Particles that live a tenth of a second.
    Ref<VelmoEngine::ParticleSystem> AddParticles(const Ref<GameObject>& go)
    {
        Ref<VelmoEngine::ParticleSystem> system = Add<VelmoEngine::ParticleSystem>(go);
        system->set_startLifetime(0.1f);
        return system;
    }

    Ref<SequenceTweenProbe> probe;
};

// ---- The text box's caret -------------------------------------------------------------------------------------

// Focused, the caret shows at once and toggles after each blink interval (the box re-rendered each time); losing
// the focus hides it and the blinking ends.
TEST_F(SequenceTest, TheCaretBlinksWhileTheBoxHoldsTheFocus)
{
    Ref<VelmoEngine::Camera> camera = MakeMainCamera("UI Camera");
    Ref<GameObject> rootObject = MakeGameObject("UI Root");
    Ref<GuiKit::dfGUIManager> root = Add<GuiKit::dfGUIManager>(rootObject);
    root->renderCamera = camera;
    Ref<GameObject> boxObject = MakeChild(rootObject, "Name");
    Ref<GuiKit::dfTextbox> box = Add<GuiKit::dfTextbox>(boxObject);
    box->set_CursorBlinkTime(0.25f);
    Step();
    EXPECT_FALSE(box->cursorShown);
    GuiKit::dfGUIManager::SetFocus(box);
    std::vector<bool> shown{box->cursorShown};
    Step(6);
    for (int i = 0; i < 4; ++i)
    {
        shown.push_back(box->cursorShown);
        Step(15);
    }
    EXPECT_EQ((std::vector<bool>{true, true, false, true, false}), shown);
    GuiKit::dfGUIManager::SetFocus(nullptr);
    EXPECT_FALSE(box->cursorShown);
    Step(40);
    EXPECT_FALSE(box->cursorShown);
}

// ---- Value tweens and groups -----------------------------------------------------------------------------------

// Ping-pong over 1 s: start to end in the first second, back in the next, the easing applied to the mirrored
// share (a quadratic ease-in gives 0.0625 of the way a quarter in, 0.5625 a quarter into the way back).
TEST_F(SequenceTest, APingPongValueTweenEasesTheMirroredShare)
{
    Ref<GuiKit::dfTweenFloat> tween = AddValueTween("PingPong", 0.0f, 10.0f, 1.0f);
    tween->set_EaseStyle(GuiKit::dfEaseStyle::QuadIn);
    tween->set_RepeatMode(GuiKit::dfTweenRepeatMode::PingPong);
    tween->Play();
    struct Sample
    {
        int frame;
        float value;
    };
    const Sample samples[] = {{15, 0.625f}, {45, 5.625f}, {59, 9.669f}, {75, 5.625f}, {105, 0.625f}, {135, 0.625f}};
    int at = 0;
    for (const Sample& sample : samples)
    {
        SCOPED_TRACE(sample.frame);
        Step(sample.frame - at);
        at = sample.frame;
        EXPECT_NEAR(sample.value, probe->value, 0.02f);
    }
    EXPECT_TRUE(tween->get_IsPlaying());
}

// A pause during the delay does not hold it: the pass starts when the delay has passed, and from there the
// value follows the time since then; a pause in the running phase holds the value until the resume.
TEST_F(SequenceTest, APauseDuringTheDelayDoesNotMoveTheStart)
{
    struct Case
    {
        const char* name;
        int pauseAt;   // frames after Play; -1 none
        int resumeAt;  // frames after Play
        float valueWhilePaused;
    };
    const Case cases[] = {
        {"no pause", -1, 0, 0.0f},
        {"paused and resumed within the delay", 12, 24, 0.0f},
        {"paused within the delay, resumed after it", 12, 48, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        probe = nullptr;
        Ref<GuiKit::dfTweenFloat> tween = AddValueTween(c.name, 0.0f, 10.0f, 1.0f);
        tween->set_Delay(0.5f);
        probe->value = 7.0f;
        tween->Play();
        EXPECT_FLOAT_EQ(0.0f, probe->value);
        for (int frame = 1; frame <= 54; ++frame)
        {
            if (frame - 1 == c.pauseAt)
                tween->Pause();
            if (frame - 1 == c.resumeAt && c.pauseAt >= 0)
                tween->Resume();
            Step();
            if (c.pauseAt >= 0 && frame > c.pauseAt && frame <= c.resumeAt)
                EXPECT_FLOAT_EQ(c.valueWhilePaused, probe->value) << frame;
        }
        // 0.9 s after Play, 0.4 s into the pass.
        EXPECT_NEAR(4.0f, probe->value, 0.02f);
        tween->Stop();
    }
}

// In sequence each enabled member plays after the one before has ended (disabled ones skipped); together all
// start at once; the group completes when the last has ended.
TEST_F(SequenceTest, GroupsPlayInSequenceOrTogether)
{
    struct Case
    {
        const char* name;
        GuiKit::dfTweenGroupMode mode;
        bool secondDisabled;
        std::vector<std::string> started;  // "<frame>:<tween>"
        int completedAt;
    };
    const Case cases[] = {
        {"in sequence", GuiKit::dfTweenGroupMode::Sequence, false, {"0:A", "30:B", "45:C"}, 51},
        {"in sequence, B disabled", GuiKit::dfTweenGroupMode::Sequence, true, {"0:A", "30:C"}, 36},
        {"together", GuiKit::dfTweenGroupMode::Concurrent, false, {"0:A", "0:B", "0:C"}, 30},
        {"together, B disabled", GuiKit::dfTweenGroupMode::Concurrent, true, {"0:A", "0:C"}, 30},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        probe = nullptr;
        std::vector<std::string> started;
        int frame = 0;
        int completedAt = -1;
        auto noteStart = [&](const char* name) {
            return GuiKit::dfTweenNotification::FromCallable(
                [&started, &frame, name](Ref<GuiKit::dfTweenPlayableBase>) {
                    started.push_back(std::to_string(frame) + ":" + name);
                });
        };
        Ref<GuiKit::dfTweenFloat> a = AddValueTween("A", 0.0f, 1.0f, 0.5f);
        Ref<GuiKit::dfTweenFloat> b = AddValueTween("B", 0.0f, 1.0f, 0.25f);
        Ref<GuiKit::dfTweenFloat> cc = AddValueTween("C", 0.0f, 1.0f, 0.1f);
        a->add_Started(noteStart("A"));
        b->add_Started(noteStart("B"));
        cc->add_Started(noteStart("C"));
        b->set_enabled(!c.secondDisabled);
        Ref<GuiKit::dfTweenGroup> group = Make<GuiKit::dfTweenGroup>("Group");
        group->Mode = c.mode;
        group->Tweens->Add(a);
        group->Tweens->Add(b);
        group->Tweens->Add(nullptr);
        group->Tweens->Add(cc);
        group->add_Completed(GuiKit::dfTweenNotification::FromCallable(
            [&completedAt, &frame](Ref<GuiKit::dfTweenPlayableBase>) { completedAt = frame; }));
        group->Play();
        for (frame = 1; frame <= 70; ++frame)
            Step();
        EXPECT_EQ(c.started, started);
        EXPECT_NEAR(c.completedAt, completedAt, 1);
        EXPECT_FALSE(group->get_IsPlaying());
        // The handlers note into this case's locals: the case's objects go with it.
        for (const Ref<VelmoEngine::Component>& made :
             {Ref<VelmoEngine::Component>(a), Ref<VelmoEngine::Component>(b), Ref<VelmoEngine::Component>(cc),
              Ref<VelmoEngine::Component>(group)})
            VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(made->get_gameObject()));
    }
}

// ---- The sprite kit's frame players --------------------------------------------------------------------------

// Frames from 1, one each 1/fps s: looping goes from the last back to 1; once, the last frame stops the player
// (its playing flag cleared, the sequence over).
TEST_F(SequenceTest, TheMeshFrameAnimationCountsFromOneAndStopsOrLoops)
{
    struct Case
    {
        const char* name;
        bool loop;
        std::vector<int32_t> frames;  // currentFrame in the middle of each tenth of a second
        bool playingAfter;
    };
    const Case cases[] = {
        {"looping", true, {2, 3, 1, 2, 3, 1, 2}, true},
        {"once", false, {2, 3, 4, 4, 4, 4, 4}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<GameObject> go = MakeGameObject(c.name);
        go->SetActive(false);
        Ref<Game::TPMeshAnimation> player = Add<Game::TPMeshAnimation>(go);
        player->playOnStart = false;
        player->fps = 10.0f;
        player->loop = c.loop;
        go->SetActive(true);
        Step();
        player->frameList = Game::TPMeshAnimation::FrameArray::Create(3);
        player->currentFrame = 1;
        player->Play();
        std::vector<int32_t> seen;
        Step(3);
        for (size_t i = 0; i < c.frames.size(); ++i)
        {
            seen.push_back(player->currentFrame);
            Step(6);
        }
        EXPECT_EQ(c.frames, seen);
        EXPECT_EQ(c.playingAfter, player->IsPlaying());
    }
}

// Frames from 0 through the owner's last index, each shown through its own show operation: looping starts at 0
// again, once the owner's stop ends the run after the last.
TEST_F(SequenceTest, TheSpriteFrameLoopShowsThroughItsOwner)
{
    struct Case
    {
        const char* name;
        bool loop;
        std::vector<int32_t> shown;
        bool playingAfter;
    };
    const Case cases[] = {
        {"looping", true, {0, 1, 2, 0, 1, 2, 0}, true},
        {"once", false, {0, 1, 2}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<GameObject> go = MakeGameObject(c.name);
        go->SetActive(false);
        Ref<SequenceNotedFrames> player = Add<SequenceNotedFrames>(go);
        player->fps = 10;
        player->loop = c.loop;
        go->SetActive(true);
        Step(3 + 6 * 6);
        EXPECT_EQ(c.shown, player->shown);
        EXPECT_EQ(c.playingAfter, player->IsPlaying());
    }
}

// The counter moves the frame on after each 1/fps s while playing: looping from the count back to 1, once it
// stops there.
TEST_F(SequenceTest, TheFrameCounterCountsWhilePlaying)
{
    struct Case
    {
        const char* name;
        bool loop;
        std::vector<int32_t> frames;
        bool playingAfter;
    };
    const Case cases[] = {
        {"looping", true, {2, 1, 2, 1, 2}, true},
        {"once", false, {2, 3, 3, 3, 3}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Game::TPAnimation> player = Make<Game::TPAnimation>(c.name);
        player->ClearFrames();
        player->AddFrames(Game::TPAnimation::FrameArray::Create(3));
        player->fps = 10;
        player->loop = c.loop;
        player->currentFrame = 1;
        player->Play();
        std::vector<int32_t> seen;
        Step(3);
        for (size_t i = 0; i < c.frames.size(); ++i)
        {
            Step(6);
            seen.push_back(player->currentFrame);
        }
        EXPECT_EQ(c.frames, seen);
        EXPECT_EQ(c.playingAfter, player->IsPlaying());
    }
}

// ---- The development panels' loops -----------------------------------------------------------------------------

// The sweep places each copy at the panel plus (sweepX, the prefab's height, 0), stepping sweepX down and
// wrapping below -range; an interval text that is no number stops the loop after its copy, with the error.
TEST_F(SequenceTest, TheSpawnLoopSweepsAndStopsOnAnIntervalThatIsNoNumber)
{
    Ref<GameObject> ground = MakeGameObject("Ground");
    ground->get_transform()->set_position(Vector3(100.0f, 0.0f, 50.0f));
    Ref<Game::EffectListPanel> panel = Add<Game::EffectListPanel>(ground);
    Ref<GameObject> effect = MakeGameObject("Spark");
    effect->get_transform()->set_position(Vector3(0.0f, 3.0f, 0.0f));
    effect->SetActive(false);
    panel->effects = Game::DebugPanel::EffectArray::Create({effect});
    panel->sweep = true;
    panel->range = 4.0f;
    panel->sweepStep = 3.0f;
    panel->sweepX = 4.0f;
    panel->intervalText = String::FromUtf8("0.5");
    Step();
    panel->ToggleRepeat();
    StepFor(1.9);
    ASSERT_EQ(4, panel->spawned->GetCount());
    const float xs[] = {4.0f, 1.0f, -2.0f, 4.0f};
    for (int32_t i = 0; i < 4; ++i)
    {
        const Vector3 at = (*panel->spawned)[i]->get_transform()->get_position();
        EXPECT_FLOAT_EQ(100.0f + xs[i], at.x) << i;
        EXPECT_FLOAT_EQ(3.0f, at.y) << i;
        EXPECT_FLOAT_EQ(50.0f, at.z) << i;
    }
    log.Clear();
    panel->intervalText = String::FromUtf8("soon");
    StepFor(2.0);
    EXPECT_EQ(5, panel->spawned->GetCount());
    EXPECT_FALSE(panel->repeatOn);
    EXPECT_EQ(1u, log.Occurrences(std::string(GS::kPanelIntervalNotNumber) + "soon"));
}

// Every 5 s the destroyed entries leave the list; the others keep their order.
TEST_F(SequenceTest, TheListCleanUpKeepsTheOrderOfTheRest)
{
    Ref<Game::EffectListPanel> panel = Make<Game::EffectListPanel>("Ground");
    std::vector<Ref<GameObject>> placed;
    for (const char* name : {"a", "b", "c", "d", "e"})
    {
        placed.push_back(MakeGameObject(name));
        panel->spawned->Add(placed.back());
    }
    Step();
    for (int gone : {0, 2, 3})
        VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(placed[gone]));
    StepFor(4.9);
    EXPECT_EQ(5, panel->spawned->GetCount());
    StepFor(0.2);
    ASSERT_EQ(2, panel->spawned->GetCount());
    EXPECT_EQ("b", (*panel->spawned)[0]->get_name()->ToUtf8());
    EXPECT_EQ("e", (*panel->spawned)[1]->get_name()->ToUtf8());
}

// ---- Particle behaviours ---------------------------------------------------------------------------------------

// The watch looks every 0.5 s; once nothing of the system and its children lives, it deactivates or destroys
// its object, and ends.
TEST_F(SequenceTest, TheParticleEndWatchActsWhenNothingLives)
{
    for (const bool deactivateOnly : {false, true})
    {
        SCOPED_TRACE(deactivateOnly);
        Ref<GameObject> go = MakeGameObject("Burst");
        Ref<VelmoEngine::ParticleSystem> particles = AddParticles(go);
        Ref<VelmoEngine::ParticleSystem> child = AddParticles(MakeChild(go, "Trail"));
        particles->Play(true);
        Add<Game::ParticleAutoDestroy>(go)->deactivateOnly = deactivateOnly;
        StepWithParticles(60);
        ASSERT_TRUE(IsSome(go));
        EXPECT_TRUE(go->get_activeSelf());
        particles->Stop(false);
        StepWithParticles(40);
        ASSERT_TRUE(IsSome(go));
        EXPECT_TRUE(go->get_activeSelf()) << "the child still emits";
        child->Stop(false);
        StepWithParticles(40);
        if (deactivateOnly)
        {
            ASSERT_TRUE(IsSome(go));
            EXPECT_FALSE(go->get_activeSelf());
            VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(go));
        }
        else
        {
            EXPECT_TRUE(IsNone(go));
        }
    }
}

// The burst holds emission from start to the next frame, then turns it on and plays every system of its list.
TEST_F(SequenceTest, TheParticleBurstPlaysItsSystemsAFrameLater)
{
    Ref<GameObject> go = MakeGameObject("Fountain");
    Ref<VelmoEngine::ParticleSystem> particles = AddParticles(go);
    Ref<VelmoEngine::ParticleSystem> child = AddParticles(MakeChild(go, "Spray"));
    particles->Stop(true);
    Ref<Game::ParticleRestart> burst = Add<Game::ParticleRestart>(go);
    auto native = [](const Ref<VelmoEngine::ParticleSystem>& system) -> ::ParticleSystem& {
        return *dynamic_cast<::ParticleSystem*>(::Object::IDToPointer(system->GetInstanceID()));
    };
    StepWithParticles(1);
    for (const Ref<VelmoEngine::ParticleSystem>& system : {particles, child})
    {
        EXPECT_FALSE(native(system).GetEmissionModule().enabled);
        EXPECT_FALSE(system->get_isPlaying());
    }
    StepWithParticles(1);
    for (const Ref<VelmoEngine::ParticleSystem>& system : {particles, child})
    {
        EXPECT_TRUE(native(system).GetEmissionModule().enabled);
        EXPECT_TRUE(system->get_isPlaying());
    }
}

} // namespace sequencetests
