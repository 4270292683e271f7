#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(RuntimeAnimatorController)

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelId label, int mode)
    : NamedObject(label, mode), m_UserList(this), m_DependencyList(this)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController()
{
    // Users rebind against whatever replaces this controller.
    NotifyUsers(kOnDidModifyAnimatorController);
    m_UserList.Clear();
    m_DependencyList.Clear();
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
    m_DependencyList.Clear();
    const AnimationClipVector clips = GetDependencyClips();
    m_DependencyList.Reserve(clips.size());
    for (const PPtr<AnimationClip>& reference : clips)
    {
        AnimationClip* clip = reference.Dereference();
        if (clip != nullptr)
            clip->AddObjectUser(m_DependencyList);
    }
}
