#pragma once
// dfReflectionExtensions: the kit's message send by name to the script components of a game object, the instance
// fields of a class with its parents', and thin reflection accessors. The runtime has no reflection objects for
// members yet, so the look-ups answer its own records (Class, Method, Field) to C++ callers.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/Runtime.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Value.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfReflectionExtensions : public managed::Object
{
    VELMO_SCRIPT("", dfReflectionExtensions, managed::Object)
    VELMO_OVERLOADS(Signal, bool(managed::Ref<VelmoEngine::GameObject>, managed::Ref<managed::String>, managed::Ref<ObjectArray>))
    VELMO_METHODS(SignalHierarchy)

public:
    using ObjectArray = managed::Array<managed::Ref<managed::Object>>;
    using TypeList = std::span<const managed::Class* const>;

    // The class library's member kinds, by its values.
    enum class MemberTypes : int32_t
    {
        Constructor = 1,
        Event = 2,
        Field = 4,
        Method = 8,
        Property = 16,
        TypeInfo = 32,
    };

    // On every enabled script component of target: the method of that name whose parameters are exactly the
    // arguments' classes (a null argument's is Object), else (with arguments) the one without parameters; an
    // enumerator result runs as a coroutine of that component. True when any component had such a method. A
    // method's error reaches the caller. The script form takes a boxed value as its value, of the box's class.
    static bool Signal(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::String> message,
                       managed::Ref<ObjectArray> args);
    // Scalars count as Boolean, Int32, Int64, Single or Double (an enumeration needs the script form's box).
    static bool Signal(VelmoEngine::GameObject* target, std::string_view message, std::span<const managed::Value> args);
    // Signal on the object, then on each parent in turn until one handles it.
    static bool SignalHierarchy(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::String> message,
                                managed::Ref<ObjectArray> args);

    // The parameter list of a method without parameters.
    static TypeList EmptyTypes() { return {}; }
    // The instance method (public or not) of that name whose parameters are exactly these classes; null when
    // there is none or type is null.
    static const managed::Method* GetMethod(const managed::Class* type, std::string_view name, TypeList parameterTypes);
    // Whether each parameter can be assigned from the class at its position (same count); false for null.
    static bool ParametersMatch(const managed::Method* method, TypeList types);
    // The instance fields of klass, then of each parent (most derived first), without those marked
    // HideInInspector (the attribute or a class derived from it, or the field's hide flag); none for null.
    static std::vector<const managed::Field*> GetAllFields(const managed::Class* klass);

    static MemberTypes GetMemberType(const managed::Field&) { return MemberTypes::Field; }
    static MemberTypes GetMemberType(const managed::Method& method);
    static MemberTypes GetMemberType(const managed::Property&) { return MemberTypes::Property; }
    static MemberTypes GetMemberType(const managed::Event&) { return MemberTypes::Event; }
    static MemberTypes GetMemberType(const managed::Class&) { return MemberTypes::TypeInfo; }
    // The parent class; null at the root and for null.
    static const managed::Class* GetBaseType(const managed::Class* type) { return type ? type->GetParent() : nullptr; }
    // The loaded assembly of the class's image; null for null or when the image was never loaded as one.
    static managed::Assembly* GetAssembly(const managed::Class* type);
};

} // namespace GuiKit
