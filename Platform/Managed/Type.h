#pragma once

#include "Platform/Managed/Object.h"

namespace managed {

class Class;

// "System.Type": the reflection object of a class, used to pass classes to managed code (typeof(T), attribute
// fields such as RequireComponent's). One per class, made on first request and kept until the process ends.
class Type : public Object
{
public:
    // The class this type object stands for; null only for a default-made Type.
    Class* GetManagedClass() const { return m_Class; }

    Type() = default;
    explicit Type(Class* klass) : m_Class(klass) {}

private:
    Class* m_Class = nullptr;
};

// The type object of klass (the same object on every call); null for null.
Ref<Type> GetTypeObject(const Class* klass);
// typeof(T) for a declared type; null when T is not declared (TypeOf<T>() is in Class.h).
template <class T>
Ref<Type> TypeOf();

// The class of a type object; null for null.
inline Class* GetClassFromType(const Type* type) { return type ? type->GetManagedClass() : nullptr; }

// "System.Attribute": base of custom attribute classes. Attribute objects are attached to classes, fields and
// methods by the class builder (Attribute, FieldAttribute, MethodAttribute) and live as long as their class.
class Attribute : public Object
{
};

} // namespace managed
