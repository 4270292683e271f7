/*
 * Plays a panel's show and hide clips and leaves what follows each to a coroutine that waits for
 * the clip's length. Show and Hide look up their clip before anything else; without it they change
 * nothing, and a step still pending from an earlier call goes on.
 */
#include "Game/Screens/Widgets/AnimatedPanel.h"

#include "Game/Screens/ScreenTexts.h"

#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Routine.h"

namespace Game {

using namespace VelmoEngine::prelude;
using managed::Ref;

namespace {

Ref<VelmoEngine::Animation> PanelAnimation(const Ref<VelmoEngine::GameObject>& animated)
{
    return IsSome(animated) ? managed::As<VelmoEngine::Animation>(animated->get_animation()) : nullptr;
}

// Null stands for a missing animation as well as a missing clip, so one test of the clip also lets
// the callers use the animation.
Ref<VelmoEngine::AnimationClip> PanelClip(const Ref<VelmoEngine::Animation>& animation, std::string_view name)
{
    return IsSome(animation) ? animation->GetClip(managed::String::FromUtf8(name)) : nullptr;
}

} // namespace

void AnimatedPanel::Show()
{
    const Ref<VelmoEngine::Animation> animation = PanelAnimation(animated);
    const Ref<VelmoEngine::AnimationClip> clip = PanelClip(animation, ScreenTexts::kPanelShowClip);
    if (!clip)
        return;
    // A HidePanel still waiting from Hide would otherwise switch the panel off while it is being
    // shown.
    StopAllCoroutines();
    if (IsSome(panel))
        panel->SetActive(true);
    animation->Play(managed::String::FromUtf8(ScreenTexts::kPanelShowClip));
    StartCoroutine(WaitThenInvoke(clip->get_length(), Action::Bind<&AnimatedPanel::PlayIdle>(Ref<AnimatedPanel>(this))));
}

void AnimatedPanel::Hide()
{
    const Ref<VelmoEngine::Animation> animation = PanelAnimation(animated);
    const Ref<VelmoEngine::AnimationClip> clip = PanelClip(animation, ScreenTexts::kPanelHideClip);
    if (!clip)
        return;
    StopAllCoroutines();
    animation->Play(managed::String::FromUtf8(ScreenTexts::kPanelHideClip));
    StartCoroutine(
        WaitThenInvoke(clip->get_length(), Action::Bind<&AnimatedPanel::HidePanel>(Ref<AnimatedPanel>(this))));
}

void AnimatedPanel::PlayIdle()
{
    const Ref<VelmoEngine::Animation> animation = PanelAnimation(animated);
    if (IsSome(animation))
        animation->Play(managed::String::FromUtf8(ScreenTexts::kPanelIdleClip));
}

void AnimatedPanel::HidePanel()
{
    if (IsSome(panel))
        panel->SetActive(false);
}

bool AnimatedPanel::IsShown()
{
    // Stays true while the hide clip plays, because the panel goes off only after it; an inactive
    // ancestor makes it false.
    return IsSome(panel) && panel->get_activeInHierarchy();
}

Ref<managed::IEnumerator> AnimatedPanel::WaitThenInvoke(float seconds, Ref<Action> action)
{
    // The wait counts time and does not watch the animation.
    co_yield VelmoEngine::WaitForSeconds::Create(seconds);
    if (action)
        action->Invoke();
}

} // namespace Game
