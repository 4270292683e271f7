/*
 * Implements the runtime's reflection. Classes answer member look-ups by walking from themselves
 * up through their parents, fields read and write through generated address, load and store
 * functions, and methods run through a generated invoker once the argument count has been matched.
 * The type code, the type object and the answer whether a class holds traced references are
 * computed on first request and cached in atomics. The core classes underlie all this: the first
 * request builds the base set, then declares the rest of the library, whose builders ask for the
 * core classes again on the same thread.
 */
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Box.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Convert.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Reflection.h"
#include "Platform/Managed/Enumerator.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/GC.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/StackTrace.h"
#include "Platform/Managed/String.h"

#include <exception>
#include <mutex>

namespace managed {

const char* GetValueKindName(ValueKind kind)
{
    switch (kind)
    {
    case ValueKind::None: return "none";
    case ValueKind::Boolean: return "boolean";
    case ValueKind::Int32: return "int32";
    case ValueKind::Int64: return "int64";
    case ValueKind::Float: return "float";
    case ValueKind::Double: return "double";
    case ValueKind::Object: return "object";
    case ValueKind::Record: return "record";
    case ValueKind::ByRef: return "by-reference variable";
    }
    // The switch has no default, so a compiler can warn when a new kind is left out; this answers
    // for a value outside the enumeration.
    return "unknown";
}

// An attribute matches when its class is attributeClass or derives from it; interfaces are not
// considered. Null entries and attributes without a class are passed over, and a null
// attributeClass matches nothing.
static bool HasAttributeIn(const AttributeList& attributes, const Class* attributeClass)
{
    if (!attributeClass)
        return false;
    for (const Ref<Attribute>& a : attributes)
        if (a.Get() && a->GetClass() && a->GetClass()->IsSubclassOf(attributeClass, false))
            return true;
    return false;
}

// Field

uint32_t Field::GetFieldAttributes() const
{
    uint32_t bits = IsPublic() ? kFieldAccessPublic : kFieldAccessPrivate;
    if (IsStatic())
        bits |= kFieldAttributeStatic;
    if (m_Flags & kFieldInitOnly)
        bits |= kFieldAttributeInitOnly;
    // A constant gets the static bit even if the static flag was not set on it: a public one gives
    // 0x06 | 0x40 | 0x10 = 0x56.
    if (m_Flags & kFieldLiteral)
        bits |= kFieldAttributeLiteral | kFieldAttributeStatic;
    if (m_Flags & kFieldNotSerialized)
        bits |= kFieldAttributeNotSerialized;
    return bits;
}

uint8_t Field::GetTypeCode() const
{
    Class* type = GetTypeClass();
    return type ? type->GetTypeCode() : kTypeCodeEnd;
}

// Class flags and metadata bits sit at different positions, so each is translated: an abstract
// sealed class, as Convert is declared, gives 0x80 | 0x100 = 0x180.
uint32_t Class::GetTypeAttributes() const
{
    uint32_t bits = 0;
    if (IsInterface())
        bits |= kTypeAttributeInterface | kTypeAttributeAbstract;  // an interface is abstract in the metadata
    if (IsAbstract())
        bits |= kTypeAttributeAbstract;
    if (IsSealed())
        bits |= kTypeAttributeSealed;
    if (IsSerializable())
        bits |= kTypeAttributeSerializable;
    return bits;
}

// The order of the tests decides the code. The core table comes first because Int32, for one, also
// carries the value-type flag and would otherwise end as kTypeCodeValueType. ValueType and Enum
// themselves are made without that flag and fall through to kTypeCodeClass.
static uint8_t ComputeTypeCode(const Class* k)
{
    const CoreClasses& c = GetCoreClasses();
    const std::pair<const Class*, uint8_t> core[] = {
        {c.voidType, kTypeCodeVoid},   {c.boolean, kTypeCodeBoolean}, {c.char16, kTypeCodeChar},
        {c.sbyte, kTypeCodeSByte},     {c.byte, kTypeCodeByte},       {c.int16, kTypeCodeInt16},
        {c.uint16, kTypeCodeUInt16},   {c.int32, kTypeCodeInt32},     {c.uint32, kTypeCodeUInt32},
        {c.int64, kTypeCodeInt64},     {c.uint64, kTypeCodeUInt64},   {c.single, kTypeCodeSingle},
        {c.doubleType, kTypeCodeDouble}, {c.string, kTypeCodeString}, {c.object, kTypeCodeObject},
    };
    for (const auto& [klass, code] : core)
        if (k == klass)
            return code;
    // IntPtr has no entry in CoreClasses, so it is recognised by name; comparing the image first
    // keeps a class of the same name in another image from matching.
    if (k->GetImage() == c.object->GetImage() && k->GetNamespace() == "System" && k->GetName() == "IntPtr")
        return kTypeCodeIntPtr;
    if (IsArrayClass(k))
        return kTypeCodeSZArray;
    if (k->IsGenericInstance())
        return kTypeCodeGenericInstance;
    if (k->IsValueType())
        return kTypeCodeValueType;
    return kTypeCodeClass;
}

uint8_t Class::GetTypeCode() const
{
    // 0xff marks a code not computed yet. Threads that race here compute the same byte and publish
    // nothing else with it, so relaxed order is enough. The first answer is kept, so the class's
    // flags must be final by then.
    uint8_t code = m_TypeCode.load(std::memory_order_relaxed);
    if (code == 0xff)
    {
        code = ComputeTypeCode(this);
        m_TypeCode.store(code, std::memory_order_relaxed);
    }
    return code;
}

bool Field::HasAttribute(const Class* attributeClass) const
{
    return HasAttributeIn(m_Attributes, attributeClass);
}

void* Field::GetAddress(Object* instance) const
{
    // A static field is settled before the instance is looked at, so null is a valid instance for
    // it.
    if (m_StaticAddress)
        return m_StaticAddress;
    // Three failures end in the same null: no instance, no object accessor, or an accessor that
    // refused the instance. The message tells them apart in that order.
    void* address = instance && m_ObjectAddress ? m_ObjectAddress(instance) : nullptr;
    if (!address)
        ReportError("Field %s: %s", m_Name.c_str(),
                    !instance ? "null instance" : !m_ObjectAddress ? "field of a value type needs a record"
                                                                   : "instance is not of the declaring class");
    return address;
}

void* Field::GetAddressInRecord(void* record) const
{
    if (!record || !m_RecordAddress)
    {
        ReportError("Field %s: %s", m_Name.c_str(), !record ? "null record" : "field of a reference type needs an object");
        return nullptr;
    }
    // A bare address says nothing of its class: the caller must pass a record of the declaring
    // class.
    return m_RecordAddress(record);
}

Value Field::GetValueInRecord(void* record) const
{
    void* address = GetAddressInRecord(record);
    return address ? m_Load(address) : Value();
}

Value Field::GetValue(Object* instance) const
{
    void* address = GetAddress(instance);
    // On failure the error has already been reported by GetAddress, and the caller gets a default
    // Value.
    return address ? m_Load(address) : Value();
}

bool Field::SetValue(Object* instance, const Value& value) const
{
    void* address = GetAddress(instance);
    // The store function runs only with a valid address. It is given the field as well, so that it
    // can judge the value against the declared type.
    return address && m_Store(address, value, *this);
}

// Method

Class* Method::GetParameterClass(int index) const
{
    if (index < 0 || index >= GetParameterCount())
        return nullptr;
    // The resolver runs at each request, so a class declared after this method is found. The
    // result is null while the type has no declared class.
    return m_Parameters[static_cast<size_t>(index)]();
}

bool Method::HasAttribute(const Class* attributeClass) const
{
    return HasAttributeIn(m_Attributes, attributeClass);
}

// Out of line, so that the usual call keeps a small frame.
[[gnu::noinline, gnu::cold]] static bool CountMismatch(const Method& method, size_t given, Value* result,
                                                      Ref<Exception>* exceptionOut)
{
    // The invoker, which normally clears this, is not reached on a wrong count; without the reset
    // the caller could take an old exception for one raised by this call.
    if (exceptionOut)
        exceptionOut->Reset();
    char name[256];
    ReportError("%s: takes %d arguments, given %d", detail::MethodName(method, name, sizeof(name)),
                method.GetParameterCount(), static_cast<int>(given));
    // A Record result names the caller's own storage and is left as it is; any other result
    // becomes None.
    if (result && result->kind != ValueKind::Record)
        *result = Value();
    return false;
}

// Inlined into every Invoke: one call less on every reflective call.
[[gnu::always_inline]] inline bool Method::Call(Object* self, void* record, std::span<const Value> args, Value* result,
                  Ref<Exception>* exceptionOut) const noexcept
{
    // The invoker is handed the data pointer without a length, so a wrong count has to be caught
    // here.
    if (args.size() != m_Parameters.size()) [[unlikely]]
        return CountMismatch(*this, args.size(), result, exceptionOut);
    // The invoker clears *exceptionOut, pushes the frame and catches: this call is a plain jump to it.
    return m_Invoker(*this, self, record, args.data(), result, exceptionOut);
}

bool Method::Invoke(Object* self, std::span<const Value> args, Value* result, Ref<Exception>* exceptionOut) const noexcept
{
    // For a static method self is replaced by null, so a caller may pass any object there.
    if (!m_RecordReceiver) [[likely]]
        return Call(m_Static ? nullptr : self, nullptr, args, result, exceptionOut);
    return InvokeOnBox(self, args, result, exceptionOut);
}

// Out of line, so that Invoke on objects keeps no frame of its own.
bool Method::InvokeOnBox(Object* self, std::span<const Value> args, Value* result,
                         Ref<Exception>* exceptionOut) const noexcept
{
    // A record's instance method called on an object: only a box of the record changes.
    void* record = GetBoxedRecord(self, m_DeclaringClass);
    // A non-null self that yields no record is not a box of the declaring class and is refused. A
    // null self goes on with a null record, which leaves the answer to the invoker.
    if (!record && self)
    {
        if (exceptionOut)
            exceptionOut->Reset();
        return detail::ReceiverMismatch(*this, false);
    }
    return Call(nullptr, record, args, result, exceptionOut);
}

bool Method::Invoke(const Value& receiver, std::span<const Value> args, Value* result,
                    Ref<Exception>* exceptionOut) const noexcept
{
    // A None receiver stands for a null object and takes the object path together with real
    // objects; a static method takes it whatever the receiver is.
    if (m_Static || receiver.kind == ValueKind::None || receiver.kind == ValueKind::Object)
        return Invoke(m_Static ? nullptr : receiver.object.Get(), args, result, exceptionOut);
    if (exceptionOut)
        exceptionOut->Reset();
    // What is left is a scalar, a by-reference variable or a record. Only a record can be a
    // receiver, and only for a method that expects one.
    if (receiver.kind != ValueKind::Record || !m_RecordReceiver)
        return detail::ReceiverMismatch(*this, false);
    // A record value that names no class passes this test, so its address must then be that of a
    // record of the declaring class.
    if (receiver.recordClass && receiver.recordClass != m_DeclaringClass)
        return detail::ReceiverMismatch(*this, false);
    return Call(nullptr, receiver.record, args, result, exceptionOut);
}

// Decides whether one argument fits one parameter, without converting anything. Scalars must agree
// in kind exactly: an Int32 value does not fit a parameter of kind Int64. A parameter whose class
// is undeclared takes nothing.
static bool ParameterTakes(const Method& method, int index, const Value& a, bool nullFitsAnyReference)
{
    const Class* p = method.GetParameterClass(index);
    if (!p)
        return false;
    const bool byRef = method.IsParameterByRef(index);
    switch (a.kind)
    {
    case ValueKind::None:
        // By default null fits only a System.Object parameter. With nullFitsAnyReference it fits
        // each class whose scalar kind is None.
        return !byRef && (p == GetCoreClasses().object || (nullFitsAnyReference && GetScalarKind(p) == ValueKind::None));
    case ValueKind::Boolean:
    case ValueKind::Int32:
    case ValueKind::Int64:
    case ValueKind::Float:
    case ValueKind::Double:
        return !byRef && GetScalarKind(p) == a.kind;
    case ValueKind::Object:
        // Null travels as None, so an Object value is read without a null test. Parents and
        // interfaces of the object's class count as a fit, but a value-type parameter does not
        // take an object, not even a box.
        return !byRef && !p->IsValueType() && a.object->GetClass() && a.object->GetClass()->IsSubclassOf(p, true);
    case ValueKind::Record:
        return !byRef && a.recordClass == p;
    case ValueKind::ByRef:
        // The classes must be identical, not merely related: the method may write to the variable,
        // and through a System.Object parameter it could put any object into a String variable.
        return byRef && a.recordClass == p;
    }
    return false;
}

bool Method::ParameterAccepts(int index, const Value& argument) const
{
    return ParameterTakes(*this, index, argument, false);
}

Value Method::InvokeOrRaise(Object* self, std::span<const Value> args) const
{
    Value result;
    Ref<Exception> exception;
    // False has two meanings, told apart by the exception: when it is set the method ran and
    // threw, when it is empty the call was refused before the method ran.
    if (Invoke(self, args, &result, &exception))
        return result;
    if (exception.Get())
        throw ThrownException(std::move(exception));  // as raised: the method's own stack text stays
    char name[256];
    Raise(New<ArgumentException>(std::string("The receiver or arguments do not fit ") +
                                 detail::MethodName(*this, name, sizeof(name))));
}

// Property, Event

static const Method* MethodAt(const Class* klass, int index)
{
    // An accessor that was not declared has index -1 and gives null. The result points into the
    // class's method vector, so it holds only as long as no method is added to it.
    if (!klass || index < 0 || static_cast<size_t>(index) >= klass->GetMethods().size())
        return nullptr;
    return &klass->GetMethods()[static_cast<size_t>(index)];
}

const Method* Property::GetGetter() const { return MethodAt(m_DeclaringClass, m_Getter); }
const Method* Property::GetSetter() const { return MethodAt(m_DeclaringClass, m_Setter); }
const Method* Event::GetAdder() const { return MethodAt(m_DeclaringClass, m_Adder); }
const Method* Event::GetRemover() const { return MethodAt(m_DeclaringClass, m_Remover); }

// Class

Class::Class(Image* image, std::string_view nameSpace, std::string_view name)
    : m_Name(name), m_Namespace(nameSpace), m_Image(image)
{
}

Class::~Class()
{
    // This gives up the class's own reference only; a Type that is still referenced elsewhere
    // lives on.
    if (Type* type = m_TypeObject.exchange(nullptr))
        type->Release();
}

std::string Class::GetFullName() const
{
    return m_Namespace.empty() ? m_Name : m_Namespace + "." + m_Name;
}

// Follows the interfaces of klass and, recursively, the interfaces those list; parents are left to
// the caller. Nothing records what has been visited, so the interface lists must not form a cycle.
static bool Implements(const Class* klass, const Class* iface)
{
    for (const Class* i : klass->GetInterfaces())
        if (i == iface || Implements(i, iface))
            return true;
    return false;
}

bool Class::IsSubclassOf(const Class* base, bool includeInterfaces) const
{
    if (!base)
        return false;
    // The walk starts at the class itself, so a class counts as its own subclass. With interfaces
    // included, those of each parent are searched too.
    for (const Class* k = this; k; k = k->m_Parent)
    {
        if (k == base)
            return true;
        if (includeInterfaces && Implements(k, base))
            return true;
    }
    return false;
}

// The first member of that name in the list of the class, then of its parents.
template <class T>
static const T* FindNamedInHierarchy(const Class* klass, const std::vector<T>& (Class::*list)() const,
                                     std::string_view name)
{
    // Starting at the most derived class makes its member hide a parent's member of the same name.
    for (const Class* k = klass; k; k = k->GetParent())
        for (const T& member : (k->*list)())
            if (member.GetName() == name)
                return &member;
    return nullptr;
}

const Field* Class::FindField(std::string_view name) const
{
    return FindNamedInHierarchy(this, &Class::GetFields, name);
}

const Field* Class::FindStaticField(std::string_view name) const
{
    return FindNamedInHierarchy(this, &Class::GetStaticFields, name);
}

const Method* Class::FindOverride(const Method& method) const
{
    const int count = method.GetParameterCount();
    for (const Class* k = this; k; k = k->m_Parent)
    {
        // Reaching the declaring class means nothing below it overrides the method, and stopping
        // there keeps a same-named method further up from being chosen. An interface's method does
        // not meet its declaring class on this walk, so the whole chain is searched for an
        // implementation.
        if (k == method.GetDeclaringClass())
            return &method;
        for (const Method& candidate : k->m_Methods)
        {
            if (candidate.IsStatic() || candidate.GetName() != method.GetName() || candidate.GetParameterCount() != count)
                continue;
            bool same = true;
            // Parameters are compared by class identity; without parameters the name alone
            // decides.
            for (int i = 0; i < count && same; ++i)
                same = candidate.GetParameterClass(i) == method.GetParameterClass(i);
            if (same)
                return &candidate;
        }
    }
    return &method;
}

const Property* Class::FindProperty(std::string_view name) const
{
    return FindNamedInHierarchy(this, &Class::GetProperties, name);
}

const Event* Class::FindEvent(std::string_view name) const
{
    return FindNamedInHierarchy(this, &Class::GetEvents, name);
}

bool Class::FindEnumValue(std::string_view name, int64_t* value) const
{
    for (const EnumValue& v : m_EnumValues)
        if (v.name == name)
        {
            // value may be null when only the presence of the name matters; it is left untouched
            // when the name is absent.
            if (value)
                *value = v.value;
            return true;
        }
    return false;
}

bool Class::HasAttribute(const Class* attributeClass) const
{
    return HasAttributeIn(m_Attributes, attributeClass);
}

Attribute* Class::FindAttribute(const Class* attributeClass) const
{
    if (!attributeClass)
        return nullptr;
    // Uses the same match as HasAttributeIn. The pointer returned is borrowed from the class's
    // attribute list, which keeps the reference.
    for (const Ref<Attribute>& a : m_Attributes)
        if (a.Get() && a->GetClass() && a->GetClass()->IsSubclassOf(attributeClass, false))
            return a.Get();
    return nullptr;
}

Ref<Type> Class::GetTypeObject() const
{
    // Made without a lock: several threads may each build a Type, but the exchange lets one in.
    // The acquire here pairs with that exchange, so a thread that sees the pointer also sees the
    // finished object.
    Type* type = m_TypeObject.load(std::memory_order_acquire);
    if (!type)
    {
        Type* made = new Type(const_cast<Class*>(this));
        made->SetClass(GetCoreClasses().type);
        // Taken before the pointer is published, so that no other thread can meet the object
        // without the class's reference on it.
        made->AddRef(); // the class's own reference
        // On failure the exchange loads the winner's pointer into type, which is then returned,
        // and the object made here is released.
        if (m_TypeObject.compare_exchange_strong(type, made, std::memory_order_acq_rel))
            type = made;
        else
            made->Release();
    }
    return Ref<Type>(type);
}

const Method* Class::FindMethod(std::string_view name, int paramCount, uint32_t flags) const
{
    // This flag overrides paramCount, even when a count was given.
    if (flags & kMethodNoParametersOnly)
        paramCount = 0;
    for (const Class* k = this; k; k = k->m_Parent)
    {
        for (const Method& method : k->m_Methods)
        {
            if (method.GetName() != name)
                continue;
            // A negative count skips this test, so among overloads the first declared one is
            // found.
            if (paramCount >= 0 && method.GetParameterCount() != paramCount)
                continue;
            // With both the instance and the static flag set, no method passes these two tests.
            if ((flags & kMethodInstanceOnly) && method.IsStatic())
                continue;
            if ((flags & kMethodStaticOnly) && !method.IsStatic())
                continue;
            return &method;
        }
        if (flags & kMethodThisClassOnly)
            break;
    }
    return nullptr;
}

// The first method named name with count parameters that matches the search flags and fits (fits(method)),
// searching klass, then its parents (unless kMethodThisClassOnly).
template <class Fits>
static const Method* FindFittingMethod(const Class* klass, std::string_view name, size_t count, uint32_t flags,
                                       Fits&& fits)
{
    // The caller's count is exact here, unlike in FindMethod, and kMethodNoParametersOnly is not
    // consulted.
    for (const Class* k = klass; k; k = k->GetParent())
    {
        for (const Method& method : k->GetMethods())
        {
            if (method.GetName() != name || static_cast<size_t>(method.GetParameterCount()) != count)
                continue;
            if (((flags & kMethodInstanceOnly) && method.IsStatic()) || ((flags & kMethodStaticOnly) && !method.IsStatic()))
                continue;
            // The first fit wins and fits are not ranked: with F(Object) declared before F(String)
            // in one class, a String argument picks F(Object). A fitting method of a derived class
            // comes before those of its parents.
            if (fits(method))
                return &method;
        }
        if (flags & kMethodThisClassOnly)
            break;
    }
    return nullptr;
}

const Method* Class::FindMethodForArguments(std::string_view name, std::span<const Value> args, uint32_t flags) const
{
    const bool nullFitsAny = (flags & kMethodNullFitsAnyReference) != 0;
    return FindFittingMethod(this, name, args.size(), flags, [&](const Method& method) {
        // With no arguments the loop is empty, and name, count and flags have already decided.
        for (size_t i = 0; i < args.size(); ++i)
            if (!ParameterTakes(method, static_cast<int>(i), args[i], nullFitsAny))
                return false;
        return true;
    });
}

const Method* Class::FindMethodByParameterClasses(std::string_view name, std::span<const Class* const> parameterClasses,
                                                  uint32_t flags) const
{
    // Classes must be identical here: String in the list does not find a System.Object parameter.
    // A null entry rules out every method, so an undeclared type cannot match a parameter that is
    // undeclared too.
    return FindFittingMethod(this, name, parameterClasses.size(), flags, [&](const Method& method) {
        for (size_t i = 0; i < parameterClasses.size(); ++i)
        {
            const int index = static_cast<int>(i);
            // A by-reference parameter's type is not its variable's class, so no class in the list names it.
            if (method.IsParameterByRef(index) || method.GetParameterClass(index) != parameterClasses[i] ||
                !parameterClasses[i])
                return false;
        }
        return true;
    });
}

Ref<Object> Class::CreateInstance() const
{
    if (!m_Factory)
    {
        ReportError("Cannot create an instance of %s: %s", GetFullName().c_str(),
                    IsValueType() ? "value type" : IsInterface() ? "interface" : IsAbstract() ? "abstract class"
                                                                                       : "no default constructor");
        return Ref<Object>();
    }
    // The factory gives a bare object. Its class must be set before the reference is handed out,
    // because type tests and tracing go by it.
    Object* object = m_Factory();
    object->SetClass(const_cast<Class*>(this));
    return Ref<Object>(object);
}

// Tracing

void Class::SetTrace(TraceFunction trace)
{
    m_Trace = trace;
    // Only this class's cached answer is dropped. A derived class that has already cached its own
    // keeps it, so the trace must be set before any of them is asked.
    m_HoldsTraced.store(-1, std::memory_order_relaxed);
}

void Class::Trace(Object* object, Tracer& tracer) const
{
    // An object of a record class is a box: its copy holds the references.
    if (m_RecordOps)
    {
        if (void* record = GetBoxedRecordAddress(object))
            TraceRecord(record, tracer);
        // The field traces below expect an object of the declaring class, not a box, so a record
        // class must not reach them. A box without a record traces nothing.
        return;
    }
    // Each class lists only the fields it declares itself, so the walk up to the root is needed to
    // reach inherited references.
    for (const Class* k = this; k; k = k->m_Parent)
    {
        for (const Field& field : k->m_Fields)
            if (field.m_Trace)
                field.m_Trace(object, tracer);
        if (k->m_Trace)
            k->m_Trace(object, tracer);
    }
}

bool Class::HoldsTracedReferences() const
{
    // -1 means not asked yet, 0 no, 1 yes. Racing threads arrive at the same answer, so relaxed
    // order is enough, but the fields must all be declared before the first request.
    int8_t holds = m_HoldsTraced.load(std::memory_order_relaxed);
    if (holds < 0)
    {
        holds = 0;
        for (const Class* k = this; k && !holds; k = k->m_Parent)
        {
            holds = k->m_Trace != nullptr;
            // Both kinds of trace count, since the fields of a record class are traced by address
            // and not through an object.
            for (const Field& field : k->m_Fields)
                holds |= field.m_Trace != nullptr || field.m_AddressTrace != nullptr;
        }
        m_HoldsTraced.store(holds, std::memory_order_relaxed);
    }
    return holds != 0;
}

void Class::TraceRecord(void* record, Tracer& tracer) const
{
    // Parents are not walked, unlike in Trace. A field that holds no references has a null trace
    // and is skipped.
    for (const Field& field : m_Fields)
        if (field.m_AddressTrace)
            field.m_AddressTrace(record, tracer);
}

void Class::TraceStaticFields(Tracer& tracer) const
{
    // The trace function is the same kind as for a record's field, but here it is given the
    // address of the variable itself.
    for (const Field& field : m_StaticFields)
        if (field.m_AddressTrace)
            field.m_AddressTrace(field.m_StaticAddress, tracer);
}

void SetReportToAssetCollection(Class* klass)
{
    if (!klass)
    {
        ReportError("SetReportToAssetCollection: null class");
        return;
    }
    // The mark is a lone flag that publishes no other data, so relaxed order is enough.
    klass->m_ReportToAssetCollection.store(true, std::memory_order_relaxed);
}

// Core classes

// The core library's further classes (exceptions, Type, Attribute, StackTrace) are declared with class builders,
// which themselves ask for the core classes: they are declared right after the base set, on the same thread.
static void DeclareCoreLibraryClasses(CoreClasses& c)
{
    Image& image = *c.object->GetImage();
    // c is the shared table itself, so a builder that asks for the core classes part-way sees each
    // entry as soon as it is assigned; entries further down are still null.
    c.type = ClassBuilder<Type>(image, "System", "Type").GetClass();
    c.attribute = ClassBuilder<Attribute>(image, "System", "Attribute", kClassAbstract).GetClass();
    DeclareCoreExceptionClasses(image);
    // ClassOf reads the slot that the declaration fills, so this has to follow the line above.
    c.exception = ClassOf<Exception>();
    c.stackTrace = ClassBuilder<StackTrace>(image, "System.Diagnostics", "StackTrace").Members()
                       .GetClass();
    ClassBuilder<GC>(image, "System", "GC", kClassAbstract | kClassSealed).Members();
    ClassBuilder<Convert>(image, "System", "Convert", kClassAbstract | kClassSealed).Members();
    // Declared with the library so that look-ups by name find them before first use.
    RegisterEnumeratorClasses();
    RegisterDelegateClasses();
}

const CoreClasses& GetCoreClasses()
{
    // The language runs this initializer once, even with several threads. Nothing in it may call
    // GetCoreClasses, directly or through ClassOf or a builder, as entering the initialization
    // again on the same thread is undefined; the base classes are therefore filled in by hand.
    static CoreClasses classes = [] {
        Image& image = Image::Register("mscorlib");
        auto make = [&](const char* name, uint32_t flags, Class* parent, size_t recordSize) {
            Class* k = image.CreateClass("System", name);
            k->m_Flags = flags;
            k->m_Parent = parent;
            k->m_RecordSize = recordSize;
            return k;
        };
        // The entries not made in this initializer (exception, type, attribute, stackTrace) start
        // as null and are filled by DeclareCoreLibraryClasses.
        CoreClasses c{};
        c.object = make("Object", 0, nullptr, 0);
        c.object->m_Factory = [] { return new Object(); };
        // Parents are passed as pointers, so each must be made before its children.
        c.valueType = make("ValueType", kClassAbstract, c.object, 0);
        c.enumBase = make("Enum", kClassAbstract, c.valueType, 0);
        const uint32_t prim = kClassValueType | kClassSealed;
        c.voidType = make("Void", prim, c.valueType, 0);
        c.boolean = make("Boolean", prim, c.valueType, sizeof(bool));
        c.sbyte = make("SByte", prim, c.valueType, 1);
        c.byte = make("Byte", prim, c.valueType, 1);
        c.int16 = make("Int16", prim, c.valueType, 2);
        c.uint16 = make("UInt16", prim, c.valueType, 2);
        c.char16 = make("Char", prim, c.valueType, 2);
        c.int32 = make("Int32", prim, c.valueType, 4);
        c.uint32 = make("UInt32", prim, c.valueType, 4);
        c.int64 = make("Int64", prim, c.valueType, 8);
        c.uint64 = make("UInt64", prim, c.valueType, 8);
        c.single = make("Single", prim, c.valueType, 4);
        c.doubleType = make("Double", prim, c.valueType, 8);
        // Native pointers held by managed objects (the engine's cached pointers) are of this type.
        make("IntPtr", prim, c.valueType, sizeof(void*));
        c.string = make("String", kClassSealed, c.object, 0);
        // ClassOf has no branch of its own for String and reads this slot; without the assignment
        // String would count as undeclared.
        detail::ClassSlot<String>::value = c.string;
        return c;
    }();
    static std::atomic<bool> s_LibraryDeclared{false};
    static std::mutex s_LibraryMutex;
    // Set while this thread declares the library. The builders' calls back into this function then
    // return the part-filled table instead of locking the mutex a second time, which would
    // deadlock. Other threads do not see the flag and wait at the mutex until the library is
    // complete.
    static thread_local bool t_Declaring = false;
    if (!s_LibraryDeclared.load(std::memory_order_acquire) && !t_Declaring)
    {
        std::lock_guard<std::mutex> lock(s_LibraryMutex);
        // A thread that waited for the lock may find the work done. The mutex already orders this
        // read, so it can be relaxed.
        if (!s_LibraryDeclared.load(std::memory_order_relaxed))
        {
            t_Declaring = true;
            DeclareCoreLibraryClasses(classes);
            t_Declaring = false;
            // Stored last and with release, so a thread that reads true on the fast path also sees
            // every class declared before it.
            s_LibraryDeclared.store(true, std::memory_order_release);
        }
    }
    return classes;
}

} // namespace managed
