/*
 * Alternates two phases by letting each one schedule the other through RunAfterRandomDelay, which
 * either switches at once or hands the switch to the countdown timer. The random phase starts a
 * coroutine that plays clips by name until playingRandom falls; the idle phase lowers that flag
 * and may loop the idle clip. The coroutine also reads the timer's paused state, so pausing the
 * timer keeps new clips from starting. Awake has to run first, since it finds the timer and
 * collects the names that the phases use.
 */
#include "Game/Screens/Widgets/IdleAnimationPlayer.h"

#include "Game/Level/GameManager.h"
#include "Game/Screens/ScreenTexts.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Routine.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Game {

using managed::Ref;
using VelmoEngine::Animation;
using VelmoEngine::AnimationState;

namespace IdleAnimationPlayerDetail {

// A looped idle phase stays until the countdown ends; a random phase polls this often while the game is paused.
constexpr float kPausedPollSeconds = 0.5f;
// The first clip of a random phase plays this many times before every play draws anew.
constexpr int32_t kRepeatsOfFirstClip = 4;
// Start at once, then random phase at once, then idle phase at once: a fourth switch within one call would come
// round again for ever.
constexpr int32_t kMostSwitchesAtOnce = 3;

} // namespace IdleAnimationPlayerDetail

void IdleAnimationPlayer::Awake()
{
    if (active)
    {
        const Ref<Animation> animation = GetComponent<Animation>();
        if (VelmoEngine::IsSome(animation))
        {
            timer = GetComponent<CountdownTimer>();
            if (!VelmoEngine::IsSome(timer))
                timer = get_gameObject()->AddComponent<CountdownTimer>();
            // Null states are skipped, so the final count is unknown until the loop ends; hence a
            // growing list before the fixed array.
            std::vector<Ref<managed::String>> names;
            const int32_t count = animation->GetStateCount();
            for (int32_t i = 0; i < count; ++i)
                if (const Ref<AnimationState> state = animation->GetStateAtIndex(i); state)
                    names.push_back(state->get_name());
            clipNames = NameArray::Create(std::span<const Ref<managed::String>>(names));
            if (names.empty())
                VelmoEngine::Debug::LogError(ScreenTexts::kIdleNoClips);
            // After the names were taken: the idle clip is not one of the random ones.
            if (loopIdle && VelmoEngine::IsSome(idleClip))
                animation->AddClip(idleClip, idleClip->get_name());
        }
        else
        {
            // Without an Animation there is nothing to play, and the lowered flag keeps Start from
            // beginning a phase.
            active = false;
        }
    }
    playingRandom = false;
}

void IdleAnimationPlayer::Start()
{
    if (active)
        RunAfterRandomDelay(0.0f, 0.0f,
                            Action::Bind<&IdleAnimationPlayer::StartRandomPhase>(Ref<IdleAnimationPlayer>(this)));
}

void IdleAnimationPlayer::OnEnable()
{
    const Ref<IdleAnimationPlayer> self(this);
    if (const Ref<GameManager> game = GameManager::get_Instance(); VelmoEngine::IsSome(game))
    {
        game->add_Paused(Action::Bind<&IdleAnimationPlayer::Pause>(self));
        game->add_OverlayOpened(Action::Bind<&IdleAnimationPlayer::Pause>(self));
        game->add_Resumed(Action::Bind<&IdleAnimationPlayer::Resume>(self));
        game->add_OverlayClosed(Action::Bind<&IdleAnimationPlayer::Resume>(self));
    }
}

void IdleAnimationPlayer::OnDisable()
{
    // Without a manager there is nothing to unsubscribe from, so its instance is not asked for.
    if (!GameManager::get_Exists())
        return;
    const Ref<IdleAnimationPlayer> self(this);
    if (const Ref<GameManager> game = GameManager::get_Instance(); VelmoEngine::IsSome(game))
    {
        // The delegates are bound afresh, so removal relies on the same method and target matching
        // what OnEnable added.
        game->remove_Paused(Action::Bind<&IdleAnimationPlayer::Pause>(self));
        game->remove_OverlayOpened(Action::Bind<&IdleAnimationPlayer::Pause>(self));
        game->remove_Resumed(Action::Bind<&IdleAnimationPlayer::Resume>(self));
        game->remove_OverlayClosed(Action::Bind<&IdleAnimationPlayer::Resume>(self));
    }
}

void IdleAnimationPlayer::StartRandomPhase()
{
    RunAfterRandomDelay(randomPhaseMin, randomPhaseMax,
                        Action::Bind<&IdleAnimationPlayer::StartIdlePhase>(Ref<IdleAnimationPlayer>(this)));
    playingRandom = true;
    const Ref<Animation> animation = GetComponent<Animation>();
    // Undoes the Loop mode an idle phase may have set, which would otherwise carry over to the
    // random clips.
    if (VelmoEngine::IsSome(animation))
        animation->set_wrapMode(VelmoEngine::WrapMode::Default);
    // A clip longer than the idle phase would still be waited for by the last phase's sequence: one at a time.
    StopAllCoroutines();
    StartCoroutine(PlayRandomClips());
}

void IdleAnimationPlayer::StartIdlePhase()
{
    // The flag does not cut off a clip that is playing: the coroutine sees it only after waiting
    // out that clip's length.
    playingRandom = false;
    RunAfterRandomDelay(idleDelayMin, idleDelayMax,
                        Action::Bind<&IdleAnimationPlayer::StartRandomPhase>(Ref<IdleAnimationPlayer>(this)));
    if (loopIdle && VelmoEngine::IsSome(idleClip))
    {
        const Ref<Animation> animation = GetComponent<Animation>();
        if (VelmoEngine::IsSome(animation))
        {
            animation->set_wrapMode(VelmoEngine::WrapMode::Loop);
            animation->Play(idleClip->get_name());
        }
        // Pause and Resume find the state to freeze through currentClip, so it has to name the
        // idle clip during this phase.
        currentClip = idleClip->get_name();
    }
}

void IdleAnimationPlayer::RunAfterRandomDelay(float min, float max, Ref<Action> action)
{
    if (!action)
        return;
    // Equal bounds mean no delay rather than a fixed one: 7 and 15 start a countdown, 5 and 5
    // switch at once.
    if (max == 0.0f || min == max)
    {
        // With both phases lengthless, Start takes the count to 1, the random phase to 2 and the
        // idle phase to 3; the random phase entered next is refused its switch.
        if (switchesAtOnce >= IdleAnimationPlayerDetail::kMostSwitchesAtOnce)
        {
            VelmoEngine::Debug::LogError(ScreenTexts::kIdleNoPhaseLength);
            return;
        }
        ++switchesAtOnce;
        action->Invoke();
        // The count is the depth of nested switches, not a total, so it falls again as each
        // returns and a switch made by the timer starts from 0.
        --switchesAtOnce;
        return;
    }
    if (VelmoEngine::IsSome(timer))
        timer->StartCountdown(VelmoEngine::Random::Range(min, max), action);
}

Ref<managed::String> IdleAnimationPlayer::PickRandomClip()
{
    if (!clipNames || clipNames->GetLength() == 0)
        return nullptr;
    // int32_t{0} picks the whole-number Range, whose upper bound is left out: three names give
    // index 0, 1 or 2.
    return (*clipNames)[VelmoEngine::Random::Range(int32_t{0}, clipNames->GetLength())];
}

void IdleAnimationPlayer::Pause()
{
    const Ref<Animation> animation = GetComponent<Animation>();
    if (!VelmoEngine::IsSome(timer) || !VelmoEngine::IsSome(animation))
        return;
    timer->Pause();
    // Speed 0 holds the clip at its present frame, where stopping it would lose the place.
    if (animation->get_isPlaying() && currentClip)
        if (const Ref<AnimationState> state = animation->get_Item(currentClip); state)
            state->set_speed(0.0f);
}

void IdleAnimationPlayer::Resume()
{
    const Ref<Animation> animation = GetComponent<Animation>();
    if (!VelmoEngine::IsSome(timer) || !VelmoEngine::IsSome(animation))
        return;
    timer->Resume();
    // The speed becomes 1 whatever it was before the pause.
    if (currentClip)
        if (const Ref<AnimationState> state = animation->get_Item(currentClip); state)
            state->set_speed(1.0f);
}

Ref<managed::IEnumerator> IdleAnimationPlayer::PlayRandomClips()
{
    // Nothing to draw from: said once at waking; the phases go on switching with the idle clip alone.
    if (!clipNames || clipNames->GetLength() == 0)
        co_return;
    currentClip = PickRandomClip();
    int32_t plays = 0;
    while (playingRandom)
    {
        // While paused no clip starts and the wait does not count as a play, so the first clip
        // still gets its full number of repeats.
        if (VelmoEngine::IsSome(timer) && timer->get_IsPaused())
        {
            co_yield VelmoEngine::WaitForSeconds::Create(IdleAnimationPlayerDetail::kPausedPollSeconds);
            continue;
        }
        // Plays 0 to 3 keep the first pick; from plays 4, the fifth round, a new name is drawn
        // each time, which may be the same one again.
        if (plays >= IdleAnimationPlayerDetail::kRepeatsOfFirstClip)
            currentClip = PickRandomClip();
        const Ref<Animation> animation = GetComponent<Animation>();
        if (!VelmoEngine::IsSome(animation))
            co_return;
        animation->Play(currentClip);
        const Ref<VelmoEngine::AnimationClip> clip = animation->GetClip(currentClip);
        // Waiting the clip's length keeps one play from cutting off the last. A missing clip waits
        // 0 seconds, which still yields instead of spinning within one frame.
        co_yield VelmoEngine::WaitForSeconds::Create(VelmoEngine::IsSome(clip) ? clip->get_length() : 0.0f);
        ++plays;
    }
    // When an idle clip loops, the idle phase has already started it, and a Stop here would cut it
    // off.
    if (!loopIdle || !VelmoEngine::IsSome(idleClip))
        if (const Ref<Animation> animation = GetComponent<Animation>(); VelmoEngine::IsSome(animation))
            animation->Stop();
}

} // namespace Game
