// The ambient decorations on the real engine at 60 frames a second: the idle animation player's phases, pause
// and waking, the orbiting props, the idle effect button's two ways, the rotation lock; the game manager's own
// state requests pause them.
#include "Game/Screens/Tests/WidgetsCTestSupport.h"

#include "Game/Combat/Effects/EffectController.h"
#include "Game/Screens/ScreenTexts.h"
#include "Game/Screens/Widgets/FlatOrbitingProp.h"
#include "Game/Screens/Widgets/IdleAnimationPlayer.h"
#include "Game/Screens/Widgets/IdleEffectButton.h"
#include "Game/Screens/Widgets/OrbitingProp.h"
#include "Game/Screens/Widgets/RotationLock.h"

#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Math/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace widgetsctests {

using managed::Ref;
using managed::String;
using VelmoEngine::Animation;
using VelmoEngine::GameObject;
using VelmoEngine::Quaternion;
using VelmoEngine::Vector3;
namespace ST = Game::ScreenTexts;

// Turns its object a little about y in every frame's update, before any late update.
class RotationLockSpinner : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("ScreenTests", RotationLockSpinner, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(Update)

public:
    void Update()
    {
        get_transform()->set_rotation(Quaternion::op_Multiply(get_transform()->get_rotation(),
                                                              Quaternion::Euler(0.0f, 7.0f, 3.0f)));
    }
};

monotest::ScriptImageRegistration s_WidgetsCScripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<RotationLockSpinner>(image);
});

Ref<Game::IdleAnimationPlayer::NameArray> Names(std::initializer_list<const char*> names)
{
    std::vector<Ref<String>> list;
    for (const char* name : names)
        list.push_back(String::FromUtf8(name));
    return Game::IdleAnimationPlayer::NameArray::Create(std::span<const Ref<String>>(list));
}

bool Same(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

std::vector<std::string> Texts(const Ref<Game::IdleAnimationPlayer::NameArray>& names)
{
    std::vector<std::string> texts;
    if (names)
        for (int32_t i = 0; i < names->GetLength(); ++i)
            texts.push_back((*names)[i]->ToUtf8());
    return texts;
}

class IdleAnimationTest : public widgetsctest::WidgetsCTest
{
protected:
    // An inactive object, so the fields are set before the player wakes; Activate wakes it.
    Ref<Game::IdleAnimationPlayer> MakePlayer(const std::vector<widgetsctest::ClipLength>& clips,
                                              bool withAnimation = true)
    {
        holder = MakeGameObject("Idler");
        holder->SetActive(false);
        if (withAnimation)
            animation = AddAnimation(holder, clips);
        player = Add<Game::IdleAnimationPlayer>(holder);
        return player;
    }
    void Activate() { holder->SetActive(true); }

    // One frame; a clip found playing counts as one play and is stopped, so the next play shows again.
    void StepCountingPlays(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            Step();
            ++frame;
            const std::string name = PlayingClip(animation);
            if (!name.empty())
            {
                plays.push_back({frame, name});
                animation->Stop();
            }
        }
    }

    struct Play
    {
        int frame;
        std::string clip;
    };

    Ref<GameObject> holder;
    Ref<Animation> animation;
    Ref<Game::IdleAnimationPlayer> player;
    int frame = 0;
    std::vector<Play> plays;
};

// Waking: the clip names in the component's order (the idle clip added after them), a timer found or added; an
// object without animation stays inactive; an animation without clips is said once and plays nothing.
TEST_F(IdleAnimationTest, WakesWithTheClipNamesAndATimer)
{
    struct Case
    {
        const char* name;
        bool withAnimation;
        std::vector<widgetsctest::ClipLength> clips;
        bool ownTimer;
        bool loopIdle;
        bool activeAfter;
        std::vector<std::string> names;
        bool randomAfterStart;
        bool errorSaid;
    };
    const Case cases[] = {
        {"three clips, looped idling", true, {{"wave", 0.5f}, {"nod", 0.5f}, {"hop", 0.5f}}, false, true, true,
         {"wave", "nod", "hop"}, true, false},
        {"a timer of its own is taken, not another", true, {{"wave", 0.5f}}, true, false, true, {"wave"}, true, false},
        {"no animation: inactive, no phase ever", false, {}, false, true, false, {}, false, false},
        {"no clips: said once, nothing plays", true, {}, false, false, true, {}, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.Clear();
        MakePlayer(c.clips, c.withAnimation);
        if (c.ownTimer)
            Add<Game::CountdownTimer>(holder);
        player->loopIdle = c.loopIdle;
        player->idleClip = MakeClip("idle", 1.0f);
        Activate();
        EXPECT_EQ(c.activeAfter, player->active);
        EXPECT_FALSE(player->playingRandom);
        if (c.activeAfter)
        {
            EXPECT_EQ(c.names, Texts(player->clipNames));
            EXPECT_EQ(c.loopIdle, VelmoEngine::IsSome(animation->GetClip(String::FromUtf8("idle"))));
            ASSERT_TRUE(VelmoEngine::IsSome(player->timer));
            EXPECT_EQ(1, holder->GetComponents<Game::CountdownTimer>()->GetLength());
        }
        else
        {
            EXPECT_FALSE(VelmoEngine::IsSome(player->timer));
            EXPECT_FALSE(VelmoEngine::IsSome(holder->GetComponent<Game::CountdownTimer>()));
        }
        StepFor(3.0);
        EXPECT_EQ(c.randomAfterStart, player->playingRandom);
        if (c.withAnimation && c.names.empty())
        {
            EXPECT_EQ("", PlayingClip(animation));
        }
        EXPECT_EQ(c.errorSaid ? 1u : 0u, log.Occurrences(ST::kIdleNoClips));
        VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(holder));
    }
}

// Start begins a random phase at once; its countdown ends it for an idle phase (the idle clip looped), whose own
// countdown brings the next random phase.
TEST_F(IdleAnimationTest, AlternatesRandomAndIdlePhasesByTheCountdown)
{
    MakePlayer({{"wave", 0.25f}});
    player->loopIdle = true;
    player->idleClip = MakeClip("idle", 1.0f);
    player->randomPhaseMin = 1.0f;
    player->randomPhaseMax = 1.001f;
    player->idleDelayMin = 2.0f;
    player->idleDelayMax = 2.001f;
    Activate();
    Step();
    EXPECT_TRUE(player->playingRandom);
    EXPECT_EQ("wave", PlayingClip(animation));
    EXPECT_EQ(VelmoEngine::WrapMode::Default, animation->get_wrapMode());
    StepFor(1.05);
    EXPECT_FALSE(player->playingRandom);
    EXPECT_EQ("idle", PlayingClip(animation));
    EXPECT_EQ("idle", player->currentClip->ToUtf8());
    EXPECT_EQ(VelmoEngine::WrapMode::Loop, animation->get_wrapMode());
    StepFor(1.9);
    EXPECT_FALSE(player->playingRandom);
    StepFor(0.15);
    EXPECT_TRUE(player->playingRandom);
    EXPECT_EQ("wave", PlayingClip(animation));
}

// Bounds that are equal (or a maximum of 0) run the next phase at once, not after their seconds.
TEST_F(IdleAnimationTest, EqualBoundsStartTheNextPhaseAtOnce)
{
    MakePlayer({{"wave", 0.25f}});
    player->randomPhaseMin = 3.0f;
    player->randomPhaseMax = 4.0f;
    Activate();
    Step();
    player->timer->Stop();
    player->playingRandom = false;
    player->idleDelayMin = 10.0f;
    player->idleDelayMax = 10.0f;
    player->StartIdlePhase();
    EXPECT_TRUE(player->playingRandom);
    EXPECT_TRUE(player->timer->get_IsRunning());
    EXPECT_LE(player->timer->get_RemainingTime(), 4.0f);
    EXPECT_GE(player->timer->get_RemainingTime(), 3.0f);
}

// Both phases of no length would switch back and forth inside one call: refused once, with an error.
TEST_F(IdleAnimationTest, TwoPhasesOfNoLengthStopSwitchingWithAnError)
{
    MakePlayer({{"wave", 0.25f}});
    player->randomPhaseMin = player->randomPhaseMax = 2.0f;
    player->idleDelayMin = player->idleDelayMax = 0.0f;
    Activate();
    Step();
    EXPECT_EQ(1u, log.Occurrences(ST::kIdleNoPhaseLength));
    StepFor(1.0);
    EXPECT_EQ(1u, log.Occurrences(ST::kIdleNoPhaseLength));
}

// The first clip plays four times, every later play draws anew; the game's pause holds the countdown, the
// sequence polls every 0.5 s without counting a play, and the resume goes on where it was.
TEST_F(IdleAnimationTest, PausePollsWithoutCountingPlays)
{
    MakeGameManager();
    MakePlayer({{"wave", 0.5f}, {"nod", 0.5f}});
    player->randomPhaseMin = 30.0f;
    player->randomPhaseMax = 31.0f;
    Activate();
    StepCountingPlays();
    ASSERT_EQ(1u, plays.size());
    const std::string first = plays[0].clip;
    const std::string other = first == "wave" ? "nod" : "wave";
    // From here every draw gives the other clip.
    player->clipNames = Names({other.c_str()});
    StepCountingPlays(15);  // 0.25 s
    game->Pause();
    const float remaining = player->timer->get_RemainingTime();
    EXPECT_TRUE(player->timer->get_IsPaused());
    StepCountingPlays(180);  // 3 s: polls at 0.5, 1.0, ... 3.0 s
    EXPECT_EQ(1u, plays.size());
    EXPECT_FLOAT_EQ(remaining, player->timer->get_RemainingTime());
    game->Resume();
    EXPECT_FALSE(player->timer->get_IsPaused());
    StepCountingPlays(150);
    std::vector<std::string> clips;
    for (const Play& play : plays)
        clips.push_back(play.clip);
    EXPECT_EQ((std::vector<std::string>{first, first, first, first, other, other}), clips);
    // The first play after the resume comes at the next poll, at 3.5 s.
    ASSERT_GE(plays.size(), 2u);
    EXPECT_EQ(211, plays[1].frame);
    EXPECT_LT(player->timer->get_RemainingTime(), remaining);
}

// A clip that outlasts the idle phase: the next random phase takes over from the last phase's sequence, so
// each phase plays once, at its start (1 s random, 0.5 s idle: every 1.5 s), and no older sequence plays between.
TEST_F(IdleAnimationTest, ANewRandomPhaseTakesOverFromTheLastOnesSequence)
{
    MakePlayer({{"wave", 2.2f}});
    player->randomPhaseMin = 1.0f;
    player->randomPhaseMax = 1.001f;
    player->idleDelayMin = 0.5f;
    player->idleDelayMax = 0.501f;
    Activate();
    StepCountingPlays(300);
    ASSERT_EQ(4u, plays.size());
    for (size_t i = 1; i < plays.size(); ++i)
        EXPECT_NEAR(90, plays[i].frame - plays[i - 1].frame, 2) << i;
}

// Pausing freezes the clip that plays (its state's speed 0) and the countdown, by the pause and by the overlay;
// resuming runs both again. A disabled player follows the game no more.
TEST_F(IdleAnimationTest, PauseAndOverlayFreezeTheClipAndTheCountdown)
{
    struct Case
    {
        const char* name;
        std::function<void(Game::GameManager&)> hold;
    };
    const Case cases[] = {
        {"paused", [](Game::GameManager& g) { g.Pause(); }},
        {"overlay opened", [](Game::GameManager& g) { g.OpenOverlay(); }},
    };
    MakeGameManager();
    MakePlayer({{"wave", 5.0f}});
    player->randomPhaseMin = 30.0f;
    player->randomPhaseMax = 31.0f;
    Activate();
    Step();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        game->Resume();
        ASSERT_EQ("wave", PlayingClip(animation));
        c.hold(*game);
        EXPECT_TRUE(player->timer->get_IsPaused());
        EXPECT_EQ(0.0f, NativeState(animation, "wave")->GetSpeed());
        game->Resume();
        EXPECT_FALSE(player->timer->get_IsPaused());
        EXPECT_EQ(1.0f, NativeState(animation, "wave")->GetSpeed());
    }
    player->set_enabled(false);
    game->Pause();
    EXPECT_FALSE(player->timer->get_IsPaused());
    game->Resume();
}

// OnDisable after the game manager went touches nothing: no manager made, nothing logged; for each pausing
// decoration.
TEST_F(IdleAnimationTest, DisablingAfterTheGameManagerWentIsQuiet)
{
    MakeGameManager();
    MakePlayer({{"wave", 0.5f}});
    Activate();
    Ref<Game::OrbitingProp> orbit = Make<Game::OrbitingProp>("Orbit");
    Ref<Game::FlatOrbitingProp> flat = Make<Game::FlatOrbitingProp>("Flat");
    Step();
    Game::GameManager::DestroyInstance();
    Step();
    log.Clear();
    player->set_enabled(false);
    orbit->set_enabled(false);
    flat->set_enabled(false);
    VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(holder));
    Step();
    EXPECT_FALSE(Game::GameManager::get_Exists());
    EXPECT_FALSE(VelmoEngine::IsSome(GameObject::Find(String::FromUtf8(Game::GameStrings::kGmObjectName))));
    EXPECT_EQ(0u, log.Count()) << log.Console();
}

class OrbitingPropTest : public widgetsctest::WidgetsCTest
{
};

// Each prop circles its centre at its speed and keeps its orientation; the flat one stays at its z; the game's
// pause stops both.
TEST_F(OrbitingPropTest, CirclesItsCentreKeepingItsOrientation)
{
    struct Case
    {
        const char* name;
        bool flat;
    };
    const Case cases[] = {{"orbiting", false}, {"flat orbiting", true}};
    MakeGameManager();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<GameObject> go = MakeGameObject(c.name);
        go->SetActive(false);
        go->get_transform()->set_position(Vector3(1.0f, 2.0f, 3.0f));
        const Quaternion home = Quaternion::Euler(10.0f, 20.0f, 30.0f);
        go->get_transform()->set_rotation(home);
        Ref<Game::OrbitingProp> prop = c.flat ? Ref<Game::OrbitingProp>(Add<Game::FlatOrbitingProp>(go))
                                              : Add<Game::OrbitingProp>(go);
        prop->minSpeed = prop->maxSpeed = 90.0f;
        go->SetActive(true);
        Step();
        EXPECT_FLOAT_EQ(90.0f, prop->speed);
        const Vector3 start = go->get_transform()->get_position();
        const float radius = Vector3::Distance(start, prop->centre);
        EXPECT_LE(radius, prop->maxRadius + 1e-4f);
        if (c.flat)
        {
            EXPECT_FLOAT_EQ(3.0f, prop->centre.z);
            EXPECT_TRUE(Same(Vector3(0.0f, 0.0f, -1.0f), prop->axis));
        }
        StepFor(1.0);
        const Vector3 moved = go->get_transform()->get_position();
        EXPECT_NEAR(radius, Vector3::Distance(moved, prop->centre), 1e-3f);
        EXPECT_GT(Vector3::Distance(moved, start), 1e-3f * radius);
        EXPECT_GT(Quaternion::Dot(home, go->get_transform()->get_localRotation()), 0.99999f);
        if (c.flat)
            EXPECT_FLOAT_EQ(3.0f, moved.z);
        game->Pause();
        StepFor(0.5);
        EXPECT_TRUE(Same(moved, go->get_transform()->get_position()));
        game->Resume();
        Step();
        EXPECT_FALSE(Same(moved, go->get_transform()->get_position()));
    }
}

class IdleEffectButtonTest : public widgetsctest::WidgetsCTest
{
protected:
    void MakeButton()
    {
        go = MakeGameObject("Button");
        go->SetActive(false);
        go->get_transform()->set_localPosition(Vector3(0.0f, 1.0f, 0.0f));
        animation = AddAnimation(go, {{"bounce", 0.5f}});
        animation->set_clip(animation->GetClip(String::FromUtf8("bounce")));
        child = MakeChild(go, "Glow");
        child->get_transform()->set_localPosition(Vector3(0.0f, 0.25f, 0.0f));
        effects = Add<Game::EffectController>(child);
        effects->clipNames = Game::EffectController::NameArray::Create({String::FromUtf8("sparkle")});
        second = MakeChild(go, "Label");
        second->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
        button = Add<Game::IdleEffectButton>(go);
        go->SetActive(true);
    }

    Ref<GameObject> go;
    Ref<GameObject> child;
    Ref<GameObject> second;
    Ref<Animation> animation;
    Ref<Game::EffectController> effects;
    Ref<Game::IdleEffectButton> button;
};

// The button settles 0.027 lower with its children where they were; then it either replays its animation and
// decides again after the clip's length, or plays a random effect of its child and replays its animation when
// the effect has finished.
TEST_F(IdleEffectButtonTest, ReplaysItsAnimationOrPlaysAnEffect)
{
    bool sawAnimation = false;
    bool sawEffect = false;
    for (int32_t seed = 1; seed <= 40 && !(sawAnimation && sawEffect); ++seed)
    {
        SCOPED_TRACE(seed);
        VelmoEngine::Random::set_seed(seed);
        MakeButton();
        Step();
        EXPECT_FLOAT_EQ(1.0f - 0.027f, go->get_transform()->get_localPosition().y);
        EXPECT_FLOAT_EQ(0.25f + 0.027f, child->get_transform()->get_localPosition().y);
        EXPECT_FLOAT_EQ(0.027f, second->get_transform()->get_localPosition().y);
        EXPECT_FLOAT_EQ(1.25f, child->get_transform()->get_position().y);
        EXPECT_EQ(effects.Get(), button->effects.Get());
        ASSERT_TRUE(VelmoEngine::IsSome(button->timer));
        if (button->timer->get_IsRunning())
        {
            sawAnimation = true;
            EXPECT_EQ("bounce", PlayingClip(animation));
            EXPECT_NEAR(0.5f - widgetsctest::kFrameSeconds, button->timer->get_RemainingTime(), 1e-4f);
        }
        else
        {
            sawEffect = true;
            EXPECT_EQ("", PlayingClip(animation));
            EXPECT_TRUE(effects->IsPlaying(String::FromUtf8("sparkle")));
            effects->RaiseFinished();
            EXPECT_EQ("bounce", PlayingClip(animation));
            EXPECT_TRUE(button->timer->get_IsRunning());
        }
        // The countdown's end decides again: a new countdown or an effect.
        animation->Stop();
        StepFor(0.55);
        EXPECT_TRUE(button->timer->get_IsRunning() || effects->IsPlaying(String::FromUtf8("sparkle")));
        VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(go));
    }
    EXPECT_TRUE(sawAnimation);
    EXPECT_TRUE(sawEffect);
}

// Without an effect controller on a first child: one error, and the button only replays its animation.
TEST_F(IdleEffectButtonTest, WithoutEffectsOnlyReplaysItsAnimation)
{
    go = MakeGameObject("Button");
    go->SetActive(false);
    animation = AddAnimation(go, {{"bounce", 0.5f}});
    animation->set_clip(animation->GetClip(String::FromUtf8("bounce")));
    button = Add<Game::IdleEffectButton>(go);
    go->SetActive(true);
    for (int32_t seed = 1; seed <= 8; ++seed)
    {
        VelmoEngine::Random::set_seed(seed);
        StepFor(0.5);
        EXPECT_TRUE(button->timer->get_IsRunning());
    }
    EXPECT_EQ(1u, log.Occurrences(ST::kIdleButtonNoEffects));
}

class RotationLockTest : public widgetsctest::WidgetsCTest
{
};

// The world rotation is the identity after every frame, also when a parent turns in that frame's updates.
TEST_F(RotationLockTest, StaysUprightUnderATurningParent)
{
    Ref<GameObject> parent = MakeGameObject("Turning");
    parent->get_transform()->set_rotation(Quaternion::Euler(0.0f, 0.0f, 45.0f));
    Add<RotationLockSpinner>(parent);
    Ref<GameObject> locked = MakeChild(parent, "Upright");
    Add<Game::RotationLock>(locked);
    for (int i = 0; i < 5; ++i)
    {
        Step();
        const Quaternion rotation = locked->get_transform()->get_rotation();
        EXPECT_NEAR(1.0f, std::fabs(Quaternion::Dot(Quaternion::get_identity(), rotation)), 1e-6f);
        EXPECT_LT(std::fabs(Quaternion::Dot(Quaternion::get_identity(), parent->get_transform()->get_rotation())),
                  0.9999f);
    }
}

} // namespace widgetsctests
