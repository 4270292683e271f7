/*
 * Runs the particle systems' life cycle, play control and frame updates around one shared update
 * list. BeginUpdateAll prepares the listed systems on the calling thread, shares out the ray
 * budget and starts a job per system. SyncJobs waits for the jobs still running and hands the
 * listed systems to FinishUpdate; EndUpdateAll then sends collision messages and drops systems
 * that have run dry. Code that changes what a job may be reading calls SyncJobs first, as PostLoad
 * and Deactivate do. SimulateFrame takes a single system through the same prepare, update and
 * finish stages without a job.
 */
#include "Runtime/Particles/ParticleSystem.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Particles/ParticleSettings.h"
#include "Runtime/Particles/ParticleSystemUtils.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/PhysicsInterface.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"

namespace particlecycle
{
// Shortest frame that is simulated, in seconds. It also keeps the emitter velocity in
// PrepareUpdate from being divided by zero or nearly zero.
constexpr float kMinFrameDeltaTime = 1e-4f;
constexpr size_t kUpdateListCapacity = 32;

struct UpdateCycle
{
    // Raw pointers, not owned. Entry i has m_UpdateListIndex == i, and the order is not stable,
    // because a removal moves the last entry.
    dynamic_array<ParticleSystem*> list{kMemParticles};
    // Means that listed systems are still owed their FinishUpdate. It is set even when every
    // update ran on the calling thread and no group is open.
    bool jobsInFlight = false;
    SInt32 groupA = -1; // systems with a ray budget, waited for in BeginUpdateAll
    SInt32 groupB = -1; // all others, waited for in SyncJobs
};

UpdateCycle& Cycle()
{
    static UpdateCycle cycle;
    return cycle;
}

float FrameDeltaTime()
{
    // Without a time manager the result is 0, so BeginUpdateAll returns before it prepares
    // anything.
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

// Both notices rebuild or drop the shape cache a job may be reading.
void OnDidModifyMeshMessage(Object& receiver, int, MessageData&)
{
    ParticleSystem::SyncJobs();
    static_cast<ParticleSystem&>(receiver).GetShapeModule().BuildMeshData();
}

void OnDidModifyMeshDeleteMessage(Object& receiver, int, MessageData&)
{
    ParticleSystem::SyncJobs();
    static_cast<ParticleSystem&>(receiver).GetShapeModule().OnMeshDeleted();
}

int CountAsInt(size_t count)
{
    // Clamped because a plain narrowing of a larger count could come out negative and spoil the
    // budget arithmetic.
    return count > size_t(INT_MAX) ? INT_MAX : int(count);
}

// Gives to the optional arrays of `to` what `from` has, so copies between them stay in bounds.
void MatchOptionalArrays(ParticleSystemParticles& to, const ParticleSystemParticles& from)
{
    if (from.usesAxisOfRotation && !to.usesAxisOfRotation)
        to.SetUsesAxisOfRotation();
    // Arrays are only added, never taken away: a target that already has more than the source
    // keeps them.
    if (from.usesAngularVelocity && !to.usesAngularVelocity)
        to.SetUsesAngularVelocity();
    if (from.numEmitAccumulators > to.numEmitAccumulators)
        to.SetNumEmitAccumulators(from.numEmitAccumulators);
}
} // namespace particlecycle
using namespace particlecycle;

// True on a thread while it is inside UpdateJob. That includes the calling thread when
// BeginUpdateAll has to run an update itself.
thread_local bool g_InParticleUpdateJob = false;

ParticleSystem::ParticleSystem(MemLabelId label, int mode) : Component(label, mode), m_ShapeModule(this) {}

ParticleSystem::~ParticleSystem()
{
    // A job may still read this system, or a finishing one emit into it.
    if (Cycle().jobsInFlight)
        SyncJobs();
    // The list does not own its systems, so an entry left behind would dangle.
    RemoveFromUpdateList();
}

void ParticleSystem::InitializeClass()
{
    Cycle().list.reserve(kUpdateListCapacity);
    RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, &OnDidModifyMeshDeleteMessage, kMessageParameterNone);
    RegisterMessageHandler(kClassID, kOnDidModifyMesh, &OnDidModifyMeshMessage, kMessageParameterNone);
}

void ParticleSystem::CleanupClass()
{
    SyncJobs();
    UpdateCycle& cycle = Cycle();
    // With the index at -1, a system destroyed after this point returns early from
    // RemoveFromUpdateList instead of searching a list that is gone.
    for (ParticleSystem* system : cycle.list)
        system->m_UpdateListIndex = -1;
    dynamic_array<ParticleSystem*> empty(kMemParticles);
    cycle.list.swap(empty);
}

bool ParticleSystem::HasActiveGameObject() const
{
    GameObject* go = GetGameObject();
    return go != nullptr && go->IsActive();
}

ParticleSystemRenderer* ParticleSystem::GetRenderer() const
{
    GameObject* go = GetGameObject();
    return go != nullptr ? static_cast<ParticleSystemRenderer*>(go->QueryComponent(kParticleSystemRendererClassID))
                         : nullptr;
}

// ---- Life cycle ----

void ParticleSystem::PostLoad(int mode)
{
    // It may run mid-frame (activation, animated properties): the shape cache, the
    // seeds and the sub-emitter targets a prewarm writes must not be in a job's hands.
    SyncJobs();
    Super::PostLoad(mode);
    // Stays 0 when the user gave a seed, so that no automatic seed is used up for a system that
    // does not need one.
    m_AutomaticSeed = m_ReadOnlyState.randomSeed != 0 ? 0 : NextAutomaticRandomSeed();
    m_InitialModule.ResetSeed(m_ReadOnlyState, m_AutomaticSeed);
    // Its own re-seed takes this system's automatic seed.
    m_ShapeModule.PostLoad(*this, m_ReadOnlyState);

    GameObject* go = GetGameObject();
    if (go == nullptr || mode == 0 || !go->IsActive())
        return;
    if (Transform* transform = static_cast<Transform*>(go->GetTransformComponent()))
    {
        // Stored before Play, since a prewarm simulates from these matrices. PrepareUpdate also
        // takes the emitter's previous position from here, so a stale matrix would show up as a
        // burst of emitter velocity.
        m_State.localToWorld = transform->GetLocalToWorldMatrixNoScale();
        m_State.worldToLocal = transform->GetWorldToLocalMatrixNoScale();
    }
    m_State.invalidateProcedural = false;
    if (IsWorldPlaying() && m_ReadOnlyState.playOnAwake && mode != 16)
        Play(true);
    // Play may have listed the system already; a second AddToUpdateList does nothing. The particle
    // count matters too, because a system that is not playing can still hold particles.
    if (GetParticleCount() != 0 || m_State.playing)
        AddToUpdateList();
}

void ParticleSystem::ResetSeeds()
{
    // One automatic seed per system: two unseeded systems get consecutive seeds.
    m_AutomaticSeed = m_ReadOnlyState.randomSeed != 0 ? 0 : NextAutomaticRandomSeed();
    m_InitialModule.ResetSeed(m_ReadOnlyState, m_AutomaticSeed);
    m_ShapeModule.ResetSeed(m_ReadOnlyState);
}

// Gives the game object a renderer when it has none and empties the new renderer's first material
// slot. If the component can't be added, the error is logged and the system goes on without a
// renderer.
void ParticleSystem::ContextualReset()
{
    GameObject* go = GetGameObject();
    if (go == nullptr || go->QueryComponent(kParticleSystemRendererClassID) != nullptr)
        return;
    EngineString error;
    Component* added = AddComponent(*go, kParticleSystemRendererClassID, nullptr, &error);
    if (added == nullptr)
    {
        LogString(error.c_str());
        return;
    }
    ParticleSystemRenderer& renderer = *static_cast<ParticleSystemRenderer*>(added);
    if (renderer.GetMaterialCount() > 0)
        renderer.SetMaterial(PPtr<Material>(), 0);
}

void ParticleSystem::Deactivate(int deactivationMode)
{
    Super::Deactivate(deactivationMode);
    // The jobs must be done before Clear resizes the arrays they write. The two flags come before
    // Clear as well, because it ends playback only when stopEmitting is set.
    SyncJobs();
    m_State.stopped = true;
    m_State.stopEmitting = true;
    Clear(false);
    RemoveFromUpdateList();
}

// ---- Play control ----

void ParticleSystem::Play(bool autoPrewarm)
{
    if (!HasActiveGameObject())
        return;
    ParticleSystemState& state = m_State;
    if (state.isSubEmitter)
    {
        if (state.playing)
            return;
        state.playing = true;
        state.stopped = true;
        AddToUpdateList();
        return;
    }
    state.stopEmitting = false;
    state.playing = true;
    if (state.stopped)
    {
        // Prewarm and start delay exclude each other: a prewarmed system leaves delayT alone, even
        // when autoPrewarm is false and no prewarm runs.
        if (m_ReadOnlyState.prewarm)
        {
            if (autoPrewarm)
                AutoPrewarm();
        }
        else
        {
            state.delayT = m_ReadOnlyState.startDelay;
        }
        state.playing = true;
        state.t = 0.0f;
        state.numLoops = 0;
        state.accumulatedDt = 0.0f;
        state.invalidateProcedural = false;
        state.emissionState = ParticleEmissionState();
    }
    // A system that is still culled goes to Cull and does not join the update list here.
    if (state.culled && IsCullable())
    {
        Cull();
        return;
    }
    AddToUpdateList();
}

// Ends emission but leaves the particles and the playing flag alone, so the particles live out
// their time. EndUpdateAll clears the flag and drops the system once the count reaches 0.
void ParticleSystem::Stop()
{
    m_State.stopped = true;
    m_State.stopEmitting = true;
}

void ParticleSystem::Pause()
{
    m_State.playing = false;
    // Playing and stopped both false is the state IsPaused tests for. It also makes Play skip its
    // restart block, so time, loop count and emission state carry on from where they were.
    m_State.stopped = false;
    RemoveFromUpdateList();
}

void ParticleSystem::Clear(bool updateBounds)
{
    m_Particles.Resize(0);
    m_IncomingParticles.Resize(0);
    m_State.proceduralEmissions.clear();
    // A system that still emits stays in the list and fills up again; one told to stop has nothing
    // left to simulate and leaves at once.
    if (m_State.stopEmitting)
    {
        m_State.playing = false;
        RemoveFromUpdateList();
    }
    if (updateBounds)
    {
        // Bounds are recomputed for the emptied arrays, then FinishUpdate passes the new box to
        // the renderer.
        UpdateBounds(m_Particles, m_State);
        FinishUpdate();
    }
}

bool ParticleSystem::IsAlive() const
{
    // A paused system counts as alive even without particles, because Pause clears the stopped
    // flag.
    return m_State.playing || !m_State.stopped || GetParticleCount() != 0;
}

bool ParticleSystem::IsPaused() const
{
    return !m_State.playing && !m_State.stopped;
}

bool ParticleSystem::IsPlaying() const
{
    return m_State.playing;
}

// ---- The frame cycle ----

SInt32 ParticleSystem::UpdateJob(void* data)
{
    ParticleSystem& system = *static_cast<ParticleSystem*>(data);
    // Must be reset before returning: the thread goes on to other work, and a flag left set would
    // make that work look like part of an update.
    g_InParticleUpdateJob = true;
    system.UpdateSystem(system.m_Particles, system.m_JobDeltaTime, false, false, system.m_RayBudget);
    g_InParticleUpdateJob = false;
    return 0;
}

void ParticleSystem::BeginUpdateAll()
{
    // A frame whose end was skipped must not leave its groups in use.
    SyncJobs();
    const float dt = FrameDeltaTime();
    // Leaves before jobsInFlight is set, so a skipped frame owes no FinishUpdate.
    if (dt < kMinFrameDeltaTime)
        return;
    UpdateCycle& cycle = Cycle();
    dynamic_array<ParticleSystem*>& list = cycle.list;
    // Removal moves the last entry into the slot, which is examined next.
    for (size_t i = 0; i < list.size();)
    {
        ParticleSystem& system = *list[i];
        if (!system.HasActiveGameObject())
        {
            system.RemoveFromUpdateList();
            continue;
        }
        // Has to precede PrepareUpdate, which reserves the queue for sub-emissions only for a
        // threaded update.
        system.m_State.threadedUpdate = true;
        system.PrepareUpdate(dt, false);
        ++i;
    }
    cycle.jobsInFlight = true;
    DistributeRaycastBudget();

    // Groups are opened with their job counts, so the counting has to follow
    // DistributeRaycastBudget, which settles m_RayCaster. With 5 systems of which 2 cast rays, the
    // groups get 2 and 3 jobs; an empty group is not opened.
    SInt32 countA = 0;
    for (ParticleSystem* system : list)
        countA += system->m_RayCaster ? 1 : 0;
    const SInt32 countB = SInt32(list.size()) - countA;
    JobScheduler* scheduler = GetJobScheduler();
    cycle.groupA = scheduler != nullptr && countA > 0 ? scheduler->BeginGroup(countA) : -1;
    cycle.groupB = scheduler != nullptr && countB > 0 ? scheduler->BeginGroup(countB) : -1;
    for (ParticleSystem* system : list)
    {
        system->m_JobDeltaTime = dt;
        const SInt32 group = system->m_RayCaster ? cycle.groupA : cycle.groupB;
        // Without a scheduler or a free group the update runs here.
        if (group < 0 || !scheduler->SubmitJob(group, &ParticleSystem::UpdateJob, system, nullptr))
            UpdateJob(system);
    }
    // Updates that cast rays end before this function returns. The others may run on until the
    // next SyncJobs.
    if (cycle.groupA >= 0)
    {
        scheduler->WaitForGroup(cycle.groupA);
        cycle.groupA = -1;
    }
}

void ParticleSystem::SyncJobs()
{
    UpdateCycle& cycle = Cycle();
    if (!cycle.jobsInFlight)
        return;
    if (cycle.groupB >= 0)
    {
        if (JobScheduler* scheduler = GetJobScheduler())
            scheduler->WaitForGroup(cycle.groupB);
        cycle.groupB = -1;
    }
    // Cleared first: FinishUpdate reaches code that syncs again.
    cycle.jobsInFlight = false;
    if (FrameDeltaTime() < kMinFrameDeltaTime)
        return;
    // Systems that sub-emissions start now join the list without an update of theirs to finish.
    const size_t count = cycle.list.size();
    // The second bound is for a list that gets shorter while systems are being finished.
    for (size_t i = 0; i < count && i < cycle.list.size(); ++i)
        cycle.list[i]->FinishUpdate();
}

bool ParticleSystem::AreJobsInFlight()
{
    return Cycle().jobsInFlight;
}

void ParticleSystem::EndUpdateAll()
{
    SyncJobs();
    dynamic_array<ParticleSystem*>& list = Cycle().list;

    // A message handler may destroy, pause or play systems: walk a snapshot, each re-resolved.
    dynamic_array<SInt32> ids(kMemTempAlloc);
    ids.reserve(list.size());
    for (ParticleSystem* system : list)
        ids.push_back(system->GetInstanceID());
    for (SInt32 id : ids)
    {
        // A system destroyed by an earlier handler is looked up by ID, not through a dangling
        // pointer. The class check covers an ID that now belongs to some other kind of object.
        Object* object = Object::IDToPointer(id);
        if (object == nullptr || object->GetCachedClassID() != kParticleSystemClassID)
            continue;
        ParticleSystem& system = *static_cast<ParticleSystem*>(object);
        // An index below 0 means that an earlier handler paused or otherwise unlisted this system,
        // which then gets no messages.
        if (system.m_UpdateListIndex < 0 || !system.HasActiveGameObject() ||
            !system.m_CollisionModule.collisionMessages)
            continue;
        system.m_Particles.collisionEvents.Swap();
        system.m_Particles.collisionEvents.SendMessages(system);
    }

    for (size_t i = 0; i < list.size();)
    {
        ParticleSystem& system = *list[i];
        // Both flags are needed: a system with no particles that may still emit, for instance
        // during its start delay, has to stay listed. After a removal, i is kept because another
        // entry has moved into the slot.
        if (system.GetParticleCount() == 0 && system.m_State.playing && system.m_State.stopEmitting)
        {
            system.m_State.playing = false;
            system.RemoveFromUpdateList();
            continue;
        }
        ++i;
    }
}

// Decides per listed system whether its update casts rays this frame and how many. Quality 0 or
// below is served outside the shared budget; higher values divide particleRaycastBudget in two
// passes, an even share first and then the remainder in list order.
void ParticleSystem::DistributeRaycastBudget()
{
    dynamic_array<ParticleSystem*>& list = Cycle().list;
    int sharing = 0;
    for (ParticleSystem* system : list)
    {
        const CollisionModule& collision = system->m_CollisionModule;
        if (collision.quality != system->m_CollisionQualitySeen)
        {
            system->m_CollisionQualitySeen = collision.quality;
            // Quality 2 casts in one frame out of five: the countdown is 4, 3, 2, 1, 0, and rays
            // are cast at 0. A system that has just switched to it therefore waits four frames
            // first. Other qualities have interval 0 and cast every frame.
            system->m_RayCastInterval = collision.quality == 2 ? 4 : 0;
            system->m_RayCastCountdown = system->m_RayCastInterval;
        }
        // Cleared for each system, since one that doesn't cast this frame must not keep last
        // frame's budget or end up in the ray-casting group.
        system->m_RayBudget = 0;
        system->m_SharesRayBudget = false;
        system->m_RayCaster = false;
        const bool worldNow = system->HasActiveGameObject() && collision.enabled &&
                              collision.type == kCollisionWorld && system->m_RayCastCountdown == 0;
        if (!worldNow)
            continue;
        // Below 0 reads as 0, as in the module: a ray per particle, budget or none, so a
        // ray-caster even while it has no particles yet (its job emits, then casts).
        if (collision.quality <= 0)
        {
            system->m_RayBudget = CountAsInt(system->GetParticleCount());
            system->m_RayCaster = true;
        }
        else
        {
            system->m_SharesRayBudget = true;
            ++sharing;
        }
    }

    if (sharing > 0)
    {
        int budget = std::max(0, GetParticleSettings().particleRaycastBudget);
        // With a budget of 256 and three systems of 10, 100 and 300 particles, the share is 85.
        // The first pass grants 10, 85 and 85, leaving 76; the second adds 15 and then 61, for 10,
        // 100 and 146, which makes 256 again.
        const int share = std::max(0, budget / sharing);
        for (ParticleSystem* system : list)
        {
            if (!system->m_SharesRayBudget)
                continue;
            system->m_RayBudget = std::min(share, CountAsInt(system->GetParticleCount()));
            budget = std::max(0, budget - system->m_RayBudget);
        }
        for (ParticleSystem* system : list)
        {
            if (!system->m_SharesRayBudget)
                continue;
            const int extra = std::min(CountAsInt(system->GetParticleCount()) - system->m_RayBudget, budget);
            budget -= extra;
            system->m_RayBudget += extra;
            // The share is 0 when more systems compete than there are rays. The remainder then
            // goes to the first in the list, and those left with 0 update in the other group
            // without rays.
            system->m_RayCaster = system->m_RayBudget > 0;
        }
    }

    for (ParticleSystem* system : list)
        system->m_RayCastCountdown =
            system->m_RayCastCountdown == 0 ? system->m_RayCastInterval : system->m_RayCastCountdown - 1;
}

size_t ParticleSystem::GetUpdateListCount()
{
    return Cycle().list.size();
}

ParticleSystem* ParticleSystem::GetUpdateListEntry(size_t index)
{
    const dynamic_array<ParticleSystem*>& list = Cycle().list;
    return index < list.size() ? list[index] : nullptr;
}

void ParticleSystem::AddToUpdateList()
{
    // Makes repeated calls harmless; a second entry would break the rule that a system's index
    // names its one slot.
    if (m_UpdateListIndex >= 0)
        return;
    dynamic_array<ParticleSystem*>& list = Cycle().list;
    m_UpdateListIndex = int(list.size());
    list.push_back(this);
}

void ParticleSystem::RemoveFromUpdateList()
{
    if (m_UpdateListIndex < 0)
        return;
    dynamic_array<ParticleSystem*>& list = Cycle().list;
    const size_t index = size_t(m_UpdateListIndex);
    m_UpdateListIndex = -1;
    // The list may already be gone at exit.
    if (index >= list.size() || list[index] != this)
        return;
    // The last entry fills the gap, so nothing else shifts: removing B from A, B, C, D leaves A,
    // D, C, with D's index now 1. When the system is itself the last entry, its index must stay
    // -1.
    ParticleSystem* last = list.back();
    list[index] = last;
    last->m_UpdateListIndex = last == this ? -1 : int(index);
    list.pop_back();
}

// ---- One system's update ----

void ParticleSystem::PrepareUpdate(float dt, bool fixedStep)
{
    ParticleSystemState& state = m_State;
    // Read before the matrix is replaced below. An emitter that went from x = 1 to x = 3 in 0.5 s
    // gets a velocity of 4 along x.
    const Vector3f previousPosition = state.localToWorld.GetPosition();
    GameObject* go = GetGameObject();
    if (Transform* transform = go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr)
    {
        state.localToWorld = transform->GetLocalToWorldMatrixNoScale();
        state.worldToLocal = transform->GetWorldToLocalMatrixNoScale();
        state.emitterScale = transform->GetLossyScale();
    }
    // When the system isn't playing or the step is too short, the previous velocity is kept.
    // Particles that move with the transform get zero, as they already follow the emitter.
    if (state.playing && dt > kMinFrameDeltaTime)
        state.emitterVelocity = m_ReadOnlyState.moveWithTransform
                                    ? Vector3f(0.0f, 0.0f, 0.0f)
                                    : (state.localToWorld.GetPosition() - previousPosition) / dt;

    // Done before the update, so particles that arrived since the last one are simulated in this
    // step.
    MergeIncomingParticles();
    CacheRendererSettings();
    // Taken once: the job reads no global, and every sub-step sees the same value.
    IPhysics* physics = GetIPhysics();
    state.worldGravity = physics != nullptr ? physics->GetGravity() : Vector3f();
    state.hasWorldGravity = true;

    ParticleSystemRenderer* renderer = GetRenderer();
    if (renderer != nullptr && renderer->m_RenderMode == kParticleRenderMesh)
        ParticleSystemRenderer::SetUsesAxisOfRotationBelow(*this, true);
    // Optional arrays are set up here, before the update that works on them starts.
    if (m_RotationModule.enabled || m_RotationBySpeedModule.enabled)
        SetUsesAngularVelocity();
    if (m_SubModule.enabled)
    {
        const int birth = m_SubModule.GetSubEmitterCount(kSubEmitterBirth);
        if (birth > 0)
        {
            // One accumulator per birth sub-emitter, in both stores, so that a later merge finds
            // matching arrays.
            m_Particles.SetNumEmitAccumulators(birth);
            m_IncomingParticles.SetNumEmitAccumulators(birth);
        }
    }

    const int targets = InitSubEmitters();
    if (state.threadedUpdate)
    {
        // The product is computed in long long and cut to 0..1024: 3 targets at 20 emissions
        // reserve 60 entries, 10 at 500 reserve 1024 instead of 5000.
        const long long perStep = targets > 0 ? EstimateSubEmissionsPerStep(dt, fixedStep) : 0;
        const long long capacity = std::min<long long>(std::max<long long>(0, targets * perStep), 1024);
        state.pendingSubEmissions.clear();
        state.pendingSubEmissions.reserve(size_t(capacity));
    }

    // Planes and wind zones are built for this one update; FinishUpdate frees both.
    if (m_CollisionModule.enabled)
        m_CollisionModule.PreparePlanes(m_ReadOnlyState, state);
    if (m_ExternalForcesModule.enabled)
        m_ExternalForcesModule.BuildWindZones(state);
}

void ParticleSystem::FinishUpdate()
{
    // Queued sub-emissions are processed before the per-update data is freed, and the merge comes
    // before the bounds. Clear calls this without a PrepareUpdate, so each step here has to cope
    // with nothing having been prepared.
    if (!m_State.pendingSubEmissions.empty())
        ProcessPendingSubEmissions();
    m_State.FreePerUpdateData();
    m_State.hasWorldGravity = false;
    CollisionModule::FreePlanes(m_State);
    ExternalForcesModule::FreeWindZones(m_State);
    MergeIncomingParticles();

    if (ParticleSystemRenderer* renderer = GetRenderer())
    {
        AABB box;
        ParticleSystemRenderer::CombineBounds(*this, box, true);
        renderer->SetLocalAABB(box);
    }
}

void ParticleSystem::SimulateFrame(float dt, bool fixedStep, bool procedural, int rayBudget)
{
    // Must be set before PrepareUpdate reads it: with no job involved, no sub-emission queue is
    // reserved. The ray budget comes from the caller, not from DistributeRaycastBudget.
    m_State.threadedUpdate = false;
    PrepareUpdate(dt, fixedStep);
    UpdateSystem(m_Particles, dt, fixedStep, procedural, rayBudget);
    FinishUpdate();
}

void ParticleSystem::MergeIncomingParticles()
{
    const size_t incoming = m_IncomingParticles.GetParticleCount();
    if (incoming == 0)
        return;
    // The copy below goes by the main store's flags, so the incoming store must have those arrays
    // before it is read.
    MatchOptionalArrays(m_IncomingParticles, m_Particles);
    const size_t at = m_Particles.GetParticleCount();
    // Room is made before copying: with 100 particles and 20 incoming, the store grows to 120 and
    // the new ones take 100 to 119. The incoming store is then emptied, or the next merge would
    // add them twice.
    m_Particles.Resize(at + incoming);
    m_Particles.CopyFrom(m_IncomingParticles, at, m_Particles.usesAxisOfRotation,
                         m_Particles.numEmitAccumulators > 0);
    m_IncomingParticles.Resize(0);
}

void ParticleSystem::UpdateModulesBeforeIntegrate(ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex,
                                                  float dt)
{
    const ParticleSystemReadOnlyState& ro = m_ReadOnlyState;
    ParticleSystemState& state = m_State;
    // The modules work in turn on the same particles, so the order is part of the result: the
    // clamp follows velocity and forces, and rotation by speed follows the clamp.
    m_InitialModule.Update(ro, state, ps, fromIndex, toIndex, dt);
    if (m_RotationModule.enabled)
        m_RotationModule.Update(ro, state, ps, fromIndex, toIndex);
    if (m_VelocityModule.enabled)
        m_VelocityModule.Update(ro, state, ps, fromIndex, toIndex);
    if (m_ForceModule.enabled)
        m_ForceModule.Update(ro, state, ps, fromIndex, toIndex, dt);
    if (m_ExternalForcesModule.enabled)
        m_ExternalForcesModule.Update(ro, state, ps, fromIndex, toIndex, dt);
    if (m_ClampVelocityModule.enabled)
        m_ClampVelocityModule.Update(ro, state, ps, fromIndex, toIndex);
    if (m_RotationBySpeedModule.enabled)
        m_RotationBySpeedModule.Update(ro, state, ps, fromIndex, toIndex);
}

void ParticleSystem::UpdateModulesAfterIntegrate(ParticleSystemParticles& ps, size_t fromIndex, float dt)
{
    // Birth sub-emitters are triggered before the collision module gets to change the particles.
    if (m_SubModule.enabled)
        m_SubModule.TriggerBirthSubEmitters(m_ReadOnlyState, m_State, ps, fromIndex, ps.GetParticleCount(), dt);
    if (m_CollisionModule.enabled)
        m_CollisionModule.Update(m_ReadOnlyState, m_State, ps, fromIndex, dt);
}

void ParticleSystem::UpdateRenderModules(const ParticleSystem& system, const ParticleSystemParticles& ps,
                                         ParticleRenderArrays& arrays, size_t fromIndex, size_t toIndex)
{
    // The range is cut to the particles and, when a capacity is given, to the arrays: 500
    // particles, toIndex 600 and capacity 400 end at 400. Capacity 0 means that no limit was
    // stated.
    size_t end = std::min(toIndex, ps.GetParticleCount());
    if (arrays.capacity != 0)
        end = std::min(end, arrays.capacity);
    if (arrays.colors != nullptr)
    {
        // The modules change this copy in place, the by-speed one on top of the other's result.
        // The simulated colours stay as they are, so drawing twice doesn't apply a module twice;
        // sizes below work the same way.
        for (size_t i = fromIndex; i < end; ++i)
            arrays.colors[i] = ps.color[i];
        if (fromIndex < end && system.m_ColorModule.enabled)
            system.m_ColorModule.Update(ps, arrays.colors, fromIndex, end);
        if (fromIndex < end && system.m_ColorBySpeedModule.enabled)
            system.m_ColorBySpeedModule.Update(ps, arrays.colors, fromIndex, end);
    }
    if (arrays.sizes != nullptr)
    {
        for (size_t i = fromIndex; i < end; ++i)
            arrays.sizes[i] = ps.size[i];
        if (fromIndex < end && system.m_SizeModule.enabled)
            system.m_SizeModule.Update(ps, arrays.sizes, fromIndex, end);
        if (fromIndex < end && system.m_SizeBySpeedModule.enabled)
            system.m_SizeBySpeedModule.Update(ps, arrays.sizes, fromIndex, end);
    }
    if (system.m_UVModule.enabled)
    {
        if (arrays.sheetFrames == nullptr)
        {
            // Sized for the whole draw rather than this range, because later calls for other
            // ranges reuse the array. If the allocation fails, sheetFrames stays null while
            // colours and sizes are already written.
            const size_t capacity = std::max(arrays.capacity, end);
            if (capacity == 0)
                return;
            arrays.sheetFrames = static_cast<float*>(VELMO_MALLOC(kMemTempAlloc, capacity * sizeof(float)));
            if (arrays.sheetFrames == nullptr)
                return;
            // Particles before fromIndex are not covered by this call and would otherwise hold
            // uninitialised values. With fromIndex 100, entries 0 to 99 become frame 0.
            std::fill(arrays.sheetFrames, arrays.sheetFrames + std::min(fromIndex, capacity), 0.0f);
        }
        if (fromIndex < end)
            system.m_UVModule.Update(ps, arrays.sheetFrames, fromIndex, end);
    }
    else if (arrays.sheetFrames != nullptr && fromIndex < end)
    {
        // The module is off but the array exists, so the range is set to frame 0 instead of
        // keeping whatever was there.
        std::fill(arrays.sheetFrames + fromIndex, arrays.sheetFrames + end, 0.0f);
    }
}

void ParticleSystem::CacheRendererSettings()
{
    const ParticleSystemRenderer* renderer = GetRenderer();
    // Back to defaults first, so that a system whose renderer was removed doesn't keep the old
    // settings.
    m_RendererBounds = RendererBoundsSettings();
    if (renderer == nullptr)
        return;
    m_RendererBounds.stretched = renderer->m_RenderMode == kParticleRenderStretched;
    m_RendererBounds.velocityScale = renderer->m_VelocityScale;
    m_RendererBounds.lengthScale = renderer->m_LengthScale;
}

void ParticleSystem::GetUVTiles(int& outTilesX, int& outTilesY) const
{
    // With the sheet module off, the whole texture counts as a single tile.
    outTilesX = 1;
    outTilesY = 1;
    if (m_UVModule.enabled)
        m_UVModule.GetNumTiles(outTilesX, outTilesY);
}

void ParticleSystem::SetUsesAxisOfRotation()
{
    // Both stores are switched together, so particles waiting in the incoming one have the array
    // too when they are merged. Each is checked first, so calling this every frame sets nothing up
    // twice.
    if (!m_Particles.usesAxisOfRotation)
        m_Particles.SetUsesAxisOfRotation();
    if (!m_IncomingParticles.usesAxisOfRotation)
        m_IncomingParticles.SetUsesAxisOfRotation();
}

void ParticleSystem::SetUsesAngularVelocity()
{
    if (!m_Particles.usesAngularVelocity)
        m_Particles.SetUsesAngularVelocity();
    if (!m_IncomingParticles.usesAngularVelocity)
        m_IncomingParticles.SetUsesAngularVelocity();
}

IMPLEMENT_OBJECT_CLASS(ParticleSystem)
