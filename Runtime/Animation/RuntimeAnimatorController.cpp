#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(RuntimeAnimatorController)

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelId label, int mode)
    : NamedObject(label, mode), m_UserList(this)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController()
{
    NotifyUsers(kOnDidModifyAnimatorController);
    ClearDependencies();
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
    ClearDependencies();
}

Object* RuntimeAnimatorController::GetDependency(size_t index) const
{
    if (index >= m_DependencyLinks.size() || m_DependencyLinks[index]->GetList() == nullptr)
        return nullptr;
    return m_DependencyLinks[index]->GetList()->GetOwner();
}

void RuntimeAnimatorController::ClearDependencies()
{
    m_DependencyLinks.clear();
}
