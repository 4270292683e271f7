/*
 * Carries messages from native code to script methods. PostPluginMessage wraps names and text into
 * an entry and appends it to the process-wide queue; Deliver later looks up each target by name,
 * converts the value to a managed argument and sends it. One mutex guards the message list,
 * whereas the nesting counter of the conversion has no lock and relies on the main thread.
 */
#include "Classes/Velmo/PluginMessageQueue.h"

#include <mutex>
#include "Platform/Managed/Box.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Mono/FindObjectsOfType.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scene/Transform.h"

namespace
{
// Main thread only (delivery's conversion).
int s_PluginValueDepth = 0;
constexpr int kMaxPluginValueDepth = 10;

// An empty name gives null without a search, so such a message ends in the same "not found" output
// as an unknown name.
GameObject* FindPluginMessageTarget(const std::string& name)
{
    if (name.empty())
        return nullptr;
    Transform* transform = FindActiveTransformWithPath(name.c_str());
    return transform != nullptr ? transform->GetGameObject() : nullptr;
}
}

void PluginMessageQueue::Post(const PluginMessage& message)
{
    MutexLock lock(m_Mutex);
    m_Messages.push_back(message);
}

size_t PluginMessageQueue::GetCount()
{
    MutexLock lock(m_Mutex);
    return m_Messages.size();
}

void PluginMessageQueue::Deliver()
{
    // Held across the script calls: other threads wait, the main thread's
    // own posts (recursive lock) are appended and delivered in this step.
    MutexLock lock(m_Mutex);
    // The size is read again on every pass, which is how messages posted by a running script still
    // get their turn before the list is emptied.
    for (size_t i = 0; i < m_Messages.size(); ++i)
    {
        const PluginMessage& message = m_Messages[i];
        GameObject* target = FindPluginMessageTarget(message.objectName);
        if (target == nullptr)
        {
            PrintConsole("SendMessage: object %s not found!\n", message.objectName.c_str());
            // An undeliverable message is dropped, not kept for a later frame: the clear after the
            // loop removes it with the rest.
            continue;
        }
        managed::Ref<managed::Object> argument = PluginMessageValueToManaged(message.value);
        if (!SendMessageToGameObject(*target, message.methodName.c_str(), argument.Get()))
            PrintConsole("SendMessage: object %s does not have receiver for function %s!\n",
                         message.objectName.c_str(), message.methodName.c_str());
    }
    m_Messages.clear();
}

void PluginMessageQueue::Clear()
{
    MutexLock lock(m_Mutex);
    m_Messages.clear();
}

void PostPluginMessage(const char* objectName, const char* methodName, const char* message)
{
    PluginMessage entry;
    // A std::string must not be built from a null pointer, hence the test on each argument.
    entry.objectName = objectName != nullptr ? objectName : "";
    entry.methodName = methodName != nullptr ? methodName : "";
    entry.value.kind = PluginMessageValue::kText;
    entry.value.text = message != nullptr ? message : "";
    GetPluginMessageQueue().Post(entry);
}

PluginMessageQueue& GetPluginMessageQueue()
{
    // A function-local static: its construction is thread-safe, and it lives
    // to the end of the process (never destroyed while a thread may post).
    static PluginMessageQueue* queue = new PluginMessageQueue;
    return *queue;
}

void DeliverPluginMessages(PluginMessageQueue& queue)
{
    queue.Deliver();
}

managed::Ref<managed::Object> PluginMessageValueToManaged(const PluginMessageValue& value)
{
    managed::Ref<managed::Object> result;
    // The outermost value counts as depth 1. A text inside nine nested arrays sits at depth 10 and
    // is converted; inside ten it would be at depth 11 and its array element becomes null, which
    // also bounds the recursion.
    if (++s_PluginValueDepth <= kMaxPluginValueDepth)
    {
        switch (value.kind)
        {
            case PluginMessageValue::kInteger:
                result = managed::Box<int32_t>(value.intValue);
                break;
            case PluginMessageValue::kFloat:
                result = managed::Box<float>(value.floatValue);
                break;
            case PluginMessageValue::kText:
                result = ScriptingStringNew(value.text.data(), value.text.size());
                break;
            case PluginMessageValue::kArray:
            {
                // Elements are typed as the system object class so that one array can mix boxed
                // numbers, strings and further arrays.
                ScriptingClassPtr objectClass = GetScriptingManager().GetCommonClasses().systemObject;
                managed::Ref<VelmoEngine::ObjectArray> array =
                    CreateScriptingObjectArray(objectClass, static_cast<int>(value.children.size()));
                for (size_t i = 0; i < value.children.size(); ++i)
                    array->SetObjectAt(static_cast<int32_t>(i), PluginMessageValueToManaged(value.children[i]));
                result = array;
                break;
            }
            default:
                break;
        }
    }
    // Undoes the increment on the refused path too; otherwise the counter would creep up until
    // every later value came out null.
    --s_PluginValueDepth;
    return result;
}
