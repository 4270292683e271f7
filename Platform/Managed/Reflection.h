#pragma once
// Reflection by name: a class's members of one name (fields, properties, methods, events) in declaration order,
// most derived first, with their kind, visibility and type; delegate signatures and delegates made for a method;
// the class library's general type conversion; classes by simple name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/Value.h"

namespace managed {

class Delegate;
class Image;

// The class library's member kinds.
enum class MemberKind : uint8_t
{
    Field,
    Property,
    Method,
    Event,
};

// Which members a lookup sees; the values are the class library's binding flags.
enum BindingFlags : uint32_t
{
    kBindingDeclaredOnly = 2,
    kBindingInstance = 4,
    kBindingStatic = 8,
    kBindingPublic = 16,
    kBindingNonPublic = 32,
    kBindingFlattenHierarchy = 64,  // also the parents' public static members
    kBindingDefault = kBindingInstance | kBindingStatic | kBindingPublic,
};

// One member found by name: exactly one of the four records is set, by kind.
struct MemberInfo
{
    MemberKind kind = MemberKind::Field;
    const Field* field = nullptr;
    const Property* property = nullptr;
    const Method* method = nullptr;
    const Event* event = nullptr;

    const std::string& GetName() const;
    Class* GetDeclaringClass() const;
    // A property is public when one of its accessors is, an event when its add accessor is.
    bool IsPublic() const;
    bool IsStatic() const;
    // The field's type, the property's type, the method's return class, the event's handler class.
    Class* GetMemberClass() const;
};

// The members named name of klass, then of each parent, each class's in declaration order, that match flags
// (public and/or non-public, instance and/or static; kBindingDeclaredOnly: klass only). A non-public lookup never
// sees a parent's private members (non-public is private: there is no protected access), and a parent's static
// members only with kBindingFlattenHierarchy. Within one class: methods, properties, events, then fields. A
// parent's method of the same name and parameter classes, or property or event of the same name, is hidden by the
// more derived one found. Empty for a null class.
std::vector<MemberInfo> GetMembers(const Class* klass, std::string_view name, uint32_t flags = kBindingDefault);
// The first of them, or false.
bool GetFirstMember(const Class* klass, std::string_view name, uint32_t flags, MemberInfo* out);

// A property's type: its getter's return class, else its setter's parameter class.
Class* GetPropertyClass(const Property& property);
// A property's accessors when they are public; null otherwise.
const Method* GetPublicGetter(const Property& property);
const Method* GetPublicSetter(const Property& property);
// An event's handler (delegate) class: the parameter class of its add accessor.
Class* GetEventHandlerClass(const Event& event);

// The Invoke method of a delegate class (its signature: parameter and return classes); null for any other class.
const Method* GetDelegateInvoke(const Class* delegateClass);
// Delegate.CreateDelegate(type, target, method): a delegate of delegateClass calling method on target (ignored
// for a static method). The method fits when it has as many parameters as the delegate's Invoke, each reference
// parameter's class is the delegate's or a parent of it, value types are identical, and the return class is
// identical or (references) a parent of the method's. Raises ArgumentException when it does not fit, for a class
// that is no delegate class, and for a null method.
Ref<Delegate> CreateDelegate(const Class* delegateClass, const Ref<Object>& target, const Method* method);

// The kind of Value a slot of klass holds when it is a scalar (an enumeration by its storage); None for every other
// class, and for null.
ValueKind GetScalarKind(const Class* klass);

// A value as an object: scalars boxed as klass (an enumeration keeps its class), objects as they are, a record
// copied into a box; None gives null.
Ref<Object> BoxValue(const Value& value, const Class* klass);
// An object as a value to pass for a parameter or store in a field of klass: a scalar box unboxed, a record box
// as a Record pointing into the box (the box must outlive the value), other objects as Object. Null gives None.
Value UnboxValue(const Ref<Object>& object, const Class* klass);

// The first class of image whose simple name (no namespace) is name; null when none.
Class* FindClassBySimpleName(const Image& image, std::string_view name);

} // namespace managed
