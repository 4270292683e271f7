/*
 * Finds a component's member from its name and gives access to its value. A dfMemberRef keeps only
 * the owner and the name and searches the class again at each call; GetHandle turns it into a
 * dfMemberHandle, which keeps the field or the getter and setter it found. The handle also
 * remembers the last value written or accepted, and HasChanged compares a new reading with it.
 * SetValue and AcceptCurrent both renew that memory, so a caller that copies values must end with
 * one of them on each handle involved. Lookups that cannot give a usable member mostly raise
 * managed exceptions, while get_IsValid answers false.
 */
#include "GuiKit/Markup/Bindings/dfMemberRef.h"

#include <span>
#include <string>
#include <vector>

#include "GuiKit/KitTexts.h"
#include "Platform/Managed/Box.h"
#include "Platform/Managed/Convert.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Type.h"
#include "ScriptApi/Core/Object.h"

namespace GuiKit {

namespace memberref_detail {

// A component reference as managed code compares it with null: a destroyed component is null too.
bool IsSet(const managed::Ref<VelmoEngine::Component>& component)
{
    return VelmoEngine::Object::op_Implicit(component.Get());
}

bool IsEmpty(const managed::Ref<managed::String>& text) { return !text || text->GetChars().empty(); }

std::string Utf8(const managed::Ref<managed::String>& text) { return text ? text->ToUtf8() : std::string(); }

[[noreturn]] void RaiseMissingMember(const managed::Class* klass, const managed::Ref<managed::String>& name)
{
    managed::Ref<managed::String> message =
        FormatTexts(KitTexts::kMissingMemberFormat, {managed::String::FromUtf8(klass ? klass->GetName() : std::string()),
                                                managed::String::FromUtf8(KitTexts::kMemberSeparator), name});
    managed::Raise(managed::New<managed::MissingMemberException>(message->ToUtf8()));
}

[[noreturn]] void RaiseNotFieldOrProperty(const managed::Ref<managed::String>& name)
{
    managed::Raise(managed::New<managed::InvalidCastException>(std::string(KitTexts::kHandleKindPrefix) + Utf8(name) +
                                                               std::string(KitTexts::kHandleKindSuffix)));
}

const char* KindName(managed::MemberKind kind)
{
    switch (kind)
    {
    case managed::MemberKind::Field: return "Field";
    case managed::MemberKind::Property: return "Property";
    case managed::MemberKind::Method: return "Method";
    case managed::MemberKind::Event: return "Event";
    }
    // Reached only by a value outside the four enumerators.
    return "Member";
}

// Whether a value of class from can be stored as it is in a member of class to.
bool Assignable(const managed::Class* from, const managed::Class* to)
{
    // A dfEventDrivenBinding fits a dfMemberBinding member because it derives from it, but not the
    // other way round; a missing class on either side fits nothing.
    return from && to && (from == to || from->IsSubclassOf(to, true));
}

// The first public member of the name on owner's class; raises MissingMemberException when there is none.
managed::MemberInfo FindPublicMember(const managed::Ref<VelmoEngine::Component>& owner,
                                     const managed::Ref<managed::String>& name)
{
    // Tests the reference alone, unlike IsSet, so a destroyed component passes here. Callers that
    // may hold one ask get_IsValid first.
    if (!owner)
        managed::RaiseNullReference();
    managed::MemberInfo member;
    if (!managed::GetFirstMember(owner->GetClass(), Utf8(name), managed::kBindingDefault, &member))
        RaiseMissingMember(owner->GetClass(), name);
    return member;
}

} // namespace memberref_detail

managed::Ref<managed::String> FormatTexts(std::string_view format,
                                          std::initializer_list<managed::Ref<managed::String>> texts)
{
    // The texts fill the placeholders in order: the first goes to {0}, the second to {1}.
    std::vector<managed::Value> values;
    for (const managed::Ref<managed::String>& text : texts)
        values.push_back(managed::Value::FromObject(text));
    return managed::Format(managed::String::FromUtf8(format).Get(), values);
}

// ---- dfMemberRef ---------------------------------------------------------------------------------------------------

bool dfMemberRef::get_IsValid()
{
    // The owner must be tested before its class is read below, and a destroyed owner counts as
    // missing.
    if (!memberref_detail::IsSet(Owner) || memberref_detail::IsEmpty(MemberName))
        return false;
    // The kind of member is not tested, so a valid reference can still make GetHandle raise, for
    // example when the name belongs to a method.
    return !managed::GetMembers(Owner->GetClass(), MemberName->ToUtf8(), managed::kBindingDefault).empty();
}

managed::Class* dfMemberRef::GetMemberClass()
{
    const managed::MemberInfo member = memberref_detail::FindPublicMember(Owner, MemberName);
    // Null for a kind of member that has no value class; the error then names that kind.
    managed::Class* klass = member.GetMemberClass();
    if (!klass)
        managed::Raise(managed::New<managed::InvalidCastException>(std::string(KitTexts::kMemberTypeInvalidKind) +
                                                                   memberref_detail::KindName(member.kind)));
    return klass;
}

managed::Ref<managed::Type> dfMemberRef::GetMemberType() { return managed::GetTypeObject(GetMemberClass()); }

const managed::Method* dfMemberRef::GetMethod()
{
    if (!Owner)
        managed::RaiseNullReference();
    managed::MemberInfo member;
    // Non-public methods are found too, so a handler need not be public to be named by a
    // reference.
    const uint32_t flags = managed::kBindingInstance | managed::kBindingPublic | managed::kBindingNonPublic;
    if (!managed::GetFirstMember(Owner->GetClass(), memberref_detail::Utf8(MemberName), flags, &member))
        return nullptr;
    // Only the first member found counts: if it is not a method the answer is null, the same as
    // for an unknown name. Callers must test for null.
    return member.kind == managed::MemberKind::Method ? member.method : nullptr;
}

managed::Ref<dfMemberHandle> dfMemberRef::GetHandle()
{
    const managed::MemberInfo member = memberref_detail::FindPublicMember(Owner, MemberName);
    // Only these two kinds hold a value that can be read and written, which is all a handle does.
    if (member.kind != managed::MemberKind::Field && member.kind != managed::MemberKind::Property)
        memberref_detail::RaiseNotFieldOrProperty(MemberName);
    return managed::New<dfMemberHandle>(managed::Ref<managed::Object>(Owner), member);
}

managed::Ref<managed::String> dfMemberRef::ToString()
{
    managed::Ref<managed::String> type = memberref_detail::IsSet(Owner)
                                             ? managed::String::FromUtf8(Owner->GetClass()->GetName())
                                             : managed::String::FromUtf8(KitTexts::kMissingComponentType);
    managed::Ref<managed::String> name =
        memberref_detail::IsEmpty(MemberName) ? managed::String::FromUtf8(KitTexts::kMissingMemberName) : MemberName;
    return FormatTexts(KitTexts::kMemberRefFormat, {type, name});
}

// ---- dfMemberHandle ------------------------------------------------------------------------------------------------

dfMemberHandle::dfMemberHandle(managed::Ref<managed::Object> target_, const managed::MemberInfo& member)
    : target(std::move(target_))
{
    if (member.kind == managed::MemberKind::Field && member.field)
    {
        field = member.field;
        // Sets the starting point for HasChanged: lastValue becomes the present value and changed
        // is false. It goes through Write, so the member is also written once with its own value.
        SetValue(GetValue());
        return;
    }
    if (member.kind != managed::MemberKind::Property || !member.property)
        memberref_detail::RaiseNotFieldOrProperty(managed::String::FromUtf8(member.GetName()));
    property = member.property;
    // Only public accessors are taken. Without a getter the GetValue below raises, so such a
    // property gets no handle; without a setter the handle is made, but writes are skipped.
    getter = managed::GetPublicGetter(*property);
    setter = managed::GetPublicSetter(*property);
    writable = setter != nullptr;
    SetValue(GetValue());
}

dfMemberHandle::dfMemberHandle(managed::Ref<managed::Object> target_, managed::Ref<managed::String> memberName)
    : dfMemberHandle(target_, FindMember(target_, memberName))
{
}

managed::MemberInfo dfMemberHandle::FindMember(const managed::Ref<managed::Object>& target,
                                               const managed::Ref<managed::String>& memberName)
{
    if (!target)
        managed::RaiseNullReference();
    managed::MemberInfo member;
    // Instance members only, and a failed search raises ArgumentException, where a dfMemberRef
    // raises MissingMemberException.
    if (!managed::GetFirstMember(target->GetClass(), memberref_detail::Utf8(memberName),
                                 managed::kBindingInstance | managed::kBindingPublic, &member))
        managed::Raise(managed::New<managed::ArgumentException>(std::string(KitTexts::kNoPublicInstanceMember) +
                                                                memberref_detail::Utf8(memberName)));
    return member;
}

managed::Class* dfMemberHandle::GetValueClass() const
{
    if (field)
        return field->GetTypeClass();
    return property ? managed::GetPropertyClass(*property) : nullptr;
}

managed::Ref<managed::Type> dfMemberHandle::get_ValueType() { return managed::GetTypeObject(GetValueClass()); }

managed::Ref<managed::Object> dfMemberHandle::GetValue()
{
    if (field)
        return managed::BoxValue(field->GetValue(target.Get()), field->GetTypeClass());
    // The property may be absent from the message's point of view, so its name is read only when
    // there is one.
    if (!getter)
        managed::Raise(managed::New<managed::ArgumentException>(std::string(KitTexts::kNoPublicGetter) +
                                                                (property ? property->GetName() : std::string())));
    return managed::BoxValue(getter->InvokeOrRaise(target.Get(), {}), managed::GetPropertyClass(*property));
}

void dfMemberHandle::SetValue(managed::Ref<managed::Object> value)
{
    // The value as written, converted: kept as given, a converted value would differ from every later reading of
    // the member, so a two-way binding would copy back and forth in every frame.
    lastValue = Write(value);
    changed = false;
}

managed::Ref<managed::Object> dfMemberHandle::Write(const managed::Ref<managed::Object>& value)
{
    if (field)
    {
        // A literal field is a constant without storage, so nothing is written and the value comes
        // back unconverted.
        if ((field->GetFlags() & managed::kFieldLiteral) != 0)
            return value;
        managed::Class* klass = field->GetTypeClass();
        managed::Ref<managed::Object> stored = value;
        // An int 5 for a float field is converted to a float 5, and that object is both stored and
        // returned. Null has no class to compare and skips the conversion.
        if (value && !memberref_detail::Assignable(value->GetClass(), klass))
            stored = managed::Convert::ChangeType(value, klass);
        // The unboxed value may point into the box: stored outlives the write.
        field->SetValue(target.Get(), managed::UnboxValue(stored, klass));
        return stored;
    }
    if (!writable || !setter)
        return value;
    managed::Class* klass = managed::GetPropertyClass(*property);
    managed::Ref<managed::Object> passed = value;
    // The number 5 for a text property is passed as "5". SetValue then remembers "5", which equals
    // the next reading, whereas a remembered number 5 would not.
    if (value && !memberref_detail::Assignable(value->GetClass(), klass))
        passed = managed::Convert::ChangeType(value, klass);
    // The argument lives in this call, not in one slot shared by all handles: a setter may write through another
    // handle before it returns.
    const managed::Value argument = managed::UnboxValue(passed, klass);
    // If the setter raises, SetValue does not reach its assignments: lastValue and changed keep
    // their state, and a source waiting in dfMemberBinding::Update is still marked as changed in
    // the next frame.
    setter->InvokeOrRaise(target.Get(), std::span<const managed::Value>(&argument, 1));
    return passed;
}

bool dfMemberHandle::HasChanged()
{
    // A change once seen stays reported, without another reading, until SetValue or AcceptCurrent
    // clears it, even if the member returns to its old value in between.
    if (changed)
        return true;
    managed::Ref<managed::Object> current = GetValue();
    // The same object, or null on both sides, counts as unchanged, so an object altered in place
    // is not noticed. Two different objects are compared by value, since separate readings of one
    // number may come in separate boxes. Null against a value is a change.
    if (current.Get() == lastValue.Get())
        changed = false;
    else if (current && lastValue)
        changed = !managed::ObjectsEqual(current.Get(), lastValue.Get());
    else
        changed = true;
    return changed;
}

void dfMemberHandle::AcceptCurrent()
{
    changed = false;
    // Reads the member again, so the new reference is what it holds now and not what HasChanged
    // saw. Nothing is written, which suits the side a value was just copied from.
    lastValue = GetValue();
}

} // namespace GuiKit
