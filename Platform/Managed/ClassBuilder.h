#pragma once
// Declaring the managed class of a C++ type: ClassBuilder<T> below. What it
// builds on (converters, invokers, traits) is in Internal/ClassBuilderDetail.h.

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/StackTrace.h"
#include "Platform/Managed/Internal/ClassBuilderDetail.h"

#include <atomic>
#include <concepts>
#include <cstdio>
#include <new>
#include <tuple>
#include <typeinfo>
#include <utility>

namespace managed {

class IEnumerator;
template <class Sig>
class Func;

namespace detail {
// Delegate types (Delegate.h): their class gets an "Invoke" method of the delegate's signature.
template <class T>
struct DelegateSignature
{
    static constexpr bool kIsDelegate = false;
};
template <class R, class... A>
struct DelegateSignature<Func<R(A...)>>
{
    static constexpr bool kIsDelegate = true;
    // A coroutine's parameters may not be references (ClassBuilder::Method refuses them).
    static constexpr bool kDeclarable =
        !std::is_same_v<std::remove_cvref_t<R>, Ref<IEnumerator>> || (kIsCoroutineSafeParameter<A> && ...);
};
} // namespace detail

// The part of the builder that does not depend on the C++ type.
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
    // Declared methods are public; this one (an index as GetMethodCount gave it) is not.
    void SetMethodNonPublic(int index);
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
        if constexpr (detail::DelegateSignature<T>::kIsDelegate)
        {
            // Reflection reads a delegate class's signature from its Invoke (GetDelegateInvoke).
            if constexpr (detail::DelegateSignature<T>::kDeclarable)
                Method<&T::Invoke>("Invoke");
        }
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

    // A method that is not public: reflection finds it only in non-public lookups, and never from a derived class.
    template <auto F>
    ClassBuilder& NonPublicMethod(std::string_view name)
    {
        const int index = GetMethodCount();
        Method<F>(name);
        SetMethodNonPublic(index);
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

    // A property: declares G as method "get_<name>" and S (unless nullptr) as "set_<name>"; access
    // (PropertyAccessFlags) makes either accessor non-public.
    template <auto G, auto S = nullptr>
    ClassBuilder& Property(std::string_view name, uint32_t access = 0)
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
        if (getter >= 0 && (access & kPropertyGetterNonPublic))
            SetMethodNonPublic(getter);
        if (setter >= 0 && (access & kPropertySetterNonPublic))
            SetMethodNonPublic(setter);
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
