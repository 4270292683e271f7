/*
 * Finds the members of one name by walking from a class up through its parents, moves values
 * between Value and boxed objects, and binds methods to delegates. GetMembers hands each class in
 * turn to a MemberCollector, which filters by the binding flags and compares a parent's members
 * with those already gathered, so the walk has to run from the most derived class upwards.
 * MemberInfo answers its questions through whichever record pointer is set, and properties and
 * events answer through their accessor methods. CreateDelegate checks the whole signature against
 * the delegate's Invoke before it creates anything.
 */
#include "Platform/Managed/Reflection.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"

namespace managed {

namespace {

// MemberInfo::GetName returns a reference, so the empty answer needs storage that outlives the
// call.
const std::string& EmptyName()
{
    static const std::string empty;
    return empty;
}

// A property's or event's first accessor: it decides the member's static-ness.
const Method* FirstAccessor(const MemberInfo& member)
{
    // The getter wins when there is one; a write-only property is judged by its setter. The result
    // is null when neither exists.
    if (member.property)
        return member.property->GetGetter() ? member.property->GetGetter() : member.property->GetSetter();
    if (member.event)
        return member.event->GetAdder();
    return nullptr;
}

// Return classes are not compared, so a method that differs only in its result still counts as the
// same. By-ref counts as a difference: f(int) and f(ref int) do not hide each other.
bool SameParameters(const Method& a, const Method& b)
{
    if (a.GetParameterCount() != b.GetParameterCount() || a.IsStatic() != b.IsStatic())
        return false;
    for (int i = 0; i < a.GetParameterCount(); ++i)
        if (a.GetParameterClass(i) != b.GetParameterClass(i) || a.IsParameterByRef(i) != b.IsParameterByRef(i))
            return false;
    return true;
}

// Whether a member found in a parent is hidden by one already found in a more derived class.
bool IsHidden(const MemberInfo& member, const std::vector<MemberInfo>& found)
{
    for (const MemberInfo& other : found)
    {
        // Members of one class never hide each other, which keeps all overloads. Kinds are
        // separate too: a field named X does not hide a parent's property X.
        if (other.kind != member.kind || other.GetDeclaringClass() == member.GetDeclaringClass())
            continue;
        if (member.method && SameParameters(*member.method, *other.method))
            return true;
        // The name already matches, as the collector only offers members of the name sought.
        // Fields reach neither return, so a parent's field is listed after the derived one of the
        // same name.
        if (member.property || member.event)
            return true;
    }
    return false;
}

// Holds the state of one lookup. Collect is called once per class, most derived first, with the
// same output vector each time, because that vector is also what the hiding test reads.
class MemberCollector
{
public:
    MemberCollector(const Class* klass, std::string_view name, uint32_t flags)
        : m_Klass(klass), m_Name(name), m_Flags(flags)
    {
    }

    void Collect(const Class* c, std::vector<MemberInfo>& out)
    {
        // Set before any Offer call, which compares it with m_Klass to tell the starting class
        // from a parent.
        m_Current = c;
        // The order of these loops is visible to callers: GetFirstMember takes the front of the
        // list, so a method comes before a property, event or field of the same name in the same
        // class.
        for (const Method& m : c->GetMethods())
            if (m.GetName() == m_Name)
                Offer(MemberInfo{MemberKind::Method, nullptr, nullptr, &m, nullptr}, out);
        for (const Property& p : c->GetProperties())
            if (p.GetName() == m_Name)
                Offer(MemberInfo{MemberKind::Property, nullptr, &p, nullptr, nullptr}, out);
        for (const Event& e : c->GetEvents())
            if (e.GetName() == m_Name)
                Offer(MemberInfo{MemberKind::Event, nullptr, nullptr, nullptr, &e}, out);
        for (const Field& f : c->GetFields())
            if (f.GetName() == m_Name)
                Offer(MemberInfo{MemberKind::Field, &f, nullptr, nullptr, nullptr}, out);
        for (const Field& f : c->GetStaticFields())
            if (f.GetName() == m_Name)
                Offer(MemberInfo{MemberKind::Field, &f, nullptr, nullptr, nullptr}, out);
    }

private:
    void Offer(const MemberInfo& member, std::vector<MemberInfo>& out) const
    {
        const bool isPublic = member.IsPublic();
        const bool isStatic = member.IsStatic();
        // One flag of each pair is needed. With kBindingPublic (16) alone a public member passes
        // here but fails the next test, as 16 & 4 and 16 & 8 are both 0, so nothing is found.
        if (!(m_Flags & (isPublic ? kBindingPublic : kBindingNonPublic)))
            return;
        if (!(m_Flags & (isStatic ? kBindingStatic : kBindingInstance)))
            return;
        if (m_Current != m_Klass)
        {
            if (!isPublic)
                return;  // a parent's private member
            if (isStatic && !(m_Flags & kBindingFlattenHierarchy))
                return;
            // Only members that passed the flags are in out. A derived method that was filtered
            // out, such as a private one in a public lookup, therefore does not hide the parent's.
            if (IsHidden(member, out))
                return;
        }
        out.push_back(member);
    }

    // The class the lookup started from; stricter rules apply to every other class collected.
    const Class* m_Klass;
    const Class* m_Current = nullptr;
    // A view, not a copy: the caller's text must stay alive as long as the collector.
    std::string_view m_Name;
    uint32_t m_Flags;
};

} // namespace

const std::string& MemberInfo::GetName() const
{
    if (field)
        return field->GetName();
    if (property)
        return property->GetName();
    if (method)
        return method->GetName();
    if (event)
        return event->GetName();
    return EmptyName();
}

Class* MemberInfo::GetDeclaringClass() const
{
    if (field)
        return field->GetDeclaringClass();
    if (property)
        return property->GetDeclaringClass();
    if (method)
        return method->GetDeclaringClass();
    if (event)
        return event->GetDeclaringClass();
    return nullptr;
}

bool MemberInfo::IsPublic() const
{
    if (field)
        return field->IsPublic();
    if (method)
        return method->IsPublic();
    // One public accessor is enough: a property with a private getter and a public setter is
    // public.
    if (property)
        return GetPublicGetter(*property) || GetPublicSetter(*property);
    if (event)
        return event->GetAdder() && event->GetAdder()->IsPublic();
    return false;
}

bool MemberInfo::IsStatic() const
{
    if (field)
        return field->IsStatic();
    if (method)
        return method->IsStatic();
    // Properties and events carry no static mark of their own here. One without an accessor counts
    // as an instance member.
    const Method* accessor = FirstAccessor(*this);
    return accessor && accessor->IsStatic();
}

// Null for a property without a usable accessor and for an event whose add accessor does not take
// exactly one parameter.
Class* MemberInfo::GetMemberClass() const
{
    if (field)
        return field->GetTypeClass();
    if (method)
        return method->GetReturnClass();
    if (property)
        return GetPropertyClass(*property);
    if (event)
        return GetEventHandlerClass(*event);
    return nullptr;
}

std::vector<MemberInfo> GetMembers(const Class* klass, std::string_view name, uint32_t flags)
{
    std::vector<MemberInfo> found;
    MemberCollector collector(klass, name, flags);
    // A null klass never enters the loop and gives an empty list.
    for (const Class* c = klass; c; c = c->GetParent())
    {
        collector.Collect(c, found);
        if (flags & kBindingDeclaredOnly)
            break;
    }
    return found;
}

bool GetFirstMember(const Class* klass, std::string_view name, uint32_t flags, MemberInfo* out)
{
    // Small enough that collecting all is as cheap as stopping early.
    std::vector<MemberInfo> found = GetMembers(klass, name, flags);
    if (found.empty())
        return false;
    // out may be null when the caller only wants to know whether such a member exists.
    if (out)
        *out = found.front();
    return true;
}

Class* GetPropertyClass(const Property& property)
{
    if (const Method* getter = property.GetGetter())
        return getter->GetReturnClass();
    // The assigned value is the setter's last parameter. For an indexer's setter (int index,
    // string value) the count is 2, and parameter 1 gives string, not the index's class.
    if (const Method* setter = property.GetSetter(); setter && setter->GetParameterCount() > 0)
        return setter->GetParameterClass(setter->GetParameterCount() - 1);
    return nullptr;
}

const Method* GetPublicGetter(const Property& property)
{
    const Method* getter = property.GetGetter();
    return getter && getter->IsPublic() ? getter : nullptr;
}

const Method* GetPublicSetter(const Property& property)
{
    const Method* setter = property.GetSetter();
    return setter && setter->IsPublic() ? setter : nullptr;
}

Class* GetEventHandlerClass(const Event& event)
{
    const Method* adder = event.GetAdder();
    return adder && adder->GetParameterCount() == 1 ? adder->GetParameterClass(0) : nullptr;
}

Class* FindClassBySimpleName(const Image& image, std::string_view name)
{
    const size_t count = image.GetClassCount();
    // A linear scan in index order: when two namespaces share a simple name, the lower index wins.
    // Empty class entries are skipped.
    for (size_t i = 0; i < count; ++i)
        if (Class* c = image.GetClass(i); c && c->GetName() == name)
            return c;
    return nullptr;
}

// Boxes and values

ValueKind GetScalarKind(const Class* klass)
{
    if (!klass)
        return ValueKind::None;
    // An enumeration is replaced by its storage class first, so the comparisons below need to know
    // only the primitive classes.
    if (const Class* underlying = klass->GetEnumUnderlyingClass())
        klass = underlying;
    const CoreClasses& c = GetCoreClasses();
    if (klass == c.boolean)
        return ValueKind::Boolean;
    // Narrow, unsigned and character types all share the Int32 kind. The kind alone cannot tell a
    // Byte from a Char, which is why BoxValue also takes the class.
    if (klass == c.sbyte || klass == c.byte || klass == c.int16 || klass == c.uint16 || klass == c.char16 ||
        klass == c.int32 || klass == c.uint32)
        return ValueKind::Int32;
    if (klass == c.int64 || klass == c.uint64)
        return ValueKind::Int64;
    if (klass == c.single)
        return ValueKind::Float;
    if (klass == c.doubleType)
        return ValueKind::Double;
    return ValueKind::None;
}

namespace {

// The class used for boxing when the declared one does not match the value's kind; null for kinds
// that are not scalars.
Class* NaturalClass(ValueKind kind)
{
    const CoreClasses& c = GetCoreClasses();
    switch (kind)
    {
    case ValueKind::Boolean: return c.boolean;
    case ValueKind::Int32: return c.int32;
    case ValueKind::Int64: return c.int64;
    case ValueKind::Float: return c.single;
    case ValueKind::Double: return c.doubleType;
    default: return nullptr;
    }
}

} // namespace

Ref<Object> BoxValue(const Value& value, const Class* klass)
{
    switch (value.kind)
    {
    case ValueKind::None: return Ref<Object>();
    case ValueKind::Object: return value.object;
    case ValueKind::Record:
    {
        // The record's own class takes precedence, and klass is used only when the value names
        // none.
        const Class* recordClass = value.recordClass ? value.recordClass : klass;
        return value.record ? BoxRecord(recordClass, value.record) : Ref<Object>();
    }
    case ValueKind::ByRef: return Ref<Object>();
    default: break;
    }
    // The declared class when it holds this kind (Byte, Char, an enumeration...), else the kind's own.
    Class* boxClass = GetScalarKind(klass) == value.kind ? const_cast<Class*>(klass) : NaturalClass(value.kind);
    // Nothing is converted. An Int32 value with klass Byte is boxed as Byte, but with klass Double
    // the kinds differ and it becomes an Int32 box. A null klass also leads to the kind's own
    // class.
    return Ref<Object>(new BoxedValue(value, boxClass));
}

Value UnboxValue(const Ref<Object>& object, const Class* klass)
{
    if (!object.Get())
        return Value();
    // A reference-typed slot (System.Object, an interface) takes the box itself.
    if (klass && klass->IsValueType())
    {
        // The scalar comes back with the kind it was boxed with; klass only decides whether to
        // unbox and does not convert it.
        if (const Value* boxed = GetBoxedValue(object.Get()))
            return *boxed;
        if (void* record = GetBoxedRecordAddress(object.Get()))
            return Value::Record(record, object->GetClass());
    }
    return Value::FromObject(object);
}

// Delegates

const Method* GetDelegateInvoke(const Class* delegateClass)
{
    RegisterDelegateClasses();
    // MulticastDelegate itself is turned away together with null, so only classes derived from it
    // are searched for Invoke.
    if (!delegateClass || delegateClass == ClassOf<MulticastDelegate>() ||
        !delegateClass->IsSubclassOf(ClassOf<MulticastDelegate>(), false))
        return nullptr;
    return delegateClass->FindMethod("Invoke", -1, kMethodInstanceOnly | kMethodThisClassOnly);
}

namespace {

// A method parameter of class methodClass can take what a delegate passes as delegateClass: value types
// identical, references the same class or a parent (or interface) of it.
bool ParameterFits(const Class* delegateClass, const Class* methodClass)
{
    // A missing class never fits, not even when both are missing.
    if (!delegateClass || !methodClass)
        return false;
    if (delegateClass == methodClass)
        return true;
    // Passing an int where an object is expected would need boxing, which a bound call does not
    // do, so a value type fits only itself, tested above.
    if (delegateClass->IsValueType() || methodClass->IsValueType())
        return false;
    // Interfaces have no parent, yet every reference is an object.
    return methodClass == GetCoreClasses().object || delegateClass->IsSubclassOf(methodClass, true);
}

[[noreturn]] void RaiseBindFailure(const char* why)
{
    Raise(New<ArgumentException>(std::string("Cannot bind to the target method: ") + why));
}

} // namespace

// Checks run from the signature to the target, and the first failure decides the message raised.
// The delegate made holds exactly one entry.
Ref<Delegate> CreateDelegate(const Class* delegateClass, const Ref<Object>& target, const Method* method)
{
    if (!method)
        Raise(New<ArgumentNullException>("Value cannot be null.\nParameter name: method"));
    const Method* invoke = GetDelegateInvoke(delegateClass);
    if (!invoke)
        Raise(New<ArgumentException>("Type must derive from Delegate."));
    const int count = invoke->GetParameterCount();
    if (method->GetParameterCount() != count)
        RaiseBindFailure("its parameter count differs from the delegate's.");
    for (int i = 0; i < count; ++i)
    {
        // A by-ref parameter needs the identical class, since the method can also write to it:
        // given a string variable as ref object, it could store something that is not a string.
        if (invoke->IsParameterByRef(i) != method->IsParameterByRef(i) ||
            (invoke->IsParameterByRef(i) && invoke->GetParameterClass(i) != method->GetParameterClass(i)) ||
            !ParameterFits(invoke->GetParameterClass(i), method->GetParameterClass(i)))
            RaiseBindFailure("a parameter does not take the delegate's argument.");
    }
    // The result goes the other way: the method's may be more derived than the delegate's.
    if (!ParameterFits(method->GetReturnClass(), invoke->GetReturnClass()))
        RaiseBindFailure("its return type does not fit the delegate's.");
    // A static method skips these tests, so whatever target was passed is accepted and then
    // dropped.
    if (!method->IsStatic())
    {
        const Class* targetClass = target.Get() ? target->GetClass() : nullptr;
        if (!target.Get())
            RaiseBindFailure("an instance method needs a target.");
        // Interfaces count here, so a method declared by an interface can be bound to an object
        // implementing it.
        if (targetClass && !targetClass->IsSubclassOf(method->GetDeclaringClass(), true))
            RaiseBindFailure("the target is not of the method's class.");
    }
    // made keeps the new object alive while result, a plain pointer to it, is filled in and until
    // the returned reference takes over.
    Ref<Object> made = delegateClass->CreateInstance();
    Delegate* result = dynamic_cast<Delegate*>(made.Get());
    if (!result)
        Raise(New<ArgumentException>("Type must derive from Delegate."));
    DelegateEntry entry;
    // A static method's entry stores no target, so the delegate does not keep an unrelated object
    // alive.
    entry.target = method->IsStatic() ? Ref<Object>() : target;
    entry.method = method;
    result->m_Entries.push_back(std::move(entry));
    return Ref<Delegate>(result);
}

} // namespace managed
