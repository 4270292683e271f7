#pragma once

#include "Platform/Managed/Class.h"
#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/StackTrace.h"

#include <cstdio>
#include <new>
#include <tuple>
#include <utility>

namespace managed {

namespace detail {

template <class D>
constexpr bool kIsScalar = std::is_arithmetic_v<D> || std::is_enum_v<D>;

template <class D>
constexpr ValueKind ScalarKind()
{
    if constexpr (std::is_enum_v<D>)
        return ScalarKind<std::underlying_type_t<D>>();
    else if constexpr (std::is_same_v<D, bool>)
        return ValueKind::Boolean;
    else if constexpr (std::is_same_v<D, float>)
        return ValueKind::Float;
    else if constexpr (std::is_same_v<D, double>)
        return ValueKind::Double;
    else if constexpr (sizeof(D) <= 4)
        return ValueKind::Int32;
    else
        return ValueKind::Int64;
}

template <class D>
constexpr bool kIsObjectPointer = std::is_pointer_v<D> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<D>>>;

// A value-type record: a class type that is not a managed object nor a Ref.
template <class D>
constexpr bool kIsRecord = std::is_class_v<D> && !std::is_base_of_v<Object, D> && !IsRef<D>;

template <class D>
constexpr bool kIsRecordPointer = std::is_pointer_v<D> && kIsRecord<std::remove_cv_t<std::remove_pointer_t<D>>>;

// Storage of one converted argument, and what is passed on to the C++ function.
template <class P>
struct ArgHolder
{
    using D = std::remove_cvref_t<P>;
    static_assert(kIsScalar<D> || IsRef<D> || kIsObjectPointer<D> || kIsRecord<D> || kIsRecordPointer<D>,
                  "parameter type is not a managed type");
    using Storage = std::conditional_t<kIsRecord<D>, std::remove_reference_t<P>*, D>;
};

template <class D>
bool Mismatch(const char* what, ValueKind expected, const Value& v)
{
    ReportError("%s: expected %s, got %s", what, GetValueKindName(expected), GetValueKindName(v.kind));
    return false;
}

// Converts v into the storage of a D (a scalar, Ref, object pointer or record pointer).
template <class D, class S>
bool FromValue(const Value& v, S& out, const char* what)
{
    if constexpr (kIsScalar<D>)
    {
        constexpr ValueKind kind = ScalarKind<D>();
        if (v.kind != kind)
            return Mismatch<D>(what, kind, v);
        if constexpr (kind == ValueKind::Boolean)
            out = static_cast<D>(v.boolean);
        else if constexpr (kind == ValueKind::Int32)
            out = static_cast<D>(v.int32);
        else if constexpr (kind == ValueKind::Int64)
            out = static_cast<D>(v.int64);
        else if constexpr (kind == ValueKind::Float)
            out = static_cast<D>(v.float32);
        else
            out = static_cast<D>(v.float64);
        return true;
    }
    else if constexpr (IsRef<D> || kIsObjectPointer<D>)
    {
        using U = std::remove_cv_t<typename std::conditional_t<IsRef<D>, RefElement<D>, std::remove_pointer<D>>::type>;
        if (v.kind == ValueKind::None)
        {
            out = S();
            return true;
        }
        if (v.kind != ValueKind::Object)
            return Mismatch<D>(what, ValueKind::Object, v);
        U* typed = dynamic_cast<U*>(v.object.Get());
        if (!typed)
        {
            Class* k = v.object->GetClass();
            Class* want = ClassOf<U>();
            ReportError("%s: object of class %s is not a %s", what, k ? k->GetFullName().c_str() : "(undeclared)",
                        want ? want->GetFullName().c_str() : "(undeclared)");
            return false;
        }
        if constexpr (IsRef<D>)
            out = D(typed);
        else
            out = typed;
        return true;
    }
    else
    {
        // Record by value or reference (S is R*), or record pointer (D is R*; may be null).
        using R = std::remove_cv_t<std::remove_pointer_t<S>>;
        if (v.kind == ValueKind::None && kIsRecordPointer<D>)
        {
            out = nullptr;
            return true;
        }
        if (v.kind != ValueKind::Record)
            return Mismatch<D>(what, ValueKind::Record, v);
        if (!v.record)
        {
            ReportError("%s: null record", what);
            return false;
        }
        Class* want = ClassOf<R>();
        if (want && v.recordClass && v.recordClass != want)
        {
            ReportError("%s: record of class %s is not a %s", what, v.recordClass->GetFullName().c_str(),
                        want->GetFullName().c_str());
            return false;
        }
        out = static_cast<S>(v.record);
        return true;
    }
}

template <class D>
Value ToValue(const D& v)
{
    if constexpr (kIsScalar<D>)
    {
        constexpr ValueKind kind = ScalarKind<D>();
        if constexpr (kind == ValueKind::Boolean)
            return Value::Boolean(static_cast<bool>(v));
        else if constexpr (kind == ValueKind::Int32)
            return Value::Int32(static_cast<int32_t>(v));
        else if constexpr (kind == ValueKind::Int64)
            return Value::Int64(static_cast<int64_t>(v));
        else if constexpr (kind == ValueKind::Float)
            return Value::Float(v);
        else
            return Value::Double(v);
    }
    else if constexpr (IsRef<D>)
        return Value::FromObject(Ref<Object>(v));
    else if constexpr (kIsObjectPointer<D>)
        return Value::FromObject(Ref<Object>(const_cast<std::remove_cv_t<std::remove_pointer_t<D>>*>(v)));
    else if constexpr (kIsRecordPointer<D>)
        return v ? Value::Record(const_cast<void*>(static_cast<const void*>(v)), ClassOf<D>()) : Value();
    else
    {
        static_assert(kIsRecord<D>, "not a managed type");
        return Value::Record(const_cast<void*>(static_cast<const void*>(&v)), ClassOf<D>());
    }
}

template <class F>
struct FunctionTraits;
template <class R, class... A>
struct FunctionTraits<R (*)(A...)>
{
    using Return = R;
    using Self = void;
    using Args = std::tuple<A...>;
};
template <class R, class... A>
struct FunctionTraits<R (*)(A...) noexcept> : FunctionTraits<R (*)(A...)>
{
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...)>
{
    using Return = R;
    using Self = C;
    using Args = std::tuple<A...>;
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const> : FunctionTraits<R (C::*)(A...)>
{
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) noexcept> : FunctionTraits<R (C::*)(A...)>
{
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const noexcept> : FunctionTraits<R (C::*)(A...)>
{
};

template <class P, class S>
decltype(auto) PassOn(S& storage)
{
    if constexpr (kIsRecord<std::remove_cvref_t<P>>)
        return static_cast<P>(*storage);
    else if constexpr (std::is_lvalue_reference_v<P>)
        return static_cast<P>(storage);
    else
        return static_cast<std::remove_reference_t<P>&&>(storage);
}

const char* MethodName(const Method& method, char* buffer, size_t size);

// The class whose member functions a builder's overload form names; a placeholder for records and enumerations.
struct NoMembers
{
};
template <class T>
using MemberOwner = std::conditional_t<std::is_class_v<T>, T, NoMembers>;

template <auto F, class C, class R, class... A, size_t... I>
bool CallFunction(const Method& method, Object* self, const Value* args, Value* result, std::index_sequence<I...>)
{
    using Return = std::remove_cvref_t<R>;
    static_assert(std::is_void_v<Return> || !kIsRecord<Return>,
                  "return records through an out parameter: a Value cannot hold a returned record");
    char name[256];
    C* target = nullptr;
    if constexpr (!std::is_void_v<C>)
    {
        target = dynamic_cast<C*>(self);
        if (!target)
        {
            ReportError("%s: receiver is %s", MethodName(method, name, sizeof(name)),
                        self ? "not of the declaring class" : "null");
            return false;
        }
    }
    std::tuple<typename ArgHolder<A>::Storage...> storage{};
    bool ok = true;
    auto convert = [&](auto index, const Value& v, auto& out) {
        using P = std::tuple_element_t<decltype(index)::value, std::tuple<A...>>;
        if (!ok)
            return;
        char what[300];
        snprintf(what, sizeof(what), "%s argument %d", MethodName(method, name, sizeof(name)),
                 static_cast<int>(decltype(index)::value));
        ok = FromValue<std::remove_cvref_t<P>>(v, out, what);
    };
    (void)convert;
    (convert(std::integral_constant<size_t, I>(), args[I], std::get<I>(storage)), ...);
    if (!ok)
        return false;
    auto call = [&]() -> decltype(auto) {
        if constexpr (std::is_void_v<C>)
            return F(PassOn<A>(std::get<I>(storage))...);
        else
            return (target->*F)(PassOn<A>(std::get<I>(storage))...);
    };
    if constexpr (std::is_void_v<R>)
    {
        call();
        if (result)
            *result = Value();
    }
    else
    {
        Return r = call();
        if (result)
            *result = ToValue<Return>(r);
    }
    return true;
}

template <auto F>
bool InvokeFunction(const Method& method, Object* self, const Value* args, Value* result)
{
    using T = FunctionTraits<decltype(F)>;
    return []<class... A>(std::tuple<A...>*, const Method& m, Object* s, const Value* a, Value* r) {
        return CallFunction<F, typename T::Self, typename T::Return, A...>(m, s, a, r, std::index_sequence_for<A...>());
    }(static_cast<typename T::Args*>(nullptr), method, self, args, result);
}

// A member that stands for a reference field (an event's storage, EventField): it reads and writes as its
// FieldValue and traces itself.
template <class D>
concept IsFieldWrapper = requires(D& d, const D& c, Tracer& t) {
    typename D::FieldValue;
    d.SetFieldValue(c.GetFieldValue());
    d.TraceReferences(t);
};
template <class D>
struct FieldTypeOf
{
    using type = D;
};
template <IsFieldWrapper D>
struct FieldTypeOf<D>
{
    using type = typename D::FieldValue;
};

// Whether a member of type D holds references the cycle collector follows.
template <class D>
constexpr bool IsTracedMember()
{
    if constexpr (IsRef<D>)
        return MayHoldTracedReferences<std::remove_cv_t<typename RefElement<D>::type>>::value;
    else
        return IsFieldWrapper<D>;
}

template <class D>
void TraceMember(D& member, Tracer& tracer)
{
    if constexpr (IsRef<D>)
        tracer(member);
    else
        member.TraceReferences(tracer);
}

// A record that may hold traced references: one with a Ref member is not trivially copyable. Its references are
// traced through its declared class (Class::TraceRecord).
template <class D>
constexpr bool kIsTracedRecord = kIsRecord<D> && !IsFieldWrapper<D> && !std::is_trivially_copyable_v<D>;

template <class D>
constexpr bool IsTracedValue()
{
    return IsTracedMember<D>() || kIsTracedRecord<D>;
}

// Traces a member, a record's field or a static variable of type D.
template <class D>
void TraceValue(D& value, Tracer& tracer)
{
    if constexpr (IsTracedMember<D>())
        TraceMember(value, tracer);
    else if constexpr (kIsTracedRecord<D>)
    {
        if (const Class* record = ClassOf<D>())
            record->TraceRecord(&value, tracer);
    }
}

// The object as T: a static_cast when Object is a non-virtual base of T.
template <class T>
T* Downcast(Object* object)
{
    if constexpr (requires { static_cast<T*>(object); })
        return static_cast<T*>(object);
    else
        return dynamic_cast<T*>(object);
}

// The object as T, or null when it is none. A class mirrors its C++ type, so an object whose class derives from
// T's is a T: a walk of the parents and a static_cast instead of a dynamic_cast (fields are read per access).
template <class T>
T* CastToDeclared(Object* object)
{
    const Class* klass = object ? object->GetClass() : nullptr;
    const Class* declared = ClassSlot<T>::value;
    if (klass && (klass == declared || klass->IsSubclassOf(declared, false)))
        return Downcast<T>(object);
    return dynamic_cast<T*>(object);
}

template <class D>
Value LoadField(const void* address)
{
    if constexpr (IsFieldWrapper<D>)
        return ToValue<typename D::FieldValue>(static_cast<const D*>(address)->GetFieldValue());
    else
        return ToValue<D>(*static_cast<const D*>(address));
}

template <class D>
bool StoreField(void* address, const Value& value, const Field& field)
{
    char what[300];
    snprintf(what, sizeof(what), "field %s", field.GetName().c_str());
    if constexpr (IsFieldWrapper<D>)
    {
        typename D::FieldValue stored;
        if (!FromValue<typename D::FieldValue>(value, stored, what))
            return false;
        static_cast<D*>(address)->SetFieldValue(std::move(stored));
        return true;
    }
    else if constexpr (kIsRecord<D>)
    {
        D* source = nullptr;
        if (!FromValue<D>(value, source, what))
            return false;
        if (source != address)
            *static_cast<D*>(address) = *source;
        return true;
    }
    else
        return FromValue<D>(value, *static_cast<D*>(address), what);
}

template <class T>
Object* CreateObject()
{
    return new T();
}

// One address per C++ member: &Derived::m and &Base::m are the same member pointer, so the same key. Not const,
// so that no constant merging can give two keys one address.
template <auto M>
struct MemberKey
{
    static inline char value = 0;
};

// The method a direct entry reports in its stack frame: the first method declared with that function.
template <auto F>
struct DirectMethodSlot
{
    static inline const Method* value = nullptr;
};

// Hands the exception being handled to *exceptionOut (or reports it when there is none); in a catch block only.
void StoreCaughtException(const Method* method, Ref<Exception>* exceptionOut) noexcept;

template <auto F, class C>
void DirectCall(Object* self, Ref<Exception>* exceptionOut) noexcept
{
    FrameScope frame(DirectMethodSlot<F>::value);
    try
    {
        (static_cast<C*>(self)->*F)();
    }
    catch (...)
    {
        StoreCaughtException(DirectMethodSlot<F>::value, exceptionOut);
    }
}

template <auto F, class C>
void BareCall(Object* self, Ref<Exception>* exceptionOut) noexcept
{
    try
    {
        (static_cast<C*>(self)->*F)();
    }
    catch (...)
    {
        StoreCaughtException(DirectMethodSlot<F>::value, exceptionOut);
    }
}

template <auto F, class C>
void ResultCall(Object* self, Value* result, Ref<Exception>* exceptionOut) noexcept
{
    using Return = std::remove_cvref_t<typename FunctionTraits<decltype(F)>::Return>;
    FrameScope frame(DirectMethodSlot<F>::value);
    try
    {
        *result = ToValue<Return>((static_cast<C*>(self)->*F)());
    }
    catch (...)
    {
        *result = Value();
        StoreCaughtException(DirectMethodSlot<F>::value, exceptionOut);
    }
}

} // namespace detail

// The part of the builder that does not depend on the C++ type.
namespace detail {
// What boxes, collections and formatting use of a record type: its copy and, when it declares them, its
// Equals(const T&), GetHashCode() and ToString().
template <class T>
struct RecordOpsOf
{
    static constexpr RecordOps Make()
    {
        RecordOps ops;
        ops.alignment = alignof(T);
        ops.copy = [](void* to, const void* from) { new (to) T(*static_cast<const T*>(from)); };
        ops.destroy = [](void* record) { static_cast<T*>(record)->~T(); };
        if constexpr (requires(const T& t) { { t.Equals(t) } -> std::convertible_to<bool>; })
            ops.equals = [](const void* a, const void* b) {
                return static_cast<bool>(static_cast<const T*>(a)->Equals(*static_cast<const T*>(b)));
            };
        if constexpr (requires(const T& t) { { t.GetHashCode() } -> std::convertible_to<int32_t>; })
            ops.hash = [](const void* r) { return static_cast<int32_t>(static_cast<const T*>(r)->GetHashCode()); };
        if constexpr (requires(const T& t) { { t.ToString() } -> std::convertible_to<Ref<String>>; })
            ops.toString = [](const void* r) { return static_cast<const T*>(r)->ToString(); };
        return ops;
    }
    static constexpr RecordOps value = Make();
};
} // namespace detail

class ClassBuilderBase
{
protected:
    ClassBuilderBase(Image& image, std::string_view nameSpace, std::string_view name, Class** slot, uint32_t flags,
                     size_t recordSize, Class* defaultParent, Object* (*factory)());
    void SetParent(Class* parent);
    void AddMarks(uint32_t marks);
    void SetEnumUnderlyingClass(Class* underlying);
    void SetRecordOps(const RecordOps* ops);
    void AddInterface(Class* iface);
    // member identifies the C++ member (a parent's member is refused: it would be traced twice).
    void AddField(std::string_view name, ClassResolver type, uint32_t flags, const void* member,
                  void* (*objectAddress)(Object*), void* (*recordAddress)(void*), Value (*load)(const void*),
                  bool (*store)(void*, const Value&, const Field&), TraceFunction trace = nullptr,
                  RecordTraceFunction recordTrace = nullptr);
    void AddMethod(std::string_view name, bool isStatic, std::vector<ClassResolver> parameters, ClassResolver ret,
                   MethodInvoker invoker, DirectEntry directEntry = nullptr, const Method** directSlot = nullptr,
                   ResultEntry resultEntry = nullptr, BareEntry bareEntry = nullptr);
    void AddStaticField(std::string_view name, ClassResolver type, uint32_t flags, void* address,
                        Value (*load)(const void*), bool (*store)(void*, const Value&, const Field&),
                        RecordTraceFunction trace);
    // Accessor methods must already be declared: getter/setter (adder/remover) are method indices, -1 for none.
    void AddProperty(std::string_view name, int getter, int setter);
    void AddEvent(std::string_view name, int adder, int remover);
    void AddEnumValue(std::string_view name, int64_t value);
    void AddClassAttribute(Ref<Attribute> attribute);
    void AddFieldAttribute(Ref<Attribute> attribute);
    void AddMethodAttribute(Ref<Attribute> attribute);
    int GetMethodCount() const;
    // Reports and answers true when parent or one of its parents declares a field of the C++ member member.
    bool RefuseInheritedMember(std::string_view name, const void* member, const Class* parent) const;

    bool m_LastFieldStatic = false;   // whether FieldAttribute applies to the last static field
    bool m_LastFieldRefused = false;  // whether the last field was refused (FieldAttribute then does nothing)

    Class* m_Class = nullptr;  // null when the declaration failed; the builder then does nothing
};

// Declares the managed class of the C++ type T, once, in an image:
//   ClassBuilder<Enemy>(image, "Game", "Enemy").Parent<Unit>().Field<&Enemy::m_Health>("m_Health", kFieldPublic)
//       .Method<&Enemy::Update>("Update");
// T is a managed object type (derived from Object), a value-type record (a plain struct) or an enumeration.
// A second declaration of the same name in the image, or of the same T, fails with an error.
template <class T>
class ClassBuilder : public ClassBuilderBase
{
    static constexpr bool kIsObject = std::is_base_of_v<Object, T>;
    static_assert(kIsObject || detail::kIsRecord<T> || std::is_enum_v<T>, "not a managed type");

public:
    // Extra flags (kClassAbstract, kClassSealed, kClassInterface) add to those implied by T.
    ClassBuilder(Image& image, std::string_view nameSpace, std::string_view name, uint32_t flags = 0)
        : ClassBuilderBase(image, nameSpace, name, &detail::ClassSlot<T>::value, ImpliedFlags() | flags,
                           kIsObject ? 0 : sizeof(T), DefaultParent(), Factory(flags))
    {
        if constexpr (std::is_enum_v<T>)
            SetEnumUnderlyingClass(ClassOf<std::underlying_type_t<T>>());
        else if constexpr (!kIsObject && std::is_copy_constructible_v<T>)
            SetRecordOps(&detail::RecordOpsOf<T>::value);
    }

    Class* GetClass() const { return m_Class; }

    // The parent class; defaults to System.Object (System.ValueType for records, System.Enum for enumerations).
    template <class B>
    ClassBuilder& Parent()
    {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "parent must be a base of T");
        SetParent(ClassOf<B>());
        return *this;
    }

    // Marks of the class and of every class later declared with it as parent (Class::GetMarks).
    ClassBuilder& Mark(uint32_t marks)
    {
        AddMarks(marks);
        return *this;
    }

    template <class I>
    ClassBuilder& Interface()
    {
        AddInterface(ClassOf<I>());
        return *this;
    }

    // An instance field given by its member pointer: a scalar, a Ref, an object pointer, a record, or an event's
    // storage (EventField, read and written as its delegate). Ref and event fields, and record fields whose
    // record holds Refs, are traced for the cycle collector, in objects and in records; object pointers are
    // borrowed and are not. Declare a record before the arrays of it are made (its array class asks it then).
    template <auto M>
    ClassBuilder& Field(std::string_view name, uint32_t flags = 0)
    {
        using D = std::remove_cvref_t<decltype(std::declval<T&>().*M)>;
        void* (*objectAddress)(Object*) = nullptr;
        void* (*recordAddress)(void*) = nullptr;
        TraceFunction trace = nullptr;
        RecordTraceFunction recordTrace = nullptr;
        if constexpr (kIsObject)
            objectAddress = [](Object* o) -> void* {
                T* t = detail::CastToDeclared<T>(o);
                return t ? static_cast<void*>(&(t->*M)) : nullptr;
            };
        else
            recordAddress = [](void* r) -> void* { return &(static_cast<T*>(r)->*M); };
        if constexpr (kIsObject && detail::IsTracedValue<D>())
            trace = [](Object* o, Tracer& tracer) {
                if (T* t = detail::Downcast<T>(o))
                    detail::TraceValue(t->*M, tracer);
            };
        else if constexpr (!kIsObject && detail::IsTracedValue<D>())
            recordTrace = [](void* r, Tracer& tracer) { detail::TraceValue(static_cast<T*>(r)->*M, tracer); };
        AddField(name, &ClassOf<typename detail::FieldTypeOf<D>::type>, flags, &detail::MemberKey<M>::value,
                 objectAddress, recordAddress, &detail::LoadField<D>, &detail::StoreField<D>, trace, recordTrace);
        return *this;
    }

    // A method given by a member function (instance) or a free function (static), found later by name.
    template <auto F>
    ClassBuilder& Method(std::string_view name)
    {
        using Traits = detail::FunctionTraits<decltype(F)>;
        constexpr bool isStatic = std::is_void_v<typename Traits::Self>;
        if constexpr (!isStatic)
            static_assert(std::is_base_of_v<typename Traits::Self, T> && kIsObject,
                          "instance methods belong to managed object types");
        std::vector<ClassResolver> parameters = []<class... A>(std::tuple<A...>*) {
            return std::vector<ClassResolver>{&ClassOf<A>...};
        }(static_cast<typename Traits::Args*>(nullptr));
        DirectEntry direct = nullptr;
        BareEntry bare = nullptr;
        ResultEntry withResult = nullptr;
        const managed::Method** slot = nullptr;
        if constexpr (!isStatic && std::tuple_size_v<typename Traits::Args> == 0 &&
                      std::is_void_v<typename Traits::Return>)
        {
            direct = &detail::DirectCall<F, typename Traits::Self>;
            bare = &detail::BareCall<F, typename Traits::Self>;
            slot = &detail::DirectMethodSlot<F>::value;
        }
        else if constexpr (!isStatic && std::tuple_size_v<typename Traits::Args> == 0 &&
                           !detail::kIsRecord<std::remove_cvref_t<typename Traits::Return>> &&
                           (requires(Object* o) { static_cast<typename Traits::Self*>(o); }))
        {
            withResult = &detail::ResultCall<F, typename Traits::Self>;
            slot = &detail::DirectMethodSlot<F>::value;
        }
        AddMethod(name, isStatic, std::move(parameters), &ClassOf<typename Traits::Return>,
                  &detail::InvokeFunction<F>, direct, slot, withResult, bare);
        return *this;
    }

    // One overload, picked by its signature: a member function
    //   .Method<void(Ref<String>, SendMessageOptions), &GameObject::SendMessage>("SendMessage")
    // or a static or free function
    //   .Method<void(Ref<Object>, float), &Object::Destroy>("Destroy").
    template <class Signature, Signature detail::MemberOwner<T>::*F>
    ClassBuilder& Method(std::string_view name)
    {
        return Method<F>(name);
    }
    template <class Signature, Signature* F>
    ClassBuilder& Method(std::string_view name)
    {
        return Method<F>(name);
    }

    // A static field given by the address of its variable.
    template <auto P>
    ClassBuilder& StaticField(std::string_view name, uint32_t flags = 0)
    {
        static_assert(std::is_pointer_v<decltype(P)>, "a static field is given by the address of its variable");
        using D = std::remove_cv_t<std::remove_pointer_t<decltype(P)>>;
        RecordTraceFunction trace = nullptr;
        if constexpr (detail::IsTracedValue<D>())
            trace = [](void* variable, Tracer& tracer) { detail::TraceValue(*static_cast<D*>(variable), tracer); };
        AddStaticField(name, &ClassOf<D>, flags, const_cast<D*>(P), &detail::LoadField<D>, &detail::StoreField<D>,
                       trace);
        return *this;
    }

    // A property: declares G as method "get_<name>" and S (unless nullptr) as "set_<name>".
    template <auto G, auto S = nullptr>
    ClassBuilder& Property(std::string_view name)
    {
        const std::string n(name);
        int getter = -1, setter = -1;
        if constexpr (!std::is_null_pointer_v<decltype(G)>)
        {
            getter = GetMethodCount();
            Method<G>("get_" + n);
        }
        if constexpr (!std::is_null_pointer_v<decltype(S)>)
        {
            setter = GetMethodCount();
            Method<S>("set_" + n);
        }
        AddProperty(name, getter, setter);
        return *this;
    }

    // An event: declares A as method "add_<name>" and R as "remove_<name>".
    template <auto A, auto R>
    ClassBuilder& Event(std::string_view name)
    {
        const std::string n(name);
        const int adder = GetMethodCount();
        Method<A>("add_" + n);
        const int remover = GetMethodCount();
        Method<R>("remove_" + n);
        AddEvent(name, adder, remover);
        return *this;
    }

    // A named value of an enumeration.
    ClassBuilder& EnumValue(std::string_view name, T value)
    {
        static_assert(std::is_enum_v<T>, "enum values belong to enumerations");
        AddEnumValue(name, static_cast<int64_t>(value));
        return *this;
    }

    // Custom attributes: on the class, on the last declared field (instance or static), on the last method.
    ClassBuilder& Attribute(Ref<managed::Attribute> attribute)
    {
        AddClassAttribute(std::move(attribute));
        return *this;
    }
    ClassBuilder& FieldAttribute(Ref<managed::Attribute> attribute)
    {
        AddFieldAttribute(std::move(attribute));
        return *this;
    }
    ClassBuilder& MethodAttribute(Ref<managed::Attribute> attribute)
    {
        AddMethodAttribute(std::move(attribute));
        return *this;
    }

private:
    static constexpr uint32_t ImpliedFlags()
    {
        if constexpr (std::is_enum_v<T>)
            return kClassValueType | kClassEnum | kClassSealed;
        else if constexpr (!kIsObject)
            return kClassValueType | kClassSealed;
        else if constexpr (std::is_abstract_v<T>)
            return kClassAbstract;
        else
            return 0;
    }
    static Class* DefaultParent()
    {
        if constexpr (std::is_enum_v<T>)
            return GetCoreClasses().enumBase;
        else if constexpr (!kIsObject)
            return GetCoreClasses().valueType;
        else
            return GetCoreClasses().object;
    }
    static auto Factory(uint32_t flags) -> Object* (*)()
    {
        if constexpr (kIsObject && !std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            return (flags & (kClassAbstract | kClassInterface)) ? nullptr : &detail::CreateObject<T>;
        else
            return nullptr;
    }
};

} // namespace managed
