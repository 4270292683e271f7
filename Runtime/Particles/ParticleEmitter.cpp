/*
 * Runs the legacy emitters frame by frame and keeps them in one global list. UpdateAllEmitters
 * gathers the listed instance IDs and calls UpdateFrame, which fills a frame record, emits new
 * particles, then passes the emitter to the animator and the collider. That order matters: the
 * animator ages and moves the particles and grows the bounds that the collider extends further,
 * and it may destroy the emitter, after which no member may be touched. Emission and animation
 * draw from one shared random generator, so the order of draws affects the values later users get.
 */
#include "Runtime/Particles/ParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Misc/CallbackArray.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Mesh/Renderer.h"
#include "Runtime/Particles/ParticleMath.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/RaycastInterface.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"

namespace legacyemitter
{
constexpr UInt32 kLegacySeed = 5;
RandomGenerator s_LegacyRandom(kLegacySeed);
IntrusiveList<ParticleEmitter> s_Emitters;

Transform* TransformOf(const Component& component)
{
    GameObject* go = component.GetGameObject();
    return go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
}

// Removes particle i: the last record takes its place.
void RemoveParticle(LegacyParticleArray& particles, size_t i)
{
    // Constant time, but order is not kept: removing index 1 of four moves record 3 into slot 1.
    // The array must not be empty.
    particles[i] = particles.back();
    particles.pop_back();
}

void SendCollisionMessage(GameObject& receiver, GameObject& other)
{
    MessageData data = MessageData::Pointer(&other, kGameObjectClassID);
    receiver.SendMessageAny(kOnParticleCollision, data);
}
} // namespace legacyemitter

// ---- The component ----

ParticleEmitter::ParticleEmitter(MemLabelId label, int mode) : Component(label, mode), m_ListNode(this) {}

ParticleEmitter::~ParticleEmitter() {}

void ParticleEmitter::InitializeClass()
{
    GetGlobalCallbacks().lists[kDidLoadSceneCallbacks].Register(&ReseedLegacyRandom);
}

void ParticleEmitter::CleanupClass()
{
    GetGlobalCallbacks().lists[kDidLoadSceneCallbacks].Unregister(&ReseedLegacyRandom);
}

RandomGenerator& ParticleEmitter::GetLegacyRandom() { return legacyemitter::s_LegacyRandom; }

void ParticleEmitter::ReseedLegacyRandom() { legacyemitter::s_LegacyRandom.SetSeed(legacyemitter::kLegacySeed); }

void ParticleEmitter::PostLoad(int mode)
{
    Super::PostLoad(mode);
    RefreshListMembership();
}

void ParticleEmitter::Deactivate(int deactivationMode)
{
    Super::Deactivate(deactivationMode);
    m_ListNode.RemoveFromList();
}

void ParticleEmitter::RefreshListMembership()
{
    GameObject* go = GetGameObject();
    const bool listed = go != nullptr && go->IsActive();
    // The IsInList test keeps repeated calls, from PostLoad and SetEmit, from adding the node
    // twice.
    if (listed && !m_ListNode.IsInList())
        legacyemitter::s_Emitters.PushBack(m_ListNode);
    else if (!listed)
        m_ListNode.RemoveFromList();
}

size_t ParticleEmitter::GetListedEmitterCount()
{
    size_t count = 0;
    for (auto* node = legacyemitter::s_Emitters.Front(); node != nullptr; node = legacyemitter::s_Emitters.Next(*node))
        ++count;
    return count;
}

void ParticleEmitter::ResetEmitterPositions()
{
    Transform* transform = m_UseWorldSpace ? legacyemitter::TransformOf(*this) : nullptr;
    m_EmitterPosition = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    m_PreviousEmitterPosition = m_EmitterPosition;
}

void ParticleEmitter::SetEmit(bool emit)
{
    if (m_Emit == emit)
        return;
    m_Emit = emit;
    RefreshListMembership();
    // Movement made while emission was off must not turn into start velocity. The fraction in
    // m_EmissionAccumulator is kept.
    if (emit)
        ResetEmitterPositions();
}

void ParticleEmitter::UpdateAllEmitters()
{
    // A paused or nearly zero frame is skipped whole, since EmitOverTime divides by dt.
    const float dt = GetTimeManager().GetDeltaTime();
    if (dt < 1e-4f)
        return;
    // By instance ID: an animator's auto-destruction may take other listed emitters with its game object.
    std::vector<SInt32> ids;
    for (auto* node = legacyemitter::s_Emitters.Front(); node != nullptr; node = legacyemitter::s_Emitters.Next(*node))
        ids.push_back(node->GetOwner()->GetInstanceID());
    for (SInt32 id : ids)
        if (auto* emitter = dynamic_cast<ParticleEmitter*>(Object::IDToPointer(id)))
            emitter->UpdateFrame(dt);
}

void ParticleEmitter::UpdateFrame(float dt)
{
    GameObject* go = GetGameObject();
    // A disabled emitter stays in the list, but its particles neither age nor move.
    if (go == nullptr || !go->IsActive() || !m_Enabled)
        return;

    ParticleEmitterFrameRecord& frame = m_FrameRecord;
    frame.maxParticleSize = m_MaxParticleSize;
    frame.maxGrownSize = m_MaxParticleSize;
    frame.growthExponent = std::clamp(m_MaxEnergy, 0.0f, 1e20f);
    frame.worldSpace = m_UseWorldSpace;
    frame.emit = m_Emit;
    if (m_Emit)
        frame.emittedBefore = true;
    frame.bounds.Init();

    if (m_Emit)
    {
        // A one-shot emitter emits whenever its array is empty, so without this test a new burst
        // would start in the frame in which the animator is due to destroy the object. Skipping
        // emission leaves the array empty, and UpdateParticleAnimator then takes its destruction
        // branch.
        const bool destructPending = m_Animator != nullptr && m_OneShot && m_Particles.empty() &&
                                     ParticleAnimatorWouldAutoDestruct(*m_Animator, frame);
        if (!destructPending)
            EmitOverTime(dt);
    }
    if (m_Animator != nullptr && UpdateParticleAnimator(*this, *m_Animator, dt))
        return; // the game object, and this emitter with it, is gone
    if (m_Collider != nullptr)
        UpdateWorldParticleCollider(*this, *m_Collider, dt);
    if (m_LegacyRenderer != nullptr)
        m_LegacyRenderer->SetNeedsSceneUpdate(true);
}

void ParticleEmitter::EmitOverTime(float dt)
{
    const float cap = float(kMaxParticles);
    // The most particles that can be alive at once: the burst size, or rate times lifetime. 50 per
    // second living up to 3 seconds gives 150.
    const float wanted = m_OneShot ? std::min(m_MaxEmission, cap) : std::min(m_MaxEmission * m_MaxEnergy, cap);
    const int capacity = std::max(SaturateToInt(std::ceil(wanted)), 0);
    m_Particles.reserve(size_t(capacity));

    const float rate = RangedRandom(legacyemitter::s_LegacyRandom, m_MinEmission, m_MaxEmission);
    int count;
    if (m_OneShot)
    {
        count = m_Particles.empty() ? SaturateToInt(rate) : 0;
    }
    else
    {
        // The fraction carries over to later frames: 60 per second at dt 0.02 adds 1.2, so one
        // particle is emitted and 0.2 stays. The whole part is subtracted before the capacity
        // limit below, so particles refused there are dropped, not saved up.
        m_EmissionAccumulator += dt * rate;
        count = SaturateToInt(m_EmissionAccumulator);
        m_EmissionAccumulator -= float(count);
    }
    // With capacity 150 and 148 alive, at most 2 are added. The result is negative when the
    // settings shrank below the live count; the test before Emit covers that.
    count = std::min(count, capacity - int(m_Particles.size()));

    // Both positions advance even in frames that emit nothing, so their difference spans one frame
    // and matches the 1/dt handed to Emit.
    if (Transform* transform = m_UseWorldSpace ? legacyemitter::TransformOf(*this) : nullptr)
    {
        m_PreviousEmitterPosition = m_EmitterPosition;
        m_EmitterPosition = transform->GetPosition();
    }
    else
    {
        m_PreviousEmitterPosition = m_EmitterPosition = Vector3f(0, 0, 0);
    }
    if (count >= 1)
        Emit(count, 1.0f / dt);
}

void ParticleEmitter::Emit(int count, float inverseDeltaTime)
{
    // Runs before the count is checked, so even a call that adds nothing uses up the pending
    // reset.
    if (m_PositionResetPending)
    {
        ResetEmitterPositions();
        m_PositionResetPending = false;
    }
    const int first = int(m_Particles.size());
    // The sum is taken in 64 bits because a count near INT_MAX would overflow int; a negative
    // count adds nothing.
    const int n = int(std::min<int64_t>(int64_t(first) + std::max(count, 0), kMaxParticles));
    if (n <= first)
        return;
    m_Particles.resize(size_t(n), LegacyParticle{});

    Transform* transform = legacyemitter::TransformOf(*this);
    const Quaternionf rotation = transform != nullptr ? transform->GetRotation() : Quaternionf(0, 0, 0, 1);
    Matrix4x4f emissionMatrix;
    Vector3f velocity;
    if (m_UseWorldSpace)
    {
        if (transform != nullptr)
            m_EmitterPosition = transform->GetPosition();
        QuaternionToMatrix(rotation, emissionMatrix);
        // The emitter's own speed is its movement over the frame: 0.1 units in 0.02 seconds gives
        // 5 units per second, then scaled by m_EmitterVelocityScale.
        velocity = RotateVectorByQuat(rotation, m_LocalVelocity) + m_WorldVelocity +
                   (m_EmitterPosition - m_PreviousEmitterPosition) * inverseDeltaTime * m_EmitterVelocityScale;
    }
    else
    {
        emissionMatrix.SetIdentity();
        // Local particles need their velocity in the emitter's frame, so the world part is turned
        // back by the conjugate, the inverse of a unit rotation.
        velocity = m_LocalVelocity + RotateVectorByQuat(Conjugate(rotation), m_WorldVelocity);
    }
    SetupParticles(m_Particles, velocity, emissionMatrix, first);
}

// ---- Companions ----

bool ParticleAnimatorWouldAutoDestruct(const ParticleAnimatorSettings& animator,
                                       const ParticleEmitterFrameRecord& frame)
{
    // The second case covers an emitter that was switched off without the animator ever having
    // seen a particle.
    return animator.autodestruct && IsWorldPlaying() &&
           (animator.autodestructArmed || (frame.emittedBefore && !frame.emit));
}

bool UpdateParticleAnimator(ParticleEmitter& emitter, ParticleAnimatorSettings& animator, float dt)
{
    LegacyParticleArray& particles = emitter.GetParticles();
    ParticleEmitterFrameRecord& frame = emitter.m_FrameRecord;
    if (particles.empty())
    {
        if (ParticleAnimatorWouldAutoDestruct(animator, frame))
        {
            DestroyObjectChecked(emitter.GetGameObject());
            return true;
        }
        return false;
    }
    animator.autodestructArmed = true;

    if (!animator.stopSimulation)
    {
        Transform* transform = legacyemitter::TransformOf(emitter);
        // The axis must be in the same space as the particle velocities, so whichever part is
        // given in the other space is converted.
        Vector3f axis;
        if (transform == nullptr)
            axis = animator.worldRotationAxis + animator.localRotationAxis;
        else if (frame.worldSpace)
            axis = animator.worldRotationAxis + transform->TransformDirection(animator.localRotationAxis);
        else
            axis = animator.localRotationAxis + transform->InverseTransformDirection(animator.worldRotationAxis);
        // Raising to the power dt makes the result independent of the frame rate: damping 0.25
        // over 0.5 seconds gives 0.5, and two such frames give 0.25.
        const float damping = std::pow(animator.damping, dt);
        const float growth = std::pow(1.0f + animator.sizeGrow, dt);
        RandomGenerator& random = ParticleEmitter::GetLegacyRandom();

        for (size_t i = 0; i < particles.size();)
        {
            LegacyParticle& p = particles[i];
            p.energy -= dt;
            // Written as a negation so that a NaN energy also removes the particle.
            if (!(p.energy > 0.0f))
            {
                legacyemitter::RemoveParticle(particles, i);
                continue; // the moved record is examined next
            }
            if (animator.doesAnimateColor)
            {
                // From c0 at birth to c4 at death; a bad start energy clamps to the ends.
                float k = std::min(4.0f * p.energy / p.startEnergy, 4.0f - 1e-5f);
                if (!(k >= 0.0f))
                    k = 0.0f;
                // k runs from 4 down to 0 over the lifetime. With energy 1.25 of 2, k is 2.5, so
                // index is 2 and w is 128: about halfway between c[2] and c[1]. The limit just
                // under 4 keeps index at 3 or less, so c[3 - index] stays inside the array.
                const int index = int(k);
                const int w = int((k - float(index)) * 255.0f + 0.5f);
                const ColorRGBA32* c = animator.colorAnimation;
                p.color = LerpColorRGBA32(c[4 - index], c[3 - index], UInt32(w));
            }
            // Separate statements fix the draw order x, y, z; C++ leaves the order of evaluation
            // of function arguments open.
            const float ux = random.GetFloat();
            const float uy = random.GetFloat();
            const float uz = random.GetFloat();
            const Vector3f jitter(animator.randomForce.x * dt * (1.0f - 2.0f * ux),
                                  animator.randomForce.y * dt * (1.0f - 2.0f * uy),
                                  animator.randomForce.z * dt * (1.0f - 2.0f * uz));
            const Vector3f newVelocity = damping * p.velocity + animator.force * dt + jitter;
            p.velocity = newVelocity + Cross(axis, newVelocity) * dt;
            p.position += p.velocity * dt;
            p.size *= growth;
            p.rotation += p.angularVelocity * dt;
            frame.bounds.Encapsulate(p.position);
            ++i;
        }
    }
    // Growth over the longest lifetime: size 0.5, sizeGrow 1 and exponent 3 give 0.5 * 8 = 4. This
    // is set even while the simulation is stopped.
    frame.maxGrownSize = frame.maxParticleSize * std::pow(1.0f + animator.sizeGrow, frame.growthExponent);
    return false;
}

void UpdateWorldParticleCollider(ParticleEmitter& emitter, const WorldParticleColliderSettings& collider, float dt)
{
    IRaycast* raycast = GetRaycastInterface();
    if (raycast == nullptr)
        return;
    LegacyParticleArray& particles = emitter.GetParticles();
    ParticleEmitterFrameRecord& frame = emitter.m_FrameRecord;
    // Local-space particles are tested in world space and stored back.
    Transform* transform = frame.worldSpace ? nullptr : legacyemitter::TransformOf(emitter);
    GameObject* emitterObject = emitter.GetGameObject();
    const float minKillSpeedSq = collider.minKillVelocity * collider.minKillVelocity;

    for (size_t i = 0; i < particles.size();)
    {
        LegacyParticle& p = particles[i];
        Vector3f position = transform != nullptr ? transform->TransformPoint(p.position) : p.position;
        Vector3f velocity = transform != nullptr ? transform->TransformDirection(p.velocity) : p.velocity;
        const Vector3f step = velocity * dt;
        const float length = Magnitude(step);
        IRaycastHit hit;
        // The ray starts where the particle stood one step ago and reaches half a size past its
        // present position: step 0.2 and size 0.1 give length 0.25. The length test comes first
        // because the direction divides by it, and its negated form also skips NaN.
        if (!(length >= 1e-5f) ||
            !raycast->Raycast(Ray(position - step, step / length), length + p.size * 0.5f, collider.collidesWith, hit))
        {
            ++i;
            continue;
        }
        // Mirrors the velocity about the surface, then scales it: (3, -4, 0) on normal (0, 1, 0)
        // becomes (3, 4, 0), and factor 0.5 leaves (1.5, 2, 0).
        velocity = collider.bounceFactor * (velocity - 2.0f * Dot(velocity, hit.normal) * hit.normal);
        // Slightly more than half the size, so the particle's edge rests just clear of the
        // surface.
        position = hit.point + hit.normal * (0.51f * p.size);
        p.position = transform != nullptr ? transform->InverseTransformPoint(position) : position;
        p.velocity = transform != nullptr ? transform->InverseTransformDirection(velocity) : velocity;

        if (collider.sendCollisionMessage && emitterObject != nullptr)
        {
            auto* hitCollider = dynamic_cast<Component*>(Object::IDToPointer(hit.colliderInstanceID));
            if (GameObject* hitObject = hitCollider != nullptr ? hitCollider->GetGameObject() : nullptr)
            {
                legacyemitter::SendCollisionMessage(*hitObject, *emitterObject);
                legacyemitter::SendCollisionMessage(*emitterObject, *hitObject);
            }
        }
        p.energy -= collider.collisionEnergyLoss;
        // The speed tested is the one after the bounce: 2.5 gives 6.25, below the 9 of a
        // minKillVelocity of 3, so that particle is removed.
        if (!(p.energy > 0.0f) || SqrMagnitude(velocity) < minKillSpeedSq)
        {
            legacyemitter::RemoveParticle(particles, i);
            continue;
        }
        frame.bounds.Encapsulate(p.position);
        ++i;
    }
}

IMPLEMENT_ABSTRACT_OBJECT_CLASS(ParticleEmitter)
