/*
 * Drives Animators through two per-frame passes, spreading the heavy steps over jobs and keeping
 * callbacks on the calling thread. The player loop's hooks reach the manager through s_Manager; it
 * picks a list and a delta and hands both to UpdateAnimators, which runs RunPass1 or RunPass2 over
 * a copy of the list. Those passes alternate RunBatch, which returns only when its jobs are done,
 * with main-thread steps that can destroy Animators, so pointers held across such steps go through
 * TrackedAnimators. Each Animator stores its own index in the manager's lists, and adding,
 * removing and destroying the manager must keep that index true.
 */
#include "Runtime/Animator/AnimatorManager.h"

#include <cmath>
#include <utility>
#include <vector>
#include "Runtime/Animator/Animator.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Scene/ModuleHookTable.h"
#include "Runtime/Scene/TimeManager.h"

namespace
{
// Set by InitializeAnimatorManager and null again after cleanup, which is why each hook tests it
// before use.
AnimatorManager* s_Manager = nullptr;

typedef void (Animator::*AnimatorJob)();

// Carries the Animator and the step to run through the scheduler's single untyped pointer. The
// record must stay in place until the job has run.
struct JobRecord
{
    Animator* animator;
    AnimatorJob job;
};

SInt32 RunAnimatorJob(void* userData)
{
    JobRecord& record = *static_cast<JobRecord*>(userData);
    (record.animator->*record.job)();
    return 0;
}

// One job per Animator with a controller memory, waited for. Without a
// scheduler or a free group the batch runs here, in order.
void RunBatch(const std::vector<Animator*>& animators, AnimatorJob job)
{
    // Filled completely before anything is submitted, because jobs receive addresses of elements
    // and a later reallocation would move them. The wait at the end keeps this local vector alive
    // for as long as the jobs need it.
    std::vector<JobRecord> records;
    records.reserve(animators.size());
    for (Animator* animator : animators)
        if (animator->HasControllerMemory())
            records.push_back(JobRecord{animator, job});
    if (records.empty())
        return;
    JobScheduler* scheduler = GetJobScheduler();
    const SInt32 group = scheduler != nullptr ? scheduler->BeginGroup(static_cast<SInt32>(records.size())) : -1;
    if (group < 0)
    {
        for (JobRecord& record : records)
            RunAnimatorJob(&record);
        return;
    }
    // A job the scheduler does not accept runs here at once, so its Animator still gets this step
    // before the next batch starts.
    for (JobRecord& record : records)
        if (!scheduler->SubmitJob(group, &RunAnimatorJob, &record, nullptr))
            RunAnimatorJob(&record);
    scheduler->WaitForGroup(group);
}

// Main-thread steps may destroy Animators (event methods, root motion and
// IK receivers). Instance IDs are never reused, so the stored pointers are
// looked up again by ID only once some Animator went since the last look.
class TrackedAnimators
{
public:
    explicit TrackedAnimators(std::vector<Animator*> animators)
        : m_Animators(std::move(animators)), m_Destroyed(Animator::GetDestroyedCount())
    {
        // The pointers are read here, so all Animators must still be alive at construction. The
        // IDs come from the member, since the parameter was emptied by the move.
        m_IDs.reserve(m_Animators.size());
        for (Animator* animator : m_Animators)
            m_IDs.push_back(animator->GetInstanceID());
    }

    size_t size() const { return m_Animators.size(); }

    // Null once destroyed.
    Animator* Get(size_t index)
    {
        // Tested for difference rather than order, so a counter that wraps round to 0 still
        // triggers the lookup. With an unchanged count the call is just an array read.
        if (m_Destroyed != Animator::GetDestroyedCount())
        {
            m_Destroyed = Animator::GetDestroyedCount();
            // Entries become null instead of being erased, so indices and size() stay valid for a
            // caller in the middle of a loop.
            for (size_t i = 0; i < m_Animators.size(); ++i)
                if (m_Animators[i] != nullptr && Object::IDToPointer(m_IDs[i]) != m_Animators[i])
                    m_Animators[i] = nullptr;
        }
        return m_Animators[index];
    }

    std::vector<Animator*> Alive()
    {
        std::vector<Animator*> alive;
        alive.reserve(m_Animators.size());
        for (size_t i = 0; i < m_Animators.size(); ++i)
            if (Animator* animator = Get(i))
                alive.push_back(animator);
        return alive;
    }

private:
    std::vector<Animator*> m_Animators;
    std::vector<SInt32> m_IDs;
    UInt32 m_Destroyed;
};

// Evaluates first, then fires events for the whole set, and only then applies root motion, so an
// event method sees no root motion from this pass.
void RunPass1(const std::vector<Animator*>& given, float deltaTime, float unscaledDeltaTime)
{
    std::vector<Animator*> bound;
    for (Animator* animator : given)
        if (animator->IsInitialized())
            bound.push_back(animator);
    // The job methods take no arguments, so both deltas are handed over here, before the batch
    // starts.
    for (Animator* animator : bound)
        animator->PrepareForEvaluation(deltaTime, unscaledDeltaTime);
    RunBatch(bound, &Animator::EvaluateJob);
    TrackedAnimators tracked(bound);
    // Get is called anew for each entry because an event of one Animator may destroy a later one.
    // The controller memory is tested again for the same reason.
    for (size_t i = 0; i < tracked.size(); ++i)
        if (Animator* animator = tracked.Get(i); animator != nullptr && animator->HasControllerMemory())
            animator->FireAnimationEvents();
    for (size_t i = 0; i < tracked.size(); ++i)
        if (Animator* animator = tracked.Get(i); animator != nullptr && animator->HasControllerMemory())
            animator->UpdateRootMotion();
}

// Humanoids first go through retargeting, IK and writing, then through one IK round per layer;
// after that all visible Animators share a final write batch and the main-thread write back.
void RunPass2(const std::vector<Animator*>& given, float deltaTime)
{
    std::vector<Animator*> shown;
    std::vector<Animator*> human;
    UInt32 layerCount = 0;
    for (Animator* animator : given)
    {
        if (!animator->IsInitialized() || !animator->IsVisible())
            continue;
        shown.push_back(animator);
        if (animator->IsHuman())
            human.push_back(animator);
        // The largest layer count among the humanoids. With counts of 2 and 4 the loop below runs
        // layers 0 to 3, so GetLayerIKPass is also asked about layers the first one does not have.
        if (animator->GetLayerCount() > layerCount)
            layerCount = animator->GetLayerCount();
    }
    // Taken now: OnAnimatorIK receivers may destroy Animators before the final batch.
    TrackedAnimators trackedShown(shown);
    for (Animator* animator : shown)
        animator->SetWritePending(true);
    for (Animator* animator : human)
        animator->SetIKPending(true);
    if (!human.empty())
    {
        // Three separate batches, so that every humanoid has finished one step before any starts
        // the next.
        RunBatch(human, &Animator::RetargetJob);
        RunBatch(human, &Animator::IKJob);
        RunBatch(human, &Animator::WriteJob);
        TrackedAnimators trackedHuman(human);
        for (UInt32 layer = 0; layer < layerCount; ++layer)
        {
            // Every receiver first: one may destroy an Animator already met.
            for (size_t i = 0; i < trackedHuman.size(); ++i)
                if (Animator* animator = trackedHuman.Get(i); animator != nullptr && animator->GetLayerIKPass(layer))
                    animator->SendOnAnimatorIK(static_cast<int>(layer));
            std::vector<Animator*> alive;
            for (size_t i = 0; i < trackedHuman.size(); ++i)
            {
                Animator* animator = trackedHuman.Get(i);
                if (animator == nullptr || !animator->HasControllerMemory())
                    continue;
                const bool ik = animator->GetLayerIKPass(layer);
                // Both flags are set again for each layer, so an Animator whose layer has no IK
                // pass is not marked for the two batches that follow.
                animator->SetIKPending(ik);
                animator->SetWritePending(ik);
                alive.push_back(animator);
            }
            RunBatch(alive, &Animator::IKJob);
            RunBatch(alive, &Animator::WriteJob);
        }
    }
    // Collected only after the last OnAnimatorIK call, so no destroyed Animator reaches the final
    // batch.
    const std::vector<Animator*> alive = trackedShown.Alive();
    RunBatch(alive, &Animator::WriteJob);
    for (Animator* animator : alive)
    {
        // A receiver may have switched the game object off since the pass began; its results are
        // then not written back.
        GameObject* go = animator->GetGameObjectOrNull();
        if (go != nullptr && go->IsActive())
            animator->WriteBack(deltaTime);
    }
}

void HookFixedPass1()
{
    if (s_Manager != nullptr)
        s_Manager->UpdateFixedPass1();
}
void HookFixedPass2()
{
    if (s_Manager != nullptr)
        s_Manager->UpdateFixedPass2();
}
void HookPass1()
{
    if (s_Manager != nullptr)
        s_Manager->UpdatePass1();
}
void HookPass2()
{
    if (s_Manager != nullptr)
        s_Manager->UpdatePass2();
}

// The last entry takes the place of index; its stored index follows.
void SwapRemove(dynamic_array<Animator*>& list, SInt32 index, void (Animator::*setIndex)(SInt32))
{
    // Removing index 1 from A, B, C, D moves D into slot 1, tells D its index is now 1 and leaves
    // A, D, C. List order is therefore not kept.
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return;
    Animator* last = list.back();
    list[index] = last;
    (last->*setIndex)(index);
    list.pop_back();
}

void UpdateList(const dynamic_array<Animator*>& list, float deltaTime, bool doPass1, bool doPass2,
                float unscaledDeltaTime)
{
    // UpdateAnimators copies the list before anything can change it.
    UpdateAnimators(list.data(), list.size(), deltaTime, doPass1, doPass2, unscaledDeltaTime);
}

bool FrameAdvances()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return false;
    return AnimatorManager::ShouldUpdate(time->GetDeltaTime(), time->GetTimeScale(),
                                         static_cast<float>(time->GetRealDeltaTime()));
}

float UnscaledFrameDelta()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? static_cast<float>(time->GetRealDeltaTime()) : 0.0f;
}

float FixedDelta()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.0f;
}
} // namespace

AnimatorManager::AnimatorManager() : m_Normal(kMemDynamicArray), m_Physics(kMemDynamicArray) {}

AnimatorManager::~AnimatorManager()
{
    // An Animator that kept its old index would be turned away by AddAnimator of a later manager,
    // which takes any value but -1 as already listed.
    for (Animator* animator : m_Normal)
        animator->SetNormalListIndex(-1);
    for (Animator* animator : m_Physics)
        animator->SetPhysicsListIndex(-1);
}

void AnimatorManager::UpdateFixedPass1()
{
    // A fixed delta of 0, which is also what a missing time manager gives, skips the pass. Fixed
    // passes hand on 0 as unscaled delta.
    const float delta = FixedDelta();
    if (!m_Physics.empty() && delta != 0.0f)
        UpdateList(m_Physics, delta, true, false, 0.0f);
}

void AnimatorManager::UpdateFixedPass2()
{
    const float delta = FixedDelta();
    if (!m_Physics.empty() && delta != 0.0f)
        UpdateList(m_Physics, delta, false, true, 0.0f);
}

void AnimatorManager::UpdatePass1()
{
    // While the time scale is 0 the pass can still run, with a delta of 0 and the real delta
    // beside it.
    if (!m_Normal.empty() && FrameAdvances())
        UpdateList(m_Normal, AnimatorFrameDeltaTime(), true, false, UnscaledFrameDelta());
}

void AnimatorManager::UpdatePass2()
{
    if (!m_Normal.empty() && FrameAdvances())
        UpdateList(m_Normal, AnimatorFrameDeltaTime(), false, true, UnscaledFrameDelta());
}

void AnimatorManager::AddAnimator(Animator& animator)
{
    GameObject* go = animator.GetGameObjectOrNull();
    if (!animator.GetEnabled() || go == nullptr || !go->IsActive() || !animator.HasController())
        return;
    if (animator.GetNormalListIndex() != -1 || animator.GetPhysicsListIndex() != -1)
        return;
    // The update mode is read only on joining, so an Animator whose mode changes stays in its old
    // list until it is removed and added again.
    if (animator.GetUpdateMode() == Animator::kUpdateAnimatePhysics)
    {
        // The size before the push is the new entry's index: with 3 entries listed, it gets 3.
        animator.SetPhysicsListIndex(static_cast<SInt32>(m_Physics.size()));
        m_Physics.push_back(&animator);
    }
    else
    {
        animator.SetNormalListIndex(static_cast<SInt32>(m_Normal.size()));
        m_Normal.push_back(&animator);
    }
}

void AnimatorManager::RemoveAnimator(Animator& animator)
{
    if (animator.GetNormalListIndex() != -1)
    {
        SwapRemove(m_Normal, animator.GetNormalListIndex(), &Animator::SetNormalListIndex);
        // Must follow SwapRemove: when the Animator is itself the last entry, SwapRemove writes
        // the old index back into it.
        animator.SetNormalListIndex(-1);
    }
    if (animator.GetPhysicsListIndex() != -1)
    {
        SwapRemove(m_Physics, animator.GetPhysicsListIndex(), &Animator::SetPhysicsListIndex);
        animator.SetPhysicsListIndex(-1);
    }
}

bool AnimatorManager::ShouldUpdate(float deltaTime, float timeScale, float unscaledDeltaTime)
{
    // A scale of 0 with 0.02 real seconds passed gives true; a delta of 0 at scale 1 gives false.
    // The small tolerance lets a scale that is almost 0 count as paused.
    return deltaTime > 0.0f || (std::fabs(timeScale) < 1e-6f && unscaledDeltaTime > 0.0f);
}

AnimatorManager* GetAnimatorManagerPtr() { return s_Manager; }

float AnimatorFrameDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

void InitializeAnimatorManager()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = VELMO_NEW(AnimatorManager, kMemAnimation)();
    ModuleHookTable& hooks = GetModuleHookTable();
    hooks.AnimatorFixedUpdateLate = &HookFixedPass2;
    hooks.AnimatorUpdateLate = &HookPass2;
    hooks.AnimatorUpdateEarly = &HookPass1;
    hooks.AnimatorFixedUpdateEarly = &HookFixedPass1;
}

void CleanupAnimatorManager()
{
    ModuleHookTable& hooks = GetModuleHookTable();
    // Each hook is compared first, so a function installed by someone else in the meantime stays
    // in place.
    if (hooks.AnimatorFixedUpdateLate == &HookFixedPass2)
        hooks.AnimatorFixedUpdateLate = nullptr;
    if (hooks.AnimatorUpdateLate == &HookPass2)
        hooks.AnimatorUpdateLate = nullptr;
    if (hooks.AnimatorUpdateEarly == &HookPass1)
        hooks.AnimatorUpdateEarly = nullptr;
    if (hooks.AnimatorFixedUpdateEarly == &HookFixedPass1)
        hooks.AnimatorFixedUpdateEarly = nullptr;
    VELMO_DELETE(s_Manager, kMemAnimation);
    // Makes later hook calls do nothing and lets InitializeAnimatorManager create a new manager.
    s_Manager = nullptr;
}

void UpdateAnimators(Animator* const* animators, size_t count, float deltaTime, bool doPass1, bool doPass2,
                     float unscaledDeltaTime)
{
    if (animators == nullptr || count == 0)
        return;
    // Taken before pass 1, whose events may destroy some of them.
    TrackedAnimators given(std::vector<Animator*>(animators, animators + count));
    // Alive is asked separately for each pass, so Animators destroyed during pass 1 are left out
    // of pass 2. Animators added to a list meanwhile wait for the next call.
    if (doPass1)
        RunPass1(given.Alive(), deltaTime, unscaledDeltaTime);
    if (doPass2)
        RunPass2(given.Alive(), deltaTime);
}
