#pragma once

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/StackTrace.h"

#include <atomic>
#include <concepts>
#include <cstdio>
#include <new>
#include <tuple>
#include <typeinfo>
#include <utility>

namespace managed {

class IEnumerator;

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

// A managed object type or an interface type: what Refs and object pointers point at.
template <class D>
constexpr bool kIsReferenceType = std::is_base_of_v<Object, D> || IsInterfaceType<D>;

template <class D>
constexpr bool kIsObjectPointer = std::is_pointer_v<D> && kIsReferenceType<std::remove_cv_t<std::remove_pointer_t<D>>>;

// A value-type record: a class type that is not a managed object, an interface nor a Ref.
template <class D>
constexpr bool kIsRecord = std::is_class_v<D> && !kIsReferenceType<D> && !IsRef<D>;

template <class D>
constexpr bool kIsRecordPointer = std::is_pointer_v<D> && kIsRecord<std::remove_cv_t<std::remove_pointer_t<D>>>;

// A non-const T& of a scalar, an enumeration or a Ref (ref and out parameters): the caller names its variable
// with a ByRef value (RefTo) and the write lands there. Records by reference stay Record values.
template <class P>
constexpr bool kIsByRef = std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>> &&
                          (kIsScalar<std::remove_cvref_t<P>> || IsRef<std::remove_cvref_t<P>>);

// Storage of one converted argument, and what is passed on to the C++ function.
template <class P>
struct ArgHolder
{
    using D = std::remove_cvref_t<P>;
    static_assert(kIsScalar<D> || IsRef<D> || kIsObjectPointer<D> || kIsRecord<D> || kIsRecordPointer<D>,
                  "parameter type is not a managed type");
    static_assert(!(std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>> &&
                    kIsObjectPointer<D>),
                  "an object is passed by reference as a Ref<T>&");
    using Storage = std::conditional_t<kIsRecord<D>, std::remove_reference_t<P>*, std::conditional_t<kIsByRef<P>, D*, D>>;
};

// Where a value is converted, for the message of a mismatch: a method's argument, or a fixed text. The text is
// made only when a mismatch is reported.
struct Where
{
    constexpr Where(const char* text) : fixed(text) {}
    constexpr Where(const Method* m, int i) : method(m), index(i) {}
    const char* fixed = nullptr;
    const Method* method = nullptr;
    int index = -1;
};
const char* Describe(const Where& where, char* buffer, size_t size);
bool Mismatch(const Where& where, ValueKind expected, const Value& v);
bool ObjectMismatch(const Where& where, const Object* object, const Class* want);
bool RecordMismatch(const Where& where, const Value& v, const Class* want);
bool ByRefMismatch(const Where& where, const Value& v, const Class* want);

// The scalar a Value of D's kind holds, as D (the caller has checked the kind).
template <class D>
[[gnu::always_inline]] inline D ScalarFromValue(const Value& v)
{
    constexpr ValueKind kind = ScalarKind<D>();
    if constexpr (kind == ValueKind::Boolean)
        return static_cast<D>(v.boolean);
    else if constexpr (kind == ValueKind::Int32)
        return static_cast<D>(v.int32);
    else if constexpr (kind == ValueKind::Int64)
        return static_cast<D>(v.int64);
    else if constexpr (kind == ValueKind::Float)
        return static_cast<D>(v.float32);
    else
        return static_cast<D>(v.float64);
}

// The class ClassOf<D>() answers, kept once known for the scalars and for object types declared by a builder (a
// declared class never changes); other types ask ClassOf each time.
template <class D>
const Class* KnownClassOf()
{
    if constexpr (kIsScalar<D> || (IsRef<D> && requires { { &ClassSlot<typename RefElement<D>::type>::value } -> std::same_as<Class**>; }))
    {
        static constinit std::atomic<const Class*> known{nullptr};
        const Class* klass = known.load(std::memory_order_relaxed);
        if (!klass) [[unlikely]]
        {
            klass = ClassOf<D>();
            known.store(klass, std::memory_order_relaxed);
        }
        return klass;
    }
    else
        return ClassOf<D>();
}

// The object as a U when that needs no search: U is Object, or the object's dynamic type is exactly U (one
// compare of type identities). Null otherwise (a subclass, an interface's cross-cast): FromValue decides then.
template <class U>
U* ExactObject(Object* object)
{
    if constexpr (std::is_same_v<U, Object>)
        return object;
    else if constexpr (std::is_base_of_v<Object, U>)
        return object && &typeid(*object) == &typeid(U) ? static_cast<U*>(object) : nullptr;
    else
        return nullptr;
}

// Converts v into the storage of a D (a scalar, Ref, object pointer or record pointer), reporting a mismatch
// at where. kQuick: only the tests that need no search (kinds, null addresses, one class pointer compare, the
// object's exact type), reporting nothing; false leaves the argument to the full conversion, which converts it
// the long way (a subclass, an interface's cross-cast) or reports it. So the usual call is a straight run of
// compares, and both forms take the same decisions.
template <class D, bool kQuick = false, class S>
[[gnu::always_inline]] inline bool FromValue(const Value& v, S& out, const Where& where)
{
    if constexpr (std::is_pointer_v<S> && !std::is_pointer_v<D> && !kIsRecord<D>)
    {
        // A by-reference parameter: exactly the variable's type.
        const Class* want = KnownClassOf<D>();
        if (v.kind != ValueKind::ByRef || !v.record || v.recordClass != want)
            return kQuick ? false : ByRefMismatch(where, v, want);
        out = static_cast<S>(v.record);
        return true;
    }
    else if constexpr (kIsScalar<D>)
    {
        constexpr ValueKind kind = ScalarKind<D>();
        if (v.kind != kind)
            return kQuick ? false : Mismatch(where, kind, v);
        out = ScalarFromValue<D>(v);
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
            return kQuick ? false : Mismatch(where, ValueKind::Object, v);
        U* typed = nullptr;
        if constexpr (kQuick)
            typed = ExactObject<U>(v.object.Get());
        else
            typed = dynamic_cast<U*>(v.object.Get());
        if (!typed)
            return kQuick ? false : ObjectMismatch(where, v.object.Get(), ClassOf<U>());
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
            return kQuick ? false : Mismatch(where, ValueKind::Record, v);
        // The declared class itself (a record is declared before calls name it): no core-class guard per call.
        const Class* want = ClassSlot<R>::value;
        if (!v.record || (want && v.recordClass && v.recordClass != want))
            return kQuick ? false : RecordMismatch(where, v, want);
        out = static_cast<S>(v.record);
        return true;
    }
}

// The quick form of FromValue, for the invoker's first pass.
template <class D, class S>
[[gnu::always_inline]] inline bool QuickFromValue(const Value& v, S& out)
{
    static constexpr Where kNowhere{static_cast<const char*>(nullptr)};
    return FromValue<D, true>(v, out, kNowhere);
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
        return Value::FromObject(Ref<Object>(const_cast<Object*>(ObjectOf(v))));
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
    if constexpr (kIsRecord<std::remove_cvref_t<P>> || kIsByRef<P>)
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

// Reports a receiver that does not fit (null, another class); false.
bool ReceiverMismatch(const Method& method, bool isNull);
// Reports result storage of another class than the method's record result; false.
bool ResultStorageMismatch(const Method& method, const Value& storage);

// Where a record result goes: into the caller's storage when *result is a Record of exactly R's class, else into
// a new box. Storage of another class is refused (checked before the call).
template <class R>
[[gnu::always_inline]] inline bool ResultStorageFits(const Value* result)
{
    return !result || result->kind != ValueKind::Record ||
           (result->record && result->recordClass == ClassSlot<R>::value);
}

template <class R, class Call>
[[gnu::always_inline]] inline void StoreRecordResult(Value* result, Call&& call)
{
    if (result && result->kind == ValueKind::Record)
        *static_cast<R*>(result->record) = call();
    else if (result)
        *result = Value::FromObject(BoxRecord(call()));
    else
        (void)call();
}

// Calls F on target with the converted arguments and stores the result.
template <auto F, class C, class R, class... A, class Storage, size_t... I>
[[gnu::always_inline]] inline bool CallConverted(C* target, Storage& storage, Value* result, std::index_sequence<I...>)
{
    using Return = std::remove_cvref_t<R>;
    auto call = [&]() -> decltype(auto) {
        if constexpr (std::is_void_v<C>)
            return F(PassOn<A>(std::get<I>(storage))...);
        else if constexpr (std::is_member_function_pointer_v<decltype(F)>)
            return (target->*F)(PassOn<A>(std::get<I>(storage))...);
        else
            return F(target, PassOn<A>(std::get<I>(storage))...);
    };
    if constexpr (std::is_void_v<R>)
    {
        call();
        if (result)
            *result = Value();
    }
    else if constexpr (kIsRecord<Return>)
        StoreRecordResult<Return>(result, call);
    else
    {
        Return r = call();
        if (result)
            *result = ToValue<Return>(r);
    }
    (void)target;
    return true;
}

// Every argument through FromValue, in order (the first that does not fit is reported), then the call. Out of
// the usual call's way: it runs when a quick conversion did not decide.
template <auto F, class C, class R, class... A, size_t... I>
[[gnu::noinline, gnu::cold]] bool ConvertAndCall(const Method& method, C* target, const Value* args, Value* result,
                                                 std::index_sequence<I...> sequence)
{
    std::tuple<typename ArgHolder<A>::Storage...> storage{};
    if (!(FromValue<std::remove_cvref_t<A>>(args[I], std::get<I>(storage), Where(&method, static_cast<int>(I))) && ...))
        return false;
    return CallConverted<F, C, R, A...>(target, storage, result, sequence);
}

// Calls F with converted arguments. C is void for a static function; else the receiver's type: an object type
// (self) or a record (record, the receiver's address). F is a function of C, or a free function taking C* first.
template <auto F, class C, class R, class... A, size_t... I>
bool CallFunction(const Method& method, Object* self, void* record, const Value* args, Value* result,
                  std::index_sequence<I...> sequence)
{
    using Return = std::remove_cvref_t<R>;
    C* target = nullptr;
    if constexpr (std::is_void_v<C>)
        (void)self, (void)record;
    else if constexpr (kIsRecord<C>)
    {
        target = static_cast<C*>(record);
        if (!target)
            return ReceiverMismatch(method, true);
    }
    else
    {
        target = CastToDeclared<C>(self);
        if (!target)
            return ReceiverMismatch(method, self == nullptr);
    }
    if constexpr (kIsRecord<Return>)
        if (!ResultStorageFits<Return>(result)) [[unlikely]]
            return ResultStorageMismatch(method, *result);
    std::tuple<typename ArgHolder<A>::Storage...> storage{};
    if (!(QuickFromValue<std::remove_cvref_t<A>>(args[I], std::get<I>(storage)) && ...)) [[unlikely]]
        return ConvertAndCall<F, C, R, A...>(method, target, args, result, sequence);
    return CallConverted<F, C, R, A...>(target, storage, result, sequence);
}

// Hands the exception being handled to *exceptionOut (or reports it) and clears *result; false. In a catch
// block only.
bool CaughtInInvoke(const Method& method, Value* result, Ref<Exception>* exceptionOut) noexcept;

// The invoker of F (Method::Invoke): its frame, its conversions and call, and the exception guard in one function.
template <auto F>
bool InvokeFunction(const Method& method, Object* self, void* record, const Value* args, Value* result,
                    Ref<Exception>* exceptionOut) noexcept
{
    using T = FunctionTraits<decltype(F)>;
    if (exceptionOut)
        exceptionOut->Reset();
    FrameScope frame(&method);
    try
    {
        return []<class... A>(std::tuple<A...>*, const Method& m, Object* s, void* rec, const Value* a, Value* r) {
            return CallFunction<F, typename T::Self, typename T::Return, A...>(m, s, rec, a, r,
                                                                             std::index_sequence_for<A...>());
        }(static_cast<typename T::Args*>(nullptr), method, self, record, args, result);
    }
    catch (...)
    {
        return CaughtInInvoke(method, result, exceptionOut);
    }
}

// A record's constructor overload: fills the receiver.
template <class T, class... A>
void ConstructRecord(T* self, A... args)
{
    // Braces for a plain aggregate: not every compiler takes parentheses for one.
    if constexpr (std::is_constructible_v<T, A...>)
        *self = T(args...);
    else
        *self = T{args...};
}

template <class T, class... A>
constexpr bool kIsRecordConstructible =
    std::is_constructible_v<T, A...> || (std::is_aggregate_v<T> && requires(A... a) { T{a...}; });

template <class T, class... A>
bool InvokeConstructor(const Method& method, Object* self, void* record, const Value* args, Value* result,
                       Ref<Exception>* exceptionOut) noexcept
{
    if (exceptionOut)
        exceptionOut->Reset();
    FrameScope frame(&method);
    try
    {
        return CallFunction<&ConstructRecord<T, A...>, T, void, A...>(method, self, record, args, result,
                                                                      std::index_sequence_for<A...>());
    }
    catch (...)
    {
        return CaughtInInvoke(method, result, exceptionOut);
    }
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

// Whether Object lies at the start of a T, as interface references need (ObjectOf). Only the pointer adjustment
// of the conversion is computed, on an address where no T lives.
template <class T>
__attribute__((no_sanitize("undefined"))) bool ObjectIsFirstBase()
{
    alignas(T) static constexpr unsigned char probe[1] = {};
    T* t = reinterpret_cast<T*>(const_cast<unsigned char*>(probe));
    return static_cast<void*>(static_cast<Object*>(t)) == static_cast<void*>(t);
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
    if constexpr (kIsRecord<Return>)
        if (!ResultStorageFits<Return>(result)) [[unlikely]]
        {
            ResultStorageMismatch(*DirectMethodSlot<F>::value, *result);
            return;
        }
    FrameScope frame(DirectMethodSlot<F>::value);
    try
    {
        if constexpr (kIsRecord<Return>)
            StoreRecordResult<Return>(result, [&] { return (static_cast<C*>(self)->*F)(); });
        else
            *result = ToValue<Return>((static_cast<C*>(self)->*F)());
    }
    catch (...)
    {
        *result = Value();
        StoreCaughtException(DirectMethodSlot<F>::value, exceptionOut);
    }
}

// The function Method::Bind hands out: F called with no checks, in the method's frame; exceptions propagate.
template <auto F, class C, class R, class... A>
struct BoundCall
{
    static R Call(C* self, A... args)
    {
        FrameScope frame(DirectMethodSlot<F>::value);
        if constexpr (std::is_member_function_pointer_v<decltype(F)>)
            return (self->*F)(std::forward<A>(args)...);
        else
            return F(self, std::forward<A>(args)...);
    }
};
template <auto F, class R, class... A>
struct BoundCall<F, void, R, A...>
{
    static R Call(A... args)
    {
        FrameScope frame(DirectMethodSlot<F>::value);
        return F(std::forward<A>(args)...);
    }
};
template <auto F, class C, class R, class... A>
void (*BoundEntry(std::tuple<A...>*))()
{
    return reinterpret_cast<void (*)()>(&BoundCall<F, C, R, A...>::Call);
}
// The signature Bind asks for: R(A...) for a static function, R(C*, A...) for an instance method.
template <class C, class R, class... A>
const std::type_info& BoundSignature(std::tuple<A...>*)
{
    if constexpr (std::is_void_v<C>)
        return typeid(R(A...));
    else
        return typeid(R(C*, A...));
}

// A coroutine's frame outlives the call that made it: it may hold no reference or pointer to the caller's values.
template <class A>
constexpr bool kIsCoroutineSafeParameter = !std::is_reference_v<A> && !std::is_pointer_v<A>;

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
    // A refusal (the reason the C++ type cannot be declared) is reported and leaves the builder inert.
    ClassBuilderBase(Image& image, std::string_view nameSpace, std::string_view name, Class** slot, uint32_t flags,
                     size_t recordSize, Class* defaultParent, Object* (*factory)(), const char* refusal = nullptr);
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
                   MethodInvoker invoker, DirectEntry directEntry, const Method** directSlot,
                   ResultEntry resultEntry, BareEntry bareEntry, void (*bound)(), const std::type_info* boundSignature,
                   std::vector<bool> byRef, bool recordReceiver);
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

// Declares the managed class of the C++ type T, once, in an image, with the member lists of T's body
// (MemberLists.h):
//   ClassBuilder<Enemy>(image, "Game", "Enemy").Parent<Unit>().Members();
// The lists are made of the rows below, one member each; a free function is declared as a row of its own:
//   .Method<&EnemyCount>("Count").
// T is a managed object type (derived from Object), a value-type record (a plain struct) or an enumeration.
// A second declaration of the same name in the image, or of the same T, fails with an error.
template <class T>
class ClassBuilder : public ClassBuilderBase
{
    static constexpr bool kIsObject = std::is_base_of_v<Object, T>;
    static constexpr bool kIsInterface = detail::IsInterfaceType<T>;
    static_assert(kIsObject || kIsInterface || detail::kIsRecord<T> || std::is_enum_v<T>, "not a managed type");

public:
    // Extra flags (kClassAbstract, kClassSealed, kClassInterface) add to those implied by T.
    ClassBuilder(Image& image, std::string_view nameSpace, std::string_view name, uint32_t flags = 0)
        : ClassBuilderBase(image, nameSpace, name, &detail::ClassSlot<T>::value, ImpliedFlags() | flags,
                           kIsObject || kIsInterface ? 0 : sizeof(T), DefaultParent(), Factory(flags), Refusal(flags))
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

    // An interface the class implements: T derives from I (a class, or an interface extending I).
    template <class I>
    ClassBuilder& Interface()
    {
        static_assert(detail::IsInterfaceType<I>,
                      "an interface is a polymorphic C++ class of pure virtual members, not derived from Object");
        static_assert(kIsObject || kIsInterface, "records and enumerations implement no interface");
        static_assert(std::is_base_of_v<I, T> && !std::is_same_v<I, T>, "the class must derive from the interface");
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

    // A method given by a member function (instance) or a free function (static), found later by name. A record's
    // member functions are instance methods taking the record's address (or a box of it) as receiver.
    template <auto F>
    ClassBuilder& Method(std::string_view name)
    {
        using Traits = detail::FunctionTraits<decltype(F)>;
        using Self = typename Traits::Self;
        using Return = std::remove_cvref_t<typename Traits::Return>;
        constexpr bool isStatic = std::is_void_v<Self>;
        if constexpr (!isStatic)
            static_assert(std::is_base_of_v<Self, T> && (kIsObject || kIsInterface || std::is_same_v<Self, T>),
                          "instance methods belong to managed object types, interfaces and records");
        static_assert(!std::is_same_v<Return, Ref<IEnumerator>> ||
                          []<class... A>(std::tuple<A...>*) {
                              return (detail::kIsCoroutineSafeParameter<A> && ...);
                          }(static_cast<typename Traits::Args*>(nullptr)),
                      "a coroutine takes no reference or pointer parameter: its frame outlives the caller's values");
        std::vector<ClassResolver> parameters = []<class... A>(std::tuple<A...>*) {
            return std::vector<ClassResolver>{&ClassOf<A>...};
        }(static_cast<typename Traits::Args*>(nullptr));
        std::vector<bool> byRef = []<class... A>(std::tuple<A...>*) {
            return std::vector<bool>{detail::kIsByRef<A>...};
        }(static_cast<typename Traits::Args*>(nullptr));
        DirectEntry direct = nullptr;
        BareEntry bare = nullptr;
        ResultEntry withResult = nullptr;
        const managed::Method** slot = &detail::DirectMethodSlot<F>::value;
        // Entries cast statically from Object: none for a method of an interface (its receiver is reached by a
        // cross-cast, which Invoke makes) or of a record (its receiver is an address).
        constexpr bool reachable = std::is_base_of_v<Object, std::remove_cv_t<Self>>;
        if constexpr (!isStatic && reachable && std::tuple_size_v<typename Traits::Args> == 0 &&
                      std::is_void_v<typename Traits::Return>)
        {
            direct = &detail::DirectCall<F, Self>;
            bare = &detail::BareCall<F, Self>;
        }
        else if constexpr (!isStatic && reachable && std::tuple_size_v<typename Traits::Args> == 0 &&
                           (requires(Object* o) { static_cast<Self*>(o); }))
            withResult = &detail::ResultCall<F, Self>;
        AddMethod(name, isStatic, std::move(parameters), &ClassOf<typename Traits::Return>,
                  &detail::InvokeFunction<F>, direct, slot, withResult, bare,
                  detail::BoundEntry<F, Self, typename Traits::Return>(static_cast<typename Traits::Args*>(nullptr)),
                  &detail::BoundSignature<Self, typename Traits::Return>(static_cast<typename Traits::Args*>(nullptr)),
                  std::move(byRef), !isStatic && !kIsObject && !kIsInterface);
        return *this;
    }

    // A record's constructor overload with parameters A...: instance method ".ctor" filling the receiver with
    // T(args...). Bound as void(T*, A...).
    template <class... A>
    ClassBuilder& Constructor()
    {
        static_assert(!kIsObject && detail::kIsRecordConstructible<T, A...>, "constructor overloads belong to records");
        constexpr auto F = &detail::ConstructRecord<T, A...>;
        std::vector<bool> byRef(sizeof...(A), false);
        AddMethod(".ctor", false, std::vector<ClassResolver>{&ClassOf<A>...}, &ClassOf<void>,
                  &detail::InvokeConstructor<T, A...>, nullptr, &detail::DirectMethodSlot<F>::value, nullptr, nullptr,
                  detail::BoundEntry<F, T, void>(static_cast<std::tuple<A...>*>(nullptr)),
                  &detail::BoundSignature<T, void>(static_cast<std::tuple<A...>*>(nullptr)), std::move(byRef), true);
        return *this;
    }

    // One overload, picked by its signature (what VELMO_OVERLOADS lists): a member function
    //   .Method<void(Ref<String>, SendMessageOptions), &GameObject::SendMessage>(name)
    // or a static or free function
    //   .Method<void(Ref<Object>, float), &Object::Destroy>(name).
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

    // The member lists in T's body (MemberLists.h), in their order.
    ClassBuilder& Members()
    {
        static_assert(detail::MemberListAccess::HasOwnLists<T>(), "the class opens no member lists (VELMO_MEMBERS)");
        if (m_Class)
            detail::MemberListAccess::Apply<T>(*this);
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
        else if constexpr (kIsInterface)
            return kClassInterface | kClassAbstract;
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
        else if constexpr (kIsInterface)
            return nullptr;
        else if constexpr (!kIsObject)
            return GetCoreClasses().valueType;
        else
            return GetCoreClasses().object;
    }
    static const char* Refusal(uint32_t flags)
    {
        if constexpr (kIsObject)
        {
            if (flags & kClassInterface)
                return "an interface is not a managed object type (derive it from nothing)";
            if (!detail::ObjectIsFirstBase<T>())
                return "managed::Object must be the first base of its C++ type";
        }
        return nullptr;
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
