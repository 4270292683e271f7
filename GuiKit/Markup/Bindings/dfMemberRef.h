#pragma once
// dfMemberRef names one component and one of its members by text, as scene data wires bindings and tweens;
// dfMemberHandle reads and writes one field or property of one object and tells changes since the last write.
// Members are looked up by exact name at every call; nothing is cached between references.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/Reflection.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfMemberHandle;

// format (a kit text) filled with texts in order, for the bindings' messages and text forms.
managed::Ref<managed::String> FormatTexts(std::string_view format,
                                          std::initializer_list<managed::Ref<managed::String>> texts);

// A serializable class: held by value in its owner's scene data.
class dfMemberRef : public managed::Object
{
    VELMO_SCRIPT("", dfMemberRef, managed::Object)
    VELMO_FIELDS(managed::kFieldSerializeField, Owner, MemberName, IntArgument, FloatArgument, BoolArgument)
    VELMO_GETTERS(IsValid)
    VELMO_METHODS(GetMemberType, GetHandle, ToString)

public:
    managed::Ref<VelmoEngine::Component> Owner;
    managed::Ref<managed::String> MemberName;
    int32_t IntArgument = 0;
    float FloatArgument = 0.0f;
    bool BoolArgument = false;

    dfMemberRef() = default;
    dfMemberRef(managed::Ref<VelmoEngine::Component> owner, managed::Ref<managed::String> memberName)
        : Owner(std::move(owner)), MemberName(std::move(memberName))
    {
    }

    // Owner set, a name, and a public member (any kind, static or instance) of that name on Owner's class.
    bool get_IsValid();
    // The first public member's type (field, property), return class (method) or handler class (event), as a
    // System.Type; raises MissingMemberException when there is none.
    managed::Ref<managed::Type> GetMemberType();
    // The same as a class, for C++ callers.
    managed::Class* GetMemberClass();
    // The first instance member of the name, public or not, when it is a method; null otherwise.
    const managed::Method* GetMethod();
    // A new handle on Owner's first public member of the name (a field or property); raises InvalidCastException
    // for another kind, MissingMemberException for none.
    managed::Ref<dfMemberHandle> GetHandle();
    managed::Ref<managed::String> ToString();
};

class dfMemberHandle : public managed::Object
{
    VELMO_SCRIPT("", dfMemberHandle, managed::Object)
    VELMO_FIELDS(managed::kFieldNotSerialized, lastValue, target, changed, writable)
    VELMO_GETTERS(ValueType)
    VELMO_METHODS(GetValue, SetValue, HasChanged, AcceptCurrent)

public:
    dfMemberHandle() = default;
    // A field member makes a field handle, any other a property handle. The handle writes the member's current
    // value back through SetValue, which records it as the last value.
    dfMemberHandle(managed::Ref<managed::Object> target, const managed::MemberInfo& member);
    // The first public instance member of the name on target's class; none raises ArgumentException.
    dfMemberHandle(managed::Ref<managed::Object> target, managed::Ref<managed::String> memberName);

    managed::Ref<managed::Type> get_ValueType();
    managed::Class* GetValueClass() const;
    // The member's value, boxed (records and scalars) or the object itself.
    managed::Ref<managed::Object> GetValue();
    // Writes value, converted to the member's type when needed, and records what it wrote as the last value (a
    // constant field or a property without public setter is not written; value is recorded).
    void SetValue(managed::Ref<managed::Object> value);
    bool HasChanged();
    void AcceptCurrent();

    managed::Ref<managed::Object> lastValue;
    managed::Ref<managed::Object> target;
    const managed::Field* field = nullptr;
    const managed::Property* property = nullptr;
    const managed::Method* getter = nullptr;
    const managed::Method* setter = nullptr;
    bool changed = false;
    bool writable = false;

private:
    // The member the name constructor binds: raises ArgumentException when there is none.
    static managed::MemberInfo FindMember(const managed::Ref<managed::Object>& target,
                                          const managed::Ref<managed::String>& memberName);
    // Converts value when the member's class does not take it, then stores it (nothing for a constant field or a
    // property without public setter); answers what it stored (value when nothing).
    managed::Ref<managed::Object> Write(const managed::Ref<managed::Object>& value);
};

// An event's or key's binding, a property binding or a data-source binding: started and stopped the same way.
class IDFBindable
{
public:
    VELMO_MEMBERS(IDFBindable)
    VELMO_METHODS(Bind, Unbind)

    virtual ~IDFBindable() = default;
    virtual void Bind() = 0;
    virtual void Unbind() = 0;
};

} // namespace GuiKit
