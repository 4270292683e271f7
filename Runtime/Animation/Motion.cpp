/*
 * Declares the Motion class unless its ID is already known, and keeps each motion's user list,
 * cleared when the motion is destroyed.
 */
#include "Runtime/Animation/Motion.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(Motion)

void DeclareMotionClass()
{
    if (FindClassInfo(Motion::kClassID) == nullptr)
        DeclareClass<Motion>();
}

Motion::Motion(MemLabelId label, int mode) : NamedObject(label, mode), m_UserList(this)
{
}

Motion::~Motion()
{
    m_UserList.Clear();
}

void Motion::AddObjectUser(ObjectUserList& user)
{
    m_UserList.AddUser(user);
}
