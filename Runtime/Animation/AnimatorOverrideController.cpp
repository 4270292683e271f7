/*
 * Plays another controller's state machine with some of its clips swapped. Queries resolve the
 * source through GetSourceController, which refuses chains that loop, and then forward to it or
 * rewrite its clip list with the override pairs. The binding set is built lazily:
 * GetAnimationSetBindings calls RebuildBindings when none is stored, and a change message drops
 * the set and notifies this controller's own users. Since PostLoad links each override into its
 * source's user list, a change travels along a chain of overrides.
 */
#include "Runtime/Animation/AnimatorOverrideController.h"
#include <string>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(AnimatorOverrideController)

namespace ctrloverride
{
// The unchecked downcast relies on InitializeClass registering this handler under this class's own
// ID.
void InvalidateMessage(Object& receiver, int, MessageData&)
{
    static_cast<AnimatorOverrideController&>(receiver).OnInvalidateBindings();
}

// The first pair whose original clip is reference; null without one.
const AnimationClipOverride* FindPair(const dynamic_array<AnimationClipOverride>& pairs,
                                      const PPtr<AnimationClip>& reference)
{
    for (const AnimationClipOverride& pair : pairs)
        if (pair.m_OriginalClip == reference)
            return &pair;
    return nullptr;
}
} // namespace ctrloverride

AnimatorOverrideController::AnimatorOverrideController(MemLabelId label, int mode)
    : RuntimeAnimatorController(label, mode), m_Clips(kMemDynamicArray), m_Allocator(label), m_ControllerLink(this)
{
}

// Users are told first, while the set they may be bound to still exists. Only then is the set
// freed and the source's user list left.
AnimatorOverrideController::~AnimatorOverrideController()
{
    NotifyUsersOfDestruction();
    ClearBindings();
    m_ControllerLink.Clear();
    m_Clips.clear();
    m_Clips.shrink_to_fit();
}

// A changed source controller and a changed clip are handled alike, because either can make the
// stored set stale.
void AnimatorOverrideController::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnDidModifyAnimatorController, &ctrloverride::InvalidateMessage,
                           kMessageParameterNone);
    RegisterMessageHandler(kClassID, kOnDidModifyMotion, &ctrloverride::InvalidateMessage, kMessageParameterNone);
}

// With no usable source, either missing or rejected as a loop, the link is cleared so that a
// reload does not leave this object in an earlier source's user list.
void AnimatorOverrideController::PostLoad(int mode)
{
    RuntimeAnimatorController* source = GetSourceController();
    if (source != nullptr)
        m_ControllerLink.Set(source->GetUserList());
    else
        m_ControllerLink.Clear();
    // The base tells the users.
    Super::PostLoad(mode);
}

RuntimeAnimatorController* AnimatorOverrideController::GetSourceController() const
{
    RuntimeAnimatorController* source = m_Controller.Dereference();
    // Overrides of overrides must end in a controller of another kind: a chain
    // that comes back here would forward every operation forever.
    const RuntimeAnimatorController* step = source;
    // Walks from override to override until null or another kind of controller ends the chain. For
    // A over B over A, asked on A, the walk sees B at depth 0 and finds itself at depth 1.
    for (int depth = 0; step != nullptr && step->GetClassID() == kClassID; ++depth)
    {
        // The comparison with this catches only loops that pass through this object. Two overrides
        // further down that point at each other would never match it, so the depth limit stops the
        // walk at the 66th override.
        if (step == this || depth > 64)
        {
            if (!m_ReportedCycle)
            {
                m_ReportedCycle = true;
                const std::string message = std::string("The override controller '") + GetName() +
                                            "' overrides itself through its controllers; it plays nothing";
                ErrorStringObject(message.c_str(), const_cast<AnimatorOverrideController*>(this));
            }
            return nullptr;
        }
        step = static_cast<const AnimatorOverrideController*>(step)->m_Controller.Dereference();
    }
    // Returns the direct source, not the end of the chain, so each override in between still
    // applies its own pairs.
    return source;
}

AnimatorControllerConstant* AnimatorOverrideController::GetControllerConstant()
{
    RuntimeAnimatorController* source = GetSourceController();
    return source != nullptr ? source->GetControllerConstant() : nullptr;
}

AnimationSetBindings* AnimatorOverrideController::GetAnimationSetBindings()
{
    // No set may be built during destruction. Otherwise, a rebuild that yields nothing leaves the
    // pointer null, so the next call tries again.
    if (IsBeingDestroyed())
        return nullptr;
    if (m_AnimationSetBindings == nullptr)
        RebuildBindings();
    return m_AnimationSetBindings;
}

AnimationClipVector AnimatorOverrideController::GetAnimationClips() const
{
    RuntimeAnimatorController* source = GetSourceController();
    // A source that is itself an override has already rewritten this list, so the pairs match what
    // the source plays. If the source maps walk to run and this one maps run to sprint, walk ends
    // up as sprint. Entries are replaced in place, which keeps their number and order.
    AnimationClipVector clips = source != nullptr ? source->GetAnimationClips() : AnimationClipVector();
    for (PPtr<AnimationClip>& clip : clips)
    {
        const AnimationClipOverride* pair = ctrloverride::FindPair(m_Clips, clip);
        // An override that does not resolve keeps the original playing.
        if (pair != nullptr && pair->m_OverrideClip.Dereference() != nullptr)
            clip = pair->m_OverrideClip;
    }
    return clips;
}

AnimationClipVector AnimatorOverrideController::GetDependencyClips() const
{
    RuntimeAnimatorController* source = GetSourceController();
    AnimationClipVector clips = source != nullptr ? source->GetAnimationClips() : AnimationClipVector();
    for (PPtr<AnimationClip>& clip : clips)
    {
        const AnimationClipOverride* pair = ctrloverride::FindPair(m_Clips, clip);
        // Unlike GetAnimationClips, this takes the override reference even when it does not
        // resolve, so the dependency is still listed.
        if (pair != nullptr)
            clip = pair->m_OverrideClip;
    }
    return clips;
}

EngineString AnimatorOverrideController::StringFromID(UInt32 id) const
{
    RuntimeAnimatorController* source = GetSourceController();
    return source != nullptr ? source->StringFromID(id) : EngineString();
}

void AnimatorOverrideController::RebuildBindings()
{
    ClearBindings();
    RuntimeAnimatorController* source = GetSourceController();
    AnimatorControllerConstant* constant = source != nullptr ? source->GetControllerConstant() : nullptr;
    if (constant == nullptr)
    {
        m_Clips.clear();
        m_Clips.shrink_to_fit();
        return;
    }
    RebuildDependencies();
    // Binds the list from GetAnimationClips, not the one from GetDependencyClips, so an unresolved
    // override is bound as its original clip.
    m_AnimationSetBindings = BuildAnimationSetBindings(constant, GetAnimationClips(), m_Allocator);
}

void AnimatorOverrideController::ClearBindings()
{
    DestroyAnimationSetBindings(m_AnimationSetBindings, m_Allocator);
    // The null pointer makes the next GetAnimationSetBindings rebuild, and keeps a second clear
    // from freeing the same set again.
    m_AnimationSetBindings = nullptr;
}

void AnimatorOverrideController::OnInvalidateBindings()
{
    // The set goes before the users are notified, so a user that asks for bindings while handling
    // the message gets a new set and not the stale one.
    ClearBindings();
    if (!IsBeingDestroyed())
        NotifyUsers(kOnDidModifyAnimatorController);
}
