#pragma once
// Motion (class 207, abstract): the base of everything an Animator state
// can play. It keeps the list of objects that use it (runtime animator
// controllers link their own lists with it) and tells them about changes
// with "OnDidModifyMotion".
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Scene/ObjectUserList.h"

class Motion : public NamedObject
{
    DECLARE_OBJECT_CLASS(Motion, NamedObject, kMotionClassID)
public:
    Motion(MemLabelId label, int mode);
    // Unlinks every user on both sides.
    ~Motion() override;

    // Links the caller's list and this motion's users both ways.
    virtual void AddObjectUser(ObjectUserList& user);

    ObjectUserList& GetUserList() { return m_UserList; }
    const ObjectUserList& GetUserList() const { return m_UserList; }

protected:
    ObjectUserList m_UserList;
};

// Declares the class (once per process; the module's registration calls it).
void DeclareMotionClass();
