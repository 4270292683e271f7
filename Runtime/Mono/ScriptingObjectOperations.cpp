/*
 * Carries out what scripts ask of engine objects: destruction, unloading, creation of scriptable
 * objects and delivery of messages by method name; it also reports managed exceptions. Both ways
 * of creating a scriptable object end in one native helper and differ in whether a managed
 * instance is handed in. Broadcast and upward sends walk the transform hierarchy and leave the
 * delivery on each game object to SendMessageToGameObject. Receivers run script code that can
 * destroy what is being walked, so the sends remember instance IDs and look the objects up again
 * after each call.
 */
#include "Runtime/Mono/ScriptingObjectOperations.h"

#include <cstdio>
#include <string>
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"

namespace
{
constexpr SInt32 kScriptingExceptionLogMode = 0x20104;

// The class ID is tested before the pointer is fetched, so the cast to Behaviour is made only for
// classes derived from it; a slot whose pointer is null is skipped.
void DisableBehaviours(GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), kBehaviourClassID))
            continue;
        if (Component* component = gameObject.GetComponentPtrAtIndex(i))
            static_cast<Behaviour*>(component)->SetEnabled(false);
    }
}

// Turns a remembered ID back into a game object. Null means that the ID no longer names one, which
// the send loops take as the signal to stop.
GameObject* FindGameObject(SInt32 instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr || !IsDerivedFromClassID(object->GetCachedClassID(), GameObject::kClassID))
        return nullptr;
    return static_cast<GameObject*>(object);
}

Transform* GetTransform(GameObject& gameObject)
{
    return static_cast<Transform*>(gameObject.GetTransformComponent());
}

// A new script component (114) with a run-time ID and its script class; the
// managed instance is existingInstance when given. Null when nothing could be made.
MonoBehaviour* CreateScriptableObjectNative(ScriptingClassPtr klass, ScriptingObjectPtr existingInstance)
{
    Object* produced = ProduceObject(kMonoBehaviourClassID, 0, kMemBaseObject, kCreateObjectDefault);
    if (produced == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(produced);
    // The script class goes in before the resets and PostLoad, so that these run on a component
    // that already knows its class and, when one was given, its instance.
    behaviour->SetScriptClass(klass, existingInstance);
    behaviour->Reset();
    behaviour->ContextualReset();
    behaviour->PostLoad(4);
    return behaviour;
}
} // namespace

void ScriptingDestroyObject(SInt32 instanceID, float delay)
{
    Object* object = PPtr<Object>::Dereference(instanceID);
    if (object == nullptr)
        return;
    // Zero and negative delays both count as now. With a delay of 2 nothing is disabled here and
    // only the scheduling at the end takes place.
    if (delay <= 0.0f)
    {
        // Destruction happens at the end of the frame; until then nothing of it may update.
        const int classID = object->GetCachedClassID();
        // An object that is neither a behaviour nor a game object has nothing to disable and goes
        // straight to the scheduling.
        if (IsDerivedFromClassID(classID, kBehaviourClassID))
        {
            static_cast<Behaviour*>(object)->SetEnabled(false);
        }
        else if (IsDerivedFromClassID(classID, GameObject::kClassID))
        {
            GameObject& gameObject = static_cast<GameObject&>(*object);
            DisableBehaviours(gameObject);
            // One level of children only: deeper behaviours run until the destruction.
            if (Transform* transform = GetTransform(gameObject))
            {
                for (int i = 0; i < transform->GetChildrenCount(); ++i)
                {
                    Transform* child = transform->GetChild(i);
                    if (GameObject* childObject = child != nullptr ? child->GetGameObject() : nullptr)
                        DisableBehaviours(*childObject);
                }
            }
        }
    }
    DestroyObjectDelayed(object, delay);
}

void ScriptingDestroyObjectImmediate(Object* object, bool /*allowDestroyingAssets*/)
{
    if (object == nullptr)
        return;
    DestroyObjectChecked(object, false);
}

void ScriptingUnloadAsset(Object* object)
{
    if (object == nullptr)
        return;
    UnloadObject(object);
}

ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return nullptr;
    ScriptingClassPtr klass = manager->GetScriptingTypeRegistry().GetTypeFromSystemType(systemType);
    // A type without a class ends the call before a native object exists, so there is nothing to
    // clean up.
    if (klass == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = CreateScriptableObjectNative(klass, nullptr);
    if (behaviour == nullptr)
        return nullptr;
    // No instance was handed in, so the component must have made its own while it was set up; null
    // means that this failed.
    ScriptingObjectPtr instance = behaviour->GetInstance();
    // Without an instance no script can ever reach the object: do not leave it behind.
    if (instance == nullptr)
        DestroyObjectChecked(behaviour, true);
    return instance;
}

void CreateScriptableObjectForInstance(ScriptingObjectPtr instance)
{
    // A non-zero ID means that the instance already names a native object; going on would give one
    // managed object a second native half.
    if (instance == nullptr || GetInstanceIDFromScriptingObject(instance) != 0)
        return;
    ScriptingClassPtr klass = GetScriptingClassOfObject(instance);
    const char* nameSpace = GetScriptingClassNamespace(klass);
    const char* name = GetScriptingClassName(klass);
    char message[1024];
    // Namespace "Game" and class "Enemy" start the text with "Game.Enemy must be"; without a
    // namespace the dot is left out too. snprintf cuts a text longer than 1023 characters.
    snprintf(message, sizeof(message),
             "%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
             nameSpace, nameSpace[0] != '\0' ? "." : "", name, name);
    WarningString(message);
    CreateScriptableObjectNative(klass, instance);
}

bool SendMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value)
{
    if (methodName == nullptr || !gameObject.IsActive())
        return false;
    // Read before the first receiver runs: afterwards the reference may name a destroyed object,
    // while the ID can still be looked up.
    const SInt32 gameObjectID = gameObject.GetInstanceID();
    managed::Value argument = managed::Value::FromObject(managed::Ref<managed::Object>(value));
    bool found = false;
    // The list is read again each step: a receiver may add or remove components.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != kMonoBehaviourClassID)
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        // Without a managed instance there is nothing to call the method on, so the component does
        // not count as a receiver.
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        ScriptingMethodPtr method = behaviour->FindMethod(methodName);
        if (method == nullptr)
            continue;
        behaviour->InvokeMethodOrStartCoroutine(method, &argument);
        found = true;
        // Has to come before the loop condition, which would use gameObject again after its
        // destruction. The message did reach a receiver, so the answer is true.
        if (FindGameObject(gameObjectID) == nullptr)
            return true;
    }
    return found;
}

bool BroadcastMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value)
{
    const SInt32 gameObjectID = gameObject.GetInstanceID();
    // The game object's own result is only merged into the answer: a parent without a receiver
    // does not keep the message from its children.
    bool found = SendMessageToGameObject(gameObject, methodName, value);
    // Receivers may destroy or rearrange the hierarchy: everything is looked up again per step.
    for (int i = 0;; ++i)
    {
        GameObject* self = FindGameObject(gameObjectID);
        Transform* transform = self != nullptr ? GetTransform(*self) : nullptr;
        // Covers a destroyed game object, a missing transform and the normal end. With two
        // children the steps are 0 and 1, and the loop stops at 2; the count is read anew because
        // a receiver may have changed it.
        if (transform == nullptr || i >= transform->GetChildrenCount())
            break;
        Transform* child = transform->GetChild(i);
        // The call stands on the right of |=, so it runs even when found is already true. A
        // short-circuiting || would skip the remaining children after the first hit.
        if (GameObject* childObject = child != nullptr ? child->GetGameObject() : nullptr)
            found |= BroadcastMessage(*childObject, methodName, value);
    }
    return found;
}

bool SendMessageUpwards(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value)
{
    SInt32 currentID = gameObject.GetInstanceID();
    bool found = false;
    // The ID is resolved on each round, so if a receiver also destroyed the parent, the lookup
    // gives null and the walk ends with the answer so far.
    while (GameObject* current = FindGameObject(currentID))
    {
        // The parent is taken first, so that a receiver destroying its own game object ends nothing above it.
        Transform* transform = GetTransform(*current);
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        GameObject* parentObject = parent != nullptr ? parent->GetGameObject() : nullptr;
        // 0 stands for no parent and ends the walk after this game object has had its message.
        const SInt32 parentID = parentObject != nullptr ? parentObject->GetInstanceID() : 0;
        found |= SendMessageToGameObject(*current, methodName, value);
        if (parentID == 0)
            break;
        currentID = parentID;
    }
    return found;
}

void LogScriptingException(managed::Exception* exception, Object* context, const char* prefix)
{
    if (exception == nullptr)
        return;
    // Message, stack trace and file are checked one by one below, so a partly filled record keeps
    // what it has and only the gaps are filled.
    ScriptingExceptionInfo info = ExtractExceptionInfo(exception);
    // Before the API assembly's StackTraceUtility is known the record is empty: report the raw parts.
    if (info.message.empty())
    {
        const managed::Class* klass = exception->GetClass();
        info.message = klass != nullptr ? klass->GetName() : "Exception";
        const std::string message = exception->GetMessageUtf8();
        // A class named "LoadError" with the message "no data" gives "LoadError: no data"; with an
        // empty message the class name stands alone.
        if (!message.empty())
            info.message += ": " + message;
    }
    if (info.stackTrace.empty())
        info.stackTrace = exception->GetStackTextUtf8();
    // Must follow the stack trace fallback, because file and line are parsed from that text.
    if (info.file.empty())
        ExtractStackTraceFileAndLine(info.stackTrace.c_str(), info.file, info.line);
    std::string text;
    // The prefix is joined to the message without a separator, so the caller has to bring its own
    // space or colon.
    if (prefix != nullptr && prefix[0] != '\0')
        text = prefix;
    text += info.message;
    // The central log carries no separate stack trace: it follows the message.
    if (!info.stackTrace.empty())
    {
        text += '\n';
        text += info.stackTrace;
    }
    ReportMessage(text.c_str(), 0, info.file.c_str(), info.line, kScriptingExceptionLogMode, context, 0);
}
