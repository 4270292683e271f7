/*
 * Keeps a fixed set of copies of one effect template and plays, pauses and stops them by index.
 * The constructor decides from the template whether the pool drives legacy emitters or particle
 * systems and creates the array for that sort; usesEmitters then has to be asked before either
 * array is touched, since the other one is not created. Play takes the next copy in turn, has
 * ApplyParameters set it up, places it and starts it. A plain stop just ends emission, and the
 * copy's own SFXEffectInstance retires it later by deactivating it.
 */
#include "Game/Combat/Effects/SFXPool.h"

#include "Game/Combat/CombatStrings.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Prelude.h"
#include "Platform/Managed/Box.h"
#include "Platform/Managed/String.h"

#include <optional>
#include <string>
#include <utility>

namespace Game {

using managed::Ref;
using VelmoEngine::GameObject;
using VelmoEngine::Vector3;
namespace CS = CombatStrings;

namespace {

// The legacy emitter the object's instance behaviour found when it woke, else the object's own.
Ref<VelmoEngine::ParticleEmitter> SfxPoolEmitterOf(const Ref<GameObject>& object)
{
    if (const Ref<SFXEffectInstance> instance = object->GetComponent<SFXEffectInstance>();
        VelmoEngine::IsSome(instance) && VelmoEngine::IsSome(instance->particleEmitter))
        return instance->particleEmitter;
    // The behaviour's field is filled in its Awake, so a copy that has not woken yet needs this
    // direct lookup.
    const Ref<VelmoEngine::ParticleEmitter> emitter = object->GetComponent<VelmoEngine::ParticleEmitter>();
    return VelmoEngine::IsSome(emitter) ? emitter : nullptr;
}

} // namespace

SFXPool::SFXPool(Ref<GameObject> prefab, int32_t count, bool active)
{
    pool = managed::New<Pool>(prefab, count, active);
    // Returning here leaves instances unset, which get_Count reports as 0, so Play gives -1 and
    // the loops over the whole pool do nothing.
    if (count <= 0 || !VelmoEngine::IsSome(prefab) || pool->get_Size() <= 0)
        return;
    // Decided once from the template and applied to each copy, so the copies must carry the same
    // sort of particle component as it does.
    usesEmitters = VelmoEngine::IsSome(SfxPoolEmitterOf(prefab));
    if (usesEmitters)
        particleEmitters = EmitterArray::Create(count);
    else
        particleSystems = SystemArray::Create(count);
    instances = InstanceArray::Create(count);
    const Ref<Pool::ObjectArray>& objects = pool->get_Objects();
    for (int32_t i = 0; i < count; ++i)
    {
        const Ref<GameObject>& object = (*objects)[i];
        if (usesEmitters)
        {
            (*particleEmitters)[i] = SfxPoolEmitterOf(object);
            if (VelmoEngine::IsSome((*particleEmitters)[i]))
                (*particleEmitters)[i]->set_emit(false);
        }
        else
        {
            (*particleSystems)[i] = object->get_particleSystem();
            if (VelmoEngine::IsSome((*particleSystems)[i]))
                (*particleSystems)[i]->Stop(true);
        }
        (*instances)[i] = object->GetComponent<SFXEffectInstance>();
        if (VelmoEngine::IsSome((*instances)[i]))
            (*instances)[i]->set_Index(i);
    }
    // The template's local position serves as the effect's offset from the requested point. With
    // an x of 0.5, a play at x 10 puts the copy at 10.5, or at 9.5 when mirrored.
    restOffset = prefab->get_transform()->get_localPosition();
    spawnOffset = restOffset;
}

int32_t SFXPool::get_Count() const
{
    return instances && pool ? pool->get_Size() : 0;
}

int32_t SFXPool::Play(Vector3 position, Ref<VelmoEngine::Transform> parent, Ref<managed::Hashtable> table, bool loop)
{
    if (get_Count() <= 0)
        return -1;
    // Read before GetNext, as it has to be the index of the copy handed out; the component arrays
    // are reached with it below.
    const int32_t index = pool->get_Index();
    const Ref<GameObject> object = pool->GetNext();
    // A refused table ends the play before the copy is activated or moved, though its turn in the
    // pool has been used.
    if (!ApplyParameters(index, std::move(table)) || !VelmoEngine::IsSome(object))
        return -1;
    object->SetActive(true);
    const Ref<VelmoEngine::Transform> transform = object->get_transform();
    // Detached first to be free of the parent from an earlier play or release, then placed, then
    // attached with its world position kept. Without a parent the copy stays at the scene root.
    transform->set_parent(nullptr);
    transform->set_position(Vector3::op_Addition(position, spawnOffset));
    transform->set_parent(VelmoEngine::IsSome(parent) ? parent : nullptr);
    if (usesEmitters)
    {
        if (const Ref<VelmoEngine::ParticleEmitter>& emitter = (*particleEmitters)[index]; VelmoEngine::IsSome(emitter))
            emitter->set_emit(true);
    }
    else if (const Ref<VelmoEngine::ParticleSystem>& system = (*particleSystems)[index]; VelmoEngine::IsSome(system))
    {
        // Set on each play, since the copy would otherwise keep the loop flag of its previous one.
        system->set_loop(loop);
        system->Play(true);
    }
    return index;
}

namespace {

// Reads a float entry; an absent or null one is none, one of another type a failure.
bool SfxPoolFloatEntry(const Ref<managed::Hashtable>& table, std::string_view key, std::optional<float>& out)
{
    const Ref<managed::Object> value = table->Get(managed::String::FromUtf8(key));
    if (!value)
        return true;
    out = managed::Unbox<float>(value);
    if (out)
        return true;
    VelmoEngine::Debug::LogError(std::string(CS::kSfxBadParameter) + std::string(key));
    return false;
}

} // namespace

bool SFXPool::ApplyParameters(int32_t index, Ref<managed::Hashtable> table)
{
    // An emitter pool takes no parameters: it plays as if no table were given, and its offset is
    // not mirrored.
    if (usesEmitters || !table || !InRange(index))
        return true;
    // The entries are read and checked before the first one is applied, so a bad one leaves the
    // system and the offset as they were.
    std::optional<float> size, lifetime, rotation;
    if (!SfxPoolFloatEntry(table, CS::kSfxKeyStartSize, size) ||
        !SfxPoolFloatEntry(table, CS::kSfxKeyStartLifetime, lifetime) ||
        !SfxPoolFloatEntry(table, CS::kSfxKeyStartRotation, rotation))
        return false;
    std::optional<int32_t> space;
    if (const Ref<managed::Object> value = table->Get(managed::String::FromUtf8(CS::kSfxKeySimulationSpace)))
    {
        space = managed::Unbox<int32_t>(value);
        if (!space)
        {
            VelmoEngine::Debug::LogError(std::string(CS::kSfxBadParameter) + std::string(CS::kSfxKeySimulationSpace));
            return false;
        }
    }
    bool mirror = false;
    if (const Ref<managed::Object> value = table->Get(managed::String::FromUtf8(CS::kSfxKeyMirror)))
    {
        const std::optional<bool> flag = managed::Unbox<bool>(value);
        if (!flag)
        {
            VelmoEngine::Debug::LogError(std::string(CS::kSfxBadParameter) + std::string(CS::kSfxKeyMirror));
            return false;
        }
        mirror = *flag;
    }
    if (const Ref<VelmoEngine::ParticleSystem>& system = (*particleSystems)[index]; VelmoEngine::IsSome(system))
    {
        // A missing entry leaves the value an earlier play gave this copy, not the template's, so
        // a caller that depends on a certain size has to give it each time.
        if (size)
            system->set_startSize(*size);
        if (lifetime)
            system->set_startLifetime(*lifetime);
        if (rotation)
            system->set_startRotation(*rotation);
        if (space)
            system->set_simulationSpace(*space);
    }
    // The offset is the pool's: it stays until the next play that brings a table.
    spawnOffset.x = mirror ? -restOffset.x : restOffset.x;
    return true;
}

void SFXPool::Stop(int32_t index, bool immediate)
{
    if (!InRange(index))
    {
        VelmoEngine::Debug::LogWarning(std::string(CS::kSfxStopIndex) + std::to_string(index));
        return;
    }
    const Ref<GameObject> object = GetInstanceObject(index);
    // Idle copies are inactive, so StopAll passes over them and does not release them again.
    if (!VelmoEngine::IsSome(object) || !object->get_activeInHierarchy())
        return;
    if (usesEmitters)
    {
        if (const Ref<VelmoEngine::ParticleEmitter>& emitter = (*particleEmitters)[index]; VelmoEngine::IsSome(emitter))
            emitter->set_emit(false);
    }
    else
    {
        const Ref<VelmoEngine::ParticleSystem>& system = (*particleSystems)[index];
        if (!VelmoEngine::IsSome(system) || !system->IsAlive(true))
            return;
        system->Stop(true);
    }
    // Without immediate the copy stays active: its Update releases it once the particles are gone,
    // or, for an emitter, as soon as it sees emission off.
    if (immediate)
        if (const Ref<SFXEffectInstance> instance = GetInstance(index); VelmoEngine::IsSome(instance))
            instance->Release();
}

void SFXPool::Pause(int32_t index, bool withChildren)
{
    if (!InRange(index))
    {
        VelmoEngine::Debug::LogWarning(std::string(CS::kSfxPauseIndex) + std::to_string(index));
        return;
    }
    const Ref<GameObject> object = GetInstanceObject(index);
    if (!VelmoEngine::IsSome(object) || !object->get_activeInHierarchy())
        return;
    // A system is paused just when it is playing, so a finished or already paused one keeps its
    // state.
    if (usesEmitters)
    {
        if (const Ref<VelmoEngine::ParticleEmitter>& emitter = (*particleEmitters)[index]; VelmoEngine::IsSome(emitter))
            emitter->set_emit(false);
    }
    else if (const Ref<VelmoEngine::ParticleSystem>& system = (*particleSystems)[index];
             VelmoEngine::IsSome(system) && system->get_isPlaying())
        system->Pause(withChildren);
}

void SFXPool::Resume(int32_t index, bool withChildren)
{
    if (!InRange(index))
    {
        VelmoEngine::Debug::LogWarning(std::string(CS::kSfxStopIndex) + std::to_string(index));
        return;
    }
    const Ref<GameObject> object = GetInstanceObject(index);
    if (!VelmoEngine::IsSome(object) || !object->get_activeInHierarchy())
        return;
    // A system is played just from the paused state; without that test, resuming would restart an
    // effect that had already finished.
    if (usesEmitters)
    {
        if (const Ref<VelmoEngine::ParticleEmitter>& emitter = (*particleEmitters)[index]; VelmoEngine::IsSome(emitter))
            emitter->set_emit(true);
    }
    else if (const Ref<VelmoEngine::ParticleSystem>& system = (*particleSystems)[index];
             VelmoEngine::IsSome(system) && system->get_isPaused())
        system->Play(withChildren);
}

void SFXPool::StopAll(bool immediate)
{
    for (int32_t i = 0; i < get_Count(); ++i)
        Stop(i, immediate);
}

void SFXPool::PauseAll(bool withChildren)
{
    for (int32_t i = 0; i < get_Count(); ++i)
        Pause(i, withChildren);
}

void SFXPool::ResumeAll(bool withChildren)
{
    for (int32_t i = 0; i < get_Count(); ++i)
        Resume(i, withChildren);
}

bool SFXPool::IsPlaying(int32_t index) const
{
    // An emitter pool has no systems to ask: its instances answer from their emission switch.
    if (!InRange(index))
        return false;
    if (usesEmitters)
    {
        const Ref<VelmoEngine::ParticleEmitter>& emitter = (*particleEmitters)[index];
        const Ref<GameObject> object = GetInstanceObject(index);
        return VelmoEngine::IsSome(emitter) && VelmoEngine::IsSome(object) && object->get_activeInHierarchy() &&
               emitter->get_emit();
    }
    const Ref<VelmoEngine::ParticleSystem>& system = (*particleSystems)[index];
    return VelmoEngine::IsSome(system) && system->get_isPlaying();
}

bool SFXPool::IsAlive(int32_t index) const
{
    if (!InRange(index))
        return false;
    // For an emitter, particles still in the air are not looked at: once emission is off, the copy
    // no longer counts as alive.
    if (usesEmitters)
        return IsPlaying(index);
    const Ref<VelmoEngine::ParticleSystem>& system = (*particleSystems)[index];
    return VelmoEngine::IsSome(system) && system->IsAlive(true);
}

void SFXPool::AddFinishedHandler(int32_t kind, int32_t index, Ref<SFXFinishedHandler> handler)
{
    (void)kind;
    if (const Ref<SFXEffectInstance> instance = GetInstance(index); VelmoEngine::IsSome(instance))
        instance->AddFinishedHandler(std::move(handler));
}

void SFXPool::RemoveFinishedHandler(int32_t kind, int32_t index, Ref<SFXFinishedHandler> handler)
{
    (void)kind;
    if (const Ref<SFXEffectInstance> instance = GetInstance(index); VelmoEngine::IsSome(instance))
        instance->RemoveFinishedHandler(std::move(handler));
}

void SFXPool::AddReleasedHandler(int32_t kind, int32_t& slot, Ref<managed::Object> owner,
                                 Ref<SFXReleasedHandler> handler)
{
    (void)kind;
    // The variable serves twice: its value picks the instance now, and its address is stored for
    // the handler to use at release. With 3 in it the subscription goes to instance 3, and stays
    // there if the variable changes later.
    if (const Ref<SFXEffectInstance> instance = GetInstance(slot); VelmoEngine::IsSome(instance))
        instance->AddReleasedHandler(slot, std::move(owner), std::move(handler));
}

void SFXPool::RemoveReleasedHandler(int32_t kind, int32_t& slot, Ref<SFXReleasedHandler> handler)
{
    (void)kind;
    // The value is read again here, so the variable must still hold the index it had when
    // subscribing; otherwise another instance is searched and the subscription stays.
    if (const Ref<SFXEffectInstance> instance = GetInstance(slot); VelmoEngine::IsSome(instance))
        instance->RemoveReleasedHandler(slot, std::move(handler));
}

Ref<SFXPool::ObjectArray> SFXPool::GetInstanceObjects() const
{
    // The array is new on each call, so a caller that changes its entries does not disturb the
    // pool; the objects themselves are shared.
    const int32_t count = get_Count();
    Ref<ObjectArray> objects = ObjectArray::Create(count);
    for (int32_t i = 0; i < count; ++i)
        (*objects)[i] = (*pool->get_Objects())[i];
    return objects;
}

Ref<GameObject> SFXPool::GetInstanceObject(int32_t index) const
{
    if (!InRange(index))
        return nullptr;
    const Ref<GameObject>& object = (*pool->get_Objects())[index];
    return VelmoEngine::IsSome(object) ? object : nullptr;
}

Ref<SFXEffectInstance> SFXPool::GetInstance(int32_t index) const
{
    if (!InRange(index))
        return nullptr;
    const Ref<SFXEffectInstance>& instance = (*instances)[index];
    // An entry that fails IsSome is given back as plain null, so callers can rely on a simple null
    // test, as the manager's FinishInstance does.
    return VelmoEngine::IsSome(instance) ? instance : nullptr;
}

} // namespace Game
