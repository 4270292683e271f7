#include "GuiKit/Render/dfReflectionExtensions.h"

#include <vector>

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Type.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Prelude.h"

namespace GuiKit {

using namespace VelmoEngine::prelude;

namespace reflectionextensionsfile {
// The named method on one behaviour: the one taking the arguments, else (with arguments) the parameterless one.
// True when either was found and called.
bool SendMessageTo(VelmoEngine::MonoBehaviour& behaviour, std::string_view message, std::span<const managed::Value> args)
{
    const managed::Class* klass = behaviour.GetClass();
    if (!klass)
        return false;
    std::span<const managed::Value> passed = args;
    const managed::Method* method = klass->FindMethodForArguments(message, args);
    if (!method && !args.empty())
    {
        method = klass->FindMethod(message, 0, managed::kMethodInstanceOnly);
        passed = {};
    }
    if (!method)
        return false;
    const managed::Value result = method->InvokeOrRaise(&behaviour, passed);
    if (managed::Ref<managed::IEnumerator> routine = managed::As<managed::IEnumerator>(result.object))
        behaviour.StartCoroutine(routine);
    return true;
}
} // namespace reflectionextensionsfile

using namespace reflectionextensionsfile;

bool dfReflectionExtensions::Signal(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::String> message,
                                    managed::Ref<ObjectArray> args)
{
    // A boxed scalar goes as its value, so that a parameter of its type takes it; a boxed record as the record.
    std::vector<managed::Value> values;
    if (args)
        for (const managed::Ref<managed::Object>& arg : *args)
        {
            if (const managed::Value* scalar = managed::GetBoxedValue(arg.Get()))
                values.push_back(*scalar);
            else if (void* record = managed::GetBoxedRecordAddress(arg.Get()))
                values.push_back(managed::Value::Record(record, arg->GetClass()));
            else
                values.push_back(managed::Value::FromObject(arg));
        }
    const std::string name = Utf8(message);
    return Signal(target.Get(), name, values);
}

bool dfReflectionExtensions::Signal(VelmoEngine::GameObject* target, std::string_view message,
                                    std::span<const managed::Value> args)
{
    if (!target || !target->IsAlive())
        return false;
    const managed::Ref<VelmoEngine::ObjectArray> components =
        target->GetComponents(managed::TypeOf<VelmoEngine::MonoBehaviour>());
    bool handled = false;
    if (!components)
        return false;
    for (int32_t i = 0; i < components->GetLength(); ++i)
    {
        managed::Ref<VelmoEngine::MonoBehaviour> behaviour =
            managed::As<VelmoEngine::MonoBehaviour>(components->GetItemObject(i));
        if (!behaviour || !behaviour->get_enabled())
            continue;
        handled = SendMessageTo(*behaviour, message, args) || handled;
    }
    return handled;
}

bool dfReflectionExtensions::SignalHierarchy(managed::Ref<VelmoEngine::GameObject> target,
                                             managed::Ref<managed::String> message, managed::Ref<ObjectArray> args)
{
    while (target)
    {
        if (Signal(target, message, args))
            return true;
        const managed::Ref<VelmoEngine::Transform> parent = target->get_transform()->get_parent();
        target = parent ? parent->get_gameObject() : nullptr;
    }
    return false;
}

std::vector<const managed::Field*> dfReflectionExtensions::GetAllFields(const managed::Class* klass)
{
    std::vector<const managed::Field*> fields;
    for (const managed::Class* c = klass; c; c = c->GetParent())
        for (const managed::Field& field : c->GetFields())
            fields.push_back(&field);
    return fields;
}

} // namespace GuiKit
