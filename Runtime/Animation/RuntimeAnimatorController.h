#pragma once
// RuntimeAnimatorController (class 93, abstract, base NamedObject): the base
// of every controller an Animator can play. It keeps the users that play it
// (Animators, override controllers) and links to the clips it depends on,
// and tells its users "OnDidModifyAnimatorController" after a load and when
// it goes away. Main thread only.
#include <vector>
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Scene/ObjectUserList.h"

class AnimationClip;
class MessageIdentifier;
struct AnimatorControllerConstant;
struct AnimationSetBindings;

typedef std::vector<PPtr<AnimationClip>> AnimationClipVector;

class RuntimeAnimatorController : public NamedObject
{
    DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject, kRuntimeAnimatorControllerClassID)
public:
    RuntimeAnimatorController(MemLabelId label, int mode);
    // Tells the users (unless a subclass did), then drops every link.
    ~RuntimeAnimatorController() override;

    // Tells the users after a load.
    void PostLoad(int mode) override;

    // ---- the controller operations ----
    virtual AnimatorControllerConstant* GetControllerConstant() = 0;
    virtual AnimationSetBindings* GetAnimationSetBindings() = 0;
    virtual AnimationClipVector GetAnimationClips() const = 0;
    virtual EngineString StringFromID(UInt32 id) const = 0;
    // Empties the dependency links, then links to every clip of GetDependencyClips that resolves.
    virtual void RebuildDependencies();
    virtual AnimationClipVector GetDependencyClips() const = 0;

    // The objects that play this controller.
    ObjectUserList& GetUserList() { return m_UserList; }
    // Sends message (no data) to every user.
    void NotifyUsers(const MessageIdentifier& message);
    // The clips this controller is linked with (each clip's user list holds it).
    ObjectUserList& GetDependencyList() { return m_DependencyList; }
    size_t GetDependencyCount() const { return m_DependencyList.GetSize(); }
    void ClearDependencies() { m_DependencyList.Clear(); }
    // True once the users were told this controller goes away: it answers no
    // more binding requests, and users must not call into it.
    bool IsBeingDestroyed() const { return m_BeingDestroyed; }

protected:
    // Subclasses call this first in their destructor, while they are whole:
    // tells the users once and unlinks them.
    void NotifyUsersOfDestruction();

private:
    bool m_BeingDestroyed = false;
    ObjectUserList m_UserList;
    ObjectUserList m_DependencyList;
};
