/*
 * Plays weighted animation clips on a game object. Each usable clip of the component becomes a
 * state, built on first need by BuildAnimationStates, and the play, fade, blend and stop calls
 * change the weights, fades and enabled flags of those states. UpdateAnimation then advances the
 * states, starts queued clones whose turn has come and hands the result to SampleAnimationStates;
 * changes that affect binding or layers are passed along as bits in m_DirtyFlags. m_States owns
 * its states until EraseStateAt takes them out, and during an update they wait in m_RemovedStates
 * until the outermost update ends. With renderer-based culling, events from the watched renderers
 * decide whether the component sits in one of the manager's lists.
 */
#include "Runtime/Animation/Animation.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurveUtility.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationSampling.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/CurveBinder.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/MeshServices.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/CopyObjectState.h"
#include "Runtime/Serialize/TypeNameRegistry.h"

namespace animcomp
{
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats in two passes: the first vsnprintf writes nothing and returns the length, the second
// fills a string of exactly that size. A formatting error (negative length) gives an empty string.
std::string FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
    // second pass.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

// Falls back to 0.0 while no time manager exists, so states can still be created then.
double CurrentTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

bool IsRenderer(const Component& component)
{
    return IsDerivedFromClassID(component.GetCachedClassID(), kRendererClassID);
}

// The first renderer of every game object from go down, depth first
// (iteratively: a deep hierarchy must not exhaust the stack).
void CollectRenderers(GameObject& root, std::vector<Component*>& out)
{
    std::vector<GameObject*> pending(1, &root);
    while (!pending.empty())
    {
        GameObject& go = *pending.back();
        pending.pop_back();
        for (int i = 0; i < go.GetComponentCount(); ++i)
        {
            Component* component = go.GetComponentPtrAtIndex(i);
            if (component != nullptr && IsRenderer(*component))
            {
                out.push_back(component);
                // Only the first renderer of an object counts; the break ends the component scan,
                // not the walk through the hierarchy.
                break;
            }
        }
        Transform* transform = static_cast<Transform*>(go.GetTransformComponent());
        if (transform == nullptr)
            continue;
        // Children go onto the stack last to first so that they come off first to last: with
        // children A, B, C the pushes are C, B, A and A is visited next.
        for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
        {
            Transform* child = transform->GetChild(i);
            GameObject* childObject = child != nullptr ? child->GetGameObjectOrNull() : nullptr;
            if (childObject != nullptr)
                pending.push_back(childObject);
        }
    }
}

// The default wrap mode counts as playing once. ProcessQueue relies on this to tell states that
// will end from those that never do.
bool IsNonLooping(const AnimationState& state)
{
    return state.GetWrapMode() == kWrapModeDefault || state.GetWrapMode() == kWrapModeOnce;
}
} // namespace animcomp

Animation::Animation(MemLabelId label, int mode) : Behaviour(label, mode), m_AnimationManagerNode(this) {}

Animation::~Animation()
{
    // The renderers hold this object as the user data of their events, so the watch has to go
    // before anything else is torn down.
    RemoveRendererWatch();
    for (AnimationState* state : m_States)
        delete state;
    m_States.clear();
    // A state is in either m_States or m_RemovedStates, since EraseStateAt takes it out of the
    // first before it puts it in the second; nothing is deleted twice.
    for (AnimationState* state : m_RemovedStates)
        delete state;
    m_RemovedStates.clear();
    m_Queue.clear();
    m_BoundCurves.clear();
    m_AnimationManagerNode.RemoveFromList();
}

IMPLEMENT_OBJECT_CLASS(Animation)

void Animation::InitializeClass() { InitializeAnimationClass(); }
void Animation::CleanupClass() { CleanupAnimationClass(); }

void Animation::RegisterFieldRenames()
{
    RegisterRenamedField("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterRenamedField("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

// ---- lifecycle ----

void Animation::PostLoad(int mode)
{
    Super::PostLoad(mode);
    RemoveRendererWatch();
    // Without states there is nothing to cull yet; BuildAnimationStates sets up the watch once it
    // has made them.
    if (m_CullingType == kCullingBasedOnRenderers && !m_States.empty())
        SetupRendererWatch();
    GameObject* go = GetGameObjectOrNull();
    if (m_PlayAutomatically && (mode & (1 | 4 | 8)) != 0 && go != nullptr && go->IsActive())
        PlayDefaultAnimation(kStopAll);
}

void Animation::Deactivate(int deactivationMode)
{
    // The behaviour's step keeps its membership flag right; then ours.
    Super::Deactivate(deactivationMode);
    // Mode 1 leaves states, queue and bound curves as they are; every other mode stops playback
    // and drops the bindings.
    if (deactivationMode == 1)
        return;
    StopAllAndClearQueue();
    ClearBoundCurves();
}

void Animation::AddToManager()
{
    // Leaving the list first makes the call repeatable and lets it serve as removal too: when one
    // of the tests below fails, the component simply stays out. It also moves the node between the
    // fixed and the normal list when m_AnimatePhysics has changed.
    m_AnimationManagerNode.RemoveFromList();
    AnimationManager* manager = GetAnimationManagerPtr();
    GameObject* go = GetGameObjectOrNull();
    if (manager == nullptr || !GetEnabled() || go == nullptr || !go->IsActive() || m_States.empty())
        return;
    // A culled component that is not visible stays unmanaged; SetVisible calls this method again
    // whenever visibility is reported.
    if (!m_Visible && m_CullingType != kCullingAlwaysAnimate)
        return;
    if (m_AnimatePhysics)
        manager->AddFixedAnimation(m_AnimationManagerNode);
    else
        manager->AddAnimation(m_AnimationManagerNode);
}

void Animation::RemoveFromManager() { m_AnimationManagerNode.RemoveFromList(); }

// ---- states ----

AnimationState* Animation::MakeState(AnimationClip& clip, const char* name)
{
    // The clip's own wrap mode wins; the component's mode is used only when the clip leaves it at
    // default.
    const int wrap = clip.GetWrapMode() != kWrapModeDefault ? clip.GetWrapMode() : m_WrapMode;
    AnimationState* state = new AnimationState();
    state->Init(EngineString(name), &clip, animcomp::CurrentTime(), wrap, false);
    return state;
}

bool Animation::CheckLegacy(AnimationClip& clip)
{
    if (clip.IsLegacy())
        return true;
    const std::string message =
        animcomp::FormatText("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                             clip.GetName(), GetName());
    VELMO_REPORT(message.c_str(), kLogModeWarning, &clip);
    return false;
}

void Animation::BuildAnimationStates()
{
    // States are built lazily and only while there are none. Later changes to m_Animations
    // therefore do not come in through here; AddClip and RemoveClip update m_States themselves.
    if (!m_States.empty() || m_Animations.empty())
        return;
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference;
        // Unset references and clips that are not legacy get no state, so the state count can be
        // lower than the clip count.
        if (clip == nullptr || !CheckLegacy(*clip))
            continue;
        m_States.push_back(MakeState(*clip, clip->GetName()));
    }
    if (m_CullingType == kCullingBasedOnRenderers)
        SetupRendererWatch();
    m_DirtyFlags |= kRebindDirtyMask;
    // AddToManager refuses a component without states, so it has to be tried again now that they
    // exist.
    AddToManager();
}

AnimationState* Animation::GetState(const char* name)
{
    // The states are built even when name is null, so any lookup by name leaves the component
    // ready to play.
    BuildAnimationStates();
    if (name == nullptr)
        return nullptr;
    for (AnimationState* state : m_States)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

AnimationState* Animation::GetStateAtIndex(int index)
{
    BuildAnimationStates();
    if (index < 0 || index >= static_cast<int>(m_States.size()))
        return nullptr;
    return m_States[index];
}

int Animation::GetStateCount()
{
    BuildAnimationStates();
    return static_cast<int>(m_States.size());
}

bool Animation::HasState(const AnimationState* state) const
{
    return std::find(m_States.begin(), m_States.end(), state) != m_States.end();
}

bool Animation::IsRemoved(const AnimationState* state) const
{
    return std::find(m_RemovedStates.begin(), m_RemovedStates.end(), state) != m_RemovedStates.end();
}

// Queue entries hold plain state pointers, so the entries of a state must be gone before the state
// is deleted.
void Animation::RemoveQueueEntriesOf(const AnimationState* state)
{
    m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                 [state](const QueuedAnimation& entry) { return entry.state == state; }),
                  m_Queue.end());
}

// Single exit for a state from m_States. It drops the queue entries, detaches borrowed curve
// tables and then either deletes the state or parks it. Later states move down one index, so a
// loop that calls this must not advance after it.
void Animation::EraseStateAt(size_t index)
{
    AnimationState* state = m_States[index];
    m_States.erase(m_States.begin() + index);
    RemoveQueueEntriesOf(state);
    // A clone borrowing this state's table must not keep it.
    if (state->OwnsCurves())
    {
        // Queued clones share the curve table of their source without owning it (see
        // CrossFadeQueued). Their pointer is cleared before the owner goes, and the rebind flag
        // asks for new bindings.
        for (AnimationState* other : m_States)
            if (!other->OwnsCurves() && other->GetCurves() == state->GetCurves())
                other->SetCurves(nullptr, false);
        m_DirtyFlags |= kRebindDirtyMask;
    }
    m_ActiveStateCount = 0;
    // Inside an update the firing and the update loop may still hold the
    // state: it stops (ending its firing) and goes when the update ends.
    if (m_UpdateDepth > 0)
    {
        state->Stop();
        m_RemovedStates.push_back(state);
    }
    else
        delete state;
}

void Animation::DeleteRemovedStates()
{
    // The list is swapped into a local first, so the member is already empty while the states are
    // being deleted and the loop cannot be disturbed by changes to it.
    std::vector<AnimationState*> removed;
    removed.swap(m_RemovedStates);
    for (AnimationState* state : removed)
        delete state;
}

// ---- controls ----

void Animation::ReportNotFound(const char* name)
{
    // Passing null to %s is undefined, so a null name is shown as an empty one.
    const char* shown = name != nullptr ? name : "";
    const std::string message = animcomp::FormatText(
        "The animation state %s could not be played because it couldn't be found!\nPlease attach an animation clip "
        "with the name '%s' or call this function only for existing animations.",
        shown, shown);
    ErrorStringObject(message.c_str(), this);
}

void Animation::ReportNotAttached(const AnimationState& state)
{
    const std::string message = animcomp::FormatText(
        "The animation state %s could not be played because it is not attached to the animation component!\nYou "
        "have to provide an animation state that is attached to the same animation component.",
        state.GetName().c_str());
    ErrorStringObject(message.c_str(), this);
}

bool Animation::Play(const char* name, int playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(name);
        // The result is true here as well; an unknown name shows only in the reported error.
        return true;
    }
    PlayState(*state, playMode);
    return true;
}

// Playing is cross-fading with length 0, which takes the immediate branch in CrossFade. Queued
// mode instead lines up a clone that waits for the others on its layer and then stops that layer.
void Animation::PlayState(AnimationState& state, int playMode)
{
    if (playMode == kPlayQueuedMode)
        CrossFadeQueued(state, 0.0f, kCompleteOthers, kStopSameLayer);
    else
        CrossFade(state, 0.0f, playMode, true);
}

bool Animation::PlayDefaultAnimation(int playMode)
{
    AnimationClip* clip = m_Animation;
    if (clip == nullptr)
        return false;
    BuildAnimationStates();
    for (AnimationState* state : m_States)
    {
        // Matched by clip, not by name, because a state may carry a different name from its
        // clip's.
        if (state->GetClip() == clip)
        {
            PlayState(*state, playMode);
            return true;
        }
    }
    VELMO_REPORT("Default clip could not be found in attached animations list.", kLogModeLog, this);
    return false;
}

void Animation::CrossFade(const char* name, float fadeLength, int playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(name);
        return;
    }
    CrossFade(*state, fadeLength, playMode, true);
}

// Brings target to weight 1 and the other states of its layer, or of all layers with kStopAll, to
// 0. With fadeLength 0.3 both sides get a fade over 0.3; at 0.001 or below the target jumps to 1
// and the others are stopped at once. clearQueue also cancels waiting clones of the affected
// layers.
void Animation::CrossFade(AnimationState& target, float fadeLength, int playMode, bool clearQueue)
{
    BuildAnimationStates();
    const bool stopAll = (playMode & kStopAll) != 0;
    const int layer = target.GetLayer();
    bool found = false;
    for (AnimationState* state : m_States)
    {
        if (state->GetLayer() != layer && !stopAll)
            continue;
        if (state == &target)
        {
            found = true;
            state->SetEnabled(true);
            if (fadeLength > 0.001f)
                state->SetupFade(1.0f, fadeLength, false);
            else
                state->SetWeightImmediate(1.0f);
            state->SetAutoFadeOutLength(fadeLength);
        }
        else if (fadeLength > 0.001f)
            state->SetupFade(0.0f, fadeLength, true);
        else
        {
            state->Stop();
            state->SetWeightImmediate(0.0f);
        }
    }
    if (clearQueue)
    {
        for (size_t i = 0; i < m_Queue.size();)
        {
            AnimationState* clone = m_Queue[i].state;
            if (stopAll || clone->GetLayer() == layer)
            {
                // The clone was fetched before this erase because entry i is a different one
                // afterwards; for the same reason i does not advance.
                m_Queue.erase(m_Queue.begin() + i);
                clone->Stop();
                // The clone is only marked here. It stays in m_States until UpdateAnimation sees
                // the mark and erases it, so pointers to it do not die inside this call.
                clone->SetShouldDestroy();
            }
            else
                ++i;
        }
    }
    if (!found)
        ReportNotAttached(target);
}

void Animation::Blend(const char* name, float targetWeight, float fadeLength)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(name);
        return;
    }
    Blend(*state, targetWeight, fadeLength);
}

// Unlike CrossFade, this touches only the given state: the others on its layer keep their weights
// and the queue stays as it is.
void Animation::Blend(AnimationState& state, float targetWeight, float fadeLength)
{
    BuildAnimationStates();
    if (!HasState(&state))
    {
        ReportNotAttached(state);
        return;
    }
    state.SetEnabled(true);
    state.SetupFade(targetWeight, fadeLength, false);
    state.SetAutoFadeOutLength(fadeLength);
}

AnimationState* Animation::CrossFadeQueued(const char* name, float fadeLength, int queueMode, int playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(name);
        return nullptr;
    }
    return CrossFadeQueued(*state, fadeLength, queueMode, playMode);
}

// Queues a copy rather than the source itself, so the same animation can wait while the source is
// still playing. With kCompleteOthers the clone waits for ProcessQueue; with any other queue mode
// it is cross-faded in at once. The returned clone belongs to the component and is erased in an
// update once it is marked for destruction.
AnimationState* Animation::CrossFadeQueued(AnimationState& source, float fadeLength, int queueMode, int playMode)
{
    BuildAnimationStates();
    if (!HasState(&source))
    {
        ReportNotAttached(source);
        return nullptr;
    }
    AnimationState* clone = new AnimationState();
    clone->Init(source.GetName() + " - Queued Clone", source.GetClip(), animcomp::CurrentTime(), source.GetWrapMode(),
                true);
    // The clone has a name of its own, so Stop and IsPlaying find it through its parent's name.
    clone->SetParentName(source.GetName());
    source.CopyLayerAndBlendModeTo(*clone);
    // The curve table is borrowed (false means not owned). EraseStateAt clears this pointer when
    // the owning state goes first.
    clone->SetCurves(source.GetCurves(), false);
    clone->SetDirtyFlags(0);
    clone->SetDestroyWhenStopped(true);
    m_States.push_back(clone);
    // The clone brings no dirty flags of its own, so adding it is announced as a layer change and
    // not as a rebind.
    m_DirtyFlags |= kLayersDirtyMask;
    if (queueMode != kCompleteOthers)
        CrossFade(*clone, fadeLength, playMode, true);
    else
    {
        QueuedAnimation entry;
        entry.mode = playMode;
        entry.fadeTime = fadeLength;
        entry.state = clone;
        m_Queue.push_back(entry);
    }
    return clone;
}

void Animation::StopAllAndClearQueue()
{
    for (AnimationState* state : m_States)
        state->Stop();
    // This drops only the queue entries; the clones they pointed to still belong to m_States.
    m_Queue.clear();
}

void Animation::Stop()
{
    StopAllAndClearQueue();
}

// Stops the state of that name and also the queued clones made from it, then drops the entries of
// those clones so that none of them starts later.
void Animation::Stop(const char* name)
{
    if (name == nullptr)
        return;
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetName() == name || (state->IsClone() && state->GetParentName() == name))
            state->Stop();
    m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                 [name](const QueuedAnimation& entry) { return entry.state->GetParentName() == name; }),
                  m_Queue.end());
}

void Animation::Rewind()
{
    for (AnimationState* state : m_States)
        state->SetTime(0.0);
}

void Animation::Rewind(const char* name)
{
    if (AnimationState* state = GetState(name))
        state->SetTime(0.0);
}

bool Animation::IsPlaying(const char* name)
{
    if (name == nullptr)
        return false;
    AnimationState* named = GetState(name);
    if (named != nullptr && named->GetEnabled())
        return true;
    // A running clone counts as its source: after queueing "walk", IsPlaying("walk") stays true
    // while only the clone plays.
    for (AnimationState* state : m_States)
        if (state->IsClone() && state->GetEnabled() && state->GetParentName() == name)
            return true;
    return false;
}

bool Animation::IsPlaying()
{
    for (AnimationState* state : m_States)
        if (state->GetEnabled())
            return true;
    return false;
}

// Only records the layer; each UpdateAnimation then synchronises it again before advancing time.
void Animation::SyncLayer(int layer) { m_SyncedLayers.insert(layer); }

// Keeps the states of a layer in step by giving them one common speed and time, both relative to
// clip length and averaged by weight. Two states with stops 2 and 1, weight 0.5 each, speed 1 and
// times 1.0 and 0.25 average to relative speed 0.75 and relative time 0.375. They end up with
// speeds 1.5 and 0.75 and times 0.75 and 0.375.
void Animation::SyncLayerNow(int layer)
{
    // A state whose clip stops at 0 or has a zero-length range cannot be
    // normalised by its length: it stays out of the sums and keeps its pace.
    auto counts = [layer](const AnimationState& state) {
        const float stop = state.GetClipStop();
        return state.GetEnabled() && state.GetLayer() == layer && stop != 0.0f && std::isfinite(stop) &&
               state.GetClipStop() != state.GetClipStart();
    };
    double weightSum = 0.0;
    double speedSum = 0.0;
    double timeSum = 0.0;
    for (const AnimationState* state : m_States)
    {
        if (!counts(*state))
            continue;
        // A negative or NaN weight counts as 0, so it cannot distort or cancel the sum.
        const double w = state->GetWeight() > 0.0f ? state->GetWeight() : 0.0f;
        const double stop = state->GetClipStop();
        weightSum += w;
        speedSum += w * (state->GetSpeed() / stop);
        timeSum += w * (state->GetTime() / stop);
    }
    // With almost no weight in the layer the averages mean nothing and the division could blow up,
    // so every state keeps its own pace.
    if (weightSum <= 0.0001)
        return;
    for (AnimationState* state : m_States)
    {
        // States of weight 0 add nothing to the averages but are still aligned to them, so one
        // that is just fading in is already in step.
        if (!counts(*state))
            continue;
        const double stop = state->GetClipStop();
        state->SetSyncedSpeed(static_cast<float>(stop * speedSum / weightSum));
        state->SetTime(stop * timeSum / weightSum);
    }
}

// Samples the current pose without advancing time. Dirty flags are collected from all states,
// including disabled ones, and stay in m_DirtyFlags when nothing is active enough to be sampled.
void Animation::Sample()
{
    bool any = false;
    for (AnimationState* state : m_States)
    {
        m_DirtyFlags |= static_cast<int>(state->GetDirtyFlags());
        state->ClearDirtyFlags();
        if (state->GetClip() != nullptr && state->GetEnabled() && state->GetWeight() > kActiveWeight)
            any = true;
    }
    if (any)
        SampleAnimationStates(*this);
}

// ---- clips ----

AnimationClip* Animation::GetClip() const { return m_Animation; }
void Animation::SetClip(AnimationClip* clip) { m_Animation = clip; }

// Replaces the clip list only. States that already exist stay, because BuildAnimationStates does
// nothing while m_States is not empty.
void Animation::SetClips(const Animations& clips)
{
    m_Animations = clips;
}

AnimationClip* Animation::GetClipWithName(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference;
        if (clip != nullptr && std::strcmp(clip->GetName(), name) == 0)
            return clip;
    }
    return nullptr;
}

void Animation::AddClip(AnimationClip& clip) { AddClip(clip, clip.GetName()); }

// Adds the source itself when it is taken whole, without a loop frame and under its own name;
// otherwise adds a renamed copy, cut to the frame range if one is given. A clip or state that
// already has the name is replaced.
void Animation::AddClip(AnimationClip& source, const char* newName, int firstFrame, int lastFrame, bool addLoopFrame)
{
    if (!CheckLegacy(source))
        return;
    const std::string name = newName != nullptr ? newName : "";
    const bool wholeRange = firstFrame == kAddClipWholeFirst && lastFrame == kAddClipWholeLast;
    const bool copyRange = !(wholeRange && !addLoopFrame);
    const float sampleRate = source.GetSampleRate();
    // The range is converted by dividing by the rate, so it must be finite and above 0; the
    // negated comparison also catches NaN. The check comes before anything is changed.
    if (copyRange && (!(sampleRate > 0.0f) || !std::isfinite(sampleRate)))
    {
        const std::string message = animcomp::FormatText(
            "The AnimationClip '%s' has no valid sample rate (%g): its frames cannot be added.", source.GetName(),
            static_cast<double>(sampleRate));
        ErrorStringObject(message.c_str(), this);
        return;
    }
    AnimationClip* clip = &source;
    if (!(wholeRange && !addLoopFrame && name == source.GetName()))
    {
        AnimationClip* copy = CreateObjectFromCode<AnimationClip>();
        if (copy == nullptr)
            return;
        CopyObjectState(source, *copy);
        copy->SetName(name.c_str());
        if (copyRange)
        {
            // CopyObjectState has brought over the full curves, so they are cleared before the
            // range is copied in. At 30 samples per second, frames 30 to 60 become 1.0 to 2.0
            // seconds.
            copy->ClearCurves();
            CopyClipCurvesInRange(source, *copy, static_cast<float>(firstFrame) / sampleRate,
                                  static_cast<float>(lastFrame) / sampleRate, sampleRate, addLoopFrame);
            copy->ClipWasModified();
        }
        clip = copy;
    }

    bool replaced = false;
    for (PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* existing = reference;
        if (existing != nullptr && name == existing->GetName())
        {
            // Replacing in place keeps the clip's position in the list.
            reference = clip;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.push_back(PPtr<AnimationClip>(clip));

    // With no states yet, the next BuildAnimationStates picks the clip up from m_Animations.
    if (m_States.empty())
        return;
    m_DirtyFlags |= kRebindDirtyMask;
    // The old state of this name has to go first, or GetState, which returns the first match,
    // would keep finding it.
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        if (m_States[i]->GetName() == name)
        {
            EraseStateAt(i);
            break;
        }
    }
    m_States.push_back(MakeState(*clip, name.c_str()));
}

void Animation::RemoveClip(AnimationClip& clip)
{
    const size_t before = m_Animations.size();
    m_Animations.erase(std::remove_if(m_Animations.begin(), m_Animations.end(),
                                      [&clip](const PPtr<AnimationClip>& reference) {
                                          return reference.GetInstanceID() == clip.GetInstanceID();
                                      }),
                       m_Animations.end());
    // A clip that was not in the list leaves states and bindings alone.
    if (m_Animations.size() == before)
        return;
    for (size_t i = 0; i < m_States.size();)
    {
        // Matching by clip also removes queued clones, since they share the clip of their source.
        if (m_States[i]->GetClip() == &clip)
            EraseStateAt(i);
        else
            ++i;
    }
    m_DirtyFlags |= kRebindDirtyMask;
}

void Animation::RemoveClip(const char* name)
{
    if (name == nullptr)
        return;
    const size_t before = m_Animations.size();
    m_Animations.erase(std::remove_if(m_Animations.begin(), m_Animations.end(),
                                      [name](const PPtr<AnimationClip>& reference) {
                                          AnimationClip* clip = reference;
                                          return clip != nullptr && std::strcmp(clip->GetName(), name) == 0;
                                      }),
                       m_Animations.end());
    if (m_Animations.size() == before)
        return;
    for (size_t i = 0; i < m_States.size();)
    {
        // Only states with exactly this name are matched; a queued clone has a longer name and is
        // not found here.
        if (m_States[i]->GetName() == name)
            EraseStateAt(i);
        else
            ++i;
    }
    m_DirtyFlags |= kRebindDirtyMask;
}

// ---- settings ----

void Animation::SetWrapMode(int mode)
{
    // Overrides the mode of every existing state, including those whose clip has its own. States
    // made later follow the rule in MakeState again.
    m_WrapMode = mode;
    for (AnimationState* state : m_States)
        state->SetWrapMode(mode);
}

void Animation::SetAnimatePhysics(bool value)
{
    m_AnimatePhysics = value;
    AnimationManager* manager = GetAnimationManagerPtr();
    // When the component is in no list, storing the flag is enough: AddToManager reads it when the
    // component joins one.
    if (manager == nullptr || !m_AnimationManagerNode.IsInList())
        return;
    m_AnimationManagerNode.RemoveFromList();
    if (value)
        manager->AddFixedAnimation(m_AnimationManagerNode);
    else
        manager->AddAnimation(m_AnimationManagerNode);
}

void Animation::SetCullingType(int type)
{
    // The old mode's arrangement is undone before the new one is stored: always-animate leaves the
    // manager, renderer-based culling drops its watch. The new mode then registers through the
    // watch or directly.
    const int old = m_CullingType;
    if (old == kCullingAlwaysAnimate)
        RemoveFromManager();
    else if (old == kCullingBasedOnRenderers)
        RemoveRendererWatch();
    // Types 2 and 3 are stored as kCullingBasedOnRenderers, so the rest of the class has only that
    // one value to test.
    if (type == 2 || type == 3)
        type = kCullingBasedOnRenderers;
    m_CullingType = type;
    if (type != kCullingAlwaysAnimate && !m_States.empty())
        SetupRendererWatch();
    if (type == kCullingAlwaysAnimate && !m_AnimationManagerNode.IsInList())
        AddToManager();
}

// ---- renderer watch ----

void Animation::SetupRendererWatch()
{
    // Dropping the old watch first keeps a renderer from being registered twice, which would
    // deliver each event twice.
    RemoveRendererWatch();
    if (GameObject* go = GetGameObjectOrNull())
        animcomp::CollectRenderers(*go, m_WatchedRenderers);
    for (Component* renderer : m_WatchedRenderers)
        renderer->AddEvent(&Animation::RendererEvent, this);
    // Events report changes only, so the starting visibility has to be read from the renderers.
    RecomputeVisible();
}

void Animation::RemoveRendererWatch()
{
    for (Component* renderer : m_WatchedRenderers)
        renderer->RemoveEvent(&Animation::RendererEvent, this);
    m_WatchedRenderers.clear();
}

// One visible renderer is enough. With no watched renderers the result is invisible, so a culled
// component without any renderer is not animated.
void Animation::RecomputeVisible(bool updateNow)
{
    bool visible = false;
    for (Component* renderer : m_WatchedRenderers)
        if (GetMeshServices().IsRendererVisible(*renderer))
            visible = true;
    SetVisible(visible, updateNow);
}

void Animation::RendererEvent(void* userData, Object* sender, int eventType)
{
    Animation& animation = *static_cast<Animation*>(userData);
    switch (eventType)
    {
        case kBecameVisibleEvent:
            // One renderer becoming visible settles the matter, so no scan is needed; when one
            // becomes invisible, the others have to be asked.
            animation.SetVisible(true);
            break;
        case kBecameInvisibleEvent:
            animation.RecomputeVisible();
            break;
        case kWillDestroyEvent:
        {
            // The dying renderer leaves the list before visibility is recomputed, so it is not
            // queried any more. The last entry takes its place, which is fine because the order of
            // the list does not matter.
            std::vector<Component*>& watched = animation.m_WatchedRenderers;
            for (size_t i = 0; i < watched.size(); ++i)
            {
                if (watched[i] == sender)
                {
                    sender->RemoveEvent(&Animation::RendererEvent, userData);
                    watched[i] = watched.back();
                    watched.pop_back();
                    break;
                }
            }
            // Sent while the object registry is locked: no update from here.
            animation.RecomputeVisible(false);
            break;
        }
        default:
            break;
    }
}

void Animation::SetVisible(bool visible, bool updateNow)
{
    m_Visible = visible;
    // Read before AddToManager, which always leaves the list first and may rejoin it. Only a real
    // change from unmanaged to managed triggers the update below, so the pose is brought up to
    // date at once.
    const bool wasManaged = m_AnimationManagerNode.IsInList();
    AddToManager();
    if (updateNow && !wasManaged && m_AnimationManagerNode.IsInList())
        UpdateAnimation(animcomp::CurrentTime());
}

// ---- update ----

void Animation::ProcessQueue(bool& started)
{
    // Longest time left among the enabled states of the layer, or of all layers. A state with stop
    // 2.0 at time 1.8 leaves 0.2, so an entry with fade 0.3 starts now and one with fade 0 keeps
    // waiting. A looping state leaves infinity and holds the queue; with nothing playing the
    // result is 0 and the entry starts at once.
    auto remaining = [this](int layer, bool allLayers) {
        float value = 0.0f;
        for (const AnimationState* state : m_States)
        {
            if (!state->GetEnabled() || (!allLayers && state->GetLayer() != layer))
                continue;
            const float left = animcomp::IsNonLooping(*state)
                                   ? state->GetClipStop() - static_cast<float>(state->GetTime())
                                   : std::numeric_limits<float>::infinity();
            value = std::max(value, left);
        }
        return value;
    };
    bool recompute = true;
    int lastLayer = 0;
    float allRemaining = 0.0f;
    float layerRemaining = 0.0f;
    for (size_t i = 0; i < m_Queue.size();)
    {
        // Copied because the entry is erased before its values are used.
        const QueuedAnimation entry = m_Queue[i];
        const int layer = entry.state->GetLayer();
        if (recompute || layer != lastLayer)
        {
            allRemaining = remaining(layer, true);
            layerRemaining = remaining(layer, false);
            lastLayer = layer;
            recompute = false;
        }
        const float value = (entry.mode & kStopAll) != 0 ? allRemaining : layerRemaining;
        if (value <= entry.fadeTime)
        {
            m_Queue.erase(m_Queue.begin() + i);
            // The queue is not cleared here, or starting one entry would cancel those waiting
            // behind it.
            CrossFade(*entry.state, entry.fadeTime, entry.mode, false);
            started = true;
            // The clone just started now counts as playing, so the next entry on its layer is
            // measured against it and the two play one after the other.
            recompute = true;
        }
        else
            ++i;
    }
}

// Runs one step: synchronise layers, advance states, start queued ones, then sample once. Event
// methods can call back into the component meanwhile, so removed states stay allocated until the
// depth is back at 0 and every pointer held here remains usable until then.
void Animation::UpdateAnimation(double time)
{
    ++m_UpdateDepth;
    for (int layer : m_SyncedLayers)
        SyncLayerNow(layer);

    // Event methods may add or remove states: walk a copy and skip the
    // removed. The outermost update reuses its buffer.
    std::vector<AnimationState*> nested;
    // A nested update needs a buffer of its own because the outer one is still walking
    // m_UpdateStates.
    std::vector<AnimationState*>& states = m_UpdateDepth == 1 ? m_UpdateStates : nested;
    states.assign(m_States.begin(), m_States.end());
    std::vector<AnimationState*> stopped;
    bool sample = false;
    for (AnimationState* state : states)
    {
        if (IsRemoved(state))
            continue;
        if (state->GetEnabled())
        {
            const bool stoppedNow = state->UpdateTime(time, *this);
            // UpdateTime may have run an event method that removed this very state, so the test is
            // repeated before the state is used further.
            if (IsRemoved(state))
                continue;
            if (stoppedNow && !state->GetShouldDestroy())
                stopped.push_back(state);
        }
        if (state->GetClip() != nullptr && state->GetEnabled() && state->GetWeight() > kActiveWeight)
            sample = true;
        m_DirtyFlags |= static_cast<int>(state->GetDirtyFlags());
        state->ClearDirtyFlags();
        if (state->GetShouldDestroy())
        {
            // The position is looked up afresh because the walk runs over a copy, and m_States may
            // have shifted since the copy was made.
            const auto at = std::find(m_States.begin(), m_States.end(), state);
            if (at != m_States.end())
                EraseStateAt(static_cast<size_t>(at - m_States.begin()));
            m_DirtyFlags |= kLayersDirtyMask;
            m_ActiveStateCount = 0;
        }
    }

    bool started = false;
    ProcessQueue(started);
    sample = sample || started;

    // A state that stopped early in the walk may have been removed by an event of a later one.
    stopped.erase(std::remove_if(stopped.begin(), stopped.end(),
                                 [this](AnimationState* state) { return IsRemoved(state) || !HasState(state); }),
                  stopped.end());
    if (!stopped.empty())
    {
        // One last sample of each stopped state at its final frame.
        for (AnimationState* state : stopped)
        {
            // Swaps the current wrapped time with the one recorded at the stop, and the loop after
            // sampling swaps them back. Weight and enabled flag are changed for the sample as
            // well, since a state that has stopped would otherwise not take part in it.
            const float wrapped = state->GetWrappedTime();
            state->SetWrappedTime(state->GetStoppedWrappedTime());
            state->SetStoppedWrappedTime(wrapped);
            state->SetSavedWeight(state->GetWeight());
            state->SetWeight(0.0001001f);
            state->SetEnabled(true);
        }
        // This one call also covers the states that are still playing, so the plain sample is
        // needed only when nothing stopped.
        SampleAnimationStates(*this);
        for (AnimationState* state : stopped)
        {
            // A state removed in the meantime is already stopped and waits for deletion, so it
            // needs no restoring.
            if (IsRemoved(state))
                continue;
            const float wrapped = state->GetWrappedTime();
            state->SetWrappedTime(state->GetStoppedWrappedTime());
            state->SetStoppedWrappedTime(wrapped);
            state->SetWeight(state->GetSavedWeight());
            state->SetEnabled(false);
        }
    }
    else if (sample)
        SampleAnimationStates(*this);

    // Only the outermost update may delete: an enclosing one could still hold pointers to the
    // removed states.
    if (--m_UpdateDepth == 0)
        DeleteRemovedStates();
}

void Animation::ClearBoundCurves()
{
    m_BoundCurves.clear();
    m_AffectedTransforms.clear();
    m_ActiveStateCount = 0;
    // With the bindings gone, the rebind flag must be set so that the next sample does not count
    // on the old ones.
    m_DirtyFlags |= kRebindDirtyMask;
}
