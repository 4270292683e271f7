/*
 * Forwards the object API to engine calls, unwrapping references to borrowed pointers on the way
 * in and type-testing returned objects with As. Equality and the slow path of the liveness test
 * meet in CompareBaseObjects, so the engine decides when a handle counts as null. The cast
 * helpers, TrackedReference and detail::ToStringOf work on the managed side and raise managed
 * exceptions where they fail. The Declare functions register the enum and the classes with an
 * image, using small wrappers that take Ref where the C++ comparisons take raw pointers.
 */
#include "ScriptApi/Core/Object.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Core/ObjectCalls.h"
#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Class.h"

#include <cinttypes>
#include <cstdio>

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Type;
using managed::Ref;
using managed::String;
namespace ec = EngineCall;

bool Object::IsAlive() const
{
    // The engine is asked only for a handle with an identifier but no cached pointer, for example
    // identifier 7 with a null m_CachedPtr. The other two cases are answered from the fields and
    // can't throw.
    try
    {
        return IsAliveOrRaise();
    }
    catch (...)
    {
        return false;  // no engine to ask (the binding is missing): an unresolved handle counts as dead
    }
}

bool Object::CompareBaseObjects(Object* lhs, Object* rhs)
{
    return ec::Object_CompareBaseObjectsInternal(lhs, rhs);
}

bool Object::Equals(const Ref<managed::Object>& other)
{
    // The cast turns an argument of another class into null, so a dead handle compares equal to a
    // string, for example, and a live one does not.
    return CompareBaseObjects(this, dynamic_cast<Object*>(other.Get()));
}

Ref<String> Object::ToString()
{
    return ec::Object_ToString(this);
}

Ref<String> Object::get_name()
{
    return ec::Object_get_name(this);
}

void Object::set_name(Ref<String> value)
{
    ec::Object_set_name(this, value.Get());
}

HideFlags Object::get_hideFlags()
{
    // The flags cross as a plain int32_t, so a combination without an enumerator, such as 5
    // (HideInHierarchy with DontSave), passes unchanged.
    return static_cast<HideFlags>(ec::Object_get_hideFlags(this));
}

void Object::set_hideFlags(HideFlags value)
{
    ec::Object_set_hideFlags(this, static_cast<int32_t>(value));
}

void Object::CheckNullArgument(managed::Object* arg, const char* message)
{
    // This tests the reference, not liveness: a handle whose native object is gone passes and goes
    // on to the engine call.
    if (!arg)
        detail::ThrowNew<managed::ArgumentException>(message);
}

Ref<Object> Object::Instantiate(Ref<Object> original)
{
    CheckNullArgument(original.Get(), "The object you want to instantiate is null.");
    // As answers null, without throwing, when the engine returns null or something that is not an
    // Object.
    return As<Object>(ec::Object_Internal_CloneSingle(original.Get()));
}

Ref<Object> Object::Instantiate(Ref<Object> original, const Vector3& position, const Quaternion& rotation)
{
    CheckNullArgument(original.Get(), "The prefab you want to instantiate at a position is null.");
    // The null check must come before this move, which gives the reference away.
    return Internal_InstantiateSingle(std::move(original), position, rotation);
}

Ref<Object> Object::Internal_InstantiateSingle(Ref<Object> data, Vector3 pos, Quaternion rot)
{
    // The engine gets the addresses of this function's own copies of pos and rot, which are valid
    // only until the call returns.
    return As<Object>(ec::Object_INTERNAL_CALL_Internal_InstantiateSingle(data.Get(), &pos, &rot));
}

void Object::Destroy(Ref<Object> obj)
{
    Destroy(std::move(obj), 0.0f);
}

void Object::Destroy(Ref<Object> obj, float t)
{
    ec::Object_Destroy(obj.Get(), t);
}

void Object::DestroyImmediate(Ref<Object> obj)
{
    DestroyImmediate(std::move(obj), false);
}

void Object::DestroyImmediate(Ref<Object> obj, bool allowDestroyingAssets)
{
    ec::Object_DestroyImmediate(obj.Get(), allowDestroyingAssets);
}

void Object::DontDestroyOnLoad(Ref<Object> target)
{
    ec::Object_DontDestroyOnLoad(target.Get());
}

Ref<ObjectArray> Object::FindObjectsOfType(Ref<managed::Type> type)
{
    return As<ObjectArray>(ec::Object_FindObjectsOfType(type.Get()));
}

Ref<Object> Object::FindObjectOfType(Ref<managed::Type> type)
{
    Ref<ObjectArray> objects = FindObjectsOfType(std::move(type));
    // A null answer and an empty array both end in null, so callers can't tell them apart.
    if (objects.Get() && objects->GetLength() > 0)
        return As<Object>(objects->GetObjectAt(0));
    return nullptr;
}

void ThrowNullReference()
{
    detail::ThrowNew<managed::NullReferenceException>("Object reference not set to an instance of an object");
}

void ThrowInvalidCast(managed::Object* object, managed::Class* target)
{
    // A null object and an object without a declared class both leave from null, and the message
    // then says "(undeclared class)".
    const managed::Class* from = object ? object->GetClass() : nullptr;
    std::string message = "Specified cast is not valid: ";
    message += from ? from->GetFullName() : std::string("(undeclared class)");
    message += " is not a ";
    message += target ? target->GetFullName() : std::string("(undeclared class)");
    detail::ThrowNew<managed::InvalidCastException>(message);
}

Ref<ObjectArray> CastArray(Ref<ObjectArray> array, managed::Class* elementClass)
{
    if (!array.Get())
        return array;
    const managed::Class* actual = array->GetElementClass();
    // The array's element class decides and the elements are never looked at. An Object[] that
    // holds nothing but T objects is still refused as a T[], even when empty, and a null class on
    // either side fails the cast too.
    if (!actual || !elementClass || !actual->IsSubclassOf(elementClass, true))
    {
        const managed::Class* arrayClass = array->GetClass();
        std::string message = "Specified cast is not valid: ";
        message += arrayClass ? arrayClass->GetFullName() : std::string("(array)");
        message += " is not an array of ";
        message += elementClass ? elementClass->GetFullName() : std::string("(undeclared class)");
        detail::ThrowNew<managed::InvalidCastException>(message);
    }
    return array;
}

bool TrackedReference::op_Equality(TrackedReference* x, TrackedReference* y)
{
    if (!x && !y)
        return true;
    // Null references are sorted out before the last line, which reads m_Ptr through both
    // arguments.
    if (!y)
        return x->m_Ptr == nullptr;
    if (!x)
        return y->m_Ptr == nullptr;
    return x->m_Ptr == y->m_Ptr;
}

bool TrackedReference::Equals(const Ref<managed::Object>& other)
{
    // An argument of another class becomes null in the cast, so it equals this handle exactly when
    // m_Ptr is zero.
    return op_Equality(dynamic_cast<TrackedReference*>(other.Get()), this);
}

int32_t TrackedReference::GetHashCode() const
{
    // Equal pointers give equal hashes, but not the reverse: with 64-bit pointers 0x100000010 and
    // 0x10 both hash to 16.
    return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_Ptr)));
}

namespace detail {

Ref<String> ToStringOf(managed::Object* object)
{
    // The tests run from the specific to the general: null, string, box, exception, a class with
    // its own ToString, and at last the bare class name.
    if (!object)
        return nullptr;
    if (auto* text = dynamic_cast<String*>(object))
        return Ref<String>(text);
    // A box is its value's text: a number, a character, a record's own ToString.
    if (managed::GetBoxedValue(object) || managed::GetBoxedRecordAddress(object))
    {
        const managed::Value args[] = {managed::Value::FromObject(Ref<managed::Object>(object))};
        return managed::Format(Str("{0}").Get(), args);
    }
    const managed::Class* klass = object->GetClass();
    // Exceptions are caught ahead of the method lookup, so a managed ToString declared by an
    // exception class is not called here.
    if (auto* exception = dynamic_cast<managed::Exception*>(object))
    {
        // "Class: message", then the stack text on the next line, like the class library's exceptions.
        std::string text = klass ? klass->GetFullName() : std::string("System.Exception");
        const std::string message = exception->GetMessageUtf8();
        if (!message.empty())
            text += ": " + message;
        const std::string stack = exception->GetStackTextUtf8();
        if (!stack.empty())
            text += "\n" + stack;
        return Str(text);
    }
    if (!klass)
        return Str("System.Object");
    if (const managed::Method* method = klass->FindMethod("ToString", 0, managed::kMethodInstanceOnly))
    {
        managed::Value result;
        Ref<managed::Exception> exception;
        // A successful call whose result is null or not a string gives null, not the class name. A
        // failed call rethrows the managed exception it stored; if it stored none, control falls
        // through to the class name.
        if (method->Invoke(object, {}, &result, &exception))
        {
            if (auto* text = dynamic_cast<String*>(result.object.Get()))
                return Ref<String>(text);
            return nullptr;
        }
        if (exception.Get())
            throw managed::ThrownException(exception);
    }
    return Str(klass->GetFullName());
}

} // namespace detail

void DeclareHideFlags(managed::Image& image)
{
    // HideAndDontSave is a name for 13, that is 1 + 4 + 8, so it does not include HideInInspector
    // (2).
    ClassBuilder<HideFlags>(image, kNs, "HideFlags")
        .EnumValue("None", HideFlags::None)
        .EnumValue("HideInHierarchy", HideFlags::HideInHierarchy)
        .EnumValue("HideInInspector", HideFlags::HideInInspector)
        .EnumValue("DontSave", HideFlags::DontSave)
        .EnumValue("NotEditable", HideFlags::NotEditable)
        .EnumValue("HideAndDontSave", HideFlags::HideAndDontSave);
}

namespace {

// Managed forms of the comparisons, whose C++ forms take borrowed pointers.
bool CompareBaseObjectsManaged(Ref<Object> lhs, Ref<Object> rhs)
{
    return Object::CompareBaseObjects(lhs.Get(), rhs.Get());
}
bool ObjectEquality(Ref<Object> x, Ref<Object> y)
{
    return Object::op_Equality(x.Get(), y.Get());
}
bool ObjectInequality(Ref<Object> x, Ref<Object> y)
{
    return Object::op_Inequality(x.Get(), y.Get());
}
bool ObjectImplicit(Ref<Object> exists)
{
    return Object::op_Implicit(exists.Get());
}
bool TrackedEquality(Ref<TrackedReference> x, Ref<TrackedReference> y)
{
    return TrackedReference::op_Equality(x.Get(), y.Get());
}
bool TrackedInequality(Ref<TrackedReference> x, Ref<TrackedReference> y)
{
    return TrackedReference::op_Inequality(x.Get(), y.Get());
}
bool TrackedImplicit(Ref<TrackedReference> exists)
{
    return TrackedReference::op_Implicit(exists.Get());
}

} // namespace

void DeclareObject(managed::Image& image)
{
    using O = VelmoEngine::Object;
    // The comparisons first: free functions, before the members the class lists.
    ClassBuilder<O>(image, kNs, "Object")
        .Mark(kEngineHandleMark)
        .Method<&CompareBaseObjectsManaged>("CompareBaseObjects")
        .Method<&ObjectEquality>("op_Equality")
        .Method<&ObjectInequality>("op_Inequality")
        .Method<&ObjectImplicit>("op_Implicit")
        .Members();
    // Unlike Object, this class gets no kEngineHandleMark, because m_Ptr does not refer to an
    // engine object.
    ClassBuilder<TrackedReference>(image, kNs, "TrackedReference")
        .Method<&TrackedEquality>("op_Equality")
        .Method<&TrackedInequality>("op_Inequality")
        .Method<&TrackedImplicit>("op_Implicit").Members();
}

} // namespace VelmoEngine
