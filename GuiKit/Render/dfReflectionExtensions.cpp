/*
 * Sends messages by name to the scripts of a game object and answers questions about classes,
 * methods and fields. Both forms of Signal reduce their arguments to a list of values and a
 * parallel list of classes, then share SignalWithTypes, which visits the components and lets
 * SendMessageTo choose a method through GetMethod. SignalHierarchy repeats the script form up the
 * parent chain. The remaining look-ups keep no state and return pointers to the runtime's own
 * records.
 */
#include "GuiKit/Render/dfReflectionExtensions.h"

#include <vector>

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Type.h"
#include "ScriptApi/Core/Attributes.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Prelude.h"

namespace GuiKit {

using namespace VelmoEngine::prelude;

namespace reflectionextensionsfile {

// The run-time class of a value as reflection reads it: a null argument's is Object.
const managed::Class* ClassOfValue(const managed::Value& value)
{
    // Used by the C++ form of Signal, where no box exists to name the class. The result must be
    // the exact class, since the method look-up does no conversion: an Int32 value does not find a
    // method taking Int64.
    switch (value.kind)
    {
    case managed::ValueKind::None:
        return managed::ClassOf<managed::Object>();
    case managed::ValueKind::Boolean:
        return managed::ClassOf<bool>();
    case managed::ValueKind::Int32:
        return managed::ClassOf<int32_t>();
    case managed::ValueKind::Int64:
        return managed::ClassOf<int64_t>();
    case managed::ValueKind::Float:
        return managed::ClassOf<float>();
    case managed::ValueKind::Double:
        return managed::ClassOf<double>();
    case managed::ValueKind::Object:
        return value.object->GetClass();
    case managed::ValueKind::Record:
        return value.recordClass;
    case managed::ValueKind::ByRef:
        return nullptr;  // no argument's class: it matches no parameter
    }
    return nullptr;
}

// Runs a method found for one behaviour; an enumerator result becomes a coroutine of it.
void InvokeOn(VelmoEngine::MonoBehaviour& behaviour, const managed::Method& method, std::span<const managed::Value> args)
{
    // An error raised here leaves the whole send, so the components after this one are not called.
    const managed::Value result = method.InvokeOrRaise(&behaviour, args);
    // The enumerator has to be handed to StartCoroutine, as the invocation alone does not step
    // through it. It runs on the behaviour whose method returned it.
    if (managed::Ref<managed::IEnumerator> routine = managed::As<managed::IEnumerator>(result.object))
        behaviour.StartCoroutine(routine);
}

// The named method on one behaviour: the one of exactly the arguments' classes, else (with arguments) the
// parameterless one. True when either was found and called.
bool SendMessageTo(VelmoEngine::MonoBehaviour& behaviour, std::string_view message,
                   std::span<const managed::Value> args, dfReflectionExtensions::TypeList argTypes)
{
    const managed::Class* klass = behaviour.GetClass();
    if (!klass)
        return false;
    // The exact match goes first, so a component with both an Int32 and a parameterless version of
    // the method gets only the Int32 one when sent a 5.
    if (const managed::Method* method = dfReflectionExtensions::GetMethod(klass, message, argTypes))
    {
        InvokeOn(behaviour, *method, args);
        return true;
    }
    // With no arguments the look-up above already asked for the parameterless method, so a second
    // one would find nothing new.
    if (args.empty())
        return false;
    const managed::Method* bare = dfReflectionExtensions::GetMethod(klass, message, dfReflectionExtensions::EmptyTypes());
    if (!bare)
        return false;
    // The arguments are dropped here, because the method found takes none.
    InvokeOn(behaviour, *bare, {});
    return true;
}

bool SignalWithTypes(VelmoEngine::GameObject* target, std::string_view message, std::span<const managed::Value> args,
                     dfReflectionExtensions::TypeList argTypes)
{
    // The reference can be non-null while the game object is already destroyed, so both are
    // tested.
    if (!target || !target->IsAlive())
        return false;
    const managed::Ref<VelmoEngine::ObjectArray> components =
        target->GetComponents(managed::TypeOf<VelmoEngine::MonoBehaviour>());
    if (!components)
        return false;
    bool handled = false;
    for (int32_t i = 0; i < components->GetLength(); ++i)
    {
        managed::Ref<VelmoEngine::MonoBehaviour> behaviour =
            managed::As<VelmoEngine::MonoBehaviour>(components->GetItemObject(i));
        // A disabled component is passed over and does not count as having handled the message.
        if (!behaviour || !behaviour->get_enabled())
            continue;
        // The call stands left of the || on purpose: with handled first, short-circuiting would
        // skip the remaining components after the first success.
        handled = SendMessageTo(*behaviour, message, args, argTypes) || handled;
    }
    return handled;
}

} // namespace reflectionextensionsfile

using namespace reflectionextensionsfile;

bool dfReflectionExtensions::Signal(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::String> message,
                                    managed::Ref<ObjectArray> args)
{
    // A boxed scalar goes as its value, so that a parameter of its type takes it; a boxed record as the record.
    // Either keeps the box's class (an enumeration's box is of the enumeration).
    std::vector<managed::Value> values;
    // Kept in step with values: each argument adds one entry to both lists, so index i means the
    // same argument in each.
    std::vector<const managed::Class*> types;
    // A null array is sent as no arguments, which looks for the parameterless method only.
    if (args)
        for (const managed::Ref<managed::Object>& arg : *args)
        {
            if (const managed::Value* scalar = managed::GetBoxedValue(arg.Get()))
                values.push_back(*scalar);
            else if (void* record = managed::GetBoxedRecordAddress(arg.Get()))
                values.push_back(managed::Value::Record(record, arg->GetClass()));
            else
                values.push_back(managed::Value::FromObject(arg));
            // Taken from the argument itself and not from the unpacked value, whose kind no longer
            // tells an enumeration from its number.
            types.push_back(arg ? arg->GetClass() : managed::ClassOf<managed::Object>());
        }
    const std::string name = Utf8(message);
    return SignalWithTypes(target.Get(), name, values, types);
}

bool dfReflectionExtensions::Signal(VelmoEngine::GameObject* target, std::string_view message,
                                    std::span<const managed::Value> args)
{
    std::vector<const managed::Class*> types;
    types.reserve(args.size());
    for (const managed::Value& arg : args)
        types.push_back(ClassOfValue(arg));
    return SignalWithTypes(target, message, args, types);
}

bool dfReflectionExtensions::SignalHierarchy(managed::Ref<VelmoEngine::GameObject> target,
                                             managed::Ref<managed::String> message, managed::Ref<ObjectArray> args)
{
    // The walk ends at the first object where some component had the method, whatever that method
    // returned. If a button's own scripts lack it but its panel's have it, the panel's run and the
    // panel's parents hear nothing.
    while (target)
    {
        if (Signal(target, message, args))
            return true;
        const managed::Ref<VelmoEngine::Transform> parent = target->get_transform()->get_parent();
        // The root's transform has no parent, so target becomes null and the loop ends.
        target = parent ? parent->get_gameObject() : nullptr;
    }
    return false;
}

const managed::Method* dfReflectionExtensions::GetMethod(const managed::Class* type, std::string_view name,
                                                         TypeList parameterTypes)
{
    // The flag limits the search to instance methods, so a static method of the same name is not
    // found.
    return type ? type->FindMethodByParameterClasses(name, parameterTypes, managed::kMethodInstanceOnly) : nullptr;
}

bool dfReflectionExtensions::ParametersMatch(const managed::Method* method, TypeList types)
{
    // The counts must agree before the loop, which indexes the method's parameters by positions in
    // types.
    if (!method || method->GetParameterCount() != static_cast<int>(types.size()))
        return false;
    for (size_t i = 0; i < types.size(); ++i)
    {
        const managed::Class* parameter = method->GetParameterClass(static_cast<int>(i));
        const managed::Class* given = types[i];
        // An unknown class on either side counts as no match, which covers the null ClassOfValue
        // gives for a by-reference value.
        if (!parameter || !given)
            return false;
        // A value type is assigned only from itself; an Object parameter takes a value type boxed.
        const bool assignable = given == parameter || (!parameter->IsValueType() && given->IsSubclassOf(parameter, true)) ||
                                parameter == managed::ClassOf<managed::Object>();
        if (!assignable)
            return false;
    }
    return true;
}

std::vector<const managed::Field*> dfReflectionExtensions::GetAllFields(const managed::Class* klass)
{
    const managed::Class* marker = managed::ClassOf<VelmoEngine::HideInInspector>();
    std::vector<const managed::Field*> fields;
    // Each level contributes its own fields, so a parent's field with the same name as a derived
    // one is listed too, after it.
    for (const managed::Class* c = klass; c; c = c->GetParent())
        for (const managed::Field& field : c->GetFields())
            if (!field.IsStatic() && (field.GetFlags() & managed::kFieldHideInInspector) == 0 &&
                !field.HasAttribute(marker))
                fields.push_back(&field);
    return fields;
}

dfReflectionExtensions::MemberTypes dfReflectionExtensions::GetMemberType(const managed::Method& method)
{
    // Constructors are recognised by the runtime name alone; every other name, including a static
    // constructor's .cctor, counts as Method.
    return method.GetName() == ".ctor" ? MemberTypes::Constructor : MemberTypes::Method;
}

managed::Assembly* dfReflectionExtensions::GetAssembly(const managed::Class* type)
{
    if (!type)
        return nullptr;
    // Classes and assemblies are tied through the image they share, so this is a linear search
    // over the loaded assemblies.
    for (managed::Assembly* assembly : managed::GetLoadedAssemblies())
        if (assembly->GetImage() == type->GetImage())
            return assembly;
    return nullptr;
}

} // namespace GuiKit
