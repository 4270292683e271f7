/*
 * Forwards the members of Behaviour and MonoBehaviour to engine calls and provides the reflective
 * way back from the engine into scripts. Starting a coroutine by name hands the name and value to
 * the engine; SetupCoroutine's two methods lead into InvokeByName, which finds the method, fits
 * the argument with ArgumentFor and runs it. A Coroutine handle holds a native record in m_Ptr,
 * which its finalizer gives back. DeclareBehaviours registers all these classes with the managed
 * image.
 */
#include "ScriptApi/Core/MonoBehaviour.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/MonoBehaviourCalls.h"
#include "ScriptApi/Core/BehaviourRenderQuery.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/ErrorReport.h"

#include <array>

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Type;
using managed::Ref;
using managed::String;
namespace ec = EngineCall;

bool Behaviour::get_enabled()
{
    return ec::Behaviour_get_enabled(this);
}

void Behaviour::set_enabled(bool value)
{
    ec::Behaviour_set_enabled(this, value);
}

bool GetDrawnAndLocalToWorld(Behaviour& behaviour, Matrix4x4* localToWorld)
{
    return ec::Behaviour_INTERNAL_GetDrawnAndLocalToWorld(&behaviour, localToWorld);
}

void MonoBehaviour::Ctor()
{
    ec::MonoBehaviour_ctor(this);
}

Ref<Coroutine> MonoBehaviour::StartCoroutine(Ref<managed::IEnumerator> routine)
{
    return StartCoroutine_Auto(std::move(routine));
}

Ref<Coroutine> MonoBehaviour::StartCoroutine_Auto(Ref<managed::IEnumerator> routine)
{
    // The engine call takes an object pointer, so the enumerator interface is first turned into
    // the object that implements it.
    return As<Coroutine>(ec::MonoBehaviour_StartCoroutine_Auto(this, managed::ObjectOf(routine.Get())));
}

Ref<Coroutine> MonoBehaviour::StartCoroutine(Ref<String> methodName)
{
    return StartCoroutine(std::move(methodName), nullptr);
}

Ref<Coroutine> MonoBehaviour::StartCoroutine(Ref<String> methodName, Ref<managed::Object> value)
{
    return As<Coroutine>(ec::MonoBehaviour_StartCoroutine(this, methodName.Get(), value.Get()));
}

void MonoBehaviour::StopCoroutine(Ref<String> methodName)
{
    ec::MonoBehaviour_StopCoroutine(this, methodName.Get());
}

void MonoBehaviour::StopAllCoroutines()
{
    ec::MonoBehaviour_StopAllCoroutines(this);
}

void MonoBehaviour::print(Ref<managed::Object> message)
{
    Debug::Log(std::move(message));
}

void Coroutine::Finalize()
{
    // A handle the engine never filled has no record to release.
    if (!m_Ptr)
        return;
    // A script exception must not leave the finalizer, which has no script caller to handle it, so
    // it is reported and dropped here.
    try
    {
        ec::Coroutine_ReleaseCoroutine(this);
    }
    catch (const managed::ThrownException& e)
    {
        managed::ReportError("Coroutine finalizer: %s", e.what());
    }
}

namespace {

// The argument as a reflective call passes it to a parameter: a box of exactly a value-type parameter's class
// (an enumeration's box also for its underlying type) is unboxed, a record in place; anything else stays an
// object, which Invoke then refuses for a value-type parameter.
managed::Value ArgumentFor(const managed::Class* parameter, managed::Object* argument)
{
    if (parameter && argument && parameter->IsValueType())
    {
        const managed::Class* klass = argument->GetClass();
        if (void* record = managed::GetBoxedRecordAddress(argument))
        {
            if (klass == parameter)
                return managed::Value::Record(record, parameter);
        }
        else if (const managed::Value* boxed = managed::GetBoxedValue(argument))
        {
            // Enum and underlying type match in both directions: a boxed int32_t fits a
            // PrimitiveType parameter and the reverse. No other conversion is made, so a boxed
            // float for an int32_t parameter stays an object. The klass test also keeps a null
            // class from matching the null underlying class of a non-enum.
            const bool enumPair = klass && (klass->GetEnumUnderlyingClass() == parameter ||
                                            parameter->GetEnumUnderlyingClass() == klass);
            if (klass == parameter || enumPair)
                return *boxed;
        }
    }
    return managed::Value::FromObject(Ref<managed::Object>(argument));
}

// Reflective invocation by name: a null argument selects a method without parameters, another one a method with
// one parameter. Not found: MissingMethodException; arguments that do not fit: ArgumentException; exceptions of
// the method propagate.
Ref<managed::Object> InvokeByName(const managed::Class* klass, managed::Object* target, String* name,
                                  managed::Object* argument, uint32_t flags)
{
    if (!name)
        detail::ThrowNew<managed::ArgumentNullException>("name");
    const std::string methodName = name->ToUtf8();
    const int parameterCount = argument ? 1 : 0;
    // The lookup sees only the name, the parameter count and the static or instance flag, not the
    // argument's type. A boxed 10 looks for one parameter, null for none, so a one-parameter
    // method cannot be called with null this way.
    const managed::Method* method = klass ? klass->FindMethod(methodName, parameterCount, flags) : nullptr;
    if (!method)
    {
        std::string message = "Method '";
        message += klass ? klass->GetFullName() : std::string("(null)");
        message += '.';
        message += methodName;
        message += "' not found.";
        detail::ThrowNew<managed::MissingMethodException>(message);
    }
    std::array<managed::Value, 1> args;
    if (argument)
        args[0] = ArgumentFor(method->GetParameterClass(0), argument);
    managed::Value result;
    Ref<managed::Exception> exception;
    // The span covers parameterCount entries, 0 or 1, of the one-slot array. A false result has
    // two meanings: with exception set, the method itself threw and that exception goes on;
    // without it, the argument did not fit. The exception must therefore be tested first.
    if (!method->Invoke(target, std::span<const managed::Value>(args.data(), static_cast<size_t>(parameterCount)),
                        &result, &exception))
    {
        if (exception.Get())
            throw managed::ThrownException(exception);
        detail::ThrowNew<managed::ArgumentException>("Object of type " +
                                                     (argument && argument->GetClass()
                                                          ? argument->GetClass()->GetFullName()
                                                          : std::string("(null)")) +
                                                     " cannot be converted to the method's parameter type.");
    }
    // Only object results are passed on; a method returning a plain number gives null, not a box.
    return result.kind == managed::ValueKind::Object ? result.object : nullptr;
}

} // namespace

Ref<managed::Object> SetupCoroutine::InvokeMember(Ref<managed::Object> behaviour, Ref<String> name,
                                                  Ref<managed::Object> variable)
{
    if (!behaviour.Get())
        ThrowNullReference();
    // The object's own runtime class is searched, so methods declared on a derived script class
    // are found.
    return InvokeByName(behaviour->GetClass(), behaviour.Get(), name.Get(), variable.Get(),
                        managed::kMethodInstanceOnly);
}

Ref<managed::Object> SetupCoroutine::InvokeStatic(Ref<managed::Type> klass, Ref<String> name,
                                                  Ref<managed::Object> variable)
{
    if (!klass.Get())
        ThrowNullReference();
    // Static calls have no target. A type that yields no class ends in MissingMethodException,
    // with "(null)" in place of the class name.
    return InvokeByName(managed::GetClassFromType(klass.Get()), nullptr, name.Get(), variable.Get(),
                        managed::kMethodStaticOnly);
}

// Base classes declared here come before their subclasses. Members() is called just for the
// classes whose headers carry a member list; YieldInstruction, the two field-less waits and
// Coroutine have none, so m_Ptr is not registered as a managed field here.
void DeclareBehaviours(managed::Image& image)
{
    using M = MonoBehaviour;
    ClassBuilder<Behaviour>(image, kNs, "Behaviour")
        .Parent<Component>().Members();
    ClassBuilder<M>(image, kNs, "MonoBehaviour")
        .Parent<Behaviour>().Members();
    ClassBuilder<YieldInstruction>(image, kNs, "YieldInstruction");
    ClassBuilder<WaitForSeconds>(image, kNs, "WaitForSeconds")
        .Parent<YieldInstruction>().Members();
    ClassBuilder<WaitForFixedUpdate>(image, kNs, "WaitForFixedUpdate").Parent<YieldInstruction>();
    ClassBuilder<WaitForEndOfFrame>(image, kNs, "WaitForEndOfFrame").Parent<YieldInstruction>();
    ClassBuilder<Coroutine>(image, kNs, "Coroutine").Parent<YieldInstruction>();
    ClassBuilder<SetupCoroutine>(image, kNs, "SetupCoroutine", managed::kClassSealed).Members();
}

} // namespace VelmoEngine
