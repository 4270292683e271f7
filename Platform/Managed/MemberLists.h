#pragma once
// Member lists: a managed class names its fields, methods, properties and events once, in its own body.
//
//   class Creep : public Unit
//   {
//       VELMO_MEMBERS(Creep)                                  // a script class's VELMO_SCRIPT does this itself
//       VELMO_FIELDS(managed::kFieldPublic, m_Health, m_Speed)
//       VELMO_FIELD_AS(managed::kFieldSerializeField, m_frame, "frameName")
//       VELMO_METHODS(TakeDamage, Heal)
//       VELMO_OVERLOADS(Move, void(float), void(float, float))  // overloads, by signature
//       VELMO_PROPERTIES(health)                              // get_health and set_health
//       VELMO_GETTERS(isDead)                                 // get_isDead only
//       VELMO_EVENTS(Died)                                    // add_Died and remove_Died
//       VELMO_PRIVATE_METHODS(Regenerate)                     // non-public; every other list is public
//       VELMO_PROPERTIES_PRIVATE_SET(armor)                   // public get_armor, non-public set_armor
//       VELMO_CLASS_ATTRIBUTE(managed::New<Tough>())          // custom attributes, made at declaration
//       ...
//   };
//
// and where the class is declared: ClassBuilder<Creep>(image, "Game", "Creep").Parent<Unit>().Members() (a script
// class's DeclareScriptClass applies them). Lists are applied in the order they stand, each in its own order, so
// fields and methods keep the order of the class body. A name that is no member of the class does not compile.
// The lists are member templates: they are compiled only where the class is declared, and cost nothing at run
// time.
#include <cstdint>
#include <utility>
#include "Platform/Managed/Class.h"  // the field flags

// One macro over each argument, up to 256 of them (the expansion is rescanned that often).
#define VELMO_PP_EXPAND(...) VELMO_PP_EXPAND4(VELMO_PP_EXPAND4(VELMO_PP_EXPAND4(VELMO_PP_EXPAND4(__VA_ARGS__))))
#define VELMO_PP_EXPAND4(...) VELMO_PP_EXPAND3(VELMO_PP_EXPAND3(VELMO_PP_EXPAND3(VELMO_PP_EXPAND3(__VA_ARGS__))))
#define VELMO_PP_EXPAND3(...) VELMO_PP_EXPAND2(VELMO_PP_EXPAND2(VELMO_PP_EXPAND2(VELMO_PP_EXPAND2(__VA_ARGS__))))
#define VELMO_PP_EXPAND2(...) VELMO_PP_EXPAND1(VELMO_PP_EXPAND1(VELMO_PP_EXPAND1(VELMO_PP_EXPAND1(__VA_ARGS__))))
#define VELMO_PP_EXPAND1(...) __VA_ARGS__
#define VELMO_PP_PARENS ()
#define VELMO_PP_FOR_EACH(macro, extra, ...)                                                                       \
    __VA_OPT__(VELMO_PP_EXPAND(VELMO_PP_FOR_EACH_STEP(macro, extra, __VA_ARGS__)))
#define VELMO_PP_FOR_EACH_STEP(macro, extra, first, ...)                                                           \
    macro(extra, first) __VA_OPT__(VELMO_PP_FOR_EACH_AGAIN VELMO_PP_PARENS(macro, extra, __VA_ARGS__))
#define VELMO_PP_FOR_EACH_AGAIN() VELMO_PP_FOR_EACH_STEP
#define VELMO_PP_CAT(a, b) VELMO_PP_CAT_(a, b)
#define VELMO_PP_CAT_(a, b) a##b

namespace managed::detail {

// The lists of a class are numbered as they stand: each list asks the count of the lists above it (the overload
// of the highest rank declared so far) and declares the next rank. Names in a class body see only what stands
// above them, so the count is the list's place.
inline constexpr int kMaxMemberLists = 96;
template <int N>
struct ListRank : ListRank<N - 1>
{
};
template <>
struct ListRank<0>
{
};
template <int N>
struct ListCount
{
    static constexpr int value = N;
};
template <int N>
struct ListIndex
{
};

// A friend of every class with lists, so that lists may stand in a private section.
struct MemberListAccess
{
    // Whether T opened lists of its own (a base's lists are the base's).
    template <class T>
    static constexpr bool HasOwnLists()
    {
        if constexpr (requires { typename T::VelmoListsOwner; })
            return std::is_same_v<typename T::VelmoListsOwner, T>;
        else
            return false;
    }

    template <class T, class Builder>
    static void Apply(Builder& builder)
    {
        if constexpr (HasOwnLists<T>())
        {
            constexpr int count = decltype(T::VelmoListCount(ListRank<kMaxMemberLists>{}))::value;
            static_assert(count < kMaxMemberLists, "too many member lists in one class: join some");
            if constexpr (count > 0)
                [&]<int... I>(std::integer_sequence<int, I...>) {
                    (T::VelmoList(ListIndex<I>{}, builder), ...);
                }(std::make_integer_sequence<int, count>{});
        }
    }
};

} // namespace managed::detail

// Opens the member lists of Name, in its body, in any section. VELMO_SCRIPT opens them for a script class.
#define VELMO_MEMBERS(Name)                                                                                        \
    friend struct ::managed::detail::MemberListAccess;                                                             \
    using VelmoListsOwner = Name;                                                                                  \
    static ::managed::detail::ListCount<0> VelmoListCount(::managed::detail::ListRank<0>);

// The head of one list: a member template that the builder calls with itself as velmoBuilder.
#define VELMO_PP_LIST(id)                                                                                          \
    static constexpr int id =                                                                                      \
        decltype(VelmoListCount(::managed::detail::ListRank<::managed::detail::kMaxMemberLists>{}))::value;       \
    static ::managed::detail::ListCount<id + 1> VelmoListCount(::managed::detail::ListRank<id + 1>);             \
    template <class VelmoBuilder>                                                                                  \
    static void VelmoList(::managed::detail::ListIndex<id>, VelmoBuilder& velmoBuilder)
#define VELMO_PP_LIST_ID VELMO_PP_CAT(kVelmoList, __LINE__)

#define VELMO_PP_FIELD(flags, name)                                                                                \
    velmoBuilder.template Field<&VelmoListsOwner::name>(#name, flags);
#define VELMO_PP_STATIC_FIELD(flags, name)                                                                         \
    velmoBuilder.template StaticField<&VelmoListsOwner::name>(#name, flags);
#define VELMO_PP_METHOD(unused, name)                                                                              \
    velmoBuilder.template Method<&VelmoListsOwner::name>(#name);
#define VELMO_PP_PRIVATE_METHOD(unused, name)                                                                      \
    velmoBuilder.template NonPublicMethod<&VelmoListsOwner::name>(#name);
#define VELMO_PP_OVERLOAD(name, ...) velmoBuilder.template Method<__VA_ARGS__, &VelmoListsOwner::name>(#name);
#define VELMO_PP_PROPERTY(unused, name)                                                                            \
    velmoBuilder.template Property<&VelmoListsOwner::get_##name, &VelmoListsOwner::set_##name>(#name);
#define VELMO_PP_PROPERTY_ACCESS(access, name)                                                                     \
    velmoBuilder.template Property<&VelmoListsOwner::get_##name, &VelmoListsOwner::set_##name>(#name, access);
#define VELMO_PP_GETTER(unused, name) velmoBuilder.template Property<&VelmoListsOwner::get_##name>(#name);
#define VELMO_PP_SETTER(unused, name) velmoBuilder.template Property<nullptr, &VelmoListsOwner::set_##name>(#name);
#define VELMO_PP_EVENT(unused, name)                                                                               \
    velmoBuilder.template Event<&VelmoListsOwner::add_##name, &VelmoListsOwner::remove_##name>(#name);
#define VELMO_PP_INTERFACE(unused, type) velmoBuilder.template Interface<type>();

// Instance fields with the field flags (kFieldPublic, kFieldSerializeField, kFieldNotSerialized...; 0 for none).
#define VELMO_FIELDS(flags, ...)                                                                                   \
    VELMO_PP_LIST(VELMO_PP_LIST_ID) { VELMO_PP_FOR_EACH(VELMO_PP_FIELD, flags, __VA_ARGS__) }
// A field whose managed name is not its C++ name.
#define VELMO_FIELD_AS(flags, member, managedName)                                                                 \
    VELMO_PP_LIST(VELMO_PP_LIST_ID) { velmoBuilder.template Field<&VelmoListsOwner::member>(managedName, flags); }
// Static fields: static data members.
#define VELMO_STATIC_FIELDS(flags, ...)                                                                            \
    VELMO_PP_LIST(VELMO_PP_LIST_ID) { VELMO_PP_FOR_EACH(VELMO_PP_STATIC_FIELD, flags, __VA_ARGS__) }
#define VELMO_STATIC_FIELD_AS(flags, member, managedName)                                                          \
    VELMO_PP_LIST(VELMO_PP_LIST_ID)                                                                                \
    {                                                                                                              \
        velmoBuilder.template StaticField<&VelmoListsOwner::member>(managedName, flags);                           \
    }
// Methods (static members are static methods), each of one signature.
#define VELMO_METHODS(...) VELMO_PP_LIST(VELMO_PP_LIST_ID) { VELMO_PP_FOR_EACH(VELMO_PP_METHOD, ~, __VA_ARGS__) }
#define VELMO_METHOD_AS(member, managedName)                                                                       \
    VELMO_PP_LIST(VELMO_PP_LIST_ID) { velmoBuilder.template Method<&VelmoListsOwner::member>(managedName); }
// Methods that are not public (every other list declares public members): reflection sees them only in
// non-public lookups on their own class.
#define VELMO_PRIVATE_METHODS(...)                                                                                 \
    VELMO_PP_LIST(VELMO_PP_LIST_ID) { VELMO_PP_FOR_EACH(VELMO_PP_PRIVATE_METHOD, ~, __VA_ARGS__) }
#define VELMO_PRIVATE_METHOD_AS(member, managedName)                                                               \
    VELMO_PP_LIST(VELMO_PP_LIST_ID) { velmoBuilder.template NonPublicMethod<&VelmoListsOwner::member>(managedName); }
// Overloads of one name, each by its signature: VELMO_OVERLOADS(LoadLevel, void(int32_t), void(Ref<String>)).
#define VELMO_OVERLOADS(name, ...)                                                                                 \
    VELMO_PP_LIST(VELMO_PP_LIST_ID) { VELMO_PP_FOR_EACH(VELMO_PP_OVERLOAD, name, __VA_ARGS__) }
#define VELMO_OVERLOAD_AS(member, managedName, ...)                                                                \
    VELMO_PP_LIST(VELMO_PP_LIST_ID)                                                                                \
    {                                                                                                              \
        velmoBuilder.template Method<__VA_ARGS__, &VelmoListsOwner::member>(managedName);                          \
    }
// Properties by their accessors' names: get_<name> and set_<name>; read-only; write-only.
#define VELMO_PROPERTIES(...) VELMO_PP_LIST(VELMO_PP_LIST_ID) { VELMO_PP_FOR_EACH(VELMO_PP_PROPERTY, ~, __VA_ARGS__) }
#define VELMO_GETTERS(...) VELMO_PP_LIST(VELMO_PP_LIST_ID) { VELMO_PP_FOR_EACH(VELMO_PP_GETTER, ~, __VA_ARGS__) }
#define VELMO_SETTERS(...) VELMO_PP_LIST(VELMO_PP_LIST_ID) { VELMO_PP_FOR_EACH(VELMO_PP_SETTER, ~, __VA_ARGS__) }
// Properties with a public getter and a non-public setter (get_<name>, set_<name>).
#define VELMO_PROPERTIES_PRIVATE_SET(...)                                                                          \
    VELMO_PP_LIST(VELMO_PP_LIST_ID)                                                                                \
    {                                                                                                              \
        VELMO_PP_FOR_EACH(VELMO_PP_PROPERTY_ACCESS, ::managed::kPropertySetterNonPublic, __VA_ARGS__)              \
    }
// Properties whose two accessors are non-public.
#define VELMO_PRIVATE_PROPERTIES(...)                                                                              \
    VELMO_PP_LIST(VELMO_PP_LIST_ID)                                                                                \
    {                                                                                                              \
        VELMO_PP_FOR_EACH(VELMO_PP_PROPERTY_ACCESS,                                                                \
                          ::managed::kPropertyGetterNonPublic | ::managed::kPropertySetterNonPublic, __VA_ARGS__)  \
    }
// A property whose accessors are named otherwise (nullptr for none).
#define VELMO_PROPERTY_AS(managedName, getter, setter)                                                             \
    VELMO_PP_LIST(VELMO_PP_LIST_ID) { velmoBuilder.template Property<getter, setter>(managedName); }
// Events by their accessors' names: add_<name> and remove_<name>.
#define VELMO_EVENTS(...) VELMO_PP_LIST(VELMO_PP_LIST_ID) { VELMO_PP_FOR_EACH(VELMO_PP_EVENT, ~, __VA_ARGS__) }
// One constructor of a record, by its parameters: VELMO_CONSTRUCTOR(float, float) fills the receiver with T(x, y).
#define VELMO_CONSTRUCTOR(...)                                                                                     \
    VELMO_PP_LIST(VELMO_PP_LIST_ID) { velmoBuilder.template Constructor<__VA_ARGS__>(); }
// Interfaces the class implements.
#define VELMO_INTERFACES(...) VELMO_PP_LIST(VELMO_PP_LIST_ID) { VELMO_PP_FOR_EACH(VELMO_PP_INTERFACE, ~, __VA_ARGS__) }
// A custom attribute, made when the class is declared: of the class; of the field listed just before it.
#define VELMO_CLASS_ATTRIBUTE(...) VELMO_PP_LIST(VELMO_PP_LIST_ID) { velmoBuilder.Attribute(__VA_ARGS__); }
#define VELMO_FIELD_ATTRIBUTE(...) VELMO_PP_LIST(VELMO_PP_LIST_ID) { velmoBuilder.FieldAttribute(__VA_ARGS__); }
