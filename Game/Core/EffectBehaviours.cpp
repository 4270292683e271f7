/*
 * Small behaviours for effect objects: they move, turn or orbit them, fade their lights, and stop,
 * restart or remove their particles. Most choose or reset their values in Start and then advance
 * by the frame's time in Update, so speeds are per second of game time. ParticleAutoDestroy and
 * ParticleRestart work through coroutines started by name instead. Two links reach outside a
 * single behaviour: TimedParticleStop disables a ParticleAutoDestroy on the same object, and all
 * OrbitAround instances obey one static switch.
 */
#include "Game/Core/EffectBehaviours.h"

#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Light.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Routine.h"

namespace Game {

using namespace VelmoEngine::prelude;

using managed::Ref;
using VelmoEngine::Vector3;

namespace {

float FrameTime() { return VelmoEngine::Time::get_deltaTime(); }

Vector3 Masked(const Vector3& value, const Vector3& mask) { return Vector3::Scale(value, mask); }
Vector3 Times(const Vector3& value, float factor) { return Vector3::op_Multiply(value, factor); }

Vector3 RandomAngles()
{
    using VelmoEngine::Random;
    const float x = Random::Range(0.0f, 360.0f);
    const float y = Random::Range(0.0f, 360.0f);
    const float z = Random::Range(0.0f, 360.0f);
    return {x, y, z};
}

Ref<VelmoEngine::Light> LightOf(VelmoEngine::Component& component)
{
    return managed::As<VelmoEngine::Light>(component.get_light());
}

void DestroyObject(VelmoEngine::Component& component)
{
    VelmoEngine::Object::Destroy(Ref<VelmoEngine::Object>(component.get_gameObject()));
}

} // namespace

// TimedParticleStop.

void TimedParticleStop::Start()
{
    timeLeft = duration;
}

void TimedParticleStop::Update()
{
    // Zero or less means done, so the stop below runs once, in the frame that crosses zero. A
    // duration of 0 therefore never stops anything.
    if (timeLeft <= 0.0f)
        return;
    timeLeft -= FrameTime();
    if (timeLeft > 0.0f)
        return;
    if (const Ref<VelmoEngine::ParticleSystem> particles = get_particleSystem(); IsSome(particles))
        particles->Stop(true);
    // EndWatch skips its check while the component is disabled; without this the object would be
    // removed once the stopped particles had died out.
    if (const Ref<ParticleAutoDestroy> watch = GetComponent<ParticleAutoDestroy>(); IsSome(watch))
        watch->set_enabled(false);
}

// RandomRotationMover.

void RandomRotationMover::Start()
{
    // The mask scales each axis: (0, 1, 0) leaves a random turn about y only.
    chosenRotation = Masked(RandomAngles(), rotationMask);
    get_transform()->set_localEulerAngles(chosenRotation);
}

void RandomRotationMover::Update()
{
    get_transform()->Translate(Times(direction, speed * FrameTime()), VelmoEngine::Space::Self);
}

// RandomStartRotation.

void RandomStartRotation::Start()
{
    using VelmoEngine::Random;
    // Separate statements fix the drawing order x, y, z; as arguments of the constructor call the
    // order would be unspecified.
    const float x = Random::Range(minimumAngles.x, maximumAngles.x);
    const float y = Random::Range(minimumAngles.y, maximumAngles.y);
    const float z = Random::Range(minimumAngles.z, maximumAngles.z);
    get_transform()->set_eulerAngles(Vector3(x, y, z));
}

// RandomDirectionMover.

void RandomDirectionMover::Start()
{
    // The angles run from 0 to 360, so the normalised parts are never negative; a negative
    // direction has to come from the mask or the offset. The offset is added after normalising, so
    // the length, and with it the real speed, can differ from 1 times speed.
    direction = Vector3::op_Addition(Masked(Vector3::Normalize(RandomAngles()), mask), offset);
}

void RandomDirectionMover::Update()
{
    const Ref<VelmoEngine::Transform> transform = get_transform();
    transform->Translate(Times(direction, speed * FrameTime()), VelmoEngine::Space::Self);
    // Adds a steady drift, not an acceleration: no velocity builds up from frame to frame. It is
    // applied along the object's own axes, so a rotated object drifts in a rotated direction.
    if (gravity)
        transform->Translate(Times(VelmoEngine::Physics::get_gravity(), FrameTime()), VelmoEngine::Space::Self);
}

// OrbitAround.

void OrbitAround::Update()
{
    // The switch is static: DebugPanel's orbit button stops or frees all orbiting objects at once.
    if (!orbitEnabled || IsNone(pivot))
        return;
    get_transform()->RotateAround(pivot->get_position(), Vector3::get_up(), speed * FrameTime());
}

// ConstantRotator, SpaceRotator.

void ConstantRotator::Update()
{
    get_transform()->Rotate(Times(angularVelocity, FrameTime()), VelmoEngine::Space::Self);
}

void SpaceRotator::Update()
{
    get_transform()->Rotate(Times(angularVelocity, FrameTime()), space);
}

// DestroyWhenChildless.

void DestroyWhenChildless::Update()
{
    // Checked from the first Update on, so an object that begins without children is destroyed
    // right away.
    if (get_transform()->get_childCount() == 0)
        DestroyObject(*this);
}

// LightFade.

void LightFade::Start()
{
    // The light's own intensity is the fade's starting point, so it is read before the first
    // Update changes it.
    const Ref<VelmoEngine::Light> light = LightOf(*this);
    if (IsSome(light))
        startIntensity = light->get_intensity();
    elapsed = 0.0f;
    delayLeft = delay;
    if (delay > 0.0f && IsSome(light))
        light->set_enabled(false);
}

void LightFade::Update()
{
    const Ref<VelmoEngine::Light> light = LightOf(*this);
    if (delayLeft > 0.0f)
    {
        // The frame that ends the delay goes straight on to the fade at elapsed 0; any time left
        // over from the delay is not carried into it.
        delayLeft -= FrameTime();
        if (delayLeft > 0.0f)
            return;
        if (IsSome(light))
            light->set_enabled(true);
    }
    // A duration of 0 or less is done at once (the ratio is no number or infinite).
    const float ratio = elapsed / duration;
    if (ratio < 1.0f)
    {
        if (IsSome(light))
            light->set_intensity(VelmoEngine::Mathf::Lerp(startIntensity, targetIntensity, ratio));
        elapsed += FrameTime();
        // The last step lands short of the target; the fade ends on it.
        if (elapsed / duration >= 1.0f && IsSome(light))
            light->set_intensity(targetIntensity);
        // Leaves the target intensity in place for a frame before any destruction. With a duration
        // of 1 and frames of 0.5, the first Update shows ratio 0, the second reaches the target,
        // and the third destroys the object.
        return;
    }
    if (destroyWhenDone)
        DestroyObject(*this);
}

// ParticleAutoDestroy.

void ParticleAutoDestroy::Start()
{
    started = true;
    StartCoroutine(Str(GameStrings::kEffectEndWatchRoutine));
}

void ParticleAutoDestroy::OnEnable()
{
    // Until Start has run, the watch is left to Start; otherwise the first enabling would start it
    // a second time.
    if (!started)
        return;
    // Only a deactivation ends the watch; after a plain disable it may still run.
    StopCoroutine(Str(GameStrings::kEffectEndWatchRoutine));
    StartCoroutine(Str(GameStrings::kEffectEndWatchRoutine));
}

Ref<managed::IEnumerator> ParticleAutoDestroy::EndWatch()
{
    for (;;)
    {
        co_yield VelmoEngine::WaitForSeconds::Create(kWatchInterval);
        // A disabled component keeps polling instead of ending the routine, so enabling it later
        // finds the watch still working.
        if (!get_enabled())
            continue;
        const Ref<VelmoEngine::ParticleSystem> particles = get_particleSystem();
        // An object without a particle system counts as finished and goes at the first check.
        if (IsSome(particles) && particles->IsAlive(true))
            continue;
        // A deactivated object can be used again: when it is reactivated, OnEnable starts a new
        // watch.
        if (deactivateOnly)
            get_gameObject()->SetActive(false);
        else
            DestroyObject(*this);
        co_return;
    }
}

// ParticleRestart.

void ParticleRestart::Start()
{
    const Ref<VelmoEngine::ObjectArray> found =
        get_gameObject()->GetComponentsInChildren<VelmoEngine::ParticleSystem>();
    const int32_t count = found ? found->GetLength() : 0;
    particleSystems = SystemArray::Create(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const Ref<VelmoEngine::ParticleSystem> system = managed::As<VelmoEngine::ParticleSystem>(found->GetObjectAt(i));
        (*particleSystems)[i] = system;
        // Emission stays off until Burst turns it on after its first yield, so the systems begin
        // together there. An entry that failed the cast stays none and Burst skips it.
        if (IsSome(system))
            system->set_enableEmission(false);
    }
    StartCoroutine(Str(GameStrings::kEffectBurstRoutine));
}

Ref<managed::IEnumerator> ParticleRestart::Burst()
{
    co_yield nullptr;
    if (!particleSystems)
        co_return;
    for (const Ref<VelmoEngine::ParticleSystem>& system : *particleSystems)
    {
        // A system may also have been destroyed since Start collected it.
        if (IsNone(system))
            continue;
        system->set_enableEmission(true);
        system->Play(true);
    }
}

void DeclareEffectBehaviours(managed::Image& image)
{
    managed::DeclareScriptClasses<TimedParticleStop, RandomRotationMover, RandomStartRotation, RandomDirectionMover,
                                  OrbitAround, ConstantRotator, SpaceRotator, DestroyWhenChildless, LightFade,
                                  ParticleAutoDestroy, ParticleRestart>(image);
}

} // namespace Game
