// The effect pools: round-robin instances made once, placing and parenting, parameter tables, stopping and
// releasing, pause and resume, released and finished handlers, unknown kinds.

#include "Game/Tests/GameLevelTestSupport.h"
#include "Game/Combat/Tests/EffectTestSupport.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Core/GameStrings.h"
#include "Game/Combat/Effects/SFXManager.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Particles/ParticleEmitter.h"
#include "ScriptApi/Particles/ParticleEmitterCalls.h"
#include "ScriptApi/Particles/ParticleSystem.h"
#include "ScriptApi/Prelude.h"
#include "Platform/Managed/Box.h"

#include "Runtime/Core/BaseClasses/TagManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using managed::Ref;
using namespace Game::Tests;
namespace ve = VelmoEngine;
namespace CS = Game::CombatStrings;

// Plays pooled effects through the manager and checks which instance answers, where its object
// stands, what is logged and which handlers run. The base fixture makes the manager, AddEffectPool
// fills a kind, and a play returns an index that later calls use together with that kind.
// SfxSlotOwner is the subscriber: it keeps such an index in a variable that the release hands back
// by reference. Two derived fixtures add the game-wide pause and an emitter whose engine calls are
// faked.
Ref<managed::Object> SfxKey(std::string_view key) { return managed::String::FromUtf8(key); }

// Keeps the variable a released handler resets, as an enemy keeps its effect slots.
class SfxSlotOwner final : public managed::Object
{
    VELMO_MEMBERS(SfxSlotOwner)

public:
    // slot refers to the variable given at subscription, so writing to it changes the owner's own
    // field. Its value is copied to seen before the reset destroys it.
    void OnReleased(int32_t kind, int32_t& slot)
    {
        releasedKind = kind;
        seen = slot;
        ++calls;
        // The delegate is bound anew, so the removal matches it by method and target, not by
        // identity. It must come before the reset, because slot still has to name the instance
        // whose handler goes.
        Game::SFXManager::get_Instance()->RemoveReleasedHandler(
            kind, slot, Game::SFXReleasedHandler::Bind<&SfxSlotOwner::OnReleased>(Ref<SfxSlotOwner>(this)));
        slot = -1;
    }
    void OnFinished() { ++finished; }

    int32_t slot = -1;
    // Neither an index nor the -1 of a failed play, so a handler that never ran can be told from
    // one that saw either.
    int32_t seen = -2;
    int32_t releasedKind = 0;
    int calls = 0;
    int finished = 0;
};

class SFXManagerTest : public GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        effects = Make<Game::SFXManager>(std::string(Game::GameStrings::kSfxManagerName));
        // Away from the origin, so that an effect played at the manager shows by its z of 5; the
        // pause test reads this back.
        effects->get_transform()->set_position(ve::Vector3(0.0f, 0.0f, 5.0f));
    }
    void StepWithParticles(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            Step();
            UpdateParticles();
        }
    }
    Ref<ve::ParticleSystem> System(int32_t kind, int32_t index)
    {
        return effects->GetInstanceObject(kind, index)->get_particleSystem();
    }

    Ref<Game::SFXManager> effects;
};

// With three instances the turn runs 0, 1, 2 and wraps to 0, without looking for a free one.
// Instances that have not played yet are inactive and count as released.
TEST_F(SFXManagerTest, PlaysTakeTheInstancesInTurnWithTheTemplateFirst)
{
    const Ref<ve::GameObject> prototype = AddEffectPool(effects, 24, 3);
    EXPECT_TRUE(effects->GetInstanceObject(24, 0) == prototype) << "the template is instance 0";
    EXPECT_EQ(effects->GetInstanceObjects(24)->GetLength(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(effects->GetInstanceObject(24, i)->get_activeSelf()) << i;
        EXPECT_TRUE(effects->IsReleased(24, i)) << i;
    }
    EXPECT_EQ(effects->PlayAt(24, ve::Vector3(), true), 0);
    EXPECT_EQ(effects->PlayAt(24, ve::Vector3(), true), 1);
    EXPECT_EQ(effects->PlayAt(24, ve::Vector3(), true), 2);
    EXPECT_TRUE(effects->IsPlaying(24, 0));
    EXPECT_EQ(effects->PlayAt(24, ve::Vector3(1.0f, 0.0f, 0.0f), true), 0) << "the oldest is restarted, busy or not";
    EXPECT_TRUE(effects->IsPlaying(24, 0));
    EXPECT_EQ(effects->GetInstanceObject(24, 0)->get_transform()->get_position().x, 1.0f);
}

TEST_F(SFXManagerTest, APlayWithAParentLandsAtThePositionPlusTheOffsetAndMovesWithIt)
{
    AddEffectPool(effects, 6, 2, 0.1f, ve::Vector3(0.5f, 0.25f, 0.0f));

    const Ref<ve::GameObject> enemy = MakeGameObject("Enemy");
    enemy->get_transform()->set_position(ve::Vector3(3.0f, 0.0f, 0.0f));
    const int32_t index = effects->PlayAttached(6, ve::Vector3(3.0f, 1.0f, 0.0f), enemy->get_transform(), true);
    const Ref<ve::Transform> shown = effects->GetInstanceObject(6, index)->get_transform();
    EXPECT_TRUE(shown->get_parent() == enemy->get_transform());
    EXPECT_FLOAT_EQ(shown->get_position().x, 3.5f);
    EXPECT_FLOAT_EQ(shown->get_position().y, 1.25f);
    enemy->get_transform()->set_position(ve::Vector3(4.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(shown->get_position().x, 4.5f) << "it follows its parent";
}

// The flag belongs to the pool, not to one instance: the plays take instances 0, 1 and 2 of four,
// yet the second still shows at -0.5. A missing key inside a table counts as false, while a
// missing table leaves the flag alone.
TEST_F(SFXManagerTest, AMirrorTableFlipsTheOffsetUntilTheNextTableWithoutIt)
{
    AddEffectPool(effects, 16, 4, 0.1f, ve::Vector3(0.5f, 0.0f, 0.0f));
    const auto shownX = [&](int32_t index) {
        return effects->GetInstanceObject(16, index)->get_transform()->get_position().x;
    };
    const Ref<managed::Hashtable> mirror = Game::SFXManager::Hash({SfxKey(CS::kSfxKeyMirror), managed::Box(true)});
    ASSERT_TRUE(mirror);
    EXPECT_FLOAT_EQ(shownX(effects->PlayWithParameters(16, ve::Vector3(), mirror, false)), -0.5f);
    EXPECT_FLOAT_EQ(shownX(effects->PlayAt(16, ve::Vector3(), false)), -0.5f) << "a table-less play keeps it";
    const Ref<managed::Hashtable> plain = Game::SFXManager::Hash({SfxKey(CS::kSfxKeyStartSize), managed::Box(2.0f)});
    const int32_t sized = effects->PlayWithParameters(16, ve::Vector3(), plain, false);
    EXPECT_FLOAT_EQ(shownX(sized), 0.5f) << "a table without the flag restores it";
    EXPECT_FLOAT_EQ(System(16, sized)->get_startSize(), 2.0f);
}

// Hash takes a flat list of keys and values in turn. An odd count gives null and logs that count,
// here 3.
TEST_F(SFXManagerTest, TablesAreBuiltFromPairsAndAWrongTypeFailsThePlay)
{
    AddEffectPool(effects, 19, 2);
    EXPECT_FALSE(Game::SFXManager::Hash({SfxKey(CS::kSfxKeyStartSize), managed::Box(1.0f), SfxKey(CS::kSfxKeyMirror)}));
    EXPECT_TRUE(log.Contains(std::string(CS::kSfxHashOdd) + "3"));

    const Ref<managed::Hashtable> both = Game::SFXManager::Hash(
        {SfxKey(CS::kSfxKeyStartSize), managed::Box(3.0f), SfxKey(CS::kSfxKeyStartLifetime), managed::Box(0.5f)});
    const int32_t index = effects->PlayWithParameters(19, ve::Vector3(), both, false);
    EXPECT_FLOAT_EQ(System(19, index)->get_startSize(), 3.0f);
    EXPECT_FLOAT_EQ(System(19, index)->get_startLifetime(), 0.5f);

    // The start size has to be a boxed float, so a boxed bool is refused. This second play has the
    // turn of instance 1 and uses it up although it returns -1, so the next play wraps to 0.
    const Ref<managed::Hashtable> wrong = Game::SFXManager::Hash({SfxKey(CS::kSfxKeyStartSize), managed::Box(true)});
    EXPECT_EQ(effects->PlayWithParameters(19, ve::Vector3(), wrong, false), -1);
    EXPECT_FALSE(effects->GetInstanceObject(19, 1)->get_activeSelf()) << "failed before it was activated";
    EXPECT_TRUE(log.Contains(std::string(CS::kSfxBadParameter) + std::string(CS::kSfxKeyStartSize)));
    EXPECT_EQ(effects->PlayAt(19, ve::Vector3(), false), 0) << "the turn had already moved on";
}

// An immediate stop does the whole release inside the call: the handlers run, and the object goes
// inactive and returns under the manager.
TEST_F(SFXManagerTest, AReleaseParksTheObjectAndHandsTheSubscriberItsOwnVariable)
{
    AddEffectPool(effects, 34, 2, 0.1f, ve::Vector3(), ve::Quaternion::Euler(0.0f, 0.0f, 30.0f));
    Ref<SfxSlotOwner> owner = managed::New<SfxSlotOwner>();
    const Ref<ve::GameObject> enemy = MakeGameObject("Enemy");
    // The index must be in slot before the handlers are added, since the same variable names the
    // instance and is handed back on release.
    owner->slot = effects->PlayAttached(34, ve::Vector3(2.0f, 2.0f, 0.0f), enemy->get_transform(), true);
    ASSERT_EQ(owner->slot, 0);
    effects->AddReleasedHandler(34, owner->slot,
                                Game::SFXReleasedHandler::Bind<&SfxSlotOwner::OnReleased>(owner));
    effects->AddFinishedHandler(34, owner->slot, managed::Func<void()>::Bind<&SfxSlotOwner::OnFinished>(owner));
    // A bare pointer for reading the results. Once the released handler has removed itself, the
    // finished subscription is what still binds the owner, so it has to stay while kept is in use.
    SfxSlotOwner* kept = owner.Get();
    owner = nullptr;  // the subscription holds the owner of the variable

    StepWithParticles();
    EXPECT_TRUE(effects->IsPlaying(34, 0)) << "a looping effect lasts";
    effects->Stop(34, 0, true);
    EXPECT_EQ(kept->calls, 1);
    EXPECT_EQ(kept->seen, 0) << "its own variable, still naming the instance";
    EXPECT_EQ(kept->releasedKind, 34);
    EXPECT_EQ(kept->slot, -1) << "reset through the reference";
    EXPECT_EQ(kept->finished, 1);

    const Ref<ve::GameObject> parked = effects->GetInstanceObject(34, 0);
    EXPECT_FALSE(parked->get_activeSelf());
    EXPECT_TRUE(parked->get_transform()->get_parent() == effects->get_transform());
    // The play had put the object at (2, 2, 0), so a local x of 0 shows that parking clears the
    // old placement. The rotation goes back to the template's 30 degrees.
    EXPECT_FLOAT_EQ(parked->get_transform()->get_localPosition().x, 0.0f);
    EXPECT_NEAR(parked->get_transform()->get_localRotation().z, ve::Quaternion::Euler(0.0f, 0.0f, 30.0f).z, 1e-5f);

    // The released handler removed itself; the finished one stays subscribed.
    EXPECT_EQ(effects->PlayAt(34, ve::Vector3(), true), 1);
    EXPECT_EQ(effects->PlayAt(34, ve::Vector3(), true), 0);
    effects->Stop(34, 0, true);
    EXPECT_EQ(kept->calls, 1);
    EXPECT_EQ(kept->finished, 2);
}

// Stop with false leaves the release to a later update, with true it releases within the call. One
// play is released once, so stopping a parked instance runs no handler.
TEST_F(SFXManagerTest, ASoftStopEndsOnceTheParticlesDiedAndAnImmediateStopThenDoesNotReleaseAgain)
{
    AddEffectPool(effects, 1, 1);
    Ref<SfxSlotOwner> owner = managed::New<SfxSlotOwner>();
    const int32_t index = effects->PlayAt(1, ve::Vector3(), true);
    effects->AddFinishedHandler(1, index, managed::Func<void()>::Bind<&SfxSlotOwner::OnFinished>(owner));
    StepWithParticles(3);
    effects->Stop(1, index, false);
    // The limit of 30 frames ends the wait if the effect never finishes; the check after the loop
    // then fails instead of the test hanging.
    for (int i = 0; i < 30 && effects->GetInstanceObject(1, index)->get_activeSelf(); ++i)
        StepWithParticles();
    EXPECT_FALSE(effects->GetInstanceObject(1, index)->get_activeSelf()) << "released once its particles died";
    EXPECT_EQ(owner->finished, 1);
    effects->Stop(1, index, true);
    EXPECT_EQ(owner->finished, 1) << "no second release";
}

// A paused instance is neither playing nor released: its object stays active while frames pass.
TEST_F(SFXManagerTest, APausedEffectWaitsForItsResume)
{
    AddEffectPool(effects, 41, 1);
    const int32_t index = effects->PlayAtManager(41);
    EXPECT_FLOAT_EQ(effects->GetInstanceObject(41, index)->get_transform()->get_position().z, 5.0f);
    StepWithParticles(2);
    effects->Pause(41, index);
    EXPECT_TRUE(effects->IsPaused(41, index));
    EXPECT_FALSE(effects->IsPlaying(41, index));
    StepWithParticles(20);
    EXPECT_TRUE(effects->GetInstanceObject(41, index)->get_activeSelf()) << "a pause is no end";
    effects->Resume(41, index);
    EXPECT_TRUE(effects->IsPlaying(41, index));
    effects->PauseAll(41);
    EXPECT_TRUE(effects->IsPaused(41, index));
    effects->ResumeAll(41);
    EXPECT_TRUE(effects->IsPlaying(41, index));
    effects->StopAll(41, true);
    EXPECT_TRUE(effects->IsReleased(41, index));
}

// A play that finds no instance answers -1 and a lookup answers null, so a caller can test the
// result. Playing or stopping an unknown kind is logged, while IsAlive and IsPlaying stay quiet.
TEST_F(SFXManagerTest, UnknownKindsAndEmptyPoolsPlayNothing)
{
    log.Clear();
    EXPECT_EQ(effects->PlayAt(7, ve::Vector3(), false), -1);
    EXPECT_EQ(log.Occurrences(std::string(CS::kSfxPlayUnknown) + "7"), 1u);
    log.Clear();
    EXPECT_FALSE(effects->IsAlive(7, 0));
    EXPECT_FALSE(effects->IsPlaying(7, 0));
    EXPECT_EQ(log.Count(), 0u) << "the two queries answer silently";
    EXPECT_FALSE(effects->GetInstanceObjects(7));
    EXPECT_FALSE(effects->GetInstanceObject(7, 0));
    effects->Stop(7, 0, true);
    EXPECT_TRUE(log.Contains(std::string(CS::kSfxStopUnknown) + "7"));

    const Ref<ve::GameObject> empty = MakeGameObject("Empty");
    effects->AddPool(empty, 9, 0);
    EXPECT_EQ(effects->PlayAt(9, ve::Vector3(), false), -1) << "a pool without instances";
    EXPECT_EQ(effects->GetInstanceCount(9), 0);

    // Two instances mean indices 0 and 1. The bad ones lie on both sides: 5 and -1 are logged, and
    // 2, the first past the end, gives a null object.
    AddEffectPool(effects, 12, 2);
    effects->Pause(12, 5);
    EXPECT_TRUE(log.Contains(std::string(CS::kSfxPauseIndex) + "5"));
    effects->Resume(12, -1);
    EXPECT_TRUE(log.Contains(std::string(CS::kSfxStopIndex) + "-1"));
    EXPECT_FALSE(effects->GetInstanceObject(12, 2));
}

// Awake finds templates by tag and reads kind and pool size from their SFXEffectInstance. A second
// template of a kind is logged and adds nothing, so kind 29 has 2 instances and not 4. One without
// the component is logged by name and gets no pool.
TEST_F(SFXManagerTest, AwakeRegistersTheTaggedTemplatesOncePerKind)
{
    const std::string tag(CS::kSfxPoolTag);
    if (StringToTag(EngineString(tag.c_str())) < 0)
        RegisterTag(kFirstUserTag + 7, EngineString(tag.c_str()));
    const auto tagged = [&](const std::string& name, int32_t kind, bool withInstance) {
        const Ref<ve::GameObject> go = MakeGameObject(name);
        go->set_tag(managed::String::FromUtf8(tag));
        Add<ve::ParticleSystem>(go);
        if (withInstance)
        {
            const Ref<Game::SFXEffectInstance> instance = Add<Game::SFXEffectInstance>(go);
            instance->kind = kind;
            instance->poolSize = 2;
        }
        return go;
    };
    tagged("First", 29, true);
    tagged("Second", 29, true);
    tagged("Bare", 30, false);
    log.Clear();
    // The manager was made in SetUp, before these templates existed, so Awake is called by hand to
    // collect them.
    effects->Awake();
    EXPECT_EQ(effects->GetInstanceCount(29), 2);
    EXPECT_TRUE(log.Contains(std::string(CS::kSfxDuplicateKind) + "29"));
    EXPECT_TRUE(log.Contains(std::string(CS::kSfxNoInstance) + "Bare"));
    EXPECT_EQ(effects->GetInstanceCount(30), 0);
    effects->Awake();
    EXPECT_EQ(effects->GetInstanceCount(29), 2) << "a second Awake builds the registry again";
}

} // namespace

namespace {

// The game manager's Paused and Resumed, as the manager hears them.
class SFXGamePauseTest : public SFXManagerTest
{
protected:
    void Pause() { effects->OnGamePaused(); }
    void Resume() { effects->OnGameResumed(); }
};

// The order matters: held is paused before the game is, so the game pause does not find it playing
// and the resume leaves it alone.
TEST_F(SFXGamePauseTest, AGamePauseStopsThePlayingInstancesAndTheResumeRestartsOnlyThose)
{
    AddEffectPool(effects, 29, 3);
    const int32_t running = effects->PlayAt(29, ve::Vector3(), true);
    const int32_t held = effects->PlayAt(29, ve::Vector3(), true);
    effects->Pause(29, held);  // its owner's pause
    Pause();
    EXPECT_TRUE(effects->IsPaused(29, running));
    StepWithParticles(10);
    EXPECT_TRUE(effects->GetInstanceObject(29, running)->get_activeSelf());
    Resume();
    EXPECT_TRUE(effects->IsPlaying(29, running));
    EXPECT_TRUE(effects->IsPaused(29, held)) << "not the game's to resume";
}

} // namespace

namespace {

// An emitter of no engine class: its emit switch through faked engine calls.
class SFXEmitterTest : public SFXManagerTest
{
protected:
    void SetUp() override
    {
        SFXManagerTest::SetUp();
        namespace ec = ve::EngineCall;
        // The fakes are lambdas without a capture, so they reach the map through a static pointer.
        // SetUp moves it to the current fixture's map, since gtest makes a new fixture object for
        // each test.
        static std::map<const void*, bool>* s_Emit = nullptr;
        s_Emit = &emitting;
        ec::RegisterEngineCall(ec::ParticleEmitter_get_emit, [](managed::Object* self) { return (*s_Emit)[self]; });
        ec::RegisterEngineCall(ec::ParticleEmitter_set_emit,
                               [](managed::Object* self, bool value) { (*s_Emit)[self] = value; });
        emitter = managed::New<ve::ParticleEmitter>();
        // Gives the emitter the id and pointer of a bound engine object. The pointer is just the
        // address of the map and must not be used as a native emitter; the faked calls look up the
        // managed object instead.
        emitter->m_InstanceID = -77;
        emitter->m_CachedPtr = &emitting;
    }
    void TearDown() override
    {
        // Takes the false identity away before the base fixture tears down, as no engine object
        // stands behind the pointer.
        emitter->m_CachedPtr = nullptr;
        emitter->m_InstanceID = 0;
        SFXManagerTest::TearDown();
    }

    std::map<const void*, bool> emitting;
    Ref<ve::ParticleEmitter> emitter;
};

// For an emitter, playing means emitting. Its pause therefore differs from a particle system's: it
// switches emission off, and the next update releases the instance instead of holding it.
TEST_F(SFXEmitterTest, AnEmitterPoolSwitchesEmissionAndReleasesOnceItIsOff)
{
    const Ref<ve::GameObject> prototype = MakeGameObject("Sparks");
    prototype->get_transform()->set_parent(effects->get_transform());
    const Ref<Game::SFXEffectInstance> instance = Add<Game::SFXEffectInstance>(prototype);
    // Must be set before AddPool, which then marks the kind as using emitters.
    instance->particleEmitter = emitter;
    effects->AddPool(prototype, 45, 1);
    ASSERT_TRUE(effects->pools->Get(45)->usesEmitters);
    EXPECT_FALSE(emitting[emitter.Get()]) << "switched off when the pool is made";

    const int32_t index = effects->PlayAt(45, ve::Vector3(1.0f, 0.0f, 0.0f), false);
    ASSERT_EQ(index, 0);
    EXPECT_TRUE(emitting[emitter.Get()]);
    EXPECT_TRUE(effects->IsPlaying(45, index));
    effects->Resume(45, index);
    Step();
    EXPECT_TRUE(prototype->get_activeSelf()) << "emitting: still playing";
    effects->Pause(45, index);
    EXPECT_FALSE(emitting[emitter.Get()]);
    Step();
    EXPECT_FALSE(prototype->get_activeSelf()) << "an emitter switched off is released by its next update";

    // A pool of one hands out instance 0 again after its release. No Step follows the stop, so the
    // object has to go inactive inside the call.
    effects->PlayAt(45, ve::Vector3(), false);
    effects->Stop(45, 0, true);
    EXPECT_FALSE(emitting[emitter.Get()]);
    EXPECT_FALSE(prototype->get_activeSelf()) << "released at once";
}

} // namespace
