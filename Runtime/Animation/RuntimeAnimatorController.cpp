/*
 * Links a controller with its users in one direction and its clips in the other. Loading and
 * destruction send the same message through m_UserList, while RebuildDependencies hands
 * m_DependencyList to the clips so that they can reach this controller. Subclasses choose those
 * clips through GetDependencyClips.
 */
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include <algorithm>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(RuntimeAnimatorController)

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelId label, int mode)
    : NamedObject(label, mode), m_UserList(this), m_DependencyList(this)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController()
{
    NotifyUsersOfDestruction();
    m_DependencyList.Clear();
}

void RuntimeAnimatorController::NotifyUsersOfDestruction()
{
    if (m_BeingDestroyed)
        return;
    // Set before the message goes out, so a user that asks IsBeingDestroyed while handling it gets
    // true, and a nested call returns at the check above.
    m_BeingDestroyed = true;
    // Users rebind against whatever replaces this controller.
    NotifyUsers(kOnDidModifyAnimatorController);
    m_UserList.Clear();
}

void RuntimeAnimatorController::PostLoad(int mode)
{
    Super::PostLoad(mode);
    NotifyUsers(kOnDidModifyAnimatorController);
}

void RuntimeAnimatorController::NotifyUsers(const MessageIdentifier& message)
{
    m_UserList.SendMessage(message);
}

void RuntimeAnimatorController::RebuildDependencies()
{
    // Old links go first, as a clip may have left the set since the last rebuild.
    m_DependencyList.Clear();
    const AnimationClipVector clips = GetDependencyClips();
    m_DependencyList.Reserve(clips.size());
    std::vector<AnimationClip*> linked;
    for (const PPtr<AnimationClip>& reference : clips)
    {
        AnimationClip* clip = reference.Dereference();
        // A clip in several slots is linked once, so it tells this controller once.
        if (clip == nullptr || std::find(linked.begin(), linked.end(), clip) != linked.end())
            continue;
        linked.push_back(clip);
        clip->AddObjectUser(m_DependencyList);
    }
}
