/*
 * Links a component to its game object: name and message calls are forwarded to the owner, and a
 * one-sided link is repaired. The owner comes from a lazy reference, so the first use may load it.
 * Without an owner, the name falls back to the class name and the other calls do nothing.
 */
#include "Runtime/Core/BaseClasses/Component.h"

#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

Component::Component(MemLabelId label, int mode) : EditorExtension(label, mode) {}

Component::~Component() {}

IMPLEMENT_OBJECT_CLASS(Component)

GameObject* Component::ResolveGameObject() const
{
    return m_GameObject.Get();
}

GameObject* Component::GetGameObjectOrNull() const
{
    return m_GameObject.Get();
}

void Component::PostLoad(int mode)
{
    // The result is dropped; the call is made so that the reference holds a resolved pointer
    // afterwards.
    m_GameObject.Get();
}

void Component::CheckConsistency()
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || gameObject->GetComponentIndex(this) != -1)
        return;
    EngineString text = FormatString("CheckConsistency: GameObject does not reference component %s. Fixing.", GetClassName());
    ReportMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, gameObject, 0);
    // The owner test in AttachComponent lets this through, because the recorded owner is the same
    // game object.
    gameObject->AttachComponent(*this);
}

const char* Component::GetName() const
{
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr)
        return gameObject->GetName();
    return GetClassName();
}

void Component::SetName(const char* name)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr)
        gameObject->SetName(name);
}

void Component::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr)
        gameObject->SendMessageAny(message, data);
}
