#pragma once
// Self-declaring script classes. In the class body:
//
//   class Creep : public VelmoEngine::MonoBehaviour
//   {
//       VELMO_SCRIPT("Game", Creep, VelmoEngine::MonoBehaviour)   // managed namespace, name and parent
//       VELMO_FIELDS(managed::kFieldPublic, m_Health)             // member lists (MemberLists.h): fields, and
//       VELMO_METHODS(TakeDamage)                                 // the methods called by name
//       void Update();            // found: a message method of this class, declared with its signature
//       ...
//   };
//
// and, from the image's Register function, in start-up order: managed::DeclareScriptClasses<Creep, Spawner>(image).
//
// The message methods (the common script methods and the engine messages of ScriptMessages.h) are found by name on
// the class itself, whatever their access or signature: a wrong signature is then reported by the bridge, never
// silently missing. A method inherited from the parent is the parent's (declared there); so the parent named must
// be the class's direct C++ base (a static assertion), and a base in between is declared as a script class too. A
// message method of another C++ base (a mix-in beside the parent) belongs to no managed class and does not compile:
// declare it in the script class.
// An overloaded message name cannot be found this way: list the overload (VELMO_OVERLOADS). Fields are listed:
// their flags are what the serializer's field filter reads (public, serialize-field, not-serialized,
// hide-in-inspector), and reference fields go through ClassBuilder::Field like every other so that they are traced.
//
// A class template's instantiation gets its own name, "Singleton`1[GameManager]" (the argument's namespace-qualified
// name), and is declared on first use as a parent, before its derived class.
#include <string>
#include <type_traits>
#include "Platform/Managed/ClassBuilder.h"
#include "ScriptApi/ScriptMessages.h"

namespace managed::detail {
struct ScriptDeclarer;

// Whether P is a direct C++ base of T. GCC lists a class's direct bases; other compilers can only tell a base, and
// there the declaration's message-method check catches a base in between that has message methods.
#if defined(__GNUC__) && !defined(__clang__)
template <class... B>
struct BaseList
{
};
template <class P, class... B>
constexpr bool ListsBase(BaseList<B...>*)
{
    return (std::is_same_v<B, P> || ...);
}
template <class T, class P>
constexpr bool kIsDirectBase = ListsBase<P>(static_cast<BaseList<__direct_bases(T)...>*>(nullptr));
#else
template <class T, class P>
constexpr bool kIsDirectBase = std::is_base_of_v<P, T> && !std::is_same_v<P, T>;
#endif
} // namespace managed::detail

// A C++ base between a script class and the parent it names would be no managed class: its message methods would
// never be called.
#define VELMO_SCRIPT_PARENT_MESSAGE                                                                                \
    "VELMO_SCRIPT: the parent must be the class's direct C++ base; declare a base in between as a script class "   \
    "and name it"

// Opens a public section. VELMO_SCRIPT_AS gives a managed name other than the C++ one. The parent must be the
// class's direct base (checked where the class is complete; for a class template, when it is declared).
#define VELMO_SCRIPT(nameSpace, Name, ...) VELMO_SCRIPT_AS(nameSpace, #Name, Name, __VA_ARGS__)
#define VELMO_SCRIPT_AS(nameSpace, managedName, Name, ...)                                                          \
    friend struct ::managed::detail::ScriptDeclarer;                                                               \
                                                                                                                   \
public:                                                                                                            \
    using ScriptSelf = Name;                                                                                       \
    using ScriptParent = __VA_ARGS__;                                                                              \
    static constexpr const char* kScriptNamespace = nameSpace;                                                     \
    static constexpr const char* kScriptName = managedName;                                                        \
    VELMO_MEMBERS(Name)                                                                                            \
    static void VelmoCheckScriptParent()                                                                           \
    {                                                                                                              \
        static_assert(::managed::detail::kIsDirectBase<ScriptSelf, ScriptParent>, VELMO_SCRIPT_PARENT_MESSAGE);    \
    }

namespace managed {

namespace detail {

template <class T>
concept SelfDeclaredScript = requires { typename T::ScriptSelf; } && std::is_same_v<typename T::ScriptSelf, T>;

template <class T>
struct TemplateArguments
{
    static constexpr bool kGeneric = false;
};
template <template <class...> class G, class... A>
struct TemplateArguments<G<A...>>
{
    static constexpr bool kGeneric = true;
    static constexpr size_t kCount = sizeof...(A);
};

template <class T>
std::string ScriptClassName();

// A generic argument's name as the runtime prints it: namespace-qualified.
template <class A>
std::string GenericArgumentName()
{
    if constexpr (SelfDeclaredScript<A>)
    {
        const std::string nameSpace = A::kScriptNamespace;
        return (nameSpace.empty() ? "" : nameSpace + ".") + ScriptClassName<A>();
    }
    else
    {
        Class* klass = ClassOf<A>();
        return klass ? klass->GetFullName() : "?";
    }
}

template <class T>
std::string ScriptClassName()
{
    std::string name = T::kScriptName;
    if constexpr (TemplateArguments<T>::kGeneric)
    {
        name += "`" + std::to_string(TemplateArguments<T>::kCount) + "[";
        [&]<template <class...> class G, class... A>(G<A...>*) {
            bool first = true;
            ((name += (first ? "" : ","), name += GenericArgumentName<A>(), first = false), ...);
        }(static_cast<T*>(nullptr));
        name += "]";
    }
    return name;
}

// A pointer to a member function that the class itself declares (not one inherited).
template <class T, class M>
concept OwnMethodPointer = requires { typename FunctionTraits<M>::Self; } &&
                           std::is_same_v<typename FunctionTraits<M>::Self, T>;

// A member function of a C++ base between T and its script parent: of no declared class.
template <class T, class M>
concept MethodOfBaseBetween = requires { typename FunctionTraits<M>::Self; } &&
                              std::is_base_of_v<typename T::ScriptParent, typename FunctionTraits<M>::Self> &&
                              !std::is_same_v<typename T::ScriptParent, typename FunctionTraits<M>::Self>;

// A member function of a C++ base outside the managed chain (neither T, its script parent nor a base of the
// parent): a mix-in's, of no managed class.
template <class T, class M>
concept MethodOfUnmanagedBase = requires { typename FunctionTraits<M>::Self; } &&
                                !std::is_same_v<typename FunctionTraits<M>::Self, T> &&
                                !std::is_base_of_v<typename FunctionTraits<M>::Self, typename T::ScriptParent>;

// The instantiation that refuses such a method names the class and the base in the compiler's message.
template <class T, class Base>
constexpr bool kManagedMessageBase = false;

// One member of each message name: a class derived from it and from a script class finds the name ambiguous
// exactly when the script class has a member of that name, overloaded or not.
#define VELMO_SCRIPT_METHOD_NAME_MEMBER(name) int name;
struct ScriptMessageNames
{
    VELMO_COMMON_SCRIPT_METHODS(VELMO_SCRIPT_METHOD_NAME_MEMBER)
    VELMO_SCRIPT_MESSAGES(VELMO_SCRIPT_METHOD_NAME_MEMBER)
};
#undef VELMO_SCRIPT_METHOD_NAME_MEMBER
template <class T>
struct ScriptMessageNameProbe : T, ScriptMessageNames
{
};

template <class T>
constexpr bool kDependentFalse = false;

#define VELMO_DECLARE_OWN_SCRIPT_METHOD(name)                                                                      \
    if constexpr (requires { &T::name; })                                                                          \
    {                                                                                                              \
        if constexpr (OwnMethodPointer<T, decltype(&T::name)>)                                                     \
        {                                                                                                          \
            if (!klass->FindMethod(#name, -1, kMethodThisClassOnly))                                               \
                builder.template Method<&T::name>(#name);                                                          \
        }                                                                                                          \
        else if constexpr (MethodOfBaseBetween<T, decltype(&T::name)>)                                             \
            static_assert(kDependentFalse<T>, "the message method " #name " belongs to a C++ base between the "    \
                                              "class and its script parent: " VELMO_SCRIPT_PARENT_MESSAGE);        \
        else if constexpr (MethodOfUnmanagedBase<T, decltype(&T::name)>)                                           \
            static_assert(kManagedMessageBase<T, typename FunctionTraits<decltype(&T::name)>::Self>,               \
                          "the message method " #name " comes from a C++ base that is not a managed class (not "   \
                          "the script parent or a base of it), so it would never be called; declare it in the "    \
                          "script class");                                                                         \
    }                                                                                                              \
    else if constexpr (!std::is_final_v<T> && !requires { &ScriptMessageNameProbe<T>::name; })                     \
        static_assert(kDependentFalse<T>, "the message method " #name " is overloaded: give it one signature");

// A friend of every script class, so that private message methods are found too.
struct ScriptDeclarer
{
    template <class T>
    static void DeclareMessageMethods(ClassBuilder<T>& builder)
    {
        const Class* klass = builder.GetClass();
        if (!klass)
            return;
        VELMO_COMMON_SCRIPT_METHODS(VELMO_DECLARE_OWN_SCRIPT_METHOD)
        VELMO_SCRIPT_MESSAGES(VELMO_DECLARE_OWN_SCRIPT_METHOD)
    }
};

#undef VELMO_DECLARE_OWN_SCRIPT_METHOD

} // namespace detail

// Declares the script class T (self-declared with VELMO_SCRIPT) into image: name, parent, the members its lists
// name, then its message methods. A generic parent not declared yet is declared first.
template <class T>
Class* DeclareScriptClass(Image& image)
{
    static_assert(detail::SelfDeclaredScript<T>, "a script class declares itself with VELMO_SCRIPT in its body");
    using P = typename T::ScriptParent;
    static_assert(std::is_base_of_v<P, T> && !std::is_same_v<P, T>, "the script parent must be a base of the class");
    static_assert(detail::kIsDirectBase<T, P>, VELMO_SCRIPT_PARENT_MESSAGE);
    if constexpr (detail::SelfDeclaredScript<P> && detail::TemplateArguments<P>::kGeneric)
    {
        if (!ClassOf<P>())
            DeclareScriptClass<P>(image);
    }
    ClassBuilder<T> builder(image, T::kScriptNamespace, detail::ScriptClassName<T>());
    builder.template Parent<P>().Members();
    detail::ScriptDeclarer::DeclareMessageMethods(builder);
    return builder.GetClass();
}

// Declares script classes in the order given.
template <class... T>
void DeclareScriptClasses(Image& image)
{
    (DeclareScriptClass<T>(image), ...);
}

} // namespace managed
