/*
 * Runs the warning at an enemy gate with two countdown timers: one ends the warning, the other
 * replays the effect with the next clip for as long as the warning lasts. Start has to run before
 * the first Warn, as it supplies both timers, the clip names and the repeat interval. Warn starts
 * the warning, PlayEffect re-arms itself through the repeat timer, and EndWarning stops both
 * timers. For a gate with an effect, warning and effectPlaying are both set while it runs, only
 * effectPlaying while it is paused, and neither when it is idle.
 */
#include "Game/Level/SpawnGate.h"

#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Core/GameStrings.h"
#include "Game/Level/LevelController.h"

#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Particles/ParticleSystem.h"

#include "Platform/Managed/Cast.h"

namespace Game {

using managed::Ref;
using VelmoEngine::GameObject;

namespace {

using GateCallback = CountdownTimer::Callback;

// The effect manager is never made on demand: a scene without one plays no effect (its lookup logs once).
Ref<SFXManager> GateEffects()
{
    return SFXManager::get_Instance();
}

} // namespace

SpawnGate::SpawnGate()
{
    // Three non-null names, one for each value clipIndex can take in PlayEffect; Start replaces
    // them for the kinds that have a row in the name table.
    clipNames = NameArray::Create(3);
    for (Ref<managed::String>& name : *clipNames)
        name = managed::String::FromUtf8("");
}

void SpawnGate::Start()
{
    // The range test also guards the array index below. A kind outside it keeps the names from the
    // constructor.
    if (effectKind >= GameStrings::kGateFirstClipKind &&
        effectKind < GameStrings::kGateFirstClipKind + GameStrings::kGateClipKinds)
    {
        const auto& names = GameStrings::kGateClipNames[effectKind - GameStrings::kGateFirstClipKind];
        for (int32_t i = 0; i < 3; ++i)
            (*clipNames)[i] = managed::String::FromUtf8(names[i]);
    }
    const Ref<LevelController> controller = LevelController::get_Instance();
    // A warning time of 3 seconds gives a replay every 0.5 seconds. Without a controller the
    // field's initial value stays.
    if (controller)
        repeatInterval = controller->WarningTime() / 6.0f;
    // The gate's two timers; a gate set up without them gets its own, so both always run independently.
    const Ref<GameObject> self = get_gameObject();
    // The order of the components decides their roles: the first timer ends the warning, the
    // second repeats the effect. With only one present, the second is added.
    const Ref<VelmoEngine::ObjectArray> timers = self->GetComponents<CountdownTimer>();
    const int32_t found = timers ? timers->GetLength() : 0;
    warningTimer = found > 0 ? managed::As<CountdownTimer>(timers->GetObjectAt(0)) : self->AddComponent<CountdownTimer>();
    repeatTimer = found > 1 ? managed::As<CountdownTimer>(timers->GetObjectAt(1)) : self->AddComponent<CountdownTimer>();
    // Registration comes after the timers are set, so the controller receives a gate that can
    // already warn.
    if (controller)
        controller->RegisterGate(Ref<SpawnGate>(this), gateIndex);
    if (arrowObject)
        arrow = arrowObject->GetComponent<GateArrow>();
}

void SpawnGate::Warn(float delay, bool resetFirst, bool specialWave, bool bossTint)
{
    // ResetGate clears the warning flag, which is what lets this call get past the test below.
    if (resetFirst)
        ResetGate();
    // Also leaves out the wave sound and the effect, so a repeated call changes nothing.
    if (warning)
        return;
    if (warningTimer)
        warningTimer->StartCountdown(delay, GateCallback::Bind<&SpawnGate::OnWarningElapsed>(Ref<SpawnGate>(this)));
    // Has to be set before PlayEffect, which arms the repeat timer only while a warning is on.
    warning = true;
    if (const Ref<LevelController> controller = LevelController::get_Instance())
        controller->PlayWaveSound(specialWave);
    if (effectKind != 0)
    {
        // Only the first clip of a warning is drawn at random; PlayEffect then goes through the
        // others in turn.
        clipIndex = VelmoEngine::Random::Range(0, 3);
        effectPlaying = true;
        PlayEffect(bossTint);
    }
    if (arrowObject)
    {
        arrowObject->SetActive(true);
        if (arrow)
            arrow->Show(bossTint);
    }
}

// Plays one round of the effect, tints it, picks its clip and arms the timer for the next round.
// The timer's callback leads back here, so the chain runs until EndWarning stops it.
void SpawnGate::PlayEffect(bool bossTint)
{
    // Cleared first, so without an effect manager the object of an earlier round is not tinted
    // again.
    effectObject = nullptr;
    if (const Ref<SFXManager> effects = GateEffects())
        effectObject = effects->GetInstanceObject(effectKind, effects->PlayAtManager(effectKind));
    effectTint = bossTint ? BossTint() : PlainTint();
    if (effectObject)
    {
        const Ref<VelmoEngine::Transform> parent = effectObject->get_transform();
        // Only direct children are looked at, and each one with the tint name is coloured, not
        // just the first.
        const int32_t children = parent->get_childCount();
        for (int32_t i = 0; i < children; ++i)
        {
            const Ref<VelmoEngine::Transform> child = parent->GetChild(i);
            if (!child || child->get_name()->ToUtf8() != GameStrings::kGateTintChild)
                continue;
            if (const Ref<VelmoEngine::ParticleSystem> particles = child->get_gameObject()->get_particleSystem())
                particles->set_startColor(effectTint);
        }
        const Ref<VelmoEngine::Animation> animation =
            managed::As<VelmoEngine::Animation>(effectObject->get_animation());
        // A clip the effect lacks leaves its default clip as it was.
        if (animation)
            if (const Ref<VelmoEngine::AnimationClip> clip = animation->GetClip((*clipNames)[clipIndex]))
                animation->set_clip(clip);
    }
    // Steps 0, 1, 2 and back to 0, so the index stays inside the three names.
    clipIndex = clipIndex >= 2 ? 0 : clipIndex + 1;
    if (warning && repeatTimer)
    {
        // The callback is bound without an argument, so the tint is carried by the choice of
        // function.
        const Ref<GateCallback> replay = bossTint ? GateCallback::Bind<&SpawnGate::PlayEffectTinted>(Ref<SpawnGate>(this))
                                              : GateCallback::Bind<&SpawnGate::PlayEffectPlain>(Ref<SpawnGate>(this));
        repeatTimer->StartCountdown(repeatInterval, replay);
    }
}

void SpawnGate::PlayEffectTinted()
{
    PlayEffect(true);
}

void SpawnGate::PlayEffectPlain()
{
    PlayEffect(false);
}

void SpawnGate::OnWarningElapsed()
{
    EndWarning(true);
}

// Shared end for a warning that ran out and for a reset. Stopping the repeat timer matters most: a
// replay still pending would start the effect again after the end.
void SpawnGate::EndWarning(bool releaseEffect)
{
    if (warningTimer && warningTimer->get_IsRunning())
        warningTimer->Stop();
    if (repeatTimer && repeatTimer->get_IsRunning())
        repeatTimer->Stop();
    warning = false;
    effectPlaying = false;
    // ResetGate passes false here because it has already released the effect with its own flag.
    if (releaseEffect)
        ReleaseEffect(false);
    SetArrowActive(false);
}

// Works on every instance of the gate's effect kind, not only on the gate's own (gates sharing a kind share it).
void SpawnGate::ReleaseEffect(bool release)
{
    if (effectKind == 0)
        return;
    if (const Ref<SFXManager> effects = GateEffects())
    {
        // Resumed before being stopped, so the stop does not act on instances still paused.
        effects->ResumeAll(effectKind, release);
        effects->StopAll(effectKind, release);
    }
}

void SpawnGate::ResetGate()
{
    // Released with true here, while a warning that runs out uses false.
    ReleaseEffect(true);
    EndWarning(false);
    SetArrowActive(false);
}

// A gate with effect kind 0 never sets effectPlaying, so Pause and Resume do nothing for it.
// PauseTimer and ResumeTimer act on the warning timer whatever the effect does.
void SpawnGate::Pause()
{
    if (!effectPlaying)
        return;
    PauseEffect(true);
    if (warningTimer)
        warningTimer->Pause();
    if (repeatTimer)
        repeatTimer->Pause();
    // IsWarning reports false during the pause; effectPlaying stays set and tells Resume that
    // there is something to continue.
    warning = false;
}

void SpawnGate::Resume()
{
    if (!effectPlaying)
        return;
    ResumeEffect(true);
    warning = true;
    if (warningTimer)
        warningTimer->Resume();
    if (repeatTimer)
        repeatTimer->Resume();
}

void SpawnGate::PauseTimer()
{
    if (warningTimer)
        warningTimer->Pause();
}

void SpawnGate::ResumeTimer()
{
    if (warningTimer)
        warningTimer->Resume();
}

void SpawnGate::PauseEffect(bool flag)
{
    if (!effectPlaying || effectKind == 0)
        return;
    if (const Ref<SFXManager> effects = GateEffects())
        effects->PauseAll(effectKind, flag);
    // Speed 0 holds the clips at their current position, and ResumeEffect sets 1 again.
    SetClipSpeeds(0.0f);
    SetArrowActive(false);
}

void SpawnGate::ResumeEffect(bool flag)
{
    if (!effectPlaying || effectKind == 0)
        return;
    if (const Ref<SFXManager> effects = GateEffects())
        effects->ResumeAll(effectKind, flag);
    SetClipSpeeds(1.0f);
    SetArrowActive(true);
    if (arrowObject && arrow)
        arrow->Restart();
}

// Like ReleaseEffect this reaches every instance of the kind, so gates sharing a kind freeze and
// continue together.
void SpawnGate::SetClipSpeeds(float speed)
{
    const Ref<SFXManager> effects = GateEffects();
    if (!effects)
        return;
    const auto objects = effects->GetInstanceObjects(effectKind);
    if (!objects)
        return;
    for (const Ref<GameObject>& object : *objects)
    {
        if (!object)
            continue;
        const Ref<VelmoEngine::Animation> animation = managed::As<VelmoEngine::Animation>(object->get_animation());
        if (!animation)
            continue;
        for (const Ref<managed::String>& name : *clipNames)
        {
            // An effect may lack some of the three clips; a state that is not there is passed
            // over.
            const Ref<VelmoEngine::AnimationState> state = animation->get_Item(name);
            if (VelmoEngine::TrackedReference::op_Implicit(state.Get()))
                state->set_speed(speed);
        }
    }
}

void SpawnGate::SetArrowActive(bool active)
{
    if (arrowObject)
        arrowObject->SetActive(active);
}

} // namespace Game
