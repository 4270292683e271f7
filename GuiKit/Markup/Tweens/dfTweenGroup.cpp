/*
 * Runs a list of playables together or in turn and raises one set of notifications for the whole.
 * Play starts one of two coroutines, and that routine raises Completed when its members are done.
 * Whether the group plays is worked out from its members on each call, and Play, Stop, Reset and
 * Start act by that answer.
 */
#include "GuiKit/Markup/Tweens/dfTweenGroup.h"

#include "GuiKit/Controls/dfPropertyCompare.h"
#include "GuiKit/KitTexts.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"

namespace GuiKit {

// Tweens is public and may be set to null later, hence the checks in the loops.
dfTweenGroup::dfTweenGroup() : tweenName(managed::String::FromUtf8("")), Tweens(managed::New<PlayableList>()) {}

bool dfTweenGroup::get_IsPlaying()
{
    if (!Tweens)
        return false;
    for (int32_t i = 0; i < Tweens->GetCount(); ++i)
    {
        const managed::Ref<dfTweenPlayableBase>& tween = (*Tweens)[i];
        if (tween && tween->get_enabled() && tween->get_IsPlaying())
            return true;
    }
    return false;
}

void dfTweenGroup::Play()
{
    if (get_IsPlaying())
        Stop();
    // Started goes out before any member plays; a group already playing raises Stopped first.
    Notify(Started, KitTexts::kTweenStarted);
    if (Mode == dfTweenGroupMode::Concurrent)
        StartCoroutine(RunConcurrent());
    else
        StartCoroutine(RunSequence());
}

void dfTweenGroup::Stop()
{
    if (!get_IsPlaying())
        return;
    // The group's own routine goes first: left running, it would see the members stop and raise
    // Completed or play the next one.
    StopAllCoroutines();
    // Every member, enabled or not: a disabled member's routine may still run.
    for (int32_t i = 0; Tweens && i < Tweens->GetCount(); ++i)
        if (managed::Ref<dfTweenPlayableBase> tween = (*Tweens)[i])
            tween->Stop();
    Notify(Stopped, KitTexts::kTweenStopped);
}

void dfTweenGroup::Reset()
{
    if (!get_IsPlaying())
        return;
    StopAllCoroutines();
    for (int32_t i = 0; Tweens && i < Tweens->GetCount(); ++i)
        if (managed::Ref<dfTweenPlayableBase> tween = (*Tweens)[i])
            tween->Reset();
    Notify(WasReset, KitTexts::kTweenReset);
}

void dfTweenGroup::EnableTween(managed::Ref<managed::String> name)
{
    for (int32_t i = 0; Tweens && i < Tweens->GetCount(); ++i)
    {
        managed::Ref<dfTweenPlayableBase> tween = (*Tweens)[i];
        if (tween && SameText(tween->get_TweenName(), name))
        {
            // Only enables: a sequence plays the member if its turn is still to come, a concurrent
            // group that has already begun does not.
            tween->set_enabled(true);
            return;
        }
    }
}

void dfTweenGroup::DisableTween(managed::Ref<managed::String> name)
{
    for (int32_t i = 0; Tweens && i < Tweens->GetCount(); ++i)
    {
        managed::Ref<dfTweenPlayableBase> tween = (*Tweens)[i];
        if (tween && SameText(tween->get_name(), name))
        {
            tween->set_enabled(false);
            return;
        }
    }
}

void dfTweenGroup::Start()
{
    if (autoStart && !get_IsPlaying())
        Play();
}

managed::Ref<managed::IEnumerator> dfTweenGroup::RunConcurrent()
{
    for (int32_t i = 0; Tweens && i < Tweens->GetCount(); ++i)
    {
        managed::Ref<dfTweenPlayableBase> tween = (*Tweens)[i];
        if (tween && tween->get_enabled())
            tween->Play();
    }
    // Even a group with no enabled member waits one step here before Completed.
    co_yield nullptr;
    // A disabled member's routine goes on: it still holds the group.
    for (;;)
    {
        bool playing = false;
        for (int32_t i = 0; !playing && Tweens && i < Tweens->GetCount(); ++i)
        {
            managed::Ref<dfTweenPlayableBase> tween = (*Tweens)[i];
            playing = tween && tween->get_IsPlaying();
        }
        if (!playing)
            break;
        co_yield nullptr;
    }
    Notify(Completed, KitTexts::kTweenCompleted);
}

managed::Ref<managed::IEnumerator> dfTweenGroup::RunSequence()
{
    // The count is read again every round: members may be added while the group plays.
    for (int32_t i = 0; Tweens && i < Tweens->GetCount(); ++i)
    {
        managed::Ref<dfTweenPlayableBase> tween = (*Tweens)[i];
        if (!tween || !tween->get_enabled())
            continue;
        // A member that is already done lets the next one start in the same step; one that repeats
        // without end holds back the later ones, and Completed with them.
        tween->Play();
        while (tween->get_IsPlaying())
            co_yield nullptr;
    }
    Notify(Completed, KitTexts::kTweenCompleted);
}

} // namespace GuiKit
