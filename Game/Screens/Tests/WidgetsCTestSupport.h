#pragma once
// What the ambient widgets' and the sequences' tests share: the game's real-engine fixture on a 1/60 s clock, the
// scene's game manager (driven through its own state requests, so its events are the real ones), and animation
// components holding clips of given lengths.
//
//   class MyTest : public widgetsctest::WidgetsCTest {};
//   Ref<VelmoEngine::Animation> animation = AddAnimation(go, {{"wave", 0.5f}, {"nod", 1.0f}});
//   MakeGameManager();                   // Playing; game->Pause() raises Paused
//   StepFor(2.0);                        // 120 frames

#include "Game/Core/CountdownTimer.h"
#include "Game/Core/GameStrings.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/RewardGiver.h"
#include "Game/Tests/GameLevelTestSupport.h"

#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/String.h"
#include "Platform/Managed/Type.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace widgetsctest {

using managed::Ref;

inline constexpr double kFrameSeconds = 1.0 / 60.0;

// The fixture's clock at 60 frames a second: game time and real time both.
inline double SixtyHertzClock()
{
    return Game::Tests::s_GameClock + static_cast<double>(Game::Tests::s_GameFrames) * kFrameSeconds;
}

struct ClipLength
{
    std::string name;
    float seconds;
};

class WidgetsCTest : public Game::Tests::GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        SetTimeSinceStartupOverride(&SixtyHertzClock);
    }

    // Whole frames until at least seconds have passed.
    void StepFor(double seconds) { Step(static_cast<int>(std::ceil(seconds / kFrameSeconds - 1e-6))); }

    // A clip of that length (a curve on the object's x from 0 to its end), named name.
    static Ref<VelmoEngine::AnimationClip> MakeClip(const std::string& name, float seconds)
    {
        Ref<VelmoEngine::AnimationClip> clip = managed::New<VelmoEngine::AnimationClip>();
        clip->Ctor();
        clip->SetCurve(managed::String::FromUtf8(""), managed::TypeOf<VelmoEngine::Transform>(),
                       managed::String::FromUtf8("localPosition.x"),
                       VelmoEngine::AnimationCurve::Linear(0.0f, 0.0f, seconds, 1.0f));
        clip->set_name(managed::String::FromUtf8(name));
        return clip;
    }

    // An Animation on go holding one state per clip, in order.
    Ref<VelmoEngine::Animation> AddAnimation(const Ref<VelmoEngine::GameObject>& go, const std::vector<ClipLength>& clips)
    {
        Ref<VelmoEngine::Animation> animation = Add<VelmoEngine::Animation>(go);
        for (const ClipLength& clip : clips)
            animation->AddClip(MakeClip(clip.name, clip.seconds), managed::String::FromUtf8(clip.name));
        return animation;
    }

    // The scene's game manager, started (its Start ran) and playing a level: its Pause, OpenOverlay and Resume
    // then raise the real events.
    Ref<Game::GameManager> MakeGameManager()
    {
        Ref<VelmoEngine::GameObject> go = MakeGameObject(std::string(Game::GameStrings::kGmObjectName));
        go->SetActive(false);
        game = Add<Game::GameManager>(go);
        Add<VelmoEngine::AudioSource>(go);
        Add<Game::CountdownTimer>(go);
        Add<Game::RewardGiver>(go);
        game->hurtClips = Game::GameManager::ClipArray::Create({});
        go->SetActive(true);
        Step();
        game->GoToMenu();
        game->StartLevel();
        game->Resume();
        return game;
    }

    // The name of the clip the animation plays ("" for none), among the states.
    static std::string PlayingClip(const Ref<VelmoEngine::Animation>& animation)
    {
        const int32_t count = animation->GetStateCount();
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<VelmoEngine::AnimationState> state = animation->GetStateAtIndex(i);
            if (state && animation->IsPlaying(state->get_name()))
                return state->get_name()->ToUtf8();
        }
        return std::string();
    }

    // The engine's state of that name on the animation (its speed, wrap mode); null without one.
    static ::AnimationState* NativeState(const Ref<VelmoEngine::Animation>& animation, const std::string& name)
    {
        auto* native = dynamic_cast<::Animation*>(::Object::IDToPointer(animation->GetInstanceID()));
        return native != nullptr ? native->GetState(name.c_str()) : nullptr;
    }

    Ref<Game::GameManager> game;
};

} // namespace widgetsctest
