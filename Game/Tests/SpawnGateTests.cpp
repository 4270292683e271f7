// Spawn gates on the real engine: a warning's timer, wave sound, effect replays through the clips, both tints,
// pause and resume, resets; and the weapon pool's free weapons.
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Tests/EffectTestSupport.h"
#include "Game/Combat/Weapons/TowerWeaponBase.h"
#include "Game/Core/GameStrings.h"
#include "Game/Level/LevelController.h"
#include "Game/Level/PrefabSpawner.h"
#include "Game/Level/SpawnGate.h"
#include "Game/Screens/Hud/GateArrow.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"

#include <string>
#include <vector>

namespace spawn_gate_tests {

using Game::GateArrow;
using Game::LevelController;
using Game::PrefabSpawner;
using Game::SpawnGate;
using Game::TowerWeaponBase;
using managed::Ref;
namespace ve = VelmoEngine;
namespace GS = Game::GameStrings;

Ref<managed::String> Str(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

// Compares without tolerance. That works because both sides are the same constant or come from the
// same float division; a colour that had been through further arithmetic could differ in its last
// bit.
bool SameColour(const ve::Color& a, const ve::Color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Frames advance at thirty to the second, so a warning of 3 s covers 90 frames; the step counts in
// the tests rest on this.
class SpawnGateTest : public Game::Tests::GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        const Ref<ve::GameObject> holder = MakeGameObject("LevelController");
        // The level controller plays the wave sounds on this source, so its clip tells which sound
        // a warning asked for.
        sound = Add<ve::AudioSource>(holder);
        controller = Add<LevelController>(holder);
        // Slot 0 holds the clip of a plain wave and slot 1 that of a special one.
        controller->waveClips = LevelController::ClipArray::Create(2);
        plainClip = ve::AudioClip::Create(Str("wave"), 441, 1, 44100, false, false);
        specialClip = ve::AudioClip::Create(Str("special"), 441, 1, 44100, false, false);
        (*controller->waveClips)[0] = plainClip;
        (*controller->waveClips)[1] = specialClip;
        effects = Make<Game::SFXManager>(std::string(GS::kSfxManagerName));
        // The tests that count instances use kinds 51 and 52, so those are the kinds given a pool.
        for (const int32_t kind : {51, 52})
            Game::Tests::AddEffectPool(effects, kind, 8);
    }

    // Frames with the particle systems updated after each, as the player runs them.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            // Calls the base class's Step, which this one hides, one frame at a time. Asking it
            // for several frames at once would leave the particles behind until the last of them.
            GameLevelTest::Step();
            Game::Tests::UpdateParticles();
        }
    }

    // A gate of the effect kind at index 3, with an arrow unless told otherwise; started.
    Ref<SpawnGate> MakeGate(int32_t effectKind, bool withArrow = true)
    {
        const Ref<ve::GameObject> object = MakeGameObject("Gate");
        Ref<SpawnGate> gate = Add<SpawnGate>(object);
        // Gates made here share this index, so tests with several gates keep their own Refs to
        // them.
        gate->gateIndex = 3;
        gate->effectKind = effectKind;
        if (withArrow)
        {
            gate->arrowObject = MakeChild(object, "Arrow");
            // The fixture remembers the arrow of the latest gate that has one. A gate made without
            // an arrow leaves the earlier value in place.
            arrow = Add<GateArrow>(gate->arrowObject);
            // Hidden beforehand, so an active arrow later on can be put down to the warning.
            gate->arrowObject->SetActive(false);
        }
        // One frame for Start, which creates the timers and registers the gate. Warnings are given
        // after it, so this frame does not count towards their duration.
        Step();
        return gate;
    }

    // The wave sound's clip, the source stopped after it: the plain and the special wave's clips differ, so a
    // warning for the other kind shows whether it played.
    Ref<ve::AudioClip> Sound()
    {
        // Stopping the source does not clear its clip. A later call returns the same clip again
        // unless another sound was played in between.
        Ref<ve::AudioClip> clip = sound->get_clip();
        sound->Stop();
        return clip;
    }

    // The kind's instances in each state.
    int Count(int32_t kind, bool (Game::SFXManager::*is)(int32_t, int32_t) const)
    {
        // The state is passed as a pointer to a const member function, so one loop serves all
        // three queries. The Ref is dereferenced first because the member pointer is applied to
        // the object itself.
        int count = 0;
        for (int32_t i = 0; i < effects->GetInstanceCount(kind); ++i)
            count += ((*effects).*is)(kind, i) ? 1 : 0;
        return count;
    }
    int Playing(int32_t kind) { return Count(kind, &Game::SFXManager::IsPlaying); }
    // A paused instance no longer counts as playing, so the two numbers never include the same
    // instance.
    int Paused(int32_t kind) { return Count(kind, &Game::SFXManager::IsPaused); }
    int Released(int32_t kind) { return Count(kind, &Game::SFXManager::IsReleased); }

    Ref<Game::SFXManager> effects;
    Ref<ve::AudioSource> sound;
    Ref<LevelController> controller;
    Ref<ve::AudioClip> plainClip;
    Ref<ve::AudioClip> specialClip;
    Ref<GateArrow> arrow;
};

TEST_F(SpawnGateTest, StartFillsTheClipNamesByKindRegistersTheGateAndSpacesReplaysBySixthsOfTheWarningTime)
{
    Ref<SpawnGate> gate = MakeGate(53);
    EXPECT_EQ(controller->GetGate(3).Get(), gate.Get());
    // A sixth of 3 s is 0.5 s.
    EXPECT_FLOAT_EQ(gate->repeatInterval, 0.5f);
    ASSERT_TRUE(gate->warningTimer);
    ASSERT_TRUE(gate->repeatTimer);
    // They have to be separate objects, since PauseTimer holds the warning while the replays go
    // on.
    EXPECT_NE(gate->warningTimer.Get(), gate->repeatTimer.Get());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((*gate->clipNames)[i]->ToUtf8(), GS::kGateClipNames[3][i]);
    EXPECT_EQ(gate->arrow.Get(), arrow.Get());

    // Has the same gate index as the first gate but another kind, and gets three empty names. So
    // it is the kind, not the index, that selects the row of names.
    Ref<SpawnGate> plain = MakeGate(12, false);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((*plain->clipNames)[i]->ToUtf8(), "");
}

// The clip index serves as the trace of the replays: each play moves it on by one of three, so two
// plays in a row never leave it unchanged, and a change seen after a frame marks one replay.
TEST_F(SpawnGateTest, AWarningReplaysItsEffectEveryHalfSecondThroughTheClipsInOrderUntilItEnds)
{
    Ref<SpawnGate> gate = MakeGate(51);
    gate->Warn(3.0f, false, false, false);
    EXPECT_TRUE(gate->IsWarning());
    EXPECT_TRUE(gate->effectPlaying);
    EXPECT_TRUE(gate->arrowObject->get_activeSelf());
    EXPECT_EQ(Sound().Get(), plainClip.Get());

    // The first play used a random clip and moved on to the next one.
    std::vector<int32_t> next{gate->clipIndex};
    std::vector<int> replayFrames;
    // The limit lies a little above the 90 frames of the warning, so the loop also finishes if the
    // warning does not.
    for (int frame = 1; frame <= 100 && gate->IsWarning(); ++frame)
    {
        Step();
        if (gate->clipIndex != next.back())
        {
            next.push_back(gate->clipIndex);
            replayFrames.push_back(frame);
        }
    }
    EXPECT_FALSE(gate->IsWarning());
    EXPECT_FALSE(gate->effectPlaying);
    EXPECT_FALSE(gate->arrowObject->get_activeSelf());
    // A replay every 15 frames (0.5 s) for 3 s (one at the very end races the warning's own end), the clips in
    // order 0, 1, 2, 0, ...
    ASSERT_GE(replayFrames.size(), 5u);
    // 90 frames hold six steps of 15, and the sixth falls on the frame where the warning ends, so
    // five and six are both right.
    ASSERT_LE(replayFrames.size(), 6u);
    for (size_t i = 0; i < replayFrames.size(); ++i)
    {
        // The first gap is counted from the warning itself, at frame 0. Replays at frames 15 and
        // 31 give the gaps 15 and 16; the extra frame allows for summed frame times that land just
        // short of the interval.
        const int gap = replayFrames[i] - (i == 0 ? 0 : replayFrames[i - 1]);
        EXPECT_TRUE(gap == 15 || gap == 16) << "replay " << i << " after " << gap << " frames";
        // The list of indices began with the one left by the first play, so it is one longer than
        // the list of frames and i + 1 stays in range.
        EXPECT_EQ(next[i + 1], (next[i] + 1) % 3);
    }
    EXPECT_FALSE(gate->repeatTimer->get_IsRunning());
}

TEST_F(SpawnGateTest, ASecondWarnWithoutResetPlaysNoSoundAndKeepsTheFirstDuration)
{
    Ref<SpawnGate> gate = MakeGate(51);
    gate->Warn(3.0f, false, false, false);
    EXPECT_EQ(Sound().Get(), plainClip.Get());
    Step(30);
    const int32_t clip = gate->clipIndex;
    // Differs from the first warning in duration, sound and boss mark, so each of them would show
    // if this call were taken. The second argument is false, which means no reset.
    gate->Warn(10.0f, false, true, true);
    EXPECT_EQ(Sound().Get(), plainClip.Get());
    EXPECT_EQ(gate->clipIndex, clip);
    EXPECT_FALSE(arrow->IsBossShown());
    // 30 frames have used 1 s of the first 3 s. Had the new duration been taken, about 10 s would
    // be left.
    EXPECT_NEAR(gate->warningTimer->get_RemainingTime(), 2.0f, 0.05f);
    // 30 and 58 make 88 frames, still inside the 90; three more make 91, just past the end.
    Step(58);
    EXPECT_TRUE(gate->IsWarning());
    Step(3);
    EXPECT_FALSE(gate->IsWarning());
}

TEST_F(SpawnGateTest, AWarnWithResetFirstEndsTheRunningWarningAndStartsAFreshOne)
{
    Ref<SpawnGate> gate = MakeGate(51);
    gate->Warn(3.0f, false, false, false);
    EXPECT_EQ(Sound().Get(), plainClip.Get());
    Step(30);
    // After 1 s the first play and at least one replay are running together, so the reset below
    // has several instances to release.
    const int played = Playing(51);
    ASSERT_GE(played, 2);
    gate->Warn(3.0f, true, true, true);
    // The old instances released, one fresh play.
    EXPECT_EQ(Playing(51), 1);
    EXPECT_EQ(Released(51), effects->GetInstanceCount(51) - 1) << "every other instance idle again";
    EXPECT_TRUE(gate->IsWarning());
    EXPECT_EQ(Sound().Get(), specialClip.Get());
    EXPECT_NEAR(gate->warningTimer->get_RemainingTime(), 3.0f, 0.001f);
    EXPECT_TRUE(arrow->IsBossShown());
    // One showing for each of the two warnings, as the reset made the second one count.
    EXPECT_EQ(arrow->showCount, 2);
    // The fresh warning lasts its whole 3 s from here.
    Step(80);
    EXPECT_TRUE(gate->IsWarning());
    Step(11);
    EXPECT_FALSE(gate->IsWarning());
}

// Effects are paused and resumed by kind, while each gate has its own warning. Two gates of one
// kind show what they share, and a third of another kind shows that it is left alone.
TEST_F(SpawnGateTest, ResettingAGateReleasesEveryInstanceOfItsKindAndAnEndedWarningLetsThemAllFinish)
{
    struct Case
    {
        const char* name;
        bool reset;  // else the first gate's warning runs out
    };
    for (const Case& c : {Case{"reset", true}, Case{"warning ran out", false}})
    {
        SCOPED_TRACE(c.name);
        Ref<SpawnGate> first = MakeGate(51, false);
        Ref<SpawnGate> second = MakeGate(51, false);
        Ref<SpawnGate> other = MakeGate(52, false);
        first->Warn(3.0f, false, false, false);
        // Twice as long as the first, so this warning has not run its time when the first one's is
        // over.
        second->Warn(6.0f, false, false, false);
        other->Warn(6.0f, false, false, false);
        Step(20);
        // Pausing one gate freezes the whole kind, the first gate's instances too.
        second->Pause();
        EXPECT_GT(Paused(51), 0);
        EXPECT_EQ(Playing(51), 0);
        // On the other path 20 and 80 frames make 100, past the first gate's 90, although the
        // second gate was paused meanwhile.
        if (c.reset)
            first->ResetGate();
        else
            Step(80);
        EXPECT_FALSE(first->IsWarning());
        // Resumed before the stop: none stays frozen, on either gate.
        EXPECT_EQ(Playing(51), 0);
        // Released at once, or let finish: their particles have died out by now, so all are idle.
        EXPECT_EQ(Released(51), effects->GetInstanceCount(51));
        // Makes sure that the comparison above covered several instances and not a pool of none or
        // one.
        EXPECT_GE(effects->GetInstanceCount(51), 3);
        // The third gate is 100 frames at most into its 180, and neither the pause nor the end of
        // kind 51 has touched its effect.
        EXPECT_GE(Playing(52), 1);
        // The gates stay in the scene for the next case, so their warnings are ended here and do
        // not add plays to its counts.
        for (const Ref<SpawnGate>& gate : {first, second, other})
            gate->ResetGate();
        EXPECT_EQ(Playing(52), 0);
    }
}

TEST_F(SpawnGateTest, BossAndPlainWarningsTintEveryPlayOfTheirEffect)
{
    struct Case
    {
        bool boss;
        ve::Color tint;
    };
    for (const Case& c : {Case{true, SpawnGate::BossTint()}, Case{false, SpawnGate::PlainTint()}})
    {
        SCOPED_TRACE(c.boss ? "boss" : "plain");
        Ref<SpawnGate> gate = MakeGate(55);
        // The last argument selects the boss look, for the tint and the arrow alike.
        gate->Warn(3.0f, false, false, c.boss);
        EXPECT_TRUE(SameColour(gate->effectTint, c.tint));
        EXPECT_EQ(arrow->IsBossShown(), c.boss);
        // The replay keeps the warning's tint.
        gate->effectTint = ve::Color(0.0f, 0.0f, 0.0f, 0.0f);
        // One frame more than the 15 of the interval, enough for a single replay.
        Step(16);
        EXPECT_TRUE(SameColour(gate->effectTint, c.tint));
        gate->ResetGate();
    }
    EXPECT_TRUE(SameColour(SpawnGate::BossTint(), ve::Color(117.0f / 255, 2.0f / 255, 167.0f / 255, 126.0f / 255)));
    EXPECT_TRUE(SameColour(SpawnGate::PlainTint(), ve::Color(1.0f, 248.0f / 255, 0.0f, 126.0f / 255)));
}

TEST_F(SpawnGateTest, PauseFreezesAWarningWithItsEffectAndResumeGoesOnWhereItStopped)
{
    Ref<SpawnGate> gate = MakeGate(51);
    gate->Warn(3.0f, false, false, false);
    Step(30);
    gate->Pause();
    // A paused gate reports no warning although its timer still holds the time left; the timers
    // and the hidden arrow have to be looked at separately.
    EXPECT_FALSE(gate->IsWarning());
    EXPECT_TRUE(gate->warningTimer->get_IsPaused());
    EXPECT_TRUE(gate->repeatTimer->get_IsPaused());
    EXPECT_FALSE(gate->arrowObject->get_activeSelf());
    const int32_t clip = gate->clipIndex;
    const float remaining = gate->warningTimer->get_RemainingTime();
    // 4 s, twice the time that was left, so a timer still running would have ended the warning.
    Step(120);
    EXPECT_EQ(gate->clipIndex, clip);
    EXPECT_FLOAT_EQ(gate->warningTimer->get_RemainingTime(), remaining);

    gate->Resume();
    EXPECT_TRUE(gate->IsWarning());
    EXPECT_FALSE(gate->warningTimer->get_IsPaused());
    EXPECT_TRUE(gate->arrowObject->get_activeSelf());
    // Resuming restarts the arrow once, which is counted apart from showing it for a new warning.
    EXPECT_EQ(arrow->restartCount, 1);
    // The 2 s left are 60 frames, and one more takes it past the end.
    Step(61);
    EXPECT_FALSE(gate->IsWarning());
}

TEST_F(SpawnGateTest, AGateWithoutEffectStillWarnsAndItsPauseAndResumeChangeNothing)
{
    // Kind 0 stands for no effect. Pause and Resume then leave the timer and the arrow as they
    // are, unlike on a gate with an effect, while sound, arrow and duration work as usual.
    Ref<SpawnGate> gate = MakeGate(0);
    gate->Warn(1.0f, false, false, false);
    EXPECT_TRUE(gate->IsWarning());
    EXPECT_FALSE(gate->effectPlaying);
    EXPECT_EQ(Sound().Get(), plainClip.Get());
    EXPECT_TRUE(gate->arrowObject->get_activeSelf());
    gate->Pause();
    EXPECT_TRUE(gate->IsWarning());
    EXPECT_FALSE(gate->warningTimer->get_IsPaused());
    EXPECT_TRUE(gate->arrowObject->get_activeSelf());
    gate->Resume();
    EXPECT_TRUE(gate->IsWarning());
    EXPECT_EQ(arrow->restartCount, 0);
    // 1 s is 30 frames, plus one. The warning ends on time, so the pause in between cost it
    // nothing.
    Step(31);
    EXPECT_FALSE(gate->IsWarning());
    EXPECT_FALSE(gate->arrowObject->get_activeSelf());
}

TEST_F(SpawnGateTest, ResetGateEndsAWarningAtOnceAndPauseTimerHoldsOnlyTheWarningTimer)
{
    Ref<SpawnGate> gate = MakeGate(51, false);
    gate->Warn(3.0f, false, false, false);
    gate->PauseTimer();
    EXPECT_TRUE(gate->warningTimer->get_IsPaused());
    EXPECT_FALSE(gate->repeatTimer->get_IsPaused());
    // 4 s against a warning of 3 s: it is still on just because its own timer stands still.
    Step(120);
    EXPECT_TRUE(gate->IsWarning());
    gate->ResumeTimer();
    EXPECT_FALSE(gate->warningTimer->get_IsPaused());
    gate->ResetGate();
    // Checked without a frame in between, so the reset itself ends the warning and stops both
    // timers.
    EXPECT_FALSE(gate->IsWarning());
    EXPECT_FALSE(gate->effectPlaying);
    EXPECT_FALSE(gate->warningTimer->get_IsRunning());
    EXPECT_FALSE(gate->repeatTimer->get_IsRunning());
}

// ---- Weapon pool ----

class PrefabSpawnerTest : public Game::Tests::GameLevelTest
{
protected:
    // A prefab resource "Weapon/<name>" carrying a weapon of the kind.
    void MakePrefab(const std::string& name, int32_t kind)
    {
        const Ref<ve::GameObject> prefab = MakeGameObject(name);
        // This kind is what GetFree compares later; it is independent of the prefab's place in the
        // spawner's list of names.
        Add<TowerWeaponBase>(prefab)->kind = kind;
        prefab->SetActive(false);
        SetResource(std::string(GS::kWeaponPrefabFolder) + name, prefab);
    }
    Ref<PrefabSpawner> MakeSpawner(std::vector<std::string> names, int32_t count)
    {
        // Nothing is loaded yet. The pool fills as a test calls Preload with an index into these
        // names, and each such call adds count instances.
        Ref<PrefabSpawner> spawner = Make<PrefabSpawner>("Weapons");
        spawner->prefabNames = PrefabSpawner::NameArray::Create(static_cast<int32_t>(names.size()));
        for (size_t i = 0; i < names.size(); ++i)
            (*spawner->prefabNames)[static_cast<int32_t>(i)] = Str(names[i]);
        spawner->countPerPrefab = count;
        return spawner;
    }
};

TEST_F(PrefabSpawnerTest, PreloadParksInactiveInstancesUnderTheSpawnerAndGetFreeSkipsActiveOnes)
{
    MakePrefab("HoldLink", 2);
    MakePrefab("DamageLink", 3);
    Ref<PrefabSpawner> spawner = MakeSpawner({"HoldLink", "DamageLink"}, 3);
    // An empty pool gives a null reference, not an error.
    EXPECT_FALSE(spawner->GetFree(2));
    spawner->Preload(0);
    spawner->Preload(1);
    // Preloading in this order puts kind 2 at places 0 to 2 and kind 3 at 3 to 5. The checks below
    // index the pool by those places, so the test stops here if the number is wrong.
    ASSERT_EQ(spawner->pool->GetCount(), 6);
    for (const Ref<TowerWeaponBase>& weapon : *spawner->pool)
    {
        EXPECT_FALSE(weapon->get_gameObject()->get_activeSelf());
        EXPECT_EQ(weapon->get_transform()->get_parent().Get(), spawner->get_transform().Get());
    }
    EXPECT_EQ(spawner->GetFree(3).Get(), (*spawner->pool)[3].Get());
    // The weapon's own mounted flag counts, not its object's activity.
    (*spawner->pool)[0]->get_gameObject()->SetActive(true);
    EXPECT_EQ(spawner->GetFree(2).Get(), (*spawner->pool)[0].Get());
    (*spawner->pool)[0]->active = true;
    // The search goes in pool order, so with place 0 taken the next one of that kind is place 1.
    EXPECT_EQ(spawner->GetFree(2).Get(), (*spawner->pool)[1].Get());
    (*spawner->pool)[1]->active = true;
    (*spawner->pool)[2]->active = true;
    // Three free weapons of kind 3 remain, but they are no substitute: with its own kind used up
    // the call gives null.
    EXPECT_FALSE(spawner->GetFree(2));
    (*spawner->pool)[1]->active = false;
    // Clearing the flag is enough to give a weapon back; it is found again at its old place.
    EXPECT_EQ(spawner->GetFree(2).Get(), (*spawner->pool)[1].Get());
    EXPECT_FALSE(spawner->GetFree(7));
    // GetFree neither adds to the pool when it finds nothing nor takes out what it returns.
    EXPECT_EQ(spawner->pool->GetCount(), 6);
}

TEST_F(PrefabSpawnerTest, AMissingPrefabOrNameIsOneErrorAndThePoolStaysAsItWas)
{
    MakePrefab("HoldLink", 2);
    // The second name has no resource behind it, and the list ends at index 1, so 5 and -1 lie
    // outside it on either side.
    Ref<PrefabSpawner> spawner = MakeSpawner({"HoldLink", "Gone"}, 2);
    spawner->Preload(0);
    log.Clear();
    spawner->Preload(1);
    spawner->Preload(5);
    spawner->Preload(-1);
    // Still the two instances of the first preload; a failed one adds no empty entries.
    EXPECT_EQ(spawner->pool->GetCount(), 2);
    // The text names the full resource path that was asked for. For an index without a name, the
    // two checks below expect the index itself, sign included.
    EXPECT_TRUE(log.Contains(std::string(GS::kSpawnerHead) + std::string(GS::kSpawnerNoPrefab) +
                             std::string(GS::kWeaponPrefabFolder) + "Gone"));
    EXPECT_TRUE(log.Contains(std::string(GS::kSpawnerHead) + std::string(GS::kSpawnerNoName) + "5"));
    EXPECT_TRUE(log.Contains(std::string(GS::kSpawnerHead) + std::string(GS::kSpawnerNoName) + "-1"));
}

} // namespace spawn_gate_tests
