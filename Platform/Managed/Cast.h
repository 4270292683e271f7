#pragma once

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Object.h"

// Managed type tests: `is`, `as` and a cast. They ask the object's class, as Class::IsSubclassOf(klass, true)
// does (a class is its parents and the interfaces it or they implement), and convert the pointer only once the
// answer is yes, so the three and IsSubclassOf always agree. An object or type without a declared class falls
// back to the C++ cast.

namespace managed {

// Raises InvalidCastException "Specified cast is not valid: A is not a B" (full class names) in the caller.
[[noreturn]] void RaiseInvalidCast(const Object* object, const Class* target);

namespace detail {
template <class T>
T* ConvertTested(Object* object)
{
    if constexpr (requires { static_cast<T*>(object); })
        return static_cast<T*>(object);
    else
        return dynamic_cast<T*>(object);  // a cross-cast to an interface the class declares
}
} // namespace detail

// The object as a T when it is one, else null (a null object gives null).
template <class T>
T* AsPointer(Object* object)
{
    if (!object)
        return nullptr;
    const Class* klass = object->GetClass();
    const Class* target = ClassOf<T>();
    if (!klass || !target)
        return dynamic_cast<T*>(object);
    if (!klass->IsSubclassOf(target, detail::IsInterfaceType<T>))
        return nullptr;
    return detail::ConvertTested<T>(object);
}

// `object is T`: false for null.
template <class T, class U>
bool Is(const Ref<U>& object)
{
    return AsPointer<T>(ObjectOf(object.Get())) != nullptr;
}

// `object as T`: null when it is not a T. A dead twin is still a reference and converts like a live one.
template <class T, class U>
Ref<T> As(const Ref<U>& object)
{
    return Ref<T>(AsPointer<T>(ObjectOf(object.Get())));
}

// `(T)object`: null stays null; an object that is not a T raises InvalidCastException.
template <class T, class U>
Ref<T> Cast(const Ref<U>& object)
{
    Object* o = ObjectOf(object.Get());
    if (!o)
        return nullptr;
    T* typed = AsPointer<T>(o);
    if (!typed)
        RaiseInvalidCast(o, ClassOf<T>());
    return Ref<T>(typed);
}

} // namespace managed
